// The entry points of the validator.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "vantle/core/errors.hpp"
#include "vantle/core/limits.hpp"
#include "vantle/report/report.hpp"

namespace vantle {

// Paths are byte strings as the operating system takes them.
ValidationResult<ValidationReport> validate_pdf(const std::string& path, const ValidationOptions& options);
ValidationResult<ValidationReport> validate_pdf_bytes(std::string_view bytes, const ValidationOptions& options);
ValidationResult<ComplianceResult> is_pdf_compliant(const std::string& path, const ValidationOptions& options);
ValidationResult<ComplianceResult> is_pdf_compliant_bytes(std::string_view bytes, const ValidationOptions& options);

// Every profile the document declares (its PDF/A claim first, then its PDF/UA claim), validated
// over one load; with an explicit profile in `options`, that profile alone.
ValidationResult<std::vector<ValidationReport>> validate_claims(const std::string& path, const ValidationOptions& options);
ValidationResult<std::vector<ValidationReport>> validate_claims_bytes(std::string_view bytes,
                                                                      const ValidationOptions& options);

ValidationResult<std::string> read_file(const std::string& path, const SafetyLimits& limits);

}  // namespace vantle
