#include "vantle/language/rows.hpp"

namespace vantle::language {
namespace {

using In = RowInput;
using R = Row<In>;
using Ctx = RowContext;
using L = LanguageSummary;
namespace P = profiles;

template <RuleFailures In::*List>
const RuleFailures* tag_list(const In& in, const Ctx&) {
    return &(in.*List);
}

// Text alternatives need a language only when the catalog names none for the whole document.
template <RuleFailures L::*List>
const RuleFailures* without_catalog_lang(const In& in, const Ctx&) {
    return unless_catalog_lang(in.catalog_has_lang, &(in.summary.*List));
}

std::optional<Finding> metadata_language(const In& in, const Ctx&) {
    const MetadataLanguage& m = in.metadata;
    return finding_if(m.xmp_present && m.lang_alt_without_x_default && !in.catalog_has_lang, m.xmp_object);
}

constexpr ProfileSet kPdfA1a = P::kLevelA & P::kPdfA1;
constexpr ProfileSet kPdfA23a = P::kLevelA & P::kPdfA23;

constexpr R kPdfA[] = {
    list_row<In>("PDFA1A-LANG-001", kPdfA1a, tag_list<&In::tag_failures_pdfa1>),
    list_row<In>("PDFA1A-LANG-001", kPdfA23a, tag_list<&In::tag_failures_pdfa23>),
};

constexpr R kPdfUaMetadata[] = {
    check_row<In>("PDFUA1-METADATA-LANGUAGE-001", P::kPdfUa1, FailureCategory::Metadata, metadata_language,
                  "natural language for document metadata must be determinable from an x-default language "
                  "alternative or the catalog /Lang"),
};

constexpr R kPdfUa[] = {
    list_row<In>("PDFUA1-LANGUAGE-TAG-001", P::kPdfUa1, tag_list<&In::tag_failures_pdfua1>),
    list_row<In>("PDFUA1-ACTUAL-TEXT-LANGUAGE-001", P::kPdfUa1,
                 without_catalog_lang<&L::actual_text_language_failures>),
    list_row<In>("PDFUA1-ALT-TEXT-LANGUAGE-001", P::kPdfUa1, without_catalog_lang<&L::alt_text_language_failures>),
    list_row<In>("PDFUA1-E-TEXT-LANGUAGE-001", P::kPdfUa1, without_catalog_lang<&L::expansion_text_language_failures>),
};

// Outline titles have no language of their own: without a catalog /Lang every outline item fails.
const RuleFailures* outline_entries(const In& in, const Ctx&) {
    return unless_catalog_lang(in.catalog_has_lang, in.outline_entries);
}

constexpr R kPdfUaOutline[] = {
    list_row<In>("PDFUA1-OUTLINE-LANGUAGE-001", P::kPdfUa1, outline_entries),
};

constexpr RowGroups<In, Group, static_cast<std::size_t>(Group::PdfUaOutline) + 1> kGroups{
    {kPdfA, kPdfUaMetadata, kPdfUa, kPdfUaOutline}};

RuleFailures joined(const RuleFailures& first, const RuleFailures& second) {
    RuleFailures out;
    out.reserve(first.size() + second.size());
    out.insert(out.end(), first.begin(), first.end());
    out.insert(out.end(), second.begin(), second.end());
    return out;
}

}  // namespace

RowInput RowInput::gather(const LanguageSummary& summary, bool catalog_has_lang, const ContentLanguageFailures& content,
                          const MetadataLanguage& metadata) {
    return RowInput{summary,
                    catalog_has_lang,
                    metadata,
                    joined(summary.language_failures, content.pdfa1),
                    joined(summary.language_failures_pdfa23, content.pdfa23),
                    joined(summary.language_failures_pdfua1, content.pdfua1)};
}

void collect(Group group, const RowInput& input, RowSink& sink) { kGroups.collect(group, input, sink); }
void rule_ids(std::vector<std::string_view>& out) { kGroups.rule_ids(out); }

}  // namespace vantle::language
