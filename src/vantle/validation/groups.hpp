// The rule groups of each profile family (a PDF/A order and a PDF/UA order): each group hands a
// family's row tables to the collector once the inspection stage it reads has run.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "vantle/core/failures.hpp"
#include "vantle/core/profile.hpp"
#include "vantle/core/rows.hpp"
#include "vantle/validation/inspections.hpp"
#include "vantle/validation/preparation.hpp"

namespace vantle {

enum class ValidationMode : std::uint8_t { Exhaustive = 0, Lazy = 1 };

void collect_validation_failures(const ValidationPreparation& preparation, const InspectionSummary& inspections,
                                 ValidationProfile profile, ValidationMode mode, InspectionStage stage,
                                 ValidationFailures& failures);

// How the compliance-only mode collects one group of the profile's order: in the preflight, or
// after the stage-table step given (none for a group that is not a preflight group: never, which
// the tests rule out).
struct ScheduledGroup {
    std::string_view name;
    GroupDeclaration declared;  // by the family that owns the group's rows
    std::optional<std::size_t> collected_after_step;
};
std::vector<ScheduledGroup> compliance_schedule(ValidationProfile profile);

// Whether a group the schedule collects after stage-table step `step` has a failure (the
// compliance-only mode, which stops there).
bool has_failure_after_step(const ValidationPreparation& preparation, const InspectionSummary& inspections,
                            ValidationProfile profile, const std::vector<ScheduledGroup>& schedule, std::size_t step);

// Whether a row that needs no inspection (header, encryption, metadata, identification) fails:
// the compliance-only mode's preflight.
bool has_preflight_failure(const ValidationPreparation& preparation, const InspectionSummary& inspections,
                           ValidationProfile profile);

}  // namespace vantle
