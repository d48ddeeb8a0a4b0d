/*
 * Reads TrueType and OpenType data, either one font or a ttcf collection, through bounds-checked
 * big-endian reads, finding tables through each font's table directory. RawTrueType::parse_at
 * gathers head, hhea, hmtx, maxp, loca, CFF and cmap facts, and then read_cmap builds a shared
 * Lookups holding one CmapSubtable per distinct subtable offset plus the visit orders for Unicode
 * and symbolic lookups. Each CmapSubtable does its per-format preparation in its constructor, so a
 * later glyph() call is a direct read or a binary search. TrueTypeFile picks a collection member
 * by PostScript name, reading all names once and parsing each member at most once.
 * sfnt_for_opening returns a copy with the cmap lengths zeroed when checking the subtables would
 * read far more than the cmap holds.
 */
#include "vantle/fonts/truetype.hpp"

#include <algorithm>
#include <limits>
#include <queue>
#include <utility>

namespace vantle::fonts {
namespace {

// Big-endian reads; the caller has checked the bounds.
std::uint32_t be(std::string_view b, std::size_t pos, std::size_t n) {
    std::uint32_t v = 0;
    // n is at most 4 here; the most significant byte comes first, so bytes 0x01 0x02 with n = 2
    // give 0x0102.
    for (std::size_t i = 0; i < n; ++i) v = (v << 8) | static_cast<unsigned char>(b[pos + i]);
    return v;
}
// pos is compared with the size before the subtraction, so size - pos cannot wrap and pos + n is
// never formed where it could overflow.
bool fits(std::string_view b, std::size_t pos, std::size_t n) { return pos <= b.size() && b.size() - pos >= n; }
std::optional<std::uint32_t> read(std::string_view b, std::size_t pos, std::size_t n) {
    if (!fits(b, pos, n)) return std::nullopt;
    return be(b, pos, n);
}

// Every format's result passes through here, so glyph 0 always comes back as not found.
std::optional<std::uint32_t> found(std::uint32_t glyph) {
    if (glyph == 0) return std::nullopt;
    return glyph;
}

std::optional<std::uint32_t> format0(std::string_view t, std::uint32_t code) {
    // Format 0 holds 256 one-byte glyph ids from offset 6; code 65 reads byte 71.
    if (code > 255) return std::nullopt;
    auto g = read(t, 6 + code, 1);
    return g ? found(*g) : std::nullopt;
}

// High-byte mapping through sub-headers (mixed 8/16-bit codes).
std::optional<std::uint32_t> format2(std::string_view t, std::uint32_t code) {
    if (code > 0xFFFF) return std::nullopt;
    // The code is split into bytes; for example 0x8140 gives a high byte of 0x81 and a low byte of
    // 0x40.
    const std::uint32_t high = code >> 8;
    const std::uint32_t low = code & 0xFF;
    // A one-byte code uses sub-header 0 when its sub-header key is 0; a two-byte code needs a
    // non-zero key for its high byte.
    auto key_of = [&](std::uint32_t byte) { return read(t, 6 + byte * 2, 2); };
    std::uint32_t key = 0;
    std::uint32_t index_byte = 0;
    // A high byte of 0 means a one-byte code, whose own byte selects the key; it is valid only
    // when that key is 0.
    if (high == 0) {
        auto k = key_of(low);
        if (!k || *k != 0) return std::nullopt;
        index_byte = low;
    } else {
        auto k = key_of(high);
        if (!k || *k == 0) return std::nullopt;
        key = *k;
        index_byte = low;
    }
    // The keys take 256 two-byte slots (512 bytes) after the 6-byte header, and the 8-byte
    // sub-headers follow; key / 8 * 8 rounds a key down to a sub-header boundary, so key 16 gives
    // 6 + 512 + 16 = 534.
    const std::size_t sub = 6 + 512 + (key / 8) * 8;
    auto first = read(t, sub, 2);
    auto count = read(t, sub + 2, 2);
    auto delta = read(t, sub + 4, 2);
    auto range_offset = read(t, sub + 6, 2);
    if (!first || !count || !delta || !range_offset) return std::nullopt;
    if (index_byte < *first || index_byte - *first >= *count) return std::nullopt;
    // idRangeOffset counts from the position of its own field (sub + 6), and the read below
    // bounds-checks wherever it lands.
    const std::size_t at = sub + 6 + *range_offset + (index_byte - *first) * 2;
    auto g = read(t, at, 2);
    if (!g || *g == 0) return std::nullopt;
    // A non-zero stored glyph gets idDelta added modulo 65536.
    return found((*g + *delta) & 0xFFFF);
}

std::optional<std::uint32_t> format6(std::string_view t, std::uint32_t code) {
    auto first = read(t, 6, 2);
    auto count = read(t, 8, 2);
    // The subtraction runs only after code >= first has held, so it cannot wrap; with first 32 and
    // count 95, code 65 reads offset 10 + 33 * 2 = 76.
    if (!first || !count || code < *first || code - *first >= *count) return std::nullopt;
    auto g = read(t, 10 + (code - *first) * 2, 2);
    return g ? found(*g) : std::nullopt;
}

std::optional<std::uint32_t> format10(std::string_view t, std::uint32_t code) {
    auto first = read(t, 12, 4);
    auto count = read(t, 16, 4);
    if (!first || !count || code < *first || code - *first >= *count) return std::nullopt;
    // The difference is widened before doubling because the 32-bit count and first code allow
    // differences near 2^32.
    auto g = read(t, 20 + static_cast<std::size_t>(code - *first) * 2, 2);
    return g ? found(*g) : std::nullopt;
}

// A table found in the directory whose offset and length fit the data; present stays false
// otherwise, while bytes can be empty for a present zero-length table.
struct Table {
    std::string_view bytes;
    bool present = false;
};

constexpr std::uint32_t kTagTrueType = 0x00010000;
constexpr std::uint32_t kTagOpenType = 0x4F54544F;  // OTTO
constexpr std::uint32_t kTagApple = 0x74727565;     // true
constexpr std::uint32_t kTagCollection = 0x74746366;  // ttcf

bool is_sfnt_tag(std::uint32_t tag) { return tag == kTagTrueType || tag == kTagOpenType || tag == kTagApple; }

// The table record `name` in the directory at `directory`, as its position in the data.
std::optional<std::size_t> table_record(std::string_view data, std::size_t directory, std::string_view name,
                                        std::size_t* charged = nullptr) {
    // The directory header is 12 bytes with numTables at +4, and 16-byte records follow it; the
    // scan ends at the first record that runs past the data.
    if (!fits(data, directory, 12)) return std::nullopt;
    const std::uint32_t tables = be(data, directory + 4, 2);
    for (std::uint32_t i = 0; i < tables; ++i) {
        const std::size_t rec = directory + 12 + static_cast<std::size_t>(i) * 16;
        if (!fits(data, rec, 16)) break;
        // Only records actually examined are charged, so a caller can bound work summed across
        // several directories.
        if (charged) *charged += 16;
        if (data.substr(rec, 4) == name) return rec;
    }
    return std::nullopt;
}

// rec comes from table_record, which has checked that all 16 bytes of the record fit; offset is at
// +8 and length at +12, and the checksum is skipped.
Table table_at(std::string_view data, std::optional<std::size_t> rec) {
    Table out;
    if (!rec) return out;
    const std::uint32_t offset = be(data, *rec + 8, 4);
    const std::uint32_t length = be(data, *rec + 12, 4);
    // Offsets count from the start of the whole data rather than from the directory, which is how
    // collection members address their tables.
    if (!fits(data, offset, length)) return out;
    out.bytes = data.substr(offset, length);
    out.present = true;
    return out;
}

// The directory of member `i` of a collection, or of the font itself (member 0 of a plain sfnt).
std::optional<std::size_t> member_directory(std::string_view data, std::size_t i) {
    if (data.size() < 12) return std::nullopt;
    const std::uint32_t tag = be(data, 0, 4);
    // A plain sfnt has its only directory at offset 0, so any member index other than 0 is absent.
    if (is_sfnt_tag(tag)) return i == 0 ? std::optional<std::size_t>(0) : std::nullopt;
    // In a ttcf header numFonts is at 8 and the 4-byte directory offsets start at 12; the offset
    // slot must fit and the index must be below numFonts.
    if (tag != kTagCollection || !fits(data, 12 + i * 4, 4) || i >= be(data, 8, 4)) return std::nullopt;
    return be(data, 12 + i * 4, 4);
}

std::size_t member_count(std::string_view data) {
    if (data.size() < 12) return 0;
    const std::uint32_t tag = be(data, 0, 4);
    if (is_sfnt_tag(tag)) return 1;
    if (tag != kTagCollection) return 0;
    // The declared count is capped by the offsets that actually fit; numFonts 1000 in 28 bytes of
    // data gives (28 - 12) / 4 = 4.
    return std::min<std::size_t>(be(data, 8, 4), (data.size() - 12) / 4);
}

// The PostScript names (name 6) a member's name table gives, as ASCII; `charged` counts the bytes
// looked at.
std::vector<std::string> postscript_names(std::string_view data, std::size_t directory, std::size_t& charged) {
    std::vector<std::string> names;
    const Table name = table_at(data, table_record(data, directory, "name", &charged));
    const std::string_view t = name.bytes;
    if (t.size() < 6) return names;
    // The name table header holds the record count at 2 and the string storage offset at 4; each
    // record is 12 bytes with platform at +0, nameID at +6, length at +8 and offset at +10.
    const std::uint32_t count = be(t, 2, 2);
    const std::uint32_t strings = be(t, 4, 2);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::size_t rec = 6 + static_cast<std::size_t>(i) * 12;
        if (!fits(t, rec, 12)) break;
        charged += 12;
        if (be(t, rec + 6, 2) != 6) continue;
        const std::uint32_t platform = be(t, rec, 2);
        const std::uint32_t length = be(t, rec + 8, 2);
        // A string's offset counts from the start of the string storage; the storage offset is
        // widened so the sum cannot wrap.
        const std::size_t at = static_cast<std::size_t>(strings) + be(t, rec + 10, 2);
        if (!fits(t, at, length)) continue;
        charged += length;
        const std::string_view raw = t.substr(at, length);
        std::string text;
        bool ascii = true;
        // Platform 1 strings are single bytes kept as they stand, but only when every byte is
        // below 0x80.
        if (platform == 1) {
            for (char c : raw) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
            text.assign(raw);
        } else if ((platform == 0 || platform == 3) && raw.size() % 2 == 0) {
            for (std::size_t k = 0; k < raw.size() && ascii; k += 2) {
                const std::uint32_t unit = be(raw, k, 2);
                ascii = unit < 0x80;
                text += static_cast<char>(unit);
            }
        } else {
            ascii = false;
        }
        // Strings from any other platform, non-ASCII strings and empty strings are dropped; the
        // same name can appear more than once.
        if (ascii && !text.empty()) names.push_back(std::move(text));
    }
    return names;
}

}  // namespace


