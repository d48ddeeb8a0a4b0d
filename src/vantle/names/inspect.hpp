// The name-encoding inspection: everything reachable from each page's resources, each indirect
// object once, for font /BaseFont names and Separation and DeviceN colourant names that are not
// valid UTF-8 once their #-escapes are decoded.
#pragma once

#include <optional>
#include <vector>

#include "vantle/core/errors.hpp"
#include "vantle/core/limits.hpp"
#include "vantle/names/summary.hpp"
#include "vantle/pdf/document.hpp"
#include "vantle/pdf/resolve.hpp"

namespace vantle::names {

struct InspectInput {
    const pdf::Document& document;
    const std::vector<pdf::PageEntry>& pages;
    const SafetyLimits& limits;
};

// Fails only with the depth error: arrays and dictionaries nested inside one another deeper than
// the reference depth, a chain of references longer than it, or a page-tree /Parent cycle while
// looking for inherited resources. References are followed once each and do not add to the
// nesting, so resources that list one another end normally however many they are.
PdfResult<UnicodeNameSummary> inspect(const InspectInput& input);

}  // namespace vantle::names
