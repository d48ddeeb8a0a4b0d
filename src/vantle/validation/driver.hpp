// From an entry point to a finished report: preparation, profile, inspections, collection,
// renaming, sorting and counting; and the compliance-only mode that stops at the first failure.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vantle/core/errors.hpp"
#include "vantle/core/failures.hpp"
#include "vantle/core/limits.hpp"
#include "vantle/report/report.hpp"
#include "vantle/validation/inspections.hpp"
#include "vantle/validation/declared.hpp"
#include "vantle/validation/groups.hpp"
#include "vantle/validation/preparation.hpp"

namespace vantle {




// "PDFA1B-HEADER-001" under PDF/A-3u becomes "PDFA3U-HEADER-001".
std::string remap_local_rule_id(std::string_view rule_id, ValidationProfile profile);
std::uint64_t rule_total(ValidationProfile profile);

ValidationResult<ValidationReport> validate_bytes_with_mode(std::string_view bytes, const ValidationOptions& options);
ValidationResult<ComplianceResult> validate_bytes_lazy(std::string_view bytes, const ValidationOptions& options);
ValidationResult<ComplianceResult> validate_pdf_lazy(const std::string& path, const ValidationOptions& options);

}  // namespace vantle
