// The embedded-program readers: CFF structures, Type 1 eexec programs and the TrueType view.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "fonts/program_fixtures.hpp"
#include "vantle/fonts/cff.hpp"
#include "vantle/fonts/truetype.hpp"
#include "vantle/fonts/type1_program.hpp"

namespace f = vantle::fonts;
using namespace font_test;

namespace {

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

// A CID-keyed program: the given charstrings, one FD per Private DICT (in `privates`), the glyphs'
// FDs as the FDSelect bytes say (format 0, all in FD 0, when empty), and an optional FontMatrix
// (DICT bytes) in the Top DICT.
std::string cid_program_fds(const std::vector<std::string>& charstrings, const std::vector<std::string>& privates,
                            std::string fd_select = "", const std::string& font_matrix = "") {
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
    if (fd_select.empty()) fd_select = bytes({0}) + std::string(charstrings.size(), '\0');
    std::size_t private_at = body + cs_index.size() + fd_select.size();
    std::vector<std::string> font_dicts;
    std::string private_part;
    for (const std::string& private_dict : privates) {
        font_dicts.push_back(op29(static_cast<std::int32_t>(private_dict.size())) +
                             op29(static_cast<std::int32_t>(private_at + private_part.size())) + bytes({18}));
        private_part += private_dict;
    }
    const std::size_t fd_array_at = private_at + private_part.size();
    const std::string top_dict = top(body, fd_array_at, body + cs_index.size());
    return header + names + cff_index({top_dict}) + strings + gsubrs + cs_index + fd_select + private_part +
           cff_index(font_dicts);
}

std::string cid_program(const std::vector<std::string>& charstrings, const std::string& private_dict,
                        const std::string& font_matrix = "") {
    return cid_program_fds(charstrings, {private_dict}, "", font_matrix);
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

namespace {

// The lookups as written: the first format 4 segment whose end is not below the code, the first
// format 12/13 group holding it.
std::optional<std::uint32_t> first_segment_glyph(const std::vector<Segment>& segments, std::uint32_t code) {
    for (const Segment& s : segments) {
        if (code > s.end) continue;
        if (code < s.start) return std::nullopt;
        const std::uint32_t glyph = (code + s.delta) & 0xFFFF;
        return glyph == 0 ? std::nullopt : std::optional<std::uint32_t>(glyph);
    }
    return std::nullopt;
}
std::optional<std::uint32_t> first_group_glyph(
    const std::vector<std::tuple<std::uint32_t, std::uint32_t, std::uint32_t>>& groups, std::uint32_t code,
    bool constant) {
    for (const auto& [start, end, glyph] : groups) {
        if (code < start || code > end) continue;
        const std::uint32_t g = constant ? glyph : glyph + (code - start);
        return g == 0 ? std::nullopt : std::optional<std::uint32_t>(g);
    }
    return std::nullopt;
}

}  // namespace

// A subtable's segments and groups are searched, not walked; the answers stay those of the first
// segment or group, whatever their order or overlaps.
TEST(TrueTypeView, CmapSearchAgreesWithTheFirstMatch) {
    struct Case4 {
        const char* name;
        std::vector<Segment> segments;
    };
    const std::vector<Case4> format4_cases = {
        {"ascending", {{0x20, 0x2F, 1}, {0x41, 0x5A, 2}, {0xFFFF, 0xFFFF, 1}}},
        // A segment whose end is lower than an earlier one is never reached; a code between an end
        // and the next start finds nothing even when a later segment covers it.
        {"ends out of order", {{0x40, 0x60, 5}, {0x30, 0x50, 9}, {0x70, 0x80, 1}, {0x61, 0x90, 3}, {0xFFFF, 0xFFFF, 1}}},
        {"glyph 0 through the delta", {{0x41, 0x43, 0xFFBF}, {0xFFFF, 0xFFFF, 1}}},
    };
    for (const Case4& c : format4_cases) {
        SCOPED_TRACE(c.name);
        const std::string table = format4_segments(c.segments);
        for (std::uint32_t code = 0; code < 0x100; ++code)
            EXPECT_EQ(f::cmap_glyph_index(table, code), first_segment_glyph(c.segments, code)) << code;
        EXPECT_FALSE(f::cmap_glyph_index(table, 0x10041));
    }
    using Groups = std::vector<std::tuple<std::uint32_t, std::uint32_t, std::uint32_t>>;
    struct Case12 {
        const char* name;
        Groups groups;
    };
    const std::vector<Case12> format12_cases = {
        {"sorted", {{0x20, 0x2F, 1}, {0x41, 0x5A, 20}, {0x10000, 0x10010, 50}}},
        {"overlapping", {{0x40, 0x60, 5}, {0x30, 0x50, 100}, {0x45, 0x46, 200}, {0x55, 0x70, 300}}},
        {"out of order", {{0x80, 0x90, 7}, {0x20, 0x30, 8}, {0x25, 0x85, 9}, {0x50, 0x40, 10}}},
        {"up to the last code", {{0xFFFFFFF0, 0xFFFFFFFF, 3}, {0x41, 0x41, 4}}},
    };
    for (const Case12& c : format12_cases) {
        SCOPED_TRACE(c.name);
        for (int format : {12, 13}) {
            const std::string table = format12(c.groups, format);
            std::vector<std::uint32_t> codes;
            for (std::uint32_t code = 0; code < 0x100; ++code) codes.push_back(code);
            for (std::uint32_t code : {0x10000u, 0x10008u, 0x10011u, 0xFFFFFFEFu, 0xFFFFFFF0u, 0xFFFFFFFFu})
                codes.push_back(code);
            for (std::uint32_t code : codes)
                EXPECT_EQ(f::cmap_glyph_index(table, code), first_group_glyph(c.groups, code, format == 13))
                    << format << " " << code;
        }
    }
}

// One subtable listed by thousands of records of every kind is read once, and each code costs one
// visit to it (two for the symbolic lookup), asked once per program however often it is asked.
TEST(TrueTypeView, SubtableSharedByRecordsIsReadOnce) {
    std::vector<Segment> segments;
    for (std::uint32_t i = 0; i < 2000; ++i) segments.push_back({0x1000 + 2 * i, 0x1000 + 2 * i, (1 + i - 0x1000 - 2 * i)});
    segments.push_back({0xFFFF, 0xFFFF, 1});
    std::vector<std::pair<int, int>> records;
    const std::pair<int, int> kinds[] = {{3, 1}, {0, 3}, {1, 0}, {3, 0}};
    for (int i = 0; i < 3000; ++i) records.push_back(kinds[i % 4]);
    auto tt = f::RawTrueType::parse(sfnt({{"cmap", shared_cmap(records, format4_segments(segments))}, {"maxp", maxp(2001)}}));
    ASSERT_TRUE(tt);
    EXPECT_EQ(tt->cmap_records.size(), 3000u);
    EXPECT_EQ(tt->cmap_subtables_read(), 1u);
    for (int round = 0; round < 2; ++round) {
        for (std::uint32_t code = 0x1000; code < 0x1000 + 4000; ++code) {
            const std::optional<std::uint32_t> expected =
                code % 2 == 0 ? std::optional<std::uint32_t>((code - 0x1000) / 2 + 1) : std::nullopt;
            ASSERT_EQ(tt->glyph_index(code), expected) << code;
        }
        for (int b = 0; b < 256; ++b) ASSERT_FALSE(tt->glyph_index_for_symbolic_byte(static_cast<std::uint8_t>(b)));
    }
    EXPECT_LE(tt->cmap_lookup_steps(), 4000u + 2 * 256u);
}

// Records pointing into one another's bytes may each be a subtable of the whole table's size: what
// is read of them together stays within the cmap's size, and the rest map nothing.
TEST(TrueTypeView, OverlappingSubtablesReadWithinTheCmapSize) {
    // Three format 4 subtables two bytes apart: each one's header is the next one's format, length
    // and segment count, and all three have 300 segments over the same arrays.
    const std::uint32_t segs_x2 = 600;
    std::string subtables = be16(4) + be16(4) + be16(4) + be16(segs_x2) + be16(segs_x2) + be16(segs_x2) + be16(0);
    subtables += std::string(8 * 300 + 8, '\0');
    std::string table = be16(0) + be16(3);
    const std::uint32_t first = 4 + 3 * 8;
    for (std::uint32_t i = 0; i < 3; ++i) table += be16(3) + be16(1) + be32(first + 2 * i);
    table += subtables;
    auto tt = f::RawTrueType::parse(sfnt({{"cmap", table}, {"maxp", maxp(3)}}));
    ASSERT_TRUE(tt);
    EXPECT_EQ(tt->cmap_records.size(), 3u);
    EXPECT_EQ(tt->cmap_subtables_read(), 1u);
    EXPECT_FALSE(tt->glyph_index(0x41));
}

// A collection (ttcf) gives its first font, or the one whose PostScript name the font dictionary
// names; each member is read once.
TEST(TrueTypeView, CollectionMembers) {
    auto member = [](const std::string& name, std::uint32_t code, int glyphs) {
        return std::map<std::string, std::string>{
            {"cmap", cmap({{3, 1, format4(code, 1)}})}, {"maxp", maxp(glyphs)}, {"name", name_table(name)}};
    };
    const std::string ttc = collection({member("First-Regular", 0x41, 3), member("Second-Bold", 0x42, 5)});
    auto first = f::RawTrueType::parse(ttc);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->glyph_count, 3u);
    EXPECT_EQ(first->glyph_index(0x41), 1u);
    EXPECT_FALSE(first->glyph_index(0x42));

    f::TrueTypeFile file(ttc);
    const f::RawTrueType* second = file.font("Second-Bold");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->glyph_count, 5u);
    EXPECT_EQ(second->glyph_index(0x42), 1u);
    EXPECT_EQ(file.font("Second-Bold"), second);
    ASSERT_NE(file.font("First-Regular"), nullptr);
    EXPECT_EQ(file.font("First-Regular")->glyph_count, 3u);
    EXPECT_EQ(file.font("Missing"), file.font("First-Regular"));
    EXPECT_EQ(file.font(""), file.font("First-Regular"));

