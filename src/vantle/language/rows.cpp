/*
 * Builds the natural-language rule rows and the input they read. gather joins the structure walk's
 * /Lang findings with the content walk's, one list per tag syntax, and carries the catalog /Lang
 * flag and the XMP language facts; the outline list is set later, after the actions walk. Four row
 * groups, each tied to the stage whose data it reads, are exposed through collect, declaration and
 * rule_rows, which all go through kGroups.
 */
#include "vantle/language/rows.hpp"

namespace vantle::language {
namespace {

using In = RowInput;
using R = Row<In>;
using Ctx = RowContext;
using L = LanguageSummary;
namespace P = profiles;
namespace C = clauses;
using Stage = InspectionStage;

// Reads a list held in RowInput itself, which is one of the joined catalog, element and content
// findings, not a LanguageSummary member.
template <RuleFailures In::*List>
const RuleFailures* tag_list(const In& in, const Ctx&) {
    return &(in.*List);
}

// Text alternatives need a language only when the catalog names none for the whole document.
template <RuleFailures L::*List>
const RuleFailures* without_catalog_lang(const In& in, const Ctx&) {
    return unless_catalog_lang(in.catalog_has_lang, &(in.summary.*List));
}

// Gives a finding located at the XMP object only when all three conditions hold: XMP exists, a
// language alternative lacks x-default, and the catalog has no /Lang. A catalog /Lang alone is
// enough to pass.
std::optional<Finding> metadata_language(const In& in, const Ctx&) {
    const MetadataLanguage& m = in.metadata;
    return finding_if(m.xmp_present && m.lang_alt_without_x_default && !in.catalog_has_lang, m.xmp_object);
}

// Profiles in both sets: level A of PDF/A-1 here, level A of PDF/A-2 and -3 on the next line.
constexpr ProfileSet kPdfA1a = P::kLevelA & P::kPdfA1;
constexpr ProfileSet kPdfA23a = P::kLevelA & P::kPdfA23;

// The rules stated by more than one row.
constexpr Requirement kLangRule{
    "Every /Lang, of the catalog, structure elements and marked content, is a valid language tag.",
    C::pdfa("6.8.4", "6.7.4")};

// The one id has two rows, each with its own profile set and the list refused by that part's tag
// syntax.
constexpr R kPdfA[] = {
    list_row<In>("PDFA1A-LANG-001", kPdfA1a, tag_list<&In::tag_failures_pdfa1>)
        .about(kLangRule),
    list_row<In>("PDFA1A-LANG-001", kPdfA23a, tag_list<&In::tag_failures_pdfa23>)
        .about(kLangRule),
};

constexpr R kPdfUaMetadata[] = {
    check_row<In>("PDFUA1-METADATA-LANGUAGE-001", P::kPdfUa1, FailureCategory::Metadata, metadata_language,
                  "natural language for document metadata must be determinable from an x-default language "
                  "alternative or the catalog /Lang")
        .about("The language of the metadata can be told: its language alternatives have an x-default entry, or the "
               "catalog has /Lang.",
               C::pdfua1("7.2")),
};

constexpr R kPdfUa[] = {
    list_row<In>("PDFUA1-LANGUAGE-TAG-001", P::kPdfUa1, tag_list<&In::tag_failures_pdfua1>)
        .about("Every /Lang, of the catalog, structure elements and marked content, is a valid language tag.",
               C::pdfua1("7.2")),
    list_row<In>("PDFUA1-ACTUAL-TEXT-LANGUAGE-001", P::kPdfUa1,
                 without_catalog_lang<&L::actual_text_language_failures>)
        .about("The language of every structure element's /ActualText can be told from a /Lang.", C::pdfua1("7.2")),
    list_row<In>("PDFUA1-ALT-TEXT-LANGUAGE-001", P::kPdfUa1, without_catalog_lang<&L::alt_text_language_failures>)
        .about("The language of every structure element's /Alt can be told from a /Lang.", C::pdfua1("7.2")),
    list_row<In>("PDFUA1-E-TEXT-LANGUAGE-001", P::kPdfUa1, without_catalog_lang<&L::expansion_text_language_failures>)
        .about("The language of every structure element's /E expansion can be told from a /Lang.", C::pdfua1("7.2")),
};

// Outline titles have no language of their own: without a catalog /Lang every outline item fails.
const RuleFailures* outline_entries(const In& in, const Ctx&) {
    // outline_entries stays null until the actions walk sets it, which is why this row's group is
    // declared at the Actions stage.
    return unless_catalog_lang(in.catalog_has_lang, in.outline_entries);
}

constexpr R kPdfUaOutline[] = {
    list_row<In>("PDFUA1-OUTLINE-LANGUAGE-001", P::kPdfUa1, outline_entries)
        .about("The language of outline item titles can be told, which takes a catalog /Lang.", C::pdfua1("7.2")),
};

// Each group with the stage after which what it reads is complete: the content walk's /Lang
// findings, the metadata (prepared with the document, read beside the catalog's /Lang), the
// outline entries of the actions walk.
constexpr RowGroups<In, Group, static_cast<std::size_t>(Group::PdfUaOutline) + 1> kGroups{{
    {Stage::Content, kPdfA},
    {Stage::DocumentFeatures, kPdfUaMetadata},
    {Stage::Content, kPdfUa},
    {Stage::Actions, kPdfUaOutline},
}};

// Copies first, then second. In gather this places the summary's findings (catalog, then structure
// elements) before the marked-content ones. Example: two summary failures and one content failure
// give three, with the content one last; two empty lists give an empty list.
RuleFailures joined(const RuleFailures& first, const RuleFailures& second) {
    RuleFailures out;
    out.reserve(first.size() + second.size());
    out.insert(out.end(), first.begin(), first.end());
    out.insert(out.end(), second.begin(), second.end());
    return out;
}

}  // namespace

// The summary is held by reference, so it must outlive the returned input, while metadata is
// copied. outline_entries is left at its null default here.
RowInput RowInput::gather(const LanguageSummary& summary, bool catalog_has_lang, const ContentLanguageFailures& content,
                          const MetadataLanguage& metadata) {
    return RowInput{summary,
                    catalog_has_lang,
                    metadata,
                    joined(summary.language_failures, content.pdfa1),
                    joined(summary.language_failures_pdfa23, content.pdfa23),
                    joined(summary.language_failures_pdfua1, content.pdfua1)};
}

// Each delegates to kGroups, the one table that both collection and the rule catalogue read.
void collect(Group group, const RowInput& input, RowSink& sink) { kGroups.collect(group, input, sink); }
GroupDeclaration declaration(Group group) { return kGroups.declaration(group); }
void rule_rows(std::vector<RowRule>& out) { kGroups.rule_rows(out); }

}  // namespace vantle::language
