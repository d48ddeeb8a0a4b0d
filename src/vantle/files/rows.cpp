/*
 * Declares the rule rows for optional content, embedded and associated files and file
 * specifications, and hands them to the shared row machinery. Each row pairs a reader with a
 * requirement text and clause. The reader is either a flag or list of the FileSummary the file
 * walk filled, or one of the two action lists in RowInput. The rows sit in three groups,
 * OptionalContent, PdfA and PdfUa, all placed at the AfterInteractiveFeatures stage. collect,
 * declaration and rule_rows only forward to that one table, so a row added to an array reaches all
 * three.
 */
#include "vantle/files/rows.hpp"

namespace vantle::files {
namespace {

using In = RowInput;
using R = Row<In>;
using Ctx = RowContext;
using S = FileSummary;
namespace P = profiles;
namespace C = clauses;
using Stage = InspectionStage;
// Only the two check_rows of PDF/A-1 give a category; the list_rows here pass none.
constexpr auto kConformance = FailureCategory::Conformance;

// Binds summary_list to one FileSummary list named by member pointer, so a row names its list
// without writing a lambda like the two action rows below.
template <RuleFailures S::*List>
constexpr auto list = &summary_list<In, List>;

// Reports a summary flag against catalog_id, the object every catalog-level row points at;
// finding_if gets the flag and that id, so an unset flag produces no finding.
template <bool S::*Flag>
std::optional<Finding> on_catalog(const In& in, const Ctx&) {
    return finding_if(in.summary.*Flag, in.summary.catalog_id);
}

// The rules stated by more than one row.
constexpr Requirement kFileSpecFAndUfRule{
    "A file specification of an embedded file has both /F and /UF.",
    C::pdfa23("6.8")};
// Stricter than the PDF/A rule: its rows read the missing-or-empty lists instead of the missing
// ones, so a present but empty /F fails here only.
constexpr Requirement kPdfUaFileSpecFAndUfRule{
    "A file specification of an embedded file has non-empty /F and /UF.",
    C::pdfua1("7.11")};

// PDF/A-1 forbids embedded files and optional content outright; PDF/A-2 and PDF/A-3 allow optional
// content whose configurations are named and list every group.
constexpr R kOptionalContent[] = {
    check_row<In>("PDFA1B-NAMES-EMBEDDED-FILES-001", P::kPdfA1, kConformance,
                  on_catalog<&S::contains_embedded_files_name>,
                  "the catalog Names dictionary contains an EmbeddedFiles entry")
        .about("The catalog's name dictionary has no /EmbeddedFiles.", C::pdfa1("6.1.11")),
    check_row<In>("PDFA1B-OPTIONAL-CONTENT-001", P::kPdfA1, kConformance, on_catalog<&S::contains_optional_content>,
                  "the document catalog contains an OCProperties entry")
        .about("The catalog has no /OCProperties.", C::pdfa1("6.1.13")),
    list_row<In>("PDFA1B-OPTIONAL-CONTENT-NAME-001", P::kPdfA23, list<&S::optional_content_missing_names>)
        .about("Every optional content configuration has a /Name.", C::pdfa23("6.9")),
    list_row<In>("PDFA1B-OPTIONAL-CONTENT-DUPLICATE-NAME-001", P::kPdfA23,
                 list<&S::optional_content_duplicate_names>)
        .about("No two optional content configurations have the same /Name.", C::pdfa23("6.9")),
    list_row<In>("PDFA1B-OPTIONAL-CONTENT-ORDER-001", P::kPdfA23, list<&S::optional_content_invalid_orders>)
        .about("The /Order of every optional content configuration lists every optional content group.",
               C::pdfa23("6.9")),
    list_row<In>("PDFA1B-OPTIONAL-CONTENT-AS-001", P::kPdfA23, list<&S::optional_content_as_entries>)
        .about("No optional content configuration has an /AS entry.", C::pdfa23("6.9")),
};

// PDF/A-3 allows any embedded file, associated with a relationship and a MIME type; PDF/A-2 only
// PDF/A-1 and PDF/A-2 documents.
constexpr R kPdfA[] = {
    list_row<In>("PDFA1B-FILE-SPEC-F-AND-UF-001", P::kPdfA23, list<&S::file_specs_missing_f_or_uf>)
        .about(kFileSpecFAndUfRule),
    list_row<In>("PDFA1B-FILE-SPEC-F-AND-UF-001", P::kPdfA23,
                 [](const In& in, const Ctx&) { return &in.action_file_specs_missing_f_or_uf; })
        .about(kFileSpecFAndUfRule),
    list_row<In>("PDFA1B-EMBEDDED-FILE-MIME-001", P::kPdfA3, list<&S::embedded_files_with_invalid_mime>)
        .about("Every embedded file stream gives its MIME type in /Subtype.", C::pdfa3("6.8")),
    list_row<In>("PDFA1B-FILE-SPEC-AF-RELATIONSHIP-001", P::kPdfA3, list<&S::file_specs_missing_af_relationship>)
        .about("Every file specification of an embedded file has an /AFRelationship.", C::pdfa3("6.8")),
    list_row<In>("PDFA1B-FILE-SPEC-ASSOCIATION-001", P::kPdfA3, list<&S::file_specs_not_associated>)
        .about("Every embedded file is associated with the document or a part of it through an /AF array.",
               C::pdfa3("6.8")),
    list_row<In>("PDFA1B-EMBEDDED-FILE-PDFA-001", P::kPdfA2, list<&S::embedded_files_not_pdfa>)
        .about("Every embedded file is itself a PDF/A-1 or PDF/A-2 document.", C::pdfa2("6.8")),
};

// The optional content rows reuse the summary lists that the PDF/A-2/3 rows read, under PDF/UA
// clauses. As in kPdfA, the F/UF row id appears twice. One row reads the catalog walk's list and
// the other the actions walk's list from RowInput, both under the same Requirement.
constexpr R kPdfUa[] = {
    list_row<In>("PDFUA1-OPTIONAL-CONTENT-NAME-001", P::kPdfUa1, list<&S::optional_content_missing_names>)
        .about("Every optional content configuration has a non-empty /Name.", C::pdfua1("7.10")),
    list_row<In>("PDFUA1-OPTIONAL-CONTENT-AS-001", P::kPdfUa1, list<&S::optional_content_as_entries>)
        .about("No optional content configuration has an /AS entry.", C::pdfua1("7.10")),
    list_row<In>("PDFUA1-FILE-SPEC-F-AND-UF-001", P::kPdfUa1, list<&S::file_specs_missing_or_empty_f_or_uf>)
        .about(kPdfUaFileSpecFAndUfRule),
    list_row<In>("PDFUA1-FILE-SPEC-F-AND-UF-001", P::kPdfUa1,
                 [](const In& in, const Ctx&) { return &in.action_file_specs_missing_or_empty_f_or_uf; })
        .about(kPdfUaFileSpecFAndUfRule),
};

// The file rows read the file specifications that the actions walk found beside the catalog walk's.
constexpr RowGroups<In, Group, static_cast<std::size_t>(Group::PdfUa) + 1> kGroups{{
    {Stage::AfterInteractiveFeatures, kOptionalContent},
    {Stage::AfterInteractiveFeatures, kPdfA},
    {Stage::AfterInteractiveFeatures, kPdfUa},
}};

}  // namespace

// kGroups lists its groups in Group's order and takes its size from the last enumerator, PdfUa. A
// new Group therefore goes last in the enum, with its entry last in kGroups, or the size
// expression must change.
void collect(Group group, const RowInput& input, RowSink& sink) { kGroups.collect(group, input, sink); }
// The stage returned is the AfterInteractiveFeatures each group is declared with.
GroupDeclaration declaration(Group group) { return kGroups.declaration(group); }
// Appends every row of all three groups, including both rows that share an F/UF id.
void rule_rows(std::vector<RowRule>& out) { kGroups.rule_rows(out); }

}  // namespace vantle::files
