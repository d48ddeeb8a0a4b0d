#include "vantle/fonts/truetype.hpp"

#include <algorithm>

namespace vantle::fonts {
namespace {

// Big-endian reads; the caller has checked the bounds.
std::uint32_t be(std::string_view b, std::size_t pos, std::size_t n) {
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < n; ++i) v = (v << 8) | static_cast<unsigned char>(b[pos + i]);
    return v;
}
bool fits(std::string_view b, std::size_t pos, std::size_t n) { return pos <= b.size() && b.size() - pos >= n; }
std::optional<std::uint32_t> read(std::string_view b, std::size_t pos, std::size_t n) {
    if (!fits(b, pos, n)) return std::nullopt;
    return be(b, pos, n);
}

std::optional<std::uint32_t> found(std::uint32_t glyph) {
    if (glyph == 0) return std::nullopt;
    return glyph;
}

std::optional<std::uint32_t> format0(std::string_view t, std::uint32_t code) {
    if (code > 255) return std::nullopt;
    auto g = read(t, 6 + code, 1);
    return g ? found(*g) : std::nullopt;
}

// High-byte mapping through sub-headers (mixed 8/16-bit codes).
std::optional<std::uint32_t> format2(std::string_view t, std::uint32_t code) {
    if (code > 0xFFFF) return std::nullopt;
    const std::uint32_t high = code >> 8;
    const std::uint32_t low = code & 0xFF;
    // A one-byte code uses sub-header 0 when its sub-header key is 0; a two-byte code needs a
    // non-zero key for its high byte.
    auto key_of = [&](std::uint32_t byte) { return read(t, 6 + byte * 2, 2); };
    std::uint32_t key = 0;
    std::uint32_t index_byte = 0;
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
    const std::size_t sub = 6 + 512 + (key / 8) * 8;
    auto first = read(t, sub, 2);
    auto count = read(t, sub + 2, 2);
    auto delta = read(t, sub + 4, 2);
    auto range_offset = read(t, sub + 6, 2);
    if (!first || !count || !delta || !range_offset) return std::nullopt;
    if (index_byte < *first || index_byte - *first >= *count) return std::nullopt;
    const std::size_t at = sub + 6 + *range_offset + (index_byte - *first) * 2;
    auto g = read(t, at, 2);
    if (!g || *g == 0) return std::nullopt;
    return found((*g + *delta) & 0xFFFF);
}

std::optional<std::uint32_t> format4(std::string_view t, std::uint32_t code) {
    if (code > 0xFFFF) return std::nullopt;
    auto seg_x2 = read(t, 6, 2);
    if (!seg_x2) return std::nullopt;
    const std::size_t segs = *seg_x2 / 2;
    const std::size_t ends = 14;
    const std::size_t starts = ends + segs * 2 + 2;
    const std::size_t deltas = starts + segs * 2;
    const std::size_t range_offsets = deltas + segs * 2;
    if (!fits(t, range_offsets, segs * 2)) return std::nullopt;
    for (std::size_t i = 0; i < segs; ++i) {
        const std::uint32_t end = be(t, ends + i * 2, 2);
        if (code > end) continue;
        const std::uint32_t start = be(t, starts + i * 2, 2);
        if (code < start) return std::nullopt;
        const std::uint32_t delta = be(t, deltas + i * 2, 2);
        const std::uint32_t range_offset = be(t, range_offsets + i * 2, 2);
        if (range_offset == 0) return found((code + delta) & 0xFFFF);
        const std::size_t at = range_offsets + i * 2 + range_offset + (code - start) * 2;
        auto g = read(t, at, 2);
        if (!g || *g == 0) return std::nullopt;
        return found((*g + delta) & 0xFFFF);
    }
    return std::nullopt;
}

std::optional<std::uint32_t> format6(std::string_view t, std::uint32_t code) {
    auto first = read(t, 6, 2);
    auto count = read(t, 8, 2);
    if (!first || !count || code < *first || code - *first >= *count) return std::nullopt;
    auto g = read(t, 10 + (code - *first) * 2, 2);
    return g ? found(*g) : std::nullopt;
}

std::optional<std::uint32_t> format10(std::string_view t, std::uint32_t code) {
    auto first = read(t, 12, 4);
    auto count = read(t, 16, 4);
    if (!first || !count || code < *first || code - *first >= *count) return std::nullopt;
    auto g = read(t, 20 + static_cast<std::size_t>(code - *first) * 2, 2);
    return g ? found(*g) : std::nullopt;
}

// Sequential (12) or constant (13) groups: (start, end, glyph).
std::optional<std::uint32_t> format12(std::string_view t, std::uint32_t code, bool constant) {
    auto groups = read(t, 12, 4);
    if (!groups || !fits(t, 16, static_cast<std::size_t>(*groups) * 12)) return std::nullopt;
    for (std::uint32_t i = 0; i < *groups; ++i) {
        const std::size_t at = 16 + static_cast<std::size_t>(i) * 12;
        const std::uint32_t start = be(t, at, 4);
        const std::uint32_t end = be(t, at + 4, 4);
        if (code < start || code > end) continue;
        const std::uint32_t glyph = be(t, at + 8, 4);
        return found(constant ? glyph : glyph + (code - start));
    }
    return std::nullopt;
}

struct Table {
    std::string_view bytes;
    bool present = false;
};

}  // namespace