    // A plain font is the font whatever the name; data that is no sfnt has none.
    const std::string plain_data = sfnt(member("Plain", 0x41, 4));
    f::TrueTypeFile plain(plain_data);
    ASSERT_NE(plain.font("Second-Bold"), nullptr);
    EXPECT_EQ(plain.font("Second-Bold")->glyph_count, 4u);
    EXPECT_EQ(f::TrueTypeFile("not a font at all").font("x"), nullptr);
    // Members announced beyond the data, or placed outside it, are not there.
    std::string damaged = ttc;
    damaged.replace(8, 4, be32(0x7FFFFFFF));
    damaged.replace(16, 4, be32(0x7FFFFFF0));
    f::TrueTypeFile broken(damaged);
    EXPECT_EQ(broken.font("Second-Bold"), broken.font("First-Regular"));
    EXPECT_EQ(f::RawTrueType::parse(damaged)->glyph_count, 3u);
}

// FreeType checks every cmap record's subtable when it opens a font: a cmap whose records point
// thousands of times into one large subtable is hidden from that question; ordinary fonts are
// handed over as they are.
TEST(TrueTypeView, FontsOpenedWithoutACostlyCmap) {
    std::vector<Segment> segments;
    for (std::uint32_t i = 0; i < 8000; ++i) segments.push_back({i, i, 1});
    const std::string subtable = format4_segments(segments);
    const std::vector<std::pair<int, int>> many(2000, {3, 1});
    const std::string costly = sfnt(truetype_tables(shared_cmap(many, subtable)));
    auto opened = f::sfnt_for_opening(costly);
    ASSERT_TRUE(opened);
    ASSERT_EQ(opened->size(), costly.size());
    auto view = f::RawTrueType::parse(*opened);
    ASSERT_TRUE(view);
    EXPECT_FALSE(view->cmap);
    EXPECT_EQ(view->glyph_count, 3u);

    const std::vector<std::pair<int, int>> usual = {{0, 3}, {3, 1}};
    EXPECT_FALSE(f::sfnt_for_opening(sfnt(truetype_tables(shared_cmap(usual, subtable)))));
    EXPECT_FALSE(f::sfnt_for_opening(sfnt(truetype_tables(cmap({{1, 0, format0(0x41, 1)}, {3, 1, subtable}})))));
    EXPECT_FALSE(f::sfnt_for_opening("not a font"));
}

