/*
 * Turns raw packet bytes into UTF-8 and checks XML text before and after it is read into a tree.
 * decode_xml picks UTF-32, UTF-16 or UTF-8 from a byte-order mark or from where zero bytes fall;
 * UTF-8 that does not decode is reread byte by byte as Windows-1252 and has its control characters
 * blanked. check_xml_characters and preflight_xml_depth scan the text with no tree, while
 * check_document_root, validate_xml_depth and the XmlTree helpers work on a finished tree and its
 * source text. tag_end, tag_is_self_closing and skip_special serve both the preflight scan and
 * element_source_end, so quoting and comment handling agree between them.
 */
#include "vantle/metadata/xml_safety.hpp"


#include <algorithm>
#include <cstdio>
#include <cstring>

namespace vantle::metadata {

namespace {

// Written in place of each unit that cannot be decoded: a surrogate, a value past U+10FFFF, a
// trailing partial unit, or a UTF-8 byte that starts no sequence.
constexpr char32_t kReplacement = 0xFFFD;

unsigned char byte_at(std::string_view s, std::size_t i) { return static_cast<unsigned char>(s[i]); }


// Windows-1252 for 0x80..0x9F; the five undefined bytes read as a space.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0020, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x0020, 0x017D, 0x0020, 0x0020, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x0020, 0x017E, 0x0178,
};

// Bytes 0x80..0x9F go through the table, and any other byte keeps its value as the code point, as
// in Latin-1: 0xE9 becomes U+00E9, written as C3 A9.
void push_cp1252_as_utf8(std::string& out, unsigned char b) {
    if (b >= 0x80 && b <= 0x9F)
        append_utf8(out, kCp1252High[b - 0x80]);
    else
        append_utf8(out, b);
}

// Valid UTF-8 sequences are copied unchanged and only the bytes that start none are reread as
// Windows-1252, so text that mixes both encodings keeps its UTF-8 parts.
std::string repair_latin1_utf8(std::string_view s) {
    std::string out;
    // Only a hint: a byte from the table can grow to three bytes (U+20AC is E2 82 AC).
    out.reserve(s.size() + s.size() / 4);
    std::size_t i = 0;
    while (i < s.size()) {
        const std::size_t len = utf8_sequence_length(s, i);
        if (len == 0) {
            push_cp1252_as_utf8(out, byte_at(s, i));
            ++i;
        } else {
            out.append(s.substr(i, len));
            i += len;
        }
    }
    return out;
}

std::string decode_utf32(std::string_view s, bool big_endian) {
    std::string out;
    out.reserve(s.size() / 4 + 4);
    std::size_t i = 0;
    for (; i + 4 <= s.size(); i += 4) {
        std::uint32_t u = 0;
        for (int k = 0; k < 4; ++k) {
            // Little-endian input is read from the fourth byte back, so 41 00 00 00 becomes 0x41
            // after the shifts.
            const unsigned char b = byte_at(s, i + (big_endian ? k : 3 - k));
            u = (u << 8) | b;
        }
        if ((u >= 0xD800 && u <= 0xDFFF) || u > 0x10FFFF) u = kReplacement;
        append_utf8(out, static_cast<char32_t>(u));
    }
    // One to three leftover bytes produce a single U+FFFD.
    if (i < s.size()) append_utf8(out, kReplacement);
    return out;
}

std::string decode_utf16_lossy(std::string_view s, bool big_endian) {
    std::vector<char16_t> units;
    units.reserve(s.size() / 2 + 1);
    std::size_t i = 0;
    for (; i + 2 <= s.size(); i += 2) {
        const unsigned char a = byte_at(s, i), b = byte_at(s, i + 1);
        units.push_back(static_cast<char16_t>(big_endian ? (a << 8) | b : (b << 8) | a));
    }
    // An odd final byte becomes one unit of U+FFFD.
    if (i < s.size()) units.push_back(0xFFFD);
    std::string out;
    out.reserve(units.size() * 2);
    for (std::size_t k = 0; k < units.size(); ++k) {
        const char16_t u = units[k];
        // A high surrogate joins only with a low one right after it. D83D DE00 gives 0x10000 +
        // (0x3D << 10) + 0x200 = U+1F600; any other surrogate becomes U+FFFD.
        if (u >= 0xD800 && u <= 0xDBFF && k + 1 < units.size() && units[k + 1] >= 0xDC00 && units[k + 1] <= 0xDFFF) {
            append_utf8(out, 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (units[k + 1] - 0xDC00));
            ++k;
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            append_utf8(out, kReplacement);
        } else {
            append_utf8(out, u);
        }
    }
    return out;
}

// Eight bytes at `i` (which must leave room for them), for word-at-a-time scans of ASCII text.
std::uint64_t word_at(std::string_view s, std::size_t i) {
    std::uint64_t w;
    // memcpy reads from any alignment without breaking aliasing rules. The word's byte order does
    // not matter, because the test treats all eight bytes alike.
    std::memcpy(&w, s.data() + i, sizeof w);
    return w;
}
constexpr std::uint64_t kHighBits = 0x8080808080808080ull;
// Whether all eight bytes are ASCII from 0x20 to 0x7F (no false positives).
bool printable_ascii_word(std::uint64_t w) {
    // A byte at 0x80 or above is caught by its own top bit. For a byte below 0x20, subtracting
    // 0x20 borrows and sets its top bit (0x1F - 0x20 = 0xFF). When every byte lies in 0x20..0x7F
    // nothing borrows and no top bit is set. 0x7F passes, which matches is_xml_code_point.
    return ((w | (w - 0x2020202020202020ull)) & kHighBits) == 0;
}

bool starts_at(std::string_view s, std::size_t i, std::string_view what) { return s.substr(i, what.size()) == what; }

bool is_ascii_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// End of a tag that starts at `start` ('<'): one past the first '>' outside quotes, or npos.
std::size_t tag_end(std::string_view text, std::size_t start) {
    // A '>' inside a quoted attribute value does not end the tag: for <a b=">"> the result is one
    // past the second '>'. An unclosed quote runs to the end and gives npos.
    char quote = 0;
    for (std::size_t k = start + 1; k < text.size(); ++k) {
        const char c = text[k];
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '>') {
            return k + 1;
        }
    }
    return std::string_view::npos;
}

