// The stream-safety inspection: one pass over the document's objects for the stream dictionaries
// (external data, filters, cross-reference streams), the raw measurements of every stream's
// /Length and end-of-line markers, and the digital signatures (byte range and PKCS#7 shape).
#pragma once

#include <cstddef>
#include <optional>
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

// Where a signature may end: the end of the revision that holds its dictionary.
struct RevisionEnd {
    std::size_t after_eof = 0;   // just past "%%EOF"
    std::size_t after_eol = 0;   // past the end of line that follows it, when there is one
};

// A /ByteRange [a b c d] covers the document when it starts at 0, leaves out exactly the
// signature's /Contents string [contents_begin, contents_end), and ends with the revision that
// holds the signature.
bool signature_byte_range_covers_document(const std::int64_t (&range)[4], std::size_t contents_begin,
                                          std::size_t contents_end, const RevisionEnd& end);

// The byte range [begin, end) of the /Contents value of the dictionary of the indirect object
// whose header starts at `header_offset` (the raw bytes as written).
std::optional<std::pair<std::size_t, std::size_t>> raw_contents_location(std::string_view bytes,
                                                                         std::size_t header_offset);

// The end of the revision holding the object whose header starts at `offset`: the first
// cross-reference section after it, and the "%%EOF" that closes that section.
std::optional<RevisionEnd> revision_end_after(std::string_view bytes, const syntax::RawScanIndex& index,
                                              std::size_t offset);

}  // namespace vantle::stream_safety
