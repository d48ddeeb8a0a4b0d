// Simple-font encodings: the four predefined base encodings (ISO 32000-1 Annex D), a font's
// /Encoding with /Differences, code-to-glyph-name lookup, and the glyph-name tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vantle/core/errors.hpp"
#include "vantle/pdf/document.hpp"
#include "vantle/pdf/object.hpp"

namespace vantle::encodings {

enum class PredefinedEncoding : std::uint8_t { Standard = 0, MacRoman = 1, MacExpert = 2, WinAnsi = 3 };

// "MacRomanEncoding", "MacExpertEncoding", "WinAnsiEncoding"; anything else (StandardEncoding
// included: it is reached only through a Type 1 program's built-in encoding) gives none.
std::optional<PredefinedEncoding> from_pdf_name(std::string_view name);

// The table entry for the code, or none when the table has no glyph there.
std::optional<std::string_view> glyph_name(PredefinedEncoding encoding, std::uint8_t code);

struct SimpleFontEncoding {
    std::map<std::uint8_t, std::string> differences;
    std::optional<PredefinedEncoding> base;

    // /Differences first, then the base table; no StandardEncoding fallback.
    std::optional<std::string_view> glyph_name(std::uint8_t code) const;
};

// Reads a simple font's /Encoding. Only resolution errors (the reference-depth error) fail.
PdfResult<SimpleFontEncoding> simple_font_encoding(const pdf::Document* document, const pdf::Dictionary& font,
                                                   std::size_t max_depth);

// The glyph names of the shown codes, in order; codes without a name contribute nothing.
PdfResult<std::vector<std::string>> type3_glyph_names(const pdf::Document* document, const pdf::Dictionary& font,
                                                      std::string_view bytes, std::size_t max_depth);

// A name of one of the four predefined tables, a Symbol glyph name, or ".notdef".
bool is_adobe_glyph_name(std::string_view name);
// One of the 123 Symbol-font glyph names that count as Adobe glyph names.
bool is_symbol_glyph_name(std::string_view name);

// The single Unicode scalar a code decodes to through WinAnsiEncoding or MacRomanEncoding, as a
// TrueType font's Microsoft Unicode cmap is consulted for it.
std::optional<char32_t> single_encoded_character(bool mac_roman, std::uint8_t code);

}  // namespace vantle::encodings
