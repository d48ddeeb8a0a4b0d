/*
 * Renders PDF objects as text in veraPDF's conventions and decodes ASCII-hex stream data under a
 * byte ceiling. verapdf_object_string dispatches on the variant's type, hands strings to the
 * text-string decoder and reals to a fixed six-decimal formatter, and walks nested arrays with an
 * explicit frame stack. The two decode_ascii_hex_stream overloads first require /Filter to be
 * exactly the name /ASCIIHexDecode, then pass the stored bytes to decode_ascii_hex, which checks
 * the limit before every output byte.
 */
#include "vantle/pdf/object_text.hpp"

#include <array>
#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

#include "vantle/core/text_string.hpp"
#include "vantle/core/utf8.hpp"

namespace vantle::pdf {

namespace {

// Non-finite values print as 0. Six decimals are written, then trailing zeros are dropped while at
// least one digit stays after the dot: 1.5 gives "1.500000" then "1.5", and 2.0 gives "2.0".
std::string format_real(double v) {
    if (!std::isfinite(v)) v = 0.0;
    // Large enough for %.6f of the largest finite double: about 309 integer digits plus sign, dot
    // and six decimals.
    char buffer[400];
    int n = std::snprintf(buffer, sizeof buffer, "%.6f", v);
    std::string text(buffer, n > 0 ? static_cast<std::size_t>(n) : 0);
    auto dot = text.find('.');
    if (dot != std::string::npos) {
        while (text.size() > dot + 2 && text.back() == '0') text.pop_back();
    }
    return text;
}

// Value of one hex digit in either case, or -1 for any other byte, which decode_ascii_hex rejects
// as invalid input.
int hex_value(unsigned char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

pdf::DecodeError ceiling_error(std::size_t limit) {
    return {pdf::DecodeError::Kind::CeilingExceeded,
            "ASCII hexadecimal stream exceeds the limit of " + std::to_string(limit) + " bytes"};
}

pdf::DecodeError not_hex_error() {
    return {pdf::DecodeError::Kind::Unsupported, "stream filter is not /ASCIIHexDecode"};
}

}  // namespace


std::string decode_verapdf_pdf_string(std::string_view bytes) { return decode_pdf_text_string(bytes); }

std::string verapdf_object_string(const pdf::Object& object) {
    using pdf::ObjectType;
    switch (object.type()) {
        case ObjectType::Null:
            return "null";
        case ObjectType::Boolean:
            // Booleans render as a fixed placeholder, never as true or false.
            return "org.verapdf.cos.COSBoolean@<identity>";
        case ObjectType::Integer:
            return std::to_string(*object.as_integer());
        case ObjectType::Real:
            return format_real(*object.as_real());
        case ObjectType::Name:
            return "/" + utf8_lossy(*object.as_name());
        case ObjectType::String:
            return decode_verapdf_pdf_string(*object.as_string());
        case ObjectType::Array: {
            // Arrays nest; render iteratively so a hostile depth cannot exhaust the stack.
            struct Frame {
                const pdf::Array* items;
                std::size_t next;
            };
            std::string out = "[";
            std::vector<Frame> stack{{object.as_array(), 0}};
            while (!stack.empty()) {
                // Each frame holds an array and the index of its next item; once the index reaches
                // the size the bracket is closed and the frame popped, so [1, [2]] prints as "[1,
                // [2]]".
                Frame& top = stack.back();
                if (top.next == top.items->size()) {
                    out += ']';
                    stack.pop_back();
                    continue;
                }
                // The separator goes before every item except the first of its own array.
                if (top.next > 0) out += ", ";
                const pdf::Object* item = (*top.items)[top.next++].get();
                if (item && item->is_array()) {
                    out += '[';
                    stack.push_back({item->as_array(), 0});
                } else {
                    // Null pointers print as null; other items take one call back into this
                    // function, which cannot nest further because dictionaries and streams print
                    // only their size.
                    out += item ? verapdf_object_string(*item) : "null";
                }
            }
            return out;
        }
        case ObjectType::Dictionary:
            return "dictionary(size = " + std::to_string(object.as_dictionary()->size()) + ")";
        case ObjectType::Stream:
            return "stream(size = " + std::to_string(object.as_stream()->dict.size()) + ")";
        case ObjectType::Reference: {
            auto id = *object.as_reference();
            return std::to_string(id.object_number) + " " + std::to_string(id.generation) + " R";
        }
    }
    // Reached only if the type index falls outside the listed cases.
    return "null";
}

// Digits are paired high nibble first; pending holds the first digit of a pair, or -1. The limit
// is checked before each byte is appended, so the output never exceeds it: with limit 2, "414243"
// fails at the third byte.
Result<std::string, pdf::DecodeError> decode_ascii_hex(std::string_view data, std::size_t limit) {
    std::string out;
    int pending = -1;
    for (char ch : data) {
        unsigned char c = static_cast<unsigned char>(ch);
        if (c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r') continue;
        // '>' ends the data; anything after it, valid or not, is ignored.
        if (c == '>') break;
        int v = hex_value(c);
        if (v < 0) return pdf::DecodeError{pdf::DecodeError::Kind::Failed, "invalid ASCII hexadecimal stream"};
        if (pending < 0) {
            pending = v;
            continue;
        }
        if (out.size() >= limit) return ceiling_error(limit);
        out += static_cast<char>((pending << 4) | v);
        pending = -1;
    }
    // An odd trailing digit is padded with a zero low nibble, so "4" yields byte 0x40; the limit
    // is checked here too.
    if (pending >= 0) {
        if (out.size() >= limit) return ceiling_error(limit);
        out += static_cast<char>(pending << 4);
    }
    return out;
}

Result<std::string, pdf::DecodeError> decode_ascii_hex_stream(const pdf::Dictionary& stream_dict, std::string_view raw,
                                                         std::size_t limit) {
    // Only the single name qualifies; an array of filters, even [/ASCIIHexDecode], is reported as
    // not applying.
    const pdf::Object* filter = stream_dict.get("Filter");
    if (!filter || !filter->name_is("ASCIIHexDecode")) return not_hex_error();
    return decode_ascii_hex(raw, limit);
}

Result<std::string, pdf::DecodeError> decode_ascii_hex_stream(const pdf::Document& document, const pdf::Stream& stream,
                                                         std::size_t limit) {
    const pdf::Object* filter = stream.dict.get("Filter");
    if (!filter || !filter->name_is("ASCIIHexDecode")) return not_hex_error();
    // Stored data is bounded by the input size, which is checked before loading.
    auto raw = document.raw_stream_data(stream, std::numeric_limits<std::size_t>::max());
    // Errors from reading the stored data are passed through unchanged.
    if (!raw.ok()) return raw.error();
    return decode_ascii_hex(raw.value(), limit);
}

std::string signature(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    // Each byte is widened as unsigned, so values above 0x7F reach append_utf8 as 128–255 rather
    // than as negatives.
    for (char c : bytes) append_utf8(out, static_cast<unsigned char>(c));
    return out;
}

}  // namespace vantle::pdf
