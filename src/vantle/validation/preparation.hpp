// Turning input bytes into a prepared document: raw scan, load, catalog, pages, summary.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vantle/core/errors.hpp"
#include "vantle/core/limits.hpp"
#include "vantle/report/pdf_document.hpp"
#include "vantle/pdf/document.hpp"
#include "vantle/pdf/resolve.hpp"
#include "vantle/syntax/raw_scan.hpp"

namespace vantle {

struct ValidationPreparation {
    PdfDocument normalized;
    std::unique_ptr<pdf::Document> document;
    syntax::RawScanIndex raw_scan;
    std::optional<pdf::Catalog> catalog;
    std::optional<std::vector<pdf::PageEntry>> pages;  // absent without a catalog
    std::string_view bytes;                              // the unrepaired input, owned by the caller
    std::optional<syntax::SyntaxSummary> syntax;         // filled by with_syntax
};

PdfResult<ValidationPreparation> prepare_for_validation_with_font_summary(std::string_view bytes,
                                                                         const SafetyLimits& limits,
                                                                         bool with_font_summary);
inline PdfResult<ValidationPreparation> prepare_for_validation(std::string_view bytes, const SafetyLimits& limits) {
    return prepare_for_validation_with_font_summary(bytes, limits, true);
}
inline PdfResult<ValidationPreparation> prepare_for_validation_without_font_summary(std::string_view bytes,
                                                                                   const SafetyLimits& limits) {
    return prepare_for_validation_with_font_summary(bytes, limits, false);
}
// The preparation and its document read the caller's bytes in place: a temporary would die first.
PdfResult<ValidationPreparation> prepare_for_validation_with_font_summary(std::string&&, const SafetyLimits&,
                                                                         bool) = delete;
PdfResult<ValidationPreparation> prepare_for_validation(std::string&&, const SafetyLimits&) = delete;
PdfResult<ValidationPreparation> prepare_for_validation_without_font_summary(std::string&&,
                                                                            const SafetyLimits&) = delete;

// Adds the raw-syntax summary.
void with_syntax(ValidationPreparation& preparation, const SafetyLimits& limits);

}  // namespace vantle
