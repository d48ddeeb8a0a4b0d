// The stream-safety inspection: one pass over the document's objects for the stream dictionaries
// (external data, filters, cross-reference streams), the raw measurements of every stream's
// /Length and end-of-line markers, and the digital signatures (byte range and PKCS#7 shape).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "vantle/core/errors.hpp"
#include "vantle/core/limits.hpp"
#include "vantle/pdf/document.hpp"
#include "vantle/stream_safety/summary.hpp"
#include "vantle/syntax/raw_scan.hpp"

namespace vantle::stream_safety {

// What the inspection reads: the loaded document, the input bytes as written, and what the raw
// scan recorded about them.
struct InspectInput {
    const pdf::Document& document;
    const SafetyLimits& limits;
    std::string_view bytes;
    const syntax::SyntaxSummary& syntax;
    const syntax::RawScanIndex& raw_scan;
};

// Fails only with the depth error of resolution.
PdfResult<StreamSafetySummary> inspect(const InspectInput& input);

// The /Filter value (resolved) is LZWDecode, or an array naming it.
PdfResult<bool> filter_contains_lzw_decode(const pdf::Document& document, const pdf::Object& filter,
                                           std::size_t max_depth);
// Some filter of the value is not one PDF/A-2 permits (Crypt only with the Identity crypt filter).
PdfResult<bool> filter_contains_invalid_pdfa2_filter(const pdf::Document& document, const pdf::Object& filter,
                                                     const pdf::Object* decode_parms, std::size_t max_depth);

struct RawMeasurement {
    bool invalid_length = false;
    bool invalid_eol = false;
};
// /Length against the bytes between "stream" and "endstream", and the end-of-line markers around them.
RawMeasurement inspect_raw_stream_measurements(const syntax::RawStreamLocation& location, std::string_view bytes);

// A /ByteRange [a b c d] covers the document when no value is negative, it starts at the first
// byte, its second part does not start before its first one ends (c >= b), and the second part
// reaches the end of the file (c + d, saturating, at least the file's length).
bool signature_byte_range_covers_document(const std::int64_t (&range)[4], std::size_t file_length);

}  // namespace vantle::stream_safety
