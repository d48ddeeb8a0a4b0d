// The entry points of the validator.
#pragma once

#include <string>
#include <string_view>

#include "vantle/core/errors.hpp"
#include "vantle/core/limits.hpp"
#include "vantle/report/report.hpp"

namespace vantle {

// Paths are byte strings as the operating system takes them.
ValidationResult<ValidationReport> validate_pdf(const std::string& path, const ValidationOptions& options);
ValidationResult<ValidationReport> validate_pdf_bytes(std::string_view bytes, const ValidationOptions& options);
ValidationResult<ComplianceResult> is_pdf_compliant(const std::string& path, const ValidationOptions& options);
ValidationResult<ComplianceResult> is_pdf_compliant_bytes(std::string_view bytes, const ValidationOptions& options);

ValidationResult<std::string> read_file(const std::string& path, const SafetyLimits& limits);

}  // namespace vantle
