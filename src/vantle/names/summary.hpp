// What the name-encoding inspection finds: font and colourant names that are not UTF-8.
#pragma once

#include "vantle/core/failure.hpp"

namespace vantle::names {

struct UnicodeNameSummary {
    RuleFailures failures;  // in the order found
};

}  // namespace vantle::names
