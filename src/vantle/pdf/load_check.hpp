// The reader decodes cross-reference streams and object streams itself, with no size bound, and
// parses every value an object stream holds before we see any of them. This check runs on the bytes
// before the reader is called: it decodes each such stream under the per-stream ceiling, charges the
// work to a total shared by every load attempt of one run, and counts the direct objects the object
// streams hold, so that a small file cannot make the reader allocate gigabytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace vantle::pdf {

// Shared by the load attempts of one run.
struct LoadBudget {
    // Every byte the check decodes, over all attempts.
    std::size_t max_decoded_total = std::numeric_limits<std::size_t>::max();
    std::size_t decoded = 0;
    // Direct objects (array elements, dictionary values, top-level values) the reader may be given.
    // `base_values` are those already counted outside object streams; each attempt counts its
    // object streams on top of them into `values`.
    std::uint64_t max_values = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t base_values = 0;
    std::uint64_t values = 0;
    bool values_exceeded = false;
};

struct LoadCheckFailure {
    enum class Kind : std::uint8_t {
        StreamCeiling,  // one stream decodes past the per-stream ceiling (or its predictor rows would)
        TotalCeiling,   // the streams together pass the run's decoded total
        TooManyValues,  // the object streams hold more direct objects than the budget allows
    };
    Kind kind = Kind::StreamCeiling;
    std::string message;
};

std::optional<LoadCheckFailure> check_internal_streams(std::string_view bytes, std::size_t per_stream_ceiling,
                                                       LoadBudget& budget);

// The direct objects in the body of an object stream (its bytes from /First on): every value
// counts one, a reference "n g R" counts one, dictionary keys count nothing. Stops counting once
// the count passes `stop_after`.
std::uint64_t count_object_stream_values(std::string_view body, std::uint64_t stop_after);

}  // namespace vantle::pdf
