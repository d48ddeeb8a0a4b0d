// The rule rows of stream dictionaries and syntax of streams.
#pragma once

#include <string_view>
#include <vector>

#include "vantle/core/rows.hpp"
#include "vantle/stream_safety/summary.hpp"

namespace vantle::stream_safety {

struct RowInput {
    const StreamSafetySummary& summary;
    // The content tokenizer's hex-string flags: the hex-string rules cover content streams too.
    bool content_has_odd_hex_string = false;
    bool content_has_non_hex_character = false;
};

// The groups of rows, as the driver's order places them.
enum class Group : std::uint8_t {
    StreamSafety,
};

void collect(Group group, const RowInput& input, RowSink& sink);
// The stage and preflight flag the group declares.
GroupDeclaration declaration(Group group);
// Every row, for the rule catalogue.
void rule_rows(std::vector<RowRule>& out);

}  // namespace vantle::stream_safety
