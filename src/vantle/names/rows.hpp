// The rule rows of name objects as UTF-8.
#pragma once

#include <string_view>
#include <vector>

#include "vantle/core/rows.hpp"
#include "vantle/names/summary.hpp"

namespace vantle::names {

struct RowInput {
    const UnicodeNameSummary& summary;
};

// The groups of rows, as the driver's order places them.
enum class Group : std::uint8_t {
    UnicodeNames,
};

void collect(Group group, const RowInput& input, RowSink& sink);
void rule_ids(std::vector<std::string_view>& out);

}  // namespace vantle::names
