/*
 * Tests scan_raw_index and its helpers on files built with the shared writer. It checks revisions
 * found through startxref, /Prev and /XRefStm, classic tables and cross-reference streams, object
 * headers and stream locations, and the header and declared object counts. It also checks the
 * TooManyObjects error and damaged, truncated and adversarial inputs that must still scan in
 * linear time. The scan helper expects success; on failure it returns an empty index, so each test
 * still reports its own mismatches.
 */
#include <gtest/gtest.h>

#include <string>

#include "common/pdf_writer.hpp"
#include "vantle/syntax/raw_scan.hpp"

namespace vantle::syntax {
namespace {

using test::SectionWriter;
using test::simple_pdf;

RawScanIndex scan(std::string_view bytes, const SafetyLimits& limits = {}) {
    auto r = scan_raw_index(bytes, limits);
    EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error().to_string());
    return r.ok() ? std::move(r).value() : RawScanIndex{};
}

TEST(RawScan, IndexesAClassicFile) {
    const std::string pdf = simple_pdf();
    const RawScanIndex index = scan(pdf);
    ASSERT_EQ(index.revisions.size(), 1u);
    const Revision& rev = index.revisions[0];
    EXPECT_EQ(rev.offset, pdf.find("xref"));
    EXPECT_FALSE(rev.is_stream);
    EXPECT_TRUE(rev.spacing_compliant);
    EXPECT_TRUE(rev.eol_compliant);
    EXPECT_EQ(rev.object_count, 4u);
    EXPECT_FALSE(rev.previous);
    ASSERT_TRUE(rev.trailer);
    EXPECT_EQ(*rev.trailer->integer_entry("Size"), 5);

    EXPECT_EQ(index.object_header_count, 4u);
    EXPECT_EQ(index.declared_object_count, 4u);
    EXPECT_EQ(raw_object_count(index), 4u);
    ASSERT_EQ(index.objects.size(), 4u);
    for (const auto& [offset, loc] : index.objects) {
        EXPECT_TRUE(loc.header_valid);
        EXPECT_TRUE(loc.endobj);
        EXPECT_TRUE(loc.value_parsed);
    }

    ASSERT_EQ(index.streams.locations.size(), 1u);
    const RawStreamLocation& s = index.streams.locations[0];
    const std::size_t data = pdf.find("BT /F1");
    EXPECT_EQ(s.data_start, data);
    EXPECT_EQ(s.endstream, pdf.find("endstream"));
    // 23 is the length of the content text hashed below, so the declared /Length matches the data.
    EXPECT_EQ(s.declared_length, 23u);
    // Streams with identical data are grouped by content hash, and by_start maps a data offset
    // back to its index in locations.
    const auto* same = index.streams.with_content_hash(raw_content_hash("BT /F1 12 Tf (Hi) Tj ET"));
    ASSERT_TRUE(same);
    EXPECT_EQ(same->size(), 1u);
    EXPECT_EQ(index.streams.by_start.at(data), 0u);

    EXPECT_EQ(index.keyword_positions.endobj.size(), 4u);
    EXPECT_EQ(index.keyword_positions.endstream.size(), 1u);
}

TEST(RawScan, ValueNodesWeighWhatTheReaderWillHold) {
    // Every value parsed counts, the top-level ones included; a parse stopped by the node limit
    // counts the limit plus one, however long the array really is.
    SectionWriter w;
    w.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    w.object(2, "[1 2 [3 4] (x)]");
    w.finish_table("/Root 1 0 R");
    const RawScanIndex small = scan(w.out);
    EXPECT_GE(small.value_nodes, 2u + 1 + 6);
    EXPECT_LT(small.value_nodes, 20u);

    SectionWriter big;
    std::string zeros = "[";
    for (int i = 0; i < 5000; ++i) zeros += "0 ";
    big.object(1, zeros + "]");
    big.finish_table("/Root 1 0 R");
    SafetyLimits limits;
    limits.max_object_count = 2000;
    // With max_object_count at 2000, the 5000-element array stops at 2001 nodes, the limit plus
    // one, so the value-node limit here follows max_object_count.
    EXPECT_EQ(scan(big.out, limits).value_nodes, 2001u);
}

TEST(RawScan, HeadersInsideStreamDataAreNotObjects) {
    SectionWriter w;
    w.object(1, "<< /Type /Catalog >>");
    // The stream data holds a complete fake object from 9 0 obj through endobj; only the real
    // headers of objects 1 and 2 are counted.
    w.stream_object(2, "", "line\n9 0 obj\n<< /Fake true >>\nendobj\n");
    w.finish_table("/Size 3 /Root 1 0 R");
    const RawScanIndex index = scan(w.out);
    EXPECT_EQ(index.object_header_count, 2u);
    for (const auto& [offset, loc] : index.objects) EXPECT_NE(loc.id.object_number, 9u);
}

// A header indented by horizontal white space is an object like any other (the reader finds it),
// indexed at its first digit; text before it on its line makes it no header at all.
TEST(RawScan, IndentedHeadersAreIndexedAtTheirNumber) {
    struct Case {
        std::string before;
        bool indexed;
    };
    // The NUL and form-feed case is built with an explicit length, because a string literal would
    // stop at the embedded NUL.
    const Case cases[] = {{"", true}, {"    ", true}, {"\t", true}, {std::string(" \0\f", 3), true},
                          {"% ", false}, {"x ", false}, {"endobj ", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before);
        SectionWriter w;
        w.object(1, "<< /Type /Catalog >>");
        const std::size_t line = w.out.size();
        w.out += c.before + "2 0 obj\n<< /Length 3 >>\nstream\nabc\nendstream\nendobj\n";
        // The table points at the start of the line, before the indentation, while the index is
        // keyed at the first digit, line + before.size().
        w.offsets[2] = line;
        w.finish_table("/Size 3 /Root 1 0 R");
        const RawScanIndex index = scan(w.out);
        const auto found = index.objects.find(line + c.before.size());
        ASSERT_EQ(found != index.objects.end(), c.indexed);
        EXPECT_EQ(index.object_header_count, c.indexed ? 2u : 1u);
        if (!c.indexed) continue;
        EXPECT_EQ(found->second.id.object_number, 2u);
        EXPECT_TRUE(found->second.header_valid);
        ASSERT_TRUE(found->second.stream);
        EXPECT_EQ(found->second.stream->data_start, w.out.find("abc"));
        EXPECT_TRUE(found->second.endobj);
    }
}

TEST(RawScan, XrefEolAndSubsectionSpacing) {
    struct Case {
        const char* after_xref;
        const char* subsection;
        bool eol_ok;
        bool spacing_ok;
    };
    // CR LF or a single LF after xref counts as a compliant EOL, while trailing spaces or a blank
    // line do not; subsection numbers need exactly one space.
    for (const Case& c : {Case{"\r\n", "0 2", true, true}, Case{"  \n", "0 2", false, true},
                          Case{"\n\n", "0 2", false, true}, Case{"\n", "0  2", true, false},
                          Case{"\n", "0\t2", true, false}}) {
        std::string pdf = "%PDF-1.4\n1 0 obj\n<< >>\nendobj\n";
        const std::size_t xref = pdf.size();
        // %PDF-1.4 and its newline take 9 bytes, so object 1 sits at offset 9, as the in-use entry
        // states.
        pdf += std::string("xref") + c.after_xref + c.subsection + "\n0000000000 65535 f \n0000000009 00000 n \n";
        pdf += "trailer\n<< /Size 2 >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
        const RawScanIndex index = scan(pdf);
        ASSERT_EQ(index.revisions.size(), 1u) << c.subsection;
        EXPECT_EQ(index.revisions[0].eol_compliant, c.eol_ok) << c.after_xref;
        EXPECT_EQ(index.revisions[0].spacing_compliant, c.spacing_ok) << c.subsection;
        EXPECT_EQ(index.revisions[0].object_count, 1u);
    }
}

TEST(RawScan, IncrementalUpdatesAreFollowedNewestFirst) {
    SectionWriter w;
    w.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    w.object(2, "<< /Type /Pages /Kids [] /Count 0 >>");
    const std::size_t first = w.finish_table("/Size 3 /Root 1 0 R");
    w.object(2, "<< /Type /Pages /Kids [] /Count 0 /Updated true >>");
    w.object(3, "<< >>");
    const std::size_t second = w.finish_table("/Size 4 /Root 1 0 R /Prev " + std::to_string(first));
    const RawScanIndex index = scan(w.out);
    ASSERT_EQ(index.revisions.size(), 2u);
    EXPECT_EQ(index.revisions[0].offset, second);
    EXPECT_EQ(index.revisions[0].previous, first);
    EXPECT_EQ(index.revisions[1].offset, first);
    // Objects 1, 2, 3: object 2 is declared twice but counted once.
    EXPECT_EQ(index.declared_object_count, 3u);
    // There are four headers because object 2 is written in both sections, and the raw count
    // follows the header count here.
    EXPECT_EQ(index.object_header_count, 4u);
    EXPECT_EQ(raw_object_count(index), 4u);
}

TEST(RawScan, PrevLoopsAndRevisionLimit) {
    // Two sections whose /Prev point at each other, and one pointing at itself.
    std::string pdf = "%PDF-1.4\n";
    const std::size_t a = pdf.size();
    // PPPPP reserves five characters for b's offset, which is unknown until section b is written;
    // replacing it with b zero-padded to the same width keeps every later offset valid.
    pdf += "xref\n0 1\n0000000000 65535 f \ntrailer\n<< /Size 1 /Prev PPPPP >>\n";
    const std::size_t b = pdf.size();
    pdf += "xref\n0 1\n0000000000 65535 f \ntrailer\n<< /Size 1 /Prev " + std::to_string(a) + " >>\n";
    pdf += "startxref\n" + std::to_string(b) + "\n%%EOF\n";
    const std::string prev_b = std::to_string(b);
    pdf.replace(pdf.find("PPPPP"), 5, std::string(5 - prev_b.size(), '0') + prev_b);
    // The a-to-b loop yields each section once.
    EXPECT_EQ(scan(pdf).revisions.size(), 2u);

    SafetyLimits one;
    one.max_xref_revisions = 1;
    // max_xref_revisions caps the chain, here at the newest section alone.
    EXPECT_EQ(scan(pdf, one).revisions.size(), 1u);

    // %PDF-1.4 and its newline are 9 bytes, so this section starts at 9 and its /Prev 9 points at
    // itself.
    std::string self = "%PDF-1.4\nxref\n0 1\n0000000000 65535 f \ntrailer\n<< /Size 1 /Prev 9 >>\nstartxref\n9\n%%EOF\n";
    EXPECT_EQ(scan(self).revisions.size(), 1u);

    // A chain longer than max_xref_revisions is followed only that far.
    std::string chain = "%PDF-1.4\n";
    std::size_t previous = 0;
    for (int i = 0; i < 1100; ++i) {
        const std::size_t at = chain.size();
        chain += "xref\n0 1\n0000000000 65535 f \ntrailer\n<< /Size 1";
        if (i > 0) chain += " /Prev " + std::to_string(previous);
        chain += " >>\n";
        previous = at;
    }
    chain += "startxref\n" + std::to_string(previous) + "\n%%EOF\n";
    // With default limits, the 1100-section chain stops at 1024 revisions.
    EXPECT_EQ(scan(chain).revisions.size(), 1024u);
}

TEST(RawScan, HybridFileVisitsItsXrefStream) {
    SectionWriter w;
    w.object(1, "<< /Type /Catalog >>");
    w.object(2, "<< >>");
    const std::size_t stream = w.finish_xref_stream(3, 6, "");
    w.object(1, "<< /Type /Catalog /Updated true >>");
    // The table's trailer points at the xref stream through /XRefStm, and that stream appears as
    // its own revision after the table.
    const std::size_t table = w.finish_table("/Size 6 /Root 1 0 R /XRefStm " + std::to_string(stream));
    const RawScanIndex index = scan(w.out);
    ASSERT_EQ(index.revisions.size(), 2u);
    EXPECT_EQ(index.revisions[0].offset, table);
    EXPECT_EQ(index.revisions[0].xref_stream, stream);
    EXPECT_EQ(index.revisions[1].offset, stream);
    EXPECT_TRUE(index.revisions[1].is_stream);
    EXPECT_EQ(index.declared_object_count, 5u);
}

TEST(RawScan, CrossReferenceStreams) {
    SectionWriter w;
    w.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    w.object(2, "<< /Type /Pages /Kids [] /Count 0 >>");
    const std::size_t first = w.finish_xref_stream(3, 4, "/Root 1 0 R /ID [<01> <02>]");
    w.object(2, "<< /Type /Pages /Kids [] /Count 0 >>");
    const std::size_t second = w.finish_xref_stream(4, 5, "/Root 1 0 R /Prev " + std::to_string(first));
    const RawScanIndex index = scan(w.out);
    ASSERT_EQ(index.revisions.size(), 2u);
    EXPECT_TRUE(index.revisions[0].is_stream);
    EXPECT_EQ(index.revisions[0].offset, second);
    EXPECT_EQ(index.revisions[0].object_count, 4u);  // /Size 5 without /Index
    EXPECT_EQ(index.revisions[1].object_count, 3u);
    EXPECT_EQ(index.declared_object_count, 4u);
    ASSERT_TRUE(index.revisions[1].trailer);
    // trailer_id joins the two /ID strings, here 01 and 02.
    EXPECT_EQ(trailer_id(*index.revisions[1].trailer), std::string("\x01\x02"));
    // The xref streams are objects too, with their stream data located.
    EXPECT_EQ(index.streams.locations.size(), 2u);
}

TEST(RawScan, IndexAndNegativeCounts) {
    // object_count is what the dictionary declares; the distinct count reads the (here empty) entries.
    struct Case {
        const char* entries;
        std::uint64_t count;
    };
    // [0 3 7 2] declares objects 0 to 2 and 7 to 8, five entries; leaving out object 0 gives 4.
    // Negative sizes and counts give nothing, and in [4 2 -1 5] only the range 4 to 5 counts.
    for (const Case& c : {Case{"/Size 10 /Index [0 3 7 2]", 4}, Case{"/Size -5", 0}, Case{"/Size 0", 0},
                          Case{"/Size 9 /Index [5 -3]", 0}, Case{"/Size 9 /Index [4 2 -1 5]", 2}}) {
        std::string pdf = "%PDF-1.5\n";
        const std::size_t at = pdf.size();
        pdf += std::string("1 0 obj\n<< /Type /XRef /W [1 2 1] ") + c.entries +
               " /Length 0 >>\nstream\n\nendstream\nendobj\nstartxref\n" + std::to_string(at) + "\n%%EOF\n";
        const RawScanIndex index = scan(pdf);
        ASSERT_EQ(index.revisions.size(), 1u) << c.entries;
        EXPECT_EQ(index.revisions[0].object_count, c.count) << c.entries;
        // The zero-length stream holds no entries, so nothing is declared in use.
        EXPECT_EQ(index.declared_object_count, 0u) << c.entries;
    }
    // Data that cannot be decoded here falls back to the declared ranges.
    std::string pdf = "%PDF-1.5\n";
    pdf += "1 0 obj\n<< /Type /XRef /W [1 2 1] /Index [0 3 7 2] /Filter /LZWDecode /Length 3 >>\nstream\nabc\n"
           "endstream\nendobj\nstartxref\n9\n%%EOF\n";
    // LZWDecode data is not decoded here, so the in-use count falls back to the 4 counted entries
    // of /Index [0 3 7 2].
    EXPECT_EQ(scan(pdf).declared_object_count, 4u);
}

TEST(RawScan, XrefStreamEntriesDecideWhatIsInUse) {
    // Free entries (type 0) are declared but not in use; compressed ones (type 2) are.
    EXPECT_EQ(scan(test::xref_stream_only(1000, 0)).declared_object_count, 0u);
    EXPECT_EQ(scan(test::xref_stream_only(1000, 2)).declared_object_count, 999u);
    EXPECT_EQ(scan(test::xref_stream_only(1000, 1, "/Index [5 10]")).declared_object_count, 9u);

    // PNG Up predictor, as most producers write: rows of [type, offset] with each row's filter byte.
    std::string raw;
    // Undoing Up adds each row to the one above, giving types 0, 1, 1, 1, 1 and offsets 0, 9, 18,
    // 27, 36.
    for (int i = 0; i < 5; ++i) {
        raw += '\x02';  // Up
        raw += i == 0 ? '\x00' : (i == 1 ? '\x01' : '\x00');  // types 0, 1, 1, 1, 1 after undoing
        raw += static_cast<char>(i == 0 ? 0 : 9);
    }
    const std::string packed = test::flate(raw);
    std::string pdf = "%PDF-1.5\n";
    // Predictor 12 is PNG Up, and /Columns 2 matches /W [1 1 0]: one type byte and one offset byte
    // per row, each row led by its filter byte.
    pdf += "1 0 obj\n<< /Type /XRef /Size 5 /W [1 1 0] /Filter /FlateDecode /DecodeParms << /Columns 2 /Predictor 12 "
           ">> /Length " + std::to_string(packed.size()) + " >>\nstream\n" + packed + "\nendstream\nendobj\n";
    pdf += "startxref\n9\n%%EOF\n";
    // Four rows have type 1, so four objects are in use, and the free row 0 is not counted.
    EXPECT_EQ(scan(pdf).declared_object_count, 4u);

    // A decompression bomb stays under the per-stream ceiling: the declared ranges count instead.
    SafetyLimits small;
    small.max_decoded_stream_size = 100;
    // The 100-byte ceiling stops decoding, so the free entries are never seen, and the declared
    // range counts 999 objects, as with type 2 above.
    EXPECT_EQ(scan(test::xref_stream_only(1000, 0), small).declared_object_count, 999u);
}

// A 300,000-object file saved incrementally five times with full cross-reference streams declares
// the same objects five times; the limit applies to the distinct objects.
TEST(RawScan, RepeatedFullXrefStreamsCountDistinctObjects) {
    SectionWriter w;
    w.object(1, "<< /Type /Catalog >>");
    std::size_t prev = 0;
    for (int save = 0; save < 5; ++save) {
        std::string extra = "/Root 1 0 R";
        if (save > 0) extra += " /Prev " + std::to_string(prev);
        // Each call adds a cross-reference stream chained to the previous one through /Prev.
        prev = w.finish_xref_stream(300001 + save, 300001 + save + 1, extra);
    }
    SafetyLimits limits;
    limits.max_object_count = 1000000;
    auto r = scan_raw_index(w.out, limits);
    ASSERT_TRUE(r.ok()) << r.error().to_string();
    EXPECT_EQ(r->revisions.size(), 5u);
    // If repeated entries counted, five saves of about 300000 entries would pass 1000000; counting
    // distinct objects gives 300005.
    EXPECT_EQ(r->declared_object_count, 300005u);
    EXPECT_EQ(raw_object_count(*r), 300005u);
}

TEST(RawScan, TooManyObjects) {
    SectionWriter w;
    for (int i = 1; i <= 20; ++i) w.object(i, "<< >>");
    w.finish_table("/Size 21");
    SafetyLimits limits;
    limits.max_object_count = 10;
    auto r = scan_raw_index(w.out, limits);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().kind, PdfErrorKind::TooManyObjects);
    // The error reports the 20 headers found against the limit of 10.
    EXPECT_EQ(r.error().actual, 20u);
    EXPECT_EQ(r.error().limit, 10u);

