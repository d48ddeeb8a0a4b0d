#include "vantle/annotations/rows.hpp"

namespace vantle::annotations {
namespace {

using In = RowInput;
using R = Row<In>;
using Ctx = RowContext;
namespace P = profiles;
using S = AnnotationSummary;

template <RuleFailures S::*List>
constexpr auto list = &summary_list<In, List>;

// Device colour in annotations is allowed under PDF/A-1 only when the output intent is RGB.
const RuleFailures* color_uses(const In& in, const Ctx&) {
    return in.output_color_space == "RGB " ? nullptr : &in.summary.color_uses;
}

// Language findings matter only when the catalog names no language for the whole document.
const RuleFailures* contents_language(const In& in, const Ctx&) {
    return unless_catalog_lang(in.catalog_has_lang, &in.summary.contents_language_failures);
}

constexpr R kAnnotations[] = {
    list_row<In>("PDFA1B-ANNOTATION-SUBTYPE-001", P::kPdfA1, list<&S::invalid_subtypes>),
    list_row<In>("PDFA1B-ANNOTATION-SUBTYPE-001", P::kPdfA23, list<&S::invalid_subtypes_pdfa2>),
    list_row<In>("PDFA1B-ANNOTATION-OPACITY-001", P::kPdfA1, list<&S::invalid_opacities>),
    list_row<In>("PDFA1B-ANNOTATION-FLAGS-001", P::kPdfA1, list<&S::invalid_flags>),
    list_row<In>("PDFA1B-ANNOTATION-FLAGS-001", P::kPdfA23, list<&S::invalid_flags_pdfa2>),
    list_row<In>("PDFA1B-ANNOTATION-FLAGS-PRESENT-001", P::kPdfA23, list<&S::missing_flags_pdfa2>),
    list_row<In>("PDFA1B-ANNOTATION-AP-REQUIRED-001", P::kPdfA23, list<&S::missing_appearances_pdfa2>),
    list_row<In>("PDFA1B-ANNOTATION-AP-ENTRIES-001", P::kAllPdfA, list<&S::invalid_appearance_entries>),
    list_row<In>("PDFA1B-WIDGET-BUTTON-APPEARANCE-001", P::kAllPdfA, list<&S::invalid_button_appearances>),
    list_row<In>("PDFA1B-ANNOTATION-NORMAL-APPEARANCE-001", P::kAllPdfA, list<&S::invalid_other_appearances>),
    list_row<In>("PDFA1B-ANNOTATION-COLOR-001", P::kPdfA1, color_uses),
};

constexpr R kPdfUa[] = {
    list_row<In>("PDFUA1-ANNOTATION-ANNOT-TAG-001", P::kPdfUa1, list<&S::annotations_not_nested_in_annot>),
    list_row<In>("PDFUA1-LINK-LINK-TAG-001", P::kPdfUa1, list<&S::links_not_nested_in_link>),
    list_row<In>("PDFUA1-LINK-CONTENTS-001", P::kPdfUa1, list<&S::links_missing_contents>),
    list_row<In>("PDFUA1-ANNOTATION-CONTENTS-ALT-001", P::kPdfUa1, list<&S::annotations_missing_contents_or_alt>),
    list_row<In>("PDFUA1-TRAPNET-ANNOTATION-001", P::kPdfUa1, list<&S::trapnet_annotations>),
    list_row<In>("PDFUA1-PRINTER-MARK-ARTIFACT-001", P::kPdfUa1, list<&S::printer_mark_annotations>),
    list_row<In>("PDFUA1-PAGE-TABS-001", P::kPdfUa1, list<&S::pages_missing_tabs>),
};

constexpr R kPdfUaLanguage[] = {
    list_row<In>("PDFUA1-ANNOTATION-CONTENTS-LANGUAGE-001", P::kPdfUa1, contents_language),
};

constexpr RowGroups<In, Group, static_cast<std::size_t>(Group::PdfUaLanguage) + 1> kGroups{
    {kAnnotations, kPdfUa, kPdfUaLanguage}};

}  // namespace

void collect(Group group, const RowInput& input, RowSink& sink) { kGroups.collect(group, input, sink); }
void rule_ids(std::vector<std::string_view>& out) { kGroups.rule_ids(out); }

}  // namespace vantle::annotations
