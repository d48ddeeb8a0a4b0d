// The rule rows of fonts: dictionaries, programs, embedding and Unicode mapping.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "vantle/core/rows.hpp"
#include "vantle/fonts/summary.hpp"

namespace vantle::fonts {

struct RowInput {
    const FontEmbeddingSummary& summary;
};

// The groups of rows, as the driver's order places them.
enum class Group : std::uint8_t {
    Dictionaries,
    UnicodeMapping,
    UnicodeValue,
    UnicodePuaActualText,
    NotdefGlyph,
    Embedding,
    PdfUa,
};

void collect(Group group, const RowInput& input, RowSink& sink);
// The stage and preflight flag the group declares.
GroupDeclaration declaration(Group group);
// Every row, for the rule catalogue.
void rule_rows(std::vector<RowRule>& out);

}  // namespace vantle::fonts
