// The rule rows of natural-language declarations.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "vantle/core/rows.hpp"
#include "vantle/language/summary.hpp"

namespace vantle::language {

// The /Lang findings of the content walk (marked-content property lists), one list per tag syntax.
struct ContentLanguageFailures {
    const RuleFailures& pdfa1;
    const RuleFailures& pdfa23;
    const RuleFailures& pdfua1;
};

// What the XMP record says about the language of the document metadata.
struct MetadataLanguage {
    bool xmp_present = false;
    bool lang_alt_without_x_default = false;
    std::optional<PdfObjectId> xmp_object;
};

struct RowInput {
    const LanguageSummary& summary;
    bool catalog_has_lang = false;
    MetadataLanguage metadata;
    // One aggregation per tag syntax: the catalog's and the elements' findings, then the content's.
    RuleFailures tag_failures_pdfa1;
    RuleFailures tag_failures_pdfa23;
    RuleFailures tag_failures_pdfua1;
    // Every outline item, as the actions walk records it (it reads the outlines); none before it ran.
    const RuleFailures* outline_entries = nullptr;

    static RowInput gather(const LanguageSummary& summary, bool catalog_has_lang, const ContentLanguageFailures& content,
                           const MetadataLanguage& metadata);
};

// The groups of rows, as the driver's order places them.
enum class Group : std::uint8_t {
    PdfA,
    PdfUaMetadata,
    PdfUa,
    PdfUaOutline,  // read after the actions walk, which records the outline items
};

void collect(Group group, const RowInput& input, RowSink& sink);
// The stage and preflight flag the group declares.
GroupDeclaration declaration(Group group);
// Every row, for the rule catalogue.
void rule_rows(std::vector<RowRule>& out);

}  // namespace vantle::language
