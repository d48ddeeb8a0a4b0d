#include "vantle/content/decode.hpp"

#include "vantle/pdf/resolve.hpp"

namespace vantle::content {

PdfResult<DecodedContent> decode_content_stream_cached(const pdf::Document& document, const pdf::Stream& stream,
                                                       std::optional<PdfObjectId> object_id, ContentCache& cache,
                                                       std::size_t max_decoded_stream_size,
                                                       std::size_t max_total_decoded_content_size,
                                                       std::uint64_t& running_total) {
    if (!object_id) object_id = stream.id;
    if (object_id) {
        if (auto it = cache.entries.find(*object_id); it != cache.entries.end()) return it->second;
    }
    std::string bytes;
    auto decoded = document.decode_stream(stream, max_decoded_stream_size);
    if (decoded.ok()) {
        bytes = std::move(decoded).value();
    } else if (decoded.error().kind == pdf::DecodeError::Kind::CeilingExceeded) {
        return PdfError::content_decode_limit(max_decoded_stream_size);
    } else if (decoded.error().kind == pdf::DecodeError::Kind::Failed && !decoded.error().partial.empty()) {
        // Data cut short: the part that decoded is walked, as a viewer draws it.
        bytes = std::move(decoded).error().partial;
    } else {
        auto raw = document.raw_stream_data(stream, max_decoded_stream_size);
        if (raw.ok()) {
            bytes = std::move(raw).value();
        } else if (raw.error().kind == pdf::DecodeError::Kind::CeilingExceeded) {
            return PdfError::content_decode_limit(max_decoded_stream_size);
        }
        // Neither decodable nor readable as stored: scanned as empty content.
    }
    if (bytes.size() > max_decoded_stream_size) return PdfError::content_decode_limit(max_decoded_stream_size);
    const std::uint64_t size = bytes.size();
    if (running_total > UINT64_MAX - size || running_total + size > max_total_decoded_content_size)
        return PdfError::total_content_decode_limit(max_total_decoded_content_size);
    running_total += size;
    auto shared = std::make_shared<const std::string>(std::move(bytes));
    if (object_id) cache.entries.emplace(*object_id, shared);
    return DecodedContent(shared);
}

PdfResult<Unit> check_content_streams(const pdf::Document& document, const pdf::ObjectPtr& contents,
                                      ContentCache& cache, const SafetyLimits& limits, std::uint64_t& running_total,
                                      std::size_t depth) {
    if (depth > limits.max_reference_depth) return PdfError::reference_depth(limits.max_reference_depth);
    if (!contents) return Unit{};
    VANTLE_TRY(pdf::ObjectPtr value, pdf::resolve_optional_ptr(&document, contents, limits.max_reference_depth));
    if (!value) return Unit{};
    if (const pdf::Array* items = value->as_array()) {
        for (const pdf::ObjectPtr& item : *items)
            VANTLE_CHECK(check_content_streams(document, item, cache, limits, running_total, depth + 1));
        return Unit{};
    }
    if (const pdf::Stream* stream = value->as_stream()) {
        VANTLE_TRY(DecodedContent ignored, decode_content_stream_cached(
                                               document, *stream, contents->as_reference(), cache,
                                               limits.max_decoded_stream_size,
                                               limits.max_total_decoded_content_size, running_total));
        (void)ignored;
    }
    return Unit{};
}

}  // namespace vantle::content
