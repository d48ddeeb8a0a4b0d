/*
 * These tests drive the content executor on small PDFs built in memory: each test loads a
 * document, walks its pages with execute_content, and checks the ContentExecutionSummary it
 * returns, or the error text when a safety limit stops the walk. ok_walk and walk_error wrap the
 * load-then-walk sequence and report an unexpected outcome through gtest expectations, so a test
 * can go on with its later assertions. Some tests pass their own ContentCache to see which decoded
 * streams are kept, pinned or dropped. Others feed the summary into collect with a RowSink to
 * check the rule rows it produces. Several tests build inputs whose naive walk would be very
 * large, to show that recorded work is reused and the cost stays linear.
 */
#include <gtest/gtest.h>

#include "content/walk_fixtures.hpp"
#include "vantle/content/rows.hpp"
#include "vantle/validation/run_thread.hpp"

using content_test::load;
using content_test::PdfBuilder;
using content_test::single_page;
using content_test::walk;
using vantle::PdfErrorKind;
using vantle::PdfObjectId;
using vantle::SafetyLimits;

namespace {

// Loads with the same limits the walk uses. On failure the expectation records the error text and
// an empty summary is returned, so the calling test's later checks fail instead of crashing.
vantle::content::ContentExecutionSummary ok_walk(const PdfBuilder& b, const SafetyLimits& limits = {},
                                                 const vantle::content::TaggedTextLanguage& tagged = {}) {
    // load passes limits.max_decoded_stream_size to the loader, so the per-stream limit applies
    // while loading as well as while walking.
    auto loaded = load(b, limits);
    auto r = walk(loaded, limits, tagged);
    // The conditional avoids calling error() on a successful result.
    EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error().to_string());
    // The summary is moved out of the result rather than copied.
    return r.ok() ? std::move(r).value() : vantle::content::ContentExecutionSummary{};
}

// This is the mirror of ok_walk: it expects the walk to fail and returns the error's text. If the
// walk succeeds it returns an empty string, so the caller's EXPECT_EQ fails with a readable diff.
std::string walk_error(const PdfBuilder& b, const SafetyLimits& limits = {}) {
    auto loaded = load(b, limits);
    // No tagged-text language map is passed; the errors tested this way come from the limits
    // alone.
    auto r = walk(loaded, limits);
    EXPECT_FALSE(r.ok());
    return r.ok() ? std::string() : r.error().to_string();
}

// Keeps the findings' descriptions in order, so a test can compare a whole list of findings in one
// EXPECT_EQ.
std::vector<std::string> texts(const vantle::RuleFailures& list) {
    std::vector<std::string> out;
    for (const auto& f : list) out.push_back(f.description);
    return out;
}

}  // namespace

// Page 3 draws stream 4 once and page 5 draws it twice, so one stream is referenced three times.
TEST(ContentWalk, SharedStreamDecodedAndCountedOnce) {
    PdfBuilder b;
    b.pages({3, 5});
    b.object(3, "<< /Type /Page /Parent 2 0 R /Resources << >> /Contents 4 0 R >>");
    b.object(5, "<< /Type /Page /Parent 2 0 R /Resources << >> /Contents [4 0 R 4 0 R] >>");
    const std::string content = "0 0 1 1 re f";
    b.stream(4, "", content);
    auto s = ok_walk(b);
    // The count is 12 bytes, the length of "0 0 1 1 re f", even though the stream is referenced
    // three times.
    EXPECT_EQ(s.decoded_content_bytes, content.size());

    // A total that fits one copy but not two still passes: cache hits are free.
    SafetyLimits limits;
    // The limit is exactly one copy (12 bytes), so the second and third references must be served
    // from the cache without adding to the total.
    limits.max_total_decoded_content_size = content.size();
    ok_walk(b, limits);
}

