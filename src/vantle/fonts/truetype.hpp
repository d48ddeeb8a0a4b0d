// A minimal, bounded view of an embedded TrueType or OpenType program (FontFile2, FontFile3
// /OpenType): the table directory, the head/hhea/hmtx/maxp/loca facts the width and glyph checks
// read, cmap lookups, and the members of a collection (ttcf).
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vantle::fonts {

struct CmapRecord {
    std::uint16_t platform = 0;
    std::uint16_t encoding = 0;
    std::uint32_t offset = 0;  // from the start of the cmap table
};

// One cmap subtable (formats 0, 2, 4, 6, 10, 12, 13), read once: what a lookup needs beyond the
// stored bytes is worked out when the subtable is read, so that a lookup is a direct read or a
// binary search whatever the number of segments or groups.
class CmapSubtable {
public:
    // `bytes` run from the subtable's first byte to the end of the cmap table.
    explicit CmapSubtable(std::string_view bytes);
    // Glyph 0 counts as not found.
    std::optional<std::uint32_t> glyph(std::uint32_t code) const;

private:
    struct Piece {
        std::uint32_t first = 0;
        std::uint32_t last = 0;
        std::uint32_t group = 0;
    };
    std::string_view bytes_;
    std::uint32_t format_ = 0xFFFF;
    // Format 4: (endCode, segment) of the segments whose end exceeds every earlier one. A code
    // belongs to the first segment whose end is not below it, which is always one of these.
    std::vector<std::pair<std::uint16_t, std::uint16_t>> rising_ends_;
    // Formats 12 and 13: the groups in code order without overlaps, the earliest group owning an
    // overlapped code; empty when the stored groups are already in that order.
    bool groups_sorted_ = true;
    std::uint32_t group_count_ = 0;
    std::vector<Piece> pieces_;
};

class RawTrueType {
public:
    // None unless the data has an sfnt header (0x00010000, "OTTO" or "true") and a table
    // directory; a collection (ttcf) gives its first font.
    static std::optional<RawTrueType> parse(std::string_view data);
    // The font whose table directory starts at `directory` (table offsets count from the start of
    // the data, as in a collection).
    static std::optional<RawTrueType> parse_at(std::string_view data, std::size_t directory);

    std::optional<std::uint16_t> number_of_h_metrics;
    std::optional<std::uint32_t> glyph_count;
    std::optional<std::uint16_t> units_per_em;
    std::string_view hmtx;  // empty when absent
    std::string_view cff;   // the CFF table of an OpenType program, empty when absent
    std::optional<std::string_view> cmap;
    std::vector<CmapRecord> cmap_records;  // the encoding records, in file order
    bool has_cmap_3_0 = false;
    bool has_cmap_3_1 = false;

    // The first platform 0, platform 1 or (3, non-0) subtable mapping the code to a glyph other than 0.
    std::optional<std::uint32_t> glyph_index(std::uint32_t code) const;
    std::optional<std::uint32_t> glyph_hor_advance(std::uint32_t glyph) const;
    // Symbolic fonts: every record in order, (3,0) tried at 0xF000 + code and then at the code.
    std::optional<std::uint32_t> glyph_index_for_symbolic_byte(std::uint8_t code) const;

    // What the cmap lookups have cost so far: subtables read, and subtables consulted by lookups
    // (a code asked again is answered from memory).
    std::size_t cmap_subtables_read() const { return lookups_ ? lookups_->read : 0; }
    std::size_t cmap_lookup_steps() const { return lookups_ ? lookups_->steps : 0; }

private:
    // Each distinct subtable is read once, records sharing one consult it once per code, and
    // the reading of all subtables together stays within the cmap table's size (records pointing
    // into one another's bytes could otherwise ask for the table many times over: subtables past
    // that point are left unread and map nothing).
    struct Lookups {
        std::vector<CmapSubtable> subtables;
        struct Visit {
            std::uint32_t subtable = 0;
            bool symbol_range = false;  // try 0xF000 + code
            bool plain = false;         // try the code
        };
        std::vector<Visit> unicode_order;  // platform 0, 1 and (3, non-0), in record order
        std::vector<Visit> symbolic_order;  // every record in order
        std::unordered_map<std::uint32_t, std::optional<std::uint32_t>> unicode_answers;
        std::array<std::optional<std::optional<std::uint32_t>>, 256> symbolic_answers;
        std::size_t read = 0;
        std::size_t steps = 0;
    };
    void read_cmap();
    std::optional<std::uint32_t> look_up(const std::vector<Lookups::Visit>& order, std::uint32_t code) const;
    // Shared by copies of one view; filled when the view is parsed. Lookups remember their
    // answers, so it is mutable behind the const interface.
    std::shared_ptr<Lookups> lookups_;
};

// One cmap subtable looked up on its own (formats 0, 2, 4, 6, 10, 12, 13); glyph 0 counts as not found.
std::optional<std::uint32_t> cmap_glyph_index(std::string_view subtable, std::uint32_t code);

// An embedded sfnt program as the glyph and encoding checks read it: the font a font dictionary
// names, each member of a collection read at most once.
class TrueTypeFile {
public:
    explicit TrueTypeFile(std::string_view data);
    // The member whose PostScript name (name table, name 6) is `postscript_name`, else the first;
    // none when the data is not an sfnt.
    const RawTrueType* font(std::string_view postscript_name);

private:
    std::string_view data_;
    bool names_read_ = false;
    std::map<std::string, std::size_t, std::less<>> member_by_name_;
    std::map<std::size_t, std::optional<RawTrueType>> views_;
};

// The data as FreeType should see it when asked whether it opens the data as an sfnt: FreeType
// checks every cmap record's subtable when it opens a font, so records that point many times into
// the same (or overlapping) subtables make opening cost far more than the data's size. Such a
// cmap is of no use to that question (FreeType opens a font whatever its cmap holds), so a copy
// with the first font's cmap table marked empty is given instead; none when the data is fine as
// it stands.
std::optional<std::string> sfnt_for_opening(std::string_view data);

}  // namespace vantle::fonts
