#include <gtest/gtest.h>

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "vantle/fonts/cmap.hpp"
#include "vantle/fonts/predefined_cmaps.hpp"

namespace f = vantle::fonts;

namespace {

std::string program(const std::string& body) {
    return "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n" + body +
           "\nendcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
}

}  // namespace

// Every carried resource decompresses and parses with its usecmap chain; the Identity pair decodes
// two bytes per CID.
TEST(PredefinedCmaps, EveryResourceLoadsAndParses) {
    const auto names = f::predefined_cmaps::names();
    // The published set has 118 names; poppler-data 0.4.12 lacks Adobe-GB1-6.
    EXPECT_GE(names.size(), 117u);
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    for (std::string_view name : names) {
        SCOPED_TRACE(std::string(name));
        auto text = f::predefined_cmaps::get(name);
        ASSERT_TRUE(text.has_value());
        EXPECT_NE(text->find("begincmap"), std::string::npos);
        auto parsed = f::parse_cmap_with_bases(*text);
        ASSERT_TRUE(parsed.has_value());
        EXPECT_FALSE(parsed->code_spaces.empty());
        EXPECT_FALSE(f::cmap_decoder_for_name(name).is_unavailable());
        EXPECT_TRUE(f::cmap_bytes_system_info(*text).has_value());
    }
    EXPECT_FALSE(f::predefined_cmaps::get("UniJIS-UTF8-H-nonexistent").has_value());
    EXPECT_TRUE(f::cmap_decoder_for_name("Identity-H").is_identity());
}

// A vertical CMap inherits its horizontal base through usecmap: the base's code spaces and ranges
// come along, the derived entries keep precedence.
TEST(PredefinedCmaps, UsecmapChainsResolve) {
    const auto v = f::predefined_cmaps::get("UniJIS-UCS2-V");
    ASSERT_TRUE(v);
    EXPECT_EQ(f::cmap_usecmap_name(*v), "UniJIS-UCS2-H");
    const auto own = f::parse_cmap(*v);
    const auto chained = f::parse_cmap_with_bases(*v);
    ASSERT_TRUE(own && chained);
    EXPECT_TRUE(own->code_spaces.empty());
    EXPECT_FALSE(chained->code_spaces.empty());
    EXPECT_GT(chained->entry_count(), own->entry_count());
    // "A" (U+0041) maps through the base's ranges.
    const auto decoder = f::cmap_decoder_for_name("UniJIS-UCS2-V");
    auto cids = decoder.decode(std::string("\x00\x41", 2));
    ASSERT_TRUE(cids);
    EXPECT_EQ(cids->size(), 1u);
}

TEST(CmapParser, CodesIntegersAndBytes) {
    EXPECT_EQ(f::parse_cmap_code("<00>"), (std::pair<std::uint8_t, std::uint32_t>{1, 0}));
    EXPECT_EQ(f::parse_cmap_code("<fFfF>"), (std::pair<std::uint8_t, std::uint32_t>{2, 0xFFFF}));
    EXPECT_EQ(f::parse_cmap_code("<FFFFFFFF>"), (std::pair<std::uint8_t, std::uint32_t>{4, 0xFFFFFFFF}));
    EXPECT_FALSE(f::parse_cmap_code("<0>"));
    EXPECT_FALSE(f::parse_cmap_code("<0000000000>"));
    EXPECT_FALSE(f::parse_cmap_code("<00G0>"));
    EXPECT_EQ(f::parse_cmap_integer("+12"), 12u);
    EXPECT_EQ(f::parse_cmap_integer("4294967295"), 4294967295u);
    EXPECT_FALSE(f::parse_cmap_integer("4294967296"));
    EXPECT_FALSE(f::parse_cmap_integer("-1"));
    EXPECT_EQ(f::parse_cmap_bytes("<0041FF>"), std::string("\x00\x41\xFF", 3));
    EXPECT_FALSE(f::parse_cmap_bytes("<>"));
    EXPECT_FALSE(f::parse_cmap_bytes("<123>"));
    // White space inside a hex string is skipped.
    EXPECT_EQ(f::parse_cmap_code("<00 4 1>"), (std::pair<std::uint8_t, std::uint32_t>{2, 0x41}));
    EXPECT_EQ(f::parse_cmap_bytes("<00\n41>"), std::string("\x00\x41", 2));
}

