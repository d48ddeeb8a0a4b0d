/*
 * Tests how a ValidationReport renders as plain text and as JSON, how a JsonValidationReport
 * places its error record, and how ValidationFailures aggregates per-item failures into one entry
 * per rule. The text form prints messages unescaped. The JSON form keeps a fixed key order,
 * escapes control characters and replaces invalid UTF-8.
 */
#include <gtest/gtest.h>

#include "vantle/core/failures.hpp"
#include "vantle/report/json.hpp"
#include "vantle/report/report.hpp"

using namespace vantle;

namespace {
ValidationReport sample_report() {
    ValidationReport r;
    r.profile = ValidationProfile::PdfA2b;
    r.document.version = "1.7";
    r.document.page_count = 3;
    r.document.object_count = 42;
    // The three numbers print as total, passed and failed, so {144, 143, 1} reads "143 passed, 1
    // failed, 144 total".
    r.rules = {144, 143, 1};
    r.checks = {2};
    r.failures.push_back({"PDFA2B-HEADER-001", "the file must start with a PDF header in the form %PDF-n.m",
                          std::nullopt, FailureCategory::Conformance});
    return r;
}
}  // namespace

TEST(ReportText, FailedReportLineByLine) {
    auto r = sample_report();
    // In text output a message is printed raw, newline included, and an object id is appended as
    // "(object 12 0)".
    r.failures.push_back({"PDFA2B-XMP-001", "say \"hi\"\nnext", PdfObjectId{12, 0}, FailureCategory::Metadata});
    EXPECT_EQ(r.to_string(),
              "PDF/A validation\n"
              "Profile: PDF/A-2b\n"
              "Result: failed\n"
              "Rules: 143 passed, 1 failed, 144 total\n"
              "Checks: 2 failed\n"
              "Document: PDF 1.7, 3 page(s), 42 object(s)\n"
              "[PDFA2B-HEADER-001] Conformance: the file must start with a PDF header in the form %PDF-n.m\n"
              "[PDFA2B-XMP-001] Metadata: say \"hi\"\nnext (object 12 0)\n");
}

TEST(ReportText, CompliantUaReport) {
    ValidationReport r;
    r.profile = ValidationProfile::PdfUa1;
    r.is_compliant = true;
    r.document.version = "1.4";
    r.rules = {104, 104, 0};
    EXPECT_EQ(r.to_string(),
              "PDF/UA validation\nProfile: PDF/UA-1\nResult: no failures in implemented checks\n"
              "Rules: 104 passed, 0 failed, 104 total\nChecks: 0 failed\nDocument: PDF 1.4, 0 page(s), 0 object(s)\n");
    // Without a source there is no "file" key, and document details never appear in the JSON.
    EXPECT_EQ(r.to_json(),
              R"({"profile":"ua1","compliant":true,"rules":{"total":104,"passed":104,"failed":0},)"
              R"("checks":{"failed":0},"failures":[]})");
}

TEST(ReportJson, KeysInOrderAndEscaping) {
    auto r = sample_report();
    r.source = "dir/a\xFF.pdf";  // invalid UTF-8 in a path becomes U+FFFD
    r.failures.push_back({"PDFA2B-X-001", "quote \" back \\ nl \n tab \t ctl \x01 \xC3\xA9", PdfObjectId{12, 0},
                          FailureCategory::Metadata});
    EXPECT_EQ(r.to_json(),
              "{\"file\":\"dir/a\xEF\xBF\xBD.pdf\",\"profile\":\"2b\",\"compliant\":false,"
              "\"rules\":{\"total\":144,\"passed\":143,\"failed\":1},\"checks\":{\"failed\":2},\"failures\":["
              "{\"rule\":\"PDFA2B-HEADER-001\",\"message\":\"the file must start with a PDF header in the form "
              "%PDF-n.m\",\"object_id\":null,\"category\":\"conformance\"},"
              "{\"rule\":\"PDFA2B-X-001\",\"message\":\"quote \\\" back \\\\ nl \\n tab \\t ctl \\u0001 \xC3\xA9\","
              "\"object_id\":{\"object_number\":12,\"generation\":0},\"category\":\"metadata\"}]}");
}

TEST(ReportJson, ErrorRecordSerialisesLast) {
    JsonValidationReport j;
    j.error = JsonError{JsonErrorKind::Operational, "R-1", "m"};
    // A default report has a null profile and no rules or checks keys, and the error record comes
    // after "failures".
    EXPECT_EQ(j.serialize(),
              R"({"profile":null,"compliant":false,"failures":[],"error":{"kind":"operational","rule":"R-1","message":"m"}})");
}

TEST(Collector, AggregationKeepsIdOnlyWhenUniform) {
    ValidationFailures c;
    c.aggregate_failures({}, "R-0");
    EXPECT_TRUE(c.is_empty());
    // Both items share one id, so the id is kept; in the next call the ids differ and the entry
    // has none.
    c.aggregate_failures({{"a", PdfObjectId{1, 0}}, {"a", PdfObjectId{1, 0}}}, "R-1");
    c.aggregate_failures({{"a", PdfObjectId{1, 0}}, {"b", PdfObjectId{2, 0}}}, "R-2");
    // The location is prefixed to the message as "direct profile: x". An id present on only some
    // items is dropped, as for R-4.
    c.aggregate_failures_with_location({{"x"}, {"x"}}, "R-3", "direct profile");
    c.aggregate_failures_with_location({{"x"}, {"x", PdfObjectId{3, 0}}}, "R-4", "direct profile");
    ASSERT_EQ(c.entries.size(), 4u);
    EXPECT_EQ(c.entries[0].object_id, (PdfObjectId{1, 0}));
    EXPECT_FALSE(c.entries[1].object_id);
    EXPECT_EQ(c.entries[1].message, "a");
    EXPECT_EQ(c.entries[2].message, "direct profile: x");
    EXPECT_EQ(c.entries[3].message, "direct profile: x");
    // Each item counts as a failed check: four calls of two items give 8, and the empty call adds
    // no entry and no count.
    EXPECT_EQ(c.failed_checks, 8u);
}
