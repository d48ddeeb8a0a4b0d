/*
 * Exercises RawParser directly on value text. It covers how names, literal and hex strings,
 * numbers, references and containers are decoded, and the findings recorded while parsing. It also
 * covers integer saturation, failure on unclosed or malformed values, and the depth, node and
 * end-offset limits passed to the constructor. The parse helper starts at offset 0 with a depth of
 * 256 and a node budget of 100000 unless a test overrides them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "vantle/syntax/raw_scan.hpp"
#include "vantle/syntax/raw_value.hpp"

namespace vantle::syntax {
namespace {

std::optional<RawValue> parse(std::string_view text, std::size_t depth = 256, std::size_t nodes = 100000) {
    RawParser p(text, 0, depth, nodes);
    return p.parse_value();
}

TEST(RawParser, ReadsEveryKindOfValue) {
    // In the name, #20 escapes to a space, while the incomplete #2 stays as written. The literal
    // string unescapes the parentheses and the octal \101, drops the backslash-newline and turns
    // CR LF into one LF, giving the 8 bytes checked below.
    auto v = parse("<< /Name#20X 1 /A#2 (a\\(b\\)\\101\\\nc\r\nd) /H <4E 6f7> /R 12 0 R /I -42 /F -.5 /T true /N null "
                   "/Arr [1 2 R /x] /K keyword >>");
    ASSERT_TRUE(v);
    ASSERT_TRUE(v->is_dictionary());
    ASSERT_TRUE(v->get("Name X"));
    const RawString* lit = v->get("A#2")->as_string();
    ASSERT_TRUE(lit);
    EXPECT_EQ(lit->bytes, "a(b)Ac\nd");
    EXPECT_EQ(lit->decoded_length, 8u);
    EXPECT_FALSE(lit->is_hex);

    const RawString* hex = v->get("H")->as_string();
    ASSERT_TRUE(hex);
    EXPECT_TRUE(hex->is_hex);
    // Five hex digits with a space and mixed case: the lone last digit 7 is padded with a zero, so
    // 4E, 6f and 70 give three bytes.
    EXPECT_EQ(hex->hex_count, 5u);
    EXPECT_TRUE(hex->contains_only_hex);
    EXPECT_EQ(hex->bytes, std::string("\x4E\x6F\x70"));

    const RawReference* ref = v->get("R")->as_reference();
    ASSERT_TRUE(ref);
    EXPECT_EQ(ref->number, 12u);
    EXPECT_EQ(ref->generation, 0u);
    EXPECT_EQ(*v->integer_entry("I"), -42);
    EXPECT_DOUBLE_EQ(*v->get("F")->as_real(), -0.5);
    EXPECT_EQ(v->get("T")->kind(), RawValue::Kind::Boolean);
    EXPECT_EQ(v->get("N")->kind(), RawValue::Kind::Null);
    const RawArray* arr = v->get("Arr")->as_array();
    ASSERT_TRUE(arr);
    ASSERT_EQ(arr->size(), 2u);  // "1 2 R" is one reference
    EXPECT_EQ((*arr)[0].kind(), RawValue::Kind::Reference);
    // An unknown bare word parses as Kind::Other rather than failing the whole dictionary.
    EXPECT_EQ(v->get("K")->kind(), RawValue::Kind::Other);
}

// The findings recorded while parsing, with nested containers left empty, are those of the walk
// over the fully built value; a value that does not parse records nothing.
TEST(RawParser, FindingsWhileParsingMatchTheWalk) {
    const std::string long_name(130, 'n');
    const std::string many(8200, '1');
    std::string big_array = "[";
    for (int i = 0; i < 8192; ++i) big_array += "0 ";
    big_array += "]";
    std::string big_dict = "<<";
    for (int i = 0; i < 4096; ++i) big_dict += "/K" + std::to_string(i) + " 1 ";
    big_dict += "/Z null>>";
    // Each case nests containers holding long, oversized or malformed values, so any findings come
    // from more than one depth; the /Length case repeats its key, first as an array and then as an
    // integer.
    const std::string cases[] = {
        "<< /A [ [ <414> 2147483648 ] << /B 40000.5 /" + long_name + " 1 >> ] /Length 7 >>",
        "[ [ [ <4G> ] ] (" + std::string(70000, 'x') + ") 1.0e0 ]",
        "<< /Length [ 1 ] /Length 5 /N [ " + big_array + " ] >>",
        "<< /D " + big_dict + " >>",
        "[ 0.00000000000000000000000000000000000000001 -" + many + " ]",
        "<< /A [ 1 2 ] /B",  // does not parse
        "42",
    };
    for (const std::string& text : cases) {
        // The reference parse keeps every nested value, with a node budget of 1000000 so the
        // 8192-element array and the 4097-entry dictionary are not cut short.
        RawParser full(text, 0, 256, 1000000);
        const auto built = full.parse_value();
        RawValueFindings walked;
        if (built) collect_value_findings(*built, walked);

        // Filling only the top level, then (as the raw scan does) keeping only its /Length: the
        // same findings, nodes and length either way.
        for (const std::optional<std::string_view> kept_key :
             {std::optional<std::string_view>(), std::optional<std::string_view>("Length")}) {
            const std::string what = text.substr(0, 60) + (kept_key ? " (only /Length)" : "");
            RawParser flat(text, 0, 256, 1000000);
            RawValueFindings recorded;
            flat.findings = &recorded;
            // Nested containers are still parsed and counted but stored empty, so nodes and
            // findings must match the full parse even though the value holds less.
            flat.keep_nested = false;
            flat.kept_top_level_key = kept_key;
            const auto top = flat.parse_value();
            EXPECT_EQ(top.has_value(), built.has_value()) << what;
            EXPECT_EQ(recorded, walked) << what;
            EXPECT_EQ(flat.nodes, full.nodes) << what;
            if (top && built && built->is_dictionary()) {
                EXPECT_EQ(top->integer_entry("Length"), built->integer_entry("Length")) << what;
                if (!kept_key) {
                    EXPECT_EQ(top->as_dictionary()->size(), built->as_dictionary()->size()) << what;
                } else {
                    // With a kept key, every other top-level entry is dropped, so only /Length may
                    // remain.
                    for (const auto& entry : *top->as_dictionary()) EXPECT_EQ(entry.first, "Length") << what;
                }
            }
        }
    }
}

TEST(RawParser, LastDuplicateKeyWins) {
    auto v = parse("<< /A 1 /A 2 >>");
    ASSERT_TRUE(v);
    EXPECT_EQ(*v->integer_entry("A"), 2);
}

TEST(RawParser, NonHexCharacterCountsAsZero) {
    auto v = parse("<4E6G>");
    ASSERT_TRUE(v);
    const RawString* s = v->as_string();
    EXPECT_FALSE(s->contains_only_hex);
    // G counts as a digit worth zero: 4E comes first, then 6 followed by 0 gives the second byte
    // 0x60, and all four characters count as digits.
    EXPECT_EQ(s->hex_count, 4u);
    EXPECT_EQ(s->bytes, std::string("\x4E\x60"));
}

TEST(RawParser, IntegerTooLargeSaturates) {
    auto big = parse(std::string(200, '9'));
    ASSERT_TRUE(big);
    EXPECT_EQ(*big->as_integer(), kRawIntegerMax);
    auto negative = parse("-" + std::string(60, '7'));
    ASSERT_TRUE(negative);
    EXPECT_LT(*negative->as_integer(), 0);
    auto exact = parse("-9223372036854775809");
    // One below the 64-bit minimum is still exact, so RawInteger is wider than 64 bits.
    EXPECT_EQ(*exact->as_integer(), -static_cast<RawInteger>(9223372036854775807LL) - 2);
    // At the 128-bit edge: the maximum itself is exact, one more saturates to it.
    EXPECT_EQ(*parse("170141183460469231731687303715884105727")->as_integer(), kRawIntegerMax);
    EXPECT_EQ(*parse("170141183460469231731687303715884105728")->as_integer(), kRawIntegerMax);
    // Dropping the last digit of the maximum gives exactly kRawIntegerMax / 10 under integer
    // division, so a number one digit shorter does not saturate.
    EXPECT_EQ(*parse("17014118346046923173168730371588410572")->as_integer(), kRawIntegerMax / 10);
    EXPECT_EQ(*parse("999999999999999999")->as_integer(), static_cast<RawInteger>(999999999999999999LL));
    // A real with hundreds of digits is infinite, not an error.
    auto real = parse(std::string(400, '9') + ".5");
    ASSERT_TRUE(real);
    EXPECT_TRUE(std::isinf(*real->as_real()));
}

TEST(RawParser, FailsOnBrokenValues) {
    // The cases are an unclosed string, hex string, dictionary and array, then a non-name key and
    // a key with no value.
    for (const char* text : {"(unbalanced", "<4E6F", "<< /A 1", "[1 2", "<< 1 2 >>", "<< /A >>"}) {
        EXPECT_FALSE(parse(text)) << text;
    }
}

TEST(RawParser, DepthAndNodeLimits) {
    const std::string deep256 = std::string(256, '[') + std::string(256, ']');
    const std::string deep257 = std::string(257, '[') + std::string(257, ']');
    // Depth counts open containers: 256 nested arrays fit a depth of 256, and the 257th fails.
    EXPECT_TRUE(parse(deep256, 256));
    EXPECT_FALSE(parse(deep257, 256));
    // The parser keeps its own stack: a configured depth far above what recursion could take is safe.
    const std::string very_deep = std::string(1000000, '[') + std::string(1000000, ']');
    EXPECT_TRUE(parse(very_deep, static_cast<std::size_t>(-1), static_cast<std::size_t>(-1)));

    // The array and its three integers make four nodes, exactly the budget; a fourth integer makes
    // five.
    EXPECT_TRUE(parse("[1 2 3]", 256, 4));
    EXPECT_FALSE(parse("[1 2 3 4]", 256, 4));
}

TEST(RawParser, NeverReadsPastItsLimit) {
    const std::string text = "(abc) endobj";
    // The fifth argument is an end offset: 3 stops before the closing parenthesis, and 5 ends
    // right after it.
    RawParser bounded(text, 0, 8, 100, 3);
    EXPECT_FALSE(bounded.parse_value());
    RawParser whole(text, 0, 8, 100, 5);
    EXPECT_TRUE(whole.parse_value());
    EXPECT_TRUE(whole.consume_keyword("endobj") == false);  // beyond the limit
    RawParser rest(text, 5, 8, 100);
    // Starting at offset 5, the keyword is found past the leading space, and position lands at the
    // end of the text.
    EXPECT_TRUE(rest.consume_keyword("endobj"));
    EXPECT_EQ(rest.position, text.size());
}

TEST(RawParser, ConsumeKeywordNeedsABoundary) {
    const std::string text = "  % comment\n streamx stream\n";
    RawParser p(text, 0, 8, 100);
    // The white space and comment are skipped while looking, but streamx has no boundary after
    // stream, and a failed match leaves position at 0 rather than past what was skipped.
    EXPECT_FALSE(p.consume_keyword("stream"));
    EXPECT_EQ(p.position, 0u);
}

}  // namespace
}  // namespace vantle::syntax
