// Byte-level builders for the font-program tests: big-endian numbers, sfnt tables and cmaps, and
// Type 1 programs.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace font_test {

inline std::string bytes(std::initializer_list<int> values) {
    std::string out;
    for (int v : values) out += static_cast<char>(v);
    return out;
}

inline std::string be16(std::uint32_t v) {
    return bytes({static_cast<int>((v >> 8) & 0xFF), static_cast<int>(v & 0xFF)});
}
inline std::string be32(std::uint32_t v) { return be16(v >> 16) + be16(v & 0xFFFF); }

// The table directory and tables of one font whose directory starts at `at` in its file (table
// offsets count from the file's start, as in a collection).
inline std::string sfnt_at(const std::map<std::string, std::string>& tables, std::size_t at) {
    std::string out = be32(0x00010000) + be16(static_cast<std::uint32_t>(tables.size())) + be16(0) + be16(0) + be16(0);
    std::size_t offset = at + 12 + 16 * tables.size();
    std::string data;
    for (const auto& [tag, body] : tables) {
        out += tag + be32(0) + be32(static_cast<std::uint32_t>(offset + data.size())) +
               be32(static_cast<std::uint32_t>(body.size()));
        data += body;
        while (data.size() % 4) data += '\0';
    }
    return out + data;
}
// An sfnt with the given tables (tags in the map's order).
inline std::string sfnt(const std::map<std::string, std::string>& tables) { return sfnt_at(tables, 0); }

// A collection (ttcf) of the given members, each a map of tables.
inline std::string collection(const std::vector<std::map<std::string, std::string>>& members) {
    std::string out = std::string("ttcf") + be32(0x00010000) + be32(static_cast<std::uint32_t>(members.size()));
    std::size_t at = 12 + 4 * members.size();
    std::string body;
    for (const auto& tables : members) {
        out += be32(static_cast<std::uint32_t>(at + body.size()));
        body += sfnt_at(tables, at + body.size());
    }
    return out + body;
}

inline std::string head(int units_per_em) {
    std::string h(54, '\0');
    h.replace(12, 4, be32(0x5F0F3CF5));  // magic number
    h.replace(18, 2, be16(static_cast<std::uint32_t>(units_per_em)));
    return h;
}
inline std::string hhea(int metrics) {
    std::string h(36, '\0');
    h.replace(34, 2, be16(static_cast<std::uint32_t>(metrics)));
    return h;
}
inline std::string maxp(int glyphs) { return be32(0x00005000) + be16(static_cast<std::uint32_t>(glyphs)); }

// A name table holding a PostScript name (name 6) for the Windows and Macintosh platforms.
inline std::string name_table(const std::string& postscript) {
    std::string utf16;
    for (char c : postscript) utf16 += std::string(1, '\0') + c;
    const std::string strings = postscript + utf16;
    return be16(0) + be16(2) + be16(6 + 2 * 12) +
           be16(1) + be16(0) + be16(0) + be16(6) + be16(static_cast<std::uint32_t>(postscript.size())) + be16(0) +
           be16(3) + be16(1) + be16(0x409) + be16(6) + be16(static_cast<std::uint32_t>(utf16.size())) +
           be16(static_cast<std::uint32_t>(postscript.size())) + strings;
}

