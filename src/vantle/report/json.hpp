// JSON records of a report and their compact serialisation.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "vantle/report/report.hpp"

namespace vantle {

struct JsonFailure {
    std::string rule;
    std::string message;
    std::optional<PdfObjectId> object_id;
    FailureCategory category = FailureCategory::Conformance;
};

enum class JsonErrorKind : std::uint8_t { Parser, Operational };

struct JsonError {
    JsonErrorKind kind = JsonErrorKind::Parser;
    std::string rule;
    std::string message;
};

struct JsonValidationReport {
    std::optional<std::string> file;
    std::optional<ValidationProfile> profile;
    bool compliant = false;
    std::optional<ValidationCounts> rules;
    std::optional<ValidationCheckCounts> checks;
    std::vector<JsonFailure> failures;
    std::optional<JsonError> error;

    std::string serialize() const;
};

JsonValidationReport json_report(const ValidationReport& report);

// Appends `s` as a JSON string literal (quotes included).
void append_json_string(std::string& out, std::string_view s);

}  // namespace vantle
