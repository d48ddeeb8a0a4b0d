// What a validation run produces, and its text and JSON renderings.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "vantle/core/object_id.hpp"
#include "vantle/core/failure.hpp"
#include "vantle/report/pdf_document.hpp"
#include "vantle/core/profile.hpp"
#include "vantle/core/utf8.hpp"

namespace vantle {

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
