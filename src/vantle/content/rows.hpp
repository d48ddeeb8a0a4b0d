// The rule rows built from the content walk's summary: undefined operators, forbidden inline-image
// properties, graphics-state nesting (PDF/A), and the PDF/UA tagging, form-structure and
// text-language rows.
#pragma once

#include <string_view>
#include <vector>

#include "vantle/content/summary.hpp"
#include "vantle/core/rows.hpp"

namespace vantle::content {

struct RowInput {
    const ContentExecutionSummary& content;
    bool catalog_has_lang;  // the catalog's /Lang, present and not null
};

enum class Group : std::uint8_t {
    Operators,              // undefined operators, then the inline-image rows
    GraphicsStateNesting,
    PdfUaTagging,           // artifacts, tagged content, untagged content, form structure
    PdfUaLanguage,          // text-language rows, when the catalog has no /Lang
};

void collect(Group group, const RowInput& input, RowSink& sink);
// The stage and preflight flag the group declares.
GroupDeclaration declaration(Group group);
// Every row, for the rule catalogue.
void rule_rows(std::vector<RowRule>& out);

}  // namespace vantle::content