    // The error names the larger of the header count and the declared count, whichever of them
    // passes the limit first.
    struct Case {
        int headers;
        int declared;
        std::size_t limit;
        std::uint64_t actual;
    };
    // (4, 8) reports 8 because the declared count is the larger, and (6, 6) ties at 6.
    for (const Case c : {Case{10, 6, 5, 10}, Case{10, 3, 5, 10}, Case{4, 8, 5, 8}, Case{6, 6, 5, 6}}) {
        SectionWriter t;
        for (int i = 1; i <= c.headers; ++i) t.object(i, "<< >>");
        // The table declares the first `declared` numbers (past the headers, at the first offset).
        const std::size_t first = t.offsets.begin()->second;
        t.offsets.clear();
        // Every declared entry points at object 1's offset, so the declared count can differ from
        // the header count without adding headers.
        for (int i = 1; i <= c.declared; ++i) t.offsets[i] = first;
        t.finish_table("/Size " + std::to_string(c.declared + 1));
        SafetyLimits small;
        small.max_object_count = c.limit;
        auto e = scan_raw_index(t.out, small);
        ASSERT_FALSE(e.ok()) << c.headers << "/" << c.declared;
        EXPECT_EQ(e.error().kind, PdfErrorKind::TooManyObjects);
        EXPECT_EQ(e.error().actual, c.actual) << c.headers << "/" << c.declared;
        EXPECT_EQ(e.error().limit, c.limit);
    }