TEST(ContentWalk, PageContentDroppedAfterItsPageIsDecodedAgainUncounted) {
    // Stream 4 is page 1's content, dropped once page 1 is walked; pages 2 and 3 draw it again
    // (decoded once more, then kept), and the form draws it as well. Every use still gives its
    // findings, and the total counts the stream once.
    PdfBuilder b;
    b.pages({3, 5, 6});
    b.object(3, "<< /Type /Page /Parent 2 0 R /Resources << >> /Contents 4 0 R >>");
    b.object(5, "<< /Type /Page /Parent 2 0 R /Resources << >> /Contents [4 0 R] >>");
    b.object(6, "<< /Type /Page /Parent 2 0 R /Resources << /XObject << /Fm 4 0 R >> >> /Contents [4 0 R 7 0 R] >>");
    // 2147483648 is one above the largest 32-bit signed integer, so every Td that runs this stream
    // produces an out-of-range finding.
    const std::string content = "2147483648 0 Td";
    b.stream(4, "/Type /XObject /Subtype /Form /BBox [0 0 1 1]", content);
    b.stream(7, "", "/Fm Do");
    SafetyLimits limits;
    // The limit is 15 bytes of stream 4 plus 6 bytes of "/Fm Do" in stream 7. A second counted
    // decode of stream 4 would push the total past it.
    limits.max_total_decoded_content_size = content.size() + 6;
    auto s = ok_walk(b, limits);
    // The total is 21 (15 + 6), which shows that decoding stream 4 again after its release added
    // nothing.
    EXPECT_EQ(s.decoded_content_bytes, content.size() + 6);
    // There are four findings: one for each page's own content and one for the form drawn on page
    // 3, whose context carries the path through the XObject name.
    EXPECT_EQ(texts(s.out_of_range_integers),
              (std::vector<std::string>{"page 1/Td contains integer value 2147483648 outside the PDF/A range",
                                        "page 2/Td contains integer value 2147483648 outside the PDF/A range",
                                        "page 3/Td contains integer value 2147483648 outside the PDF/A range",
                                        "page 3/XObject /Fm/Td contains integer value 2147483648 outside the PDF/A range"}));

    // What the run keeps: stream 7, drawn only by its page, is dropped (its size still counted);
    // stream 4, drawn again after its release, is kept from then on.
    auto loaded = load(b, limits);
    // A cache is passed in explicitly so that its entries can be inspected after the run.
    vantle::content::ContentCache cache;
    ASSERT_TRUE(vantle::content::execute_content(*loaded.document, loaded.pages, limits, {}, cache).ok());
    // Entries are keyed by object id; at() throws if the stream never entered the cache, which
    // fails the test.
    const auto& shared = cache.entries.at(PdfObjectId{4, 0});
    const auto& own = cache.entries.at(PdfObjectId{7, 0});
    EXPECT_TRUE(shared.bytes && shared.pinned);
    EXPECT_FALSE(own.bytes);
    // The recorded size survives after the bytes are dropped: 6 is the length of "/Fm Do".
    EXPECT_EQ(own.size, 6u);
}

// Each stream decodes to 63 bytes: 60 spaces followed by "q Q".
TEST(ContentWalk, DecodeLimitsStopWithTheirExactErrors) {
    PdfBuilder b;
    b.pages({3});
    b.object(3, "<< /Type /Page /Parent 2 0 R /Resources << >> /Contents [4 0 R 5 0 R] >>");
    b.stream(4, "", std::string(60, ' ') + "q Q");
    b.stream(5, "", std::string(60, ' ') + "q Q");
    SafetyLimits per_stream;
    per_stream.max_decoded_stream_size = 40;
    // 63 bytes is over the per-stream limit of 40, so the first stream already fails.
    EXPECT_EQ(walk_error(b, per_stream), "a content stream exceeds the decoded-size limit of 40 bytes");
    SafetyLimits total;
    total.max_total_decoded_content_size = 100;
    // With a total of 100, the first stream fits (63 bytes) and the second brings the total to
    // 126, which stops the walk.
    EXPECT_EQ(walk_error(b, total), "content streams exceed the total decoded-size limit of 100 bytes");
}

// Form 5 lists itself under /Fm in its own resources and draws /Fm. The self-invocation is counted
// as a second reference rather than executed again.
TEST(ContentWalk, FormDrawingItselfIsCountedNotRerun) {
    auto b = single_page("/Fm Do", "<< /XObject << /Fm 5 0 R >> >>");
    b.stream(5, "/Type /XObject /Subtype /Form /BBox [0 0 1 1] /Resources << /XObject << /Fm 5 0 R >> >>",
             "/P <</MCID 0>> BDC EMC /Fm Do");
    auto s = ok_walk(b);
    ASSERT_EQ(s.form_xobjects.size(), 1u);
    const auto& use = s.form_xobjects.at(PdfObjectId{5, 0});
    // There are two references: the page's Do and the form's Do of itself.
    EXPECT_EQ(use.references, 2u);
    EXPECT_TRUE(use.contains_mcid);
    // The XObject record counts both Do operators as occurrences.
    EXPECT_EQ(s.xobjects.begin()->second.occurrences, 2u);

    vantle::ValidationFailures failures;
    // The sink appends rows to failures under the PDF/UA-1 profile.
    vantle::RowSink sink(failures, vantle::ValidationProfile::PdfUa1, false);
    // collect turns the summary's findings for the PdfUaTagging group into rows in the sink.
    vantle::content::collect(vantle::content::Group::PdfUaTagging, {s, false}, sink);
    ASSERT_FALSE(failures.entries.empty());
    // back() is used because the form-structure row is expected last; earlier rows may come from
    // other checks in the group.
    EXPECT_EQ(failures.entries.back().rule_id, "PDFUA1-FORM-STRUCTURE-001");
    EXPECT_EQ(failures.entries.back().message,
              "Form XObject (5, 0) contains marked content with MCIDs and is referenced 2 times; its semantic parent is "
              "not unique");
}

