/*
 * Tests the ToUnicode CMap reader in vantle::fonts: how bfchar and bfrange sections become
 * code-to-value mappings, which programs are rejected as malformed, how the mapping limit is
 * counted, that ranges stay unexpanded, and how UTF-16BE values are judged valid or Private Use.
 * UnicodeCmap::parse returns a result whose error reports a hard failure such as the limit, and
 * whose value is an optional that is empty when the CMap is malformed. The helpers turn bytes into
 * uppercase hex and back, so every expectation is written as hex text. Each test walks a table of
 * cases under SCOPED_TRACE so a failure names its case.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "vantle/fonts/to_unicode.hpp"

namespace f = vantle::fonts;

namespace {

// Renders each byte as two uppercase hex digits, high nibble first, so that for example the byte
// 0x41 becomes "41"; uppercase is needed because expectations are compared as strings.
std::string hex(std::string_view bytes) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// Reads the digits two at a time, so "0041" gives the bytes 0x00 and 0x41; a trailing odd digit is
// dropped by the i + 1 bound.
std::string bytes_of(std::string_view hex_digits) {
    std::string out;
    for (std::size_t i = 0; i + 1 < hex_digits.size(); i += 2)
        out += static_cast<char>(std::stoi(std::string(hex_digits.substr(i, 2)), nullptr, 16));
    return out;
}

// Expects the parse not to fail outright and flattens the result to an optional that is empty only
// when the CMap is malformed; the default limit exceeds every mapping count in these tables, the
// largest being 65,537.
std::optional<f::UnicodeCmap> parse(const std::string& program, std::uint64_t limit = 1000000) {
    auto r = f::UnicodeCmap::parse(program, limit);
    EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error().to_string());
    return r.ok() ? std::move(r).value() : std::nullopt;
}

}  // namespace

// What the reader makes of bfchar and bfrange sections: the mappings it keeps (hex code -> hex
// value, checked where listed), or a malformed CMap.
TEST(ToUnicodeCmap, ParseTable) {
    // One row of the parse table; malformed rows are checked only for rejection, so their other
    // fields stay empty.
    struct Case {
        const char* name;
        std::string program;
        bool malformed;
        std::map<std::string, std::string> expect;  // code -> value, in hex; only these are checked
        std::size_t codes = 0;                      // distinct codes mapped; 0: not checked
        // Compared against has_reserved_values for every well-formed row, so a false here is
        // checked as well.
        bool reserved = false;
        std::vector<std::string> unmapped = {};     // codes (hex) without a mapping
    };
    // 1024 and 1028 hex digits give values of 512 and 514 bytes; both parse, while the 1026-digit
    // row below gives 513 bytes, an odd length, and is malformed.
    const std::string dest512 = "<" + std::string(1024, '4') + ">";
    const std::string dest514 = "<" + std::string(1028, '4') + ">";
    // In the surrogate row, codes 0x0000 to 0xD7FF make 0xD800 distinct codes, and the last value,
    // D7FF, sits just below the first surrogate; the ten-byte range runs FFFE, FFFF, then carries
    // to 0000 and 0001, giving four codes onto 0041 to 0044.
    const std::vector<Case> cases = {
        {"bfchar", "1 beginbfchar <01> <0041> endbfchar", false, {{"01", "0041"}}, 1, false, {"02", "0001"}},
        // PostScript delimiters: '<' and '>' end a token, as Ghostscript writes its CMaps.
        {"pair without space", "1 beginbfchar <01><0041> endbfchar", false, {{"01", "0041"}}, 1},
        {"range without spaces", "1 beginbfrange <01><02><0053> endbfrange", false, {{"01", "0053"}, {"02", "0054"}}, 2},
        {"count and keyword run into a string", "2 beginbfchar<01><0041><02><0042>endbfchar", false,
         {{"01", "0041"}, {"02", "0042"}}, 2},
        {"white space inside a hex string", "1 beginbfchar <0 1> <00 41> endbfchar", false, {{"01", "0041"}}, 1},
        {"U+0000 is valid but reserved", "1 beginbfchar <01> <0000> endbfchar", false, {{"01", "0000"}}, 1, true},
        {"U+FEFF reserved", "1 beginbfchar <01> <0041FEFF> endbfchar", false, {}, 1, true},
        // Every two-byte code onto itself runs through the surrogates, which stand alone: malformed.
        {"full two-byte range", "1 beginbfrange <0000> <FFFF> <0000> endbfrange", true, {}},
        {"range up to the surrogates", "1 beginbfrange <0000> <D7FF> <0000> endbfrange", false,
         {{"0000", "0000"}, {"D7FF", "D7FF"}}, 0xD800, true, {"D800"}},
        {"range wider than 65536", "1 beginbfrange <00000000> <00010000> <0000> endbfrange", true, {}},
        {"range ends of different lengths", "1 beginbfrange <00> <00FF> <0041> endbfrange", true, {}},
        {"range low above high", "1 beginbfrange <0005> <0001> <0041> endbfrange", true, {}},
        {"range into an array", "1 beginbfrange <01> <02> [<0041> <0042>] endbfrange", true, {}},
        {"range into an array run together", "1 beginbfrange <01><02>[<0041><0042>] endbfrange", true, {}},
        {"count above the entries", "2 beginbfchar <01> <0041> endbfchar", true, {}},
        {"count below the entries", "1 beginbfchar <01> <0041> <02> <0042> endbfchar", false, {{"01", "0041"}}, 1,
         false, {"02"}},
        {"ligature range increments the whole value", "1 beginbfrange <0001> <0002> <006600660069> endbfrange", false,
         {{"0001", "006600660069"}, {"0002", "00660066006A"}}, 2},
        {"carry through the value", "1 beginbfrange <10> <11> <00FF> endbfrange", false,
         {{"10", "00FF"}, {"11", "0100"}}, 2},
        {"carry out of a long value's tail", "1 beginbfrange <10> <11> <00410041FFFFFFFFFFFFFFFF> endbfrange", false,
         {{"10", "00410041FFFFFFFFFFFFFFFF"}, {"11", "004100420000000000000000"}}, 2, true},
        {"carry into a lone surrogate", "1 beginbfrange <10> <11> <D7FFFFFF> endbfrange", true, {}},
        {"carry dropped out of the first byte", "1 beginbfrange <10> <11> <FFFF> endbfrange", false,
         {{"10", "FFFF"}, {"11", "0000"}}, 2, true},
        {"lone high surrogate", "1 beginbfchar <01> <D800> endbfchar", true, {}},
        {"surrogate pair", "1 beginbfchar <01> <D83DDE00> endbfchar", false, {{"01", "D83DDE00"}}, 1},
        {"later entry replaces earlier", "2 beginbfchar <01> <0041> <01> <0042> endbfchar", false, {{"01", "0042"}}, 1},
        {"later range over an earlier pair", "1 beginbfchar <02> <0058> endbfchar 1 beginbfrange <01> <03> <0041> "
         "endbfrange", false, {{"01", "0041"}, {"02", "0042"}, {"03", "0043"}}, 3},
        {"later pair over an earlier range", "1 beginbfrange <01> <03> <0041> endbfrange 1 beginbfchar <02> <0058> "
         "endbfchar", false, {{"01", "0041"}, {"02", "0058"}, {"03", "0043"}}, 3},
        // The value that counts is the last one: an invalid value replaced by a valid one is no fault.
        {"invalid value replaced", "2 beginbfchar <01> <D800> <01> <0041> endbfchar", false, {{"01", "0041"}}, 1},
        {"valid value replaced by an invalid one", "2 beginbfchar <01> <0041> <01> <DC00> endbfchar", true, {}},
        {"codes of different lengths apart", "2 beginbfchar <01> <0041> <0001> <0042> endbfchar", false,
         {{"01", "0041"}, {"0001", "0042"}}, 2},
        // A range of ten-byte codes whose count carries across the last eight bytes.
        {"codes longer than eight bytes", "1 beginbfrange <0000FFFFFFFFFFFFFFFE> <00010000000000000001> <0041> "
         "endbfrange", false, {{"0000FFFFFFFFFFFFFFFE", "0041"}, {"00010000000000000000", "0043"},
                               {"00010000000000000001", "0044"}}, 4, false, {"00010000000000000002", "0000FFFFFFFFFFFFFFFD"}},
        {"no mappings", "1 begincodespacerange <00> <FF> endcodespacerange", true, {}},
        {"odd-length value", "1 beginbfchar <01> <00> endbfchar", true, {}},
        {"512-byte value", "1 beginbfchar <01> " + dest512 + " endbfchar", false, {}, 1},
        {"514-byte value", "1 beginbfchar <01> " + dest514 + " endbfchar", false, {}, 1},
        {"513-byte value (odd)", "1 beginbfchar <01> <" + std::string(1026, '4') + "> endbfchar", true, {}},
        {"comments and other keywords pass", "%!PS\n1 begincodespacerange <00> <FF> endcodespacerange % x\n"
                                             "/CIDInit /ProcSet findresource begin 1 beginbfchar <20> <0020> endbfchar",
         false, {{"20", "0020"}}, 1},
        {"a '%' inside a string is no comment", "/Registry (Adobe%) def 1 beginbfchar <20> <0020> endbfchar", false,
         {{"20", "0020"}}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<f::UnicodeCmap> cmap = parse(c.program);
        // An ASSERT failure returns from the whole test body, so any later rows are not run.
        ASSERT_EQ(!cmap.has_value(), c.malformed);
        if (!cmap) continue;
        // A zero count means the row does not check code_count.
        if (c.codes) {
            EXPECT_EQ(cmap->code_count(), c.codes);
        }
        EXPECT_EQ(cmap->has_reserved_values(), c.reserved);
        // Each listed code must both be reported as contained and yield the expected bytes.
        for (const auto& [code, value] : c.expect) {
            EXPECT_TRUE(cmap->contains(bytes_of(code))) << code;
            const std::optional<std::string> v = cmap->value(bytes_of(code));
            ASSERT_TRUE(v.has_value()) << code;
            EXPECT_EQ(hex(*v), value);
        }
        for (const std::string& code : c.unmapped) {
            EXPECT_FALSE(cmap->contains(bytes_of(code))) << code;
            EXPECT_FALSE(cmap->value(bytes_of(code)).has_value()) << code;
        }
    }
}

// The mapping limit counts mappings: one per bfchar pair (a replaced pair too),
// hi - lo + 1 per bfrange, whatever their values' length; a range is counted before it is read.
TEST(ToUnicodeCmap, MappingLimit) {
    struct Case {
        const char* name;
        std::string program;
        std::uint64_t limit;
        std::optional<std::uint64_t> actual;  // the count the error reports; none: the CMap parses
    };
    // Codes run 00 to 09 and then 00 again, since i % 10 repeats, so there are eleven pairs for
    // ten distinct codes; the limit still sees eleven mappings.
    std::string eleven = "11 beginbfchar";
    for (int i = 0; i < 11; ++i) eleven += " <0" + std::to_string(i % 10) + "> <0041>";
    eleven += " endbfchar";
    // 128 hex digits make a 64-byte value; three such pairs count as three mappings, so a limit of
    // 5 passes and a limit of 2 reports 3.
    const std::string long_value = "<" + std::string(128, '4') + ">";  // 64 bytes
    const std::string three_long = "3 beginbfchar <01> " + long_value + " <02> " + long_value + " <03> " +
                                   long_value + " endbfchar";
    // 49,153 codes each onto 512-byte values (the last unit stays below the surrogates).
    std::string long_ranges;
    // Each range covers 0x0000 to 0xC000, which is 49,153 codes, so two ranges make 98,306
    // mappings; an all-zero value raised by at most 0xC000 ends at unit C000, below the
    // surrogates.
    for (int i = 0; i < 2; ++i) long_ranges += "1 beginbfrange <0000> <C000> <" + std::string(1024, '0') + "> endbfrange ";
    const std::vector<Case> cases = {
        {"eleven pairs", eleven, 10, 11},
        {"eleven pairs at eleven", eleven, 11, std::nullopt},
        {"a range of eleven", "1 beginbfrange <00> <0A> <0041> endbfrange", 10, 11},
        {"a full two-byte range", "1 beginbfrange <0000> <FFFF> <0000> endbfrange", 65535, 65536},
        {"three 64-byte values", three_long, 5, std::nullopt},
        {"three 64-byte values over two", three_long, 2, 3},
        {"two ranges of 512-byte values", long_ranges, 98306, std::nullopt},
        {"two ranges of 512-byte values over", long_ranges, 98305, 98306},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = f::UnicodeCmap::parse(c.program, c.limit);
        // A row without an expected count must parse to a CMap whose mapping count stays within
        // the limit.
        if (!c.actual) {
            ASSERT_TRUE(r.ok()) << r.error().to_string();
            ASSERT_TRUE(r.value().has_value());
            EXPECT_LE(r.value()->mapping_count(), c.limit);
            continue;
        }
        // Otherwise the error must be the mapping-limit kind and carry both the count reached and
        // the limit given.
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().kind, vantle::PdfErrorKind::UnicodeCmapMappingLimit);
        EXPECT_EQ(r.error().actual, *c.actual);
        EXPECT_EQ(r.error().limit, c.limit);
    }
}

// A range keeps its destination once, however many codes it maps: 49,153 codes onto a 1 MiB value
// (48 GiB expanded) are read in about the time of reading the value once.
TEST(ToUnicodeCmap, RangesAreNeverExpanded) {
    std::string value;
    // 2^18 copies of U+0041 make a hex string of 2^20 digits.
    for (int i = 0; i < (1 << 18); ++i) value += "0041";
    const std::string huge = "1 beginbfrange <0000> <C000> <" + value + "> endbfrange";
    const auto start = std::chrono::steady_clock::now();
    std::optional<f::UnicodeCmap> cmap = parse(huge);
    ASSERT_TRUE(cmap.has_value());
    // The range counts once per code, 0xC000 + 1 = 49,153, for mappings and distinct codes alike.
    EXPECT_EQ(cmap->mapping_count(), 49153u);
    EXPECT_EQ(cmap->code_count(), 49153u);
    // C000 is the range's high end and C001 lies just past it.
    EXPECT_TRUE(cmap->contains(std::string("\xC0\x00", 2)));
    EXPECT_FALSE(cmap->contains(std::string("\xC0\x01", 2)));
    // The last unit is 0x0041 + 0xC000 = 0xC041, so no value in the range reaches a reserved one.
    EXPECT_FALSE(cmap->has_reserved_values());
    // A full two-byte range runs its last unit through the surrogates: malformed, whatever its length.
    EXPECT_FALSE(parse("1 beginbfrange <0000> <FFFF> <" + value + "> endbfrange").has_value());
    // The time bound covers both parses above.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

TEST(ToUnicodeCmap, UnicodeBytesAndPrivateUse) {
    // value is hex text; pua says whether the value falls in a Private Use Area and is checked
    // only for valid values.
    struct Case {
        std::string value;  // hex
        bool valid;
        bool pua;
    };
    // E000 to F8FF is the BMP Private Use Area, while F900 lies past it; DB80DC00 is U+F0000 and
    // DBFFDFFD is U+10FFFD, both supplementary Private Use, while D83DDE00 is U+1F600; lone
    // surrogates, a high surrogate before 0041, and a single byte are invalid.
    const std::vector<Case> cases = {
        {"0041", true, false},       {"E000", true, true},      {"F8FF", true, true},     {"F900", true, false},
        {"DB80DC00", true, true},    {"DBFFDFFD", true, true},  {"D83DDE00", true, false}, {"DC00", false, false},
        {"D800", false, false},      {"D8000041", false, false}, {"00", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        const std::string value = bytes_of(c.value);
        EXPECT_EQ(f::valid_unicode_bytes(value), c.valid);
        // The value under test goes on code "A" next to a plain U+0041 on "B", so the CMap as a
        // whole parses only when the value is valid.
        auto r = f::UnicodeCmap::parse("2 beginbfchar <41> <" + c.value + "> <42> <0041> endbfchar", 100);
        ASSERT_TRUE(r.ok());
        // An invalid value still gives an ok result; only the optional CMap is empty.
        ASSERT_EQ(r.value().has_value(), c.valid);
        if (!c.valid) continue;
        const f::UnicodeCmap& cmap = *r.value();
        EXPECT_EQ(cmap.maps_pua("A"), c.pua);
        EXPECT_EQ(cmap.has_pua_values(), c.pua);
        // "B" maps to U+0041 and "C" has no mapping, so neither can be Private Use.
        EXPECT_FALSE(cmap.maps_pua("B"));
        EXPECT_FALSE(cmap.maps_pua("C"));
    }
    // A range's Private Use Area codes are found without expanding it.
    auto r = f::UnicodeCmap::parse("1 beginbfrange <0000> <00FF> <F8F0> endbfrange", 1000);
    ASSERT_TRUE(r.ok() && r.value().has_value());
    EXPECT_TRUE(r.value()->maps_pua(std::string("\x00\x0F", 2)));   // U+F8FF
    EXPECT_FALSE(r.value()->maps_pua(std::string("\x00\x10", 2)));  // U+F900
    // An empty byte string is not a valid value.
    EXPECT_FALSE(f::valid_unicode_bytes(""));
}