    // Declared entries alone, with one header.
    auto d = scan_raw_index(test::xref_stream_only(1200001, 1), SafetyLimits{});
    ASSERT_FALSE(d.ok());
    EXPECT_EQ(d.error().kind, PdfErrorKind::TooManyObjects);
    EXPECT_EQ(d.error().actual, 1200000u);
}

TEST(RawScan, TruncatedAndJunkFilesNeverFail) {
    const std::string pdf = simple_pdf();
    // Cuts at the start, inside the header, in the body, halfway and just before the end must all
    // scan without error.
    for (std::size_t cut : {std::size_t{0}, std::size_t{5}, std::size_t{30}, pdf.size() / 2, pdf.size() - 8}) {
        const std::string truncated = pdf.substr(0, cut);
        auto r = scan_raw_index(truncated, SafetyLimits{});
        EXPECT_TRUE(r.ok()) << cut;
    }
    // Cut inside the stream: the object is indexed without an end.
    const std::string cut = pdf.substr(0, pdf.find("Tj ET"));
    const RawScanIndex index = scan(cut);
    // No revision is found because the cut comes before the table and startxref.
    EXPECT_TRUE(index.revisions.empty());
    ASSERT_EQ(index.streams.locations.size(), 1u);
    EXPECT_FALSE(index.streams.locations[0].endstream);
    EXPECT_FALSE(index.objects.rbegin()->second.endobj);

    // Junk before the header, offsets written from "%PDF-": the sections are still found.
    const RawScanIndex shifted = scan("JNK" + pdf);
    EXPECT_EQ(shifted.revisions.size(), 1u);
    EXPECT_EQ(shifted.object_header_count, 4u);
}

