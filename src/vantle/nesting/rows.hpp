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
void rule_ids(std::vector<std::string_view>& out);

}  // namespace vantle::nesting