// PostScript tokens: white space and the delimiters < > [ ] { } ( ) / % end a token, as Ghostscript
// relies on when it writes <01><01><0053> in a bfrange and <00><ff> in a code-space range.
TEST(CmapParser, TokensFollowPostScriptDelimiters) {
    struct Case {
        std::string program;
        std::vector<std::string> tokens;
    };
    const std::vector<Case> cases = {
        {"<00><FF> % comment <01>\r1 begincidchar", {"<00>", "<FF>", "1", "begincidchar"}},
        {"1 beginbfrange <01><01><0053> endbfrange", {"1", "beginbfrange", "<01>", "<01>", "<0053>", "endbfrange"}},
        {"1 begincodespacerange\n<00><ff>\nendcodespacerange", {"1", "begincodespacerange", "<00>", "<ff>",
                                                                "endcodespacerange"}},
        {"<00><ff>0 endcidrange", {"<00>", "<ff>", "0", "endcidrange"}},
        {"/CIDSystemInfo<</Registry(Adobe)/Ordering(Identity)/Supplement 0>>def",
         {"/CIDSystemInfo", "<<", "/Registry", "(Adobe)", "/Ordering", "(Identity)", "/Supplement", "0", ">>", "def"}},
        {"/Identity-H usecmap", {"/Identity-H", "usecmap"}},
        {"[<0041><0042>]{dup}", {"[", "<0041>", "<0042>", "]", "{", "dup", "}"}},
        // A string keeps its balanced parentheses, escapes and '%'.
        {"(a (b) \\) % c) x", {"(a (b) \\) % c)", "x"}},
        {"//name/other", {"//name", "/other"}},
        {"<0 1> <unclosed", {"<0 1>", "<unclosed"}},
        {std::string("a\0b\fc", 5), {"a", "b", "c"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        const std::vector<std::string_view> tokens = f::cmap_tokens(c.program);
        EXPECT_EQ(std::vector<std::string>(tokens.begin(), tokens.end()), c.tokens);
    }
}

// Encoding CMaps written without spaces between tokens parse as their spaced form does, and so do
// the facts read from a program.
TEST(CmapParser, RunTogetherProgramsParseAsSpacedOnes) {
    struct Case {
        const char* name;
        std::string run_together;
        std::string spaced;
    };
    const std::vector<Case> cases = {
        {"code space and range", "1 begincodespacerange <00><ff> endcodespacerange 1 begincidrange <00><ff>0 endcidrange",
         "1 begincodespacerange <00> <ff> endcodespacerange 1 begincidrange <00> <ff> 0 endcidrange"},
        {"cidchar and notdef", "1 begincodespacerange<0000><FFFF>endcodespacerange 1 begincidchar<0041>7 endcidchar "
                               "1 beginnotdefrange<0000><001F>1 endnotdefrange",
         "1 begincodespacerange <0000> <FFFF> endcodespacerange 1 begincidchar <0041> 7 endcidchar "
         "1 beginnotdefrange <0000> <001F> 1 endnotdefrange"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto a = f::parse_cmap(program(c.run_together));
        const auto b = f::parse_cmap(program(c.spaced));
        ASSERT_TRUE(a && b);
        EXPECT_EQ(a->code_spaces, b->code_spaces);
        EXPECT_EQ(a->ranges.size(), b->ranges.size());
        EXPECT_EQ(a->chars, b->chars);
        EXPECT_EQ(a->notdef_ranges.size(), b->notdef_ranges.size());
        EXPECT_EQ(f::cmap_maximal_cid(program(c.run_together)), f::cmap_maximal_cid(program(c.spaced)));
        const f::CmapDecoder da = f::cmap_decoder_for_program(program(c.run_together));
        const f::CmapDecoder db = f::cmap_decoder_for_program(program(c.spaced));
        const std::string shown("\x00\x41\x00\x05", 4);
        EXPECT_EQ(da.decode(shown), db.decode(shown));
        EXPECT_TRUE(da.decode(shown).has_value());
    }
    const std::string info = "/CIDSystemInfo<</Registry(Adobe)/Ordering(Japan1)/Supplement 6>>def /WMode 1 def";
    const auto system = f::cmap_bytes_system_info(info);
    ASSERT_TRUE(system);
    EXPECT_EQ(system->registry, "Adobe");
    EXPECT_EQ(system->ordering, "Japan1");
    EXPECT_EQ(system->supplement, 6);
    EXPECT_EQ(f::cmap_content_wmode(info), 1);
}

TEST(CmapParser, SectionsAndDecoding) {
    const std::string text = program(
        "1 begincodespacerange <00> <80> <8140> <FFFF> endcodespacerange\n"
        "2 begincodespacerange\n<8140> <FFFF>\n<00> <7F>\nendcodespacerange\n"
        "1 begincidchar <41> 500 endcidchar\n"
        "2 begincidrange <00> <7F> 1 <8140> <817E> 633 endcidrange\n"
        "1 beginnotdefrange <80> <80> 7 endnotdefrange\n");
    auto parsed = f::parse_cmap(text);
    ASSERT_TRUE(parsed);
    const f::CmapDecoder decoder = f::cmap_decoder_for_program(text);
    ASSERT_NE(decoder.parsed_cmap(), nullptr);
    // "A" is a cidchar (which wins over the range), 0x42 is in the range, 0x8141 is two bytes.
    auto cids = decoder.decode(std::string("\x41\x42\x81\x41", 4));
    ASSERT_TRUE(cids);
    EXPECT_EQ(*cids, (std::vector<std::uint16_t>{500, 67, 634}));
    auto codes = decoder.codes(std::string("\x41\x81\x41", 3));
    ASSERT_TRUE(codes);
    EXPECT_EQ(codes->size(), 2u);
    // A byte outside every code space makes the whole decode unknown, never partial.
    EXPECT_FALSE(decoder.decode(std::string("\x41\x81", 2)));
}

TEST(CmapParser, OneByteCodeSpacesDecodeByteByByte) {
    // Only one-byte code spaces: each byte decodes alone, by the same order of char, range and
    // notdef entries; a byte outside the code spaces or without a CID makes the decode unknown.
    const std::string text = program(
        "1 begincodespacerange <00> <7F> endcodespacerange\n"
        "1 begincodespacerange <A0> <A1> endcodespacerange\n"
        "1 begincidchar <41> 500 endcidchar\n"
        "1 begincidrange <20> <5F> 1 endcidrange\n"
        "1 beginnotdefrange <00> <1F> 9 endnotdefrange\n");
    const f::CmapDecoder decoder = f::cmap_decoder_for_program(text);
    ASSERT_NE(decoder.parsed_cmap(), nullptr);
    EXPECT_EQ(*decoder.decode(std::string("\x41\x42\x05\x20", 4)), (std::vector<std::uint16_t>{500, 35, 9, 1}));
    EXPECT_EQ(*decoder.decode(""), std::vector<std::uint16_t>{});
    EXPECT_FALSE(decoder.decode("\x80"));      // outside every code space
    EXPECT_FALSE(decoder.decode("\x41\xA0"));  // in a code space, without a CID
}

TEST(CmapParser, IdentityBaseDecodesTwoBytesPerCid) {
    const std::string text = program("/CMapName /Custom def\n/Identity-H usecmap\n");
    const f::CmapDecoder decoder = f::cmap_decoder_for_program(text);
    ASSERT_TRUE(decoder.is_identity());
    EXPECT_EQ(*decoder.decode(std::string("\x01\x02\x03", 3)), (std::vector<std::uint16_t>{0x0102, 0x03}));
}

// Hostile programs end cleanly: an absurd declared count, a truncated body, a cycle.
TEST(CmapParser, HostileProgramsEndCleanly) {
    // A count far beyond the tokens present reads only what is there.
    auto absurd = f::parse_cmap(program("99999999999999999999 begincidrange <00> <FF> 0\n"));
    ASSERT_TRUE(absurd);
    EXPECT_EQ(absurd->ranges.size(), 1u);
    // A body cut in the middle of an entry keeps the complete entries only.
    auto truncated = f::parse_cmap("1 begincodespacerange <00> <FF> endcodespacerange 3 begincidchar <01> 5 <02>");
    ASSERT_TRUE(truncated);
    EXPECT_EQ(truncated->chars.size(), 1u);
    EXPECT_FALSE(f::parse_cmap("garbage without sections"));
    EXPECT_FALSE(f::parse_cmap(""));

    // Two resources that use each other, and one that uses itself, parse to nothing.
    const std::map<std::string, std::string, std::less<>> resources = {
        {"A", program("1 begincodespacerange <00> <FF> endcodespacerange\n/B usecmap\n")},
        {"B", program("1 begincidrange <00> <FF> 0 endcidrange\n/A usecmap\n")},
        {"Self", program("1 begincidrange <00> <FF> 0 endcidrange\n/Self usecmap\n")},
    };
    const f::CmapResourceLookup lookup = [&](std::string_view name) -> std::optional<std::string> {
        auto it = resources.find(name);
        return it == resources.end() ? std::nullopt : std::optional<std::string>(it->second);
    };
    EXPECT_FALSE(f::parse_cmap_with_bases(program("/A usecmap\n"), lookup));
    EXPECT_FALSE(f::parse_cmap_with_bases(resources.at("Self"), lookup));
    // A long chain of distinct names stops at the depth bound.
    std::map<std::string, std::string, std::less<>> chain;
    for (int i = 0; i < 40; ++i)
        chain["C" + std::to_string(i)] =
            program("1 begincidrange <00> <FF> 0 endcidrange\n/C" + std::to_string(i + 1) + " usecmap\n");
    const f::CmapResourceLookup chain_lookup = [&](std::string_view name) -> std::optional<std::string> {
        auto it = chain.find(name);
        return it == chain.end() ? std::nullopt : std::optional<std::string>(it->second);
    };
    EXPECT_FALSE(f::parse_cmap_with_bases(chain.at("C0"), chain_lookup));
    // A name that is not carried contributes no base.
    EXPECT_TRUE(f::parse_cmap_with_bases(program("1 begincidrange <00> <FF> 0 endcidrange\n/Nowhere usecmap\n")));
}

TEST(CmapFacts, WModeMaximalCidAndSystemInfo) {
    // The range is dropped by the parser (65500 + 255 > 65535) but still counts for the maximal CID.
    const std::string big = program("1 begincodespacerange <0000> <FFFF> endcodespacerange\n"
                                    "1 begincidrange <0000> <00FF> 65500 endcidrange\n");
    EXPECT_EQ(f::cmap_maximal_cid(big), 65755u);
    auto parsed = f::parse_cmap(big);
    ASSERT_TRUE(parsed);
    EXPECT_TRUE(parsed->ranges.empty());
    EXPECT_FALSE(f::cmap_maximal_cid(program("/WMode 1 def")));
    EXPECT_EQ(f::cmap_content_wmode(program("/WMode 1 def")), 1);
    EXPECT_FALSE(f::cmap_content_wmode(program("/WMode /x def")));
    const auto info = f::cmap_bytes_system_info(
        program("/CIDSystemInfo 3 dict dup begin /Registry (Adobe) def /Ordering (Japan1) def /Supplement 6 def end def"));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->registry, "Adobe");
    EXPECT_EQ(info->ordering, "Japan1");
    EXPECT_EQ(info->supplement, 6);
    EXPECT_FALSE(f::cmap_bytes_system_info(program("/Registry (Adobe) def /Ordering (Japan1) def")));
}

TEST(CmapFacts, Table118Membership) {
    for (std::string_view in : {"UniJIS-UCS2-H", "Identity-V", "KSCpc-EUC-H", "83pv-RKSJ-H"})
        EXPECT_TRUE(f::is_pdfa_2_3_predefined_cmap(in)) << in;
    for (std::string_view out : {"KSCpc-EUC-V", "90pv-RKSJ-V", "UniGB-UTF8-H", "GBT-H", "Adobe-Japan1-6", "UniJIS-UTF8-H"})
        EXPECT_FALSE(f::is_pdfa_2_3_predefined_cmap(out)) << out;
}

// The index answers as a linear search over the ranges in order would, overlaps included.
TEST(CmapDecoder, FirstMatchIndexAgreesWithLinearSearch) {
    std::uint32_t seed = 12345;
    auto next = [&] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % 300;
    };
    for (int round = 0; round < 50; ++round) {
        std::vector<std::pair<std::uint32_t, std::uint32_t>> ranges;
        for (int i = 0; i < 12; ++i) {
            std::uint32_t a = next(), b = next();
            ranges.emplace_back(std::min(a, b), std::max(a, b));
        }
        if (round == 0) ranges.emplace_back(0xFFFFFF00u, 0xFFFFFFFFu);  // the top of the code range
        const f::FirstMatchIndex index(ranges);
        for (std::uint32_t v : {0u, 1u, 17u, 150u, 299u, 300u, 0xFFFFFFFFu}) {
            std::optional<std::size_t> linear;
            for (std::size_t i = 0; i < ranges.size() && !linear; ++i)
                if (v >= ranges[i].first && v <= ranges[i].second) linear = i;
            EXPECT_EQ(index.find(v), linear) << "round " << round << " value " << v;
        }
        for (std::uint32_t v = 0; v < 310; ++v) {
            std::optional<std::size_t> linear;
            for (std::size_t i = 0; i < ranges.size() && !linear; ++i)
                if (v >= ranges[i].first && v <= ranges[i].second) linear = i;
            ASSERT_EQ(index.find(v), linear) << "round " << round << " value " << v;
        }
    }
}
