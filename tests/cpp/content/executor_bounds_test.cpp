// The walk's work and record bounds, cancellation, broken content and one-operand marked content.
#include <gtest/gtest.h>
#include <zlib.h>

#include <atomic>

#include "content/walk_fixtures.hpp"
#include "vantle/content/executor.hpp"
#include "vantle/content/executor_state.hpp"
#include "vantle/core/failures.hpp"

using content_test::load;
using content_test::PdfBuilder;
using content_test::single_page;
using content_test::walk;
using vantle::PdfErrorKind;
using vantle::PdfObjectId;
using vantle::SafetyLimits;

namespace {

vantle::content::ContentExecutionSummary ok_walk(const PdfBuilder& b, const SafetyLimits& limits = {}) {
    auto loaded = load(b, limits);
    auto r = walk(loaded, limits);
    EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error().to_string());
    return r.ok() ? std::move(r).value() : vantle::content::ContentExecutionSummary{};
}

std::string repeat(const std::string& piece, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += piece;
    return out;
}

// A page drawing form 5 (whose content is `form`) `draws` times, under `names` resource names in
// turn (each name gives the form another context).
PdfBuilder drawing_form(int draws, const std::string& form, int names = 1) {
    std::string content, xobjects;
    for (int i = 0; i < draws; ++i) content += "/Fm" + std::to_string(i % names) + " Do ";
    for (int i = 0; i < names; ++i) xobjects += "/Fm" + std::to_string(i) + " 5 0 R ";
    auto b = single_page(content, "<< /XObject << " + xobjects + ">> /Font << /F1 6 0 R >> >>");
    b.stream(5, "/Subtype /Form /BBox [0 0 1 1]", form);
    b.object(6, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    return b;
}

}  // namespace

TEST(ContentBounds, WorkBudgetChargesEveryExecution) {
    // The budget is three units per byte the run may decode plus one stream: here 3 * 1000 + 400.
    // The form is decoded once, but executed at every draw: 60 bytes and ten operations of two
    // operands each (no handler), 300 units.
    SafetyLimits limits;
    limits.max_total_decoded_content_size = 1000;
    limits.max_decoded_stream_size = 400;
    EXPECT_EQ(vantle::content::content_work_budget(limits), 3400u);
    const std::string form = repeat("0 0 m ", 10);
    ok_walk(drawing_form(5, form, 5), limits);

    auto loaded = load(drawing_form(20, form, 20), limits);
    auto r = walk(loaded, limits);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().kind, PdfErrorKind::WorkBudgetLimit);
    EXPECT_TRUE(r.error().is_safety_limit());
    EXPECT_EQ(r.error().to_string(), "content work units spent over all executions exceed the run's budget of 3400");
}

TEST(ContentBounds, WorkBudgetChargesOperationsNotOnlyBytes) {
    // Streams of the same length cost what their operations do: a comment costs its bytes, a
    // path its bytes and operations, an operation that records something (a colour space looked
    // up, a state saved) the record and the context it is keyed by as well.
    SafetyLimits limits;
    limits.max_total_decoded_content_size = 2000;
    limits.max_decoded_stream_size = 2000;  // a budget of 8000 units
    struct Case {
        const char* name;
        std::string piece;  // 8 bytes each
        bool within;
    };
    const Case cases[] = {
        {"comment", "%comment\n", true},   // 8 units a piece
        {"path", "0 0 m h\n", true},       // 8 + 24 + 16 = 48 units a piece, 6,000 in all
        {"state", "q Q q Q\n", false},     // 8 + 4 * (16 + 64 + 6) units a piece
        {"colour", "/CS0 cs\n", false},    // 8 + 16 + 4 + 64 + 6 units a piece
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto b = single_page(repeat(c.piece, 125), "<< /ColorSpace << /CS0 [/CalGray << /WhitePoint [1 1 1] >>] >> >>");
        auto loaded = load(b, limits);
        auto r = walk(loaded, limits);
        EXPECT_EQ(r.ok(), c.within) << (r.ok() ? "" : r.error().to_string());
        if (!r.ok()) {
            EXPECT_EQ(r.error().kind, PdfErrorKind::WorkBudgetLimit);
        }
    }
}

