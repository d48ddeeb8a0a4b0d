#include "vantle/actions/rows.hpp"

namespace vantle::actions {
namespace {

using In = RowInput;
using R = Row<In>;
using Ctx = RowContext;
using Found = std::optional<Finding>;
namespace P = profiles;
using S = ActionSummary;

template <RuleFailures S::*List>
constexpr auto list = &summary_list<In, List>;

// Under PDF/A-2/3 a widget may carry neither /A nor /AA: both lists make one failure, aggregated
// as one list would be.
Found widget_actions(const In& in, const Ctx&) {
    const RuleFailures* parts[] = {&in.summary.widgets_with_actions, &in.summary.widgets_with_additional_actions};
    const RuleFailure* first = nullptr;
    bool uniform = true;
    std::uint64_t checks = 0;
    for (const RuleFailures* part : parts) {
        checks += failed_check_count(*part);
        for (const RuleFailure& f : *part) {
            if (!first) first = &f;
            if (f.description != first->description || f.object_id != first->object_id) uniform = false;
        }
    }
    if (!first) return std::nullopt;
    return Finding{uniform ? first->object_id : std::nullopt, {first->description}, checks};
}

constexpr R kActions[] = {
    list_row<In>("PDFA1B-WIDGET-ACTION-001", P::kPdfA1, list<&S::widgets_with_actions>),
    check_row<In>("PDFA1B-WIDGET-ACTION-001", P::kPdfA23, FailureCategory::Conformance, widget_actions, "{}"),
    list_row<In>("PDFA1B-WIDGET-ADDITIONAL-ACTIONS-001", P::kPdfA1, list<&S::widgets_with_additional_actions>),
    list_row<In>("PDFA1B-ACTION-TYPE-001", P::kPdfA1, list<&S::invalid_action_types>),
    list_row<In>("PDFA1B-ACTION-TYPE-001", P::kPdfA23, list<&S::invalid_action_types_pdfa2>),
    list_row<In>("PDFA1B-NAMED-ACTION-001", P::kAllPdfA, list<&S::invalid_named_actions>),
    list_row<In>("PDFA1B-FIELD-ADDITIONAL-ACTIONS-001", P::kAllPdfA, list<&S::fields_with_additional_actions>),
    list_row<In>("PDFA1B-CATALOG-ADDITIONAL-ACTIONS-001", P::kAllPdfA, list<&S::catalog_with_additional_actions>),
    list_row<In>("PDFA1B-PAGE-ADDITIONAL-ACTIONS-001", P::kPdfA23, list<&S::pages_with_additional_actions>),
};

constexpr R kPdfUaMediaClips[] = {
    list_row<In>("PDFUA1-MEDIA-CLIP-CT-001", P::kPdfUa1, list<&S::media_clips_missing_ct>),
    list_row<In>("PDFUA1-MEDIA-CLIP-ALT-001", P::kPdfUa1, list<&S::media_clips_missing_alt>),
};

constexpr RowGroups<In, Group, static_cast<std::size_t>(Group::PdfUaMediaClips) + 1> kGroups{
    {kActions, kPdfUaMediaClips}};

}  // namespace

void collect(Group group, const RowInput& input, RowSink& sink) { kGroups.collect(group, input, sink); }
void rule_ids(std::vector<std::string_view>& out) { kGroups.rule_ids(out); }

}  // namespace vantle::actions
