/*
 * Declares the forms rule rows: each row names a rule, the profiles it applies to, its description
 * and clause, and a reader that picks the FormSummary list whose entries become that rule's
 * failures. The rows are split into groups so the driver can collect each Group on its own, and
 * every group is declared under the Forms stage.
 */
#include "vantle/forms/rows.hpp"

namespace vantle::forms {
namespace {

using In = RowInput;
using R = Row<In>;
using Ctx = RowContext;
namespace P = profiles;
namespace C = clauses;
using Stage = InspectionStage;
using S = FormSummary;

// list<&S::x> is the row reader for one summary list, so each row below names the list it reports.
template <RuleFailures S::*List>
constexpr auto list = &summary_list<In, List>;

// Language findings matter only when the catalog names no language for the whole document.
const RuleFailures* tu_language(const In& in, const Ctx&) {
    // The catalog flag comes from the row input, so the same summary can yield no language
    // failures when the catalog has /Lang.
    return unless_catalog_lang(in.catalog_has_lang, &in.summary.tu_language_failures);
}

constexpr R kForms[] = {
    list_row<In>("PDFA1B-ACROFORM-NEED-APPEARANCES-001", P::kAllPdfA, list<&S::invalid_need_appearances>)
        .about("The interactive form dictionary's /NeedAppearances, when present, is false.", C::pdfa("6.9", "6.4.1")),
    list_row<In>("PDFA1B-WIDGET-APPEARANCE-001", P::kAllPdfA, list<&S::widgets_without_appearances>)
        .about("Every widget annotation has an appearance dictionary.", C::pdfa("6.9", "6.3.3")),
};

constexpr R kPdfUaDynamicXfa[] = {
    list_row<In>("PDFUA1-DYNAMIC-XFA-001", P::kPdfUa1, list<&S::dynamic_xfa_forms>)
        .about("The document has no dynamic XFA form.", C::pdfua1("7.15")),
};

constexpr R kPdfUaFields[] = {
    list_row<In>("PDFUA1-FORM-FIELD-TU-ALT-001", P::kPdfUa1, list<&S::widgets_missing_tu_or_alt>)
        .about("Every form field widget has a /TU, or its structure element an /Alt.", C::pdfua1("7.18.1")),
    list_row<In>("PDFUA1-WIDGET-FORM-TAG-001", P::kPdfUa1, list<&S::widgets_not_nested_in_form>)
        .about("Every widget annotation is nested in a Form structure element.", C::pdfua1("7.18.4")),
};

constexpr R kPdfUaLanguage[] = {
    list_row<In>("PDFUA1-FORM-FIELD-TU-LANGUAGE-001", P::kPdfUa1, tu_language)
        .about("The language of every form field's /TU can be told from a /Lang.", C::pdfua1("7.2")),
};

// One entry per Group enumerator, in the enumerators' order; the array size is derived from
// PdfUaLanguage, the last enumerator, plus one.
constexpr RowGroups<In, Group, static_cast<std::size_t>(Group::PdfUaLanguage) + 1> kGroups{{
    {Stage::Forms, kForms},
    {Stage::Forms, kPdfUaDynamicXfa},
    {Stage::Forms, kPdfUaFields},
    {Stage::Forms, kPdfUaLanguage},
}};

}  // namespace

// Each entry point delegates to kGroups; collect reads the rows of one group against the given
// input.
void collect(Group group, const RowInput& input, RowSink& sink) { kGroups.collect(group, input, sink); }
GroupDeclaration declaration(Group group) { return kGroups.declaration(group); }
void rule_rows(std::vector<RowRule>& out) { kGroups.rule_rows(out); }

}  // namespace vantle::forms