// Both pages share content stream 4, which draws form 5, so the walk makes two form invocations in
// total.
TEST(ContentWalk, FormInvocationLimit) {
    PdfBuilder b;
    b.pages({3, 6});
    b.object(3, "<< /Type /Page /Parent 2 0 R /Resources << /XObject << /Fm 5 0 R >> >> /Contents 4 0 R >>");
    b.object(6, "<< /Type /Page /Parent 2 0 R /Resources << /XObject << /Fm 5 0 R >> >> /Contents 4 0 R >>");
    b.stream(4, "", "/Fm Do");
    b.stream(5, "/Type /XObject /Subtype /Form /BBox [0 0 1 1]", "0 0 1 1 re f");
    SafetyLimits limits;
    limits.max_form_invocations = 1;
    // With a limit of 1, the second page's invocation exceeds it.
    EXPECT_EQ(walk_error(b, limits), "Form XObject invocations exceed the configured limit of 1");
    limits.max_form_invocations = 2;
    ok_walk(b, limits);
}

TEST(ContentWalk, GraphicsStateNesting) {
    // nest(n) builds n q operators that are never closed.
    const auto nest = [](int n) {
        std::string c;
        for (int i = 0; i < n; ++i) c += "q ";
        return c;
    };
    // 29 open levels give a single finding; the next line shows that one more level gives a second
    // finding.
    EXPECT_EQ(texts(ok_walk(single_page(nest(29))).excessive_graphics_state_nesting),
              (std::vector<std::string>{"page 1 reaches graphics-state nesting depth 29"}));
    EXPECT_EQ(ok_walk(single_page(nest(30))).excessive_graphics_state_nesting.size(), 2u);
    SafetyLimits limits;
    limits.max_reference_depth = 10;
    // Graphics-state nesting also counts against max_reference_depth: 11 levels exceed a depth of
    // 10.
    EXPECT_EQ(walk_error(single_page(nest(11)), limits), "reference chain exceeds the configured depth of 10");
    // 10 levels fit the limit. The twelve Q operators pop those 10, and the last two are ignored.
    ok_walk(single_page(nest(10) + " Q Q Q Q Q Q Q Q Q Q Q Q"), limits);  // Q on an empty stack does nothing
}

TEST(ContentWalk, NestedFormChainEndsWithDepthError) {
    // Mend: every nested run adds one to a single depth, so a long chain of distinct forms stops
    // cleanly instead of recursing through the whole chain.
    PdfBuilder b;
    // 600 chained forms is more than the default depth of 256 named in the expected error.
    const int chain = 600;
    b.pages({3});
    b.object(3, "<< /Type /Page /Parent 2 0 R /Resources << /XObject << /F 10 0 R >> >> /Contents 4 0 R >>");
    b.stream(4, "", "/F Do");
    // Form 10+i names form 10+i+1 as /F, so each Do runs the next form in the chain.
    for (int i = 0; i < chain; ++i) {
        const std::string next = std::to_string(10 + i + 1);
        b.stream(10 + i, "/Subtype /Form /BBox [0 0 1 1] /Resources << /XObject << /F " + next + " 0 R >> >>", "/F Do");
    }
    // The last form, object 610, has empty content and ends the chain.
    b.stream(10 + chain, "/Subtype /Form /BBox [0 0 1 1]", "");
    EXPECT_EQ(walk_error(b), "reference chain exceeds the configured depth of 256");
    SafetyLimits limits;
    // A depth of 1000 lets the 600-form chain finish.
    limits.max_reference_depth = 1000;
    // On the stack a validation run gets for this limit, not the test's own.
    auto thread = vantle::StackThread::start(vantle::run_stack_size(limits), [&] { ok_walk(b, limits); });
    ASSERT_TRUE(thread);
    // Joining before the test returns matters because the lambda captures b and limits by
    // reference.
    thread->join();
}

TEST(ContentWalk, RepeatedPatternsAreNotWalkedAgain) {
    // Mend: P3 selects P2 1000 times, P2 selects P1 1000 times, P1 paints an image. Walking
    // every selection would run P1 a million times; the walk reuses what it recorded and still
    // counts every occurrence of the image.
    std::string select_p1, select_p2;
    // P2's content selects P1 1000 times, filling after each selection.
    for (int i = 0; i < 1000; ++i) select_p1 += "/P1 scn 0 0 1 1 re f\n";
    for (int i = 0; i < 1000; ++i) select_p2 += "/P2 scn 0 0 1 1 re f\n";
    // The page selects P2 directly and then selects P3, which reaches P2 again.
    auto b = single_page("/Pattern cs /P2 scn 0 0 1 1 re f /Pattern cs /P3 scn f",
                         "<< /Pattern << /P2 6 0 R /P3 7 0 R >> >>");
    // These tiling-pattern entries are shared by all three patterns.
    const std::string tiling = "/PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 1 1] /XStep 1 /YStep 1 ";
    // P1 (object 5) is the only pattern that paints image 8.
    b.stream(5, tiling + "/Resources << /XObject << /Im 8 0 R >> >>", "/Im Do");
    b.stream(6, tiling + "/Resources << /Pattern << /P1 5 0 R >> >>", "/Pattern cs " + select_p1);
    b.stream(7, tiling + "/Resources << /Pattern << /P2 6 0 R >> >>", "/Pattern cs " + select_p2);
    b.stream(8, "/Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8", "x");
    auto s = ok_walk(b);
    ASSERT_EQ(s.xobjects.size(), 1u);
    // 1000 from the direct P2 selection on the page, 1000 x 1000 through P3.
    EXPECT_EQ(s.xobjects.begin()->second.occurrences, 1000u + 1000u * 1000u);
}

