/*
 * Declares the rule rows of the actions family. Each row pairs a rule id and a profile with either
 * a list from ActionSummary, aggregated as it stands, or a check function that builds the finding
 * itself. The rows sit in two groups, and the driver reaches them only through collect,
 * declaration and rule_rows, which all pass to kGroups.
 */
#include "vantle/actions/rows.hpp"

namespace vantle::actions {
namespace {

using In = RowInput;
using R = Row<In>;
using Ctx = RowContext;
using Found = std::optional<Finding>;
namespace P = profiles;
namespace C = clauses;
using Stage = InspectionStage;
using S = ActionSummary;

// A variable template: list<&S::member> names the summary_list instance that reads that member of
// the summary, so each row can point at its list by member pointer alone.
template <RuleFailures S::*List>
constexpr auto list = &summary_list<In, List>;

// Under PDF/A-2/3 a widget may carry neither /A nor /AA: both lists make one failure, aggregated
// as one list would be.
Found widget_actions(const In& in, const Ctx&) {
    // The /A list is read first, so its first entry supplies the description whenever it has one.
    // The check count is the sum over both lists, and the finding keeps the object id only while
    // every entry in both lists agrees with the first entry on description and object id.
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
    // Both lists empty: the widget rule passes under PDF/A-2/3.
    if (!first) return std::nullopt;
    return Finding{uniform ? first->object_id : std::nullopt, {first->description}, checks};
}

// The rules stated by more than one row.
constexpr Requirement kWidgetActionRule{
    "A widget annotation has no /A action, nor in PDF/A-2 and -3 an /AA.",
    C::pdfa("6.6.1", "6.4.1")};
// Each requirement is shared by the PDF/A-1 row and the PDF/A-2/3 row that carry the same rule id,
// so the two profiles report one rule text.
constexpr Requirement kActionTypeRule{
    "Every action has an /S naming an action type the part permits.",
    C::pdfa("6.6.1", "6.5.1")};

// The two WIDGET-ACTION rows share an id but split by profile. PDF/A-1 reads only the /A list
// because /AA has its own row there, while PDF/A-2/3 merges both lists through widget_actions. The
// page /AA row applies only to PDF/A-2/3.
constexpr R kActions[] = {
    list_row<In>("PDFA1B-WIDGET-ACTION-001", P::kPdfA1, list<&S::widgets_with_actions>)
        .about(kWidgetActionRule),
    check_row<In>("PDFA1B-WIDGET-ACTION-001", P::kPdfA23, FailureCategory::Conformance, widget_actions, "{}")
        .about(kWidgetActionRule),
    list_row<In>("PDFA1B-WIDGET-ADDITIONAL-ACTIONS-001", P::kPdfA1, list<&S::widgets_with_additional_actions>)
        .about("A widget annotation has no /AA.", C::pdfa1("6.6.2")),
    list_row<In>("PDFA1B-ACTION-TYPE-001", P::kPdfA1, list<&S::invalid_action_types>)
        .about(kActionTypeRule),
    list_row<In>("PDFA1B-ACTION-TYPE-001", P::kPdfA23, list<&S::invalid_action_types_pdfa2>)
        .about(kActionTypeRule),
    list_row<In>("PDFA1B-NAMED-ACTION-001", P::kAllPdfA, list<&S::invalid_named_actions>)
        .about("A named action is NextPage, PrevPage, FirstPage or LastPage.", C::pdfa("6.6.1", "6.5.1")),
    list_row<In>("PDFA1B-FIELD-ADDITIONAL-ACTIONS-001", P::kAllPdfA, list<&S::fields_with_additional_actions>)
        .about("No form field has /AA.", C::pdfa("6.6.2", "6.4.1")),
    list_row<In>("PDFA1B-CATALOG-ADDITIONAL-ACTIONS-001", P::kAllPdfA, list<&S::catalog_with_additional_actions>)
        .about("The catalog has no /AA.", C::pdfa("6.6.2", "6.5.2")),
    list_row<In>("PDFA1B-PAGE-ADDITIONAL-ACTIONS-001", P::kPdfA23, list<&S::pages_with_additional_actions>)
        .about("No page has /AA.", C::pdfa23("6.5.2")),
};

constexpr R kPdfUaMediaClips[] = {
    list_row<In>("PDFUA1-MEDIA-CLIP-CT-001", P::kPdfUa1, list<&S::media_clips_missing_ct>)
        .about("Every media clip data dictionary gives its content type in /CT.", C::pdfua1("7.18.6.2")),
    list_row<In>("PDFUA1-MEDIA-CLIP-ALT-001", P::kPdfUa1, list<&S::media_clips_missing_alt>)
        .about("Every media clip data dictionary has a well-formed /Alt description.", C::pdfua1("7.18.6.2")),
};

// The array size comes from the last Group enumerator, so adding an enumerator grows the array and
// calls for a matching entry here.
constexpr RowGroups<In, Group, static_cast<std::size_t>(Group::PdfUaMediaClips) + 1> kGroups{{
    {Stage::Actions, kActions},
    {Stage::Actions, kPdfUaMediaClips},
}};

}  // namespace

// These three entry points delegate to kGroups and keep no state of their own.
void collect(Group group, const RowInput& input, RowSink& sink) { kGroups.collect(group, input, sink); }
GroupDeclaration declaration(Group group) { return kGroups.declaration(group); }
void rule_rows(std::vector<RowRule>& out) { kGroups.rule_rows(out); }

}  // namespace vantle::actions
