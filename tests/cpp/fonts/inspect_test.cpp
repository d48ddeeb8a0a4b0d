/*
 * Tests the font inspection that runs after the content walk. Each test builds a small PDF with
 * PdfBuilder, loads and walks it, and passes the walk result to f::inspect. It then checks the
 * rule failure lists in FontEmbeddingSummary and the per-font FontRecord entries in FontInventory.
 * The tests cover embedding per font type, font dictionary entries, every place a font can be met,
 * composite fonts and their CMaps, decode limits, the text shown per font, and whether shared
 * objects are read only once, measured through the FontWork counters.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "content/walk_fixtures.hpp"
#include "fonts/program_fixtures.hpp"
#include "vantle/fonts/inspect.hpp"

namespace f = vantle::fonts;
using content_test::PdfBuilder;

namespace vantle::fonts {
// Gives gtest a readable form of the FontWork counters when EXPECT_EQ on two FontWork values
// fails. It lives in the type's own namespace so that argument-dependent lookup finds it.
void PrintTo(const FontWork& w, std::ostream* os) {
    *os << "{reader_opens " << w.reader_opens << ", programs_read " << w.programs_read << ", shared_readings "
        << w.shared_readings << "}";
}
}  // namespace vantle::fonts

namespace {

// A minimal Type 1 program: an Adobe font header followed by an eexec section. The embedding cases
// count this as an embedded program.
const char* kType1Program = "%!PS-AdobeFont-1.0: Test 001\n/FontName /Test def\ncurrentfile eexec\n0000000000\n";

// Holds both outputs of one inspection, because tests check rule failures and font records
// together.
struct Inspected {
    f::FontEmbeddingSummary summary;
    f::FontInventory inventory;
};

// One page showing text with font /F1 (and /F2 when given) out of `fonts`, plus extra objects.
Inspected run(const PdfBuilder& b, const vantle::SafetyLimits& limits = {}, f::FontWork* work = nullptr) {
    // If the load fails, the empty result is returned without a test failure here. Callers then
    // catch it through their expectations on the inventory or the summary.
    Inspected out;
    auto loaded = content_test::load(b, limits);
    if (!loaded.document) return out;
    auto walked = content_test::walk(loaded, limits);
    EXPECT_TRUE(walked.ok());
    if (!walked.ok()) return out;
    // The inventory and the optional FontWork counters are filled through pointers. A null work
    // pointer means the work is not counted.
    auto summary = f::inspect({*loaded.document, limits, walked.value()}, &out.inventory, work);
    // On failure, the inspection error is printed so the failing stage can be seen.
    EXPECT_TRUE(summary.ok()) << (summary.ok() ? "" : summary.error().to_string());
    if (summary.ok()) out.summary = std::move(summary).value();
    return out;
}

// The font goes to object 5 under the name /F1. The default content shows the bytes "AB" with it.
PdfBuilder page_with_font(const std::string& font_body, const std::string& content = "BT /F1 12 Tf (AB) Tj ET") {
    PdfBuilder b = content_test::single_page(content, "<< /Font << /F1 5 0 R >> >>");
    b.object(5, font_body);
    return b;
}

std::vector<std::string> texts(const vantle::RuleFailures& list) {
    std::vector<std::string> out;
    for (const auto& r : list) out.push_back(r.description);
    return out;
}

}  // namespace

// Embedding per font type: the program must be there and be what its key says.
TEST(FontInventory, EmbeddingPerFontType) {
    struct Case {
        const char* name;
        std::string font;
        std::string file_key;  // empty: no descriptor
        std::string file_dict;
        std::string file_data;
        bool embedded;
    };
    // Gives the simple fonts a /Widths array sized for 66 - 65 + 1 = 2 codes, so the width rule
    // has nothing to report in these cases.
    const std::string widths = " /FirstChar 65 /LastChar 66 /Widths [500 500]";
    const std::vector<Case> cases = {
        {"type1 not embedded", "/Subtype /Type1 /BaseFont /Custom" + widths, "", "", "", false},
        {"type1 embedded", "/Subtype /Type1 /BaseFont /Custom" + widths, "FontFile", "", kType1Program, true},
        {"type1 FontType1 header", "/Subtype /Type1 /BaseFont /Custom" + widths, "FontFile", "",
         "%!FontType1-1.0: Test\ncurrentfile eexec\n00", true},
        {"type1 pfb segments", "/Subtype /Type1 /BaseFont /Custom" + widths, "FontFile", "",
         std::string("\x80\x01\x10\x00\x00\x00%!PS\x80\x02\x00\x00", 14), true},
        {"type1 without eexec", "/Subtype /Type1 /BaseFont /Custom" + widths, "FontFile", "",
         "%!PS-AdobeFont-1.0: Test\n", false},
        {"type1 wrong header", "/Subtype /Type1 /BaseFont /Custom" + widths, "FontFile", "", "%!PS-Other eexec", false},
        {"truetype garbage program", "/Subtype /TrueType /BaseFont /Custom" + widths, "FontFile2", "",
         "not an sfnt at all", false},
        {"bare cff garbage", "/Subtype /Type1 /BaseFont /Custom" + widths, "FontFile3", "/Subtype /Type1C",
         "not a cff", false},
        {"standard 14 not embedded", "/Subtype /Type1 /BaseFont /Helvetica", "", "", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string descriptor;
        // /FontDescriptor 6 0 R is added only when a file key is given. The descriptor then points
        // at stream 7 through that key, with the case's stream dictionary and data.
        PdfBuilder b = page_with_font("<< /Type /Font " + c.font +
                                      (c.file_key.empty() ? std::string() : " /FontDescriptor 6 0 R") + " >>");
        if (!c.file_key.empty()) {
            b.object(6, "<< /Type /FontDescriptor /FontName /Custom /" + c.file_key + " 7 0 R >>");
            b.stream(7, c.file_dict, c.file_data);
        }
        Inspected r = run(b);
        ASSERT_EQ(r.inventory.fonts.size(), 1u);
        // Exactly one font is recorded per case, whether or not its program passes the checks.
        EXPECT_EQ(r.inventory.fonts.begin()->second.embedded, c.embedded);
        // A program that is missing or fails its type check gives exactly one failure, described
        // by the font's object. The standard 14 Helvetica with no program counts the same way.
        EXPECT_EQ(texts(r.summary.failures), c.embedded ? std::vector<std::string>{}
                                                        : std::vector<std::string>{"font object 5 0"});
        if (!c.embedded) {
            // An indirect font's failure carries its object id, so the report can point at the
            // object.
            EXPECT_EQ(r.summary.failures.front().object_id, (vantle::PdfObjectId{5, 0}));
        }
    }
}

// Dictionary entries: /Type, /BaseFont, widths (standard 14 exempt only under their exact names),
// and the font-file subtype.
TEST(FontInventory, DictionaryRows) {
    {
        // Under its exact standard 14 name, Helvetica is exempt from the width entries, so no
        // /Widths or /FirstChar failure is reported.
        Inspected r = run(page_with_font("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"));
        EXPECT_TRUE(r.summary.invalid_widths.empty());
        EXPECT_TRUE(r.summary.invalid_first_chars.empty());
    }
    {
        // With a subset prefix the name is no longer exact, so the missing /FirstChar, /LastChar
        // and /Widths are each reported once.
        Inspected r = run(page_with_font("<< /Type /Font /Subtype /Type1 /BaseFont /ABCDEF+Helvetica >>"));
        EXPECT_EQ(texts(r.summary.invalid_first_chars), std::vector<std::string>{"font object 5 0 has a missing or invalid /FirstChar"});
        EXPECT_EQ(r.summary.invalid_last_chars.size(), 1u);
        EXPECT_EQ(texts(r.summary.invalid_widths),
                  std::vector<std::string>{"font object 5 0 has a missing /Widths array or a size different from "
                                           "/LastChar - /FirstChar + 1"});
    }
    {
        // Wrong /Type, no /BaseFont, widths one short.
        Inspected r = run(page_with_font("<< /Type /Fnt /Subtype /TrueType /FirstChar 65 /LastChar 67 /Widths [1 2] >>"));
        // /Fnt is reported as a wrong /Type. The missing /BaseFont is reported. Two widths for 67
        // - 65 + 1 = 3 codes give one width failure. /FirstChar is present and valid, so it is not
        // reported.
        EXPECT_EQ(texts(r.summary.invalid_types),
                  std::vector<std::string>{"font object 5 0 has a missing or invalid /Type instead of /Font"});
        EXPECT_EQ(texts(r.summary.invalid_base_fonts),
                  std::vector<std::string>{"font object 5 0 has a missing or invalid /BaseFont"});
        EXPECT_EQ(r.summary.invalid_widths.size(), 1u);
        EXPECT_TRUE(r.summary.invalid_first_chars.empty());
    }
    {
        // Overflowing LastChar - FirstChar is a width failure, not a crash.
        Inspected r = run(page_with_font("<< /Type /Font /Subtype /Type3 /FirstChar -9223372036854775807 "
                                   "/LastChar 9223372036854775807 /Widths [] >>"));
        // LastChar - FirstChar is about 1.8e19, which overflows a signed 64-bit value. The
        // expected outcome is a single width failure, with the inspection still completing.
        EXPECT_EQ(r.summary.invalid_widths.size(), 1u);
        EXPECT_TRUE(r.summary.invalid_base_fonts.empty());  // Type 3 needs no /BaseFont
        EXPECT_TRUE(r.summary.failures.empty());           // nor an embedded program
    }
    {
        // /Subtype /Type2 or none: not a font this family checks or counts.
        Inspected r = run(page_with_font("<< /Type /Font /Subtype /Type2 >>"));
        // A font with an unrecognised subtype gets no record, so it cannot show up in any font
        // rule.
        EXPECT_TRUE(r.inventory.fonts.empty());
        EXPECT_TRUE(r.summary.invalid_base_fonts.empty());
    }
    // Each case gives a /FontFile3 stream subtype and says whether it is reported on the PDF/A-1
    // list and on the PDF/A-2 list.
    struct FileCase {
        const char* subtype;
        bool pdfa1;
        bool pdfa2;
    };
    // /OpenType is reported on the PDF/A-1 list only, /Type1C on neither list, and an unknown
    // subtype on both.
    for (const FileCase& c : {FileCase{"OpenType", true, false}, FileCase{"Type1C", false, false},
                              FileCase{"Bogus", true, true}}) {
        SCOPED_TRACE(c.subtype);
        PdfBuilder b = page_with_font(
            "<< /Type /Font /Subtype /Type1 /BaseFont /Custom /FirstChar 65 /LastChar 65 /Widths [1] "
            "/FontDescriptor 6 0 R >>");
        b.object(6, "<< /Type /FontDescriptor /FontFile3 7 0 R >>");
        b.stream(7, std::string("/Subtype /") + c.subtype, "x");
        Inspected r = run(b);
        EXPECT_EQ(r.summary.invalid_font_file_subtypes.size(), c.pdfa1 ? 1u : 0u);
        EXPECT_EQ(r.summary.invalid_font_file_subtypes_pdfa2.size(), c.pdfa2 ? 1u : 0u);
        if (c.pdfa1) {
            // The message names the font object and the offending subtype exactly as written in
            // the stream.
            EXPECT_EQ(r.summary.invalid_font_file_subtypes.front().description,
                      std::string("font object 5 0 uses unsupported embedded font subtype /") + c.subtype);
        }
    }
}

// Where fonts are met: direct and indirect, in forms, patterns, Type 3 glyphs and annotation
// appearances; rendering mode 3 first hides the font from the embedding rule.
TEST(FontInventory, FontsWherever) {
    // A non-standard Type 1 font with valid width entries and no descriptor, so each use of it
    // yields an embedding failure.
    const std::string unembedded = "/Type /Font /Subtype /Type1 /BaseFont /Custom /FirstChar 65 /LastChar 65 /Widths [1]";
    {
        // Two direct font dictionaries in one content stream are two fonts.
        PdfBuilder b = content_test::single_page("BT /A 1 Tf (A) Tj /B 1 Tf (A) Tj ET",
                                                 "<< /Font << /A << " + unembedded + " >> /B << /Type /Font /Subtype "
                                                 "/TrueType /FirstChar 65 /LastChar 65 /Widths [1] >> >> >>");
        // Both fonts are direct dictionaries inside the page resources, so each gets its own
        // record. The one without /BaseFont is described by its resource name and page.
        Inspected r = run(b);
        EXPECT_EQ(r.inventory.fonts.size(), 2u);
        EXPECT_EQ(texts(r.summary.invalid_base_fonts),
                  std::vector<std::string>{"direct font /B in page 1 has a missing or invalid /BaseFont"});
        EXPECT_EQ(r.summary.failures.size(), 2u);
        // Direct fonts have no object of their own, so their failures carry no object id.
        for (const auto& fail : r.summary.failures) EXPECT_FALSE(fail.object_id.has_value());
    }
    {
        // A form XObject, a tiling pattern and an annotation appearance each use their own font.
        PdfBuilder b;
        b.pages({3});
        b.object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] /Contents 4 0 R /Annots [10 0 R] "
                    "/Resources << /XObject << /X 6 0 R >> /Pattern << /P 7 0 R >> >> >>");
        // The page paints form 6 with Do and fills a rectangle with pattern 7 through scn, so both
        // content streams are walked. Appearance 11 is reached through /Annots.
        b.stream(4, "", "/X Do /Pattern cs /P scn 0 0 5 5 re f");
        b.stream(6, "/Type /XObject /Subtype /Form /BBox [0 0 1 1] /Resources << /Font << /F 20 0 R >> >>",
                 "BT /F 1 Tf (A) Tj ET");
        b.stream(7, "/PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 1 1] /XStep 1 /YStep 1 "
                    "/Resources << /Font << /F 21 0 R >> >>",
                 "BT /F 1 Tf (A) Tj ET");
        b.object(10, "<< /Type /Annot /Subtype /Square /Rect [0 0 1 1] /AP << /N 11 0 R >> >>");
        b.stream(11, "/Type /XObject /Subtype /Form /BBox [0 0 1 1] /Resources << /Font << /F 22 0 R >> >>",
                 "BT /F 1 Tf (A) Tj ET");
        b.object(20, "<< " + unembedded + " >>");
        b.object(21, "<< " + unembedded + " >>");
        b.object(22, "<< " + unembedded + " >>");
        Inspected r = run(b);
        // Each of the three fonts is found in its own container and yields one failure, listed in
        // the order 20, 21, 22.
        EXPECT_EQ(texts(r.summary.failures),
                  (std::vector<std::string>{"font object 20 0", "font object 21 0", "font object 22 0"}));
    }
    {
        // A Type 3 font's glyph procedure uses another font.
        PdfBuilder b = page_with_font("<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1 1] /FontMatrix [1 0 0 1 0 0] "
                                      "/CharProcs << /a 8 0 R >> /Encoding << /Differences [65 /a] >> /FirstChar 65 "
                                      "/LastChar 65 /Widths [1] /Resources << /Font << /G 9 0 R >> >> >>",
                                      "BT /F1 1 Tf (A) Tj ET");
        // The glyph procedure sets its width with d0 and then shows text with /G. /G resolves
        // through the Type 3 font's own /Resources, which is how font 9 is reached.
        b.stream(8, "", "1 0 d0 BT /G 1 Tf (A) Tj ET");
        b.object(9, "<< " + unembedded + " >>");
        Inspected r = run(b);
        // Only font 9 is reported, because the Type 3 font itself needs no embedded program.
        EXPECT_EQ(texts(r.summary.failures), std::vector<std::string>{"font object 9 0"});
    }
    {
        // Invisible first (mode 3): not reported, even when shown visibly later.
        Inspected r = run(page_with_font("<< " + unembedded + " >>", "BT 3 Tr /F1 1 Tf (A) Tj 0 Tr (A) Tj ET"));
        EXPECT_EQ(r.inventory.fonts.size(), 1u);
        EXPECT_TRUE(r.summary.failures.empty());
    }
    {
        // The same object under two names is one font, one failure.
        PdfBuilder b = content_test::single_page("BT /F1 1 Tf (A) Tj /F2 1 Tf (A) Tj ET",
                                                 "<< /Font << /F1 5 0 R /F2 5 0 R >> >>");
        b.object(5, "<< " + unembedded + " >>");
        Inspected r = run(b);
        // Fonts are keyed by object, so /F1 and /F2 pointing at object 5 give one record and one
        // failure.
        EXPECT_EQ(r.summary.failures.size(), 1u);
    }
}

// Composite fonts: the descendant carries the program, the Type 0 font the CMap rules.
TEST(FontInventory, CompositeFonts) {
    // The descendant has no /FontDescriptor, so in every case below it is reported as not
    // embedded. Its system info is Adobe-Japan1, supplement 0.
    const std::string cid_font = "<< /Type /Font /Subtype /CIDFontType0 /BaseFont /Cid "
                                 "/CIDSystemInfo << /Registry (Adobe) /Ordering (Japan1) /Supplement 0 >> >>";
    struct Case {
        const char* name;
        std::string encoding;  // /Encoding value, or a stream when it starts with "stream:"
        // The expected messages for four lists: unembedded CMaps, unembedded predefined CMaps, and
        // the PDF/A-1 and PDF/A-2 CIDSystemInfo comparisons.
        std::vector<std::string> unembedded_cmaps, unembedded_predefined, system_info_pdfa1, system_info_pdfa2;
    };
    const std::string t = "font object 5 0 ";
    // Identity-H gives no CMap finding. A table 118 name is reported only on the predefined list.
    // A carried name outside table 118 is reported as unembedded, and its system info conflicts
    // with the descendant's. An unknown name has no system info to compare, so it is reported only
    // as unembedded.
    const std::vector<Case> cases = {
        {"identity", "/Identity-H", {}, {}, {}, {}},
        {"table 118 name", "/UniJIS-UCS2-H", {}, {t + "uses a non-Identity CMap that is not embedded"}, {}, {}},
        {"carried name outside table 118", "/KSCpc-EUC-V",
         {t + "uses a non-Identity CMap that is not embedded"},
         {},
         {t + "has incompatible CIDSystemInfo Registry or Ordering values in its CIDFont and CMap"},
         {t + "has incompatible CIDSystemInfo Registry, Ordering, or Supplement values in its CIDFont and CMap"}},
        {"unknown name", "/Nothing", {t + "uses a non-Identity CMap that is not embedded"}, {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PdfBuilder b = page_with_font("<< /Type /Font /Subtype /Type0 /BaseFont /Cid /Encoding " + c.encoding +
                                      " /DescendantFonts [9 0 R] >>");
        b.object(9, cid_font);
        Inspected r = run(b);
        EXPECT_EQ(texts(r.summary.unembedded_cmaps), c.unembedded_cmaps);
        EXPECT_EQ(texts(r.summary.unembedded_predefined_cmaps), c.unembedded_predefined);
        EXPECT_EQ(texts(r.summary.incompatible_type0_system_info), c.system_info_pdfa1);
        EXPECT_EQ(texts(r.summary.incompatible_type0_system_info_pdfa2), c.system_info_pdfa2);
        // The descendant, never the Type 0 font, is reported as not embedded.
        EXPECT_EQ(texts(r.summary.failures), std::vector<std::string>{"descendant font object 9 0"});
        EXPECT_EQ(r.summary.failures.front().object_id, (vantle::PdfObjectId{9, 0}));
    }
    {
        // A Type 0 font that is its own descendant is recorded once.
        PdfBuilder b = page_with_font("<< /Type /Font /Subtype /Type0 /BaseFont /Cid /Encoding /Identity-H "
                                      "/DescendantFonts [5 0 R] >>");
        // Font 5 lists itself as its descendant. It is recorded once and produces no embedding
        // failure.
        Inspected r = run(b);
        EXPECT_EQ(r.inventory.fonts.size(), 1u);
        EXPECT_TRUE(r.summary.failures.empty());
    }
    {
        // A direct descendant is keyed and described after its parent.
        PdfBuilder b = page_with_font("<< /Type /Font /Subtype /Type0 /BaseFont /Cid /Encoding /Identity-H "
                                      "/DescendantFonts [" + cid_font + "] >>");
        // A direct descendant has no object id, so it is described through its parent font object.
        Inspected r = run(b);
        EXPECT_EQ(texts(r.summary.failures), std::vector<std::string>{"direct descendant font of font object 5 0"});
        EXPECT_FALSE(r.summary.failures.front().object_id.has_value());
    }
}

// Embedded CMap streams: reference, CID-range, WMode and supplement rules, and the document-wide scan.
TEST(FontInventory, EmbeddedCmaps) {
    // Wraps a CMap body in a full program that declares Adobe-Japan1 with supplement 2. This
    // matches the descendant's info string below.
    auto cmap = [](const std::string& body) {
        return "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
               "/CIDSystemInfo 3 dict dup begin /Registry (Adobe) def /Ordering (Japan1) def /Supplement 2 def end def\n" +
               body + "\nendcmap end end\n";
    };
    struct Case {
        const char* name;
        std::string dict;
        std::string program;
        // The expected sizes of the reference, CID, WMode and PDF/A-2 supplement lists.
        std::size_t references, cids, wmodes, supplement_pdfa2;
    };
    const std::string info = "/CIDSystemInfo << /Registry (Adobe) /Ordering (Japan1) /Supplement 2 >>";
    // Supplement 1 is below the 2 declared in the program and in the descendant.
    const std::string info_low = "/CIDSystemInfo << /Registry (Adobe) /Ordering (Japan1) /Supplement 1 >>";
    const std::string ranges = "1 begincodespacerange <0000> <FFFF> endcodespacerange\n";
    // The clean case has no findings. A usecmap of a table 118 name is accepted, while a name
    // outside it is an invalid reference. 65500 + 255 = 65755 exceeds 65535. A dictionary /WMode 1
    // disagrees with a program that sets none. A stream dictionary supplement of 1 is lower than
    // the others.
    const std::vector<Case> cases = {
        {"clean", "/CMapName /Custom " + info, cmap(ranges + "1 begincidrange <0000> <00FF> 0 endcidrange"), 0, 0, 0, 0},
        {"usecmap in table 118", "/CMapName /Custom /UseCMap /UniJIS-UCS2-H " + info,
         cmap(ranges + "/UniJIS-UCS2-H usecmap"), 0, 0, 0, 0},
        {"usecmap outside table 118", "/CMapName /Custom " + info, cmap(ranges + "/UniJIS-UTF8-H usecmap"), 1, 0, 0, 0},
        {"cid over 65535", "/CMapName /Custom " + info,
         cmap(ranges + "1 begincidrange <0000> <00FF> 65500 endcidrange"), 0, 1, 0, 0},
        {"wmode differs", "/CMapName /Custom /WMode 1 " + info, cmap(ranges + "1 begincidchar <0001> 1 endcidchar"), 0, 0,
         1, 0},
        {"smaller supplement", "/CMapName /Custom " + info_low, cmap(ranges + "1 begincidchar <0001> 1 endcidchar"), 0,
         0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PdfBuilder b = page_with_font("<< /Type /Font /Subtype /Type0 /BaseFont /Cid /Encoding 8 0 R "
                                      "/DescendantFonts [9 0 R] >>");
        // Object 8 is the embedded CMap stream: /Type /CMap plus the case's dictionary entries,
        // with the case's program as data.
        b.stream(8, "/Type /CMap " + c.dict, c.program);
        b.object(9, "<< /Type /Font /Subtype /CIDFontType0 /BaseFont /Cid " + info + " >>");
        Inspected r = run(b);
        EXPECT_EQ(r.summary.invalid_cmap_references.size(), c.references);
        EXPECT_EQ(r.summary.invalid_cmap_cids.size(), c.cids);
        // The oversized list comes from the document-wide scan of CMap streams. It grows together
        // with the per-font CID list.
        EXPECT_EQ(r.summary.oversized_cmap_cids.size(), c.cids);
        EXPECT_EQ(r.summary.invalid_cmap_wmodes.size(), c.wmodes);
        EXPECT_TRUE(r.summary.incompatible_type0_system_info.empty());
        EXPECT_EQ(r.summary.incompatible_type0_system_info_pdfa2.size(), c.supplement_pdfa2);
        // A smaller supplement is reported on the PDF/UA-1 list exactly as often as on the PDF/A-2
        // list. It never appears on the PDF/A-1 list.
        EXPECT_EQ(r.summary.incompatible_type0_system_info_pdfua1.size(), c.supplement_pdfa2);
        EXPECT_TRUE(r.summary.unembedded_cmaps.empty());
        if (c.wmodes) {
            // The program sets no WMode and is reported as WMode 0.
            EXPECT_EQ(r.summary.invalid_cmap_wmodes.front().description,
                      "font object 5 0 has embedded CMap WMode 0 but dictionary /WMode 1");
        }
        if (c.cids) {
            EXPECT_EQ(r.summary.oversized_cmap_cids.front().description,
                      "embedded CMap stream 8 0 contains a CID greater than 65,535");
        }
    }
}

// Limits: a program over the per-stream ceiling ends the run with the font error; the run's total
// counts font programs with the content.
TEST(FontInventory, DecodeLimits) {
    PdfBuilder b = page_with_font("<< /Type /Font /Subtype /Type1 /BaseFont /Custom /FirstChar 65 /LastChar 65 "
                                  "/Widths [1] /FontDescriptor 6 0 R >>");
    b.object(6, "<< /Type /FontDescriptor /FontFile 7 0 R >>");
    b.stream(7, "", std::string(kType1Program) + std::string(4000, ' '));
    auto loaded = content_test::load(b);
    ASSERT_TRUE(loaded.document);
    auto walked = content_test::walk(loaded);
    ASSERT_TRUE(walked.ok());
    vantle::SafetyLimits small;
    // A per-stream ceiling of 1000 bytes is below the program's size, so reading the program ends
    // the inspection with FontDecodeLimit.
    small.max_decoded_stream_size = 1000;
    auto r = f::inspect({*loaded.document, small, walked.value()});
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().kind, vantle::PdfErrorKind::FontDecodeLimit);
    vantle::SafetyLimits total;
    // The total allows only 100 bytes beyond what the walk already decoded. The program is over
    // 4000 bytes, which shows the font inspection adds its bytes to the walk's count.
    total.max_total_decoded_content_size = walked.value().decoded_content_bytes + 100;
    r = f::inspect({*loaded.document, total, walked.value()});
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().kind, vantle::PdfErrorKind::TotalDecodedStreamLimit);
    // With font details not applicable only the document-wide CMap scan runs.
    r = f::inspect({*loaded.document, {}, walked.value(), vantle::InspectionNeed::NotApplicable});
    ASSERT_TRUE(r.ok());
    EXPECT_TRUE(r.value().failures.empty());
}

// A CMap stream shared by two Type 0 fonts is read once and reported for each font, and once by
// the document-wide scan.
TEST(FontInventory, SharedCmapStream) {
    // Both Type 0 fonts use CMap stream 8, and the page shows the two-byte code 0x0001 with each
    // of them.
    PdfBuilder b = content_test::single_page("BT /F1 1 Tf <0001> Tj /F2 1 Tf <0001> Tj ET",
                                             "<< /Font << /F1 5 0 R /F2 6 0 R >> >>");
    const std::string type0 = "<< /Type /Font /Subtype /Type0 /BaseFont /Cid /Encoding 8 0 R >>";
    b.object(5, type0);
    b.object(6, type0);
    b.stream(8, "/Type /CMap /CMapName /Custom",
             "1 begincodespacerange <0000> <FFFF> endcodespacerange 1 begincidchar <0001> 70000 endcidchar");
    Inspected r = run(b);
    // The per-font rule reports each font that uses the stream, while the document-wide scan
    // reports the stream once.
    EXPECT_EQ(texts(r.summary.invalid_cmap_cids),
              (std::vector<std::string>{"font object 5 0 uses an embedded CMap with a CID greater than 65,535",
                                        "font object 6 0 uses an embedded CMap with a CID greater than 65,535"}));
    EXPECT_EQ(r.summary.oversized_cmap_cids.size(), 1u);
    // No descendant: nothing to compare CIDSystemInfo with, and nothing to embed.
    EXPECT_TRUE(r.summary.incompatible_type0_system_info.empty());
    EXPECT_TRUE(r.summary.failures.empty());
}

// Each font carries what was shown with it: visible bytes (also those after a first invisible
// use), every run with its context, the distinct bytes, and for Type 0 the distinct CIDs through
// its CMap; a descendant CIDFont carries nothing of its own.
TEST(FontInventory, ShownTextPerFont) {
    // A standard 14 font, so only the text it shows is checked here, not its program.
    const std::string simple = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";
    {
        // "AB" is shown in mode 3, "BC" in mode 0, then a TJ array shows "C" and "D" around a
        // numeric adjustment.
        PdfBuilder b = page_with_font(simple, "BT /F1 1 Tf 3 Tr (AB) Tj 0 Tr (BC) Tj [(C) 5 (D)] TJ ET");
        Inspected r = run(b);
        ASSERT_EQ(r.inventory.fonts.size(), 1u);
        const f::FontRecord& font = r.inventory.fonts.begin()->second;
        // The flag stays false because the font's first use was invisible, even though later text
        // is visible.
        EXPECT_FALSE(font.visible);
        // Only visible bytes are kept, and in shown order: "BC" from the Tj, then "C" and "D" from
        // the TJ. The invisible "AB" is left out.
        EXPECT_EQ(font.shown_bytes, "BCCD");
        EXPECT_EQ(font.unique_shown_bytes, (std::set<std::uint8_t>{'B', 'C', 'D'}));
        // Runs include the invisible one: one run for each Tj and one for the TJ, giving three.
        ASSERT_EQ(font.text_runs.size(), 3u);
        EXPECT_EQ(font.text_runs[0].shown_bytes, "AB");
        // A simple font has no CMap, so no CIDs are computed for it.
        EXPECT_EQ(font.rendered_cids, f::FontRecord::Cids::NotComputed);
    }
    struct Case {
        const char* name;
        std::string encoding;  // the Type 0 font's /Encoding value
        std::string shown;
        f::FontRecord::Cids state;
        std::set<std::uint16_t> cids;
    };
    // One-byte codes, with 0x41 to 0x43 mapping to CIDs 100 to 102.
    const std::string cmap = "1 begincodespacerange <00> <FF> endcodespacerange "
                             "1 begincidrange <41> <43> 100 endcidrange";
    // Identity reads two bytes per CID, so 0041, 0042, 0041 give {0x41, 0x42}. Byte 0x44 lies in
    // the code space but has no CID, so the whole decode is unavailable. An unknown CMap name and
    // a missing /Encoding are unavailable too.
    const std::vector<Case> cases = {
        {"identity", "/Identity-H", "<00410042 0041>", f::FontRecord::Cids::Decoded, {0x41, 0x42}},
        {"embedded cmap", "8 0 R", "<414243>", f::FontRecord::Cids::Decoded, {100, 101, 102}},
        {"code without cid", "8 0 R", "<4144>", f::FontRecord::Cids::Unavailable, {}},
        {"unknown cmap name", "/NoSuchCMap", "<4142>", f::FontRecord::Cids::Unavailable, {}},
        {"no encoding", "", "<4142>", f::FontRecord::Cids::Unavailable, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PdfBuilder b = page_with_font("<< /Type /Font /Subtype /Type0 /BaseFont /Cid " +
                                          (c.encoding.empty() ? std::string() : "/Encoding " + c.encoding) +
                                          " /DescendantFonts [9 0 R] >>",
                                      "BT /F1 1 Tf " + c.shown + " Tj " + c.shown + " Tj ET");
        // Stream 8 is built in every case but is read only where the /Encoding refers to it.
        b.stream(8, "/Type /CMap /CMapName /Custom", cmap);
        b.object(9, "<< /Type /Font /Subtype /CIDFontType0 /BaseFont /Cid >>");
        Inspected r = run(b);
        // One record for the Type 0 font and one for its descendant, object 9.
        ASSERT_EQ(r.inventory.fonts.size(), 2u);
        // Records are keyed by ResourceKey; an indirect font's key is its object id.
        const f::FontRecord& type0 = r.inventory.fonts.at(vantle::pdf::ResourceKey::indirect({5, 0}));
        EXPECT_EQ(type0.rendered_cids, c.state);
        EXPECT_EQ(type0.unique_rendered_cids, c.cids);
        const f::FontRecord& descendant = r.inventory.fonts.at(vantle::pdf::ResourceKey::indirect({9, 0}));
        EXPECT_TRUE(descendant.shown_bytes.empty());
        EXPECT_TRUE(descendant.text_runs.empty());
    }
}

// The same text on many pages: the font's shown bytes, distinct bytes and CIDs stay what one page
// gives; only the runs (one per page, for the marked-content checks) grow.
TEST(FontInventory, ShownTextBoundedAcrossPages) {
    PdfBuilder b;
    std::vector<int> kids;
    // 200 page objects, numbers 10 to 209, all sharing content stream 4 and font 5.
    for (int i = 0; i < 200; ++i) kids.push_back(10 + i);
    b.pages(kids);
    for (int kid : kids)
        b.object(kid, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] /Resources << /Font << /F1 5 0 R >> >> "
                      "/Contents 4 0 R >>");
    b.stream(4, "", "BT /F1 1 Tf <00410042> Tj ET");
    b.object(5, "<< /Type /Font /Subtype /Type0 /BaseFont /Cid /Encoding /Identity-H /DescendantFonts [9 0 R] >>");
    b.object(9, "<< /Type /Font /Subtype /CIDFontType0 /BaseFont /Cid >>");
    Inspected r = run(b);
    const f::FontRecord& type0 = r.inventory.fonts.at(vantle::pdf::ResourceKey::indirect({5, 0}));
    // The distinct CIDs and bytes, and the shown bytes 00 41 00 42, are the same as for a single
    // page.
    EXPECT_EQ(type0.unique_rendered_cids, (std::set<std::uint16_t>{0x41, 0x42}));
    EXPECT_EQ(type0.unique_shown_bytes, (std::set<std::uint8_t>{0x00, 0x41, 0x42}));
    EXPECT_EQ(type0.shown_bytes, std::string("\x00\x41\x00\x42", 4));
    // Text without a marked-content id is one run whatever the number of pages showing it.
    ASSERT_EQ(type0.text_runs.size(), 1u);
    // The single run counts one repeat for each of the 200 pages.
    EXPECT_EQ(type0.text_runs[0].repeats, 200u);
}

// Fonts sharing programs, descriptors, an /Encoding and a CIDFont: each font gets its own
// findings, while what is read of the shared objects is read once, as for a single font.
TEST(FontInventory, SharedProgramsReadOncePerProgram) {
    using namespace font_test;
    // A TrueType program built with the font_test fixtures. The test below expects it to have no
    // glyph for byte 66.
    const std::string sfnt_program = sfnt(truetype_tables(cmap({{3, 1, format4(0x41, 1)}})));
    const std::string type1 = type1_program({{".notdef", hsbw(0, 250)}, {"A", hsbw(0, 500)}, {"B", hsbw(0, 500)}});
    // Each copy adds a TrueType font 100+i, a Type 1 font 300+i and a Type 0 font 500+i. All
    // copies share encoding 12, descriptors 10 and 20, program streams 11 and 21, and CIDFont 30.
    // CIDFont 30's descriptor 31 points again at stream 11.
    auto document = [&](int copies) {
        std::string fonts, content = "BT ";
        for (int i = 0; i < copies; ++i) {
            const std::string n = std::to_string(i);
            fonts += "/T" + n + " " + std::to_string(100 + i) + " 0 R /P" + n + " " + std::to_string(300 + i) +
                     " 0 R /Z" + n + " " + std::to_string(500 + i) + " 0 R ";
            content += "/T" + n + " 1 Tf (AB) Tj /P" + n + " 1 Tf (AB) Tj /Z" + n + " 1 Tf <00010002> Tj ";
        }
        PdfBuilder b = content_test::single_page(content + "ET", "<< /Font << " + fonts + ">> >>");
        for (int i = 0; i < copies; ++i) {
            b.object(100 + i, "<< /Type /Font /Subtype /TrueType /BaseFont /Fixture /FirstChar 65 /LastChar 66 "
                              "/Widths [500 500] /Encoding 12 0 R /FontDescriptor 10 0 R >>");
            b.object(300 + i, "<< /Type /Font /Subtype /Type1 /BaseFont /ABCDEF+Test /FirstChar 65 /LastChar 66 "
                              "/Widths [500 500] /Encoding 12 0 R /FontDescriptor 20 0 R >>");
            b.object(500 + i, "<< /Type /Font /Subtype /Type0 /BaseFont /ABCDEF+Fixture /Encoding /Identity-H "
                              "/DescendantFonts [30 0 R] >>");
        }
        b.object(10, "<< /Type /FontDescriptor /FontName /Fixture /Flags 32 /FontFile2 11 0 R >>");
        b.stream(11, "", sfnt_program);
        b.object(12, "<< /Type /Encoding /BaseEncoding /WinAnsiEncoding /Differences [65 /A /B] >>");
        b.object(20, "<< /Type /FontDescriptor /FontName /ABCDEF+Test /Flags 32 /CharSet (/A/B) /FontFile 21 0 R >>");
        b.stream(21, "", type1);
        b.object(30, "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /ABCDEF+Fixture /CIDToGIDMap /Identity "
                     "/W [1 [500 500]] /FontDescriptor 31 0 R "
                     "/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> >>");
        b.object(31, "<< /Type /FontDescriptor /FontName /ABCDEF+Fixture /Flags 4 /FontFile2 11 0 R /CIDSet 32 0 R >>");
        b.stream(32, "", std::string(1, '\x60'));  // CIDs 1 and 2
        return b;
    };
    // The same counters are taken for 1 copy and for 40 copies, so any re-reading of shared
    // objects would show up as a difference.
    f::FontWork one, many;
    const Inspected single = run(document(1), {}, &one);
    const Inspected shared = run(document(40), {}, &many);
    // Stream 11 is opened once, although both descriptor 10 and descriptor 31 refer to it.
    EXPECT_EQ(one.reader_opens, 1u);   // the sfnt program, once
    EXPECT_EQ(one.programs_read, 2u);  // the sfnt and the Type 1 program
    EXPECT_GT(one.shared_readings, 0u);
    // Forty copies do exactly the work of one. PrintTo shows the counters if they differ.
    EXPECT_EQ(many, one);
    // Byte 66 has no glyph in the TrueType program: every TrueType font reports it.
    EXPECT_EQ(texts(single.summary.missing_truetype_glyphs),
              std::vector<std::string>{"font object 100 0 has no embedded TrueType glyph for rendered byte 66"});
    // Findings stay per font: each of the 40 TrueType fonts reports byte 66, though the program is
    // read once.
    EXPECT_EQ(shared.summary.missing_truetype_glyphs.size(), 40u);
    EXPECT_EQ(shared.summary.notdef_glyphs.size(), 40u);
    for (const Inspected* r : {&single, &shared}) {
        EXPECT_TRUE(r->summary.missing_type1_glyphs.empty());
        EXPECT_TRUE(r->summary.inconsistent_truetype_widths.empty());
        EXPECT_TRUE(r->summary.invalid_type1_charsets_pdfua1.empty());
        EXPECT_TRUE(r->summary.invalid_cid_subset_cidsets_pdfua1.empty());
        EXPECT_TRUE(r->summary.invalid_nonsymbolic_truetype_encodings_pdfa2.empty());
    }
}
