// The rule rows of name objects as UTF-8.
#pragma once

#include <string_view>
#include <vector>

#include "vantle/core/rows.hpp"
#include "vantle/names/summary.hpp"

namespace vantle::names {

// The rule reads one list: the resource walk's findings followed by the structure types that are
// not UTF-8 (found by the structure walk).
struct RowInput {
    RowInput(const UnicodeNameSummary& summary, const RuleFailures& structure_types);
    RuleFailures failures;
};

// The groups of rows, as the driver's order places them.
enum class Group : std::uint8_t {
    UnicodeNames,
};

void collect(Group group, const RowInput& input, RowSink& sink);
// The stage and preflight flag the group declares.
GroupDeclaration declaration(Group group);
// Every row, for the rule catalogue.
void rule_rows(std::vector<RowRule>& out);

}  // namespace vantle::names