TEST(ContentWalk, RepeatedGlyphProceduresAreNotWalkedAgain) {
    std::string text;
    // 2000 Tj operators, each showing ten 'a' glyphs.
    for (int i = 0; i < 2000; ++i) text += "(aaaaaaaaaa) Tj ";
    auto b = single_page("BT /T3 1 Tf " + text + "ET", "<< /Font << /T3 5 0 R >> >>");
    // The Type3 font maps code 97 to the glyph procedure /a (object 6), whose resources supply the
    // image /Im.
    b.object(5, "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1 1] /FontMatrix [1 0 0 1 0 0] /CharProcs << /a 6 0 R >> "
                "/Encoding << /Differences [97 /a] >> /FirstChar 97 /LastChar 97 /Widths [1] "
                "/Resources << /XObject << /Im 7 0 R >> >> >>");
    b.stream(6, "", "1 0 d0 /Im Do 0 0 1 rg");
    b.stream(7, "/Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceRGB /BitsPerComponent 8", "xyz");
    auto s = ok_walk(b);
    ASSERT_EQ(s.xobjects.size(), 1u);
    // 2000 strings times 10 glyphs each gives 20000 image occurrences.
    EXPECT_EQ(s.xobjects.begin()->second.occurrences, 20000u);
    ASSERT_EQ(s.fonts.size(), 1u);
    // One distinct run, shown 2000 times.
    ASSERT_EQ(s.fonts[0].text_runs.size(), 1u);
    // The identical shown strings merge into one run whose repeats count the 2000 Tj operators.
    EXPECT_EQ(s.fonts[0].text_runs[0].repeats, 2000u);
    EXPECT_TRUE(s.undefined_operators.empty());  // d0 reached the executor as n
}

TEST(ContentWalk, UncolouredGlyphIgnoresColourOperators) {
    // The Type3 dictionary has no FontBBox, FontMatrix or BaseFont.
    auto b = single_page("BT /T3 1 Tf (a) Tj ET", "<< /Font << /T3 5 0 R >> >>");
    b.object(5, "<< /Type /Font /Subtype /Type3 /CharProcs << /a 6 0 R /b 8 0 R >> "
                "/Encoding << /Differences [97 /a /b] >> >>");
    // The d1 at the start makes this glyph uncoloured, so the rg and cs that follow it select no
    // colour space.
    b.stream(6, "", "1 0 0 0 1 1 d1 1 0 0 rg /DeviceRGB cs 0 0 1 1 re f");
    auto s = ok_walk(b);
    EXPECT_TRUE(s.selected_color_spaces.empty());
    ASSERT_EQ(s.fonts.size(), 1u);
    // The font is described by its object number.
    EXPECT_EQ(s.fonts[0].description, "font object 5 0");
}

TEST(ContentWalk, DeviceColourOperatorsCountTheirSpace) {
    // Without a Default space, every rg of a stream selects DeviceRGB: one record counting them
    // all; with /DefaultRGB in the resources, the Default space is recorded instead, as often.
    auto plain = ok_walk(single_page("1 0 0 rg 0 1 0 rg 0 0 1 RG 0.5 g 0.5 g"));
    ASSERT_EQ(plain.selected_color_spaces.size(), 2u);
    EXPECT_TRUE(plain.selected_color_spaces[0].value->name_is("DeviceRGB"));
    // The context names the DefaultRGB slot even though the resources define no DefaultRGB.
    EXPECT_EQ(plain.selected_color_spaces[0].context, "page 1/DefaultRGB");
    EXPECT_EQ(plain.selected_color_spaces[0].occurrences, 3u);
    EXPECT_TRUE(plain.selected_color_spaces[1].value->name_is("DeviceGray"));
    EXPECT_EQ(plain.selected_color_spaces[1].occurrences, 2u);

    auto b = single_page("1 0 0 rg 0 1 0 rg", "<< /ColorSpace << /DefaultRGB [/ICCBased 6 0 R] >> >>");
    b.stream(6, "/N 3", "icc");
    auto with_default = ok_walk(b);
    ASSERT_EQ(with_default.selected_color_spaces.size(), 1u);
    // What is recorded is the ICCBased array from /DefaultRGB, not the DeviceRGB name.
    EXPECT_TRUE(with_default.selected_color_spaces[0].value->as_array());
    EXPECT_EQ(with_default.selected_color_spaces[0].occurrences, 2u);
}

