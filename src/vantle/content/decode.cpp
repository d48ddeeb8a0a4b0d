/*
 * Decodes content streams once per object id, under a per-stream ceiling and a run-wide total, and
 * keeps the bytes in a ContentCache shared by the run. decode_content_stream_cached checks the
 * cache, then decodes through the document. When the decode warns or breaks off,
 * decode_through_endstream tries again through the stored bytes up to "endstream", if the cache
 * supplies them, and the longer result is kept. An entry whose bytes were released is refilled and
 * pinned without charging its size again; release_decoded_content drops bytes only from unpinned
 * entries. check_content_streams walks a /Contents value and decodes each stream it names, only to
 * apply the limits.
 */
#include "vantle/content/decode.hpp"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "vantle/pdf/filters.hpp"
#include "vantle/pdf/resolve.hpp"

namespace vantle::content {
namespace {

// The Flate steps of a stream whose filters are Flate only, without parameters; nothing otherwise.
std::optional<std::vector<pdf::FilterStep>> plain_flate_steps(const pdf::Stream& stream) {
    // Any decode parameters rule the retry out: only a bare Flate chain is re-decoded, so a
    // predictor or other parameter makes it give up.
    if (stream.dict.get("DecodeParms") || stream.dict.get("DP")) return std::nullopt;
    const pdf::Object* filter = stream.dict.get("Filter");
    if (!filter) return std::nullopt;
    std::vector<const pdf::Object*> names;
    // /Filter may be a single name or an array of names; both forms are gathered into one list so
    // the check below is the same.
    if (const pdf::Array* a = filter->as_array()) {
        for (const auto& item : *a) names.push_back(item.get());
    } else {
        names.push_back(filter);
    }
    std::vector<pdf::FilterStep> steps;
    for (const pdf::Object* name : names) {
        const std::string* n = name ? name->as_name() : nullptr;
        // A missing item, a non-name item or any filter other than Flate ends the attempt. Each
        // Flate name adds one default step.
        if (!n || pdf::loading_filter_kind(*n) != pdf::FilterStep::Kind::Flate) return std::nullopt;
        steps.push_back(pdf::FilterStep{});
    }
    // An empty filter array, or more than four Flate stages, gives nothing. For example,
    // [/FlateDecode /FlateDecode] gives two steps.
    if (steps.empty() || steps.size() > 4) return std::nullopt;
    return steps;
}

// A Flate stream cut short within its /Length, decoded through the bytes up to "endstream": the
// longer of the two readings, or nothing when the longer reading adds nothing.
PdfResult<std::optional<std::string>> decode_through_endstream(const pdf::Document& document,
                                                               const pdf::Stream& stream, PdfObjectId id,
                                                               const ContentCache& cache, std::size_t ceiling,
                                                               std::size_t decoded_so_far) {
    // With no callback installed there are no stored bytes to read, so the retry is skipped rather
    // than failed.
    if (!cache.stored_through_endstream) return std::optional<std::string>{};
    const auto steps = plain_flate_steps(stream);
    if (!steps) return std::optional<std::string>{};
    const std::optional<std::string_view> stored = cache.stored_through_endstream(id);
    // Stored bytes above the per-stream ceiling are not tried at all.
    if (!stored || stored->size() > ceiling) return std::optional<std::string>{};
    auto raw = document.raw_stream_data(stream, ceiling);
    // The stored bytes must extend what the /Length reading gave: strictly longer and starting
    // with it. For example, raw 100 bytes and stored 101 bytes beginning with those 100 passes;
    // stored bytes that differ anywhere give nothing.
    if (!raw.ok() || stored->size() <= raw.value().size() || !stored->starts_with(raw.value()))
        return std::optional<std::string>{};
    pdf::DecodeOutcome outcome = pdf::decode_bounded(*stored, *steps, ceiling);
    // Going over the ceiling while re-decoding is an error for the caller, not a quiet fallback to
    // the shorter reading.
    if (outcome.status == pdf::DecodeOutcome::Status::CeilingExceeded) return PdfError::content_decode_limit(ceiling);
    // An incomplete decode, or a result no longer than the bytes already decoded, returns nothing,
    // so the caller keeps its own reading.
    if (outcome.status != pdf::DecodeOutcome::Status::Complete || outcome.bytes.size() <= decoded_so_far)
        return std::optional<std::string>{};
    return std::optional<std::string>(std::move(outcome.bytes));
}

}  // namespace

PdfResult<DecodedContent> decode_content_stream_cached(const pdf::Document& document, const pdf::Stream& stream,
                                                       std::optional<PdfObjectId> object_id, ContentCache& cache,
                                                       std::size_t max_decoded_stream_size,
                                                       std::size_t max_total_decoded_content_size,
                                                       std::uint64_t& running_total) {
    // Without an id from the caller, the stream's own id keys the cache. With neither, nothing is
    // cached and each call charges the total again.
    if (!object_id) object_id = stream.id;
    ContentCacheEntry* released = nullptr;
    if (object_id) {
        if (auto it = cache.entries.find(*object_id); it != cache.entries.end()) {
            // A hit returns the shared bytes and leaves running_total untouched.
            if (it->second.bytes) return it->second.bytes;
            // The bytes were released earlier: the entry is remembered so that this decode refills
            // it instead of adding a second entry and charging its size again.
            released = &it->second;
        }
    }
    std::string bytes;
    bool warned = false;
    auto decoded = document.decode_stream(stream, max_decoded_stream_size, &warned);
    if (decoded.ok()) {
        bytes = std::move(decoded).value();
        // When the decoder reports a warning, the stream is also read through its stored bytes up
        // to "endstream", and the longer reading replaces this one.
        if (warned && object_id) {
            VANTLE_TRY(std::optional<std::string> longer,
                       decode_through_endstream(document, stream, *object_id, cache, max_decoded_stream_size,
                                                bytes.size()));
            if (longer) bytes = std::move(*longer);
        }
    } else if (decoded.error().kind == pdf::DecodeError::Kind::CeilingExceeded) {
        // The per-stream ceiling is a hard failure; it is not handled like damaged data.
        return PdfError::content_decode_limit(max_decoded_stream_size);
    } else if (decoded.error().kind == pdf::DecodeError::Kind::Failed && !decoded.error().partial.empty()) {
        // Data cut short: the part that decoded is walked, as a viewer draws it.
        bytes = std::move(decoded).error().partial;
        // Data that broke off gets the same endstream retry as a warned decode.
        if (object_id) {
            VANTLE_TRY(std::optional<std::string> longer,
                       decode_through_endstream(document, stream, *object_id, cache, max_decoded_stream_size,
                                                bytes.size()));
            if (longer) bytes = std::move(*longer);
        }
    } else {
        // Any other decode failure falls back to the stored bytes, bounded by the same ceiling.
        auto raw = document.raw_stream_data(stream, max_decoded_stream_size);
        if (raw.ok()) {
            bytes = std::move(raw).value();
        } else if (raw.error().kind == pdf::DecodeError::Kind::CeilingExceeded) {
            return PdfError::content_decode_limit(max_decoded_stream_size);
        }
        // Neither decodable nor readable as stored: scanned as empty content.
    }
    // Whichever reading was chosen, the bytes handed on stay within the per-stream ceiling.
    if (bytes.size() > max_decoded_stream_size) return PdfError::content_decode_limit(max_decoded_stream_size);
    const std::uint64_t size = bytes.size();
    // A refilled entry returns here, before the total is charged; its size was counted when it was
    // first decoded.
    if (released) {
        // Decoding is deterministic: the same bytes as before, already counted.
        released->bytes = std::make_shared<const std::string>(std::move(bytes));
        released->pinned = true;
        return released->bytes;
    }
    // The first test keeps the addition from wrapping. For example, running_total 900 plus size
    // 200 against a maximum of 1000 fails.
    if (running_total > UINT64_MAX - size || running_total + size > max_total_decoded_content_size)
        return PdfError::total_content_decode_limit(max_total_decoded_content_size);
    running_total += size;
    auto shared = std::make_shared<const std::string>(std::move(bytes));
    // The size is stored with the entry, so execute_content can count it up front in a later
    // execution over the same cache.
    if (object_id) cache.entries.emplace(*object_id, ContentCacheEntry{shared, size, false});
    return DecodedContent(shared);
}

DecodedContent release_decoded_content(ContentCache& cache, PdfObjectId id) {
    auto it = cache.entries.find(id);
    // A missing or pinned entry gives null, so the caller knows nothing was dropped.
    if (it == cache.entries.end() || it->second.pinned) return nullptr;
    // The entry stays with its size and a null pointer, so the next decode goes through the refill
    // path and is not charged again.
    return std::exchange(it->second.bytes, nullptr);
}

PdfResult<Unit> check_content_streams(const pdf::Document& document, const pdf::ObjectPtr& contents,
                                      ContentCache& cache, const SafetyLimits& limits, std::uint64_t& running_total,
                                      std::size_t depth) {
    // Depth grows with each nested array, so deeply nested or self-referring /Contents arrays stop
    // here.
    if (depth > limits.max_reference_depth) return PdfError::reference_depth(limits.max_reference_depth);
    if (!contents) return Unit{};
    VANTLE_TRY(pdf::ObjectPtr value, pdf::resolve_optional_ptr(&document, contents, limits.max_reference_depth));
    if (!value) return Unit{};
    // Each array item is checked on its own, and the item itself becomes the next call's contents,
    // so its own reference keys its cache entry.
    if (const pdf::Array* items = value->as_array()) {
        for (const pdf::ObjectPtr& item : *items)
            VANTLE_CHECK(check_content_streams(document, item, cache, limits, running_total, depth + 1));
        return Unit{};
    }
    if (const pdf::Stream* stream = value->as_stream()) {
        // Only the cost of decoding matters here; the bytes are left in the cache for a later
        // walk.
        VANTLE_TRY(DecodedContent ignored, decode_content_stream_cached(
                                               document, *stream, contents->as_reference(), cache,
                                               limits.max_decoded_stream_size,
                                               limits.max_total_decoded_content_size, running_total));
        (void)ignored;
    }
    return Unit{};
}

}  // namespace vantle::content