// ---- One subtable ----

namespace {

constexpr std::size_t kFixedCost = 6;  // formats looked up by a direct read

// What reading the subtable costs: the segment or group arrays a lookup searches.
std::size_t subtable_cost(std::string_view t) {
    // The cost is charged against the cmap-wide budget in read_cmap; an unreadable format still
    // costs 1.
    auto format = read(t, 0, 2);
    if (!format) return 1;
    if (*format == 4) {
        auto seg_x2 = read(t, 6, 2);
        // Format 4 keeps four segCount-long arrays after a 16-byte prefix (endCode at 14, a pad,
        // then startCode, idDelta and idRangeOffset), so 10 segments cost 16 + 80 = 96.
        const std::size_t segs = seg_x2.value_or(0) / 2;
        if (seg_x2 && fits(t, 16 + segs * 6, segs * 2)) return 16 + segs * 8;
    } else if (*format == 12 || *format == 13) {
        // Formats 12 and 13 hold a 16-byte header and 12-byte groups; when the arrays do not fit,
        // the fixed cost applies, and the constructor then maps nothing.
        auto groups = read(t, 12, 4);
        if (groups && fits(t, 16, static_cast<std::size_t>(*groups) * 12)) return 16 + static_cast<std::size_t>(*groups) * 12;
    }
    return std::min(t.size(), kFixedCost);
}

}  // namespace