bool tag_is_self_closing(std::string_view text, std::size_t start, std::size_t end) {
    // Steps back over white space from just before the '>': in "<br />" it reaches the '/' and
    // returns true. The '<' itself is never examined.
    std::size_t k = end - 1;  // the '>'
    while (k > start + 1) {
        --k;
        if (!is_ascii_space(text[k]) && text[k] != '\f' && text[k] != '\v') return text[k] == '/';
    }
    return false;
}

// Skips a comment, CDATA section or processing instruction at i; npos when unterminated, i when
// nothing of the kind starts there.
std::size_t skip_special(std::string_view text, std::size_t i) {
    // All three start with "<!" or "<?": most tags are ruled out by their second character.
    if (i + 1 >= text.size() || text[i] != '<' || (text[i + 1] != '!' && text[i + 1] != '?')) return i;
    // Gives the position just past the terminator, or npos when there is none.
    auto past = [&](std::size_t from, std::string_view term) {
        const std::size_t j = text.find(term, from);
        return j == std::string_view::npos ? j : j + term.size();
    };
    // Each search starts after the opener, so "<!-->" does not close itself and counts as
    // unterminated.
    if (starts_at(text, i, "<!--")) return past(i + 4, "-->");
    if (starts_at(text, i, "<![CDATA[")) return past(i + 9, "]]>");
    // Also covers the XML declaration, which has the same delimiters as a processing instruction.
    if (starts_at(text, i, "<?")) return past(i + 2, "?>");
    // Other "<!" forms such as a DOCTYPE are not skipped. preflight_xml_depth then refuses them.
    return i;
}

}  // namespace

XmlParsingOptions bounded_parsing_options() { return XmlParsingOptions{}; }

