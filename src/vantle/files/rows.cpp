#include "vantle/files/rows.hpp"

namespace vantle::files {
namespace {

using In = RowInput;
using R = Row<In>;
using Ctx = RowContext;
using S = FileSummary;
namespace P = profiles;
constexpr auto kConformance = FailureCategory::Conformance;

template <RuleFailures S::*List>
constexpr auto list = &summary_list<In, List>;

template <bool S::*Flag>
std::optional<Finding> on_catalog(const In& in, const Ctx&) {
    return finding_if(in.summary.*Flag, in.summary.catalog_id);
}

// PDF/A-1 forbids embedded files and optional content outright; PDF/A-2 and PDF/A-3 allow optional
// content whose configurations are named and list every group.
constexpr R kOptionalContent[] = {
    check_row<In>("PDFA1B-NAMES-EMBEDDED-FILES-001", P::kPdfA1, kConformance,
                  on_catalog<&S::contains_embedded_files_name>,
                  "the catalog Names dictionary contains an EmbeddedFiles entry"),
    check_row<In>("PDFA1B-OPTIONAL-CONTENT-001", P::kPdfA1, kConformance, on_catalog<&S::contains_optional_content>,
                  "the document catalog contains an OCProperties entry"),
    list_row<In>("PDFA1B-OPTIONAL-CONTENT-NAME-001", P::kPdfA23, list<&S::optional_content_missing_names>),
    list_row<In>("PDFA1B-OPTIONAL-CONTENT-DUPLICATE-NAME-001", P::kPdfA23,
                 list<&S::optional_content_duplicate_names>),
    list_row<In>("PDFA1B-OPTIONAL-CONTENT-ORDER-001", P::kPdfA23, list<&S::optional_content_invalid_orders>),
    list_row<In>("PDFA1B-OPTIONAL-CONTENT-AS-001", P::kPdfA23, list<&S::optional_content_as_entries>),
};

// PDF/A-3 allows any embedded file, associated with a relationship and a MIME type; PDF/A-2 only
// PDF/A-1 and PDF/A-2 documents.
constexpr R kPdfA[] = {
    list_row<In>("PDFA1B-FILE-SPEC-F-AND-UF-001", P::kPdfA23, list<&S::file_specs_missing_f_or_uf>),
    list_row<In>("PDFA1B-FILE-SPEC-F-AND-UF-001", P::kPdfA23,
                 [](const In& in, const Ctx&) { return &in.action_file_specs_missing_f_or_uf; }),
    list_row<In>("PDFA1B-EMBEDDED-FILE-MIME-001", P::kPdfA3, list<&S::embedded_files_with_invalid_mime>),
    list_row<In>("PDFA1B-FILE-SPEC-AF-RELATIONSHIP-001", P::kPdfA3, list<&S::file_specs_missing_af_relationship>),
    list_row<In>("PDFA1B-FILE-SPEC-ASSOCIATION-001", P::kPdfA3, list<&S::file_specs_not_associated>),
    list_row<In>("PDFA1B-EMBEDDED-FILE-PDFA-001", P::kPdfA2, list<&S::embedded_files_not_pdfa>),
};

constexpr R kPdfUa[] = {
    list_row<In>("PDFUA1-OPTIONAL-CONTENT-NAME-001", P::kPdfUa1, list<&S::optional_content_missing_names>),
    list_row<In>("PDFUA1-OPTIONAL-CONTENT-AS-001", P::kPdfUa1, list<&S::optional_content_as_entries>),
    list_row<In>("PDFUA1-FILE-SPEC-F-AND-UF-001", P::kPdfUa1, list<&S::file_specs_missing_or_empty_f_or_uf>),
    list_row<In>("PDFUA1-FILE-SPEC-F-AND-UF-001", P::kPdfUa1,
                 [](const In& in, const Ctx&) { return &in.action_file_specs_missing_or_empty_f_or_uf; }),
};

constexpr RowGroups<In, Group, static_cast<std::size_t>(Group::PdfUa) + 1> kGroups{{kOptionalContent, kPdfA, kPdfUa}};

}  // namespace

void collect(Group group, const RowInput& input, RowSink& sink) { kGroups.collect(group, input, sink); }
void rule_ids(std::vector<std::string_view>& out) { kGroups.rule_ids(out); }

}  // namespace vantle::files