CmapSubtable::CmapSubtable(std::string_view bytes) : bytes_(bytes) {
    auto format = read(bytes, 0, 2);
    if (!format) return;
    format_ = *format;
    if (format_ == 4) {
        // value_or(0) yields zero segments when the count cannot be read, which would pass the
        // array check, so the check below also tests that the count itself fits.
        const std::size_t segs = read(bytes, 6, 2).value_or(0) / 2;
        const std::size_t range_offsets = 16 + segs * 6;
        if (!fits(bytes, 6, 2) || !fits(bytes, range_offsets, segs * 2)) {
            format_ = 0xFFFF;  // the arrays do not fit: nothing is mapped
            return;
        }
        // Only segments whose end exceeds every earlier end are kept; ends 10, 5, 20 keep (10, 0)
        // and (20, 2), so code 7 goes to segment 0 and code 15 to segment 2.
        for (std::size_t i = 0; i < segs; ++i) {
            const auto end = static_cast<std::uint16_t>(be(bytes, 14 + i * 2, 2));
            if (rising_ends_.empty() || end > rising_ends_.back().first)
                rising_ends_.emplace_back(end, static_cast<std::uint16_t>(i));
        }
    } else if (format_ == 12 || format_ == 13) {
        auto groups = read(bytes, 12, 4);
        if (!groups || !fits(bytes, 16, static_cast<std::size_t>(*groups) * 12)) {
            format_ = 0xFFFF;
            return;
        }
        // The sorted test requires each group to satisfy start <= end and to start after the
        // previous group's end.
        group_count_ = *groups;
        auto start_of = [&](std::uint32_t i) { return be(bytes, 16 + static_cast<std::size_t>(i) * 12, 4); };
        auto end_of = [&](std::uint32_t i) { return be(bytes, 20 + static_cast<std::size_t>(i) * 12, 4); };
        for (std::uint32_t i = 0; i < group_count_ && groups_sorted_; ++i)
            groups_sorted_ = start_of(i) <= end_of(i) && (i == 0 || start_of(i) > end_of(i - 1));
        // Sorted groups are searched in place, and pieces_ stays empty.
        if (groups_sorted_) return;
        // Groups out of order or overlapping: a code belongs to the first group holding it. Sweep the
        // groups by start, the lowest-numbered live group owning each stretch of codes.
        std::vector<Piece> valid;
        // Groups with start > end hold no codes and are left out of the sweep.
        for (std::uint32_t i = 0; i < group_count_; ++i)
            if (start_of(i) <= end_of(i)) valid.push_back({start_of(i), end_of(i), i});
        std::sort(valid.begin(), valid.end(), [](const Piece& a, const Piece& b) {
            return a.first != b.first ? a.first < b.first : a.group < b.group;
        });
        using Live = std::pair<std::uint32_t, std::uint32_t>;  // (group, last code)
        // The min-heap orders by group number, so its top is the earliest group still live;
        // expired groups below the top are popped only once they reach it.
        std::priority_queue<Live, std::vector<Live>, std::greater<>> live;
        // code is 64-bit so that until + 1 can reach 2^32 after a group ending at 0xFFFFFFFF.
        std::uint64_t code = 0;
        std::size_t next = 0;
        while (next < valid.size() || !live.empty()) {
            // With nothing live, the sweep jumps straight to the next group's start.
            if (live.empty()) code = valid[next].first;
            while (next < valid.size() && valid[next].first <= code) {
                live.emplace(valid[next].group, valid[next].last);
                ++next;
            }
            while (!live.empty() && live.top().second < code) live.pop();
            if (live.empty()) continue;
            const auto [group, last] = live.top();
            // The top group owns codes only until the next start, where an earlier-numbered group
            // could take over.
            const std::uint64_t stop = next < valid.size() ? valid[next].first : std::uint64_t{1} << 32;
            const std::uint64_t until = std::min<std::uint64_t>(last, stop - 1);
            // Groups 0:[10,20] and 1:[5,30] give pieces [5,9] to 1, [10,20] to 0 and [21,30] to 1;
            // adjacent stretches of one group are merged.
            if (!pieces_.empty() && pieces_.back().group == group && std::uint64_t{pieces_.back().last} + 1 == code)
                pieces_.back().last = static_cast<std::uint32_t>(until);
            else
                pieces_.push_back({static_cast<std::uint32_t>(code), static_cast<std::uint32_t>(until), group});
            code = until + 1;
        }
    }
}

