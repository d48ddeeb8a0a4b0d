/*
 * Declares the XObject rule rows: each one ties a local rule id and a profile set to a summary
 * list filled by inspect, and to the requirement and clauses that the catalogue collects. There
 * are two groups, the PDF/A rows and the single PDF/UA form-reference row, and both run at the
 * XObjects stage. Several ids have two rows with different profile sets, so one id reads a
 * different list depending on the profile. collect, declaration and rule_rows all forward to
 * kGroups.
 */
#include "vantle/xobjects/rows.hpp"

namespace vantle::xobjects {
namespace {

using In = RowInput;
using R = Row<In>;
using Ctx = RowContext;
namespace P = profiles;
namespace C = clauses;
using Stage = InspectionStage;
using S = XObjectSummary;
using J = Jpeg2000Failures;

// Reads one named list of XObjectSummary, giving a row's failures directly.
template <RuleFailures S::*List>
constexpr auto list = &summary_list<In, List>;

// Reaches one level further, into the per-rule lists of jpeg2000_failures.
template <RuleFailures J::*List>
const RuleFailures* jpeg2000(const In& in, const Ctx&) {
    return &(in.summary.jpeg2000_failures.*List);
}

// PDF/A-2 and -3 name a form's /OPI under the PostScript rule: the two lists aggregate as one,
// the OPI findings first (the first entry's message; the object only when every entry agrees).
std::optional<Finding> form_opi_and_postscript(const In& in, const Ctx&) {
    // Example: form_opi has one entry for object 5, and form_postscript has one for object 5 with
    // another message; they differ, so no object id is given, the message is the OPI text, and the
    // count covers both entries.
    RuleFailures joined = in.summary.form_opi;
    joined.insert(joined.end(), in.summary.form_postscript.begin(), in.summary.form_postscript.end());
    // With no entries in either list there is no finding, and the rule passes.
    if (joined.empty()) return std::nullopt;
    const RuleFailure& first = joined.front();
    bool uniform = true;
    for (const RuleFailure& f : joined)
        uniform = uniform && f.description == first.description && f.object_id == first.object_id;
    return Finding{uniform ? first.object_id : std::nullopt, {first.description}, failed_check_count(joined)};
}

// The rules stated by more than one row.
constexpr Requirement kXobjectOpiRule{
    "No image XObject, nor in PDF/A-1 any form XObject, has an /OPI entry.",
    C::pdfa("6.2.4", "6.2.8.1")};
constexpr Requirement kFormPostscriptRule{
    "No form XObject has /PS or /Subtype2 /PS, nor in PDF/A-2 and -3 an /OPI entry.",
    C::pdfa("6.2.5", "6.2.9.1")};
// Shared by two rows that read different lists, so a depth of 16 fails under PDF/A-1 only.
constexpr Requirement kImageBpcRule{
    "An image's /BitsPerComponent is 1, 2, 4 or 8, and from PDF/A-2 also 16.",
    C::pdfa("6.2.4", "6.2.8.1")};

// form_opi is reported as XOBJECT-OPI under PDF/A-1 and as part of FORM-POSTSCRIPT under PDF/A-2
// and -3; the JPEG 2000 rows apply only to PDF/A-2 and -3.
constexpr R kXObjects[] = {
    list_row<In>("PDFA1B-XOBJECT-OPI-001", P::kPdfA1, list<&S::form_opi>)
        .about(kXobjectOpiRule),
    list_row<In>("PDFA1B-FORM-POSTSCRIPT-001", P::kPdfA1, list<&S::form_postscript>)
        .about(kFormPostscriptRule),
    check_row<In>("PDFA1B-FORM-POSTSCRIPT-001", P::kPdfA23, FailureCategory::Conformance, form_opi_and_postscript,
                  "{}")
        .about(kFormPostscriptRule),
    list_row<In>("PDFA1B-IMAGE-ALTERNATES-001", P::kAllPdfA, list<&S::image_alternates>)
        .about("No image XObject has /Alternates.", C::pdfa("6.2.4", "6.2.8.1")),
    list_row<In>("PDFA1B-XOBJECT-OPI-001", P::kAllPdfA, list<&S::image_opi>)
        .about(kXobjectOpiRule),
    list_row<In>("PDFA1B-IMAGE-INTERPOLATE-001", P::kAllPdfA, list<&S::image_interpolate>)
        .about("No image or inline image asks for interpolation: /Interpolate is false or absent.",
               C::pdfa("6.2.4", "6.2.8.1")),
    list_row<In>("PDFA1B-IMAGE-BPC-001", P::kPdfA1, list<&S::image_bits_per_component>)
        .about(kImageBpcRule),
    list_row<In>("PDFA1B-IMAGE-BPC-001", P::kPdfA23, list<&S::image_bits_per_component_pdfa2>)
        .about(kImageBpcRule),
    list_row<In>("PDFA1B-IMAGE-MASK-BPC-001", P::kAllPdfA, list<&S::mask_bits_per_component>)
        .about("An image used as a mask has /BitsPerComponent 1.", C::pdfa("6.2.4", "6.2.8.1")),
    list_row<In>("PDFA1B-FORM-REFERENCE-001", P::kAllPdfA, list<&S::form_reference>)
        .about("No form XObject is a reference XObject: none has /Ref.", C::pdfa("6.2.6", "6.2.9.2")),
    list_row<In>("PDFA1B-XOBJECT-POSTSCRIPT-001", P::kAllPdfA, list<&S::postscript_xobject>)
        .about("No PostScript XObject is used.", C::pdfa("6.2.7", "6.2.9.3")),
    list_row<In>("PDFA1B-JPEG2000-CHANNELS-001", P::kPdfA23, jpeg2000<&J::channels>)
        .about("A JPEG 2000 image has 1, 3 or 4 colour channels.", C::pdfa23("6.2.8.3")),
    list_row<In>("PDFA1B-JPEG2000-COLOR-SPECS-001", P::kPdfA23, jpeg2000<&J::color_specs>)
        .about("A JPEG 2000 image with more than one colour specification has exactly one with APPROX 1.",
               C::pdfa23("6.2.8.3")),
    list_row<In>("PDFA1B-JPEG2000-COLOR-METHOD-001", P::kPdfA23, jpeg2000<&J::color_method>)
        .about("A JPEG 2000 image's colour specifications use method 1, 2 or 3.", C::pdfa23("6.2.8.3")),
    list_row<In>("PDFA1B-JPEG2000-COLOR-SPACE-001", P::kPdfA23, jpeg2000<&J::color_space>)
        .about("A JPEG 2000 image does not use the enumerated colour space 19 (CIEJab).", C::pdfa23("6.2.8.3")),
    list_row<In>("PDFA1B-JPEG2000-BIT-DEPTH-001", P::kPdfA23, jpeg2000<&J::bit_depth>)
        .about("All channels of a JPEG 2000 image have one bit depth, from 1 to 38.", C::pdfa23("6.2.8.3")),
};

// Reads the same form_reference list as PDFA1B-FORM-REFERENCE-001, under its own id, profile and
// clause.
constexpr R kPdfUaFormReference[] = {
    list_row<In>("PDFUA1-FORM-REFERENCE-001", P::kPdfUa1, list<&S::form_reference>)
        .about("No form XObject is a reference XObject: none has /Ref.", C::pdfua1("7.20")),
};

// The size is the value of PdfUaFormReference plus one, with one entry per group up to it.
constexpr RowGroups<In, Group, static_cast<std::size_t>(Group::PdfUaFormReference) + 1> kGroups{{
    {Stage::XObjects, kXObjects},
    {Stage::XObjects, kPdfUaFormReference},
}};

}  // namespace

// These three forward to kGroups, which holds the rows, their stages and their group order.
void collect(Group group, const RowInput& input, RowSink& sink) { kGroups.collect(group, input, sink); }
GroupDeclaration declaration(Group group) { return kGroups.declaration(group); }
void rule_rows(std::vector<RowRule>& out) { kGroups.rule_rows(out); }

}  // namespace vantle::xobjects
