// Reading the entries of a cross-reference stream, for counting the objects it declares in use.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vantle/syntax/raw_value.hpp"

namespace vantle::syntax {

// Half-open range [first, second) of object numbers.
using ObjectNumberRange = std::pair<std::uint64_t, std::uint64_t>;

// Inflates zlib data, giving up (nothing) when it is corrupt or its output would pass `ceiling`.
// Truncated data gives what it holds. `produced` receives the bytes inflated, also on failure.
std::optional<std::string> inflate_bounded(std::string_view data, std::size_t ceiling, std::size_t& produced);

// Undoes the PNG row predictors (/Predictor 10-15) for 8-bit, one-colour rows of `columns` bytes.
std::optional<std::string> undo_png_predictor(std::string_view data, std::size_t columns);

// The object numbers a cross-reference stream declares in use (entry types 1 and 2), as runs, read
// from its decoded rows. Nothing when the data cannot be decoded here (a filter other than
// FlateDecode, an unsupported predictor, a malformed /W, corrupt data, or output above `ceiling`);
// the caller then falls back to the ranges the dictionary declares. `decoded` receives the number of
// bytes inflated, also when decoding failed.
std::optional<std::vector<ObjectNumberRange>> xref_stream_objects(const RawValue& dictionary, std::string_view data,
                                                                  std::size_t ceiling, std::size_t& decoded);

}  // namespace vantle::syntax