// Tab, LF and CR are the only values below 0x20 allowed. Surrogates, U+FFFE, U+FFFF and anything
// past U+10FFFF are refused.
bool is_xml_code_point(char32_t c) {
    if (c < 0x20) return c == 0x9 || c == 0xA || c == 0xD;
    if (c >= 0xD800 && c <= 0xDFFF) return false;
    return c != 0xFFFE && c != 0xFFFF && c <= 0x10FFFF;
}

static std::string offset_text(std::size_t offset) { return " at offset " + std::to_string(offset); }

std::size_t first_non_xml_char(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        if (i + 8 <= text.size() && printable_ascii_word(word_at(text, i))) {
            i += 8;
            continue;
        }
        const unsigned char b = static_cast<unsigned char>(text[i]);
        if (b >= 0x20 && b < 0x80) {  // printable ASCII: one byte, always a Char
            ++i;
            continue;
        }
        char32_t cp = 0;
        const std::size_t len = utf8_sequence_length(text, i, &cp);
        // Returns the offset of the first byte of an undecodable sequence or of a refused code
        // point. For "ab\x01" the result is 2, whether decoding rejects the byte or reads it as
        // U+0001.
        if (len == 0 || !is_xml_code_point(cp)) return i;
        i += len;
    }
    return std::string_view::npos;
}

std::optional<std::string> check_xml_characters(std::string_view text) {
    std::size_t i = first_non_xml_char(text);
    if (i != std::string_view::npos) {
        char32_t cp = 0;
        const std::size_t len = utf8_sequence_length(text, i, &cp);
        char buf[64];
        // When no code point could be decoded, the message names U+FFFD, and the offset still
        // points at the bad byte.
        std::snprintf(buf, sizeof buf, "invalid XML character U+%04X", len == 0 ? 0xFFFDu : unsigned(cp));
        return std::string(buf) + offset_text(i);
    }
    i = 0;
    // Only '<' and '&' matter here: jump from one to the next ('&' is rare, so its next position
    // is kept until the scan passes it).
    std::size_t next_amp = text.find('&');
    while (i < text.size()) {
        // next_amp is searched again only once the scan has passed it, so all '&' searches
        // together cover the text about once instead of once per '<'.
        if (next_amp != std::string_view::npos && next_amp < i) next_amp = text.find('&', i);
        const std::size_t next_lt = text.find('<', i);
        i = std::min(next_lt, next_amp);
        if (i == std::string_view::npos) break;
        if (text[i] == '<') {
            const std::size_t next = skip_special(text, i);
            if (next == std::string_view::npos) return "unterminated XML construct" + offset_text(i);
            // A plain tag moves on by one byte. Comments, CDATA and processing instructions are
            // skipped whole, so an '&' inside them, as in <![CDATA[&x]]>, is never checked.
            i = next == i ? i + 1 : next;
            continue;
        }
        const std::size_t semi = text.find(';', i + 1);
        // The name may be up to 15 bytes long: "&#x10FFFF;" has its ';' 9 bytes on. An '&' with no
        // ';' within 16 bytes is malformed.
        if (semi == std::string_view::npos || semi - i > 16) return "malformed entity reference" + offset_text(i);
        const std::string_view name = text.substr(i + 1, semi - i - 1);
        switch (classify_reference(name)) {
            case ReferenceClass::Allowed:
                i = semi + 1;
                continue;
            case ReferenceClass::InvalidCharacter:
                return "invalid character reference" + offset_text(i);
            case ReferenceClass::Undefined:
                break;
        }
        return "undefined entity reference" + offset_text(i);
    }
    return std::nullopt;
}