TEST(ContentBounds, FormDrawnAgainUnderTheSameKeyIsCountedNotWalked) {
    // 300 draws in one context cost one walk: the budget (64,000 units) holds the page's 300 draws
    // (about 30,000) and a few walks of the form (about 5,500 each), not 300. The records count
    // every draw, as 300 walks would.
    SafetyLimits limits;
    limits.max_total_decoded_content_size = 20000;
    limits.max_decoded_stream_size = 4000;
    const std::string form = "BT /F1 1 Tf (a) Tj ET 0 0 1 1 re f " + repeat("q Q ", 25);
    auto s = ok_walk(drawing_form(300, form), limits);
    ASSERT_EQ(s.untagged_content.size(), 2u);
    EXPECT_EQ(s.untagged_content[0].description,
              "page 1/XObject /Fm0 contains text that is neither /Artifact nor tagged real content");
    EXPECT_EQ(vantle::failed_check_count(s.untagged_content), 600u);
    ASSERT_EQ(s.fonts.size(), 1u);
    ASSERT_EQ(s.fonts[0].text_runs.size(), 1u);
    EXPECT_EQ(s.fonts[0].text_runs[0].repeats, 300u);
    ASSERT_EQ(s.form_xobjects.size(), 1u);
    EXPECT_EQ(s.form_xobjects.begin()->second.references, 300u);
    EXPECT_EQ(s.xobjects.begin()->second.occurrences, 300u);

    // Under three names the same form is three walks, each counted 100 times.
    auto three = ok_walk(drawing_form(300, form, 3), limits);
    ASSERT_EQ(three.untagged_content.size(), 6u);
    EXPECT_EQ(three.untagged_content[5].repeats, 100u);
    EXPECT_EQ(vantle::failed_check_count(three.untagged_content), 600u);

    // Reused draws still count as form invocations.
    SafetyLimits few;
    few.max_form_invocations = 299;
    auto loaded = load(drawing_form(300, form), few);
    auto r = walk(loaded, few);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().kind, PdfErrorKind::FormInvocationLimit);
}

TEST(ContentBounds, RepeatedRecordsAreCountedNotCopied) {
    // One stream of 5000 text operators shared by two pages: one record per page and finding,
    // each standing for 5000 checks; one text run for both pages (text without a marked-content
    // id is the same run on every page).
    PdfBuilder b;
    b.pages({3, 5});
    const std::string resources = "<< /Font << /F1 6 0 R >> >>";
    b.object(3, "<< /Type /Page /Parent 2 0 R /Resources " + resources + " /Contents 4 0 R >>");
    b.object(5, "<< /Type /Page /Parent 2 0 R /Resources " + resources + " /Contents 4 0 R >>");
    b.stream(4, "", "BT /F1 1 Tf " + repeat("(a) Tj 0 0 1 1 re f ", 5000) + "ET");
    b.object(6, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    auto s = ok_walk(b);
    ASSERT_EQ(s.untagged_content.size(), 4u);  // text and path painting, on each page
    EXPECT_EQ(s.untagged_content[0].description, "page 1 contains text that is neither /Artifact nor tagged real content");
    EXPECT_EQ(s.untagged_content[1].description,
              "page 1 contains path painting that is neither /Artifact nor tagged real content");
    EXPECT_EQ(s.untagged_content[2].description, "page 2 contains text that is neither /Artifact nor tagged real content");
    EXPECT_EQ(vantle::failed_check_count(s.untagged_content), 20000u);
    ASSERT_EQ(s.text_language_failures.size(), 2u);
    EXPECT_EQ(s.text_language_failures[1].repeats, 5000u);

    // The aggregated failure keeps the first message and counts every check.
    vantle::ValidationFailures failures;
    failures.aggregate_failures(s.text_language_failures, "PDFUA1-TEXT-LANGUAGE-001");
    EXPECT_EQ(failures.failed_checks, 10000u);
    ASSERT_EQ(failures.entries.size(), 1u);
    EXPECT_EQ(failures.entries[0].message, "page 1 text has no local, inherited, or catalog /Lang");
    EXPECT_FALSE(failures.entries[0].object_id);  // two pages, two descriptions

    ASSERT_EQ(s.fonts.size(), 1u);
    ASSERT_EQ(s.fonts[0].text_runs.size(), 1u);
    EXPECT_EQ(s.fonts[0].text_runs[0].repeats, 10000u);
    EXPECT_FALSE(s.fonts[0].text_runs[0].page_object_id);
    EXPECT_EQ(s.fonts[0].shown_bytes, "a");  // each distinct run once
}

TEST(ContentBounds, RecordBudgetBoundsDistinctRecords) {
    // Every q past 28 is a distinct finding (its depth is in the text); the records they hold
    // are bounded by half the decodable total plus one stream.
    SafetyLimits limits;
    limits.max_total_decoded_content_size = 4000;
    limits.max_decoded_stream_size = 2000;
    EXPECT_EQ(vantle::content::content_record_budget(limits), 4000u);
    ok_walk(single_page(repeat("q ", 40)), limits);

    auto loaded = load(single_page(repeat("q ", 250)), limits);
    auto r = walk(loaded, limits);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().to_string(), "bytes of content records held exceed the run's budget of 4000");
}