TEST(ContentWalk, ExtGStateRecordsShareTheDictionary) {
    std::string content;
    // The same ExtGState is applied 1000 times before a DeviceCMYK fill.
    for (int i = 0; i < 1000; ++i) content += "/G gs ";
    content += "/DeviceCMYK cs 0 0 1 1 re f";
    auto b = single_page(content, "<< /ExtGState << /G 5 0 R >> /ColorSpace << /CMYK2 [/ICCBased 6 0 R] >> >>");
    // ca 0.5 is what puts page 1 into pages_with_transparency.
    b.object(5, "<< /Type /ExtGState /op true /OPM 1 /ca 0.5 >>");
    b.stream(6, "/N 4", "icc");
    auto s = ok_walk(b);
    // One record for the dictionary, counting its 1000 executions.
    ASSERT_EQ(s.extgstates.size(), 1u);
    EXPECT_EQ(s.extgstates[0].occurrences, 1000u);
    EXPECT_TRUE(s.pages_with_transparency.count(1));
    EXPECT_TRUE(s.icc_cmyk_overprint.empty());  // DeviceCMYK is no ICCBased space

    // ICCBased CMYK is selected and /G turns on overprinting with OPM 1 before the first fill. /G0
    // then sets OPM 0 before the second fill, so only one finding is expected.
    auto icc = single_page("/CMYK2 cs /G gs 0 0 1 1 re f /G0 gs f",
                           "<< /ExtGState << /G 5 0 R /G0 7 0 R >> /ColorSpace << /CMYK2 [/ICCBased 6 0 R] >> >>");
    icc.object(5, "<< /op true /OPM 1 >>");
    icc.object(7, "<< /OPM 0 >>");
    icc.stream(6, "/N 4", "icc");
    EXPECT_EQ(texts(ok_walk(icc).icc_cmyk_overprint),
              (std::vector<std::string>{"page 1 paints ICCBased CMYK with overprint mode 1 and enabled overprinting"}));
}

TEST(ContentWalk, DeepMarkedContentCostsConstantPerOperator) {
    // Mend: the enclosing-sequence questions read running counts, so this stays linear.
    const int depth = 200000;
    std::string content = "/Artifact BMC ";
    // This reserves an estimate of the content size, so the loops do not keep reallocating.
    content.reserve(depth * 16);
    for (int i = 0; i < depth; ++i) content += "/X BMC ";
    // Every fill sits inside the /Artifact, so none of them counts as untagged content.
    for (int i = 0; i < depth; ++i) content += "f ";
    // Only one EMC follows, so the MCID-tagged BDC still sits inside the outer /Artifact and gives
    // the single tagged-inside-artifact finding.
    content += "/P <</MCID 1>> BDC EMC";
    auto s = ok_walk(single_page(content));
    EXPECT_TRUE(s.untagged_content.empty());
    EXPECT_EQ(texts(s.tagged_content_inside_artifacts),
              (std::vector<std::string>{"page 1 contains tagged content inside /Artifact marked content"}));
}