// Scans the text before `start` and from `end` on, allowing only ASCII white space, comments and
// processing instructions. Returns the offset of the first other byte.
std::optional<std::size_t> content_outside_root(std::string_view text, std::size_t start, std::size_t end) {
    auto scan = [&](std::size_t from, std::size_t to) -> std::optional<std::size_t> {
        std::size_t i = from;
        while (i < to) {
            if (is_ascii_space(text[i])) {
                ++i;
                continue;
            }
            if (starts_at(text, i, "<!--") || starts_at(text, i, "<?")) {
                const std::size_t next = skip_special(text, i);
                // A comment or instruction that is unterminated, or that runs past `to` into the
                // root element, is reported at its own start.
                if (next == std::string_view::npos || next > to) return i;
                i = next;
                continue;
            }
            return i;
        }
        return std::nullopt;
    };
    if (auto before = scan(0, std::min(start, text.size()))) return before;
    return scan(std::min(end, text.size()), text.size());
}

ReferenceClass classify_reference(std::string_view name) {
    if (name == "lt" || name == "gt" || name == "amp" || name == "quot" || name == "apos") return ReferenceClass::Allowed;
    // Only the five predefined names are allowed without '#', so "nbsp" is Undefined.
    if (name.size() < 2 || name[0] != '#') return ReferenceClass::Undefined;
    // Only a lowercase 'x' marks hex. In "#X41" the 'X' is read as a bad decimal digit, which
    // gives InvalidCharacter.
    const bool hex = name[1] == 'x';
    const std::string_view digits = name.substr(hex ? 2 : 1);
    if (digits.empty()) return ReferenceClass::InvalidCharacter;
    std::uint32_t value = 0;
    for (char c : digits) {
        int d = -1;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (hex && c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F') d = c - 'A' + 10;
        if (d < 0) return ReferenceClass::InvalidCharacter;
        value = value * (hex ? 16 : 10) + static_cast<std::uint32_t>(d);
        // Stopping as soon as the value passes 0x10FFFF keeps the next multiply within 32 bits,
        // since 0x10FFFF * 16 + 15 still fits. "#x1F" gives 31, which is not a Char, so it is
        // InvalidCharacter.
        if (value > 0x10FFFF) return ReferenceClass::InvalidCharacter;
    }
    return is_xml_code_point(value) ? ReferenceClass::Allowed : ReferenceClass::InvalidCharacter;
}

std::u32string utf8_to_utf32(std::string_view text) {
    std::u32string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        char32_t cp = 0;
        const std::size_t len = utf8_sequence_length(text, i, &cp);
        // Each byte that starts no sequence becomes one U+FFFD, and decoding resumes at the next
        // byte.
        if (len == 0) {
            out.push_back(kReplacement);
            ++i;
        } else {
            out.push_back(cp);
            i += len;
        }
    }
    return out;
}

std::string decode_xml(std::string_view b) {
    const std::size_t n = b.size();
    auto u = [&](std::size_t i) { return byte_at(b, i); };
    // Four-byte patterns are tested first, because FF FE 00 00 also begins with the UTF-16LE mark.
    if (n >= 4 && u(0) == 0 && u(1) == 0 && u(2) == 0xFE && u(3) == 0xFF) return decode_utf32(b.substr(4), true);
    // Unmarked input is recognised from the zero bytes: '<' is 00 00 00 3C in UTF-32BE, 3C 00 00
    // 00 in UTF-32LE, 00 3C in UTF-16BE and 3C 00 in UTF-16LE.
    if (n >= 4 && u(0) == 0 && u(1) == 0 && u(2) == 0) return decode_utf32(b, true);
    if (n >= 4 && u(0) == 0xFF && u(1) == 0xFE && u(2) == 0 && u(3) == 0) return decode_utf32(b.substr(4), false);
    if (n >= 4 && u(0) != 0 && u(1) == 0 && u(2) == 0) return decode_utf32(b, false);
    if (n >= 2 && u(0) == 0xFE && u(1) == 0xFF) return decode_utf16_lossy(b.substr(2), true);
    if (n >= 2 && u(0) == 0 && u(1) != 0) return decode_utf16_lossy(b, true);
    if (n >= 2 && u(0) == 0xFF && u(1) == 0xFE) return decode_utf16_lossy(b.substr(2), false);
    if (n >= 2 && u(0) != 0 && u(1) == 0) return decode_utf16_lossy(b, false);
    std::string_view body = b;
    if (n >= 3 && u(0) == 0xEF && u(1) == 0xBB && u(2) == 0xBF) body = b.substr(3);
    // Valid UTF-8 is returned with its control characters as they are. Only the Windows-1252
    // fallback goes through repair_xml_controls.
    if (is_valid_utf8(body)) return std::string(body);
    return repair_xml_controls(repair_latin1_utf8(body));
}