// Two hundred thousand unterminated literal strings: each value parse stops at the next header, so the
// pass stays linear (quadratic work here would take minutes).
TEST(RawScan, UnterminatedValuesStayLinear) {
    std::string pdf = "%PDF-1.4\n";
    std::string line = "1 0 obj (\n";
    pdf.reserve(200000 * line.size());
    for (int i = 0; i < 200000; ++i) pdf += line;
    const RawScanIndex index = scan(pdf);
    EXPECT_EQ(index.object_header_count, 200000u);
    for (const auto& [offset, loc] : index.objects) {
        // No value parses and no endobj is seen, yet every header is still indexed.
        ASSERT_FALSE(loc.value_parsed);
        ASSERT_FALSE(loc.endobj);
    }
    // The same with a stray endobj ahead of the next header.
    std::string with_endobj = "%PDF-1.4\n";
    // Each endobj sits inside an unclosed array after an unterminated string, and the next header
    // must still be found.
    for (int i = 0; i < 100000; ++i) with_endobj += "1 0 obj [ (\nendobj\n";
    EXPECT_EQ(scan(with_endobj).object_header_count, 100000u);
}

TEST(RawScan, StreamEndIsFoundWithWrongLength) {
    struct Case {
        const char* length;
        std::optional<std::uint64_t> declared;
    };
    // The lengths are exact, too large, negative and indirect: only plain non-negative integers
    // are recorded as declared, and in every case the end is found by searching for endstream.
    for (const Case& c : {Case{"5", 5}, Case{"500", 500}, Case{"-1", std::nullopt}, Case{"3 0 R", std::nullopt}}) {
        std::string pdf = "%PDF-1.4\n1 0 obj\n<< /Length ";
        pdf += c.length;
        pdf += " >>\nstream\r\nhello\nendstream\nendobj\n2 0 obj\n<< >>\nendobj\n";
        const RawScanIndex index = scan(pdf);
        ASSERT_EQ(index.streams.locations.size(), 1u);
        const auto& s = index.streams.locations[0];
        EXPECT_EQ(s.data_start, pdf.find("hello"));
        EXPECT_EQ(s.endstream, pdf.find("endstream"));
        EXPECT_EQ(s.declared_length, c.declared) << c.length;
        EXPECT_EQ(index.object_header_count, 2u);
        ASSERT_TRUE(index.streams.ranges[0]);
        // The data range covers the 5 bytes of hello and leaves out the line end before endstream.
        EXPECT_EQ(index.streams.ranges[0]->second - index.streams.ranges[0]->first, 5u);
    }
}

