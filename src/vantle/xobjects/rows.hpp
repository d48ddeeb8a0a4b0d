// The rule rows of XObjects and images.
#pragma once

#include <string_view>
#include <vector>

#include "vantle/core/rows.hpp"
#include "vantle/xobjects/summary.hpp"

namespace vantle::xobjects {

struct RowInput {
    const XObjectSummary& summary;
};

// The groups of rows, as the driver's order places them.
enum class Group : std::uint8_t {
    XObjects,
    PdfUaFormReference,
};

void collect(Group group, const RowInput& input, RowSink& sink);
// The stage and preflight flag the group declares.
GroupDeclaration declaration(Group group);
// Every row, for the rule catalogue.
void rule_rows(std::vector<RowRule>& out);

}  // namespace vantle::xobjects