// Turns each raw control byte other than tab, LF and CR, each DEL, and each numeric reference to
// one of those values into a single space. Bytes at 0x80 and above pass unchanged, so UTF-8
// sequences stay intact.
std::string repair_xml_controls(std::string_view text) {
    auto is_control = [](std::uint32_t v) { return v <= 8 || v == 11 || v == 12 || (v >= 14 && v <= 31) || v == 127; };
    auto hex_value = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '&' && i + 1 < text.size() && text[i + 1] == '#') {
            const bool hex = i + 2 < text.size() && text[i + 2] == 'x';
            std::size_t k = i + (hex ? 3 : 2);
            // The digit cap stops a long reference from matching. In "&#000001;" the scan stops
            // after five digits, finds '1' where ';' should be, and copies the reference
            // unchanged. "&#X1;" is not matched either.
            const std::size_t max_digits = hex ? 4 : 5;
            std::uint32_t value = 0;
            std::size_t digits = 0;
            while (k < text.size() && digits < max_digits) {
                const int d = hex ? hex_value(text[k]) : (text[k] >= '0' && text[k] <= '9' ? text[k] - '0' : -1);
                if (d < 0) break;
                value = value * (hex ? 16 : 10) + static_cast<std::uint32_t>(d);
                ++digits;
                ++k;
            }
            if (digits > 0 && k < text.size() && text[k] == ';' && is_control(value)) {
                out.push_back(' ');
                i = k + 1;
                continue;
            }
        }
        const unsigned char b = static_cast<unsigned char>(c);
        if (b == '\t' || b == '\n' || b == '\r')
            out.push_back(c);
        else if (b < 0x20 || b == 0x7F)
            out.push_back(' ');
        else
            out.push_back(c);
        ++i;
    }
    return out;
}

// Estimates the tree with no parse. It counts the document node, each element, each comment, CDATA
// section and processing instruction other than the XML declaration, and each run of text,
// including white space. Depth rises on each start tag that is not self-closing and falls on each
// end tag, with no name matching. For "<a>x<b/></a>" the count is 4 and the depth 1.
std::optional<std::string> preflight_xml_depth(std::string_view text) {
    const XmlParsingOptions limits = bounded_parsing_options();
    std::size_t depth = 0;
    std::size_t nodes = 1;  // the document node
    bool pending_text = false;
    auto count_node = [&]() -> bool { return ++nodes <= limits.node_limit; };
    const std::string too_many = "XML node count exceeds " + std::to_string(limits.node_limit);
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] != '<') {
            const std::size_t next = text.find('<', i);
            pending_text = true;
            i = next == std::string_view::npos ? text.size() : next;
            continue;
        }
        // A run of text is counted once, when the next '<' is reached, however long it is.
        if (pending_text) {
            pending_text = false;
            if (!count_node()) return too_many;
        }
        const std::size_t special = skip_special(text, i);
        if (special == std::string_view::npos) return std::string("unterminated XML construct");
        if (special != i) {
            // "<?xml-stylesheet" is counted as an instruction; only "<?xml " and "<?xml?" are
            // treated as the declaration.
            const bool declaration = starts_at(text, i, "<?xml ") || starts_at(text, i, "<?xml?");
            if (!declaration && !count_node()) return too_many;
            i = special;
            continue;
        }
        if (i + 1 < text.size() && text[i + 1] == '!') return std::string("DTD and XML declarations other than comments or CDATA are disabled");
        const std::size_t end = tag_end(text, i);
        if (end == std::string_view::npos) return std::string("unterminated XML tag");
        if (i + 1 < text.size() && text[i + 1] == '/') {
            // A stray end tag at depth zero is ignored rather than wrapping the unsigned count.
            if (depth > 0) --depth;
        } else {
            if (!count_node()) return too_many;
            if (!tag_is_self_closing(text, i, end)) {
                ++depth;
                if (depth > limits.depth_limit) return "XML nesting depth exceeds " + std::to_string(limits.depth_limit);
            }
        }
        i = end;
    }
    if (pending_text && !count_node()) return too_many;
    return std::nullopt;
}

