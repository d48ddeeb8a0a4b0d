/*
 * Builds the SafetyLimits value that lifts every bound by setting each field to the largest value
 * its type can hold.
 */
#include "vantle/core/limits.hpp"

#include <limits>

namespace vantle {

SafetyLimits SafetyLimits::unlimited() {
    constexpr auto kMax64 = std::numeric_limits<std::uint64_t>::max();
    constexpr auto kMaxWord = std::numeric_limits<std::size_t>::max();
    SafetyLimits l;
    // The input size is uint64 and the other fields are size_t, so each field gets its own type's
    // maximum.
    l.max_input_size = kMax64;
    l.max_decoded_stream_size = kMaxWord;
    l.max_total_decoded_content_size = kMaxWord;
    l.max_form_invocations = kMaxWord;
    l.max_object_count = kMaxWord;
    l.max_reference_depth = kMaxWord;
    l.max_xref_revisions = kMaxWord;
    l.max_table_span = kMaxWord;
    l.max_table_grid_rows = kMaxWord;
    l.max_table_grid_columns = kMaxWord;
    l.max_table_grid_cells = kMaxWord;
    l.max_unicode_cmap_mappings = kMaxWord;
    return l;
}

}  // namespace vantle
