// The metadata rule rows emitted into the failure collector.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "vantle/metadata/xmp_rules.hpp"
#include "vantle/report/pdf_document.hpp"
#include "xmp_fixtures.hpp"

namespace vantle::metadata {
namespace {

using testing::parse_ok;
using testing::with_properties;

// Distinct object ids let the tests tell whether a row points at the XMP stream or at the Info
// dictionary.
const PdfObjectId kXmpObject{7, 0};
const PdfObjectId kInfoObject{9, 0};

// Fills only the metadata part of the document; Info defaults to empty.
PdfDocument document_with(std::optional<XmpMetadata> xmp, DocumentMetadata info = {}) {
    PdfDocument d;
    d.xmp = std::move(xmp);
    d.xmp_object = kXmpObject;
    d.info = std::move(info);
    d.info_object = kInfoObject;
    return d;
}

// Collects one group of the metadata rows for a document summary.
void rows(metadata::Group group, const PdfDocument& d, ValidationProfile profile, ValidationFailures& out,
          bool stop_at_first = false) {
    // The sink appends to out, filtered by profile, and with stop_at_first set it keeps only the
    // first row.
    RowSink sink(out, profile, stop_at_first);
    // A null pointer is passed when the document has no XMP, which the rule groups see as a
    // missing packet.
    collect(group, {d.xmp ? &*d.xmp : nullptr, d.xmp_object, d.info, d.info_object}, sink);
}

// Rule ids in emission order, so tests compare both which rows appear and their order.
std::vector<std::string> ids(const ValidationFailures& f) {
    std::vector<std::string> out;
    for (const auto& e : f.entries) out.push_back(e.rule_id);
    return out;
}

// Minimal PDF/A-1B identification, so the identification rows stay quiet in tests about other
// groups.
const std::string kPdfaId = "<pdfaid:part>1</pdfaid:part><pdfaid:conformance>B</pdfaid:conformance>";

TEST(XmpRules, PacketAndPropertyRowsInOrder) {
    // Two empty struct items in the extension schema list give the extension-schema rows at the
    // end of the expected list.
    const std::string ext_bad = "<pdfaExtension:schemas><rdf:Seq><rdf:li rdf:parseType=\"Resource\"/>"
                                "<rdf:li rdf:parseType=\"Resource\"/></rdf:Seq></pdfaExtension:schemas>";
    // The header's bytes and encoding attributes give the first two rows; xmp:Bogus, xmp:Rating
    // with a non-numeric value and priv:n give the property rows.
    auto xmp = parse_ok(testing::packet(testing::description(
                                            "<pdfaid:part>2</pdfaid:part><xmp:Rating>x</xmp:Rating><xmp:Bogus>1</xmp:Bogus>"
                                            "<priv:n>1</priv:n>" + ext_bad),
                                        R"(begin="" bytes="1" encoding="UTF-8")"));
    // Cleared after parsing, so the encoding row can be produced without building a non-UTF-8
    // packet.
    xmp.actual_encoding_is_utf8 = false;
    ValidationFailures failures;
    rows(Group::Xmp, document_with(xmp), ValidationProfile::PdfA2b, failures);
    const std::vector<std::string> expected = {
        "PDFA1B-XMP-PACKET-BYTES-001",
        "PDFA1B-XMP-PACKET-ENCODING-001",
        "PDFA1B-XMP-ENCODING-001",
        "PDFA1B-XMP-PREDEFINED-PROPERTY-001",
        "PDFA1B-XMP-PREDEFINED-VALUE-TYPE-001",
        "PDFA1B-XMP-EXTENSION-PROPERTY-DEFINITION-001",
        "PDFA1B-XMP-PROPERTY-DEFINITION-001",
        "PDFA1B-XMP-EXTENSION-PROPERTY-VALUE-SHAPE-001",
        "PDFA1B-XMP-EXTENSION-CONTAINER-001",
        "PDFA1B-XMP-EXTENSION-SCHEMA-NAME-001",
        "PDFA1B-XMP-EXTENSION-SCHEMA-NAMESPACE-001",
        "PDFA1B-XMP-EXTENSION-SCHEMA-PREFIX-001",
    };
    EXPECT_EQ(ids(failures), expected);
    EXPECT_EQ(failures.failed_checks, expected.size());
    const std::string xmp_ns = "http://ns.adobe.com/xap/1.0/";
    // Properties are named in {namespace}local form; entry 4 lists Bogus before Rating and gives
    // Rating's expected shape, real.
    EXPECT_EQ(failures.entries[3].message, "XMP uses undefined predefined-schema properties: {" + xmp_ns + "}Bogus");
    EXPECT_EQ(failures.entries[4].message, "XMP predefined-schema properties use incompatible value shapes: {" + xmp_ns +
                                               "}Bogus (undefined), {" + xmp_ns + "}Rating (real)");
    for (const auto& f : failures.entries) {
        EXPECT_EQ(f.object_id, kXmpObject);
        EXPECT_EQ(f.category, FailureCategory::Metadata);
    }
    // PDF/A-1 leaves out the rows that belong to PDF/A-2 and PDF/A-3.
    ValidationFailures pdfa1;
    rows(Group::Xmp, document_with(xmp), ValidationProfile::PdfA1b, pdfa1);
    // PDF/A-1 emits the same rows minus exactly two.
    EXPECT_EQ(pdfa1.entries.size(), expected.size() - 2);
    // Compliance-only runs stop at the first row.
    ValidationFailures lazy;
    rows(Group::Xmp, document_with(xmp), ValidationProfile::PdfA2b, lazy, true);
    // With stop_at_first only the first row, the packet bytes row, is kept.
    EXPECT_EQ(ids(lazy), std::vector<std::string>{"PDFA1B-XMP-PACKET-BYTES-001"});
    // No XMP, or a PDF/UA profile: nothing.
    ValidationFailures none;
    rows(Group::Xmp, document_with(std::nullopt), ValidationProfile::PdfA2b, none);
    // Both calls share one collector, so both the missing packet and the PDF/UA profile must add
    // nothing.
    rows(Group::Xmp, document_with(xmp), ValidationProfile::PdfUa1, none);
    EXPECT_TRUE(none.is_empty());
}

TEST(XmpRules, IdentificationPrefixesAndSchema) {
    // Part uses the prefix pdfa, conformance the default namespace and corr the prefix id, all
    // bound to the identification namespace; only part and corr are recorded as failing the prefix
    // test.
    const auto xmp = parse_ok(with_properties(
        R"(<pdfa:part xmlns:pdfa="http://www.aiim.org/pdfa/ns/id/">1</pdfa:part>)"
        R"(<conformance xmlns="http://www.aiim.org/pdfa/ns/id/">B</conformance>)"
        R"(<id:corr xmlns:id="http://www.aiim.org/pdfa/ns/id/">1</id:corr>)"));
    EXPECT_EQ(xmp.identification_prefix_failed_tests, (std::set<IdentificationProperty>{IdentificationProperty::Part, IdentificationProperty::Corr}));
    ValidationFailures a1, a2;
    rows(Group::Identification, document_with(xmp), ValidationProfile::PdfA1b, a1);
    rows(Group::Identification, document_with(xmp), ValidationProfile::PdfA3u, a2);
    // PDF/A-1 gets only the part prefix row, while PDF/A-3 adds the corr row.
    EXPECT_EQ(ids(a1), std::vector<std::string>{"PDFA1B-ID-PART-PREFIX-001"});
    EXPECT_EQ(ids(a2), (std::vector<std::string>{"PDFA1B-ID-PART-PREFIX-001", "PDFA1B-ID-CORR-PREFIX-001"}));
    EXPECT_EQ(a1.entries[0].message, "the PDF/A identification part property uses a lexical prefix other than pdfaid");

    ValidationFailures missing;
    // A packet without the identification schema and a document with no XMP at all each add one
    // schema row to the same collector.
    rows(Group::Identification, document_with(parse_ok(with_properties("<dc:format>a/b</dc:format>"))),
                                    ValidationProfile::PdfA1b, missing);
    rows(Group::Identification, document_with(std::nullopt), ValidationProfile::PdfA1b, missing);
    EXPECT_EQ(ids(missing), (std::vector<std::string>{"PDFA1B-ID-SCHEMA-001", "PDFA1B-ID-SCHEMA-001"}));
    EXPECT_EQ(missing.entries[0].message, "XMP does not contain the PDF/A Identification schema");
}

TEST(XmpRules, InfoConsistency) {
    // Info and XMP agree on Author and Keywords, while Title, Creator against CreatorTool and
    // Producer differ.
    const auto xmp = parse_ok(with_properties(
        kPdfaId + testing::lang_alt("dc:title", R"(<rdf:li xml:lang="x-default">Draft</rdf:li>)") +
        "<dc:creator><rdf:Seq><rdf:li>Ann</rdf:li></rdf:Seq></dc:creator>"
        "<xmp:CreateDate>2024-01-02T02:04:05Z</xmp:CreateDate><xmp:ModifyDate>yesterday</xmp:ModifyDate>",
        R"(pdf:Producer="P" pdf:Keywords="k")"));
    const DocumentMetadata info = {{"Title", "Report \"1\""}, {"Author", "Ann"},
                                   {"Keywords", "k"},         {"Producer", "Q"},
                                   {"Creator", "C"},          {"CreationDate", "D:20240102030405+01'00'"},
                                   {"ModDate", "D:2020"}};
    ValidationFailures failures;
    rows(Group::InfoConsistency, document_with(xmp, info), ValidationProfile::PdfA1a, failures);
    // The creation dates give no row: 03:04:05 at +01'00' and 02:04:05Z are the same instant; the
    // unreadable ModifyDate gives no row either.
    ASSERT_EQ(ids(failures), (std::vector<std::string>{"PDFA1B-INFO-TITLE-001", "PDFA1B-INFO-CREATOR-001",
                                                       "PDFA1B-INFO-PRODUCER-001"}));
    // Values are shown in debug_quoted form, so the inner quotes of the Info title appear escaped.
    EXPECT_EQ(failures.entries[0].message,
              R"(Info Title "Report \"1\"" is not equivalent to dc:title['x-default'] ["Draft"])");
    EXPECT_EQ(failures.entries[1].message, R"(Info Creator "C" is not equivalent to xmp:CreatorTool [])");
    EXPECT_EQ(failures.entries[0].object_id, kInfoObject);

    // Dates: a mismatch is reported; a CreateDate flagged as a bad date suppresses its row.
    const DocumentMetadata dates = {{"CreationDate", "D:20240102030405Z01'00'"}};
    ValidationFailures date_failures;
    rows(Group::InfoConsistency, document_with(xmp, dates), ValidationProfile::PdfA1b, date_failures);
    ASSERT_EQ(ids(date_failures), std::vector<std::string>{"PDFA1B-INFO-CREATIONDATE-001"});
    EXPECT_EQ(date_failures.entries[0].message,
              R"(Info CreationDate "D:20240102030405Z01'00'" is not equivalent to xmp:CreateDate ["2024-01-02T02:04:05Z"])");
    // A CreateDate of "never" is flagged as a bad date, so no creation date row is emitted even
    // though it cannot equal the Info value.
    const auto bad_date = parse_ok(with_properties(kPdfaId + "<xmp:CreateDate>never</xmp:CreateDate>"));
    ValidationFailures suppressed;
    rows(Group::InfoConsistency, document_with(bad_date, dates), ValidationProfile::PdfA1b, suppressed);
    EXPECT_TRUE(suppressed.is_empty());

    // Not a PDF/A-1 profile: nothing.
    ValidationFailures pdfa2;
    // These rows belong to PDF/A-1 only; the same inputs under PDF/A-2b emit nothing.
    rows(Group::InfoConsistency, document_with(xmp, info), ValidationProfile::PdfA2b, pdfa2);
    EXPECT_TRUE(pdfa2.is_empty());
}

TEST(XmpRules, InfoAuthorAndMissingXmp) {
    // Ann appears once under each creator namespace, so creators holds two entries and the Info
    // Author cannot equal a sole entry.
    const auto two_creators = parse_ok(with_properties(
        "<dc:creator><rdf:Seq><rdf:li>Ann</rdf:li></rdf:Seq></dc:creator>"
        R"(<dcs:creator xmlns:dcs="http://purl.org/dc/1.1/"><rdf:Seq><rdf:li>Ann</rdf:li></rdf:Seq></dcs:creator>)"));
    ValidationFailures f;
    rows(Group::InfoConsistency, document_with(two_creators, {{"Author", "Ann"}}), ValidationProfile::PdfA1b, f);
    ASSERT_EQ(ids(f), std::vector<std::string>{"PDFA1B-INFO-AUTHOR-001"});
    EXPECT_EQ(f.entries[0].message, R"(Info Author "Ann" does not equal the sole dc:creator entry Some(["Ann", "Ann"]))");

    ValidationFailures no_xmp;
    // With no XMP, Title and Author are reported against empty values, but the CreationDate has
    // nothing to be compared with and gives no row.
    rows(Group::InfoConsistency,
         document_with(std::nullopt, {{"Title", "T"}, {"Author", "A"}, {"CreationDate", "D:2024"}}),
         ValidationProfile::PdfA1b, no_xmp);
    ASSERT_EQ(ids(no_xmp), (std::vector<std::string>{"PDFA1B-INFO-TITLE-001", "PDFA1B-INFO-AUTHOR-001"}));
    EXPECT_EQ(no_xmp.entries[0].message, R"(Info Title "T" is not equivalent to dc:title['x-default'] [])");
    EXPECT_EQ(no_xmp.entries[1].message, R"(Info Author "A" does not equal the sole dc:creator entry None)");
}

TEST(XmpRules, PdfUaIdentification) {
    struct Case {
        const char* name;
        std::optional<std::string> properties;  // none: no XMP
        std::vector<std::string> expected;
    };
    // Part values "1", "+1" and "01" pass, "1.0" does not; a missing packet or missing schema
    // gives both the schema and the part rows.
    const std::vector<Case> cases = {
        {"no xmp", std::nullopt, {"PDFUA1-ID-SCHEMA-001", "PDFUA1-ID-PART-001"}},
        {"part 1", "<pdfuaid:part>1</pdfuaid:part>", {}},
        {"part +1", "<pdfuaid:part>+1</pdfuaid:part>", {}},
        {"part 01", "<pdfuaid:part>01</pdfuaid:part>", {}},
        {"part 1.0", "<pdfuaid:part>1.0</pdfuaid:part>", {"PDFUA1-ID-PART-001"}},
        {"no schema", "<dc:format>a/b</dc:format>", {"PDFUA1-ID-SCHEMA-001", "PDFUA1-ID-PART-001"}},
        {"prefixes", R"(<ua:part xmlns:ua="http://www.aiim.org/pdfua/ns/id/">1</ua:part>)"
                     R"(<ua:corr xmlns:ua="http://www.aiim.org/pdfua/ns/id/">1</ua:corr>)",
         {"PDFUA1-ID-PART-PREFIX-001", "PDFUA1-ID-CORR-PREFIX-001"}},
    };
    for (const auto& c : cases) {
        std::optional<XmpMetadata> xmp;
        if (c.properties) xmp = parse_ok(with_properties(*c.properties));
        ValidationFailures f;
        rows(Group::PdfUaIdentification, document_with(xmp), ValidationProfile::PdfUa1, f);
        EXPECT_EQ(ids(f), c.expected) << c.name;
    }
    // Two declarations in separate descriptions: not exactly one value.
    ValidationFailures f;
    // Each description declares pdfuaid:part once, which parses, but the two values together fail
    // the exactly-one rule.
    rows(Group::PdfUaIdentification, 
        document_with(parse_ok(testing::packet(testing::description("<pdfuaid:part>1</pdfuaid:part>") +
                                               testing::description("<pdfuaid:part>1</pdfuaid:part>")))), ValidationProfile::PdfUa1, f);
    ASSERT_EQ(ids(f), std::vector<std::string>{"PDFUA1-ID-PART-001"});
    EXPECT_EQ(f.entries[0].message, R"(XMP declares PDF/UA part values ["1", "1"], expected exactly one value 1)");
}

TEST(XmpRules, DebugQuoting) {
    // Quote and backslash are escaped, and tab, CR and LF use their short escapes.
    EXPECT_EQ(debug_quoted("a\"b\\c\t\r\n"), R"("a\"b\\c\t\r\n")");
    EXPECT_EQ(debug_quoted(std::string("x\0y", 3)), R"("x\0y")");
    EXPECT_EQ(debug_quoted("\x01\u00A0\u00E9'"), "\"\\u{1}\\u{a0}\u00E9'\"");
    EXPECT_EQ(debug_list({}), "[]");
    // Items are quoted and joined with ", " inside brackets; an empty list gives "[]".
    EXPECT_EQ(debug_list({"a", "b"}), R"(["a", "b"])");
}

}  // namespace
}  // namespace vantle::metadata
