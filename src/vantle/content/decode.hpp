// Decoding content streams under the per-stream and total limits, once per stream and run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "vantle/core/errors.hpp"
#include "vantle/core/limits.hpp"
#include "vantle/pdf/document.hpp"
#include "vantle/pdf/object.hpp"

namespace vantle::content {

using DecodedContent = std::shared_ptr<const std::string>;

// Decoded content by object id, for one validation run.
struct ContentCache {
    std::map<PdfObjectId, DecodedContent> entries;
};

// Decodes `stream` (whose object id, when known, keys the cache). A cache hit adds nothing to
// `running_total`. Fails with ContentDecodeLimit or TotalContentDecodeLimit; data that breaks off
// gives the part decoded before the break, and a filter the reader cannot decode falls back to
// the stored bytes.
PdfResult<DecodedContent> decode_content_stream_cached(const pdf::Document& document, const pdf::Stream& stream,
                                                       std::optional<PdfObjectId> object_id, ContentCache& cache,
                                                       std::size_t max_decoded_stream_size,
                                                       std::size_t max_total_decoded_content_size,
                                                       std::uint64_t& running_total);

// The compliance-only check of one page's /Contents: every stream it names is decoded under the
// limits (and cached); nothing is executed.
PdfResult<Unit> check_content_streams(const pdf::Document& document, const pdf::ObjectPtr& contents,
                                      ContentCache& cache, const SafetyLimits& limits, std::uint64_t& running_total,
                                      std::size_t depth = 0);

}  // namespace vantle::content
