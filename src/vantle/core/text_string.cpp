/*
 * Converts PDF text-string bytes to UTF-8. decode_pdf_text_string strips a leading byte-order mark
 * and picks a decoder: decode_utf16be after FE FF, utf8_lossy after EF BB BF, and otherwise
 * pdf_doc_char byte by byte. Every path writes code points through append_utf8.
 */
#include "vantle/core/text_string.hpp"

#include <array>

#include "vantle/core/utf8.hpp"

namespace vantle {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// PDFDocEncoding (ISO 32000-1, Annex D) where it differs from Latin-1. 0 marks an undefined code.
constexpr std::array<char16_t, 8> kAccents = {0x02D8, 0x02C7, 0x02C6, 0x02D9, 0x02DD, 0x02DB, 0x02DA, 0x02DC};
constexpr std::array<char16_t, 33> kHigh = {
    0x2022, 0x2020, 0x2021, 0x2026, 0x2014, 0x2013, 0x0192, 0x2044,  // 80-87
    0x2039, 0x203A, 0x2212, 0x2030, 0x201E, 0x201C, 0x201D, 0x2018,  // 88-8F
    0x2019, 0x201A, 0x2122, 0xFB01, 0xFB02, 0x0141, 0x0152, 0x0160,  // 90-97
    0x0178, 0x017D, 0x0131, 0x0142, 0x0153, 0x0161, 0x017E, 0x0000,  // 98-9F
    0x20AC,                                                          // A0
};

// Bytes 0x18–0x1F and 0x80–0xA0 index their table by offset from the range start, and any other
// byte is its own code point. For example, 0x9F reads kHigh[31], which is 0, so it yields U+FFFD.
char32_t pdf_doc_char(unsigned char b) {
    if (b >= 0x18 && b <= 0x1F) return kAccents[b - 0x18];
    if (b == 0x7F) return kReplacement;
    if (b >= 0x80 && b <= 0xA0) {
        char16_t c = kHigh[b - 0x80];
        return c == 0 ? kReplacement : c;
    }
    return b;
}

std::string decode_utf16be(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    auto unit = [&](std::size_t at) {
        return static_cast<char16_t>((static_cast<unsigned char>(bytes[at]) << 8) | static_cast<unsigned char>(bytes[at + 1]));
    };
    // Only whole two-byte units are read. A high surrogate without a following low one gives
    // U+FFFD, and the unit after it is then decoded on its own, like a lone low surrogate.
    while (i + 1 < bytes.size()) {
        char16_t u = unit(i);
        i += 2;
        if (u >= 0xD800 && u <= 0xDBFF) {
            if (i + 1 < bytes.size()) {
                char16_t low = unit(i);
                if (low >= 0xDC00 && low <= 0xDFFF) {
                    i += 2;
                    // For example, D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
                    append_utf8(out, 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (low - 0xDC00));
                    continue;
                }
            }
            append_utf8(out, kReplacement);
        } else if (u >= 0xDC00 && u <= 0xDFFF) {
            append_utf8(out, kReplacement);
        } else {
            append_utf8(out, u);
        }
    }
    if (i < bytes.size()) append_utf8(out, kReplacement);  // odd trailing byte
    return out;
}

}  // namespace

std::string decode_pdf_text_string(std::string_view bytes) {
    // Input shorter than a mark, including empty input, takes the PDFDocEncoding path, and empty
    // input gives an empty string.
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFE && static_cast<unsigned char>(bytes[1]) == 0xFF)
        return decode_utf16be(bytes.substr(2));
    if (bytes.size() >= 3 && static_cast<unsigned char>(bytes[0]) == 0xEF &&
        static_cast<unsigned char>(bytes[1]) == 0xBB && static_cast<unsigned char>(bytes[2]) == 0xBF)
        return utf8_lossy(bytes.substr(3));
    std::string out;
    out.reserve(bytes.size());
    for (char c : bytes) append_utf8(out, pdf_doc_char(static_cast<unsigned char>(c)));
    return out;
}

}  // namespace vantle