std::optional<std::uint32_t> CmapSubtable::glyph(std::uint32_t code) const {
    switch (format_) {
        case 0: return format0(bytes_, code);
        case 2: return format2(bytes_, code);
        case 6: return format6(bytes_, code);
        case 10: return format10(bytes_, code);
        case 4: {
            // Format 4 carries 16-bit codes only.
            if (code > 0xFFFF) return std::nullopt;
            auto it = std::lower_bound(rising_ends_.begin(), rising_ends_.end(), code,
                                       [](const auto& entry, std::uint32_t c) { return entry.first < c; });
            if (it == rising_ends_.end()) return std::nullopt;
            // The constructor has verified that the segment count fits, so this dereference has a
            // value.
            const std::size_t segs = *read(bytes_, 6, 2) / 2;
            const std::size_t i = it->second;
            // endCode starts at 14 and a 2-byte pad follows it, so startCode begins at 16 + segs *
            // 2, followed by idDelta and idRangeOffset.
            const std::size_t starts = 16 + segs * 2;
            const std::size_t deltas = starts + segs * 2;
            const std::size_t range_offsets = deltas + segs * 2;
            const std::uint32_t start = be(bytes_, starts + i * 2, 2);
            // The chosen segment is the first whose end is not below the code, but it may start
            // above the code.
            if (code < start) return std::nullopt;
            const std::uint32_t delta = be(bytes_, deltas + i * 2, 2);
            const std::uint32_t range_offset = be(bytes_, range_offsets + i * 2, 2);
            // With no range offset the glyph is the code plus idDelta modulo 65536; code 0x41 with
            // delta 0xFFE3 gives 0x24.
            if (range_offset == 0) return found((code + delta) & 0xFFFF);
            // As in format 2, the range offset counts from its own slot and can point past the
            // arrays, so the read is bounds-checked.
            const std::size_t at = range_offsets + i * 2 + range_offset + (code - start) * 2;
            auto g = read(bytes_, at, 2);
            if (!g || *g == 0) return std::nullopt;
            return found((*g + delta) & 0xFFFF);
        }
        case 12:
        case 13: {
            std::optional<std::uint32_t> group;
            if (groups_sorted_) {
                // The last group starting at or before the code.
                std::uint32_t lo = 0, hi = group_count_;
                // Afterwards lo is the number of groups starting at or before the code, so lo - 1
                // is the last such group.
                while (lo < hi) {
                    const std::uint32_t mid = lo + (hi - lo) / 2;
                    if (be(bytes_, 16 + static_cast<std::size_t>(mid) * 12, 4) <= code) lo = mid + 1;
                    else hi = mid;
                }
                if (lo > 0) group = lo - 1;
            } else {
                auto it = std::upper_bound(pieces_.begin(), pieces_.end(), code,
                                           [](std::uint32_t c, const Piece& p) { return c < p.first; });
                // Pieces are disjoint and ordered by first code, so the last piece starting at or
                // before the code holds it only if it reaches the code.
                if (it != pieces_.begin() && code <= std::prev(it)->last) group = std::prev(it)->group;
            }
            if (!group) return std::nullopt;
            const std::size_t at = 16 + static_cast<std::size_t>(*group) * 12;
            const std::uint32_t start = be(bytes_, at, 4);
            const std::uint32_t end = be(bytes_, at + 4, 4);
            // The binary search picks a group by its start alone, so the group's end is checked
            // here.
            if (code < start || code > end) return std::nullopt;
            const std::uint32_t glyph = be(bytes_, at + 8, 4);
            // Format 13 maps every code of a group to one glyph, while format 12 steps from the
            // group's first glyph.
            return found(format_ == 13 ? glyph : glyph + (code - start));
        }
        default: return std::nullopt;
    }
}

