// The rule rows of graphics state and transparency.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vantle/content/summary.hpp"
#include "vantle/core/rows.hpp"
#include "vantle/graphics/summary.hpp"

namespace vantle::graphics {

struct RowInput {
    const GraphicsSummary& summary;
    // The walk's own findings on overprinting and inherited resources are reported here.
    const content::ContentExecutionSummary& content;
    // The colour space of the PDF/A output intent (`color::pdfa_output_color_space`): a blending
    // colour space is needed only without one.
    std::optional<std::string> output_color_space;
};

// The groups of rows, as the driver's order places them.
enum class Group : std::uint8_t {
    Graphics,
};

void collect(Group group, const RowInput& input, RowSink& sink);
// The stage and preflight flag the group declares.
GroupDeclaration declaration(Group group);
// Every row, for the rule catalogue.
void rule_rows(std::vector<RowRule>& out);

}  // namespace vantle::graphics
