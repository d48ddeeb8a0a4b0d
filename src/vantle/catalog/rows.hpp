// The rule rows of catalog and page entries the profiles forbid.
#pragma once

#include <string_view>
#include <vector>

#include "vantle/core/rows.hpp"
#include "vantle/catalog/summary.hpp"

namespace vantle::catalog {

struct RowInput {
    const CatalogRestrictionSummary& summary;
};

// The groups of rows, as the driver's order places them.
enum class Group : std::uint8_t {
    PdfA,
    SignatureReferences,
};

void collect(Group group, const RowInput& input, RowSink& sink);
// The stage and preflight flag the group declares.
GroupDeclaration declaration(Group group);
// Every row, for the rule catalogue.
void rule_rows(std::vector<RowRule>& out);

}  // namespace vantle::catalog
