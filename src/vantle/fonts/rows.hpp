// The rule rows of fonts: dictionaries, programs, embedding and Unicode mapping.
#pragma once

#include <string_view>
#include <cstdint>
#include <vector>

#include "vantle/core/rows.hpp"
#include "vantle/fonts/summary.hpp"

namespace vantle::fonts {

struct RowInput {
    RowInput(const FontEmbeddingSummary& s);  // NOLINT: built from the summary alone
    const FontEmbeddingSummary& summary;
    // Lists that two rows read in a combined or filtered form, built once per collection.
    RuleFailures missing_glyphs_pdfua1;
    RuleFailures unicode_mappings_pdfa23;
};

// Failures without an object first, then by object number, generation and text.
void sort_failures(RuleFailures& list);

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
void rule_ids(std::vector<std::string_view>& out);

}  // namespace vantle::fonts
