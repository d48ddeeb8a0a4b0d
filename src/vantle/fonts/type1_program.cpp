/*
 * Reads a Type 1 font program, raw or PFB-wrapped: it unwraps PFB segments, splits the text at the
 * first "eexec", decrypts the private part from hex or binary, reads the Encoding array from the
 * clear part, and reads glyph names and hsbw or sbw widths from CharStrings. read_type1_program
 * calls these steps in that order, and the CharStrings step runs only when decryption produced
 * text. parse_ascii_integer and type1_charset_names also serve on their own, and tokens and CFF
 * operands come from the cmap and CFF readers.
 */
#include "vantle/fonts/type1_program.hpp"

#include <cstring>
#include <optional>

#include "vantle/core/utf8.hpp"
#include "vantle/fonts/cff.hpp"
#include "vantle/fonts/cmap.hpp"

namespace vantle::fonts {
namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\0'; }
bool is_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
// The precondition is is_hex; OR-ing 0x20 lowers letters, so 'B' and 'b' both give 11.
int hex_value(char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; }
bool is_delimiter(char c) {
    // is_space catches '\0' first; strchr would otherwise match the string's terminator and call
    // NUL a delimiter.
    return is_space(c) || std::strchr("%()/<>[]{}", c) != nullptr;
}

constexpr std::uint16_t kEexecKey = 55665;
constexpr std::uint16_t kCharstringKey = 4330;

std::string decrypt(std::string_view cipher, std::uint16_t r) {
    std::string plain(cipher.size(), '\0');
    for (std::size_t i = 0; i < cipher.size(); ++i) {
        const auto c = static_cast<unsigned char>(cipher[i]);
        plain[i] = static_cast<char>(c ^ (r >> 8));
        // The key advances with each ciphertext byte, so every output byte depends on all the
        // input before it.
        r = static_cast<std::uint16_t>((c + r) * 52845u + 22719u);
    }
    return plain;
}

// A name token up to the next PostScript delimiter, starting after its '/'.
std::string_view name_at(std::string_view text, std::size_t pos) {
    // The name is empty when a delimiter follows the slash at once.
    std::size_t end = pos;
    while (end < text.size() && !is_delimiter(text[end])) ++end;
    return text.substr(pos, end - pos);
}

std::size_t skip_space(std::string_view text, std::size_t pos) {
    while (pos < text.size() && is_space(text[pos])) ++pos;
    return pos;
}

// The two spellings of the charstring-reading procedure the format's fonts define.
bool reads_binary(std::string_view text, std::size_t pos) {
    return text.substr(pos, 2) == "RD" || text.substr(pos, 2) == "-|";
}

// The decrypted private part, and the bytes before "eexec".
struct Parts {
    std::string_view clear;
    std::string plain;
};

Parts split(std::string_view program) {
    Parts parts;
    const std::size_t eexec = program.find("eexec");
    // Without "eexec" the whole program is clear text and nothing is decrypted.
    parts.clear = program.substr(0, eexec);
    if (eexec == std::string_view::npos) return parts;
    std::string cipher(type1_eexec_ciphertext(program.substr(eexec + 5)));
    // The first four plaintext bytes are discarded, so four or fewer ciphertext bytes leave
    // nothing.
    if (cipher.size() <= 4) return parts;
    parts.plain = decrypt(cipher, kEexecKey).substr(4);
    return parts;
}

// lenIV as the private part declares it; -1 means the charstrings are stored in the clear.
std::optional<std::int64_t> len_iv(std::string_view plain) {
    const std::size_t at = plain.find("/lenIV");
    // A missing or unreadable lenIV gives 4, and negative values other than -1 also give 4.
    if (at == std::string_view::npos) return 4;
    auto value = parse_ascii_integer(plain.substr(at + 6));
    if (!value) return 4;
    if (*value == -1) return std::nullopt;
    return *value >= 0 ? *value : 4;
}

// Type 1 charstring numbers: as the Type 2 operands, except that 255 carries a 32-bit integer.
std::optional<std::pair<double, std::size_t>> type1_number(std::string_view b) {
    if (b.empty()) return std::nullopt;
    const int b0 = static_cast<unsigned char>(b[0]);
    // 255 is followed by a big-endian two's-complement integer, so 255 FF FF FF FE gives -2.
    if (b0 == 255) {
        if (b.size() < 5) return std::nullopt;
        std::uint32_t v = 0;
        for (int i = 1; i <= 4; ++i) v = (v << 8) | static_cast<unsigned char>(b[i]);
        return std::pair<double, std::size_t>(static_cast<std::int32_t>(v), 5);
    }
    // Bytes 28, 29 and 32 upward go to cff_number, and any other byte is treated as an operator.
    if (b0 == 28 || b0 == 29 || b0 >= 32) return cff_number(b);
    return std::nullopt;
}

// The width hsbw (sbx wx) or sbw (sbx sby wx wy) sets at the start of a charstring. The operands
// may be computed: pdfTeX's Latin Modern and CM-Super fonts write "86 1125 2 div hsbw", so a `div`
// among them is evaluated. None when the charstring begins with anything else, or an operand is
// missing or cannot be computed.
std::optional<double> charstring_width(std::string_view cs) {
    std::vector<double> stack;
    std::size_t pos = 0;
    while (pos < cs.size()) {
        if (auto number = type1_number(cs.substr(pos))) {
            stack.push_back(number->first);
            pos += number->second;
            continue;
        }
        const int op = static_cast<unsigned char>(cs[pos]);
        const int escaped = pos + 1 < cs.size() ? static_cast<unsigned char>(cs[pos + 1]) : -1;
        // "86 1125 2 div hsbw" leaves 86, 1125, 2, then div leaves 86, 562.5, and hsbw then gives
        // 562.5; division by zero yields none.
        if (op == 12 && escaped == 12) {  // num1 num2 div: num1 / num2
            if (stack.size() < 2 || stack.back() == 0) return std::nullopt;
            const double divisor = stack.back();
            stack.pop_back();
            stack.back() /= divisor;
            pos += 2;
            continue;
        }
        // Widths are indexed from the bottom of the stack: wx is stack[2] for sbw and stack[1] for
        // hsbw.
        if (op == 12 && escaped == 7) return stack.size() >= 3 ? std::optional<double>(stack[2]) : std::nullopt;
        if (op == 13) return stack.size() >= 2 ? std::optional<double>(stack[1]) : std::nullopt;
        return std::nullopt;
    }
    return std::nullopt;
}

void read_charstrings(std::string_view plain, Type1Program& out) {
    const std::size_t start = plain.find("/CharStrings");
    if (start == std::string_view::npos) return;
    const std::optional<std::int64_t> iv = len_iv(plain);
    // Skips the 12 characters of "/CharStrings".
    std::size_t pos = start + 12;
    // Every step moves past at least one '/'.
    while (true) {
        const std::size_t slash = plain.find('/', pos);
        if (slash == std::string_view::npos) return;
        const std::string_view name = name_at(plain, slash + 1);
        std::size_t at = skip_space(plain, slash + 1 + name.size());
        // Moving past only the slash here lets the next search find names that follow a skipped
        // token.
        pos = slash + 1;
        // A glyph defined by a procedure records its name but gets no width.
        if (at < plain.size() && plain[at] == '{') {
            if (!name.empty() && is_valid_utf8(name)) out.char_names.emplace(name);
            continue;
        }
        // An optional '-', digits, whitespace, then the binary-reading procedure.
        std::size_t digits = at;
        if (digits < plain.size() && plain[digits] == '-') ++digits;
        const std::size_t digits_begin = digits;
        while (digits < plain.size() && plain[digits] >= '0' && plain[digits] <= '9') ++digits;
        if (digits == digits_begin) continue;
        const std::size_t procedure = skip_space(plain, digits);
        if (procedure == digits || !reads_binary(plain, procedure)) continue;
        if (!name.empty() && is_valid_utf8(name)) out.char_names.emplace(name);
        auto length = parse_ascii_integer(plain.substr(at, digits - at));
        // A length that cannot be parsed, or is negative, ends the whole read rather than skipping
        // one glyph.
        if (!length || *length < 0) return;
        const std::size_t data = skip_space(plain, procedure + 2);
        // A charstring running past the decrypted text also ends the read.
        if (plain.size() - data < static_cast<std::uint64_t>(*length)) return;
        const std::string_view stored = plain.substr(data, static_cast<std::size_t>(*length));
        std::string charstring;
        if (iv) {
            // lenIV leading bytes are dropped after decryption, and no more bytes than the
            // charstring holds.
            charstring = decrypt(stored, kCharstringKey);
            charstring.erase(0, std::min<std::size_t>(charstring.size(), static_cast<std::size_t>(*iv)));
        } else {
            charstring.assign(stored);
        }
        // A later definition of a name replaces an earlier width, and one without a readable width
        // removes it.
        if (auto width = charstring_width(charstring)) out.charstring_widths[std::string(name)] = *width;
        else out.charstring_widths.erase(std::string(name));
        // Resuming after the binary data keeps slashes inside it from being read as names.
        pos = data + static_cast<std::size_t>(*length);
    }
}

void read_encoding(std::string_view clear, Type1ProgramEncoding& out) {
    const std::vector<std::string_view> tokens = cmap_tokens(clear);
    std::size_t i = 0;
    while (i < tokens.size() && tokens[i] != "/Encoding") ++i;
    if (i == tokens.size()) return;
    for (++i; i < tokens.size() && tokens[i] != "def"; ++i) {
        // StandardEncoding anywhere before "def" marks the base encoding.
        if (tokens[i] == "StandardEncoding") out.standard_base = true;
        if (tokens[i] != "dup" || i + 3 >= tokens.size()) continue;
        if (tokens[i + 3] != "put" || !tokens[i + 2].starts_with('/')) continue;
        const std::string_view code = tokens[i + 1];
        // Codes are one to three decimal digits, so stoi cannot overflow; "dup 65 /A put" sets
        // names[65] to "A".
        if (code.empty() || code.size() > 3 || code.find_first_not_of("0123456789") != std::string_view::npos) continue;
        const int value = std::stoi(std::string(code));
        if (value > 255) continue;
        out.names[static_cast<std::uint8_t>(value)] = std::string(tokens[i + 2].substr(1));
        // Together with the loop's ++i this steps past the whole four-token entry.
        i += 3;
    }
}

}  // namespace

