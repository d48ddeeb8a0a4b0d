/*
 * Checks how stream-safety inspection treats PDF bytes: raw /Length and end-of-line measurements,
 * filter checks for LZW and the PDF/A-2 list, external stream data, cross-reference streams,
 * indented object headers, signature /ByteRange coverage and /Contents shape, and which object
 * definitions the raw-syntax rows judge. Files come from PdfWriter or are assembled by hand with
 * known byte offsets. Some tests call the inspection functions directly. Others run inspect_file,
 * which prepares the bytes, attaches syntax and then calls ss::inspect, or run a full validation
 * and compare the failing rule ids of one profile.
 */
#include "vantle/stream_safety/inspect.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "common/pdf_writer.hpp"
#include "vantle/validation/preparation.hpp"
#include "vantle/vantle.hpp"

namespace {

using vantle::PdfObjectId;
using vantle::SafetyLimits;
using vantle::ValidationProfile;
using vantle::stream_safety::StreamSafetySummary;
using vantle::test::PdfWriter;
namespace pdf = vantle::pdf;
namespace ss = vantle::stream_safety;

// The summary of a whole file, prepared the way a validation run prepares it.
StreamSafetySummary inspect_file(const std::string& bytes) {
    // One default SafetyLimits object serves both the preparation and the inspection, so both
    // steps work under the same bounds.
    const SafetyLimits limits;
    auto prepared = vantle::prepare_for_validation(bytes, limits);
    // The message reads error() only when the result failed, so a successful result is never asked
    // for an error.
    EXPECT_TRUE(prepared.ok()) << (prepared.ok() ? "" : prepared.error().to_string());
    // The EXPECT above has already marked the test failed; the empty summary only lets the caller
    // keep running.
    if (!prepared.ok()) return {};
    vantle::ValidationPreparation prep = std::move(prepared).value();
    // ss::inspect below dereferences prep.syntax, so the syntax data must be attached before that
    // call.
    vantle::with_syntax(prep, limits);
    // The inspection input is the loaded document, the limits, the raw bytes, the syntax data and
    // the raw scan, in that order.
    auto summary = ss::inspect({*prep.document, limits, prep.bytes, *prep.syntax, prep.raw_scan});
    EXPECT_TRUE(summary.ok());
    return summary.ok() ? std::move(summary).value() : StreamSafetySummary{};
}

// Runs a full validation under one profile and returns the rule id of each failure in report
// order, duplicates kept. If validation itself returns an error, the list stays empty after the
// EXPECT fails.
std::vector<std::string> failed_rules(const std::string& bytes, ValidationProfile profile) {
    vantle::ValidationOptions options;
    options.profile = profile;
    auto report = vantle::validate_pdf_bytes(bytes, options);
    EXPECT_TRUE(report.ok());
    std::vector<std::string> out;
    if (report.ok())
        for (const auto& f : report.value().failures) out.push_back(f.rule_id);
    return out;
}

// Returns a pointer into report.failures, so it stays usable only while that report lives; nullptr
// when no failure carries the id.
const vantle::ValidationFailure* find_failure(const vantle::ValidationReport& report, std::string_view id) {
    for (const auto& f : report.failures)
        if (f.rule_id == id) return &f;
    return nullptr;
}

bool has(const std::vector<std::string>& ids, std::string_view id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// True when any listed id has this object number, whatever its generation.
bool lists(const std::vector<PdfObjectId>& ids, std::uint32_t number) {
    return std::any_of(ids.begin(), ids.end(), [&](PdfObjectId id) { return id.object_number == number; });
}

// ---------------------------------------------------------------------------------------------
// /Length and end-of-line markers, measured on the bytes

struct MeasureCase {
    // One row of the measurement table. It holds the bytes between "stream" and the data, the
    // data, and the bytes between the data and "endstream". It also holds the declared /Length
    // (absent means no /Length), whether an endstream keyword is located, and the two flags
    // expected back.
    const char* name;
    std::string keyword_eol;  // after "stream"
    std::string data;
    std::string before_endstream;
    std::optional<std::uint64_t> length;
    bool with_endstream;
    bool invalid_length;
    bool invalid_eol;
};

// Each row builds one object by hand and a RawStreamLocation pointing into it, so only
// inspect_raw_stream_measurements runs, with no parser. /Length must equal the data alone: ten
// bytes followed by an end of line need 10, while 9 or 11 fail. A lone CR after the keyword is a
// bad marker, and so is a missing end of line before endstream. A missing /Length is flagged only
// in the row where an end of line and endstream follow the data.
TEST(StreamMeasurements, LengthAndEndOfLineTable) {
    const std::string ten = "0123456789";
    const MeasureCase cases[] = {
        {"CR LF, ten bytes, LF", "\r\n", ten, "\n", 10, true, false, false},
        {"LF after the keyword, CR LF before endstream", "\n", ten, "\r\n", 10, true, false, false},
        {"CR alone after the keyword", "\r", ten, "\n", 10, true, false, true},
        {"no /Length", "\n", ten, "\n", std::nullopt, true, true, false},
        {"/Length counting the end of line", "\n", ten, "\n", 11, true, true, false},
        {"/Length one short", "\n", ten, "\n", 9, true, true, false},
        {"endstream right after the data", "\n", ten, "", 10, true, true, true},
        {"endstream right after the data, no /Length", "\n", ten, "", std::nullopt, true, false, true},
        {"data ending in NUL CR, /Length up to the CR", "\n", std::string("abc\0\r", 5), "\n", 5, true, false, false},
        {"data ending in CR, LF marker, /Length up to the CR", "\n", "0123456789\r", "\n", 11, true, false, false},
        {"data ending in CR, LF marker, /Length without the CR", "\n", "0123456789\r", "\n", 10, true, false, false},
        {"data ending in NUL CR, keyword EOL wrong", "\r", std::string("abc\0\r", 5), "\n", 5, true, false, true},
        {"no endstream", "\n", ten, "\n", 10, false, true, true},
        {"no endstream, no /Length", "\n", ten, "\n", std::nullopt, false, false, true},
        {"empty data", "\n", "", "\n", 0, true, false, false},
    };
    for (const MeasureCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Data that itself ends in CR passes with /Length 11, counting the CR, or with 10, where
        // that CR and the LF read as one CR LF marker.
        const std::string head = "1 0 obj\n<< >>\nstream" + c.keyword_eol;
        const std::string bytes = head + c.data + c.before_endstream + "endstream\nendobj\n";
        vantle::syntax::RawStreamLocation location;
        // Worked example for the first row: "1 0 obj\n" (8) plus "<< >>\n" (6) plus "stream" (6)
        // plus "\r\n" (2) make a 22-byte head, so the data starts at offset 22.
        location.data_start = head.size();
        // Without endstream the field keeps its default; that is how the rows without the keyword
        // are modelled, even though the bytes still contain it.
        if (c.with_endstream) location.endstream = bytes.find("endstream");
        location.declared_length = c.length;
        const ss::RawMeasurement m = ss::inspect_raw_stream_measurements(location, bytes);
        EXPECT_EQ(m.invalid_length, c.invalid_length);
        EXPECT_EQ(m.invalid_eol, c.invalid_eol);
    }
}

// The same checks reached through a whole file. Object 5 declares 12 for ten bytes, and object 6
// puts a lone CR after the keyword. Objects 7 and 9 take /Length through references to objects 8
// and 10. Object 8 holds 10 and matches; object 10 holds 4 and does not, so only 5 and 9 are bad
// lengths. Object 6's /Length 3 matches "abc", so it appears only among the end-of-line findings.
TEST(StreamMeasurements, FoundThroughTheRawScanOfAFile) {
    PdfWriter w;
    w.minimal_document();
    w.stream(4, "", "0123456789");      // correct
    w.stream(5, "", "0123456789", 12);  // /Length too long
    w.object(6, "<< /Length 3 >>\nstream\rabc\nendstream");
    // An indirect /Length is declared as much as a direct one.
    w.object(7, "<< /Length 8 0 R >>\nstream\n0123456789\nendstream");
    w.object(8, "10");
    w.object(9, "<< /Length 10 0 R >>\nstream\n0123456789\nendstream");
    w.object(10, "4");
    const StreamSafetySummary s = inspect_file(w.build());
    // The expected vectors put findings in ascending object order.
    EXPECT_EQ(s.invalid_lengths, (std::vector<PdfObjectId>{{5, 0}, {9, 0}}));
    EXPECT_EQ(s.invalid_eol_markers, (std::vector<PdfObjectId>{{6, 0}}));
}

// ---------------------------------------------------------------------------------------------
// Filters

struct FilterCase {
    // One filter row: the /Filter value, the matching /DecodeParms value or null when there is
    // none, and whether LZW and a filter outside the PDF/A-2 list are expected.
    const char* name;
    pdf::ObjectPtr filter;
    pdf::ObjectPtr parms;  // may be null
    bool lzw;
    bool invalid_pdfa2;
};

// Builds a dictionary object whose entries keep the given order.
pdf::ObjectPtr dict(std::vector<std::pair<std::string, pdf::ObjectPtr>> entries) {
    pdf::Dictionary d;
    d.entries = std::move(entries);
    return pdf::make_dictionary(std::move(d));
}

// The document holds only object 9, a /LZWDecode name, so the reference row resolves through it.
// LZW also counts as outside the PDF/A-2 list. Crypt is allowed only when its own parameters name
// Identity, and parameters pair with filters by array position. A /Filter that is not a name is
// treated as no filter at all.
TEST(StreamFilters, LzwAndThePdfA2List) {
    using pdf::make_array;
    using pdf::make_name;
    const pdf::ObjectPtr identity = dict({{"Name", make_name("Identity")}});
    auto doc = pdf::Document::from_objects({{PdfObjectId{9, 0}, make_name("LZWDecode")}}, pdf::Dictionary{});
    const FilterCase cases[] = {
        {"LZWDecode", make_name("LZWDecode"), nullptr, true, true},
        {"LZWDecode after FlateDecode", make_array({make_name("FlateDecode"), make_name("LZWDecode")}), nullptr, true,
         true},
        {"LZWDecode through a reference", make_array({pdf::make_reference({9, 0})}), nullptr, true, true},
        {"FlateDecode", make_name("FlateDecode"), nullptr, false, false},
        {"every permitted filter",
         make_array({make_name("ASCIIHexDecode"), make_name("ASCII85Decode"), make_name("FlateDecode"),
                     make_name("RunLengthDecode"), make_name("CCITTFaxDecode"), make_name("JBIG2Decode"),
                     make_name("DCTDecode"), make_name("JPXDecode")}),
         nullptr, false, false},
        {"Crypt with the Identity filter", make_name("Crypt"), identity, false, false},
        {"Crypt without decode parameters", make_name("Crypt"), nullptr, false, true},
        {"Crypt with another crypt filter", make_name("Crypt"), dict({{"Name", make_name("StdCF")}}), false, true},
        {"Crypt in an array, parameters matched by position", make_array({make_name("Crypt"), make_name("FlateDecode")}),
         make_array({identity, pdf::make_null()}), false, false},
        {"Crypt in an array, Identity parameters on the other filter",
         make_array({make_name("FlateDecode"), make_name("Crypt")}), make_array({identity, pdf::make_null()}), false,
         true},
        {"an unknown filter", make_name("JPEG2000"), nullptr, false, true},
        {"a filter that is no name counts as absent", pdf::make_integer(3), nullptr, false, false},
    };
    for (const FilterCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto lzw = ss::filter_contains_lzw_decode(*doc, *c.filter, 16);
        auto invalid = ss::filter_contains_invalid_pdfa2_filter(*doc, *c.filter, c.parms.get(), 16);
        // value() is read only once both results have succeeded; an error ends the test at that
        // row.
        ASSERT_TRUE(lzw.ok() && invalid.ok());
        EXPECT_EQ(lzw.value(), c.lzw);
        EXPECT_EQ(invalid.value(), c.invalid_pdfa2);
    }
}

// One stream with LZW after Flate fails a different row per profile. PDF/A-1b reports the LZW row
// and not the filter-list row; PDF/A-2b reports the filter-list row and not an LZW row.
TEST(StreamFilters, RowsByProfile) {
    PdfWriter w;
    w.minimal_document();
    w.stream(4, "/Filter [/FlateDecode /LZWDecode]", "xx");
    const std::string bytes = w.build();
    const auto a1 = failed_rules(bytes, ValidationProfile::PdfA1b);
    EXPECT_TRUE(has(a1, "PDFA1B-STREAM-LZW-001"));
    EXPECT_FALSE(has(a1, "PDFA1B-STREAM-FILTER-001"));
    const auto a2 = failed_rules(bytes, ValidationProfile::PdfA2b);
    EXPECT_TRUE(has(a2, "PDFA2B-STREAM-FILTER-001"));
    EXPECT_FALSE(has(a2, "PDFA2B-STREAM-LZW-001"));
}

// Two streams carrying external-data keys yield one PDF/A-2b failure whose message lists each
// stream with its keys. Object 5 writes /FDecodeParms first, yet the message names F, FFilter,
// FDecodeParms in that order. Object 4's /FDecodeParms null is left out of its list. The failure
// names no single object because it covers two.
TEST(StreamExternalData, OneFailureListingEveryStream) {
    PdfWriter w;
    w.minimal_document();
    w.stream(4, "/F (a.bin) /FDecodeParms null", "");
    w.stream(5, "/FDecodeParms << >> /F (b.bin) /FFilter /FlateDecode", "");
    vantle::ValidationOptions options;
    options.profile = ValidationProfile::PdfA2b;
    auto report = vantle::validate_pdf_bytes(w.build(), options);
    ASSERT_TRUE(report.ok());
    const vantle::ValidationFailure* f = find_failure(report.value(), "PDFA2B-STREAM-EXTERNAL-DATA-001");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->message, "stream object 4 0 contains F; stream object 5 0 contains F, FFilter, FDecodeParms");
    EXPECT_FALSE(f->object_id.has_value());
}

// Object 4 is a /Type /XRef stream, but the file's own cross-reference data is a table. The stream
// is listed in xref_streams while has_xref_stream stays false, and only the PDF/A-1b profile fails
// on it.
TEST(StreamXref, CrossReferenceStreamsArePdfA1Only) {
    PdfWriter w;
    w.minimal_document();
    w.stream(4, "/Type /XRef /W [1 1 1] /Size 1", std::string(3, '\0'));
    const std::string bytes = w.build();
    const StreamSafetySummary s = inspect_file(bytes);
    EXPECT_EQ(s.xref_streams, (std::vector<PdfObjectId>{{4, 0}}));
    EXPECT_FALSE(s.has_xref_stream);  // the file's own sections are a table
    EXPECT_TRUE(has(failed_rules(bytes, ValidationProfile::PdfA1b), "PDFA1B-XREF-STREAM-001"));
    EXPECT_FALSE(has(failed_rules(bytes, ValidationProfile::PdfA2b), "PDFA2B-XREF-STREAM-001"));
}

// ---------------------------------------------------------------------------------------------
// Object syntax

// An object whose header is indented still loads as written (the reader steps over the white
// space at its offset); only the object-syntax row notices the missing end of line before it.
TEST(ObjectSyntaxRow, IndentedHeaderFailsOnlyThatRow) {
    // Each object ends with a pad that the indented files move in front of its header, so every
    // offset of the table stays right.
    const std::string pad = "    ";
    // Builds the two-object file. A nonzero `indented` names the object (3 or 4) whose header gets
    // the indent; 0 leaves the file as written. Each body ends with the four-space pad, so the
    // shifted file keeps its size and its table offsets.
    const auto file = [&](int indented, const std::string& indent) {
        PdfWriter w;
        w.minimal_document();
        w.object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R >>" + pad);
        w.object(4, "<< /Length 15 >>\nstream\n0 0 m 10 10 l S\nendstream" + pad);
        std::string bytes = w.build();
        if (indented != 0) {
            // Searching from a newline keeps "3 0 obj" from matching inside another number such as
            // 13; the +1 points at the header's first digit.
            const std::size_t header = bytes.find("\n" + std::to_string(indented) + " 0 obj") + 1;
            // The pad is erased first, from this object's own body after the header, so `header`
            // still points at the right byte for the insert.
            bytes.erase(bytes.find(pad + "\nendobj", header), pad.size());
            // The indent is filled out with spaces to the pad's width: "\t" becomes a tab and
            // three spaces. Four bytes go in where four came out, and the table entry now lands on
            // white space just before the header.
            bytes.insert(header, indent + std::string(pad.size() - indent.size(), ' '));
        }
        return bytes;
    };
    vantle::ValidationOptions options;
    options.profile = ValidationProfile::PdfA1b;
    // The unindented file is the baseline. It must not already fail the object-syntax row, and its
    // failures are set against each indented run below.
    const auto plain = vantle::validate_pdf_bytes(file(0, ""), options);
    ASSERT_TRUE(plain.ok());
    EXPECT_FALSE(find_failure(plain.value(), "PDFA1B-INDIRECT-OBJECT-SYNTAX-001"));
    for (const int indented : {3, 4}) {
        for (const std::string indent : {" ", "\t", "\t \f"}) {
            SCOPED_TRACE(std::to_string(indented) + " indented by " + std::to_string(indent.size()));
            const auto report = vantle::validate_pdf_bytes(file(indented, indent), options);
            ASSERT_TRUE(report.ok()) << report.error().to_string();
            // One page shows the indented object still loaded.
            EXPECT_EQ(report.value().document.page_count, 1u);
            std::vector<std::string> added;
            for (const auto& f : report.value().failures)
                if (!find_failure(plain.value(), f.rule_id)) added.push_back(f.rule_id);
            // Exactly one new rule id and one more failure in total, so the indent affects nothing
            // else.
            EXPECT_EQ(added, std::vector<std::string>{"PDFA1B-INDIRECT-OBJECT-SYNTAX-001"});
            EXPECT_EQ(report.value().failures.size(), plain.value().failures.size() + 1);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Signatures

// A /ByteRange written as four ten-digit integers, so that filling it in moves no byte.
const std::string kRangeSlot = "[0000000000 0000000000 0000000000 0000000000]";

// Zero-pads to at least ten digits, for example 42 becomes 0000000042; values above ten digits
// come out longer.
std::string ten_digits(std::uint64_t v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%010llu", static_cast<unsigned long long>(v));
    return buf;
}

// Fills the first range slot with [a b c d]; `b` and `c` default to the /Contents string's edges.
void fill_range(std::string& bytes, std::int64_t a, std::optional<std::uint64_t> b, std::optional<std::uint64_t> c,
                std::uint64_t end) {
    // A range written with ten-digit numbers is exactly as long as kRangeSlot, so the replace
    // keeps the file's size and every later offset. `open` is the '<' of the /Contents string and
    // `close` the byte after its '>'. d is end minus c, so c + d equals `end`.
    const std::size_t slot = bytes.find(kRangeSlot);
    const std::size_t open = bytes.find('<', bytes.find("/Contents", slot));
    const std::size_t close = bytes.find('>', open) + 1;
    const std::uint64_t bb = b.value_or(open), cc = c.value_or(close);
    const std::string range = "[" + ten_digits(static_cast<std::uint64_t>(a)) + " " + ten_digits(bb) + " " +
                              ten_digits(cc) + " " + ten_digits(end - cc) + "]";
    bytes.replace(slot, range.size(), range);
}

// Uppercase hex, two digits per byte, high nibble first.
std::string hex(const std::string& bytes) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (unsigned char ch : bytes) {
        out.push_back(digits[ch >> 4]);
        out.push_back(digits[ch & 15]);
    }
    return out;
}

// The default /Contents is 64 zero digits, that is 32 zero bytes, in a signature dictionary at
// object 4 with the blank range slot.
std::string signed_file(const std::string& contents_hex = std::string(64, '0')) {
    PdfWriter w;
    w.minimal_document();
    w.object(4, "<< /Type /Sig /Filter /Adobe.PPKLite /SubFilter /adbe.pkcs7.detached /ByteRange " + kRangeSlot +
                    " /Contents <" + contents_hex + "> >>");
    return w.build();
}

// An incremental update after the first revision: one new object, a table and a trailer.
std::string append_update(const std::string& bytes) {
    // The previous section's offset is read past "startxref" and its newline, ten characters in
    // all, and becomes /Prev. The new section lists entry 0 and object 5 at its offset, and /Size
    // grows to 6.
    const std::size_t prev = std::stoul(bytes.substr(bytes.rfind("startxref") + 10));
    std::string out = bytes;
    const std::size_t at = out.size();
    out += "5 0 obj\n<< /Producer (update) >>\nendobj\n";
    const std::size_t xref = out.size();
    out += "xref\n0 1\n0000000000 65535 f \n5 1\n" + ten_digits(at) + " 00000 n \ntrailer\n<< /Size 6 /Root 1 0 R /Prev " +
           std::to_string(prev) + " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return out;
}

// The range must start at 0, not turn back (c >= b) and reach the end of the file: c + d at least
// the file's length. Where the gap lies and where the signature's revision ends do not matter.
TEST(SignatureByteRange, CoversFromTheStartToTheEndOfTheFile) {
    // b and c shift the gap's edges from the /Contents string's '<' and the byte after its '>';
    // end_delta shifts c + d from the file's length.
    struct Case {
        const char* name;
        std::int64_t a;
        std::optional<long> b, c;  // relative to the /Contents string's edges; absent: those edges
        long end_delta;            // c + d relative to the file's length
        bool update_after;         // an incremental update follows the signed revision
        bool covers;
    };
    const Case cases[] = {
        {"whole file around /Contents", 0, std::nullopt, std::nullopt, 0, false, true},
        {"past the end of the file", 0, std::nullopt, std::nullopt, 50, false, true},
        {"gap starts one byte inside /Contents", 0, 1, std::nullopt, 0, false, true},
        {"gap larger than /Contents", 0, -20, 30, 0, false, true},
        {"second part starts before the first ends", 0, 40, -40, 0, false, false},
        {"ends before the end of the file", 0, std::nullopt, std::nullopt, -10, false, false},
        {"ends before the final end of line", 0, std::nullopt, std::nullopt, -1, false, false},
        {"does not start at 0", 10, std::nullopt, std::nullopt, 0, false, false},
        {"signed revision followed by an update", 0, std::nullopt, std::nullopt, 0, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes = signed_file();
        // "/Contents " is ten characters, so `open` is the index of '<'; `close` is one past '>'.
        const std::size_t open = bytes.find("/Contents <") + 10;
        const std::size_t close = bytes.find('>', open) + 1;
        // Offsets go through long so that negative deltas work. Worked example for the row that
        // turns back: '<' to just past '>' spans 66 bytes. So b = open + 40 and c = close − 40 =
        // open + 26, which puts c before b.
        const std::uint64_t b = static_cast<std::uint64_t>(static_cast<long>(open) + c.b.value_or(0));
        const std::uint64_t cc = static_cast<std::uint64_t>(static_cast<long>(close) + c.c.value_or(0));
        // end is the file's length plus end_delta, and fill_range makes d = end − c.
        fill_range(bytes, c.a, b, cc, static_cast<std::uint64_t>(static_cast<long>(bytes.size()) + c.end_delta));
        // The update is appended after the range is filled, so c + d reaches only the end of the
        // signed revision and falls short of the new end of the file.
        if (c.update_after) bytes = append_update(bytes);
        const StreamSafetySummary s = inspect_file(bytes);
        // An empty list means the range covers; otherwise object 4 must be the one listed.
        EXPECT_EQ(s.invalid_signature_byte_ranges.empty(), c.covers);
        if (!c.covers) {
            EXPECT_TRUE(lists(s.invalid_signature_byte_ranges, 4));
        }
    }
}

// Calls the covering check on a bare range against a 100-byte file. {0, 10, 20, 79} ends one byte
// short, {0, 10, 10, 90} shows c may equal b, and {0, 10, 9, 91} turns back. {0, 10, kMax, kMax}
// covers although c + d exceeds the int64 range, so the sum must be compared without wrapping. A
// negative b or d, or a start other than 0, never covers.
TEST(SignatureByteRange, HugeEndsCoverAndNegativesNever) {
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    struct Case {
        std::int64_t range[4];
        bool covers;
    };
    const Case cases[] = {
        {{0, 10, 20, 80}, true},  {{0, 10, 20, 79}, false}, {{0, 10, 10, 90}, true},
        {{0, 10, 9, 91}, false},  {{0, 10, kMax, kMax}, true}, {{0, -1, 20, 80}, false},
        {{0, 10, 20, -1}, false}, {{1, 10, 20, 80}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(std::vector<std::int64_t>(c.range, c.range + 4)));
        EXPECT_EQ(ss::signature_byte_range_covers_document(c.range, 100), c.covers);
    }
}

// None of these ranges covers, and object 4 is listed for each: three numbers, a negative number,
// a fractional number, a string instead of an array, or no entry at all.
TEST(SignatureByteRange, MalformedRangesDoNotCover) {
    for (const std::string& range : {std::string("[0 10 20]"), std::string("[0 10 20 -5]"), std::string("[0 1.5 20 5]"),
                                     std::string("(0 10 20 5)"), std::string("")}) {
        SCOPED_TRACE(range);
        PdfWriter w;
        w.minimal_document();
        // An empty entry leaves /ByteRange out of the dictionary.
        w.object(4, "<< /Type /Sig " + (range.empty() ? "" : "/ByteRange " + range) + " /Contents <00> >>");
        EXPECT_TRUE(lists(inspect_file(w.build()).invalid_signature_byte_ranges, 4));
    }
}

TEST(SignatureContents, ShapeFindingsReachTheRows) {
    // Builds one DER element with a single length byte, a short form that holds only lengths below
    // 128, so every content here stays small.
    auto tlv = [](unsigned char tag, const std::string& content) {
        std::string out(1, static_cast<char>(tag));
        out.push_back(static_cast<char>(content.size()));  // every element here is short
        return out + content;
    };
    const std::string oid = tlv(0x06, "\x2A\x86\x48\x86\xF7\x0D\x01\x07\x02");
    const std::string signer = tlv(0x30, tlv(0x02, "\x01"));
    // An outer SEQUENCE holds the OID and a [0] element wrapping a SEQUENCE. That SEQUENCE
    // contains INTEGER 1, an empty SET and a SET of two identical signer entries, which is what
    // the certificate and signer-count rows below are expected to catch.
    const std::string two_signers_no_certificate =
        tlv(0x30, oid + tlv(0xA0, tlv(0x30, tlv(0x02, "\x01") + tlv(0x31, "") + tlv(0x31, signer + signer))));
    // Forty zero digits pad the string past the encoded element. The range is filled afterwards so
    // it covers the whole file and the byte-range row stays quiet.
    std::string bytes = signed_file(hex(two_signers_no_certificate) + std::string(40, '0'));
    fill_range(bytes, 0, std::nullopt, std::nullopt, bytes.size());
    const auto ids = failed_rules(bytes, ValidationProfile::PdfA2b);
    EXPECT_TRUE(has(ids, "PDFA2B-SIGNATURE-CERTIFICATE-001"));
    EXPECT_TRUE(has(ids, "PDFA2B-SIGNATURE-SIGNER-COUNT-001"));
    EXPECT_FALSE(has(ids, "PDFA2B-SIGNATURE-BYTERANGE-001"));
    // PDF/A-1 has no signature rows.
    const auto a1 = failed_rules(bytes, ValidationProfile::PdfA1b);
    EXPECT_FALSE(has(a1, "PDFA1B-SIGNATURE-CERTIFICATE-001"));
}

// ---------------------------------------------------------------------------------------------
// Which definitions the raw-syntax rows judge

// One body holds one syntax fault; where that body stands decides whether a reader of the document
// ever reads it: in use, marked free, listed by no cross-reference section, or replaced by an
// incremental update. (Without any cross-reference data every body counts: the summary tests of
// the syntax folder read files without a table.)
enum class Placement { InUse, Free, Unlisted, Replaced };

// `header` is what follows the object number.
std::string placed(Placement where, const std::string& header, const std::string& body) {
    // Assembles a five-entry file by hand so each offset is known. Objects 1 to 3 make a one-page
    // document, and object 4 carries the faulty body, with `header` being the text after "4". For
    // Unlisted, object 4 becomes an empty dictionary and the faulty body is written as object 9,
    // which no table lists. For Free, object 4's entry is marked free. For Replaced, an update
    // redefines object 4 and points /Prev at the first table.
    const std::string start = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
    std::string out = start;
    std::vector<std::size_t> offsets;
    const auto object = [&](const std::string& head, const std::string& text) {
        offsets.push_back(out.size());
        out += head + "\n" + text + "\nendobj\n";
    };
    object("1 0 obj", "<< /Type /Catalog /Pages 2 0 R >>");
    object("2 0 obj", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    object("3 0 obj", "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>");
    const bool unlisted = where == Placement::Unlisted;
    object(unlisted ? "4 0 obj" : "4" + header, unlisted ? "<< >>" : body);
    if (unlisted) out += "9" + header + "\n" + body + "\nendobj\n";  // listed by no table
    const std::size_t xref = out.size();
    out += "xref\n0 5\n0000000000 65535 f \n";
    for (std::size_t i = 0; i < offsets.size(); ++i)
        out += ten_digits(offsets[i]) + (i == 3 && where == Placement::Free ? " 00000 f \n" : " 00000 n \n");
    out += "trailer\n<< /Size 5 /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    if (where != Placement::Replaced) return out;
    const std::size_t again = out.size();
    out += "4 0 obj\n<< >>\nendobj\n";
    const std::size_t update = out.size();
    out += "xref\n0 1\n0000000000 65535 f \n4 1\n" + ten_digits(again) +
           " 00000 n \ntrailer\n<< /Size 5 /Root 1 0 R /Prev " + std::to_string(xref) + " >>\nstartxref\n" +
           std::to_string(update) + "\n%%EOF\n";
    return out;
}

// Each fault is placed four ways and validated under PDF/A-1b; only the definition in use should
// fail its row. The faults are an odd number of hex digits and a non-hex character. Then come an
// integer beyond the 32-bit signed range, a doubled space in the object header, a /Length of 0
// before stream data, and a lone CR after the stream keyword.
TEST(RawSyntaxRows, JudgeTheDefinitionsAReaderReads) {
    struct Fault {
        const char* rule;
        std::string header;
        std::string body;
    };
    const Fault faults[] = {
        {"PDFA1B-HEX-STRING-LENGTH-001", " 0 obj", "<< /A <414> >>"},
        {"PDFA1B-HEX-STRING-CHARACTERS-001", " 0 obj", "<< /A <41G1> >>"},
        {"PDFA1B-INTEGER-RANGE-001", " 0 obj", "<< /A 3000000000 >>"},
        {"PDFA1B-INDIRECT-OBJECT-SYNTAX-001", "  0 obj", "<< >>"},
        {"PDFA1B-STREAM-LENGTH-001", " 0 obj", "<< /Length 0 >>\nstream\nq\nQ\nendstream"},
        {"PDFA1B-STREAM-EOL-001", " 0 obj", "<< /Length 3 >>\nstream\rq\nQ\nendstream"},
    };
    const struct {
        Placement where;
        const char* name;
        bool judged;
    } placements[] = {
        {Placement::InUse, "in use", true},
        {Placement::Free, "marked free", false},
        {Placement::Unlisted, "in no table", false},
        {Placement::Replaced, "replaced by an update", false},
    };
    for (const Fault& fault : faults) {
        for (const auto& p : placements) {
            SCOPED_TRACE(std::string(fault.rule) + ", " + p.name);
            const auto ids = failed_rules(placed(p.where, fault.header, fault.body), ValidationProfile::PdfA1b);
            EXPECT_EQ(has(ids, fault.rule), p.judged);
        }
    }
}

}  // namespace
