// Rules about the document as a whole: header, encryption, trailer identifier, catalog, metadata
// stream, declared identification, implementation limits, and the PDF/UA document flags.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "vantle/core/failures.hpp"
#include "vantle/core/pdf_document.hpp"
#include "vantle/core/profile.hpp"
#include "vantle/structure/document_features.hpp"
#include "vantle/syntax/raw_scan.hpp"

namespace vantle {

// Only references to InspectionSummary appear in this header, so a forward declaration is enough.
struct InspectionSummary;

void validate_encryption(const PdfDocument& document, ValidationFailures& failures);
void validate_header(ValidationProfile profile, const syntax::HeaderSummary& header, ValidationFailures& failures);
void validate_trailer_id(ValidationProfile profile, const PdfDocument& document, const syntax::HeaderSummary& header,
                         ValidationFailures& failures);
void validate_catalog(const PdfDocument& document, ValidationFailures& failures);
void validate_metadata_stream(const PdfDocument& document, ValidationFailures& failures);
void validate_declared_identification(ValidationProfile profile, const PdfDocument& document,
                                      ValidationFailures& failures);
// The caller passes the rule id, so one MarkInfo check can serve differently numbered rules.
void validate_mark_info(const DocumentFeatureSummary& features, ValidationFailures& failures, std::string_view rule_id);
void validate_suspects(const DocumentFeatureSummary& features, ValidationFailures& failures);
void validate_struct_tree_root_presence(const DocumentFeatureSummary& features, ValidationFailures& failures);
// Adds nothing unless the profile is PDF/A-1; both lists are reported under one embedded-file
// rule.
void validate_pdfa1_embedded_files(ValidationProfile profile, const RuleFailures& from_features,
                                   const RuleFailures& from_actions, ValidationFailures& failures);
// Checks object-level and content-stream limits from the inspections, choosing PDF/A-1 or
// later-part lists by profile.
void validate_object_limits(ValidationProfile profile, const InspectionSummary& inspections,
                            ValidationFailures& failures);

// PDF/UA rows.
void validate_pdfua_header(const syntax::HeaderSummary& header, ValidationFailures& failures);
// An encrypted document passes only with a /P entry whose bit 10 is set.
void validate_pdfua_encryption(const PdfDocument& document, ValidationFailures& failures);
// Checks the Metadata stream's structure and the presence of dc:title.
void validate_pdfua_metadata(const PdfDocument& document, ValidationFailures& failures);
void validate_pdfua_viewer_preferences(const DocumentFeatureSummary& features, ValidationFailures& failures);

}  // namespace vantle