// A CID-keyed program's widths read each Private DICT once, however many glyphs use it.
TEST(CffReader, PrivateDictReadOncePerProgram) {
    const std::string priv = bytes({28, 0x02, 0x58, 20, 28, 0x01, 0xF4, 21});  // defaultWidthX 600, nominal 500
    std::vector<std::string> glyphs;
    for (int i = 0; i < 60; ++i) glyphs.push_back(i % 2 ? bytes({139 + 50, 14}) : bytes({14}));
    const std::string program = cid_program(glyphs, priv);
    f::CffCidWidths widths(program);
    for (std::uint32_t g = 0; g < glyphs.size(); ++g) EXPECT_EQ(widths.width(g), g % 2 ? 550 : 600) << g;
    EXPECT_FALSE(widths.width(60));
    EXPECT_EQ(widths.private_dicts_read(), 1u);
}

// An FDSelect of ranges gives each glyph the FD of the first range holding it, as the ranges are
// written (overlapping or out of order), worked out once for all glyphs.
TEST(CffReader, FdSelectRangesFirstRangeWins) {
    auto default_width = [](int w) { return bytes({28, (w >> 8) & 0xFF, w & 0xFF, 20}); };
    const std::vector<std::string> privates = {default_width(100), default_width(200), default_width(300)};
    const std::vector<std::string> glyphs(30, bytes({14}));
    // [0,10) FD 0; [10,5) empty; [5,20) FD 2 (5–9 already FD 0); [20,30) FD 1; sentinel 30.
    const std::string ranges = bytes({3}) + be16(4) + be16(0) + bytes({0}) + be16(10) + bytes({1}) + be16(5) +
                               bytes({2}) + be16(20) + bytes({1}) + be16(30);
    const std::string program = cid_program_fds(glyphs, privates, ranges);
    f::CffCidWidths widths(program);
    const std::size_t fd_select_at = program.find(ranges);
    ASSERT_NE(fd_select_at, std::string::npos);
    for (std::uint32_t g = 0; g < glyphs.size(); ++g) {
        const double expected = g < 10 ? 100 : g < 20 ? 300 : 200;
        EXPECT_EQ(widths.width(g), expected) << g;
        auto fd = f::cff_fd_select(program, fd_select_at, g);
        ASSERT_TRUE(fd);
        EXPECT_EQ(expected, (*fd + 1) * 100.0) << g;
    }
    EXPECT_LE(widths.fd_select_steps(), 4u + glyphs.size());
    EXPECT_EQ(widths.private_dicts_read(), 3u);
}