std::optional<std::uint32_t> cmap_glyph_index(std::string_view subtable, std::uint32_t code) {
    auto format = read(subtable, 0, 2);
    if (!format) return std::nullopt;
    switch (*format) {
        case 0: return format0(subtable, code);
        case 2: return format2(subtable, code);
        case 4: return format4(subtable, code);
        case 6: return format6(subtable, code);
        case 10: return format10(subtable, code);
        case 12: return format12(subtable, code, false);
        case 13: return format12(subtable, code, true);
        default: return std::nullopt;
    }
}

std::optional<RawTrueType> RawTrueType::parse(std::string_view data) {
    if (data.size() < 12) return std::nullopt;
    const std::uint32_t tag = be(data, 0, 4);
    if (tag != 0x00010000 && tag != 0x4F54544F /* OTTO */ && tag != 0x74727565 /* true */) return std::nullopt;
    const std::uint32_t tables = be(data, 4, 2);
    auto table = [&](std::string_view name) {
        Table out;
        for (std::uint32_t i = 0; i < tables; ++i) {
            const std::size_t rec = 12 + static_cast<std::size_t>(i) * 16;
            if (!fits(data, rec, 16)) break;
            if (data.substr(rec, 4) != name) continue;
            const std::uint32_t offset = be(data, rec + 8, 4);
            const std::uint32_t length = be(data, rec + 12, 4);
            if (!fits(data, offset, length)) return out;
            out.bytes = data.substr(offset, length);
            out.present = true;
            return out;
        }
        return out;
    };
    RawTrueType tt;
    const Table head = table("head");
    const Table hhea = table("hhea");
    const Table hmtx = table("hmtx");
    const Table maxp = table("maxp");
    const Table loca = table("loca");
    const Table cmap = table("cmap");
    if (head.bytes.size() >= 20) {
        const auto upem = static_cast<std::uint16_t>(be(head.bytes, 18, 2));
        if (upem != 0) tt.units_per_em = upem;
    }
    if (hhea.bytes.size() >= 36) {
        const auto metrics = static_cast<std::uint16_t>(be(hhea.bytes, 34, 2));
        if (metrics != 0) tt.number_of_h_metrics = metrics;
    }
    if (hmtx.present) tt.hmtx = hmtx.bytes;
    if (maxp.bytes.size() >= 6) {
        tt.glyph_count = be(maxp.bytes, 4, 2);
    } else if (loca.present && head.bytes.size() >= 52) {
        const std::uint32_t format = be(head.bytes, 50, 2);
        const std::size_t entry = format == 0 ? 2 : format == 1 ? 4 : 0;
        if (entry != 0 && loca.bytes.size() % entry == 0 && loca.bytes.size() >= entry)
            tt.glyph_count = static_cast<std::uint32_t>(loca.bytes.size() / entry - 1);
    }
    if (!tt.glyph_count && tt.number_of_h_metrics && hmtx.present && hmtx.bytes.size() % 2 == 0 &&
        hmtx.bytes.size() >= 4u * *tt.number_of_h_metrics) {
        tt.glyph_count = static_cast<std::uint32_t>(*tt.number_of_h_metrics +
                                                    (hmtx.bytes.size() - 4u * *tt.number_of_h_metrics) / 2);
    }
    if (cmap.bytes.size() >= 4) {
        const std::uint32_t records = be(cmap.bytes, 2, 2);
        if (fits(cmap.bytes, 4, static_cast<std::size_t>(records) * 8)) {
            tt.cmap = cmap.bytes;
            for (std::uint32_t i = 0; i < records; ++i) {
                const std::size_t at = 4 + static_cast<std::size_t>(i) * 8;
                tt.cmap_records.push_back({static_cast<std::uint16_t>(be(cmap.bytes, at, 2)),
                                           static_cast<std::uint16_t>(be(cmap.bytes, at + 2, 2)),
                                           be(cmap.bytes, at + 4, 4)});
            }
        }
    }
    return tt;
}

std::optional<std::string_view> RawTrueType::subtable(const CmapRecord& record) const {
    if (!cmap || record.offset == 0 || record.offset >= cmap->size()) return std::nullopt;
    return cmap->substr(record.offset);
}

std::optional<std::uint32_t> RawTrueType::glyph_index(std::uint32_t code) const {
    for (const CmapRecord& record : cmap_records) {
        if (!(record.platform == 0 || record.platform == 1 || (record.platform == 3 && record.encoding != 0))) continue;
        auto table = subtable(record);
        if (!table) continue;
        if (auto glyph = cmap_glyph_index(*table, code)) return glyph;
    }
    return std::nullopt;
}

std::optional<std::uint32_t> RawTrueType::glyph_index_for_symbolic_byte(std::uint8_t code) const {
    for (const CmapRecord& record : cmap_records) {
        auto table = subtable(record);
        if (!table) continue;
        if (record.platform == 3 && record.encoding == 0) {
            if (auto glyph = cmap_glyph_index(*table, 0xF000u + code)) return glyph;
        }
        if (auto glyph = cmap_glyph_index(*table, code)) return glyph;
    }
    return std::nullopt;
}

std::optional<std::uint32_t> RawTrueType::glyph_hor_advance(std::uint32_t glyph) const {
    if (!glyph_count || glyph >= *glyph_count || !number_of_h_metrics || hmtx.empty()) return std::nullopt;
    const std::size_t at = 4u * std::min<std::uint32_t>(glyph, *number_of_h_metrics - 1u);
    return read(hmtx, at, 2);
}

}  // namespace vantle::fonts
