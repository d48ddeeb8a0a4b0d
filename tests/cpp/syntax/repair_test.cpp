#include <gtest/gtest.h>

#include <string>

#include "common/pdf_writer.hpp"
#include "vantle/pdf/document.hpp"
#include "vantle/syntax/raw_scan.hpp"

namespace vantle::syntax {
namespace {

using test::SectionWriter;
using test::simple_pdf;
using test::ten;

TEST(Repair, SoundFileIsUnchanged) {
    for (const std::string& pdf : {simple_pdf(), simple_pdf("/ID [<A1> <B2>] /Info 3 0 R")}) {
        const RepairedBytes r = repair_for_reader(pdf);
        EXPECT_FALSE(r.changed);
        EXPECT_TRUE(r.bytes.empty());  // no copy is kept when nothing changed
    }
    // An incremental update whose older table still names the older copy of an object.
    SectionWriter w;
    w.object(1, "<< /Type /Catalog >>");
    const std::size_t first = w.finish_table("/Size 2 /Root 1 0 R");
    w.object(1, "<< /Type /Catalog /Updated true >>");
    w.finish_table("/Size 2 /Root 1 0 R /Prev " + std::to_string(first));
    EXPECT_FALSE(repair_for_reader(w.out).changed);
    EXPECT_FALSE(repair_for_reader("").changed);
    EXPECT_FALSE(repair_for_reader("%PDF").changed);
}

TEST(Repair, JunkBeforeHeaderWithOffsetsCountedFromTheJunk) {
    // The producer counted offsets from the first junk byte: every offset is 3 too high for the copy.
    SectionWriter w("JNK%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
    w.object(1, "<< /Type /Catalog >>");
    w.object(2, "<< >>");
    const std::size_t xref = w.finish_table("/Size 3 /Root 1 0 R");
    const std::size_t one = w.out.find("1 0 obj");
    const std::size_t two = w.out.find("2 0 obj");
    const RepairedBytes r = repair_for_reader(w.out);
    EXPECT_TRUE(r.changed);
    ASSERT_EQ(r.bytes.rfind("%PDF-1.4", 0), 0u);
    EXPECT_NE(r.bytes.find(ten(one - 3) + " 00000 n \n"), std::string::npos);
    EXPECT_NE(r.bytes.find(ten(two - 3) + " 00000 n \n"), std::string::npos);
    EXPECT_NE(r.bytes.find("0000000000 65535 f \n"), std::string::npos);
    const auto parts = final_startxref_parts(r.bytes);
    ASSERT_TRUE(parts);
    EXPECT_EQ(parts->offset, xref - 3);
    EXPECT_EQ(r.bytes.compare(xref - 3, 4, "xref"), 0);
    // The reader takes the repaired copy in strict mode.
    EXPECT_TRUE(pdf::Document::load(r.bytes, pdf::LoadOptions{}).ok());
}

TEST(Repair, HeaderLine) {
    std::string a = "%PDF-x.4\n" + simple_pdf().substr(9);
    std::string fixed = repair_for_reader(a).bytes;
    EXPECT_EQ(fixed.substr(0, 9), "%PDF-1.4\n");
    std::string b = "%PDF-1.4  \t\n" + simple_pdf().substr(9);
    const RepairedBytes rb = repair_for_reader(b);
    EXPECT_TRUE(rb.changed);
    EXPECT_EQ(rb.bytes.substr(0, 12), "%PDF-1.4\n \t\n");
}

TEST(Repair, StartxrefPointingAtWhiteSpace) {
    std::string pdf = simple_pdf();
    const auto parts = final_startxref_parts(pdf);
    const std::size_t xref = parts->offset;
    // Point one byte early, at the line feed before "xref" (same number of digits).
    pdf.replace(parts->digits_start, parts->digits_end - parts->digits_start, std::to_string(xref - 1));
    ASSERT_EQ(std::to_string(xref - 1).size(), std::to_string(xref).size());
    const RepairedBytes r = repair_for_reader(pdf);
    EXPECT_TRUE(r.changed);
    EXPECT_EQ(final_startxref_parts(r.bytes)->offset, xref);
}

TEST(Repair, EntryLineEndings) {
    // A 19-byte entry without its trailing space before a lone LF gets one; a CR LF entry is left alone.
    std::string pdf = simple_pdf();
    const std::size_t entry = pdf.find(" 00000 n \n");
    pdf.erase(entry + 8, 1);  // "...00000 n\n"
    const std::size_t xref = pdf.find("xref");
    auto parts = final_startxref_parts(pdf);
    pdf.replace(parts->digits_start, parts->digits_end - parts->digits_start, std::to_string(xref));
    const RepairedBytes r = repair_for_reader(pdf);
    EXPECT_TRUE(r.changed);
    EXPECT_EQ(r.bytes.find(" 00000 n\n"), std::string::npos);
    EXPECT_EQ(final_startxref_parts(r.bytes)->offset, xref);

    std::string crlf = "%PDF-1.4\n1 0 obj\n<< >>\nendobj\n";
    const std::size_t x = crlf.size();
    crlf += "xref\n0 2\n0000000000 65535 f\r\n0000000009 00000 n\r\ntrailer\n<< /Size 2 >>\nstartxref\n" +
            std::to_string(x) + "\n%%EOF\n";
    const RepairedBytes rc = repair_for_reader(crlf);
    EXPECT_FALSE(rc.changed);
}

TEST(Repair, XrefTableSyntax) {
    std::string pdf = "%PDF-1.4\n1 0 obj\n<< >>\nendobj\n";
    const std::size_t x = pdf.size();
    pdf += "xref\n\n0  2\n0000000000 65535 f \n0000000009 00000 n \n  2\t1\n0000000009 00000 f \n"
           "trailer\n<< /Size 3 >>\nstartxref\n" + std::to_string(x) + "\n%%EOF\n";
    const RepairedBytes r = repair_for_reader(pdf);
    EXPECT_TRUE(r.changed);
    EXPECT_EQ(r.bytes.size(), pdf.size());
    EXPECT_NE(r.bytes.find("xref \n0 02\n"), std::string::npos);
    EXPECT_NE(r.bytes.find("\n002 1\n"), std::string::npos);
}

TEST(Repair, WrongEntryOffsetsPointAtTheHeaders) {
    std::string pdf = simple_pdf();
    const std::size_t two = pdf.find("2 0 obj");
    const std::string right = ten(two) + " 00000 n";
    const std::size_t entry = pdf.find(right);
    ASSERT_NE(entry, std::string::npos);
    pdf.replace(entry, 10, ten(two + 7));
    const RepairedBytes r = repair_for_reader(pdf);
    EXPECT_TRUE(r.changed);
    EXPECT_NE(r.bytes.find(right), std::string::npos);
}

TEST(Repair, HexStringsOutsideStringsAndStreams) {
    SectionWriter w;
    w.object(1, "<< /Type /Catalog /A <4E6G> /B (<4E6G>) >>");
    w.stream_object(2, "", "<4E6G> Tj");
    w.object(3, "<< /C <4e 6f> >> % <zz>");
    w.finish_table("/Size 4 /Root 1 0 R");
    const RepairedBytes r = repair_for_reader(w.out);
    EXPECT_TRUE(r.changed);
    EXPECT_NE(r.bytes.find("/A <4E60>"), std::string::npos);
    EXPECT_NE(r.bytes.find("/B (<4E6G>)"), std::string::npos);
    EXPECT_NE(r.bytes.find("stream\n<4E6G> Tj"), std::string::npos);
    EXPECT_NE(r.bytes.find("/C <4e 6f>"), std::string::npos);
    EXPECT_NE(r.bytes.find("% <zz>"), std::string::npos);
    EXPECT_EQ(r.bytes.size(), w.out.size());
}

// The offset repair parses each object's value (when an entry does not lead to its object, as
// here); unterminated values must not make it quadratic.
TEST(Repair, UnterminatedValuesStayLinear) {
    const std::string wrong_entry = "xref\n0 2\n0000000000 65535 f \n0000000001 00000 n \ntrailer\n<< /Size 2 >>\n";
    std::string pdf = "%PDF-1.4\n";
    for (int i = 0; i < 200000; ++i) pdf += "1 0 obj (\n";
    pdf += wrong_entry + "startxref\n" + std::to_string(pdf.size()) + "\n%%EOF\n";
    const RepairedBytes r = repair_for_reader(pdf);
    EXPECT_TRUE(r.changed);
    EXPECT_EQ(r.bytes.size(), pdf.size());
    // Hostile stream lengths pointing far ahead, with a long tail and no endstream after it.
    std::string streams = "%PDF-1.4\n";
    for (int i = 0; i < 20000; ++i)
        streams += "1 0 obj\n<< /Length 2500000 >>\nstream\nx\nendstream\nendobj\n";
    streams += std::string(2000000, ' ') + "endstream\n" + wrong_entry;
    (void)repair_for_reader(streams);
    (void)scan_raw_index(streams, SafetyLimits{});
}

}  // namespace
}  // namespace vantle::syntax
