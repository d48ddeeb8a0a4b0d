// The byte classes of PDF syntax (ISO 32000-1, 7.2.2), by table: the scanners of the file, of
// object dictionaries and of content streams test them on every byte they read.
#pragma once

#include <array>
#include <cstdint>

namespace vantle {

enum class PdfByteClass : std::uint8_t { Regular, WhiteSpace, Delimiter };

inline constexpr std::array<PdfByteClass, 256> kPdfByteClasses = [] {
    std::array<PdfByteClass, 256> classes{};  // Regular
    for (const unsigned char c : {'\0', '\t', '\n', '\f', '\r', ' '}) classes[c] = PdfByteClass::WhiteSpace;
    for (const unsigned char c : {'(', ')', '<', '>', '[', ']', '{', '}', '/', '%'}) classes[c] = PdfByteClass::Delimiter;
    return classes;
}();

inline PdfByteClass pdf_byte_class(unsigned char c) { return kPdfByteClasses[c]; }

}  // namespace vantle
