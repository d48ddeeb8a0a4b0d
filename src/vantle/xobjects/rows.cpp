#include "vantle/xobjects/rows.hpp"

namespace vantle::xobjects {
namespace {

using In = RowInput;
using R = Row<In>;
using Ctx = RowContext;
namespace P = profiles;
using S = XObjectSummary;
using J = Jpeg2000Failures;

template <RuleFailures S::*List>
constexpr auto list = &summary_list<In, List>;

template <RuleFailures J::*List>
const RuleFailures* jpeg2000(const In& in, const Ctx&) {
    return &(in.summary.jpeg2000_failures.*List);
}

// PDF/A-2 and -3 name a form's /OPI under the PostScript rule: the two lists aggregate as one,
// the OPI findings first (the first entry's message; the object only when every entry agrees).
std::optional<Finding> form_opi_and_postscript(const In& in, const Ctx&) {
    RuleFailures joined = in.summary.form_opi;
    joined.insert(joined.end(), in.summary.form_postscript.begin(), in.summary.form_postscript.end());
    if (joined.empty()) return std::nullopt;
    const RuleFailure& first = joined.front();
    bool uniform = true;
    for (const RuleFailure& f : joined)
        uniform = uniform && f.description == first.description && f.object_id == first.object_id;
    return Finding{uniform ? first.object_id : std::nullopt, {first.description}, failed_check_count(joined)};
}

constexpr R kXObjects[] = {
    list_row<In>("PDFA1B-XOBJECT-OPI-001", P::kPdfA1, list<&S::form_opi>),
    list_row<In>("PDFA1B-FORM-POSTSCRIPT-001", P::kPdfA1, list<&S::form_postscript>),
    check_row<In>("PDFA1B-FORM-POSTSCRIPT-001", P::kPdfA23, FailureCategory::Conformance, form_opi_and_postscript,
                  "{}"),
    list_row<In>("PDFA1B-IMAGE-ALTERNATES-001", P::kAllPdfA, list<&S::image_alternates>),
    list_row<In>("PDFA1B-XOBJECT-OPI-001", P::kAllPdfA, list<&S::image_opi>),
    list_row<In>("PDFA1B-IMAGE-INTERPOLATE-001", P::kAllPdfA, list<&S::image_interpolate>),
    list_row<In>("PDFA1B-IMAGE-BPC-001", P::kPdfA1, list<&S::image_bits_per_component>),
    list_row<In>("PDFA1B-IMAGE-BPC-001", P::kPdfA23, list<&S::image_bits_per_component_pdfa2>),
    list_row<In>("PDFA1B-IMAGE-MASK-BPC-001", P::kAllPdfA, list<&S::mask_bits_per_component>),
    list_row<In>("PDFA1B-FORM-REFERENCE-001", P::kAllPdfA, list<&S::form_reference>),
    list_row<In>("PDFA1B-XOBJECT-POSTSCRIPT-001", P::kAllPdfA, list<&S::postscript_xobject>),
    list_row<In>("PDFA1B-JPEG2000-CHANNELS-001", P::kPdfA23, jpeg2000<&J::channels>),
    list_row<In>("PDFA1B-JPEG2000-COLOR-SPECS-001", P::kPdfA23, jpeg2000<&J::color_specs>),
    list_row<In>("PDFA1B-JPEG2000-COLOR-METHOD-001", P::kPdfA23, jpeg2000<&J::color_method>),
    list_row<In>("PDFA1B-JPEG2000-COLOR-SPACE-001", P::kPdfA23, jpeg2000<&J::color_space>),
    list_row<In>("PDFA1B-JPEG2000-BIT-DEPTH-001", P::kPdfA23, jpeg2000<&J::bit_depth>),
};

constexpr R kPdfUaFormReference[] = {
    list_row<In>("PDFUA1-FORM-REFERENCE-001", P::kPdfUa1, list<&S::form_reference>),
};

constexpr RowGroups<In, Group, static_cast<std::size_t>(Group::PdfUaFormReference) + 1> kGroups{{
    kXObjects,
    kPdfUaFormReference,
}};

}  // namespace

void collect(Group group, const RowInput& input, RowSink& sink) { kGroups.collect(group, input, sink); }
void rule_ids(std::vector<std::string_view>& out) { kGroups.rule_ids(out); }

}  // namespace vantle::xobjects
