// What a rule family finds: one failed check (RuleFailure) and one reported failure of a rule.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vantle/core/object_id.hpp"

namespace vantle {

// One failed check, as a rule family describes it.
struct RuleFailure {
    std::string description;
    std::optional<PdfObjectId> object_id;
    // How many failed checks this entry stands for: a walk that meets the same finding again
    // counts it here instead of holding another copy.
    std::uint64_t repeats = 1;

    RuleFailure() = default;
    RuleFailure(std::string d, std::optional<PdfObjectId> id = std::nullopt)
        : description(std::move(d)), object_id(id) {}
};

using RuleFailures = std::vector<RuleFailure>;

// The failed checks a list stands for: the sum of its entries' repeats.
std::uint64_t failed_check_count(const RuleFailures& list);

enum class FailureCategory : std::uint8_t { Metadata = 0, Conformance = 1 };

std::string_view display(FailureCategory c);    // "Metadata", "Conformance"
std::string_view json_name(FailureCategory c);  // "metadata", "conformance"

struct ValidationFailure {
    std::string rule_id;
    std::string message;
    std::optional<PdfObjectId> object_id;
    FailureCategory category = FailureCategory::Conformance;

    std::string to_string() const;
};

}  // namespace vantle
