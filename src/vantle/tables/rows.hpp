// The rule rows of table structure.
#pragma once

#include <string_view>
#include <vector>

#include "vantle/core/rows.hpp"
#include "vantle/tables/summary.hpp"

namespace vantle::tables {

struct RowInput {
    const TableSummary& summary;
};

// The groups of rows, as the driver's order places them.
enum class Group : std::uint8_t {
    TrParent,                  // TR-PARENT
    SectionParentsAndRowKids,  // THEAD-, TBODY-, TFOOT-, TH-, TD-PARENT, TR-KIDS
    TableKidsAndGrid,          // TABLE-, THEAD-, TBODY-, TFOOT-KIDS, captions, sections, grid, headers
};

void collect(Group group, const RowInput& input, RowSink& sink);
// The stage and preflight flag the group declares.
GroupDeclaration declaration(Group group);
// Every row, for the rule catalogue.
void rule_rows(std::vector<RowRule>& out);

}  // namespace vantle::tables
