// The metadata rule rows: XMP packet and properties, identification schemas and prefixes, and the
// PDF/A-1 Info/XMP consistency. Rule ids are emitted in their local form ("PDFA1B-…", "PDFUA1-…").
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vantle/core/failures.hpp"
#include "vantle/core/pdf_document.hpp"
#include "vantle/core/profile.hpp"

namespace vantle {

// A text in double quotes with backslash escapes (\" \\ \t \r \n \0, \u{…} for characters that do
// not print), and a list of such texts in brackets: ["a", "b"], [] when empty.
std::string debug_quoted(std::string_view text);
std::string debug_list(const std::vector<std::string>& values);

// In every collector below, `stop_at_first` (compliance-only runs) ends the collection as soon as
// the collector holds a failure.

// Packet header, encoding, predefined and extension property rows (PDF/A, XMP present).
void collect_xmp_failures(const PdfDocument& document, ValidationProfile profile, ValidationFailures& failures,
                          bool stop_at_first = false);

// Identification prefix rows, then "PDFA1B-ID-SCHEMA-001" (PDF/A). The part and conformance value
// rows that follow them in the collection order are not emitted here.
void collect_identification_failures(const PdfDocument& document, ValidationProfile profile,
                                     ValidationFailures& failures, bool stop_at_first = false);

// Info/XMP consistency rows; emits nothing for profiles other than PDF/A-1b and PDF/A-1a.
void collect_info_consistency_failures(const PdfDocument& document, ValidationProfile profile,
                                       ValidationFailures& failures, bool stop_at_first = false);
// The same comparisons, with no profile test (the PDF/A-1 caller decides).
void validate_info_consistency(const PdfDocument& document, ValidationFailures& failures, bool stop_at_first = false);

// The first rows of the PDF/UA block: identification schema, pdfuaid:part, prefixes.
void collect_pdfua_identification_failures(const PdfDocument& document, ValidationFailures& failures,
                                           bool stop_at_first = false);

}  // namespace vantle
