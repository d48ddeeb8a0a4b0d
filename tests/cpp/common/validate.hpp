// Validating test documents against one profile, for the tests of the rule families.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "vantle/vantle.hpp"

namespace vantle::test {

inline ValidationResult<ValidationReport> validate_bytes(const std::string& bytes, ValidationProfile profile,
                                                         const SafetyLimits& limits = {}) {
    ValidationOptions options;
    options.profile = profile;
    options.limits = limits;
    return validate_pdf_bytes(bytes, options);
}

// The report; a validation that ends in an error fails the test and gives an empty report.
inline ValidationReport report_for(const std::string& bytes, ValidationProfile profile,
                                   const SafetyLimits& limits = {}) {
    auto report = validate_bytes(bytes, profile, limits);
    EXPECT_TRUE(report.ok()) << (report.ok() ? "" : report.error().to_string());
    return report.ok() ? std::move(report).value() : ValidationReport{};
}

// A rule id without its profile prefix: "PDFA2B-EXTGSTATE-TR-001" -> "EXTGSTATE-TR-001".
inline std::string local_rule_id(const std::string& rule_id) { return rule_id.substr(rule_id.find('-') + 1); }

// The first failure of the rule `id` (with its prefix), or nullptr.
inline const ValidationFailure* find_failure(const ValidationReport& report, std::string_view id) {
    for (const auto& f : report.failures)
        if (f.rule_id == id) return &f;
    return nullptr;
}

// The failures whose rule id contains one of `parts`, as "id: message", in report order.
inline std::vector<std::string> failures_containing(const ValidationReport& report,
                                                    std::initializer_list<std::string_view> parts) {
    std::vector<std::string> out;
    for (const auto& f : report.failures) {
        for (std::string_view part : parts)
            if (f.rule_id.find(part) != std::string::npos) {
                out.push_back(f.rule_id + ": " + f.message);
                break;
            }
    }
    return out;
}

}  // namespace vantle::test
