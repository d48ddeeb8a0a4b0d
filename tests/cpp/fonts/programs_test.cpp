// The embedded-program readers: CFF structures, Type 1 eexec programs and the TrueType view.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "vantle/fonts/cff.hpp"
#include "vantle/fonts/truetype.hpp"
#include "vantle/fonts/type1_program.hpp"

namespace f = vantle::fonts;

namespace {

std::string bytes(std::initializer_list<int> values) {
    std::string out;
    for (int v : values) out += static_cast<char>(v);
    return out;
}

std::string be16(std::uint32_t v) { return bytes({static_cast<int>((v >> 8) & 0xFF), static_cast<int>(v & 0xFF)}); }
std::string be32(std::uint32_t v) { return be16(v >> 16) + be16(v & 0xFFFF); }

// A CFF INDEX with 1-byte offsets (or 2-byte when the data is longer).
std::string cff_index(const std::vector<std::string>& elements) {
    if (elements.empty()) return be16(0);
    std::size_t total = 1;
    for (const auto& e : elements) total += e.size();
    const int off_size = total > 255 ? 2 : 1;
    std::string out = be16(static_cast<std::uint32_t>(elements.size())) + bytes({off_size});
    std::size_t off = 1;
    auto put = [&](std::size_t v) { out += off_size == 1 ? bytes({static_cast<int>(v)}) : be16(static_cast<std::uint32_t>(v)); };
    put(off);
    for (const auto& e : elements) put(off += e.size());
    for (const auto& e : elements) out += e;
    return out;
}

// A DICT integer operand in its 5-byte form, so that offsets can be patched without moving bytes.
std::string op29(std::int32_t v) { return bytes({29}) + be32(static_cast<std::uint32_t>(v)); }

// A CID-keyed program: two glyphs with the given charstrings, one FD whose Private DICT holds
// `private_dict`, and an optional FontMatrix (DICT bytes) in the Top DICT.
std::string cid_program(const std::vector<std::string>& charstrings, const std::string& private_dict,
                        const std::string& font_matrix = "") {
    const std::string header = bytes({1, 0, 4, 1});
    const std::string names = cff_index({"Test"});
    const std::string strings = cff_index({});
    const std::string gsubrs = cff_index({});
    // Top DICT: ROS, CharStrings (17), FDArray (12 36), FDSelect (12 37), FontMatrix; fixed size.
    auto top = [&](std::size_t cs, std::size_t fda, std::size_t fds) {
        return op29(391) + op29(392) + op29(0) + bytes({12, 30}) + op29(static_cast<std::int32_t>(cs)) + bytes({17}) +
               op29(static_cast<std::int32_t>(fda)) + bytes({12, 36}) + op29(static_cast<std::int32_t>(fds)) +
               bytes({12, 37}) + font_matrix;
    };
    const std::size_t top_index_size = cff_index({top(0, 0, 0)}).size();
    const std::size_t body = header.size() + names.size() + top_index_size + strings.size() + gsubrs.size();
    const std::string cs_index = cff_index(charstrings);
    const std::string fd_select = bytes({0}) + std::string(charstrings.size(), '\0');
    const std::size_t private_at = body + cs_index.size() + fd_select.size();
    const std::string font_dict = op29(static_cast<std::int32_t>(private_dict.size())) +
                                  op29(static_cast<std::int32_t>(private_at)) + bytes({18});
    const std::string private_part = private_dict;
    const std::size_t fd_array_at = private_at + private_part.size();
    const std::string top_dict = top(body, fd_array_at, body + cs_index.size());
    return header + names + cff_index({top_dict}) + strings + gsubrs + cs_index + fd_select + private_part +
           cff_index({font_dict});
}

// eexec and charstring encryption (the inverse of the published decryption).
std::string encrypt(const std::string& plain, std::uint16_t r) {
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
std::string type1_program(const std::vector<Glyph>& glyphs, int len_iv = 4, const std::string& encoding =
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

std::string hsbw(int sb, int width) {
    // Numbers in the 2-byte forms (247–254) where they do not fit a byte.
    auto number = [](int v) {
        if (v >= -107 && v <= 107) return bytes({v + 139});
        const int w = v - 108;
        return bytes({247 + w / 256, w % 256});
    };
    return number(sb) + number(width) + bytes({13, 14});
}

}  // namespace

TEST(CffReader, IndexBoundsAndShapes) {
    const std::string good = cff_index({"ab", "c"});
    auto index = f::cff_index(good, 0);
    ASSERT_TRUE(index);
    ASSERT_EQ(index->elements.size(), 2u);
    EXPECT_EQ(index->element(good, 0), "ab");
    EXPECT_EQ(index->element(good, 1), "c");
    EXPECT_EQ(index->end, good.size());
    EXPECT_EQ(f::cff_index(be16(0), 0)->end, 2u);

    struct Case {
        const char* name;
        std::string data;
    };
    const std::vector<Case> broken = {
        {"offSize 0", be16(1) + bytes({0, 1, 2, 'x'})},
        {"offSize 5", be16(1) + bytes({5, 0, 0, 0, 0, 1, 0, 0, 0, 0, 2, 'x'})},
        {"decreasing offset", be16(2) + bytes({1, 1, 3, 2, 'x', 'y'})},
        {"offset 0", be16(1) + bytes({1, 0, 2, 'x'})},
        {"element past the end", be16(1) + bytes({1, 1, 9, 'x'})},
        // 65535 elements announced in a few bytes: refused before any allocation for them.
        {"huge count", be16(0xFFFF) + bytes({4, 0, 0, 0, 1})},
        {"truncated header", bytes({0})},
    };
    for (const Case& c : broken) EXPECT_FALSE(f::cff_index(c.data, 0)) << c.name;
}

TEST(CffReader, DictOperandsIncludingReals) {
    // 100 (b0 - 139), -300 (251..254), 1000 (28), 100000 (29), then FontMatrix as reals.
    const std::string dict = bytes({239, 251, 192, 28, 0x03, 0xE8}) + op29(100000) + bytes({1}) +
                             bytes({30, 0xA0, 0x01, 0xFF}) +  // .001
                             bytes({139}) + bytes({139}) +
                             bytes({30, 0x1A, 0x5C, 0x3F}) +  // 1.5E-3
                             bytes({30, 0xE2, 0xA5, 0xFF}) +  // -2.5
                             bytes({139, 12, 7});
    const f::CffDict parsed = f::cff_dict(dict);
    ASSERT_TRUE(parsed.contains(1));
    EXPECT_EQ(parsed.at(1), (std::vector<double>{100, -300, 1000, 100000}));
    ASSERT_TRUE(parsed.contains(1207));
    const std::vector<double>& matrix = parsed.at(1207);
    ASSERT_EQ(matrix.size(), 6u);
    EXPECT_DOUBLE_EQ(matrix[0], 0.001);
    EXPECT_DOUBLE_EQ(matrix[3], 0.0015);
    EXPECT_DOUBLE_EQ(matrix[4], -2.5);
    // A real whose nibbles never end leaves the DICT where it stands.
    EXPECT_TRUE(f::cff_dict(bytes({139, 17, 30, 0x12, 0x34})).contains(17));
    EXPECT_FALSE(f::cff_dict_offset(parsed, 99));
    EXPECT_EQ(f::cff_dict_offset(f::cff_dict(bytes({251, 0, 17})), 17), std::nullopt);  // negative
}

TEST(CffReader, FdSelectFormats) {
    const std::string format0 = bytes({0, 0, 1, 1});
    EXPECT_EQ(f::cff_fd_select(format0, 0, 2), 1u);
    EXPECT_FALSE(f::cff_fd_select(format0, 0, 3));
    // Format 3: glyphs 0–4 in FD 0, 5–9 in FD 1, sentinel 10.
    const std::string format3 = bytes({3}) + be16(2) + be16(0) + bytes({0}) + be16(5) + bytes({1}) + be16(10);
    EXPECT_EQ(f::cff_fd_select(format3, 0, 4), 0u);
    EXPECT_EQ(f::cff_fd_select(format3, 0, 5), 1u);
    EXPECT_FALSE(f::cff_fd_select(format3, 0, 10));
    EXPECT_FALSE(f::cff_fd_select(bytes({3}) + be16(0) + be16(0), 0, 0));
    EXPECT_FALSE(f::cff_fd_select(bytes({3}) + be16(0xFFFF) + be16(0), 0, 0));  // ranges past the end
    EXPECT_FALSE(f::cff_fd_select(bytes({4, 0}), 0, 0));
}

TEST(CffReader, CharstringWidthPrefix) {
    struct Case {
        const char* name;
        std::string charstring;
        std::optional<double> width;
    };
    // nominalWidthX 500, defaultWidthX 600.
    const std::vector<Case> cases = {
        {"width then endchar", bytes({139 + 50, 14}), 550},
        {"endchar alone", bytes({14}), 600},
        {"width and dx before hmoveto (even count)", bytes({139 + 50, 139 + 10, 22}), 600},
        {"width, dx, dy before rmoveto (odd)", bytes({139 + 50, 139, 139, 21}), 550},
        {"16.16 fixed width", bytes({255, 0, 100, 0x80, 0, 14}), 600.5},
        {"no operator", bytes({139 + 50}), std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(f::cff_charstring_width(c.charstring, 500, 600), c.width) << c.name;
}

TEST(CffReader, CidKeyedWidths) {
    // Private DICT: defaultWidthX 600 (20), nominalWidthX 500 (21).
    const std::string priv = bytes({28, 0x02, 0x58, 20, 28, 0x01, 0xF4, 21});
    const std::vector<std::string> glyphs = {bytes({14}), bytes({139 + 50, 14})};
    const std::string program = cid_program(glyphs, priv);
    EXPECT_EQ(f::cff_cid_glyph_width(program, 0), 600);
    EXPECT_EQ(f::cff_cid_glyph_width(program, 1), 550);
    EXPECT_FALSE(f::cff_cid_glyph_width(program, 2));
    // A FontMatrix of 1/2048 written as reals scales the widths: 550 units of 2048 per em.
    const std::string scaled =
        cid_program(glyphs, priv, bytes({30, 0xA0, 0x00, 0x48, 0x82, 0x81, 0x25, 0xFF, 139, 139}) +
                                      bytes({30, 0xA0, 0x00, 0x48, 0x82, 0x81, 0x25, 0xFF, 139, 139, 12, 7}));
    ASSERT_TRUE(f::cff_cid_glyph_width(scaled, 1));
    EXPECT_NEAR(*f::cff_cid_glyph_width(scaled, 1), 550 * 0.00048828125 * 1000, 0.01);
    // A defaultWidthX written as a real is read as the real.
    const std::string real_default = bytes({30, 0x60, 0x0A, 0x5F, 20});  // 600.5
    EXPECT_EQ(f::cff_cid_glyph_width(cid_program(glyphs, real_default), 0), 600.5);
    // Damage anywhere on the way gives no width, and no crash.
    for (std::size_t cut : {5u, 20u, 40u, 60u}) {
        const std::string truncated = program.substr(0, std::min(cut, program.size()));
        EXPECT_FALSE(f::cff_cid_glyph_width(truncated, 1)) << cut;
    }
}

TEST(Type1Program, NamesWidthsAndEncoding) {
    const std::vector<Glyph> glyphs = {
        {".notdef", hsbw(0, 250)},
        {"A", hsbw(50, 500)},
        // sbw: sbx sby wx wy
        {"B", bytes({139, 139, 248, 236, 139, 12, 7, 14})},
        // Names with '_' and the "-|" spelling of the reading procedure are charstrings too.
        {"f_i", hsbw(10, 556), "-|"},
        // 255 carries a 32-bit integer in Type 1 charstrings.
        {"C", bytes({139}) + bytes({255, 0, 0, 0x02, 0x9A}) + bytes({13, 14})},
    };
    const std::string encoding = "/Encoding 256 array\n0 1 255 {1 index exch /.notdef put} for\n"
                                 "dup 65 /A put\ndup 66 /B put\nreadonly def\n";
    const std::string plain = type1_program(glyphs, 4, encoding);
    const f::Type1Program program = f::read_type1_program(plain);
    EXPECT_EQ(program.char_names, (std::set<std::string>{".notdef", "A", "B", "C", "f_i"}));
    EXPECT_EQ(program.charstring_widths, (std::map<std::string, double>{
                                             {".notdef", 250}, {"A", 500}, {"B", 600}, {"C", 666}, {"f_i", 556}}));
    EXPECT_EQ(program.encoding.names, (std::map<std::uint8_t, std::string>{{65, "A"}, {66, "B"}}));
    EXPECT_FALSE(program.encoding.standard_base);

    // The same program as PFB segments, and with a hexadecimal eexec part, reads the same.
    const std::size_t eexec = plain.find("eexec") + 6;
    auto segment = [](int type, const std::string& data) {
        const auto n = static_cast<std::uint32_t>(data.size());
        return bytes({0x80, type, static_cast<int>(n & 0xFF), static_cast<int>((n >> 8) & 0xFF),
                      static_cast<int>((n >> 16) & 0xFF), static_cast<int>(n >> 24)}) + data;
    };
    const std::string pfb = segment(1, plain.substr(0, eexec)) + segment(2, plain.substr(eexec)) + bytes({0x80, 3});
    std::string hex = plain.substr(0, eexec);
    static const char* digits = "0123456789abcdef";
    for (std::size_t i = eexec; i < plain.size(); ++i) {
        const auto c = static_cast<unsigned char>(plain[i]);
        hex += digits[c >> 4];
        hex += digits[c & 15];
        if ((i - eexec) % 32 == 31) hex += '\n';
    }
    for (const std::string& variant : {pfb, hex}) {
        const f::Type1Program same = f::read_type1_program(variant);
        EXPECT_EQ(same.char_names, program.char_names);
        EXPECT_EQ(same.charstring_widths, program.charstring_widths);
        EXPECT_EQ(same.encoding.names, program.encoding.names);
    }
}

TEST(Type1Program, LenIvAndStandardEncoding) {
    const std::vector<Glyph> glyphs = {{"A", hsbw(50, 500)}, {"space", hsbw(0, 278)}};
    // lenIV -1: the charstrings are stored unencrypted.
    const f::Type1Program clear = f::read_type1_program(type1_program(glyphs, -1));
    EXPECT_EQ(clear.charstring_widths, (std::map<std::string, double>{{"A", 500}, {"space", 278}}));
    EXPECT_TRUE(clear.encoding.standard_base);
    const f::Type1Program zero = f::read_type1_program(type1_program(glyphs, 0));
    EXPECT_EQ(zero.charstring_widths, clear.charstring_widths);
}

// The width hsbw or sbw sets, with `div` among its operands evaluated (pdfTeX's Latin Modern and
// CM-Super fonts write "86 1125 2 div hsbw"); a width that cannot be computed is none, never 0.
TEST(Type1Program, WidthsComputedWithDiv) {
    auto number = [](int v) {
        if (v >= -107 && v <= 107) return bytes({v + 139});
        if (v >= 108 && v <= 1131) return bytes({247 + (v - 108) / 256, (v - 108) % 256});
        return bytes({255, (v >> 24) & 0xFF, (v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF});
    };
    const std::string div = bytes({12, 12}), sbw = bytes({12, 7}), hsbw_op = bytes({13}), end = bytes({14});
    struct Case {
        const char* name;
        std::string charstring;
        std::optional<double> width;
    };
    const std::vector<Case> cases = {
        {"plain hsbw", number(86) + number(500) + hsbw_op + end, 500},
        {"div before hsbw", number(86) + number(1125) + number(2) + div + hsbw_op + end, 562.5},
        {"div of the side bearing", number(173) + number(2) + div + number(500) + hsbw_op + end, 500},
        {"two divisions", number(86) + number(3000) + number(2) + div + number(3) + div + hsbw_op + end, 500},
        {"div before sbw", number(0) + number(0) + number(1001) + number(2) + div + number(0) + sbw + end, 500.5},
        {"32-bit operand", number(0) + number(100000) + number(100) + div + hsbw_op + end, 1000},
        {"division by zero", number(86) + number(1125) + number(0) + div + hsbw_op + end, std::nullopt},
        {"div with one operand", number(2) + div + hsbw_op + end, std::nullopt},
        {"hsbw with one operand", number(500) + hsbw_op + end, std::nullopt},
        {"another operator first", number(10) + number(10) + bytes({21}) + number(0) + number(500) + hsbw_op + end,
         std::nullopt},
        {"numbers only", number(0) + number(500), std::nullopt},
    };
    std::vector<Glyph> glyphs;
    for (std::size_t i = 0; i < cases.size(); ++i) glyphs.push_back({"g" + std::to_string(i), cases[i].charstring});
    const f::Type1Program program = f::read_type1_program(type1_program(glyphs));
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        const std::string name = "g" + std::to_string(i);
        EXPECT_TRUE(program.char_names.contains(name));
        auto it = program.charstring_widths.find(name);
        const std::optional<double> width = it == program.charstring_widths.end() ? std::nullopt
                                                                                  : std::optional<double>(it->second);
        EXPECT_EQ(width, cases[i].width);
    }
}

TEST(Type1Program, DamagedProgramsGiveWhatTheyCan) {
    const std::string plain = type1_program({{"A", hsbw(50, 500)}, {"B", hsbw(0, 600)}});
    for (std::size_t cut : {0u, 10u, 80u, 120u}) {
        const f::Type1Program program = f::read_type1_program(plain.substr(0, cut));
        EXPECT_TRUE(program.charstring_widths.empty()) << cut;
    }
    // A charstring length beyond the data ends the scan without reading past it.
    std::string priv = "/CharStrings 1 dict dup begin\n/A 99999 RD xx ND\nend\n";
    const std::string huge = "%!PS-AdobeFont-1.0\ncurrentfile eexec\n" + encrypt("abcd" + priv, 55665);
    const f::Type1Program program = f::read_type1_program(huge);
    EXPECT_EQ(program.char_names, (std::set<std::string>{"A"}));
    EXPECT_TRUE(program.charstring_widths.empty());
    // A PFB segment longer than the data is not taken.
    EXPECT_EQ(f::type1_pfb_payload(bytes({0x80, 1, 0xFF, 0xFF, 0, 0, 'x'})), "");
    EXPECT_EQ(f::parse_ascii_integer(" -12 RD"), -12);
    EXPECT_FALSE(f::parse_ascii_integer("RD"));
}

namespace {

// An sfnt with the given tables (tags sorted by the caller).
std::string sfnt(const std::map<std::string, std::string>& tables) {
    std::string out = be32(0x00010000) + be16(static_cast<std::uint32_t>(tables.size())) + be16(0) + be16(0) + be16(0);
    std::size_t offset = 12 + 16 * tables.size();
    std::string data;
    for (const auto& [tag, body] : tables) {
        out += tag + be32(0) + be32(static_cast<std::uint32_t>(offset + data.size())) +
               be32(static_cast<std::uint32_t>(body.size()));
        data += body;
        while (data.size() % 4) data += '\0';
    }
    return out + data;
}

std::string head(int units_per_em) {
    std::string h(54, '\0');
    h.replace(18, 2, be16(static_cast<std::uint32_t>(units_per_em)));
    return h;
}
std::string hhea(int metrics) {
    std::string h(36, '\0');
    h.replace(34, 2, be16(static_cast<std::uint32_t>(metrics)));
    return h;
}
std::string maxp(int glyphs) { return be32(0x00005000) + be16(static_cast<std::uint32_t>(glyphs)); }

// Format 4 with one segment [first, first + n) mapped to glyphs 1.., plus the 0xFFFF segment.
std::string format4(std::uint32_t first, std::uint32_t n) {
    const std::uint32_t delta = (0x10000 + 1 - first) & 0xFFFF;
    return be16(4) + be16(32) + be16(0) + be16(4) + be16(4) + be16(1) + be16(0) + be16(first + n - 1) + be16(0xFFFF) +
           be16(0) + be16(first) + be16(0xFFFF) + be16(delta) + be16(1) + be16(0) + be16(0);
}
std::string format0(std::uint8_t code, std::uint8_t glyph) {
    std::string t = be16(0) + be16(262) + be16(0) + std::string(256, '\0');
    t[6 + code] = static_cast<char>(glyph);
    return t;
}
std::string cmap(const std::vector<std::tuple<int, int, std::string>>& subtables) {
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

}  // namespace

TEST(TrueTypeView, TablesAdvancesAndCmapLookups) {
    // Three glyphs; two long metrics (500, 600), the third repeats the last advance.
    const std::string program = sfnt({{"cmap", cmap({{1, 0, format0(0x41, 2)}, {3, 1, format4(0x41, 2)},
                                                     {3, 0, format4(0xF061, 1)}})},
                                      {"head", head(2048)},
                                      {"hhea", hhea(2)},
                                      {"hmtx", be16(500) + be16(0) + be16(600) + be16(0) + be16(0)},
                                      {"maxp", maxp(3)}});
    auto tt = f::RawTrueType::parse(program);
    ASSERT_TRUE(tt);
    EXPECT_EQ(tt->units_per_em, 2048);
    EXPECT_EQ(tt->glyph_count, 3u);
    EXPECT_EQ(tt->cmap_records.size(), 3u);
    EXPECT_EQ(tt->glyph_hor_advance(1), 600u);
    EXPECT_EQ(tt->glyph_hor_advance(2), 600u);
    EXPECT_FALSE(tt->glyph_hor_advance(3));
    // (1,0) comes first in the file, so it decides 'A'; 'B' only the (3,1) subtable has.
    EXPECT_EQ(tt->glyph_index(0x41), 2u);
    EXPECT_EQ(tt->glyph_index(0x42), 2u);
    EXPECT_FALSE(tt->glyph_index(0x43));
    // (3,0) is skipped by the Unicode lookup and read at 0xF000 + code by the symbolic one.
    EXPECT_FALSE(tt->glyph_index(0xF061));
    EXPECT_EQ(tt->glyph_index_for_symbolic_byte(0x61), 1u);
    EXPECT_EQ(tt->glyph_index_for_symbolic_byte(0x41), 2u);
}

TEST(TrueTypeView, CmapFormatsAndDamage) {
    // Format 6: codes 0x20.. -> glyphs 5, 0, 7; format 12: 0x10000–0x10002 -> 9..; format 13 constant.
    const std::string f6 = be16(6) + be16(16) + be16(0) + be16(0x20) + be16(3) + be16(5) + be16(0) + be16(7);
    const std::string f12 = be16(12) + be16(0) + be32(28) + be32(0) + be32(1) + be32(0x10000) + be32(0x10002) + be32(9);
    std::string f13 = f12;
    f13.replace(0, 2, be16(13));
    EXPECT_EQ(f::cmap_glyph_index(f6, 0x20), 5u);
    EXPECT_FALSE(f::cmap_glyph_index(f6, 0x21));  // glyph 0 is not found
    EXPECT_EQ(f::cmap_glyph_index(f6, 0x22), 7u);
    EXPECT_EQ(f::cmap_glyph_index(f12, 0x10002), 11u);
    EXPECT_EQ(f::cmap_glyph_index(f13, 0x10002), 9u);
    // Format 2: one-byte code 0x41 through sub-header 0 (first 0x41, one entry: glyph 3).
    std::string f2 = be16(2) + be16(0) + be16(0) + std::string(512, '\0');
    f2 += be16(0x41) + be16(1) + be16(0) + be16(2) + be16(3);
    EXPECT_EQ(f::cmap_glyph_index(f2, 0x41), 3u);
    EXPECT_FALSE(f::cmap_glyph_index(f2, 0x42));

    // Truncated subtables, group counts past the end and offsets outside the cmap find nothing.
    EXPECT_FALSE(f::cmap_glyph_index(format4(0x41, 2).substr(0, 20), 0x41));
    EXPECT_FALSE(f::cmap_glyph_index(be16(12) + be16(0) + be32(28) + be32(0) + be32(0x7FFFFFFF), 0x41));
    EXPECT_FALSE(f::cmap_glyph_index(f2.substr(0, 100), 0x41));
    std::string bad_cmap = be16(0) + be16(1) + be16(3) + be16(1) + be32(0xFFFFFF);
    auto tt = f::RawTrueType::parse(sfnt({{"cmap", bad_cmap}, {"maxp", maxp(3)}}));
    ASSERT_TRUE(tt);
    EXPECT_FALSE(tt->glyph_index(0x41));
    // Table records that point past the data, and a directory cut short, leave facts unknown.
    std::string past = sfnt({{"head", head(1000)}, {"maxp", maxp(3)}});
    past.replace(12 + 8, 4, be32(0x7FFFFFF0));
    auto damaged = f::RawTrueType::parse(past);
    ASSERT_TRUE(damaged);
    EXPECT_FALSE(damaged->units_per_em);
    EXPECT_EQ(damaged->glyph_count, 3u);
    EXPECT_FALSE(f::RawTrueType::parse("OTTO"));
    EXPECT_FALSE(f::RawTrueType::parse(std::string("wOFF") + std::string(20, '\0')));
    // 65535 tables announced in a 12-byte file.
    auto empty = f::RawTrueType::parse(be32(0x00010000) + be16(0xFFFF) + std::string(6, '\0'));
    ASSERT_TRUE(empty);
    EXPECT_FALSE(empty->glyph_count);
}
