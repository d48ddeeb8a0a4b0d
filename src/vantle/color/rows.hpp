// The rule rows of ICC-based colour spaces, output intents and device colour.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vantle/color/output_intents.hpp"
#include "vantle/color/summary.hpp"
#include "vantle/core/rows.hpp"

namespace vantle::color {

struct RowInput {
    const IccBasedSummary& summary;
    const OutputIntentsSummary& output_intents;
    std::optional<PdfObjectId> catalog;  // the output-intent rows are attached to it
};

// The groups of rows, as the driver's order places them.
enum class Group : std::uint8_t {
    OutputIntents,
    IccBased,
    DeviceColour,
};

void collect(Group group, const RowInput& input, RowSink& sink);
// The stage and preflight flag the group declares.
GroupDeclaration declaration(Group group);
// Every row, for the rule catalogue.
void rule_rows(std::vector<RowRule>& out);

// The colour space of the PDF/A output intent's destination profile: the last intent with a
// GTS_PDFA1/2/3 subtype and a stream profile decides.
std::optional<std::string> pdfa_output_color_space(const OutputIntentsSummary& intents);

}  // namespace vantle::color
