// The glyph checks over what the content walk showed, on fonts that need no program: Type 3.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content/walk_fixtures.hpp"
#include "vantle/fonts/glyphs.hpp"
#include "vantle/fonts/inspect.hpp"

namespace f = vantle::fonts;
using content_test::PdfBuilder;

namespace {

// Loads the built PDF, walks its content and runs the font inspection with default SafetyLimits. A
// failed stage records a test failure and returns an empty summary, so the calling test fails on
// its expectations instead of reading a missing value.
f::FontEmbeddingSummary run(const PdfBuilder& b) {
    auto loaded = content_test::load(b, {});
    EXPECT_TRUE(loaded.document);
    if (!loaded.document) return {};
    auto walked = content_test::walk(loaded, {});
    EXPECT_TRUE(walked.ok());
    if (!walked.ok()) return {};
    vantle::SafetyLimits limits;
    auto summary = f::inspect({*loaded.document, limits, walked.value()});
    EXPECT_TRUE(summary.ok());
    return summary.ok() ? std::move(summary).value() : f::FontEmbeddingSummary{};
}

// Keeps only the descriptions, in list order, so a test can compare whole messages at once.
std::vector<std::string> texts(const vantle::RuleFailures& list) {
    std::vector<std::string> out;
    for (const auto& r : list) out.push_back(r.description);
    return out;
}

}  // namespace

// Type 3: .notdef by name, a missing glyph procedure (width 0), and the d0 width against /Widths.
TEST(GlyphChecks, Type3CodesByName) {
    PdfBuilder b = content_test::single_page("BT /F1 12 Tf (ABCD) Tj ET", "<< /Font << /F1 5 0 R >> >>");
    // The /Differences map byte 65 to .notdef, 66 to /A, 67 to /C, which has no CharProc, and 68
    // to /D. /Widths gives 66 a width of 600, while procedure 6 declares 500 with d0. Byte 68's
    // 750 agrees with procedure 7.
    b.object(5, "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1 1] /FontMatrix [0.001 0 0 0.001 0 0] "
                "/CharProcs << /A 6 0 R /D 7 0 R >> /Encoding << /Differences [65 /.notdef 66 /A 67 /C 68 /D] >> "
                "/FirstChar 65 /LastChar 68 /Widths [0 600 0 750] /Resources << >> >>");
    b.stream(6, "", "500 0 d0 0 0 1 1 re f");
    // A comment line before d0 must not hide the declared width, so byte 68 gets no width finding.
    b.stream(7, "", "% a comment line\n750 0 d0");
    const f::FontEmbeddingSummary s = run(b);
    EXPECT_EQ(texts(s.notdef_glyphs),
              (std::vector<std::string>{"font object 5 0 references the .notdef glyph for a rendered byte"}));
    EXPECT_EQ(texts(s.missing_type1_glyphs),
              (std::vector<std::string>{"font object 5 0 has no Type3 /CharProcs entry for rendered byte 65",
                                        "font object 5 0 has no Type3 /CharProcs entry for rendered byte 67"}));
    EXPECT_EQ(texts(s.inconsistent_truetype_widths),
              (std::vector<std::string>{
                  "font object 5 0 has rendered Type3 byte 66 width 500.000 in its /CharProc but 600.000 in /Widths"}));
    EXPECT_EQ(s.missing_glyphs_pdfua1.size(), 2u);
}

TEST(GlyphChecks, Type3ProcedureWidth) {
    struct Case {
        const char* procedure;
        std::optional<double> width;
    };
    const std::vector<Case> cases = {
        {"500 0 d0", 500},
        {"0 0 0 0 1000 1000 d1", 0},
        {"% comment\n750 0 d0", 750},
        {"750 0 d1", std::nullopt},
        {"q 1 0 0 1 0 0 cm Q", std::nullopt},
        {"x 0 d0", std::nullopt},
    };
    // Only the first operand of d0 counts, as does the first of a six-operand d1. A d1 with two
    // operands, a procedure without d0 or d1, and a non-numeric operand all give no width.
    for (const Case& c : cases) EXPECT_EQ(f::type3_charproc_width(c.procedure), c.width) << c.procedure;
}

TEST(GlyphChecks, CidSetBits) {
    // Bits are read from the most significant end: 0x80 marks CID 0 only, and CID 15 is the low
    // bit of the second byte.
    EXPECT_TRUE(f::cid_set_contains("\x80", 0));
    EXPECT_FALSE(f::cid_set_contains("\x80", 1));
    EXPECT_FALSE(f::cid_set_contains("\x80", 8));  // no second byte
    EXPECT_TRUE(f::cid_set_contains(std::string("\x00\x01", 2), 15));
}