// Each call builds and prepares the subtable anew, including the sweep for unordered groups.
std::optional<std::uint32_t> cmap_glyph_index(std::string_view subtable, std::uint32_t code) {
    return CmapSubtable(subtable).glyph(code);
}

// ---- The font view ----

std::optional<RawTrueType> RawTrueType::parse(std::string_view data) {
    auto directory = member_directory(data, 0);
    if (!directory) return std::nullopt;
    return parse_at(data, *directory);
}

std::optional<RawTrueType> RawTrueType::parse_at(std::string_view data, std::size_t directory) {
    // The directory must hold its 12-byte header and begin with an sfnt tag, even inside a
    // collection.
    if (!fits(data, directory, 12) || !is_sfnt_tag(be(data, directory, 4))) return std::nullopt;
    auto table = [&](std::string_view name) { return table_at(data, table_record(data, directory, name)); };
    RawTrueType tt;
    const Table head = table("head");
    const Table hhea = table("hhea");
    const Table hmtx = table("hmtx");
    const Table maxp = table("maxp");
    const Table loca = table("loca");
    const Table cmap = table("cmap");
    // The tag ends in a space because table tags are exactly 4 bytes.
    tt.cff = table("CFF ").bytes;
    // unitsPerEm is at offset 18 of head; a zero is left unset.
    if (head.bytes.size() >= 20) {
        const auto upem = static_cast<std::uint16_t>(be(head.bytes, 18, 2));
        if (upem != 0) tt.units_per_em = upem;
    }
    // numberOfHMetrics is at offset 34 of hhea; a zero is left unset, which later disables
    // glyph_hor_advance.
    if (hhea.bytes.size() >= 36) {
        const auto metrics = static_cast<std::uint16_t>(be(hhea.bytes, 34, 2));
        if (metrics != 0) tt.number_of_h_metrics = metrics;
    }
    if (hmtx.present) tt.hmtx = hmtx.bytes;
    // numGlyphs in maxp comes first; the loca and hmtx estimates below are used only without it.
    if (maxp.bytes.size() >= 6) {
        tt.glyph_count = be(maxp.bytes, 4, 2);
    } else if (loca.present && head.bytes.size() >= 52) {
        const std::uint32_t format = be(head.bytes, 50, 2);
        // indexToLocFormat at head offset 50 selects 2-byte (0) or 4-byte (1) offsets; loca holds
        // one entry more than there are glyphs, so 404 bytes of 4-byte entries give 100 glyphs.
        const std::size_t entry = format == 0 ? 2 : format == 1 ? 4 : 0;
        if (entry != 0 && loca.bytes.size() % entry == 0 && loca.bytes.size() >= entry)
            tt.glyph_count = static_cast<std::uint32_t>(loca.bytes.size() / entry - 1);
    }
    // hmtx holds 4-byte metrics followed by 2-byte side bearings; 3 metrics in 20 bytes give 3 +
    // (20 - 12) / 2 = 7 glyphs.
    if (!tt.glyph_count && tt.number_of_h_metrics && hmtx.present && hmtx.bytes.size() % 2 == 0 &&
        hmtx.bytes.size() >= 4u * *tt.number_of_h_metrics) {
        tt.glyph_count = static_cast<std::uint32_t>(*tt.number_of_h_metrics +
                                                    (hmtx.bytes.size() - 4u * *tt.number_of_h_metrics) / 2);
    }
    if (cmap.bytes.size() >= 4) {
        const std::uint32_t records = be(cmap.bytes, 2, 2);
        // The cmap and its lookups are set only when all 8-byte encoding records fit; otherwise
        // glyph_index finds nothing.
        if (fits(cmap.bytes, 4, static_cast<std::size_t>(records) * 8)) {
            tt.cmap = cmap.bytes;
            for (std::uint32_t i = 0; i < records; ++i) {
                const std::size_t at = 4 + static_cast<std::size_t>(i) * 8;
                const CmapRecord record{static_cast<std::uint16_t>(be(cmap.bytes, at, 2)),
                                        static_cast<std::uint16_t>(be(cmap.bytes, at + 2, 2)),
                                        be(cmap.bytes, at + 4, 4)};
                tt.has_cmap_3_0 = tt.has_cmap_3_0 || (record.platform == 3 && record.encoding == 0);
                tt.has_cmap_3_1 = tt.has_cmap_3_1 || (record.platform == 3 && record.encoding == 1);
                tt.cmap_records.push_back(record);
            }
            // read_cmap dereferences cmap, so it runs only after cmap has been set.
            tt.read_cmap();
        }
    }
    return tt;
}

