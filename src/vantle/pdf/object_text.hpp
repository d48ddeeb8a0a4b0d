// Rendering PDF objects and text strings as text, in the conventions of the veraPDF validator
// (messages and Info values must read exactly as that validator writes them).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "vantle/core/result.hpp"
#include "vantle/pdf/document.hpp"
#include "vantle/pdf/object.hpp"

namespace vantle::pdf {

// One object as text: "null", "/Name", "1.5", "[1, /A]", "dictionary(size = 2)", "3 0 R"…
std::string verapdf_object_string(const pdf::Object& object);

// A PDF text string as UTF-8: UTF-16BE after FE FF, UTF-8 after EF BB BF, else PDFDocEncoding.
std::string decode_verapdf_pdf_string(std::string_view bytes);

// Decodes ASCII-hex data (white space skipped, ">" ends it, a lone last digit is padded with 0).
// Fails on any other character (Failed, "invalid ASCII hexadecimal stream"), or when the output
// would pass `limit` bytes (CeilingExceeded).
Result<std::string, pdf::DecodeError> decode_ascii_hex(std::string_view data, std::size_t limit);

// The ASCII-hex fallback for a stream the reader could not decode: applies only when the stream's
// /Filter is the single name /ASCIIHexDecode (otherwise an Unsupported error: it does not apply).
// `raw` is the stream's stored data.
Result<std::string, pdf::DecodeError> decode_ascii_hex_stream(const pdf::Dictionary& stream_dict, std::string_view raw,
                                                         std::size_t limit);
// Same, reading the stored data through the document.
Result<std::string, pdf::DecodeError> decode_ascii_hex_stream(const pdf::Document& document, const pdf::Stream& stream,
                                                         std::size_t limit);

// Each byte as the character of the same value (Latin-1), e.g. ICC signatures such as "mntr".
std::string signature(std::string_view bytes);

}  // namespace vantle::pdf
