/*
 * Renders a ValidationReport as plain text and as JSON. The text form is a fixed header followed
 * by one line per failure from ValidationFailure::to_string. The header gives the profile, the
 * result, the rule and check counts and facts about the document. The JSON form is delegated to
 * json_report.
 */
#include "vantle/core/report.hpp"

#include "vantle/core/json.hpp"

namespace vantle {

std::string_view display(FailureCategory c) { return c == FailureCategory::Metadata ? "Metadata" : "Conformance"; }
std::string_view json_name(FailureCategory c) { return c == FailureCategory::Metadata ? "metadata" : "conformance"; }

std::string ValidationFailure::to_string() const {
    std::string s = "[" + rule_id + "] " + std::string(display(category)) + ": " + message;
    if (object_id) {
        s += " (object " + std::to_string(object_id->object_number) + " " + std::to_string(object_id->generation) + ")";
    }
    return s;
}

std::string ValidationReport::to_string() const {
    std::string s;
    s += std::string(family_word(profile)) + " validation\n";
    s += "Profile: " + display(profile) + "\n";
    s += std::string("Result: ") + (is_compliant ? "no failures in implemented checks" : "failed") + "\n";
    // Example: 130 passed, 4 failed and 134 total give "Rules: 130 passed, 4 failed, 134 total".
    s += "Rules: " + std::to_string(rules.passed) + " passed, " + std::to_string(rules.failed) + " failed, " +
         std::to_string(rules.total) + " total\n";
    s += "Checks: " + std::to_string(checks.failed) + " failed\n";
    s += "Document: PDF " + document.version + ", " + std::to_string(document.page_count) + " page(s), " +
         std::to_string(document.object_count) + " object(s)\n";
    // Failures print in their stored order, and each line ends with a newline.
    for (const auto& f : failures) {
        s += f.to_string();
        s.push_back('\n');
    }
    return s;
}

std::string ValidationReport::to_json() const { return json_report(*this).serialize(); }

}  // namespace vantle
