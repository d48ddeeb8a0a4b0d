// One file specification: does it embed a file (/EF present and not null)? Read by the name-tree
// and object-table walks and by the actions walk, each with its own label.
#pragma once

#include <optional>
#include <string_view>

#include "vantle/core/errors.hpp"
#include "vantle/core/failure.hpp"
#include "vantle/core/limits.hpp"
#include "vantle/pdf/document.hpp"
#include "vantle/pdf/object.hpp"

namespace vantle::files {

// "{label} contains an EF entry", with the value's object id when it is a reference; none when the
// value does not resolve to a dictionary or stream with /EF.
PdfResult<std::optional<RuleFailure>> inspect_file_spec(const pdf::Document& document, const pdf::Object* value,
                                                         const SafetyLimits& limits, std::string_view label);

}  // namespace vantle::files