// Format 4 with one segment [first, first + n) mapped to glyphs 1.., plus the 0xFFFF segment.
inline std::string format4(std::uint32_t first, std::uint32_t n) {
    const std::uint32_t delta = (0x10000 + 1 - first) & 0xFFFF;
    return be16(4) + be16(32) + be16(0) + be16(4) + be16(4) + be16(1) + be16(0) + be16(first + n - 1) + be16(0xFFFF) +
           be16(0) + be16(first) + be16(0xFFFF) + be16(delta) + be16(1) + be16(0) + be16(0);
}
inline std::string format0(std::uint8_t code, std::uint8_t glyph) {
    std::string t = be16(0) + be16(262) + be16(0) + std::string(256, '\0');
    t[6 + code] = static_cast<char>(glyph);
    return t;
}
// Format 4 from its segments (end, start, delta; idRangeOffset 0), in the order given.
struct Segment {
    std::uint32_t start = 0;
    std::uint32_t end = 0;
    std::uint32_t delta = 0;
};
inline std::string format4_segments(const std::vector<Segment>& segments) {
    const auto n = static_cast<std::uint32_t>(segments.size());
    std::string ends, starts, deltas, offsets;
    for (const Segment& s : segments) {
        ends += be16(s.end);
        starts += be16(s.start);
        deltas += be16(s.delta & 0xFFFF);
        offsets += be16(0);
    }
    return be16(4) + be16(16 + 8 * n) + be16(0) + be16(2 * n) + be16(0) + be16(0) + be16(0) + ends + be16(0) + starts +
           deltas + offsets;
}
// Format 12 (or 13) from its groups (start, end, glyph), in the order given.
inline std::string format12(const std::vector<std::tuple<std::uint32_t, std::uint32_t, std::uint32_t>>& groups,
                            int format = 12) {
    std::string out = be16(static_cast<std::uint32_t>(format)) + be16(0) +
                      be32(static_cast<std::uint32_t>(16 + 12 * groups.size())) + be32(0) +
                      be32(static_cast<std::uint32_t>(groups.size()));
    for (const auto& [start, end, glyph] : groups) out += be32(start) + be32(end) + be32(glyph);
    return out;
}
// A cmap whose records point at the given subtables, one each.
inline std::string cmap(const std::vector<std::tuple<int, int, std::string>>& subtables) {
    std::string out = be16(0) + be16(static_cast<std::uint32_t>(subtables.size()));
    std::size_t offset = 4 + 8 * subtables.size();
    std::string data;
    for (const auto& [platform, encoding, body] : subtables) {
        out += be16(static_cast<std::uint32_t>(platform)) + be16(static_cast<std::uint32_t>(encoding)) +
               be32(static_cast<std::uint32_t>(offset + data.size()));
        data += body;
    }
    return out + data;
}
// A cmap whose records, (platform, encoding) each, all point at one subtable.
inline std::string shared_cmap(const std::vector<std::pair<int, int>>& records, const std::string& subtable) {
    std::string out = be16(0) + be16(static_cast<std::uint32_t>(records.size()));
    const std::size_t offset = 4 + 8 * records.size();
    for (const auto& [platform, encoding] : records)
        out += be16(static_cast<std::uint32_t>(platform)) + be16(static_cast<std::uint32_t>(encoding)) +
               be32(static_cast<std::uint32_t>(offset));
    return out + subtable;
}

// The tables FreeType needs to open a TrueType font: three empty glyphs of advance 500, and the
// given cmap.
inline std::map<std::string, std::string> truetype_tables(const std::string& cmap_table) {
    return {{"cmap", cmap_table}, {"glyf", ""},        {"head", head(1000)},
            {"hhea", hhea(3)},    {"hmtx", be16(500) + be16(0) + be16(500) + be16(0) + be16(500) + be16(0)},
            {"loca", std::string(8, '\0')}, {"maxp", maxp(3)}};
}

// eexec and charstring encryption (the inverse of the published decryption).
inline std::string encrypt(const std::string& plain, std::uint16_t r) {
    std::string out;
    for (char p : plain) {
        const auto c = static_cast<unsigned char>(static_cast<unsigned char>(p) ^ (r >> 8));
        out += static_cast<char>(c);
        r = static_cast<std::uint16_t>((c + r) * 52845u + 22719u);
    }
    return out;
}

struct Glyph {
    std::string name;
    std::string charstring;  // plain charstring bytes
    std::string procedure = "RD";
};

// A Type 1 program with the given glyphs; the charstrings are encrypted unless lenIV is -1.
inline std::string type1_program(const std::vector<Glyph>& glyphs, int len_iv = 4, const std::string& encoding =
                                                                                 "/Encoding StandardEncoding def\n") {
    std::string clear = "%!PS-AdobeFont-1.0: Test 001\n/FontName /Test def\n" + encoding + "currentfile eexec\n";
    std::string priv = "dup /Private 8 dict dup begin\n/lenIV " + std::to_string(len_iv) +
                       " def\n/CharStrings " + std::to_string(glyphs.size()) + " dict dup begin\n";
    for (const Glyph& g : glyphs) {
        const std::string stored = len_iv < 0 ? g.charstring : encrypt(std::string(len_iv, 'x') + g.charstring, 4330);
        priv += "/" + g.name + " " + std::to_string(stored.size()) + " " + g.procedure + " " + stored + " ND\n";
    }
    priv += "end\nend\nmark currentfile closefile\n";
    return clear + encrypt("abcd" + priv, 55665);
}

inline std::string hsbw(int sb, int width) {
    // Numbers in the 2-byte forms (247–254) where they do not fit a byte.
    auto number = [](int v) {
        if (v >= -107 && v <= 107) return bytes({v + 139});
        const int w = v - 108;
        return bytes({247 + w / 256, w % 256});
    };
    return number(sb) + number(width) + bytes({13, 14});
}

}  // namespace font_test
