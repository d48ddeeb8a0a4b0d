// Facts read from an embedded Type 1 font program (FontFile): its glyph names, charstring widths and
// built-in encoding, and the glyph names of a descriptor's /CharSet string.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace vantle::fonts {

struct Type1ProgramEncoding {
    std::map<std::uint8_t, std::string> names;  // code -> glyph name, from "dup code /name put"
    bool standard_base = false;                 // the program declares StandardEncoding
};

struct Type1Program {
    std::set<std::string> char_names;
    std::map<std::string, double> charstring_widths;
    Type1ProgramEncoding encoding;
};

// Reads a decoded FontFile program (PFB segments or plain text with its eexec part). Anything it
// cannot read is left out; it never fails.
Type1Program read_type1_program(std::string_view bytes);

// The concatenated payloads of PFB segments (0x80 0x01 ...); other bytes as they are.
std::string type1_pfb_payload(std::string_view bytes);
// The ciphertext after "eexec": hexadecimal when its first four bytes are hex digits, else binary.
std::string type1_eexec_ciphertext(std::string_view after_eexec);
// The run of whitespace, digits and '-' at the start, trimmed, as a signed decimal.
std::optional<std::int64_t> parse_ascii_integer(std::string_view text);

// The names of a /CharSet string ("/A/B/C"): empty unless the bytes are valid UTF-8.
std::vector<std::string> type1_charset_names(std::string_view charset);

}  // namespace vantle::fonts
