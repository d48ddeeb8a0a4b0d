// What the ICC-based colour spaces, output intents and device colour inspection finds: the lists its rows read.
#pragma once

#include <optional>
#include <string>

#include "vantle/core/failure.hpp"

namespace vantle::color {

struct IccBasedSummary {
    RuleFailures failures;            // ICC input profiles that PDF/A-1 does not accept
    RuleFailures failures_pdfa2;      // ... that PDF/A-2 and PDF/A-3 do not accept
    RuleFailures component_failures;  // /N against the profile's data colour space
    // Where each device colour space was first met.
    std::optional<std::string> device_gray_context;
    std::optional<std::string> device_rgb_context;
    std::optional<std::string> device_cmyk_context;
    RuleFailures invalid_devicen_components;        // more than 8
    RuleFailures invalid_devicen_components_pdfa2;  // more than 32
    RuleFailures invalid_devicen_colorants;
    RuleFailures inconsistent_separations;
};

}  // namespace vantle::color
