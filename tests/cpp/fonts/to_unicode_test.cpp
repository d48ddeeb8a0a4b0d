#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "vantle/fonts/to_unicode.hpp"

namespace f = vantle::fonts;

namespace {

std::string hex(std::string_view bytes) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

std::string bytes_of(std::string_view hex_digits) {
    std::string out;
    for (std::size_t i = 0; i + 1 < hex_digits.size(); i += 2)
        out += static_cast<char>(std::stoi(std::string(hex_digits.substr(i, 2)), nullptr, 16));
    return out;
}

std::optional<f::UnicodeCmap> parse(const std::string& program, std::uint64_t limit = 1000000) {
    auto r = f::UnicodeCmap::parse(program, limit);
    EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error().to_string());
    return r.ok() ? std::move(r).value() : std::nullopt;
}

}  // namespace

// What the reader makes of bfchar and bfrange sections: the mappings it keeps (hex code -> hex
// value, checked where listed), or a malformed CMap.
TEST(ToUnicodeCmap, ParseTable) {
    struct Case {
        const char* name;
        std::string program;
        bool malformed;
        std::map<std::string, std::string> expect;  // code -> value, in hex; only these are checked
        std::size_t size = 0;                       // 0: not checked
        bool reserved = false;
    };
    const std::string dest512 = "<" + std::string(1024, '4') + ">";
    const std::string dest513 = "<" + std::string(1026, '4') + ">";
    const std::vector<Case> cases = {
        {"bfchar", "1 beginbfchar <01> <0041> endbfchar", false, {{"01", "0041"}}, 1},
        {"pair without space is one token", "1 beginbfchar <01><0041> endbfchar", true, {}},
        {"U+0000 is valid but reserved", "1 beginbfchar <01> <0000> endbfchar", false, {{"01", "0000"}}, 1, true},
        {"U+FEFF reserved", "1 beginbfchar <01> <0041FEFF> endbfchar", false, {}, 1, true},
        // Every two-byte code onto itself runs through the surrogates, which stand alone: malformed.
        {"full two-byte range", "1 beginbfrange <0000> <FFFF> <0000> endbfrange", true, {}},
        {"range up to the surrogates", "1 beginbfrange <0000> <D7FF> <0000> endbfrange", false,
         {{"0000", "0000"}, {"D7FF", "D7FF"}}, 0xD800, true},
        {"range wider than 65536", "1 beginbfrange <00000000> <00010000> <0000> endbfrange", true, {}},
        {"range ends of different lengths", "1 beginbfrange <00> <00FF> <0041> endbfrange", true, {}},
        {"range low above high", "1 beginbfrange <0005> <0001> <0041> endbfrange", true, {}},
        {"range into an array", "1 beginbfrange <01> <02> [<0041> <0042>] endbfrange", true, {}},
        {"count above the entries", "2 beginbfchar <01> <0041> endbfchar", true, {}},
        {"count below the entries", "1 beginbfchar <01> <0041> <02> <0042> endbfchar", false, {{"01", "0041"}}, 1},
        {"ligature range increments the whole value", "1 beginbfrange <0001> <0002> <006600660069> endbfrange", false,
         {{"0001", "006600660069"}, {"0002", "00660066006A"}}, 2},
        {"carry through the value", "1 beginbfrange <10> <11> <00FF> endbfrange", false,
         {{"10", "00FF"}, {"11", "0100"}}, 2},
        {"lone high surrogate", "1 beginbfchar <01> <D800> endbfchar", true, {}},
        {"surrogate pair", "1 beginbfchar <01> <D83DDE00> endbfchar", false, {{"01", "D83DDE00"}}, 1},
        {"later entry replaces earlier", "2 beginbfchar <01> <0041> <01> <0042> endbfchar", false, {{"01", "0042"}}, 1},
        {"no mappings", "1 begincodespacerange <00> <FF> endcodespacerange", true, {}},
        {"odd-length value", "1 beginbfchar <01> <00> endbfchar", true, {}},
        {"512-byte value", "1 beginbfchar <01> " + dest512 + " endbfchar", false, {}, 1},
        {"513-byte value", "1 beginbfchar <01> " + dest513 + " endbfchar", true, {}},
        {"comments and other keywords pass", "%!PS\n1 begincodespacerange <00> <FF> endcodespacerange % x\n"
                                             "/CIDInit /ProcSet findresource begin 1 beginbfchar <20> <0020> endbfchar",
         false, {{"20", "0020"}}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<f::UnicodeCmap> cmap = parse(c.program);
        ASSERT_EQ(!cmap.has_value(), c.malformed);
        if (!cmap) continue;
        if (c.size) {
            EXPECT_EQ(cmap->mappings.size(), c.size);
        }
        EXPECT_EQ(cmap->has_reserved_values, c.reserved);
        for (const auto& [code, value] : c.expect) {
            auto it = cmap->mappings.find(bytes_of(code));
            ASSERT_NE(it, cmap->mappings.end()) << code;
            EXPECT_EQ(hex(it->second), value);
        }
    }
}

// The mapping budget ends the run before anything is expanded; long values cost more of it, so a
// range of long values cannot fill memory under the default limit.
TEST(ToUnicodeCmap, MappingBudget) {
    struct Case {
        const char* name;
        std::string program;
        std::uint64_t limit;
        std::uint64_t actual;
    };
    std::string eleven = "11 beginbfchar";
    for (int i = 0; i < 11; ++i) eleven += " <0" + std::to_string(i % 10) + "> <0041>";
    eleven += " endbfchar";
    const std::string long_value = "<" + std::string(1024, '4') + ">";  // 512 bytes: 9 units with a 2-byte code
    std::string long_ranges;
    for (int i = 0; i < 2; ++i) long_ranges += "1 beginbfrange <0000> <FFFF> " + long_value + " endbfrange ";
    const std::vector<Case> cases = {
        {"eleven pairs", eleven, 10, 11},
        {"a range of eleven", "1 beginbfrange <00> <0A> <0041> endbfrange", 10, 11},
        {"a full two-byte range", "1 beginbfrange <0000> <FFFF> <0000> endbfrange", 65535, 65536},
        {"two full ranges of long values", long_ranges, 1000000, 2 * 65536 * 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = f::UnicodeCmap::parse(c.program, c.limit);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().kind, vantle::PdfErrorKind::UnicodeCmapMappingLimit);
        EXPECT_EQ(r.error().actual, c.actual);
        EXPECT_EQ(r.error().limit, c.limit);
    }
    // A range of 65,536 codes onto a 1 MiB value is an invalid entry, not 64 GiB of mappings.
    const std::string huge = "1 beginbfrange <0000> <FFFF> <" + std::string(2 << 20, '4') + "> endbfrange";
    EXPECT_FALSE(parse(huge).has_value());
}

TEST(ToUnicodeCmap, UnicodeBytesAndPrivateUse) {
    struct Case {
        std::string value;  // hex
        bool valid;
        bool pua;
    };
    const std::vector<Case> cases = {
        {"0041", true, false},       {"E000", true, true},      {"F8FF", true, true},     {"F900", true, false},
        {"DB80DC00", true, true},    {"DBFFDFFD", true, true},  {"D83DDE00", true, false}, {"DC00", false, false},
        {"D800", false, false},      {"D8000041", false, false}, {"00", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        const std::string value = bytes_of(c.value);
        EXPECT_EQ(f::valid_unicode_bytes(value), c.valid);
        f::UnicodeCmap cmap;
        cmap.mappings.emplace("A", value);
        EXPECT_EQ(cmap.maps_pua("A"), c.pua);
        EXPECT_FALSE(cmap.maps_pua("B"));
    }
    EXPECT_FALSE(f::valid_unicode_bytes(""));
}
