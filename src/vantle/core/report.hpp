// What a validation run produces, and its text and JSON renderings.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "vantle/core/object_id.hpp"
#include "vantle/core/pdf_document.hpp"
#include "vantle/core/profile.hpp"
#include "vantle/core/utf8.hpp"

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

struct ValidationCounts {
    std::uint64_t total = 0;
    std::uint64_t passed = 0;
    std::uint64_t failed = 0;
};

struct ValidationCheckCounts {
    std::uint64_t failed = 0;
};

struct ValidationReport {
    PdfDocument document;
    std::vector<ValidationFailure> failures;
    std::optional<std::string> source;  // the path as given (bytes), for path input
    ValidationCounts rules;
    ValidationCheckCounts checks;
    bool is_compliant = false;
    ValidationProfile profile = ValidationProfile::PdfA1b;

    std::string to_string() const;  // the plain-text rendering
    std::string to_json() const;    // the compact JSON rendering
};


}  // namespace vantle
