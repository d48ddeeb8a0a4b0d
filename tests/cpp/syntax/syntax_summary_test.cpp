/*
 * Tests the syntax summary built from raw PDF bytes: header facts, hex string and cross-reference
 * flags, indirect object syntax, raw stream locations and object limit findings. Each check runs
 * scan_raw_index first and hands its index to inspect_raw_syntax, or to inspect together with a
 * loaded document, which merges the reader's findings into the raw ones. Test files are built by
 * string concatenation or with SectionWriter. Where offsets are only known later, ten-character
 * placeholders are patched so no earlier offset moves. Reader-side limits are also checked alone
 * through collect_reader_value_findings on hand-built objects.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "common/pdf_writer.hpp"
#include "vantle/pdf/document.hpp"
#include "vantle/pdf/object.hpp"
#include "vantle/syntax/raw_scan.hpp"

namespace vantle::syntax {
namespace {

using test::SectionWriter;
using test::simple_pdf;

// The index is built first because inspect_raw_syntax reads it; a failed scan is only a non-fatal
// expectation here.
SyntaxSummary summarize(std::string_view bytes) {
    const SafetyLimits limits;
    auto index = scan_raw_index(bytes, limits);
    EXPECT_TRUE(index.ok());
    return inspect_raw_syntax(bytes, *index, limits);
}

HeaderSummary header_of(std::string_view bytes) { return summarize(bytes).header; }

TEST(HeaderSummary, HeaderLineAndBinaryComment) {
    struct Case {
        std::string start;
        std::size_t offset;
        bool valid;
        bool pdfa23;
        bool binary;
    };
    // A comment line whose four bytes are all 0x80 or above; the cases show that one byte below
    // that (0x7F) or plain letters give no binary comment.
    const std::string bin = "%\x80\x81\xFF\xE2\n";
    // Version 2.0 and 1.8 headers are valid but not PDF/A-2/3 headers, a space before the end of
    // line invalidates both, and a blank line between header and comment loses the binary comment.
    for (const Case& c : {
             Case{"%PDF-1.7\n" + bin, 0, true, true, true},
             Case{"%PDF-1.7\r\n" + bin, 0, true, true, true},
             Case{"%PDF-1.0\r" + bin, 0, true, true, true},
             Case{"%PDF-2.0\n" + bin, 0, true, false, true},
             Case{"%PDF-1.8\n" + bin, 0, true, false, true},
             Case{"%PDF-1.7 \n" + bin, 0, false, false, true},
             Case{"%PDF-1.7\n%abcd\n", 0, true, true, false},
             Case{"%PDF-1.7\n%\x80\x81\x7F\xFF\n", 0, true, true, false},
             Case{"%PDF-1.7\n\n" + bin, 0, true, true, false},
             Case{"JNK%PDF-1.4\n" + bin, 3, false, false, true},
             Case{"%PDF-a.4\n" + bin, 0, false, false, true},
         }) {
        // One bare object and %%EOF follow, with no cross-reference table, so only the header
        // facts matter.
        const std::string file = c.start + "1 0 obj\n<< >>\nendobj\n%%EOF\n";
        const HeaderSummary h = header_of(file);
        EXPECT_EQ(h.offset, c.offset) << c.start;
        EXPECT_EQ(h.has_valid_header, c.valid) << c.start;
        EXPECT_EQ(h.has_valid_pdfa23_header, c.pdfa23) << c.start;
        EXPECT_EQ(h.has_binary_comment, c.binary) << c.start;
    }
    // A header line without an end of line has no binary comment.
    EXPECT_FALSE(header_of("%PDF-1.7").has_binary_comment);
    // Without any header the reported offset stays 0.
    EXPECT_FALSE(header_of("no header at all").has_valid_header);
    EXPECT_EQ(header_of("no header at all").offset, 0u);
}

// A single end of line after %%EOF (LF, CR LF or CR) is allowed; a second one, text, another
// marker or a truncated marker counts as data after EOF.
TEST(HeaderSummary, DataAfterEof) {
    struct Case {
        const char* tail;
        bool post_eof;
    };
    for (const Case& c : {Case{"%%EOF", false}, Case{"%%EOF\n", false}, Case{"%%EOF\r\n", false},
                          Case{"%%EOF\r", false}, Case{"%%EOF\n\n", true}, Case{"%%EOF\r\n\r\n", true},
                          Case{"%%EOF x", true}, Case{"%%EOF\n%%EOF \n", true}, Case{"%%EO", true}}) {
        const std::string file = std::string("%PDF-1.4\n%\x80\x80\x80\x80\n") + c.tail;
        EXPECT_EQ(header_of(file).has_post_eof_data, c.post_eof) << c.tail;
    }
}

TEST(HeaderSummary, TrailerIdentifiers) {
    // The two /ID strings are decoded from hex and joined: <A1> <B2> yields the two bytes A1 B2.
    const HeaderSummary h = header_of(simple_pdf("/ID [<A1> <B2>]"));
    EXPECT_EQ(h.last_trailer_id, std::string("\xA1\xB2"));
    EXPECT_FALSE(h.is_linearized);
    EXPECT_FALSE(h.first_linearized_trailer_id);
    // No /ID leaves the optional empty, while two empty strings give a present but empty id.
    EXPECT_FALSE(header_of(simple_pdf("")).last_trailer_id);
    EXPECT_EQ(header_of(simple_pdf("/ID [<> <>]")).last_trailer_id, std::string());
}

// Linearized layout: the final startxref names the first-page table near the start, whose /Prev
// leads to the main table at the end.
std::string linearized_pdf(const std::string& first_id, const std::string& last_id, bool correct_length) {
    // The binary comment line is 6 bytes, so object 1 starts at 9 + 6 = 15, the offset written
    // into the first-page table.
    std::string pdf = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
    pdf += "1 0 obj\n<< /Linearized 1 /L LLLLLLLLLL /O 3 /N 1 >>\nendobj\n";
    // Taken before appending, so it is the offset of that table's "xref" keyword.
    const std::size_t first_xref = pdf.size();
    pdf += "xref\n1 1\n0000000015 00000 n \ntrailer\n<< /Size 4 /Root 2 0 R /ID [" + first_id +
           "] /Prev MMMMMMMMMM >>\nstartxref\n0\n%%EOF\n";
    // The catalog's offset goes into the main table's entry for object 2.
    const std::size_t catalog = pdf.size();
    pdf += "2 0 obj\n<< /Type /Catalog >>\nendobj\n";
    const std::size_t main_xref = pdf.size();
    pdf += "xref\n0 1\n0000000000 65535 f \n2 1\n" + test::ten(catalog) + " 00000 n \ntrailer\n<< /Size 4 /ID [" +
           last_id + "] >>\nstartxref\n" + std::to_string(first_xref) + "\n%%EOF\n";
    // Both placeholders are ten characters and ten() writes ten digits, so the patches move no
    // offsets.
    pdf.replace(pdf.find("MMMMMMMMMM"), 10, test::ten(main_xref));
    // After the same-length patch pdf.size() is already the final file size, so /L matches it
    // exactly or is one byte too large.
    pdf.replace(pdf.find("LLLLLLLLLL"), 10, test::ten(correct_length ? pdf.size() : pdf.size() + 1));
    return pdf;
}

TEST(HeaderSummary, LinearizedFirstPageTrailer) {
    const HeaderSummary h = header_of(linearized_pdf("<AA> <BB>", "<CC> <DD>", true));
    EXPECT_TRUE(h.is_linearized);
    EXPECT_TRUE(h.has_first_linearized_trailer_id);
    EXPECT_EQ(h.first_linearized_trailer_id, std::string("\xAA\xBB"));
    EXPECT_EQ(h.last_trailer_id, std::string("\xCC\xDD"));

    // An /L one byte off makes the file not count as linearized, and then the first trailer's /ID
    // is not reported either.
    const HeaderSummary wrong_length = header_of(linearized_pdf("<AA> <BB>", "<CC> <DD>", false));
    EXPECT_FALSE(wrong_length.is_linearized);
    EXPECT_FALSE(wrong_length.has_first_linearized_trailer_id);

    const HeaderSummary empty_first = header_of(linearized_pdf("", "<CC> <DD>", true));
    EXPECT_TRUE(empty_first.is_linearized);
    EXPECT_TRUE(empty_first.has_first_linearized_trailer_id);  // an empty /ID array is still an /ID
    EXPECT_EQ(empty_first.first_linearized_trailer_id, std::string());
}

TEST(SyntaxSummary, HexStringFlags) {
    struct Case {
        const char* value;
        bool odd;
        bool non_hex;
    };
    // Digit counts skip white space, so "<4E 6>" has three digits and is odd; inside a literal
    // string the brackets form no hex string at all.
    for (const Case& c : {Case{"<4E6F>", false, false}, Case{"<4E6F7>", true, false}, Case{"<4E6G>", false, true},
                          Case{"<4E 6>", true, false}, Case{"(<4E6G7>)", false, false}}) {
        const std::string file = std::string("%PDF-1.4\n1 0 obj\n<< /V [") + c.value + "] >>\nendobj\n%%EOF\n";
        const SyntaxSummary s = summarize(file);
        EXPECT_EQ(s.has_odd_hex_string, c.odd) << c.value;
        EXPECT_EQ(s.has_non_hex_character, c.non_hex) << c.value;
    }
    // The trailer's values count too.
    EXPECT_TRUE(summarize(simple_pdf("/ID [<A1B> <B2>]")).has_odd_hex_string);
}

// after_xref is the text between "xref" and the first subsection; object 1 sits at offset 9, right
// after the 9-byte header line.
std::string one_table_pdf(const std::string& after_xref, const std::string& subsection) {
    std::string pdf = "%PDF-1.4\n1 0 obj\n<< >>\nendobj\n";
    const std::size_t xref = pdf.size();
    pdf += "xref" + after_xref + "0 1\n0000000000 65535 f \n" + subsection + "\n0000000009 00000 n \n";
    pdf += "trailer\n<< /Size 2 >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}

TEST(SyntaxSummary, CrossReferenceFlags) {
    // CR LF after "xref" is accepted, two spaces before LF are an invalid end of line, and two
    // spaces inside "1  1" are invalid subsection spacing.
    const SyntaxSummary good = summarize(one_table_pdf("\r\n", "1 1"));
    EXPECT_FALSE(good.has_invalid_xref_eol);
    EXPECT_FALSE(good.has_invalid_xref_subsection_spacing);
    const SyntaxSummary eol = summarize(one_table_pdf("  \n", "1 1"));
    EXPECT_TRUE(eol.has_invalid_xref_eol);
    EXPECT_FALSE(eol.has_invalid_xref_subsection_spacing);
    const SyntaxSummary spacing = summarize(one_table_pdf("\n", "1  1"));
    EXPECT_FALSE(spacing.has_invalid_xref_eol);
    EXPECT_TRUE(spacing.has_invalid_xref_subsection_spacing);
}

TEST(SyntaxSummary, IndirectObjectSyntax) {
    struct Case {
        const char* object;
        bool invalid;
    };
    // The header needs single spaces and an end of line after "obj", the value must end a line
    // before "endobj", and "endobj" must be followed by an end of line with nothing else on it.
    for (const Case& c : {Case{"1 0 obj\n<< >>\nendobj\n", false}, Case{"1 0 obj\r\n<< >>\r\nendobj\r\n", false},
                          Case{"1  0 obj\n<< >>\nendobj\n", true}, Case{"1 0  obj\n<< >>\nendobj\n", true},
                          Case{"1 0 obj << >>\nendobj\n", true}, Case{"1 0 obj\n<< >> endobj\n", true},
                          Case{"1 0 obj\n<< >>\nendobj 2 0 R\n", true}, Case{"1 0 obj\n<< >>\n", true},
                          Case{"1 0 obj\n<< >>\nendobj", true},
                          // An indented header has no end of line right before its number.
                          Case{"    1 0 obj\n<< >>\nendobj\n", true}, Case{"\t1 0 obj\n<< >>\nendobj\n", true},
                          Case{" \f 1 0 obj\r\n<< >>\r\nendobj\r\n", true}}) {
        // Each object directly follows the header line, with no table or %%EOF.
        const std::string file = std::string("%PDF-1.4\n") + c.object;
        EXPECT_EQ(summarize(file).has_invalid_indirect_object_syntax, c.invalid) << c.object;
    }
}

TEST(SyntaxSummary, RawStreamLocationsByObject) {
    SectionWriter w;
    w.object(1, "<< /Type /Catalog >>");
    w.stream_object(5, "", "abc");
    w.finish_table("/Size 6 /Root 1 0 R");
    const SyntaxSummary s = summarize(w.out);
    // Only the stream object is keyed; the catalog has none.
    ASSERT_EQ(s.raw_stream_locations.size(), 1u);
    const RawStreamLocation& loc = s.raw_stream_locations.at(PdfObjectId{5, 0});
    // data_start is the first data byte after the stream keyword's line, declared_length comes
    // from /Length, and endstream is the keyword's own offset.
    EXPECT_EQ(loc.data_start, w.out.find("abc"));
    EXPECT_EQ(loc.declared_length, 3u);
    EXPECT_EQ(loc.endstream, w.out.find("endstream"));
}

// Generation is always 0, and vector equality makes every expected list order-sensitive.
std::vector<PdfObjectId> ids(std::initializer_list<std::uint32_t> numbers) {
    std::vector<PdfObjectId> out;
    for (auto n : numbers) out.push_back(PdfObjectId{n, 0});
    return out;
}

TEST(ObjectLimits, RawValueFindings) {
    SectionWriter w;
    w.object(1, "[2147483647 -2147483648 32767.0 -32767.0 1.175]");  // none
    w.object(2, "2147483648");
    w.object(3, "<< /A -2147483649 /B " + std::string(60, '9') + " >>");  // two in one object, listed once
    w.object(4, "40000.0");
    w.object(5, std::string(41, '9') + ".0");  // above 3.403e38
    w.object(6, "0." + std::string(40, '0') + "1");
    w.object(7, "(" + std::string(32768, 'a') + ")");
    w.object(8, "<" + std::string(131072, 'a') + ">");  // 65536 bytes
    w.object(9, "(" + std::string(32767, 'a') + ")");
    w.object(10, "/" + std::string(128, 'n'));
    w.object(11, "<< /" + std::string(128, 'k') + " 1 >>");
    w.object(12, "/" + std::string(127, 'n'));
    std::string arr = "[";
    for (int i = 0; i < 8192; ++i) arr += "0 ";
    w.object(13, arr + "]");
    w.object(14, arr.substr(0, arr.size() - 2) + "]");  // 8191 elements
    std::string dict = "<<";
    for (int i = 0; i < 4096; ++i) dict += " /K" + std::to_string(i) + " 1";
    w.object(15, dict + " >>");
    w.object(16, dict.substr(0, dict.rfind(" /K")) + " /Z null >>");  // 4095 entries that are not null
    w.object(17, "[0.0 -0.0 0." + std::string(37, '0') + "11755]");  // 1.1755e-38 is no underflow
    w.finish_table("/Size 18");
    const ObjectLimitsSummary o = summarize(w.out).object_limits;
    // Integers must fit in 32-bit signed range; object 3 holds two offenders yet appears once.
    EXPECT_EQ(o.out_of_range_integers, ids({2, 3}));
    // Reals above 32767 in magnitude are out of range in general, while the PDF/A-2 list only
    // takes values beyond about 3.403e38.
    EXPECT_EQ(o.out_of_range_reals, ids({4, 5}));
    EXPECT_EQ(o.out_of_range_reals_pdfa_2, ids({5}));
    EXPECT_EQ(o.underflow_reals_pdfa_2, ids({6}));
    // 32767 string bytes pass, 32768 exceed only the PDF/A-2 limit, and 65536 exceed both.
    EXPECT_EQ(o.overlong_strings, ids({8}));
    EXPECT_EQ(o.overlong_strings_pdfa_2, ids({7, 8}));
    // A 128-byte name is too long whether it is a value or a dictionary key; 127 bytes pass.
    EXPECT_EQ(o.overlong_names, ids({10, 11}));
    EXPECT_EQ(o.oversized_arrays, ids({13}));
    EXPECT_EQ(o.oversized_dictionaries, ids({15}));
    EXPECT_FALSE(o.too_many_indirect_objects);
}

// The row counts straddle 8388608, the most indirect objects allowed, so exactly one more row sets
// the flag.
TEST(ObjectLimits, PdfA1IndirectObjectCount) {
    SafetyLimits limits;
    // Set above both row counts so the scan itself accepts the file.
    limits.max_object_count = 10000000;
    for (const auto& [rows, expected] : {std::pair{std::size_t{8388608}, false}, std::pair{std::size_t{8388609}, true}}) {
        const std::string pdf = test::xref_stream_only(rows, 1);
        auto index = scan_raw_index(pdf, limits);
        ASSERT_TRUE(index.ok());
        EXPECT_EQ(inspect_raw_syntax(pdf, *index, limits).object_limits.too_many_indirect_objects, expected) << rows;
    }
}

TEST(ObjectLimits, ReaderValueFindings) {
    using namespace vantle::pdf;
    struct Case {
        ObjectPtr object;
        // A pointer to a bool member lets one loop check a different flag for each case.
        bool RawValueFindings::*flag;
    };
    Dictionary big_dict;
    for (int i = 0; i < 4096; ++i) big_dict.entries.emplace_back("K" + std::to_string(i), make_integer(1));
    Dictionary null_heavy = big_dict;
    // Replacing one entry with null leaves 4095 entries that count, under the dictionary limit.
    null_heavy.entries.back().second = make_null();
    const Case cases[] = {
        {make_integer(3000000000LL), &RawValueFindings::out_of_range_integer},
        {make_real(40000.0), &RawValueFindings::out_of_range_real},
        {make_real(std::numeric_limits<double>::quiet_NaN()), &RawValueFindings::out_of_range_real_pdfa_2},
        {make_real(1e-40), &RawValueFindings::underflow_real_pdfa_2},
        {make_string(std::string(65536, 'x')), &RawValueFindings::overlong_string},
        {make_string(std::string(32768, 'x')), &RawValueFindings::overlong_string_pdfa_2},
        {make_name(std::string(128, 'n')), &RawValueFindings::overlong_name},
        {make_array(Array(8192, make_integer(0))), &RawValueFindings::oversized_array},
        {make_dictionary(big_dict), &RawValueFindings::oversized_dictionary},
        {make_array({make_array({make_integer(-3000000000LL)})}), &RawValueFindings::out_of_range_integer},
    };
    for (const Case& c : cases) {
        RawValueFindings f;
        collect_reader_value_findings(*c.object, f);
        // Only the expected flag is asserted; other flags set by the same value are not checked.
        EXPECT_TRUE(f.*c.flag);
    }
    const ObjectPtr fine[] = {make_integer(2147483647), make_real(32767.0), make_string(std::string(32767, 'x')),
                              make_name(std::string(127, 'n')), make_array(Array(8191, make_integer(0))),
                              make_dictionary(null_heavy), make_real(0.0)};
    for (const auto& o : fine) {
        RawValueFindings f;
        collect_reader_value_findings(*o, f);
        // Every value in fine is at or within its limit, so no flag may be set at all.
        EXPECT_EQ(f, RawValueFindings{});
    }
}

// The raw walk and the reader's walk both see an object outside object streams; the object is still
// listed once, so a single offending object keeps its id in the report.
TEST(ObjectLimits, InspectMergesRawAndReaderFindings) {
    SectionWriter w;
    w.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    w.object(2, "<< /Type /Pages /Kids [] /Count 0 /Big 3000000000 >>");
    w.object(3, "<< /Small 1 /Hex <4E6G> >>");
    w.finish_table("/Size 4 /Root 1 0 R /ID [<A1> <B2>]");
    const SafetyLimits limits;
    auto index = scan_raw_index(w.out, limits);
    ASSERT_TRUE(index.ok());
    // Strict reading refuses the G in the hex string; the repaired copy reads.
    pdf::LoadOptions options;
    // Strict loading of the original bytes fails on the G in object 3's hex string.
    EXPECT_FALSE(pdf::Document::load(w.out, options).ok());
    const RepairedBytes repaired = repair_for_reader(w.out);
    EXPECT_TRUE(repaired.changed);
    auto document = pdf::Document::load(repaired.bytes, options);
    ASSERT_TRUE(document.ok()) << document.error().message;
    // The raw findings come from the original bytes and index, the reader's from the document
    // loaded from the repaired copy.
    const SyntaxSummary s = inspect(w.out, *index, **document, limits);
    // Both walks see object 2, and it is still listed once.
    EXPECT_EQ(s.object_limits.out_of_range_integers, ids({2}));
    EXPECT_TRUE(s.has_non_hex_character);
    EXPECT_FALSE(s.has_invalid_indirect_object_syntax);
    EXPECT_EQ(s.header.last_trailer_id, std::string("\xA1\xB2"));
}

// The lists keep file order with each id once (the real-minimum row reports the first id), after
// the reader's walk, which visits the same objects by number, has added its findings.
TEST(ObjectLimits, ListsKeepFileOrder) {
    // This is 1e-41, below the PDF/A-2 real minimum.
    const std::string tiny = "0." + std::string(40, '0') + "1";
    SectionWriter w;
    w.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    w.object(2, "<< /Type /Pages /Kids [] /Count 0 >>");
    // Objects are written as 9, 4, 7, not in number order, and object 9 holds two tiny values.
    w.object(9, "[" + tiny + " " + tiny + "]");
    w.object(4, "<< /A " + tiny + " >>");
    w.object(7, tiny);
    w.finish_table("/Size 10 /Root 1 0 R");
    const SafetyLimits limits;
    auto index = scan_raw_index(w.out, limits);
    ASSERT_TRUE(index.ok());
    EXPECT_EQ(inspect_raw_syntax(w.out, *index, limits).object_limits.underflow_reals_pdfa_2, ids({9, 4, 7}));
    // No repair is needed here, so the original bytes load in strict mode.
    auto document = pdf::Document::load(w.out, pdf::LoadOptions{});
    ASSERT_TRUE(document.ok()) << document.error().message;
    // After the reader's findings are merged, the list still keeps file order with each id once.
    EXPECT_EQ(inspect(w.out, *index, **document, limits).object_limits.underflow_reals_pdfa_2, ids({9, 4, 7}));
}

}  // namespace
}  // namespace vantle::syntax
