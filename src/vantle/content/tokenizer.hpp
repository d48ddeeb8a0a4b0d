// Raw content-stream syntax: a small lexer, inline-image splitting, the d0/d1
// rewrite and the operator and rendering-intent lists. Pure functions of bytes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "vantle/core/byte_classes.hpp"

namespace vantle::content {

// Hexadecimal digit values by table: the lexers ask for every byte of every content stream.
namespace detail {
constexpr std::array<std::int8_t, 256> make_hex_values() {
    std::array<std::int8_t, 256> t{};
    for (auto& v : t) v = -1;
    for (int c = 0; c < 10; ++c) t['0' + c] = static_cast<std::int8_t>(c);
    for (int c = 0; c < 6; ++c) t['a' + c] = t['A' + c] = static_cast<std::int8_t>(10 + c);
    return t;
}
inline constexpr std::array<std::int8_t, 256> kHexValues = make_hex_values();
}  // namespace detail

inline bool is_pdf_whitespace(unsigned char c) { return pdf_byte_class(c) == PdfByteClass::WhiteSpace; }
inline bool is_pdf_delimiter(unsigned char c) { return pdf_byte_class(c) == PdfByteClass::Delimiter; }
inline bool is_pdf_delimiter_or_whitespace(unsigned char c) { return pdf_byte_class(c) != PdfByteClass::Regular; }
// The value of a hexadecimal digit, or -1.
inline int hex_digit_value(unsigned char c) { return detail::kHexValues[c]; }
// The byte of the hexadecimal string "<XY>" at b[i], one byte and the most common string in shown
// arrays; -1 for any other spelling.
inline int one_byte_hex_value(std::string_view b, std::size_t i) {
    if (i + 3 >= b.size() || b[i + 3] != '>') return -1;
    const int h = hex_digit_value(static_cast<unsigned char>(b[i + 1]));
    const int l = hex_digit_value(static_cast<unsigned char>(b[i + 2]));
    return (h | l) < 0 ? -1 : h * 16 + l;
}

enum class ContentTokenKind : std::uint8_t { Name, Bare, OpenArray, CloseArray, Other };

// One lexical token. [start, end) is the token's span in the scanned buffer. `text()` is the
// decoded name (Name) or the raw bytes (Bare), empty otherwise; a token views the scanned buffer
// and copies only a name that has # escapes.
struct ContentToken {
    ContentTokenKind kind = ContentTokenKind::Other;
    std::string_view raw;    // the name's bytes after the solidus, or the bare token
    std::string decoded;     // the name with its escapes decoded, when it has any
    bool escaped = false;
    std::size_t start = 0;
    std::size_t end = 0;

    std::string_view text() const { return escaped ? std::string_view(decoded) : raw; }
};

// The next token at or after `position`, or none at the end of the input. Never fails:
// unterminated strings, names and hexadecimal strings end at the end of the input.
std::optional<ContentToken> next_content_token(std::string_view bytes, std::size_t position);

// Decodes #xx escapes of a name (the bytes after the solidus).
std::string decode_pdf_name(std::string_view raw);

struct InlineImage {
    std::optional<std::string> color_space;
    std::optional<std::string> rendering_intent;
    bool has_lzw = false;
    bool has_invalid_pdfa2_filter = false;
    bool has_interpolate = false;
    // The dictionary as written, from the end of BI to the start of ID, as offsets into the
    // tokenized content: its values meet the implementation limits like any other content.
    std::size_t dictionary_start = 0;
    std::size_t dictionary_end = 0;
};

// The ordinary content is the input with each complete inline image replaced by " BI "; when the
// content holds no complete inline image it is the input itself, not a copy.
struct InlineImageTokenization {
    std::vector<InlineImage> images;
    std::string_view input;
    std::optional<std::string> rewritten;

    std::string_view ordinary_content() const { return rewritten ? std::string_view(*rewritten) : input; }
};

InlineImageTokenization tokenize_inline_images(std::string_view content);
// Offset just past the EI that ends image data starting at `data_start` (the end of the input
// when there is none).
std::size_t find_inline_image_end(std::string_view content, std::size_t data_start);

bool is_pdfa2_inline_filter(std::string_view name);
bool is_lzw_filter(std::string_view name);

// Every bare d0/d1 becomes n. Returns the input view itself when nothing changed; otherwise the
// rewritten bytes are stored in `storage` and viewed.
std::string_view normalize_digit_suffixed_operators(std::string_view bytes, std::string& storage);

bool is_pdf_1_4_operator(std::string_view op);
bool is_standard_rendering_intent(std::string_view intent);

}  // namespace vantle::content