// Data not opening with 0x80 0x01 is returned unchanged.
std::string type1_pfb_payload(std::string_view bytes) {
    if (bytes.size() < 2 || static_cast<unsigned char>(bytes[0]) != 0x80 || bytes[1] != 0x01)
        return std::string(bytes);
    std::string out;
    std::size_t pos = 0;
    while (bytes.size() - pos >= 6 && static_cast<unsigned char>(bytes[pos]) == 0x80) {
        const int type = static_cast<unsigned char>(bytes[pos + 1]);
        // Segment type 3 marks the end; text and binary segments are both appended raw.
        if (type == 3) break;
        std::uint32_t length = 0;
        // The length is little-endian in bytes 2 to 5, so 10 27 00 00 gives 10000.
        for (int i = 5; i >= 2; --i) length = (length << 8) | static_cast<unsigned char>(bytes[pos + i]);
        // A truncated segment ends the unwrapping, and the segments before it are kept.
        if (bytes.size() - pos - 6 < length) break;
        out.append(bytes.substr(pos + 6, length));
        pos += 6 + length;
    }
    return out;
}

std::string type1_eexec_ciphertext(std::string_view after) {
    std::size_t pos = 0;
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; };
    while (pos < after.size() && blank(after[pos])) ++pos;
    after.remove_prefix(pos);
    // The text counts as hex when its first four bytes after whitespace are hex digits; otherwise
    // the bytes are the ciphertext as they stand.
    bool hex = after.size() >= 4;
    for (std::size_t i = 0; hex && i < 4; ++i) hex = is_hex(after[i]);
    if (!hex) return std::string(after);
    std::string out;
    int high = -1;
    for (char c : after) {
        if (blank(c)) continue;
        // Decoding skips whitespace and stops at the first other non-hex byte; an unpaired last
        // digit is dropped.
        if (!is_hex(c)) break;
        if (high < 0) {
            high = hex_value(c);
        } else {
            out += static_cast<char>(high * 16 + hex_value(c));
            high = -1;
        }
    }
    return out;
}

