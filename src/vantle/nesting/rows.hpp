// The rule rows of structure element nesting.
#pragma once

#include <string_view>
#include <vector>

#include "vantle/core/rows.hpp"
#include "vantle/nesting/summary.hpp"

namespace vantle::nesting {

struct RowInput {
    const NestingSummary& summary;
};

// The groups of rows, as the driver's order places them.
// The table rows stand between them, in the PDF/UA order of the structure rows.
enum class Group : std::uint8_t {
    TociParent,   // TOCI-PARENT
    ListParents,  // LI-PARENT, LBODY-PARENT
    Kids,         // TOC-KIDS, TOC-CAPTION, L-CAPTION, L-KIDS, LI-KIDS
};

void collect(Group group, const RowInput& input, RowSink& sink);
// The stage and preflight flag the group declares.
GroupDeclaration declaration(Group group);
// Every row, for the rule catalogue.
void rule_rows(std::vector<RowRule>& out);

}  // namespace vantle::nesting
