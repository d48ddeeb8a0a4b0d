// A minimal, bounded view of an embedded TrueType program (FontFile2): the table directory, the
// head/hhea/hmtx/maxp/loca facts the width and glyph checks read, and cmap lookups.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace vantle::fonts {

struct CmapRecord {
    std::uint16_t platform = 0;
    std::uint16_t encoding = 0;
    std::uint32_t offset = 0;  // from the start of the cmap table
};

class RawTrueType {
public:
    // None unless the data has an sfnt header (0x00010000, "OTTO" or "true") and a table directory.
    static std::optional<RawTrueType> parse(std::string_view data);

    std::optional<std::uint16_t> number_of_h_metrics;
    std::optional<std::uint32_t> glyph_count;
    std::optional<std::uint16_t> units_per_em;
    std::string_view hmtx;  // empty when absent
    std::optional<std::string_view> cmap;
    std::vector<CmapRecord> cmap_records;  // the encoding records, in file order

    // The first platform 0, platform 1 or (3, non-0) subtable mapping the code to a glyph other than 0.
    std::optional<std::uint32_t> glyph_index(std::uint32_t code) const;
    std::optional<std::uint32_t> glyph_hor_advance(std::uint32_t glyph) const;
    // The subtable of a record, none when its offset is 0 or outside the cmap.
    std::optional<std::string_view> subtable(const CmapRecord& record) const;
    // Symbolic fonts: every record in order, (3,0) tried at 0xF000 + code and then at the code.
    std::optional<std::uint32_t> glyph_index_for_symbolic_byte(std::uint8_t code) const;
};

// One cmap subtable (formats 0, 2, 4, 6, 10, 12, 13); glyph 0 counts as not found.
std::optional<std::uint32_t> cmap_glyph_index(std::string_view subtable, std::uint32_t code);

}  // namespace vantle::fonts
