// The rule rows of ICC-based colour spaces, output intents and device colour.
#pragma once

#include <string_view>
#include <vector>

#include "vantle/core/rows.hpp"
#include "vantle/color/summary.hpp"

namespace vantle::color {

struct RowInput {
    const IccBasedSummary& summary;
};

// The groups of rows, as the driver's order places them.
enum class Group : std::uint8_t {
    OutputIntents,
    IccBased,
    DeviceColour,
};

void collect(Group group, const RowInput& input, RowSink& sink);
void rule_ids(std::vector<std::string_view>& out);

}  // namespace vantle::color
