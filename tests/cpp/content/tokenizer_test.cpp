/*
 * Tests the content-stream layer stage by stage: the raw lexer and name decoding, the splitting of
 * inline images out of content, the balance and syntax-limit scans, and the operand parser with
 * the findings it emits into a ContentExecutionSummary. Several tests chain the stages in the same
 * order. First tokenize_inline_images splits the input. The syntax-limit scan then reads its
 * ordinary_content(), and inspect_inline_image_limits reads the images. Last, a ContentParser loop
 * hands each operation's findings to emit_operand_findings. Expectations compare exact description
 * strings, so any change to the wording of a finding has to be made here too.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "vantle/content/inline_image_limits.hpp"
#include "vantle/content/parser.hpp"
#include "vantle/content/summary.hpp"
#include "vantle/content/syntax_limits.hpp"
#include "vantle/content/tokenizer.hpp"

namespace vc = vantle::content;
using vc::ContentTokenKind;

namespace {

// One lexed token held as an owned copy: text is copied into a std::string, and start/end are byte
// offsets into the input with end exclusive.
struct Tok {
    ContentTokenKind kind;
    std::string text;
    std::size_t start, end;
};

// Calls next_content_token repeatedly from offset 0 until it returns an empty optional. White
// space and comments produce no token, so input holding only a comment gives an empty vector.
std::vector<Tok> lex(std::string_view b) {
    std::vector<Tok> out;
    std::size_t pos = 0;
    while (auto t = vc::next_content_token(b, pos)) {
        out.push_back({t->kind, std::string(t->text()), t->start, t->end});
        // The next call resumes right after the token just read, so each byte is lexed once.
        pos = t->end;
    }
    return out;
}

}  // namespace

// The lexer has no dictionary token. The first '<' of "<<" is a lone Other token, and the second
// '<' opens a hex-string-like token that runs to the first '>'. Names inside a property list
// therefore never surface as Name tokens. A name's text drops its slash, yet its span covers it:
// "/Span" spans bytes 0 to 5.
TEST(ContentLexer, InlineDictionaryPropertyListYieldsNoInnerNames) {
    const std::string b = "/Span <</ActualText (x)>> BDC";
    const auto toks = lex(b);
    ASSERT_EQ(toks.size(), 5u);
    EXPECT_EQ(toks[0].kind, ContentTokenKind::Name);
    EXPECT_EQ(toks[0].text, "Span");
    EXPECT_EQ(toks[0].start, 0u);
    EXPECT_EQ(toks[0].end, 5u);
    EXPECT_EQ(toks[1].kind, ContentTokenKind::Other);  // first '<'
    EXPECT_EQ(toks[1].start, 6u);
    EXPECT_EQ(toks[1].end, 7u);
    EXPECT_EQ(toks[2].kind, ContentTokenKind::Other);  // from the second '<' to the first '>'
    EXPECT_EQ(toks[2].start, 7u);
    // The span runs from byte 7 through the first '>' of ">>", so the second '>' becomes token 3
    // on its own.
    EXPECT_EQ(b.substr(toks[2].start, toks[2].end - toks[2].start), "</ActualText (x)>");
    EXPECT_EQ(toks[3].kind, ContentTokenKind::Other);
    EXPECT_EQ(b.substr(toks[3].start, toks[3].end - toks[3].start), ">");
    EXPECT_EQ(toks[4].kind, ContentTokenKind::Bare);
    EXPECT_EQ(toks[4].text, "BDC");
}

// Worked offsets: "(a(b)\)c)" is 9 bytes, because nested parentheses balance and the escaped ')'
// does not close. The comment runs to the newline and yields nothing, and "#41" inside the name
// decodes so the text is "NAme". The unterminated "(open" starts at byte 36 and ends at 41, the
// input's full length.
TEST(ContentLexer, StringsCommentsArraysAndUnterminatedInput) {
    const auto toks = lex("(a(b)\\)c) % note\n[ /N#41me ] 1.5 Tj (open");
    ASSERT_EQ(toks.size(), 7u);
    EXPECT_EQ(toks[0].kind, ContentTokenKind::Other);
    EXPECT_EQ(toks[0].end, 9u);
    EXPECT_EQ(toks[1].kind, ContentTokenKind::OpenArray);
    EXPECT_EQ(toks[2].text, "NAme");
    EXPECT_EQ(toks[3].kind, ContentTokenKind::CloseArray);
    EXPECT_EQ(toks[4].text, "1.5");
    EXPECT_EQ(toks[5].text, "Tj");
    EXPECT_EQ(toks[6].kind, ContentTokenKind::Other);  // unterminated string runs to the end
    EXPECT_EQ(toks[6].end, 41u);
    EXPECT_TRUE(lex("  % only a comment").empty());
}

// A '#' that is not followed by two hex digits is kept as written, both for a non-hex pair and for
// a lone trailing digit.
TEST(ContentLexer, NameDecoding) {
    EXPECT_EQ(vc::decode_pdf_name("A#20B"), "A B");
    EXPECT_EQ(vc::decode_pdf_name("#+A"), std::string(1, '\x0A'));
    EXPECT_EQ(vc::decode_pdf_name("bad#zz"), "bad#zz");
    EXPECT_EQ(vc::decode_pdf_name("end#4"), "end#4");
}

// Image data after ID ends only at an "EI" delimited on both sides, so "xxEIyy" is data. An LZW
// filter sets both has_lzw and has_invalid_pdfa2_filter. In ordinary_content each image is
// replaced by " BI ", and the bytes around it are kept, giving "q " + " BI " + " Q".
TEST(InlineImages, DataEndsAtDelimitedEi) {
    const std::string b = "q BI /F /LZW /W 2 ID xxEIyy EI Q";
    const auto t = vc::tokenize_inline_images(b);
    ASSERT_EQ(t.images.size(), 1u);
    EXPECT_TRUE(t.images[0].has_lzw);
    EXPECT_TRUE(t.images[0].has_invalid_pdfa2_filter);
    EXPECT_EQ(t.ordinary_content(), "q  BI  Q");
}

TEST(InlineImages, DictionaryStates) {
    // Abbreviated keys count like full ones: /I true sets has_interpolate, and the filters AHx and
    // Fl set neither LZW flag. An array color space such as Indexed leaves color_space empty; only
    // a name value is recorded (next case).
    const auto a = vc::tokenize_inline_images("BI /Filter [/AHx /Fl] /I true /CS [/Indexed /DeviceRGB 1 <00>] ID x EI");
    ASSERT_EQ(a.images.size(), 1u);
    EXPECT_FALSE(a.images[0].has_lzw);
    EXPECT_FALSE(a.images[0].has_invalid_pdfa2_filter);
    EXPECT_TRUE(a.images[0].has_interpolate);
    EXPECT_FALSE(a.images[0].color_space.has_value());

    // The rendering intent is recorded as written even when it is not a standard intent, and
    // /Interpolate false leaves the flag unset.
    const auto b = vc::tokenize_inline_images("BI /ColorSpace /DeviceRGB /Intent /Foo /Interpolate false ID x EI");
    ASSERT_EQ(b.images.size(), 1u);
    EXPECT_EQ(b.images[0].color_space, "DeviceRGB");
    EXPECT_EQ(b.images[0].rendering_intent, "Foo");
    EXPECT_FALSE(b.images[0].has_interpolate);

    // BI inside an array starts nothing; a BI without ID leaves the content untouched.
    const std::string in_array = "[ BI /W 1 ID x EI ] TJ";
    const auto c = vc::tokenize_inline_images(in_array);
    EXPECT_TRUE(c.images.empty());
    // When no image is found, ordinary_content is a view of the caller's string. Comparing data()
    // pointers proves no copy was made, so the input must outlive the result.
    EXPECT_EQ(c.ordinary_content().data(), in_array.data());  // the input itself, not a copy
    const auto d = vc::tokenize_inline_images("BI /W 1");
    EXPECT_TRUE(d.images.empty());
    EXPECT_EQ(d.ordinary_content(), "BI /W 1");
    // Data running to the end of the input.
    const auto e = vc::tokenize_inline_images("BI ID abc");
    ASSERT_EQ(e.images.size(), 1u);
    EXPECT_EQ(e.ordinary_content(), " BI ");
}

// Balance rules as these cases fix them. A stray ')' or '>' outside any open construct is
// tolerated. An extra ']' or ">>", or any string, hex string, dictionary or array left open at the
// end, is unbalanced. Brackets inside comments and escaped parentheses do not count.
TEST(ContentBalance, Cases) {
    struct Case {
        const char* bytes;
        bool balanced;
    };
    const Case cases[] = {
        {"", true},
        {"q 1 0 0 1 0 0 cm Q", true},
        {"(a) ) Tj", true},       // a stray ')' is harmless
        {"[1 2] ] TJ", false},    // an extra ']' is not
        {"<< /A 1 >> >>", false},
        {"<< /A 1", false},
        {"(unterminated", false},
        {"<0A1", false},
        {"x <", false},
        {"> q", true},
        {"% [ comment\n q", true},
        {"(a\\) b) Tj", true},
        {"[ << /A [ (x) ] >> ] <41> > [ ] ]", false},
        {"<</A <</B [1]>> >> BDC >> x", false},
    };
    for (const Case& c : cases) {
        // The syntax-limit scan tests balance in its pass, and keeps its findings only when the
        // content is balanced (what it found before stays).
        const std::string with_finding = std::string(c.bytes) + " /" + std::string(130, 'n');
        vc::ContentExecutionSummary s;
        s.overlong_names.emplace_back("earlier", std::nullopt);
        EXPECT_EQ(vc::inspect_balanced_content_syntax_limits(with_finding, "c", std::nullopt, s), c.balanced) << c.bytes;
        EXPECT_EQ(s.overlong_names.size(), c.balanced ? 2u : 1u) << c.bytes;
    }
}

// Only d0 and d1 standing alone as operators become "n". The name /d0, the string (d1) and the
// longer word xd1 are left alone. The result is a string_view, so the buffer it points at (the
// input, or storage) must stay alive while it is used.
TEST(DigitSuffixedOperators, RewrittenToN) {
    std::string storage;
    const std::string b = "0 0 d0 1 0 0 0 10 10 d1 /d0 Tf (d1) Tj xd1";
    const std::string_view out = vc::normalize_digit_suffixed_operators(b, storage);
    EXPECT_EQ(out, "0 0 n 1 0 0 0 10 10 n /d0 Tf (d1) Tj xd1");
    const std::string unchanged = "q Q";
    // With nothing to rewrite, the returned view points at the input itself.
    EXPECT_EQ(vc::normalize_digit_suffixed_operators(unchanged, storage).data(), unchanged.data());

    // d0 reaches the executor as n with its two operands.
    vc::ContentParser parser(out, 256);
    vc::ContentOperation op;
    ASSERT_EQ(parser.next(op), vc::ContentParser::Step::Operation);
    EXPECT_EQ(op.op, "n");
    EXPECT_EQ(op.operand_count, 2u);
}

TEST(OperatorLists, Pdf14AndIntents) {
    for (const char* op : {"\"", "'", "d0", "d1", "BDC", "scn", "EX", "W*"}) EXPECT_TRUE(vc::is_pdf_1_4_operator(op)) << op;
    for (const char* op : {"", "foo", "d2", "BT1", "Tj*"}) EXPECT_FALSE(vc::is_pdf_1_4_operator(op)) << op;
    EXPECT_TRUE(vc::is_standard_rendering_intent("RelativeColorimetric"));
    EXPECT_FALSE(vc::is_standard_rendering_intent("relativecolorimetric"));
}

TEST(SyntaxLimits, LiteralStringLengths) {
    // Builds "(aaa…) Tj" with n bytes inside the string, scans it, and returns the summary. The
    // label and the object id passed in reappear in each finding.
    const auto scan = [](std::size_t n) {
        vc::ContentExecutionSummary s;
        vc::inspect_content_syntax_limits("(" + std::string(n, 'a') + ") Tj", "page 1", vantle::PdfObjectId{5, 0}, s);
        return s;
    };
    // Two thresholds feed two lists. Exactly 65535 bytes trips only the PDF/A-2 list (over 32767),
    // 65536 trips both, and 32767 trips neither.
    auto at_limit = scan(65535);
    EXPECT_TRUE(at_limit.overlong_strings.empty());
    ASSERT_EQ(at_limit.overlong_strings_pdfa_2.size(), 1u);
    EXPECT_EQ(at_limit.overlong_strings_pdfa_2[0].description, "page 1 contains a literal string longer than 32767 bytes");
    auto over = scan(65536);
    ASSERT_EQ(over.overlong_strings.size(), 1u);
    EXPECT_EQ(over.overlong_strings[0].description, "page 1 contains a literal string longer than 65535 bytes");
    EXPECT_EQ(over.overlong_strings[0].object_id, (vantle::PdfObjectId{5, 0}));
    EXPECT_EQ(over.overlong_strings_pdfa_2.size(), 1u);
    EXPECT_TRUE(scan(32767).overlong_strings_pdfa_2.empty());
}

TEST(SyntaxLimits, HexStringsNamesAndDenormals) {
    vc::ContentExecutionSummary a;
    // "0G1" is flagged both as non-hex and as odd. The G counts toward the length, making three
    // characters, while white space does not count, so "<0 1>" holds an even two. "<< /A 1 >>" is
    // a dictionary and is not read as a hex string.
    vc::inspect_content_syntax_limits("<0G1> Tj", "c", std::nullopt, a);
    EXPECT_TRUE(a.has_non_hex_character);
    EXPECT_TRUE(a.has_odd_hex_string);
    vc::ContentExecutionSummary b;
    vc::inspect_content_syntax_limits("<0 1> Tj << /A 1 >> BDC", "c", std::nullopt, b);
    EXPECT_FALSE(b.has_non_hex_character);
    EXPECT_FALSE(b.has_odd_hex_string);

    // Two-character spellings, the usual glyph string, read by a shortcut.
    const struct {
        const char* content;
        bool non_hex, odd;
    } short_strings[] = {
        {"[<0A>-3<ff>] TJ", false, false}, {"[<0G>] TJ", true, false}, {"[<G0>] TJ", true, false},
        {"[< A>] TJ", false, true},        {"[<A >] TJ", false, true}, {"[<0A1>] TJ", false, true},
        {"<0A", false, false},  // unterminated: unbalanced, so nothing is reported
    };
    // The balanced variant reports nothing for the unterminated "<0A". A single digit beside a
    // space, "< A>" or "<A >", is odd, because the space is not counted.
    for (const auto& c : short_strings) {
        vc::ContentExecutionSummary s;
        vc::inspect_balanced_content_syntax_limits(c.content, "c", std::nullopt, s);
        EXPECT_EQ(s.has_non_hex_character, c.non_hex) << c.content;
        EXPECT_EQ(s.has_odd_hex_string, c.odd) << c.content;
    }

    vc::ContentExecutionSummary c;
    // 127 name bytes after the slash are allowed and 128 are flagged. Of the reals, 0.0 is zero
    // and 1e-30 is above the minimum, so only 1e-40 and -2e-45 are reported. Descriptions spell
    // the value as a plain decimal without an exponent.
    vc::inspect_content_syntax_limits("/" + std::string(127, 'n') + " /" + std::string(128, 'n') + " 1e-40 0.0 1e-30 -2e-45 x",
                                      "page 2", std::nullopt, c);
    ASSERT_EQ(c.overlong_names.size(), 1u);
    EXPECT_EQ(c.overlong_names[0].description, "page 2 contains a name of 128 bytes, exceeding the 127-byte limit");
    ASSERT_EQ(c.underflow_reals_pdfa_2.size(), 2u);
    EXPECT_EQ(c.underflow_reals_pdfa_2[0].description,
              "page 2 contains nonzero real value 0.0000000000000000000000000000000000000001 below the PDF/A-2/3 minimum");
    EXPECT_EQ(c.underflow_reals_pdfa_2[1].description,
              "page 2 contains nonzero real value -0." + std::string(44, '0') + "2 below the PDF/A-2/3 minimum");

    // Plain decimals at the edge: 1e-38 (39 characters) is below the minimum, 1e-37 (38) is not,
    // and a long spelling of zero is no finding.
    vc::ContentExecutionSummary d;
    // The four values are 1e-38 (39 characters), 1e-37, a 60-zero negative zero, and 1e-38 again
    // with a leading 0. The first and last are reported, and the first finding's description shows
    // it with a leading "0".
    vc::inspect_content_syntax_limits("." + std::string(37, '0') + "1 ." + std::string(36, '0') + "1 -0." +
                                          std::string(60, '0') + " 0." + std::string(37, '0') + "1",
                                      "p", std::nullopt, d);
    ASSERT_EQ(d.underflow_reals_pdfa_2.size(), 2u);
    EXPECT_EQ(d.underflow_reals_pdfa_2[0].description,
              "p contains nonzero real value 0." + std::string(37, '0') + "1 below the PDF/A-2/3 minimum");
}

// Names and numbers inside dictionaries of content meet the limits like any other: the keys and
// values of BDC/DP property lists (which the lexer alone would hide in a "hexadecimal string"), and
// inline-image dictionaries (which the ordinary content no longer holds; their data never counts).
TEST(SyntaxLimits, DictionariesInContent) {
    // 200 bytes after the slash, well past the 127-byte name limit.
    const std::string long_name = "/" + std::string(200, 'n');
    struct Case {
        const char* what;
        std::string content;
        std::size_t integers, reals, names, underflows;
    };
    const std::vector<Case> cases = {
        {"property-list key", "/P <<" + long_name + " 1>> BDC EMC", 0, 0, 1, 0},
        {"property-list value", "/P <</MCID 0 /X " + long_name + ">> BDC EMC", 0, 0, 1, 0},
        {"nested in a property list", "/P <</A [<</B " + long_name + ">>]>> DP", 0, 0, 1, 0},
        {"denormal in a property list", "/P <</A 1e-40>> DP", 0, 0, 0, 1},
        {"127-byte key, hex value", "/P <</" + std::string(127, 'k') + " <41>>> BDC EMC", 0, 0, 0, 0},
        {"inline width", "BI /W 3000000000 /H 1 ID x EI", 1, 0, 0, 0},
        {"inline key", "BI " + long_name + " 1 ID x EI", 0, 0, 1, 0},
        {"inline decode array", "BI /D [0 40000.0 1e-40] ID x EI", 0, 1, 0, 1},
        {"second inline image", "BI /W 1 ID x EI BI /W -3000000000 ID y EI", 1, 0, 0, 0},
        {"inline data is not content", "BI /W 1 ID 3000000000 " + long_name + " 1e-40 EI", 0, 0, 0, 0},
        {"inline nesting past the limit", "BI /D " + std::string(300, '[') + " 3000000000 ID x EI", 0, 0, 0, 0},
    };
    // Each case runs the whole pipeline and counts the four kinds of finding. Image data after ID
    // never counts. In the last case, 300 opening brackets go past the depth of 256 given to
    // inspect_inline_image_limits, so even the large integer after them is not reported.
    for (const Case& c : cases) {
        vc::ContentExecutionSummary s;
        const auto images = vc::tokenize_inline_images(c.content);
        vc::inspect_content_syntax_limits(images.ordinary_content(), "page 1", std::nullopt, s);
        // The label and object id passed here are what inline-image findings carry, as checked
        // below.
        vc::inspect_inline_image_limits(images, "page 1/inline image", vantle::PdfObjectId{5, 0}, 256, s);
        vc::ContentParser parser(images.ordinary_content(), 256);
        vc::ContentOperation op;
        while (parser.next(op) == vc::ContentParser::Step::Operation)
            vc::emit_operand_findings(op.findings, "page 1/" + op.op, std::nullopt, s);
        EXPECT_EQ(s.out_of_range_integers.size(), c.integers) << c.what;
        EXPECT_EQ(s.out_of_range_reals.size(), c.reals) << c.what;
        EXPECT_EQ(s.overlong_names.size(), c.names) << c.what;
        EXPECT_EQ(s.underflow_reals_pdfa_2.size(), c.underflows) << c.what;
    }

    vc::ContentExecutionSummary s;
    // Only the inline-image check runs here, so every finding comes from the image dictionary: the
    // 3000000000 width and the 200-byte key.
    const std::string content = "q BI /W 3000000000 " + long_name + " 1 ID x EI Q";
    const auto images = vc::tokenize_inline_images(content);
    vc::inspect_inline_image_limits(images, "page 1/inline image", vantle::PdfObjectId{5, 0}, 256, s);
    ASSERT_EQ(s.out_of_range_integers.size(), 1u);
    EXPECT_EQ(s.out_of_range_integers[0].description,
              "page 1/inline image contains integer value 3000000000 outside the PDF/A range");
    EXPECT_EQ(s.out_of_range_integers[0].object_id, (vantle::PdfObjectId{5, 0}));
    ASSERT_EQ(s.overlong_names.size(), 1u);
    EXPECT_EQ(s.overlong_names[0].description,
              "page 1/inline image contains a name of 200 bytes, exceeding the 127-byte limit");
}

TEST(OperandLimits, IntegersRealsStrings) {
    // Parses content and emits each operation's operand findings, labelled "page 3/" plus the
    // operator. The operator is why descriptions name Td, TJ or BDC.
    const auto findings = [](const std::string& content) {
        vc::ContentExecutionSummary s;
        vc::ContentParser parser(content, 256);
        vc::ContentOperation op;
        while (parser.next(op) == vc::ContentParser::Step::Operation)
            vc::emit_operand_findings(op.findings, "page 3/" + op.op, std::nullopt, s);
        return s;
    };
    // Integers must fit 32-bit signed, so 2147483647 and -2147483648 pass. PDF/A-1 reals must stay
    // within ±32767, so 32767.0 passes while 32768.0 is flagged, and it is printed as "32768".
    auto s = findings("2147483648 2147483647 -2147483648 -2147483649 [32768.0 32767.0] -40000.5 Td");
    ASSERT_EQ(s.out_of_range_integers.size(), 2u);
    EXPECT_EQ(s.out_of_range_integers[0].description, "page 3/Td contains integer value 2147483648 outside the PDF/A range");
    EXPECT_EQ(s.out_of_range_integers[1].description, "page 3/Td contains integer value -2147483649 outside the PDF/A range");
    ASSERT_EQ(s.out_of_range_reals.size(), 2u);
    EXPECT_EQ(s.out_of_range_reals[0].description, "page 3/Td contains real value 32768 outside the PDF/A-1 range");
    EXPECT_EQ(s.out_of_range_reals[1].description, "page 3/Td contains real value -40000.5 outside the PDF/A-1 range");

    // Inside a shown array too, next to the spellings that can carry no finding.
    auto shown = findings("[<41>9999.5 1234567890 -123456789 32767.99<42> 3000000000 -.5] TJ");
    ASSERT_EQ(shown.out_of_range_integers.size(), 1u);
    EXPECT_EQ(shown.out_of_range_integers[0].description, "page 3/TJ contains integer value 3000000000 outside the PDF/A range");
    ASSERT_EQ(shown.out_of_range_reals.size(), 1u);
    EXPECT_EQ(shown.out_of_range_reals[0].description, "page 3/TJ contains real value 32767.99 outside the PDF/A-1 range");
    {
        // "1.2.3" is no number: an operator inside the array, which is dropped.
        vc::ContentParser parser("[<41>9999.5 -1 (B)1.2.3] TJ [<41> -7 <4243>] TJ", 8);
        vc::ContentOperation op;
        ASSERT_EQ(parser.next(op), vc::ContentParser::Step::Operation);
        EXPECT_EQ(op.op, "1.2.3");
        EXPECT_EQ(op.operand_count, 0u);
        // An array operand's text is the bytes of its strings, "A" and "BC"; the numbers add
        // nothing.
        vc::ContentParser fine("[<41> -7 +.5 <4243>] TJ", 8);
        ASSERT_EQ(fine.next(op), vc::ContentParser::Step::Operation);
        ASSERT_EQ(op.operands.size(), 1u);
        EXPECT_EQ(op.operands[0].text, "ABC");
    }

    // String length is checked inside a BDC property dictionary as well. 40000 bytes trips only
    // the PDF/A-2 list, while 70000 trips both lists.
    auto t = findings("<</A (" + std::string(40000, 'x') + ")>> BDC (" + std::string(70000, 'y') + ") Tj");
    ASSERT_EQ(t.overlong_strings_pdfa_2.size(), 2u);
    EXPECT_EQ(t.overlong_strings_pdfa_2[0].description, "page 3/BDC contains a string of 40000 bytes");
    ASSERT_EQ(t.overlong_strings.size(), 1u);
    EXPECT_EQ(t.overlong_strings[0].description, "page 3/Tj contains a string of 70000 bytes");

    // PDF/A-2 and -3 hold content reals to the range of objects' reals: 3.403e38 in magnitude.
    const std::string big = "34039" + std::string(34, '0') + ".0";
    auto p2 = findings("[" + big + " 1] 0 d 3402" + std::string(35, '0') + ".5 -" + big + " m [<41> " + big +
                       "] TJ 1" + std::string(400, '0') + ".0 w");
    EXPECT_EQ(p2.out_of_range_reals.size(), 5u);
    // big's integer part printed in full: 34039 and 34 zeros, 39 digits with no fraction.
    const std::string shown_big = "340390000000000000000000000000000000000";
    std::vector<std::string> wide;
    for (const auto& f : p2.out_of_range_reals_pdfa_2) wide.push_back(f.description);
    EXPECT_EQ(wide, (std::vector<std::string>{
                        "page 3/d contains real value " + shown_big + " outside the PDF/A-2/3 range",
                        "page 3/m contains real value -" + shown_big + " outside the PDF/A-2/3 range",
                        "page 3/TJ contains real value " + shown_big + " outside the PDF/A-2/3 range",
                        "page 3/w contains real value inf outside the PDF/A-2/3 range",
                    }));

    // The standalone walk over an operand object gives the same findings.
    vc::ContentExecutionSummary u;
    // An integer of 4000000000 is past the 32-bit range. A real of 1e6 is past the PDF/A-1 range
    // but within the PDF/A-2/3 range.
    vc::collect_content_object_limit_findings(
        *vantle::pdf::make_array({vantle::pdf::make_integer(4000000000LL), vantle::pdf::make_real(1e6)}), "x/TJ",
        std::nullopt, u);
    EXPECT_EQ(u.out_of_range_integers.size(), 1u);
    EXPECT_EQ(u.out_of_range_reals.size(), 1u);
    EXPECT_TRUE(u.out_of_range_reals_pdfa_2.empty());
}

TEST(ContentParser, OperandsAndMalformedContent) {
    // Each next() returns one operation. A nested array is a single TJ operand, and << >> becomes
    // a dictionary operand read through get().
    vc::ContentParser parser("/F1 12 Tf [(a) -20 (b) [(c)]] TJ 1 0 0 RG <</MCID 3>> BDC", 256);
    vc::ContentOperation op;
    ASSERT_EQ(parser.next(op), vc::ContentParser::Step::Operation);
    EXPECT_EQ(op.op, "Tf");
    ASSERT_EQ(op.operands.size(), 2u);
    EXPECT_TRUE(op.operands[0].name_is("F1"));
    EXPECT_EQ(op.operands[1].as_integer(), 12);
    ASSERT_EQ(parser.next(op), vc::ContentParser::Step::Operation);
    EXPECT_EQ(op.op, "TJ");
    ASSERT_EQ(parser.next(op), vc::ContentParser::Step::Operation);
    EXPECT_EQ(op.op, "RG");
    ASSERT_EQ(parser.next(op), vc::ContentParser::Step::Operation);
    ASSERT_TRUE(op.operands[0].is_dictionary());
    EXPECT_EQ(op.operands[0].as_dictionary()->get("MCID")->as_integer(), 3);
    EXPECT_EQ(parser.next(op), vc::ContentParser::Step::End);

    // Twenty nested arrays against a limit of 10 stop with TooDeep. A stray ')' is not an error,
    // so parsing reaches End.
    EXPECT_EQ(vc::validate_content(std::string(20, '[') + std::string(20, ']') + " TJ", 10),
              vc::ContentParser::Step::TooDeep);
    EXPECT_EQ(vc::validate_content("(a) ) Tj", 10), vc::ContentParser::Step::End);
}

// Damage is skipped as a viewer skips it, and the operations after it still run: a delimiter
// that closes nothing is dropped, a dictionary that is no dictionary gives no operand, and an
// operator met inside an open array or dictionary drops what is open and runs with the operands
// before it.
TEST(ContentParser, DamageIsSkippedAndTheRestRuns) {
    struct Case {
        const char* content;
        std::vector<std::pair<std::string, std::size_t>> operations;  // operator and operand count
        vc::ContentParser::Step end;
    };
    using Step = vc::ContentParser::Step;
    // Traces: "<< 1 2 >>" and "<< /A >>" do not pair name keys with values, so BDC sees only /P. A
    // ']' inside a dictionary is dropped, so "/A 1" still forms one. In "<< /A 1 0 0 0 1 k", the
    // operator k drops the open dictionary with its numbers, leaving just /P.
    const Case cases[] = {
        {"] 0 0 0 1 k", {{"k", 4}}, Step::End},
        {"0 0 ] 0 1 k >> 0 g", {{"k", 4}, {"g", 1}}, Step::End},
        {"/P << 1 2 >> BDC EMC", {{"BDC", 1}, {"EMC", 0}}, Step::End},
        {"/P << /A >> BDC", {{"BDC", 1}}, Step::End},
        {"/P << /A ] 1 >> BDC", {{"BDC", 2}}, Step::End},
        {"/P << /A 1 0 0 0 1 k 0 g", {{"k", 1}, {"g", 1}}, Step::End},
        {"[ (a) q Q", {{"q", 0}, {"Q", 0}}, Step::End},
        {"0 g [ (a) (b)", {{"g", 1}}, Step::Malformed},  // an operand left open at the end
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content);
        // A depth of 16 is far more than any case nests.
        vc::ContentParser parser(c.content, 16);
        vc::ContentOperation op;
        std::vector<std::pair<std::string, std::size_t>> seen;
        Step step;
        while ((step = parser.next(op)) == Step::Operation) seen.emplace_back(op.op, op.operand_count);
        EXPECT_EQ(seen, c.operations);
        EXPECT_EQ(step, c.end);
    }
}

TEST(ContentParser, LiteralAndHexStringDecoding) {
    // Escapes as decoded: \n gives a newline and \101 is octal for 'A'. A backslash before CRLF
    // removes the line break, a bare CRLF becomes one "\n", and the unknown \q yields 'q'. The odd
    // hex "<41 4>" gets a trailing 0, giving "A@".
    vc::ContentParser parser("(a\\n\\101\\\r\nb\r\nc\\q) <41 4> Tj", 8);
    vc::ContentOperation op;
    ASSERT_EQ(parser.next(op), vc::ContentParser::Step::Operation);
    ASSERT_EQ(op.operands.size(), 2u);
    EXPECT_EQ(*op.operands[0].as_string(), "a\nAb\ncq");
    EXPECT_EQ(*op.operands[1].as_string(), "A@");
}

TEST(ContentParser, HexadecimalStringSpellings) {
    // White space and other bytes between the digits are skipped; an odd last digit is followed by 0.
    const std::pair<const char*, std::string> cases[] = {
        {"<4142>", "AB"},        {"<41 42>", "AB"},   {"<4 142>", "AB"},     {"<414>", "A@"},
        {"<4G1>", "A"},          {"<>", ""},          {"<6a6B\n6C>", "jkl"}, {"<41", "A"},
        {"<41>", "A"},           {"<4G>", "@"},       {"< 41>", "A"},
    };
    for (const auto& [spelling, bytes] : cases) {
        // " Tj" is appended only to closed spellings. For the unterminated "<41" no operation
        // follows, so the step returned by next() is ignored, and the operand is still expected in
        // op.
        const std::string content = std::string(spelling) + (std::string(spelling).back() == '>' ? " Tj" : "");
        vc::ContentParser parser(content, 8);
        vc::ContentOperation op;
        parser.next(op);
        ASSERT_EQ(op.operands.size(), 1u) << spelling;
        EXPECT_EQ(*op.operands[0].as_string(), bytes) << spelling;
    }
}

TEST(ContentParser, VeryManyOperandsKeepFirstAndLast) {
    std::string content = "/Tag";
    for (int i = 0; i < 10000; ++i) content += " 1";
    content += " /Last BDC";
    vc::ContentParser parser(content, 8);
    vc::ContentOperation op;
    ASSERT_EQ(parser.next(op), vc::ContentParser::Step::Operation);
    // 10002 counts the 10000 ones plus /Tag and /Last, although far fewer operands are kept.
    EXPECT_EQ(op.operand_count, 10002u);
    EXPECT_LT(op.operands.size(), 200u);
    EXPECT_TRUE(op.first()->name_is("Tag"));
    EXPECT_TRUE(op.last()->name_is("Last"));
}

TEST(ContentParser, NumbersReadAsADecimalConversionWould) {
    // Short reals take a fast path; long ones the full conversion. Either gives strtod's double.
    for (const char* text : {"0.1", "-0.0", ".5", "5.", "-.25", "+3.14159", "612.000", "0.30000000000000004",
                             "9007199254740993.5", "123456789012345678901234567890.5", "0.00000000000000000000001234",
                             "1.7976931348623157", "4503599627370495.5"}) {
        const std::string content = std::string(text) + " w";  // the parser views its input
        vc::ContentParser parser(content, 8);
        vc::ContentOperation op;
        ASSERT_EQ(parser.next(op), vc::ContentParser::Step::Operation) << text;
        ASSERT_TRUE(op.operands[0].as_real()) << text;
        // The expected value comes from strtod on the text without a leading '+'. The signbit
        // check requires "-0.0" to parse as negative zero.
        const std::string body = text[0] == '+' ? std::string(text + 1) : std::string(text);
        EXPECT_EQ(*op.operands[0].as_real(), std::strtod(body.c_str(), nullptr)) << text;
        EXPECT_EQ(std::signbit(*op.operands[0].as_real()), text[0] == '-') << text;
    }
    // Integers saturate beyond 64 bits and stay integers; other spellings are operators.
    const std::pair<const char*, std::int64_t> integers[] = {
        {"0", 0},
        {"-17", -17},
        {"9223372036854775807", INT64_MAX},
        {"9223372036854775808", INT64_MAX},
        {"-9223372036854775808", INT64_MIN},
        {"-99999999999999999999999", INT64_MIN},
    };
    for (const auto& [text, value] : integers) {
        const std::string content = std::string(text) + " w";
        vc::ContentParser parser(content, 8);
        vc::ContentOperation op;
        ASSERT_EQ(parser.next(op), vc::ContentParser::Step::Operation) << text;
        EXPECT_EQ(op.operands[0].as_integer(), value) << text;
    }
    // Exponents, hex prefixes, a lone sign or dot, and a doubled sign are not numbers. Each runs
    // as an operator with zero operands.
    for (const char* text : {"1.2.3", "+-1", ".", "-", "1e5", "0x10"}) {
        vc::ContentParser parser(text, 8);
        vc::ContentOperation op;
        ASSERT_EQ(parser.next(op), vc::ContentParser::Step::Operation) << text;
        EXPECT_EQ(op.op, text);
        EXPECT_EQ(op.operand_count, 0u);
    }
}

TEST(ContentParser, ArraysAreHeldByTheBytesTheyShow) {
    // The strings of an array and of the arrays inside it, in order; numbers, names and the
    // strings of a dictionary inside it show nothing.
    vc::ContentParser parser("[(a) -20 [(b) /N << /K (x) >> (c)] () <64>] TJ << /A [(z)] >> BDC", 8);
    vc::ContentOperation op;
    ASSERT_EQ(parser.next(op), vc::ContentParser::Step::Operation);
    ASSERT_EQ(op.operands.size(), 1u);
    EXPECT_TRUE(op.operands[0].is_array());
    EXPECT_EQ(op.operands[0].text, "abcd");
    // Inside a dictionary an array is an object like the rest of the dictionary.
    ASSERT_EQ(parser.next(op), vc::ContentParser::Step::Operation);
    // Inside a dictionary an array stays a pdf::Object array whose elements are read by index.
    const vantle::pdf::Object* a = op.operands[0].as_dictionary()->get("A");
    ASSERT_TRUE(a && a->as_array());
    EXPECT_EQ(*(*a->as_array())[0]->as_string(), "z");
}

TEST(ContentParser, OperandListsAreCutBackAsTheyGrow) {
    // Past 129 operands the list is cut back to the first and the last 64; it then grows again
    // until the next cut. Compared with that rule applied operand by operand.
    for (int n : {128, 129, 130, 131, 194, 195, 200, 1000}) {
        std::string content;
        std::vector<int> model;
        for (int i = 0; i < n; ++i) {
            content += std::to_string(i) + " ";
            model.push_back(i);
            // Mirrors the parser's cut. Once the list holds 130 operands it keeps element 0 and
            // the last 64, 65 in all. It then grows by one per operand: n=194 ends at 129, and
            // n=195 cuts again to 65.
            if (model.size() > 129) model.erase(model.begin() + 1, model.end() - 64);
        }
        content += "w";
        vc::ContentParser parser(content, 8);
        vc::ContentOperation op;
        ASSERT_EQ(parser.next(op), vc::ContentParser::Step::Operation);
        EXPECT_EQ(op.operand_count, static_cast<std::size_t>(n));
        std::vector<int> kept;
        for (const auto& o : op.operands) kept.push_back(static_cast<int>(*o.as_integer()));
        EXPECT_EQ(kept, model) << n;
    }
}
