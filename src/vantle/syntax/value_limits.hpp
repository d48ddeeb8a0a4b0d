// The PDF/A implementation limits, shared by the walk over raw values and the walk over the
// reader's objects so both apply the same thresholds.
#pragma once

#include <cstddef>

#include "vantle/syntax/raw_value.hpp"
#include "vantle/syntax/value_findings.hpp"

namespace vantle::syntax {

// An integer, real, name or string value's findings (nothing for other kinds).
void record_scalar_findings(const RawValue& value, RawValueFindings& findings);
void record_real(double value, RawValueFindings& findings);
void record_string_length(std::size_t length, RawValueFindings& findings);
void record_name_length(std::size_t length, RawValueFindings& findings);
void record_array_size(std::size_t size, RawValueFindings& findings);
void record_dictionary_size(std::size_t non_null_entries, RawValueFindings& findings);
// Keeps each id once per list, at its first place.
void finish_object_limits(ObjectLimitsSummary& limits);

}  // namespace vantle::syntax