TEST(RawScan, Helpers) {
    const auto parts = final_startxref_parts("xx startxref\n  1234\n%%EOF\n");
    ASSERT_TRUE(parts);
    EXPECT_EQ(parts->offset, 1234u);
    // xx, a space and startxref take 12 bytes; the newline and two spaces bring the digits to 15,
    // and four digits end at 19.
    EXPECT_EQ(parts->digits_start, 15u);
    EXPECT_EQ(parts->digits_end, 19u);
    // Without %%EOF, or without offset digits, there are no parts.
    EXPECT_FALSE(final_startxref_parts("startxref\n12\n"));
    EXPECT_FALSE(final_startxref_parts("startxref\n%%EOF"));

    EXPECT_TRUE(parse_subsection_header("0 6")->single_space);
    EXPECT_FALSE(parse_subsection_header("0  6")->single_space);
    EXPECT_EQ(parse_subsection_header("12 3")->count, 3u);
    // A table entry line and a header with trailing text are not subsection headers.
    EXPECT_FALSE(parse_subsection_header("0000000000 65535 f "));
    EXPECT_FALSE(parse_subsection_header("0 6 x"));

    // The arguments are the text, an end offset and a start offset; obj_end is the offset just
    // past obj, 8 here.
    const auto h = indirect_object_header("12 3 obj<<", 10, 0);
    ASSERT_TRUE(h);
    EXPECT_EQ(h->number, 12u);
    EXPECT_EQ(h->generation, 3u);
    EXPECT_EQ(h->obj_end, 8u);
    EXPECT_TRUE(h->single_spaced);
    EXPECT_FALSE(indirect_object_header("1 0 object", 10, 0));
    // Object numbers must fit in 32 bits and generations in 16: 4294967296 and 65536 are one past
    // each.
    EXPECT_FALSE(indirect_object_header("4294967296 0 obj", 16, 0));
    EXPECT_FALSE(indirect_object_header("1 65536 obj", 11, 0));
    EXPECT_FALSE(indirect_object_header("1 0 ob", 6, 0));
    EXPECT_FALSE(indirect_object_header("1 0 obj", 6, 0));  // the end cuts the keyword
    EXPECT_FALSE(indirect_object_header("1  0 obj", 8, 0)->single_spaced);

    // A keyword needs white space or a delimiter on both sides, and >> counts as a delimiter.
    EXPECT_TRUE(bounded_keyword_at("x endobj\n", 2, "endobj"));
    EXPECT_FALSE(bounded_keyword_at("xendobj\n", 1, "endobj"));
    EXPECT_FALSE(bounded_keyword_at("endobjx", 0, "endobj"));
    EXPECT_TRUE(bounded_keyword_at(">>endobj", 2, "endobj"));
    // The match inside aendobj at 1 has no boundary before it, so the next one, at 8, is returned.
    EXPECT_EQ(find_bounded_keyword("aendobj endobj", 0, "endobj"), 8u);

    auto trailer = RawParser("<< /ID [<A1> <B2>] >>", 0, 8, 100).parse_value();
    EXPECT_EQ(trailer_id(*trailer), std::string("\xA1\xB2"));
    auto no_array = RawParser("<< /ID <A1> >>", 0, 8, 100).parse_value();
    // An /ID that is not an array yields no ID.
    EXPECT_FALSE(trailer_id(*no_array));
}

// The header search steps over lines a word at a time: a line may end at any byte of a word, and
// bytes one bit away from CR or LF end nothing.
TEST(RawScan, HeaderAfterALineEndingAtAnyByte) {
    for (const std::string eol : {"\n", "\r", "\r\n"}) {
        for (std::size_t length = 0; length < 20; ++length) {
            std::string line = "%";
            // A seven-byte cycle of filler bytes, none of them a line end, makes the line end fall
            // at every position within a word as length grows.
            for (std::size_t i = 0; i < length; ++i) line += "\x0B\x0C\x8A\x8D\x0E\xFF\x09"[i % 7];
            const std::string bytes = line + eol + "12 0 obj\n<<>>\nendobj\n";
            // The header begins right after the line ending, whether that is LF, CR or CR LF.
            EXPECT_EQ(find_header_from(bytes, 0), line.size() + eol.size()) << length << " " << eol.size();
            // A filler byte in place of the line ending leaves the header mid-line, so none is
            // found.
            EXPECT_EQ(find_header_from(line + "\x0B" "12 0 obj\n", 0), std::string_view::npos) << length;
        }
    }
}

}  // namespace
}  // namespace vantle::syntax
