// The rule rows of graphics state and transparency.
#pragma once

#include <string_view>
#include <vector>

#include "vantle/core/rows.hpp"
#include "vantle/graphics/summary.hpp"

namespace vantle::graphics {

struct RowInput {
    const GraphicsSummary& summary;
};

// The groups of rows, as the driver's order places them.
enum class Group : std::uint8_t {
    Graphics,
};

void collect(Group group, const RowInput& input, RowSink& sink);
void rule_ids(std::vector<std::string_view>& out);

}  // namespace vantle::graphics