std::optional<std::int64_t> parse_ascii_integer(std::string_view text) {
    std::size_t end = 0;
    while (end < text.size() && (is_space(text[end]) || text[end] == '-' || (text[end] >= '0' && text[end] <= '9'))) ++end;
    std::string_view run = text.substr(0, end);
    while (!run.empty() && is_space(run.front())) run.remove_prefix(1);
    while (!run.empty() && is_space(run.back())) run.remove_suffix(1);
    bool negative = false;
    if (!run.empty() && run.front() == '-') {
        negative = true;
        run.remove_prefix(1);
    }
    // At most 18 digits keep the value below 10^18, so the int64 cannot overflow.
    if (run.empty() || run.size() > 18) return std::nullopt;
    std::int64_t value = 0;
    for (char c : run) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return negative ? -value : value;
}

Type1Program read_type1_program(std::string_view bytes) {
    Type1Program out;
    // Encoding comes only from the clear part and charstrings only from the decrypted part.
    const std::string text = type1_pfb_payload(bytes);
    const Parts parts = split(text);
    read_encoding(parts.clear, out.encoding);
    if (!parts.plain.empty()) read_charstrings(parts.plain, out);
    return out;
}

std::vector<std::string> type1_charset_names(std::string_view charset) {
    std::vector<std::string> names;
    // Text that is not valid UTF-8 gives no names.
    if (!is_valid_utf8(charset)) return names;
    auto is_space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\0'; };
    std::size_t pos = charset.find('/');
    while (pos != std::string_view::npos) {
        const std::size_t next = charset.find('/', pos + 1);
        // Each piece runs from one slash to the next and is trimmed, so "/a b/c" gives "a b" and
        // "c", while empty pieces are skipped.
        std::string_view piece = charset.substr(pos + 1, next == std::string_view::npos ? std::string_view::npos : next - pos - 1);
        while (!piece.empty() && is_space(piece.front())) piece.remove_prefix(1);
        while (!piece.empty() && is_space(piece.back())) piece.remove_suffix(1);
        if (!piece.empty()) names.emplace_back(piece);
        pos = next;
    }
    return names;
}

}  // namespace vantle::fonts
