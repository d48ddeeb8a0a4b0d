// Embedded and associated files, end to end: documents built in memory, validated under a profile,
// and the file rows read from the report.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "common/pdf_writer.hpp"
#include "common/validate.hpp"
#include "vantle/vantle.hpp"

namespace {

using vantle::ValidationProfile;
using vantle::test::local_rule_id;
using vantle::test::PdfWriter;
using vantle::test::report_for;
using P = ValidationProfile;

std::string xmp_packet(int part) {
    return "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
           "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
           "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
           "<rdf:Description rdf:about=\"\" xmlns:pdfaid=\"http://www.aiim.org/pdfa/ns/id/\">\n"
           "<pdfaid:part>" +
           std::to_string(part) +
           "</pdfaid:part>\n<pdfaid:conformance>B</pdfaid:conformance>\n"
           "</rdf:Description>\n</rdf:RDF>\n</x:xmpmeta>\n<?xpacket end=\"w\"?>";
}

// A blank one-page document that meets PDF/A-`part` level b; `catalog_extra` and the objects from
// 10 on are the test's.
PdfWriter pdfa_writer(int part, const std::string& catalog_extra = "") {
    PdfWriter w;
    w.version = part == 1 ? "1.4" : "1.7";
    w.trailer_entries = "/Root 1 0 R /ID [<00112233445566778899aabbccddeeff> <00112233445566778899aabbccddeeff>]";
    w.object(1, "<< /Type /Catalog /Pages 2 0 R /Metadata 4 0 R " + catalog_extra + " >>");
    w.object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    w.object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>");
    w.stream(4, "/Type /Metadata /Subtype /XML", xmp_packet(part));
    return w;
}

const std::string kNames = "/F (a.pdf) /UF (a.pdf) ";

// A PDF/A-`part` document with one attachment: the name tree (10), the file specification (11)
// with `spec_entries` besides /Type and /EF, the embedded stream (12) with `stream_extra`.
std::string with_attachment(int part, const std::string& data, const std::string& spec_entries = kNames,
                            const std::string& stream_extra = "/Subtype /application#2Fpdf",
                            const std::string& catalog_extra = "") {
    PdfWriter w = pdfa_writer(part, "/Names << /EmbeddedFiles 10 0 R >> " + catalog_extra);
    w.object(10, "<< /Names [(a.pdf) 11 0 R] >>");
    w.object(11, "<< /Type /Filespec /EF << /F 12 0 R >> " + spec_entries + " >>");
    w.stream(12, "/Type /EmbeddedFile " + stream_extra, data);
    return w.build();
}

// The failures of the file rows, by rule id (without the profile prefix).
std::set<std::string> file_rules(const vantle::ValidationReport& report) {
    static const std::set<std::string> kWatched = {
        "FILE-SPEC-EMBEDDED-FILE-001", "NAMES-EMBEDDED-FILES-001", "FILE-SPEC-F-AND-UF-001",
        "EMBEDDED-FILE-MIME-001",     "FILE-SPEC-AF-RELATIONSHIP-001", "FILE-SPEC-ASSOCIATION-001",
        "EMBEDDED-FILE-PDFA-001",
    };
    std::set<std::string> out;
    for (const auto& f : report.failures) {
        const std::string local = local_rule_id(f.rule_id);
        if (kWatched.contains(local)) out.insert(local);
    }
    return out;
}

TEST(EmbeddedFiles, FixturesAreCompliantWithoutAttachments) {
    EXPECT_TRUE(report_for(pdfa_writer(1).build(), P::PdfA1b).is_compliant);
    EXPECT_TRUE(report_for(pdfa_writer(2).build(), P::PdfA2b).is_compliant);
    EXPECT_TRUE(report_for(pdfa_writer(3).build(), P::PdfA3b).is_compliant);
}

struct AttachmentCase {
    const char* name;
    P profile;
    bool pdfa_attachment;  // a PDF/A-1b document, else plain text
    std::string spec_entries;
    std::string stream_extra;
    std::string catalog_extra;
    std::set<std::string> expected;
};

TEST(EmbeddedFiles, AttachmentsByProfile) {
    const std::string kAssociated = "/AF [11 0 R]";
    const std::string kData = kNames + "/AFRelationship /Data";
    const AttachmentCase cases[] = {
        {"PDF/A-1 forbids any", P::PdfA1b, true, kNames, "", "",
         {"FILE-SPEC-EMBEDDED-FILE-001", "NAMES-EMBEDDED-FILES-001"}},
        {"PDF/A-2 accepts a PDF/A-1b document", P::PdfA2b, true, kNames, "", "", {}},
        {"PDF/A-2 refuses plain text", P::PdfA2b, false, kNames, "", "", {"EMBEDDED-FILE-PDFA-001"}},
        {"PDF/A-2 asks for /F and /UF", P::PdfA2b, true, "/F (a.pdf) /UF null", "", "", {"FILE-SPEC-F-AND-UF-001"}},
        {"PDF/A-3 accepts associated plain text", P::PdfA3b, false, kData, "/Subtype /text#2Fplain",
         kAssociated, {}},
        {"PDF/A-3 without /AF", P::PdfA3b, false, kData, "/Subtype /text#2Fplain", "",
         {"FILE-SPEC-ASSOCIATION-001"}},
        {"PDF/A-3 without /AFRelationship", P::PdfA3b, false, kNames, "/Subtype /text#2Fplain", kAssociated,
         {"FILE-SPEC-AF-RELATIONSHIP-001"}},
        {"PDF/A-3 with a string /AFRelationship", P::PdfA3b, false, kNames + "/AFRelationship (Data)",
         "/Subtype /text#2Fplain", kAssociated, {"FILE-SPEC-AF-RELATIONSHIP-001"}},
        {"PDF/A-3 without /Subtype", P::PdfA3b, false, kData, "", kAssociated,
         {"EMBEDDED-FILE-MIME-001"}},
        {"PDF/A-3 with everything missing", P::PdfA3b, false, "/F (a.txt)", "", "",
         {"FILE-SPEC-F-AND-UF-001", "EMBEDDED-FILE-MIME-001", "FILE-SPEC-AF-RELATIONSHIP-001",
          "FILE-SPEC-ASSOCIATION-001"}},
    };
    const std::string pdfa1b = pdfa_writer(1).build();
    for (const AttachmentCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string data = c.pdfa_attachment ? pdfa1b : std::string("plain text, not a PDF\n");
        const std::string stream_extra = c.stream_extra.empty() && c.pdfa_attachment ? "/Subtype /application#2Fpdf"
                                                                                      : c.stream_extra;
        const auto report = report_for(
            with_attachment(vantle::pdfa_part(c.profile), data, c.spec_entries, stream_extra, c.catalog_extra),
            c.profile);
        EXPECT_EQ(file_rules(report), c.expected);
    }
}

TEST(EmbeddedFiles, FailureNamesTheSpecificationAndTheKey) {
    const auto report = report_for(with_attachment(2, "plain text\n"), P::PdfA2b);
    ASSERT_EQ(report.failures.size(), 1u);
    EXPECT_EQ(report.failures[0].rule_id, "PDFA2B-EMBEDDED-FILE-PDFA-001");
    EXPECT_EQ(report.failures[0].message, "embedded-file stream /F is not a valid PDF/A-1 or PDF/A-2 document");
    EXPECT_EQ(report.failures[0].object_id, (vantle::PdfObjectId{11, 0}));
}

TEST(EmbeddedFiles, AssociationFromAPageAnnotationCounts) {
    PdfWriter w = pdfa_writer(3, "/Names << /EmbeddedFiles 10 0 R >>");
    w.object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Annots [13 0 R] >>");
    w.object(10, "<< /Names [(a.txt) 11 0 R] >>");
    w.object(11, "<< /Type /Filespec /F (a.txt) /UF (a.txt) /EF << /F 12 0 R >> /AFRelationship /Data >>");
    w.stream(12, "/Type /EmbeddedFile /Subtype /text#2Fplain", "text");
    w.object(13, "<< /Type /Annot /Subtype /FileAttachment /Rect [0 0 10 10] /FS 11 0 R /AF [11 0 R] /F 4 "
                 "/Contents (a.txt) >>");
    EXPECT_FALSE(file_rules(report_for(w.build(), P::PdfA3b)).contains("FILE-SPEC-ASSOCIATION-001"));
}

// An embedded PDF/A-2b document is checked with its own attachments; a plain-text attachment two
// levels down makes the outer one fail.
TEST(EmbeddedFiles, NestedDocumentsAreCheckedToo) {
    const std::string good = with_attachment(2, pdfa_writer(1).build());
    const std::string bad = with_attachment(2, "plain text\n");
    EXPECT_TRUE(file_rules(report_for(with_attachment(2, good), P::PdfA2b)).empty());
    EXPECT_EQ(file_rules(report_for(with_attachment(2, bad), P::PdfA2b)),
              (std::set<std::string>{"EMBEDDED-FILE-PDFA-001"}));
}

// Attachments nested ten deep: the levels below the bound are not validated, so the chain is not
// shown to be PDF/A, and the run ends instead of validating every level with limits of its own.
TEST(EmbeddedFiles, DeepNestingEndsBounded) {
    std::string doc = pdfa_writer(1).build();
    for (int level = 0; level < 10; ++level) doc = with_attachment(2, doc);
    EXPECT_EQ(file_rules(report_for(doc, P::PdfA2b)), (std::set<std::string>{"EMBEDDED-FILE-PDFA-001"}));

    // Within the bound the same chain passes.
    std::string shallow = pdfa_writer(1).build();
    for (int level = 0; level < 3; ++level) shallow = with_attachment(2, shallow);
    EXPECT_TRUE(file_rules(report_for(shallow, P::PdfA2b)).empty());
}

TEST(EmbeddedFiles, DecodingLimitsStopTheRun) {
    vantle::ValidationOptions options;
    options.profile = P::PdfA2b;
    // One stream above the per-stream ceiling.
    options.limits.max_decoded_stream_size = 4096;
    auto over_ceiling = vantle::validate_pdf_bytes(with_attachment(2, std::string(8192, 'x')), options);
    ASSERT_FALSE(over_ceiling.ok());
    EXPECT_EQ(over_ceiling.error().pdf.kind, vantle::PdfErrorKind::ContentDecodeLimit);

    // Nested documents together above the run's decoded total: each level alone fits, but they
    // share the outer run's budget.
    options.limits = {};
    options.limits.max_total_decoded_content_size = 6000;
    std::string doc = pdfa_writer(1).build();
    doc += std::string(1500, ' ');
    for (int level = 0; level < 3; ++level) doc = with_attachment(2, doc);
    auto over_total = vantle::validate_pdf_bytes(doc, options);
    ASSERT_FALSE(over_total.ok());
    EXPECT_EQ(over_total.error().pdf.kind, vantle::PdfErrorKind::WorkBudgetLimit);
}

TEST(EmbeddedFiles, PdfUaNamesDirectAndIndirectSpecificationsOnce) {
    // Direct in the name tree: found by the tree walk, without object.
    PdfWriter direct = pdfa_writer(2, "/Names << /EmbeddedFiles 10 0 R >>");
    direct.object(10, "<< /Names [(a) << /Type /Filespec /F () /UF (a) /EF << /F 12 0 R >> >>] >>");
    direct.stream(12, "/Type /EmbeddedFile", "text");
    // Indirect: found by the object-table scan only.
    const std::string indirect = with_attachment(2, "text", "/F () /UF (a)");
    for (const auto& [bytes, object] : {std::pair{direct.build(), std::optional<vantle::PdfObjectId>()},
                                        std::pair{indirect, std::optional(vantle::PdfObjectId{11, 0})}}) {
        const auto report = report_for(bytes, P::PdfUa1);
        const auto it = std::find_if(report.failures.begin(), report.failures.end(),
                                     [](const auto& f) { return f.rule_id == "PDFUA1-FILE-SPEC-F-AND-UF-001"; });
        ASSERT_NE(it, report.failures.end());
        EXPECT_EQ(it->object_id, object);
        EXPECT_EQ(std::count_if(report.failures.begin(), report.failures.end(),
                                [](const auto& f) { return f.rule_id == "PDFUA1-FILE-SPEC-F-AND-UF-001"; }),
                  1);
    }
    // An empty /UF is allowed under PDF/A-2, which only asks for both keys.
    EXPECT_TRUE(file_rules(report_for(with_attachment(2, pdfa_writer(1).build(), "/F (a.pdf) /UF ()"), P::PdfA2b)).empty());
}

}  // namespace