TEST(ContentBounds, CancelFlagEndsTheWalk) {
    auto b = single_page("0 0 1 1 re f");
    auto loaded = load(b);
    std::atomic<bool> cancel{false};
    vantle::content::ContentCache cache;
    auto run = [&] {
        return vantle::content::execute_content(*loaded.document, loaded.pages, SafetyLimits{}, {}, cache, &cancel);
    };
    EXPECT_TRUE(run().ok());
    cancel = true;
    auto r = run();
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().to_string(), vantle::content::walk_cancelled().to_string());
}

TEST(ContentBounds, ContentIsExecutedUpToWhereItBreaksOff) {
    // Mend: 29 nested q before a broken tail still reach the nesting finding, whether the tail
    // is an unbalanced delimiter, an unparsable operand or Flate data cut short.
    const std::string nested = repeat("q ", 29);
    for (const std::string& tail : {std::string("] 0 0 1 1 re f"), std::string("<< /A >> BDC"), std::string("(open")}) {
        auto s = ok_walk(single_page(nested + tail));
        EXPECT_EQ(s.excessive_graphics_state_nesting.size(), 1u) << tail;
    }

    // Varied text after the q operators keeps the compressed data long, so cutting it in half
    // leaves every q in the decodable part.
    std::string content = nested;
    for (int i = 0; i < 400; ++i) content += "% note " + std::to_string(i * 7919 % 10007) + "\n";
    std::string packed(compressBound(content.size()), '\0');
    uLongf packed_size = packed.size();
    ASSERT_EQ(compress(reinterpret_cast<Bytef*>(packed.data()), &packed_size,
                       reinterpret_cast<const Bytef*>(content.data()), content.size()),
              Z_OK);
    packed.resize(packed_size / 2);
    PdfBuilder b;
    b.pages({3});
    b.object(3, "<< /Type /Page /Parent 2 0 R /Resources << >> /Contents 4 0 R >>");
    b.stream(4, "/Filter /FlateDecode", packed);
    auto s = ok_walk(b);
    EXPECT_EQ(s.excessive_graphics_state_nesting.size(), 1u);
}

TEST(ContentBounds, OneOperandMarkedContentTakesItAsThePropertyList) {
    auto b = single_page("BT /F1 1 Tf <</MCID 0 /Lang (en)>> BDC (x) Tj EMC <</Lang (1en)>> DP ET",
                         "<< /Font << /F1 5 0 R >> >>");
    b.object(5, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    auto s = ok_walk(b);
    EXPECT_TRUE(s.untagged_content.empty());         // tagged through its MCID
    EXPECT_TRUE(s.text_language_failures.empty());   // its /Lang is read
    ASSERT_EQ(s.language_failures_pdfua1.size(), 1u);  // the DP property list's /Lang is checked
    ASSERT_EQ(s.fonts.size(), 1u);
    ASSERT_EQ(s.fonts[0].text_runs.size(), 1u);
    EXPECT_EQ(s.fonts[0].text_runs[0].marked_content_id, 0);
}

TEST(ContentBounds, OperatorTableHoldsExactlyThePdf14Operators) {
    // Every one-to-three-byte token made of the operator alphabet: the table and the list of
    // known operators agree on each.
    const std::string alphabet = "\"'*01BCDEFGIJKLMNPQRSTWXYZbcdefghijklmnoqrsvwyz";
    std::size_t found = 0;
    const auto check = [&](const std::string& op) {
        const bool known = vantle::content::is_pdf_1_4_operator(op);
        EXPECT_EQ(vantle::content::detail::find_operator(op) != nullptr, known) << op;
        if (known) ++found;
    };
    for (char a : alphabet) {
        check(std::string(1, a));
        for (char b : alphabet) {
            check(std::string{a, b});
            for (char c : alphabet) check(std::string{a, b, c});
        }
    }
    EXPECT_EQ(found, 73u);
    EXPECT_EQ(vantle::content::detail::find_operator("BDCX"), nullptr);
    EXPECT_EQ(vantle::content::detail::find_operator(""), nullptr);
}
