/*
 * Declares the annotation rule rows and serves them by group. Each row pairs a rule id and its
 * profiles with a picker that chooses, from the AnnotationSummary in RowInput, the failure list it
 * reports, along with the requirement text and clauses. The rows fall into three tables, one per
 * Group, all in the Annotations stage. collect, declaration and rule_rows only forward to kGroups,
 * so the summary must be filled before collect runs.
 */
#include "vantle/annotations/rows.hpp"

namespace vantle::annotations {
namespace {

using In = RowInput;
using R = Row<In>;
using Ctx = RowContext;
namespace P = profiles;
namespace C = clauses;
using Stage = InspectionStage;
using S = AnnotationSummary;

// Turns a member pointer into a row's list picker: list<&S::invalid_flags> is the summary_list
// instantiation for that member, so each row names its AnnotationSummary list once.
template <RuleFailures S::*List>
constexpr auto list = &summary_list<In, List>;

// Device colour in annotations is allowed under PDF/A-1 only when the output intent is RGB.
const RuleFailures* color_uses(const In& in, const Ctx&) {
    // The comparison is against the four-character ICC colour space signature, trailing space
    // included, so "RGB" alone would not match. With no output intent the optional is empty and
    // the comparison fails, so every /C or /IC use is reported. A null result leaves the row with
    // nothing to report.
    return in.output_color_space == "RGB " ? nullptr : &in.summary.color_uses;
}

// Language findings matter only when the catalog names no language for the whole document.
const RuleFailures* contents_language(const In& in, const Ctx&) {
    return unless_catalog_lang(in.catalog_has_lang, &in.summary.contents_language_failures);
}

// The rules stated by more than one row.
constexpr Requirement kAnnotationSubtypeRule{
    "Every annotation has a /Subtype the part permits.",
    C::pdfa("6.5.2", "6.3.1")};
// The PDF/A-1 and PDF/A-2/3 flag rows share this text and these clauses; only the summary list
// each reads differs, since ToggleNoView is forbidden only from PDF/A-2.
constexpr Requirement kAnnotationFlagsRule{
    "An annotation sets the Print flag and none of Hidden, Invisible, NoView and, from PDF/A-2, ToggleNoView.",
    C::pdfa("6.5.3", "6.3.2")};

// A rule id may appear twice here with disjoint profiles, P::kPdfA1 and P::kPdfA23, each reading
// the list built for that part's permitted subtypes or flags. Rows for P::kAllPdfA read one list
// for every part.
constexpr R kAnnotations[] = {
    list_row<In>("PDFA1B-ANNOTATION-SUBTYPE-001", P::kPdfA1, list<&S::invalid_subtypes>)
        .about(kAnnotationSubtypeRule),
    list_row<In>("PDFA1B-ANNOTATION-SUBTYPE-001", P::kPdfA23, list<&S::invalid_subtypes_pdfa2>)
        .about(kAnnotationSubtypeRule),
    list_row<In>("PDFA1B-ANNOTATION-OPACITY-001", P::kPdfA1, list<&S::invalid_opacities>)
        .about("An annotation's /CA, when present, is 1.", C::pdfa1("6.5.3")),
    list_row<In>("PDFA1B-ANNOTATION-FLAGS-001", P::kPdfA1, list<&S::invalid_flags>)
        .about(kAnnotationFlagsRule),
    list_row<In>("PDFA1B-ANNOTATION-FLAGS-001", P::kPdfA23, list<&S::invalid_flags_pdfa2>)
        .about(kAnnotationFlagsRule),
    list_row<In>("PDFA1B-ANNOTATION-FLAGS-PRESENT-001", P::kPdfA23, list<&S::missing_flags_pdfa2>)
        .about("Every annotation other than a Popup has an /F entry.", C::pdfa23("6.3.2")),
    list_row<In>("PDFA1B-ANNOTATION-AP-REQUIRED-001", P::kPdfA23, list<&S::missing_appearances_pdfa2>)
        .about("Every annotation that can be seen, other than a Popup or Link, has an appearance dictionary.",
               C::pdfa23("6.3.3")),
    list_row<In>("PDFA1B-ANNOTATION-AP-ENTRIES-001", P::kAllPdfA, list<&S::invalid_appearance_entries>)
        .about("An annotation's appearance dictionary holds only the normal appearance /N.", C::pdfa("6.5.3", "6.3.3")),
    list_row<In>("PDFA1B-WIDGET-BUTTON-APPEARANCE-001", P::kAllPdfA, list<&S::invalid_button_appearances>)
        .about("A button widget's normal appearance is a dictionary of appearance streams, one per state.",
               C::pdfa("6.5.3", "6.3.3")),
    list_row<In>("PDFA1B-ANNOTATION-NORMAL-APPEARANCE-001", P::kAllPdfA, list<&S::invalid_other_appearances>)
        .about("The normal appearance of an annotation other than a button widget is a stream.",
               C::pdfa("6.5.3", "6.3.3")),
    list_row<In>("PDFA1B-ANNOTATION-COLOR-001", P::kPdfA1, color_uses)
        .about("An annotation has /C or /IC colours only when the PDF/A output intent's profile is an RGB profile.",
               C::pdfa1("6.5.3")),
};

// Each list already holds only the annotations the inspection selected, such as the visible ones,
// so these rows add no condition of their own.
constexpr R kPdfUa[] = {
    list_row<In>("PDFUA1-ANNOTATION-ANNOT-TAG-001", P::kPdfUa1, list<&S::annotations_not_nested_in_annot>)
        .about("Every visible annotation other than a Link or Widget is nested in an Annot structure element.",
               C::pdfua1("7.18.1")),
    list_row<In>("PDFUA1-LINK-LINK-TAG-001", P::kPdfUa1, list<&S::links_not_nested_in_link>)
        .about("Every visible Link annotation is nested in a Link structure element.", C::pdfua1("7.18.5")),
    list_row<In>("PDFUA1-LINK-CONTENTS-001", P::kPdfUa1, list<&S::links_missing_contents>)
        .about("Every visible Link annotation describes itself in /Contents.", C::pdfua1("7.18.5")),
    list_row<In>("PDFUA1-ANNOTATION-CONTENTS-ALT-001", P::kPdfUa1, list<&S::annotations_missing_contents_or_alt>)
        .about("Every visible annotation has /Contents, or its structure element an /Alt.", C::pdfua1("7.18.1")),
    list_row<In>("PDFUA1-TRAPNET-ANNOTATION-001", P::kPdfUa1, list<&S::trapnet_annotations>)
        .about("No visible TrapNet annotation lies on a page.", C::pdfua1("7.18.2")),
    list_row<In>("PDFUA1-PRINTER-MARK-ARTIFACT-001", P::kPdfUa1, list<&S::printer_mark_annotations>)
        .about("PrinterMark annotations are left out of the structure tree.", C::pdfua1("7.18.8")),
    list_row<In>("PDFUA1-PAGE-TABS-001", P::kPdfUa1, list<&S::pages_missing_tabs>)
        .about("Every page with annotations has /Tabs /S, the structure order.", C::pdfua1("7.18.3")),
};

// A group of one row whose picker, unlike the others, reads catalog_has_lang as well as the
// summary.
constexpr R kPdfUaLanguage[] = {
    list_row<In>("PDFUA1-ANNOTATION-CONTENTS-LANGUAGE-001", P::kPdfUa1, contents_language)
        .about("The language of every annotation's /Contents can be told from a /Lang.", C::pdfua1("7.2")),
};

// The entries follow the Group enumerators in order, and the size is the last enumerator plus one
// (PdfUaLanguage is 2, so 3 entries). A new group needs both a new enumerator and an entry in the
// same position.
constexpr RowGroups<In, Group, static_cast<std::size_t>(Group::PdfUaLanguage) + 1> kGroups{{
    {Stage::Annotations, kAnnotations},
    {Stage::Annotations, kPdfUa},
    {Stage::Annotations, kPdfUaLanguage},
}};

}  // namespace

// All three forward to kGroups: collect gives the chosen group's rows the input and sink,
// declaration returns its stage, and rule_rows lists every row of every group.
void collect(Group group, const RowInput& input, RowSink& sink) { kGroups.collect(group, input, sink); }
GroupDeclaration declaration(Group group) { return kGroups.declaration(group); }
void rule_rows(std::vector<RowRule>& out) { kGroups.rule_rows(out); }

}  // namespace vantle::annotations