TEST(ContentWalk, MarkedContentAndTextRecords) {
    auto b = single_page(
        "BT /F1 1 Tf (out) Tj "
        "/P <</MCID 0>> BDC /Artifact BMC EMC (in) Tj EMC "
        "/P <</MCID 1>> BDC (lang) Tj EMC "
        "/Span <</ActualText (x) /Lang (en)>> BDC EMC "
        "/Span <</Lang (1en)>> BDC /Span <</ActualText (y) /Alt (z)>> BDC 3 Tr (hidden) Tj EMC EMC "
        "/Span <</E (e)>> BDC EMC EMC ET",
        "<< /Font << /F1 5 0 R >> >>");
    b.object(5, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    // The entry for page object 3, MCID 1 is what makes the "lang" run count as covered by the
    // structure.
    vantle::content::TaggedTextLanguage tagged{{PdfObjectId{3, 0}, 1}};
    auto s = ok_walk(b, {}, tagged);
    // "out" and "hidden" (whose Spans carry no MCID) are untagged.
    EXPECT_EQ(texts(s.untagged_content),
              (std::vector<std::string>{"page 1 contains text that is neither /Artifact nor tagged real content"}));
    // One description stands for two failed checks, one for each untagged run.
    EXPECT_EQ(vantle::failed_check_count(s.untagged_content), 2u);
    EXPECT_EQ(texts(s.artifacts_inside_tagged_content),
              (std::vector<std::string>{"page 1 contains /Artifact marked content inside tagged content"}));
    // "out" and "in" lack a language; "lang" is covered by the structure; "hidden" by the Span /Lang.
    ASSERT_EQ(s.text_language_failures.size(), 1u);
    EXPECT_EQ(s.text_language_failures[0].repeats, 2u);
    EXPECT_EQ(s.text_language_failures[0].description, "page 1 text has no local, inherited, or catalog /Lang");
    // The object id is the content stream (4 0), not the page.
    EXPECT_EQ(s.text_language_failures[0].object_id, (PdfObjectId{4, 0}));
    EXPECT_TRUE(s.span_actual_text_language_failures.empty());
    EXPECT_TRUE(s.span_alt_text_language_failures.empty());
    EXPECT_EQ(texts(s.span_expansion_text_language_failures),
              (std::vector<std::string>{"page 1 Span marked content /E has no local, inherited, or catalog /Lang"}));
    EXPECT_EQ(texts(s.language_failures_pdfua1),
              (std::vector<std::string>{"page 1 marked-content property list /Lang is not an RFC 1766 language identifier"}));
    ASSERT_EQ(s.fonts.size(), 1u);
    const auto& font = s.fonts[0];
    EXPECT_EQ(font.shown_bytes, "outinlang");  // mode 3 text is not added
    ASSERT_EQ(font.text_runs.size(), 4u);
    // Run 1 is "in", shown inside MCID 0.
    EXPECT_EQ(font.text_runs[1].marked_content_id, 0);
    EXPECT_EQ(font.text_runs[1].page_object_id, (PdfObjectId{3, 0}));  // an MCID comes with its page
    EXPECT_EQ(font.text_runs[3].shown_bytes, "hidden");
    EXPECT_TRUE(font.text_runs[3].actual_text_present);
    // "hidden" sits in Spans without an MCID, so no page id is attached to the run.
    EXPECT_FALSE(font.text_runs[3].page_object_id);
}

TEST(ContentWalk, InlineImagesOperatorsAndUnbalancedContent) {
    // An inline image with an LZW filter, Interpolate true, the abbreviated RGB space and an
    // unknown intent, followed by rg, the undefined operator foo and a stroked path.
    auto s = ok_walk(single_page("BI /F /LZW /I true /CS /RGB /Intent /Bogus ID xx EI 1 0 0 rg /Foo foo 0 0 m 1 1 l S"));
    EXPECT_EQ(s.inline_image_lzw_context, "page 1/inline image");
    EXPECT_EQ(s.inline_image_interpolate_context, "page 1/inline image");
    EXPECT_EQ(s.inline_image_invalid_filter_context, "page 1/inline image");
    EXPECT_EQ(s.invalid_rendering_intents.at("Bogus"), "page 1/inline image");
    ASSERT_FALSE(s.selected_color_spaces.empty());
    EXPECT_TRUE(s.selected_color_spaces[0].value->name_is("DeviceRGB"));
    EXPECT_EQ(s.selected_color_spaces[0].context, "page 1/inline image");
    EXPECT_EQ(s.undefined_operators.at("foo"), "page 1");
    vantle::ValidationFailures failures;
    vantle::RowSink sink(failures, vantle::ValidationProfile::PdfA2b, false);
    vantle::content::collect(vantle::content::Group::Operators, {s, false}, sink);
    // The Operators group yields four rows; only the first two are checked by message.
    ASSERT_EQ(failures.entries.size(), 4u);
    EXPECT_EQ(failures.entries[0].message, "content uses operators not defined by PDF 1.4: page 1: foo");
    EXPECT_EQ(failures.entries[1].message, "page 1/inline image declares the forbidden LZW inline-image filter");

    // Unbalanced content runs as a viewer draws it: the stray ] is skipped and what follows it is
    // executed, but no raw-syntax finding is made (where its strings and arrays end is unknown).
    auto unbalanced = ok_walk(single_page("/X foo ] 0 0 1 1 re f <123> Tj BI /F /LZW ID x EI"));
    EXPECT_EQ(unbalanced.undefined_operators.at("foo"), "page 1");
    // uses_default_gray is true because re f fills without any colour being set first.
    EXPECT_TRUE(unbalanced.uses_default_gray);
    // No odd-hex-string finding is made, although <123> has an odd number of digits.
    EXPECT_FALSE(unbalanced.has_odd_hex_string);
    EXPECT_EQ(unbalanced.inline_image_lzw_context, "page 1/inline image");  // recorded before the balance test
}

TEST(ContentWalk, DefaultGrayAndInheritedResources) {
    // Setting a gray colour before the fill means the default gray is not used.
    EXPECT_FALSE(ok_walk(single_page("0 g 0 0 1 1 re f")).uses_default_gray);
    EXPECT_TRUE(ok_walk(single_page("0 0 1 1 re f")).uses_default_gray);

    PdfBuilder b;
    // The resources sit on the /Pages node, and page 3 has none of its own, so both names are
    // inherited.
    b.pages({3}, "/Resources << /Font << /F1 5 0 R >> /XObject << /Fm 6 0 R >> >>");
    b.object(3, "<< /Type /Page /Parent 2 0 R /Contents 4 0 R >>");
    b.stream(4, "", "BT /F1 1 Tf (a) Tj ET /Fm Do");
    b.object(5, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    // The form has no /Resources of its own, so its F1 also comes from the page.
    b.stream(6, "/Subtype /Form /BBox [0 0 1 1]", "BT /F1 2 Tf (b) Tj ET");
    auto s = ok_walk(b);
    EXPECT_EQ(texts(s.inherited_resources),
              (std::vector<std::string>{"page 1/XObject /Fm refers to resources inherited from its page: F1",
                                        "page 1 refers to resources inherited from its page: F1, Fm"}));
}

TEST(ContentWalk, AppearanceStatesAndAnnotationFlags) {
    // single_page supplies the catalog, the page tree and stream 4; object 3 is then replaced to
    // add /Annots.
    auto b = single_page("", "<< >>");
    b.object(3, "<< /Type /Page /Parent 2 0 R /Resources << >> /Contents 4 0 R /Annots [5 0 R] >>");
    // The widget has a JavaScript action, and both /N/On and /D point at form 6.
    b.object(5, "<< /Type /Annot /Subtype /Widget /A << /S /JavaScript >> /AP << /N << /On 6 0 R >> /D 6 0 R >> >>");
    b.stream(6, "/Subtype /Form /BBox [0 0 1 1]", "/Foo foo");
    auto s = ok_walk(b);
    EXPECT_TRUE(s.has_annotations);
    EXPECT_TRUE(s.has_widget_annotations);
    EXPECT_TRUE(s.has_page_or_annotation_actions);
    // The context path names the annotation's index and the appearance keys used to reach the
    // form.
    EXPECT_EQ(s.undefined_operators.at("foo"), "page 1/annotation 0/appearance /N/On");
    ASSERT_EQ(s.xobjects.size(), 1u);
    EXPECT_TRUE(s.xobjects.begin()->second.appearance);
    EXPECT_EQ(s.form_xobjects.at(PdfObjectId{6, 0}).references, 2u);  // /N/On and /D
    // content_discovery summarises which kinds of use the summary holds.
    const auto discovery = vantle::content::content_discovery(s);
    EXPECT_TRUE(discovery.has_xobject_uses);
    EXPECT_FALSE(discovery.has_font_uses);
}

TEST(ContentWalk, PatternFallbackOmitsPageColourSpaces) {
    // CS0 is defined only in the page's resources, and the pattern has no /Resources, so its /CS0
    // cs cannot be resolved.
    auto b = single_page("/Pattern cs /P scn 0 0 1 1 re f", "<< /Pattern << /P 5 0 R >> /ColorSpace << /CS0 [/CalRGB << >>] >> >>");
    b.stream(5, "/PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 1 1] /XStep 1 /YStep 1", "/CS0 cs 0 0 1 1 re f");
    auto s = ok_walk(b);
    ASSERT_EQ(s.selected_color_spaces.size(), 2u);
    EXPECT_EQ(s.selected_color_spaces[1].context, "page 1/Pattern /P/cs");
    EXPECT_TRUE(s.selected_color_spaces[1].value->name_is("CS0"));  // not found: the name itself
}

TEST(ContentWalk, PageThatIsNotADictionary) {
    PdfBuilder b;
    b.pages({3});
    b.object(3, "<< /Type /Page /Parent 2 0 R /Contents 4 0 R >>");
    b.stream(4, "", "q Q");
    auto loaded = load(b);
    // The added page entry refers to object 99, which the file does not contain.
    loaded.pages.push_back(vantle::pdf::PageEntry{PdfObjectId{99, 0}});
    auto r = walk(loaded);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().to_string(), "required object has an unexpected type: page is not a dictionary");
}

TEST(ContentWalk, GlyphReuseIgnoresMarkedContentUnlessRecordsReadIt) {
    // Each text run sits in its own MCID. A glyph procedure whose records do not depend on the
    // enclosing marked content runs once; one that opens marked content runs once per MCID.
    const auto build = [](const std::string& proc) {
        std::string text;
        // 100 text runs, each inside its own MCID 0 to 99.
        for (int i = 0; i < 100; ++i) text += "/P <</MCID " + std::to_string(i) + ">> BDC (a) Tj EMC ";
        auto b = single_page("BT /T3 1 Tf " + text + "ET", "<< /Font << /T3 5 0 R >> >>");
        b.object(5, "<< /Type /Font /Subtype /Type3 /CharProcs << /a 6 0 R >> /Encoding << /Differences [97 /a] >> >>");
        b.stream(6, "", proc);
        return b;
    };
    // This procedure does not touch marked content, so it runs once and its colour-space record
    // counts one occurrence.
    const auto once = ok_walk(build("1 0 d0 0 0 1 rg")).selected_color_spaces;
    ASSERT_EQ(once.size(), 1u);
    EXPECT_EQ(once[0].occurrences, 1u);
    // Opening /Artifact makes the procedure's records depend on the enclosing marked content, so
    // it runs again for each of the 100 MCIDs.
    const auto each = ok_walk(build("1 0 d0 /Artifact BMC 0 0 1 rg EMC")).selected_color_spaces;
    ASSERT_EQ(each.size(), 1u);
    EXPECT_EQ(each[0].occurrences, 100u);
}

TEST(ContentWalk, PrecheckSharesTheCacheAndTotal) {
    PdfBuilder b;
    b.pages({3});
    b.object(3, "<< /Type /Page /Parent 2 0 R /Resources << /XObject << /Fm 5 0 R >> >> /Contents 4 0 R >>");
    // The page stream is 56 bytes (50 spaces plus "/Fm Do"); the form is 53 bytes (50 spaces plus
    // "q Q").
    b.stream(4, "", std::string(50, ' ') + "/Fm Do");
    b.stream(5, "/Subtype /Form /BBox [0 0 1 1]", std::string(50, ' ') + "q Q");
    SafetyLimits limits;
    limits.max_total_decoded_content_size = 100;
    auto loaded = load(b, limits);
    vantle::content::ContentCache cache;
    std::uint64_t total = 0;
    // 256 is the depth limit passed to page_dictionary.
    const auto* page = vantle::pdf::page_dictionary(*loaded.document, loaded.pages[0], 256);
    // The precheck decodes the page's /Contents into the cache and adds its size to total.
    ASSERT_TRUE(vantle::content::check_content_streams(*loaded.document, page->get_ptr("Contents"), cache, limits, total).ok());
    EXPECT_EQ(total, 56u);
    // The page stream is not counted again, the form's 53 bytes push the total past 100.
    auto r = vantle::content::execute_content(*loaded.document, loaded.pages, limits, {}, cache);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().kind, PdfErrorKind::TotalContentDecodeLimit);
    // 109 is exactly 56 + 53, so the same walk now fits.
    limits.max_total_decoded_content_size = 109;
    // A fresh cache and a reset total are needed; reusing the first cache would carry over its
    // state.
    vantle::content::ContentCache cache2;
    total = 0;
    ASSERT_TRUE(vantle::content::check_content_streams(*loaded.document, page->get_ptr("Contents"), cache2, limits, total).ok());
    auto ok = vantle::content::execute_content(*loaded.document, loaded.pages, limits, {}, cache2);
    ASSERT_TRUE(ok.ok());
    EXPECT_EQ(ok.value().decoded_content_bytes, 109u);
}

