/*
 * Renders a ValidationReport as plain text. First come a header naming the profile family, then
 * lines for the profile, the result, the rule counts, the check counts and a document summary,
 * each ending in a newline. After that comes one line per failure, in the order the failures are
 * stored.
 */
#include "vantle/report/report.hpp"


namespace vantle {

std::string ValidationReport::to_string() const {
    std::string s;
    s += std::string(family_word(profile)) + " validation\n";
    s += "Profile: " + display(profile) + "\n";
    // A compliant report says only that the implemented checks found nothing, not that the file
    // conforms.
    s += std::string("Result: ") + (is_compliant ? "no failures in implemented checks" : "failed") + "\n";
    s += "Rules: " + std::to_string(rules.passed) + " passed, " + std::to_string(rules.failed) + " failed, " +
         std::to_string(rules.total) + " total\n";
    s += "Checks: " + std::to_string(checks.failed) + " failed\n";
    s += "Document: PDF " + document.version + ", " + std::to_string(document.page_count) + " page(s), " +
         std::to_string(document.object_count) + " object(s)\n";
    for (const auto& f : failures) {
        s += f.to_string();
        s.push_back('\n');
    }
    return s;
}


}  // namespace vantle
