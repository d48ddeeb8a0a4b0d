#include "vantle/forms/rows.hpp"

namespace vantle::forms {
namespace {

using In = RowInput;
using R = Row<In>;
using Ctx = RowContext;
namespace P = profiles;
using S = FormSummary;

template <RuleFailures S::*List>
constexpr auto list = &summary_list<In, List>;

// Language findings matter only when the catalog names no language for the whole document.
const RuleFailures* tu_language(const In& in, const Ctx&) {
    return unless_catalog_lang(in.catalog_has_lang, &in.summary.tu_language_failures);
}

constexpr R kForms[] = {
    list_row<In>("PDFA1B-ACROFORM-NEED-APPEARANCES-001", P::kAllPdfA, list<&S::invalid_need_appearances>),
    list_row<In>("PDFA1B-WIDGET-APPEARANCE-001", P::kAllPdfA, list<&S::widgets_without_appearances>),
};

constexpr R kPdfUaDynamicXfa[] = {
    list_row<In>("PDFUA1-DYNAMIC-XFA-001", P::kPdfUa1, list<&S::dynamic_xfa_forms>),
};

constexpr R kPdfUaFields[] = {
    list_row<In>("PDFUA1-FORM-FIELD-TU-ALT-001", P::kPdfUa1, list<&S::widgets_missing_tu_or_alt>),
    list_row<In>("PDFUA1-WIDGET-FORM-TAG-001", P::kPdfUa1, list<&S::widgets_not_nested_in_form>),
};

constexpr R kPdfUaLanguage[] = {
    list_row<In>("PDFUA1-FORM-FIELD-TU-LANGUAGE-001", P::kPdfUa1, tu_language),
};

constexpr RowGroups<In, Group, static_cast<std::size_t>(Group::PdfUaLanguage) + 1> kGroups{
    {kForms, kPdfUaDynamicXfa, kPdfUaFields, kPdfUaLanguage}};

}  // namespace

void collect(Group group, const RowInput& input, RowSink& sink) { kGroups.collect(group, input, sink); }
void rule_ids(std::vector<std::string_view>& out) { kGroups.rule_ids(out); }

}  // namespace vantle::forms