void RawTrueType::read_cmap() {
    auto lookups = std::make_shared<Lookups>();
    const std::string_view table = *cmap;
    // The budget is the cmap's own size, so reading all distinct subtables together costs at most
    // one pass over the table.
    std::size_t budget = table.size();
    // Records sharing an offset share one CmapSubtable, keyed by that offset.
    std::unordered_map<std::uint32_t, std::uint32_t> by_offset;
    // Per subtable: consulted by the Unicode lookup; consulted at the code, at 0xF000 + code by
    // the symbolic lookup.
    std::vector<std::array<bool, 3>> seen;
    for (const CmapRecord& record : cmap_records) {
        // Offset 0 or outside the table: no subtable.
        if (record.offset == 0 || record.offset >= table.size()) continue;
        // try_emplace leaves the earlier index in place when the offset has been seen before.
        auto [it, added] = by_offset.try_emplace(record.offset, static_cast<std::uint32_t>(lookups->subtables.size()));
        if (added) {
            const std::string_view bytes = table.substr(record.offset);
            const std::size_t cost = subtable_cost(bytes);
            const bool within = cost <= budget;
            // A subtable over budget gets an empty view, whose unreadable format maps nothing;
            // read counts only those within budget.
            lookups->subtables.emplace_back(within ? bytes : std::string_view());
            if (within) {
                budget -= cost;
                ++lookups->read;
            }
            seen.push_back({false, false, false});
        }
        const std::uint32_t index = it->second;
        std::array<bool, 3>& was = seen[index];
        // The Unicode order takes platforms 0 and 1 and platform 3 with any encoding but 0, each
        // subtable once and at the code only.
        if ((record.platform == 0 || record.platform == 1 || (record.platform == 3 && record.encoding != 0)) && !was[0]) {
            lookups->unicode_order.push_back({index, false, true});
            was[0] = true;
        }
        // Records (3,0)@A then (1,0)@A give one visit of A trying both; records (1,0)@A then
        // (3,0)@A give a plain visit of A and then a 0xF000 visit of A.
        const bool symbol_range = record.platform == 3 && record.encoding == 0 && !was[2];
        const bool plain = !was[1];
        if (symbol_range || plain) lookups->symbolic_order.push_back({index, symbol_range, plain});
        was[1] = true;
        was[2] = was[2] || symbol_range;
    }
    lookups_ = std::move(lookups);
}

