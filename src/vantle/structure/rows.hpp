// The rule rows of the structure tree and role map, read from the document-features summary.
#pragma once

#include <string_view>
#include <vector>

#include "vantle/core/rows.hpp"
#include "vantle/structure/document_features.hpp"

namespace vantle::structure {

struct RowInput {
    const DocumentFeatureSummary& features;
};

// The groups of rows, as the driver's order places them.
enum class Group : std::uint8_t {
    TaggedPdfA,        // structure tree root and role map, after the tagged-document row
    PdfUaElements,     // role map, /P parent, Form children: before the nesting and table rows
    PdfUaAlternatives, // Figure and Formula alternative text, Note IDs: after the table rows
    PdfUaHeadings,
};

void collect(Group group, const RowInput& input, RowSink& sink);
// The stage and preflight flag the group declares.
GroupDeclaration declaration(Group group);
// Every row, for the rule catalogue.
void rule_rows(std::vector<RowRule>& out);

}  // namespace vantle::structure
