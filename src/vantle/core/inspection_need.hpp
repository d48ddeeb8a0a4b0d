// Whether an inspection must run: settled per profile, and for some needs only once the content
// walk has shown what the document uses.
#pragma once

#include <cstdint>

namespace vantle {

enum class InspectionNeed : std::uint8_t { Required = 0, NotApplicable = 1, Unknown = 2 };

}  // namespace vantle
