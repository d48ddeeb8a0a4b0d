// Decoding content streams under the per-stream and total limits, once per stream and run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "vantle/core/errors.hpp"
#include "vantle/core/limits.hpp"
#include "vantle/pdf/document.hpp"
#include "vantle/pdf/object.hpp"

namespace vantle::content {

using DecodedContent = std::shared_ptr<const std::string>;

// One decoded stream of the run. Its size counts toward the run's total once, however often
// the stream is decoded.
struct ContentCacheEntry {
    DecodedContent bytes;    // null once released
    std::uint64_t size = 0;  // the decoded size
    bool pinned = false;     // decoded again after a release: kept from then on
};

// Decoded content by object id, for one validation run.
struct ContentCache {
    std::map<PdfObjectId, ContentCacheEntry> entries;
    // The stored bytes of a stream object as the file holds them, from the line after "stream" up
    // to "endstream", when the raw scan found it (nothing otherwise). A Flate stream whose data
    // breaks off within its /Length is decoded through these bytes too: the byte that reads as the
    // end-of-line marker may be the data's own last byte, and a broken stream is better read too far
    // than passed unread.
    std::function<std::optional<std::string_view>(PdfObjectId)> stored_through_endstream;
};

// Drops the decoded bytes of `id`, which its caller expects to need no more (a page's own
// content once the page is walked), unless they were decoded again after an earlier release:
// a stream is decoded at most twice however often it is used. Returns the bytes dropped, or null.
DecodedContent release_decoded_content(ContentCache& cache, PdfObjectId id);

// Decodes `stream` (whose object id, when known, keys the cache). A cache hit, or a stream
// decoded again after its release, adds nothing to `running_total`. Fails with ContentDecodeLimit
// or TotalContentDecodeLimit; data that breaks off gives the part decoded before the break, and a
// filter the reader cannot decode falls back to the stored bytes.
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