TEST(ContentWalk, MalformedContentNeverStopsTheRun) {
    // Random mixtures of operators, operands and stray delimiters over resources that refer to one
    // another: every walk must finish without an error (no limit is near).
    const char* pieces[] = {"q", "Q", "/Fm Do", "/Im Do", "/P scn", "/Pattern cs", "/Pattern CS", "/P SCN", "BT",
                            "ET", "/T3 1 Tf", "/F1 1 Tf", "(ab) Tj", "[(a) 1 (b)] TJ", "(a", ")", "[", "]", "<<",
                            ">>", "<", ">", "<4142>", "/Span <</ActualText (x) /MCID 2>> BDC", "EMC", "/Artifact BMC",
                            "/P /Props BDC", "BI /F /LZW ID \x01\x02 EI", "BI", "ID", "EI", "0 0 1 1 re f", "S",
                            "/G gs", "/Sh sh", "3 Tr", "2147483648", "1e-40", "d0", "1 0 0 0 1 1 d1", "%c\n",
                            "/Bogus ri", "{", "}", "/N#41me", "-.5", "true", "null", "/CS0 cs", "0.5 g"};
    const std::string resources =
        "<< /XObject << /Fm 5 0 R /Im 8 0 R >> /Pattern << /P 6 0 R >> /Font << /T3 7 0 R /F1 << /Type /Font "
        "/Subtype /Type1 /BaseFont /Helvetica >> >> /ExtGState << /G << /ca 0.5 /SMask /None >> >> /Shading << /Sh << "
        "/ShadingType 2 /ColorSpace /DeviceRGB >> >> /Properties << /Props << /MCID 7 /Lang (en) >> >> /ColorSpace << "
        "/CS0 [/Indexed /DeviceRGB 1 <000000FFFFFF>] >> >>";
    // A fixed seed makes every run of the test produce the same random contents.
    std::uint32_t seed = 12345;
    const auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        // The low 8 bits are dropped because the low bits of this kind of generator repeat with
        // short periods.
        return seed >> 8;
    };
    for (int round = 0; round < 40; ++round) {
        const auto random_content = [&] {
            std::string c;
            // Each stream gets between 20 and 79 pieces.
            const int n = 20 + static_cast<int>(next() % 60);
            for (int i = 0; i < n; ++i) {
                // sizeof pieces / sizeof pieces[0] is the number of entries in the array.
                c += pieces[next() % (sizeof pieces / sizeof pieces[0])];
                c += ' ';
            }
            return c;
        };
        auto b = single_page(random_content(), resources);
        // Form 5 and pattern 6 use the same resources, so they can draw each other and themselves.
        b.stream(5, "/Subtype /Form /BBox [0 0 1 1] /Resources " + resources, random_content());
        b.stream(6, "/PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 1 1] /XStep 1 /YStep 1 /Resources " + resources,
                 random_content());
        // Both glyph names map to the same procedure, object 9.
        b.object(7, "<< /Type /Font /Subtype /Type3 /CharProcs << /a 9 0 R /b 9 0 R >> /Encoding << /Differences [97 /a /b] "
                    ">> /Resources " + resources + " >>");
        // A mask chain, not a cycle: masks that mask themselves end the run at the depth limit.
        b.stream(8, "/Subtype /Image /Width 1 /Height 1 /ColorSpace /CS0 /BitsPerComponent 8 /SMask 10 0 R /Mask [0 1]", "x");
        b.stream(10, "/Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8", "x");
        b.stream(9, "", random_content());
        auto loaded = load(b);
        auto r = walk(loaded);
        // The round number in the message identifies which generated content failed.
        EXPECT_TRUE(r.ok()) << "round " << round << ": " << (r.ok() ? "" : r.error().to_string());
    }
}