std::optional<std::uint32_t> RawTrueType::look_up(const std::vector<Lookups::Visit>& order, std::uint32_t code) const {
    for (const Lookups::Visit& visit : order) {
        // steps counts every visit made, including ones that find nothing.
        ++lookups_->steps;
        const CmapSubtable& subtable = lookups_->subtables[visit.subtable];
        // Within a visit the 0xF000 + code form is tried before the code itself; the first
        // non-zero glyph ends the search.
        if (visit.symbol_range) {
            if (auto glyph = subtable.glyph(0xF000u + code)) return glyph;
        }
        if (visit.plain) {
            if (auto glyph = subtable.glyph(code)) return glyph;
        }
    }
    return std::nullopt;
}

std::optional<std::uint32_t> RawTrueType::glyph_index(std::uint32_t code) const {
    if (!lookups_) return std::nullopt;
    // Misses are cached as well; because lookups_ is shared, copies of the view share the cache.
    auto [it, added] = lookups_->unicode_answers.try_emplace(code);
    if (added) it->second = look_up(lookups_->unicode_order, code);
    return it->second;
}

std::optional<std::uint32_t> RawTrueType::glyph_index_for_symbolic_byte(std::uint8_t code) const {
    if (!lookups_) return std::nullopt;
    // The outer optional marks a byte already looked up, and the inner one is its answer, which
    // may be none.
    auto& answer = lookups_->symbolic_answers[code];
    if (!answer) answer = look_up(lookups_->symbolic_order, code);
    return *answer;
}

std::optional<std::uint32_t> RawTrueType::glyph_hor_advance(std::uint32_t glyph) const {
    // Advances require a known glyph count, a non-zero metric count and hmtx bytes; the range
    // check uses glyph_count.
    if (!glyph_count || glyph >= *glyph_count || !number_of_h_metrics || hmtx.empty()) return std::nullopt;
    // Glyphs at or past numberOfHMetrics take the last metric's advance; with 3 metrics, glyph 5
    // reads offset 8, and read bounds-checks it.
    const std::size_t at = 4u * std::min<std::uint32_t>(glyph, *number_of_h_metrics - 1u);
    return read(hmtx, at, 2);
}

// ---- Collections ----

TrueTypeFile::TrueTypeFile(std::string_view data) : data_(data) {}

