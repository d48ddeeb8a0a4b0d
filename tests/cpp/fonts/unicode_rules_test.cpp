/*
 * Tests the font inspection that decides which rendered fonts need a ToUnicode CMap, whether the
 * codes they show are mapped, and which mapped values are reserved or in the Private Use Area; the
 * last tests check which profile reports each finding and under which rule id. Each case builds a
 * one-page PDF through PdfBuilder, with the font as object 5 and its CMap, descriptor, program or
 * structure objects numbered from 6. inspect loads the PDF, walks its content, then inspects the
 * fonts. run flattens the summary's six failure lists into descriptions so that table-driven cases
 * can compare whole lists.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content/walk_fixtures.hpp"
#include "vantle/fonts/inspect.hpp"
#include "vantle/vantle.hpp"

namespace f = vantle::fonts;
using content_test::PdfBuilder;
using vantle::ValidationProfile;

namespace {

// Descriptions from the six summary lists, in the order run fills them; a failed inspection leaves
// all six empty.
struct Lists {
    std::vector<std::string> mappings, type3, pdfa23, values, values_ua, pua;
};

// Keeps only each failure's description, in list order, so expectations compare plain strings and
// also catch duplicates.
std::vector<std::string> texts(const vantle::RuleFailures& list) {
    std::vector<std::string> out;
    for (const auto& r : list) out.push_back(r.description);
    return out;
}

// Load, walk and inspect must run in this order with the same limits, because font inspection
// needs both the loaded document and the walk's result; a load without a document becomes an
// unexpected-object error, and a failed walk returns its own error.
vantle::PdfResult<f::FontEmbeddingSummary> inspect(const PdfBuilder& b, const vantle::SafetyLimits& limits = {}) {
    auto loaded = content_test::load(b, limits);
    if (!loaded.document) return vantle::PdfError::unexpected_object("fixture did not load");
    auto walked = content_test::walk(loaded, limits);
    if (!walked.ok()) return walked.error();
    return f::inspect({*loaded.document, limits, walked.value()});
}

// An inspection error is recorded as a test failure carrying its message, and the empty Lists
// returned then makes the caller's list comparisons fail instead of reading a missing value.
Lists run(const PdfBuilder& b) {
    auto r = inspect(b);
    EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error().to_string());
    if (!r.ok()) return {};
    const f::FontEmbeddingSummary& s = r.value();
    // The brace order fixes the Lists fields: mappings, Type 3 exemptions, PDF/A-2/3 mappings,
    // values, PDF/UA-1 values, then private-use failures.
    return {texts(s.invalid_unicode_mappings), texts(s.unicode_mapping_type3_exemptions),
            texts(s.invalid_unicode_mappings_pdfa23), texts(s.invalid_unicode_values),
            texts(s.invalid_unicode_values_pdfua1), texts(s.unicode_pua_without_actual_text)};
}

// A page (3) whose content (4) shows text with /F1 = font object 5; objects 6+ are the test's.
PdfBuilder page(const std::string& font, const std::string& content = "BT /F1 1 Tf (AB) Tj ET") {
    // The resources bind /F1 to object 5, so the default content "(AB) Tj" shows codes 0x41 and
    // 0x42 in whatever font dictionary is given.
    PdfBuilder b = content_test::single_page(content, "<< /Font << /F1 5 0 R >> >>");
    b.object(5, font);
    return b;
}

// Prefixes a one-byte codespace from 00 to FF, so single-byte codes such as <41> fall inside it;
// the Type 0 cases write a two-byte codespace of their own or none at all.
std::string to_unicode(const std::string& entries) { return "1 begincodespacerange <00> <FF> endcodespacerange " + entries; }

// Every expected description names font object 5 0, because page() always places the font there.
const std::string kMissing = "font object 5 0 does not define a ToUnicode CMap for rendered text";
const std::string kUnmapped = "font object 5 0 has rendered character codes missing from or invalid in its ToUnicode CMap";
const std::string kReserved = "font object 5 0 has a ToUnicode CMap value of U+0000, U+FEFF, or U+FFFE";
const std::string kPua = "font object 5 0 maps rendered text to the Unicode Private Use Area without enclosing /ActualText";

}  // namespace

// Which fonts need a ToUnicode CMap, and what a CMap must give for the codes a font renders.
TEST(UnicodeMapping, RenderedCodes) {
    // /Encoding is left off so cases can append their own; FirstChar 65, LastChar 66 and two
    // widths cover exactly the shown codes A and B.
    const std::string type1 = "/Type /Font /Subtype /Type1 /BaseFont /Custom /FirstChar 65 /LastChar 66 /Widths [1 1] ";
    // The descendant is object 9, which the loop always writes, with descendant_info supplying its
    // /CIDSystemInfo; <00410042> shows the two-byte codes 0x0041 and 0x0042.
    const std::string type0 = "/Type /Font /Subtype /Type0 /BaseFont /Cid /Encoding /Identity-H /DescendantFonts [9 0 R] ";
    struct Case {
        const char* name;
        std::string font;
        std::string cmap;  // object 6 when not empty
        std::vector<std::string> mappings;
        // The loop checks both the values and values_ua lists against this one expectation, so
        // every case here expects PDF/A and PDF/UA-1 value findings to agree.
        std::vector<std::string> values = {};
        std::string content = "BT /F1 1 Tf (AB) Tj ET";
        std::string descendant_info = "";
    };
    const std::vector<Case> cases = {
        {"no ToUnicode", type1, "", {kMissing}},
        {"WinAnsi base without differences is exempt", type1 + "/Encoding /WinAnsiEncoding", "", {}},
        {"MacRoman base without differences is exempt", type1 + "/Encoding << /BaseEncoding /MacRomanEncoding >>", "",
         {}},
        {"differences take the exemption away",
         type1 + "/Encoding << /BaseEncoding /WinAnsiEncoding /Differences [65 /A] >>", "", {kMissing}},
        {"StandardEncoding is no exemption", type1 + "/Encoding /StandardEncoding", "", {kMissing}},
        {"TrueType with WinAnsi is exempt", "/Type /Font /Subtype /TrueType /BaseFont /T /Encoding /WinAnsiEncoding", "",
         {}},
        {"every code mapped", type1 + "/ToUnicode 6 0 R", to_unicode("2 beginbfchar <41> <0041> <42> <0042> endbfchar"),
         {}},
        {"a shown code unmapped", type1 + "/ToUnicode 6 0 R", to_unicode("1 beginbfchar <41> <0041> endbfchar"),
         {kUnmapped}},
        {"an invisible code is not rendered", type1 + "/ToUnicode 6 0 R",
         to_unicode("1 beginbfchar <41> <0041> endbfchar"), {}, {}, "BT /F1 1 Tf (A) Tj 3 Tr (B) Tj ET"},
        {"U+0000 is a value failure, not a mapping failure", type1 + "/ToUnicode 6 0 R",
         to_unicode("2 beginbfchar <41> <0000> <42> <0042> endbfchar"), {}, {kReserved}},
        {"unresolved entry", type1 + "/ToUnicode 99 0 R", "", {"font object 5 0 has an unresolved ToUnicode entry"}},
        {"entry not a stream", type1 + "/ToUnicode /Identity-H", "",
         {"font object 5 0 has a ToUnicode entry that is not a CMap stream"}},
        {"malformed CMap", type1 + "/ToUnicode 6 0 R", "1 beginbfchar <41> <D800> endbfchar",
         {"font object 5 0 has a malformed ToUnicode CMap"}},
        {"tokens run together", type1 + "/ToUnicode 6 0 R", "2 beginbfchar <41><0041><42><0042> endbfchar", {}},
        {"Type 0 of a CJK collection is exempt", type0, "", {}, {}, "BT /F1 1 Tf <00410042> Tj ET",
         "/CIDSystemInfo << /Registry (Adobe) /Ordering (Japan1) /Supplement 4 >>"},
        {"Type 0 of the Identity ordering is not", type0, "", {kMissing}, {}, "BT /F1 1 Tf <00410042> Tj ET",
         "/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >>"},
        {"Type 0 codes go through its CMap", type0 + "/ToUnicode 6 0 R",
         "1 begincodespacerange <0000> <FFFF> endcodespacerange 1 beginbfchar <0041> <0041> endbfchar", {kUnmapped},
         {}, "BT /F1 1 Tf <00410042> Tj ET"},
        {"Type 0 codes all mapped", type0 + "/ToUnicode 6 0 R",
         "1 beginbfrange <0041> <0042> <0041> endbfrange", {}, {}, "BT /F1 1 Tf <00410042> Tj ET"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PdfBuilder b = page("<< " + c.font + " >>", c.content);
        // The CMap stream is written only when the case gives one; the "unresolved entry" case
        // points at object 99, which is never written.
        if (!c.cmap.empty()) b.stream(6, "", c.cmap);
        // Object 9 is written for every case, including Type 1 fonts that never refer to it, so
        // Type 0 cases need no setup of their own.
        b.object(9, "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Cid " + c.descendant_info + " >>");
        Lists r = run(b);
        EXPECT_EQ(r.mappings, c.mappings);
        EXPECT_EQ(r.values, c.values);
        EXPECT_EQ(r.values_ua, c.values);
        // None of these fonts is Type 3, so the Type 3 exemption list must stay empty.
        EXPECT_TRUE(r.type3.empty());
    }
}

// Type 1 fonts whose glyph names are standard or Symbol names need no ToUnicode CMap. The built-in
// encoding of an embedded program is consulted only when the font's encoding names no glyph.
TEST(UnicodeMapping, Type1GlyphNameExemptions) {
    // /FontDescriptor points at object 7, which the loop writes with /FontFile 8 and an optional
    // /CharSet.
    const std::string base = "/Type /Font /Subtype /Type1 /BaseFont /Custom /FirstChar 65 /LastChar 66 /Widths [1 1] "
                             "/FontDescriptor 7 0 R ";
    struct Case {
        const char* name;
        std::string encoding;
        std::string charset;  // descriptor /CharSet, empty for none
        bool exempt;
    };
    const std::vector<Case> cases = {
        {"CharSet of StandardEncoding names", "/Encoding /StandardEncoding", "(/A/B/quoteright)", true},
        {"CharSet with a name outside StandardEncoding", "/Encoding /StandardEncoding", "(/A/B/uni0041)", false},
        {"CharSet of Symbol names", "", "(/alpha/beta/space)", true},
        {"no CharSet, shown names are Symbol names", "/Encoding << /Differences [65 /alpha /beta] >>", "", true},
        {"no CharSet, a shown name is not", "/Encoding << /Differences [65 /alpha /B] >>", "", false},
        // No name from the encoding and none from the program: nothing to judge, not exempt.
        {"no CharSet, no names", "/Encoding /StandardEncoding", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PdfBuilder b = page("<< " + base + c.encoding + " >>");
        b.object(7, "<< /Type /FontDescriptor /FontName /Custom /FontFile 8 0 R" +
                        (c.charset.empty() ? std::string() : " /CharSet " + c.charset) + " >>");
        // The program sets its encoding to StandardEncoding and its eexec part is only "00", so it
        // gives the shown bytes no glyph names of its own; in the last case neither encoding nor
        // program names a glyph.
        b.stream(8, "", "%!PS-AdobeFont-1.0: Custom\n/Encoding StandardEncoding def\ncurrentfile eexec\n00");
        Lists r = run(b);
        // An exempt font produces no mapping failure; any other produces exactly one kMissing.
        EXPECT_EQ(r.mappings, c.exempt ? std::vector<std::string>{} : std::vector<std::string>{kMissing});
    }
}

// A Type 3 font whose /Differences names carry its text is excused by PDF/A-2 and -3 only.
TEST(UnicodeMapping, Type3Differences) {
    // /CharProcs is empty; FirstChar 65 and LastChar 66 cover the shown codes A and B.
    const std::string type3 = "/Type /Font /Subtype /Type3 /FontBBox [0 0 1 1] /FontMatrix [1 0 0 1 0 0] "
                              "/CharProcs << >> /FirstChar 65 /LastChar 66 /Widths [1 1] ";
    {
        // With /a and /b named, the same kMissing lands in both the general list and the Type 3
        // exemption list, while the PDF/A-2/3 list stays empty: the finding is recorded as excused
        // there.
        Lists r = run(page("<< " + type3 + "/Encoding << /Differences [65 /a /b] >> >>"));
        EXPECT_EQ(r.mappings, std::vector<std::string>{kMissing});
        EXPECT_EQ(r.type3, std::vector<std::string>{kMissing});
        EXPECT_TRUE(r.pdfa23.empty());
    }
    {
        // A WinAnsi base encoding exempts a Type 3 font, as it does Type 1 and TrueType fonts.
        Lists r = run(page("<< " + type3 + "/Encoding /WinAnsiEncoding >>"));
        EXPECT_TRUE(r.mappings.empty());
    }
    {
        // Glyph names that say nothing of the text (and a /Differences without names) give no excuse;
        // uniXXXX names do.
        for (const std::string differences : {"[97 /square /triangle]", "[97 /a /g12]", "[97]"}) {
            SCOPED_TRACE(differences);
            Lists r = run(page("<< " + type3 + "/Encoding << /Differences " + differences + " >> >>"));
            EXPECT_TRUE(r.type3.empty());
            EXPECT_EQ(r.pdfa23, std::vector<std::string>{kMissing});
        }
        // uniXXXX and uXXXXX names both count as naming the text.
        Lists r = run(page("<< " + type3 + "/Encoding << /Differences [65 /uni0041 /u1F600] >> >>"));
        EXPECT_TRUE(r.pdfa23.empty());
    }
    {
        // An /Encoding dictionary without /Differences gives no excuse.
        Lists r = run(page("<< " + type3 + "/Encoding << /BaseEncoding /StandardEncoding >> >>"));
        EXPECT_EQ(r.mappings, std::vector<std::string>{kMissing});
        EXPECT_TRUE(r.type3.empty());
        EXPECT_EQ(r.pdfa23, std::vector<std::string>{kMissing});
    }
}

// Fonts without visible text are checked for reserved values only, for PDF/UA-1.
TEST(UnicodeMapping, InvisibleFontValues) {
    // Helvetica with a ToUnicode CMap at object 6; 3 Tr below sets render mode 3, so the shown "A"
    // is invisible.
    const std::string font = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /ToUnicode 6 0 R >>";
    {
        PdfBuilder b = page(font, "BT /F1 1 Tf 3 Tr (A) Tj ET");
        b.stream(6, "", to_unicode("1 beginbfchar <41> <FFFE> endbfchar"));
        Lists r = run(b);
        EXPECT_TRUE(r.values.empty());
        // U+FFFE is reported only in the PDF/UA-1 list; the PDF/A value list and the mapping list
        // stay empty because no code is visibly rendered.
        EXPECT_EQ(r.values_ua, std::vector<std::string>{kReserved});
        EXPECT_TRUE(r.mappings.empty());
    }
    {
        PdfBuilder b = page(font, "BT /F1 1 Tf 3 Tr (A) Tj ET");
        // No codespace and a lone surrogate D800, which a visible font reports as a malformed
        // CMap; with only invisible text, neither the PDF/UA-1 value list nor the mapping list
        // records it.
        b.stream(6, "", "1 beginbfchar <41> <D800> endbfchar");
        Lists r = run(b);
        EXPECT_TRUE(r.values_ua.empty());
        EXPECT_TRUE(r.mappings.empty());
    }
}

// Private Use Area text needs /ActualText from enclosing marked content or from the structure
// element that owns the marked content on that page.
TEST(UnicodeMapping, PrivateUseActualText) {
    const std::string font = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /ToUnicode 6 0 R >>";
    // /K 0 makes the element own MCID 0; /P points at object 20, which this test never writes.
    const std::string element = "/S /Span /P 20 0 R /K 0";
    struct Case {
        const char* name;
        std::string content;
        std::string structure;  // object 21 when not empty
        bool fails;
    };
    const std::vector<Case> cases = {
        {"no ActualText", "BT /F1 1 Tf (A) Tj ET", "", true},
        {"invisible text still counts", "BT /F1 1 Tf 3 Tr (A) Tj ET", "", true},
        {"not a private-use value", "BT /F1 1 Tf (B) Tj ET", "", false},
        {"enclosing ActualText", "/Span << /ActualText (x) >> BDC BT /F1 1 Tf (A) Tj ET EMC", "", false},
        {"ActualText two levels out", "/Span << /ActualText (x) >> BDC /P << /MCID 0 >> BDC BT /F1 1 Tf (A) Tj ET EMC EMC",
         "", false},
        {"structure element with ActualText", "/Span << /MCID 0 >> BDC BT /F1 1 Tf (A) Tj ET EMC",
         "<< /Type /StructElem " + element + " /Pg 3 0 R /ActualText (x) >>", false},
        {"marked-content reference in /K", "/Span << /MCID 0 >> BDC BT /F1 1 Tf (A) Tj ET EMC",
         "<< /Type /StructElem /S /Span /P 20 0 R /K [<< /Type /MCR /MCID 0 >>] /Pg 3 0 R /ActualText (x) >>", false},
        {"element on another page", "/Span << /MCID 0 >> BDC BT /F1 1 Tf (A) Tj ET EMC",
         "<< /Type /StructElem " + element + " /Pg 30 0 R /ActualText (x) >>", true},
        {"element without /Type", "/Span << /MCID 0 >> BDC BT /F1 1 Tf (A) Tj ET EMC",
         "<< " + element + " /Pg 3 0 R /ActualText (x) >>", true},
        {"ActualText by reference", "/Span << /MCID 0 >> BDC BT /F1 1 Tf (A) Tj ET EMC",
         "<< /Type /StructElem " + element + " /Pg 3 0 R /ActualText 22 0 R >>", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PdfBuilder b = page(font, c.content);
        // Code A maps to U+E000 in the Private Use Area and B to U+0042, so only cases that show A
        // can fail.
        b.stream(6, "", to_unicode("2 beginbfchar <41> <E000> <42> <0042> endbfchar"));
        if (!c.structure.empty()) b.object(21, c.structure);
        // Object 22 holds the string for the by-reference /ActualText case, which still fails;
        // object 30 is the other page that the "element on another page" case points /Pg at.
        b.object(22, "(x)");
        b.object(30, "<< /Type /Page >>");
        Lists r = run(b);
        EXPECT_EQ(r.pua, c.fails ? std::vector<std::string>{kPua} : std::vector<std::string>{});
    }
}

// A ToUnicode CMap that expands past the mapping limit ends the inspection; one whose single range
// asks for a 1 MiB value is malformed and reported at once.
TEST(UnicodeMapping, HugeToUnicode) {
    const std::string font = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /ToUnicode 6 0 R >>";
    {
        PdfBuilder b = page(font);
        // Codes 0000 to FFFF span 65536 entries (0xFFFF - 0x0000 + 1), far past the limit of 1000
        // set below; the error reports that full count.
        b.stream(6, "", "1 beginbfrange <0000> <FFFF> <0041> endbfrange");
        vantle::SafetyLimits limits;
        limits.max_unicode_cmap_mappings = 1000;
        auto r = inspect(b, limits);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().kind, vantle::PdfErrorKind::UnicodeCmapMappingLimit);
        EXPECT_EQ(r.error().actual, 65536u);
    }
    {
        // Every one-byte code onto a 1 MiB value: the range is kept once, never expanded.
        std::string value;
        // 2^18 copies of four hex digits give a destination of 1,048,576 hex digits, all mapped
        // from the 256 one-byte codes 00 to FF.
        for (int i = 0; i < (1 << 18); ++i) value += "0041";
        PdfBuilder b = page(font);
        b.stream(6, "", "1 beginbfrange <00> <FF> <" + value + "> endbfrange");
        // With the default limits run must succeed, and the mapping list stays empty for the shown
        // codes.
        Lists r = run(b);
        EXPECT_TRUE(r.mappings.empty());
    }
}

// The rows: which profile reports which list, under which identifier.
TEST(UnicodeMapping, RowsPerProfile) {
    // Font 5 is Type 3 with /Differences names /a and /b. Font 6, written below, is Helvetica with
    // CMap object 7.
    const std::string type3 = "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1 1] /FontMatrix [1 0 0 1 0 0] "
                              "/CharProcs << >> /FirstChar 65 /LastChar 66 /Widths [1 1] "
                              "/Encoding << /Differences [65 /a /b] >> >>";
    PdfBuilder b = content_test::single_page("BT /F1 1 Tf (A) Tj /F2 1 Tf (A) Tj ET",
                                             "<< /Font << /F1 5 0 R /F2 6 0 R >> >>");
    b.object(5, type3);
    b.object(6, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /ToUnicode 7 0 R >>");
    // Two bfchar blocks with no codespace: A maps to U+E000 in the Private Use Area and B to
    // U+0000. The content shows A in both fonts.
    b.stream(7, "", "1 beginbfchar <41> <E000> endbfchar 1 beginbfchar <42> <0000> endbfchar");
    // Keeps only rule ids containing "UNICODE", in report order, so the expectations below also
    // fix that order.
    auto ids = [&](ValidationProfile profile) {
        vantle::ValidationOptions options;
        options.profile = profile;
        auto r = vantle::validate_pdf_bytes(b.build(), options);
        EXPECT_TRUE(r.ok());
        std::vector<std::string> out;
        if (!r.ok()) return out;
        for (const auto& f : r.value().failures)
            if (f.rule_id.find("UNICODE") != std::string::npos) out.push_back(f.rule_id);
        return out;
    };
    // PDF/A-1b and PDF/A-2b report none of these rows; PDF/A-1a reports the missing mapping of
    // font 5.
    EXPECT_EQ(ids(ValidationProfile::PdfA1b), std::vector<std::string>{});
    EXPECT_EQ(ids(ValidationProfile::PdfA1a), std::vector<std::string>{"PDFA1A-UNICODE-MAPPING-001"});
    EXPECT_EQ(ids(ValidationProfile::PdfA2b), std::vector<std::string>{});
    // Font 5 lacks a ToUnicode CMap (excused in parts 2 and 3); font 6 maps to U+0000 and to the
    // Private Use Area.
    EXPECT_EQ(ids(ValidationProfile::PdfA2u), std::vector<std::string>{"PDFA2U-UNICODE-VALUE-001"});
    EXPECT_EQ(ids(ValidationProfile::PdfA2a),
              (std::vector<std::string>{"PDFA2A-UNICODE-PUA-ACTUALTEXT-001", "PDFA2A-UNICODE-VALUE-001"}));
    EXPECT_EQ(ids(ValidationProfile::PdfA3a),
              (std::vector<std::string>{"PDFA3A-UNICODE-PUA-ACTUALTEXT-001", "PDFA3A-UNICODE-VALUE-001"}));
    // PDF/UA-1 reports mapping and value rows under its own font ids, and no private-use row here.
    EXPECT_EQ(ids(ValidationProfile::PdfUa1),
              (std::vector<std::string>{"PDFUA1-FONT-UNICODE-MAPPING-001", "PDFUA1-FONT-UNICODE-VALUE-001"}));
}

// The names a Type 1 program's built-in encoding gives the shown bytes decide when the font's
// encoding names none.
TEST(UnicodeMapping, Type1BuiltInEncodingExemption) {
    // /Encoding /StandardEncoding gives A and B their standard names, yet the built-in encoding's
    // Symbol names alpha and beta are what make this font exempt.
    PdfBuilder b = page("<< /Type /Font /Subtype /Type1 /BaseFont /Custom /FirstChar 65 /LastChar 66 /Widths [1 1] "
                        "/Encoding /StandardEncoding /FontDescriptor 7 0 R >>");
    b.object(7, "<< /Type /FontDescriptor /FontName /Custom /FontFile 8 0 R >>");
    // The built-in encoding fills all 256 slots with .notdef, then puts alpha at 65 and beta at
    // 66, the two codes the default content shows.
    b.stream(8, "", "%!PS-AdobeFont-1.0: Custom\n/Encoding 256 array 0 1 255 {1 index exch /.notdef put} for\n"
                    "dup 65 /alpha put\ndup 66 /beta put\nreadonly def\ncurrentfile eexec\n00");
    EXPECT_TRUE(run(b).mappings.empty());
}