// Only direct Text and CDATA children are joined: <a>x<b>y</b>z</a> gives "xz".
std::string XmlTree::text_content(std::size_t element) const {
    std::string out;
    for (std::size_t c : nodes[element].children) {
        const XmlNode& n = nodes[c];
        if (n.kind == XmlNodeKind::Text || n.kind == XmlNodeKind::Cdata) out += n.value;
    }
    return out;
}

bool XmlTree::has_element_children(std::size_t element) const { return nodes[element].element_children > 0; }

// Rescans the source from the element's '<', counting nested start and end tags by depth and
// skipping comments, CDATA and instructions. Returns one past the matching end tag or the
// self-closing tag. If the element's start is not a '<' or the scan runs out of text, returns the
// text's size.
std::size_t XmlTree::element_source_end(std::size_t element) const {
    const std::string_view t = text;
    std::size_t i = nodes[element].source_start;
    if (i >= t.size() || t[i] != '<') return t.size();
    std::size_t end = tag_end(t, i);
    if (end == std::string_view::npos) return t.size();
    if (tag_is_self_closing(t, i, end)) return end;
    std::size_t depth = 1;
    i = end;
    while (i < t.size()) {
        if (t[i] != '<') {
            const std::size_t next = t.find('<', i);
            if (next == std::string_view::npos) break;
            i = next;
            continue;
        }
        const std::size_t special = skip_special(t, i);
        if (special == std::string_view::npos) break;
        if (special != i) {
            i = special;
            continue;
        }
        end = tag_end(t, i);
        if (end == std::string_view::npos) break;
        if (i + 1 < t.size() && t[i + 1] == '/') {
            if (--depth == 0) return end;
        } else if (!tag_is_self_closing(t, i, end)) {
            ++depth;
        }
        i = end;
    }
    return t.size();
}

std::optional<std::string> check_document_root(const XmlTree& tree) {
    std::optional<std::size_t> root;
    // Node 0 is the document. It must have exactly one element child, while other child kinds are
    // passed over.
    for (std::size_t c : tree.nodes[0].children) {
        if (tree.nodes[c].kind != XmlNodeKind::Element) continue;
        if (root) return std::string("more than one root element");
        root = c;
    }
    if (!root) return std::string("no root element");
    // The reading drops text outside the root element; XML does not allow it.
    if (auto stray = content_outside_root(tree.text, tree.nodes[*root].source_start, tree.element_source_end(*root)))
        return "unexpected content outside the root element" + offset_text(*stray);
    return std::nullopt;
}

std::optional<std::string> validate_xml_depth(const XmlTree& tree) {
    // Nodes are stored in document order, parents before children.
    // A depth is stored only up to one past the limit, so 16 bits hold it.
    static_assert(kMaxXmlDepth < 0xFFFF);
    // The document node keeps depth 0, and each node's depth is its parent's plus one for an
    // element. Text nodes therefore share their parent's depth, and the root element sits at depth
    // 1.
    std::vector<std::uint16_t> depth(tree.nodes.size(), 0);
    for (std::size_t i = 1; i < tree.nodes.size(); ++i) {
        const XmlNode& n = tree.nodes[i];
        depth[i] = static_cast<std::uint16_t>(depth[n.parent] + (n.kind == XmlNodeKind::Element ? 1 : 0));
        if (depth[i] > kMaxXmlDepth) return "XML nesting depth exceeds " + std::to_string(kMaxXmlDepth);
    }
    return std::nullopt;
}

}  // namespace vantle::metadata