const RawTrueType* TrueTypeFile::font(std::string_view postscript_name) {
    const std::size_t count = member_count(data_);
    if (count == 0) return nullptr;
    std::size_t member = 0;
    // Names are read only when there is a choice among members and a name to match.
    if (count > 1 && !postscript_name.empty()) {
        if (!names_read_) {
            // The flag is set before the scan, so names are gathered once even when the scan stops
            // early.
            names_read_ = true;
            // Members may share or overlap their directories and name tables: what is looked at
            // for all of them together stays within the data's size.
            std::size_t charged = 0;
            // Each member costs at least 4, and the scan stops once the charges reach the data's
            // size.
            for (std::size_t i = 0; i < count && charged < data_.size(); ++i) {
                charged += 4;
                auto directory = member_directory(data_, i);
                // A member whose directory slot cannot be read ends the scan, since later slots
                // lie beyond it.
                if (!directory) break;
                if (!fits(data_, *directory, 12) || !is_sfnt_tag(be(data_, *directory, 4))) continue;
                // try_emplace keeps the earliest member under a name that several members give.
                for (std::string& name : postscript_names(data_, *directory, charged))
                    member_by_name_.try_emplace(std::move(name), i);
            }
        }
        // An unknown name falls back to member 0.
        if (auto it = member_by_name_.find(postscript_name); it != member_by_name_.end()) member = it->second;
    }
    auto it = views_.find(member);
    if (it == views_.end()) {
        auto directory = member_directory(data_, member);
        // Failed parses are cached as none as well, so each member is parsed at most once.
        it = views_.emplace(member, directory ? RawTrueType::parse_at(data_, *directory) : std::nullopt).first;
    }
    // The pointer refers into a std::map node, which stays put while the TrueTypeFile lives and
    // views_ only grows.
    return it->second ? &*it->second : nullptr;
}

std::optional<std::string> sfnt_for_opening(std::string_view data) {
    auto directory = member_directory(data, 0);
    if (!directory || !fits(data, *directory, 12)) return std::nullopt;
    // FreeType reads the first cmap record of non-zero length.
    std::vector<std::size_t> cmap_records;
    std::string_view cmap;
    // The directory is walked by hand rather than through table_record because every cmap record
    // is needed so they can all be blanked.
    const std::uint32_t tables = be(data, *directory + 4, 2);
    for (std::uint32_t i = 0; i < tables; ++i) {
        const std::size_t rec = *directory + 12 + static_cast<std::size_t>(i) * 16;
        if (!fits(data, rec, 16)) break;
        if (data.substr(rec, 4) != "cmap") continue;
        cmap_records.push_back(rec);
        const std::uint32_t offset = be(data, rec + 8, 4);
        const std::uint32_t length = be(data, rec + 12, 4);
        // substr trims a length running past the data to what remains.
        if (cmap.empty() && length != 0 && offset < data.size()) cmap = data.substr(offset, length);
    }
    if (cmap.size() < 4) return std::nullopt;
    // What checking every record's subtable may read: FreeType takes a subtable to run to the end
    // of the cmap when its stated length falls short.
    std::uint64_t reading = 0;
    const std::uint32_t records = be(cmap, 2, 2);
    // Each 8-byte encoding record holds its offset at +4, so record i's offset is at 8 + i * 8.
    for (std::uint32_t i = 0; i < records && fits(cmap, 4 + static_cast<std::size_t>(i) * 8, 8); ++i) {
        const std::uint32_t at = be(cmap, 8 + static_cast<std::size_t>(i) * 8, 4);
        // Each record is charged from its offset to the end of the cmap.
        if (at != 0 && at < cmap.size()) reading += cmap.size() - at;
    }
    // Ordinary fonts list a few subtables; the slack keeps them as they are.
    constexpr std::uint64_t kSlack = std::uint64_t{1} << 20;
    // A 1000-byte cmap with 10000 records at offset 4 gives 9,960,000 against 8,000 + 1,048,576,
    // so a copy is made.
    if (reading <= 8 * static_cast<std::uint64_t>(cmap.size()) + kSlack) return std::nullopt;
    std::string copy(data);
    // Bytes 12 to 15 of a table record are its length.
    for (std::size_t rec : cmap_records)
        for (std::size_t k = 12; k < 16; ++k) copy[rec + k] = '\0';  // a zero-length table is absent
    return copy;
}

}  // namespace vantle::fonts
