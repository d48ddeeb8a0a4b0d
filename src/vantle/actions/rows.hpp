// The rule rows of actions.
#pragma once

#include <string_view>
#include <vector>

#include "vantle/core/rows.hpp"
#include "vantle/actions/summary.hpp"

namespace vantle::actions {

struct RowInput {
    const ActionSummary& summary;
};

// The groups of rows, as the driver's order places them.
enum class Group : std::uint8_t {
    Actions,
    PdfUaMediaClips,
};

void collect(Group group, const RowInput& input, RowSink& sink);
// The stage and preflight flag the group declares.
GroupDeclaration declaration(Group group);
// Every row, for the rule catalogue.
void rule_rows(std::vector<RowRule>& out);

}  // namespace vantle::actions
