// The rule rows built only from the content walk's summary: undefined operators, forbidden
// inline-image properties, graphics-state nesting (PDF/A), and the PDF/UA tagging, form-structure
// and text-language rows.
#pragma once

#include "vantle/content/summary.hpp"
#include "vantle/core/failures.hpp"
#include "vantle/core/profile.hpp"

namespace vantle::content {

// "PDFA1B-CONTENT-OPERATOR-001", "PDFA1B-INLINE-IMAGE-LZW-001", "PDFA1B-IMAGE-INTERPOLATE-001",
// "PDFA1B-INLINE-IMAGE-FILTER-001" (PDF/A-2/3 only), in that order; nothing for PDF/UA-1.
void validate_content_rows(ValidationProfile profile, const ContentExecutionSummary& summary,
                           ValidationFailures& failures);
// Single rows of the above, for drivers that place them apart.
void validate_undefined_operators(ValidationProfile profile, const ContentExecutionSummary& summary,
                                  ValidationFailures& failures);
void validate_inline_image_lzw(ValidationProfile profile, const ContentExecutionSummary& summary,
                               ValidationFailures& failures);
void validate_inline_image_interpolate(ValidationProfile profile, const ContentExecutionSummary& summary,
                                       ValidationFailures& failures);
void validate_inline_image_filter(ValidationProfile profile, const ContentExecutionSummary& summary,
                                  ValidationFailures& failures);
// "PDFA1B-GRAPHICS-STATE-NESTING-001" from a copy of `excessive_graphics_state_nesting`.
void validate_graphics_state_nesting(ValidationProfile profile, const RuleFailures& nesting,
                                     ValidationFailures& failures);

// PDF/UA-1: "PDFUA1-ARTIFACT-NESTED-001", "PDFUA1-TAGGED-CONTENT-INSIDE-ARTIFACT-001",
// "PDFUA1-CONTENT-TAGGING-001", then "PDFUA1-FORM-STRUCTURE-001" (one failure per form).
void validate_pdfua_content_tagging(const ContentExecutionSummary& summary, ValidationFailures& failures);
// PDF/UA-1, only when the catalog has no /Lang: "PDFUA1-SPAN-ACTUAL-TEXT-LANGUAGE-001",
// "PDFUA1-SPAN-ALT-TEXT-LANGUAGE-001", "PDFUA1-SPAN-E-TEXT-LANGUAGE-001", "PDFUA1-TEXT-LANGUAGE-001".
void validate_pdfua_content_language(const ContentExecutionSummary& summary, bool catalog_contains_lang,
                                     ValidationFailures& failures);

}  // namespace vantle::content
