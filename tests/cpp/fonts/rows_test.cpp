#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "content/walk_fixtures.hpp"
#include "vantle/vantle.hpp"

using content_test::PdfBuilder;
using vantle::ValidationProfile;

namespace {

std::vector<std::string> rule_ids(const vantle::ValidationReport& report) {
    std::vector<std::string> out;
    for (const auto& f : report.failures)
        if (f.rule_id.find("FONT") != std::string::npos || f.rule_id.find("CMAP") != std::string::npos ||
            f.rule_id.find("TYPE0") != std::string::npos)
            out.push_back(f.rule_id);
    return out;
}

vantle::ValidationReport validate(const PdfBuilder& b, ValidationProfile profile) {
    vantle::ValidationOptions options;
    options.profile = profile;
    auto r = vantle::validate_pdf_bytes(b.build(), options);
    EXPECT_TRUE(r.ok());
    return r.ok() ? std::move(r).value() : vantle::ValidationReport{};
}

// Three indirect fonts (one with a program), one direct font, one font dictionary never used.
PdfBuilder sample() {
    PdfBuilder b = content_test::single_page("BT /F1 1 Tf (A) Tj /F2 1 Tf (A) Tj /F3 1 Tf <0001> Tj /D 1 Tf (A) Tj ET",
                                             "<< /Font << /F1 5 0 R /F2 6 0 R /F3 9 0 R /D << /Type /Font "
                                             "/Subtype /Type1 /BaseFont /Courier >> >> >>");
    b.object(5, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    b.object(6, "<< /Type /Font /Subtype /Type1 /BaseFont /Custom /FirstChar 65 /LastChar 65 /Widths [1] "
                "/FontDescriptor 7 0 R >>");
    b.object(7, "<< /Type /FontDescriptor /FontName /Custom /FontFile 8 0 R >>");
    b.stream(8, "", "%!PS-AdobeFont-1.0: Custom\ncurrentfile eexec\n00");
    b.object(9, "<< /Type /Font /Subtype /Type0 /BaseFont /Cid /Encoding /KSCpc-EUC-H /DescendantFonts [10 0 R] >>");
    b.object(10, "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Cid "
                 "/CIDSystemInfo << /Registry (Adobe) /Ordering (Korea1) /Supplement 0 >> >>");
    b.object(11, "<< /Type /Font /Subtype /Type1 /BaseFont /Unused >>");
    return b;
}

}  // namespace

TEST(FontRows, CountsAndProfiles) {
    const PdfBuilder b = sample();
    const auto a1 = validate(b, ValidationProfile::PdfA1b);
    // Five indirect font dictionaries; only object 6's descriptor names a program.
    EXPECT_EQ(a1.document.fonts.total, 5u);
    EXPECT_EQ(a1.document.fonts.embedded, 1u);
    // PDF/A-1 reports a Table 118 name other than Identity as a CMap that is not embedded.
    EXPECT_EQ(rule_ids(a1), (std::vector<std::string>{"PDFA1B-CMAP-EMBEDDING-001", "PDFA1B-FONT-EMBEDDING-001"}));
    const auto embedding = std::find_if(a1.failures.begin(), a1.failures.end(),
                                        [](const auto& f) { return f.rule_id == "PDFA1B-FONT-EMBEDDING-001"; });
    ASSERT_NE(embedding, a1.failures.end());
    EXPECT_EQ(embedding->message, "font program is not embedded for font object 5 0");
    EXPECT_FALSE(embedding->object_id.has_value());  // three fonts disagree

    const auto a2 = validate(b, ValidationProfile::PdfA2b);
    EXPECT_EQ(rule_ids(a2), (std::vector<std::string>{"PDFA2B-FONT-EMBEDDING-001"}));

    const auto ua = validate(b, ValidationProfile::PdfUa1);
    // PDF/UA-1 also asks every font but the Korean one (an Adobe CJK collection) for a ToUnicode CMap,
    // and object 6's program, whose encrypted part holds no charstrings, has none of the glyphs shown.
    EXPECT_EQ(rule_ids(ua), (std::vector<std::string>{"PDFUA1-FONT-EMBEDDING-001", "PDFUA1-FONT-GLYPH-PRESENCE-001",
                                                      "PDFUA1-FONT-UNICODE-MAPPING-001"}));
    const auto ua_embedding = std::find_if(ua.failures.begin(), ua.failures.end(),
                                           [](const auto& f) { return f.rule_id == "PDFUA1-FONT-EMBEDDING-001"; });
    EXPECT_EQ(ua_embedding->message, "font object 5 0");

}
