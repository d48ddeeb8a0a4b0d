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
#include "vantle/validation/preparation.hpp"

namespace vantle {

enum class ValidationMode : std::uint8_t { Exhaustive = 0, Lazy = 1 };

ValidationResult<ValidationProfile> declared_profile(const PdfDocument& document);
// The profiles the document claims: its PDF/A declaration first, then its PDF/UA one.
ValidationResult<std::vector<ValidationProfile>> declared_claims(const PdfDocument& document);

void collect_validation_failures(const ValidationPreparation& preparation, const InspectionSummary& inspections,
                                 ValidationProfile profile, ValidationMode mode, InspectionStage stage,
                                 ValidationFailures& failures);

// How the compliance-only mode collects one group of the profile's order: in the preflight, or
// after the stage-table step given (none: never, which the tests rule out).
struct ScheduledGroup {
    std::string_view name;
    std::size_t stage_step;  // the position of the group's own stage in the stage table
    bool preflight;
    std::optional<std::size_t> collected_after_step;
};
std::vector<ScheduledGroup> compliance_schedule(ValidationProfile profile);

// Every rule id the families' row tables can emit, in local form (with repeats: a rule may have a
// row per profile family).
void collected_rule_ids(std::vector<std::string_view>& out);

// "PDFA1B-HEADER-001" under PDF/A-3u becomes "PDFA3U-HEADER-001".
std::string remap_local_rule_id(std::string_view rule_id, ValidationProfile profile);
std::uint64_t rule_total(ValidationProfile profile);

ValidationResult<ValidationReport> validate_bytes_with_mode(std::string_view bytes, const ValidationOptions& options);
ValidationResult<ComplianceResult> validate_bytes_lazy(std::string_view bytes, const ValidationOptions& options);
ValidationResult<ComplianceResult> validate_pdf_lazy(const std::string& path, const ValidationOptions& options);

}  // namespace vantle
