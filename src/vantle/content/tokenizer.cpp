/*
 * Lexes PDF content-stream bytes and uses that lexer for two rewrites and several lookups.
 * next_content_token skips whitespace and comments and returns one token whose span is a pair of
 * offsets into the caller's buffer. Callers loop by passing each token's end back in as the next
 * position. tokenize_inline_images runs that loop to read the dictionary of each top-level BI up
 * to ID, finds the closing EI and cuts the image out. normalize_digit_suffixed_operators runs the
 * same loop to replace bare d0 and d1, and the remaining functions are table lookups on names and
 * operators.
 */
#include "vantle/content/tokenizer.hpp"

#include <algorithm>
#include <array>

namespace vantle::content {
namespace {

// End of a literal string starting at `open` (the '('): just past the matching ')', or the end.
std::size_t literal_string_end(std::string_view b, std::size_t open) {
    // depth counts the opening '(' itself on the first pass, so the ')' that brings it back to
    // zero closes the string: in "(a(b)c)" depth goes 1, 2, 1, 0 and the result is just past the
    // last ')'.
    std::size_t depth = 0;
    std::size_t i = open;
    while (i < b.size()) {
        const unsigned char c = static_cast<unsigned char>(b[i]);
        // A backslash skips itself and the byte after it, so an escaped parenthesis never changes
        // the depth; a backslash as the last byte moves i past the end and the loop stops.
        if (c == '\\') {
            i += 2;
            continue;
        }
        if (c == '(') {
            ++depth;
        } else if (c == ')') {
            --depth;
            if (depth == 0) return i + 1;
        }
        ++i;
    }
    // An unterminated string runs to the end of the input.
    return b.size();
}

// Stops on the end-of-line byte rather than past it, leaving that byte for the caller's whitespace
// skip.
std::size_t skip_comment(std::string_view b, std::size_t i) {
    while (i < b.size() && b[i] != '\n' && b[i] != '\r') ++i;
    return i;
}

// A run ends at the first whitespace or delimiter: "Tj/F1" stops before the solidus, and "1.5" is
// one run.
std::size_t regular_run_end(std::string_view b, std::size_t i) {
    while (i < b.size() && !is_pdf_delimiter_or_whitespace(static_cast<unsigned char>(b[i]))) ++i;
    return i;
}

}  // namespace

// Each '#' followed by two hexadecimal digits becomes one byte and all three bytes are consumed,
// so "A#20B" gives "A B"; a '#' in the last two bytes is copied as it is.
std::string decode_pdf_name(std::string_view raw) {
    std::string out;
    out.reserve(raw.size());
    std::size_t i = 0;
    while (i < raw.size()) {
        if (raw[i] == '#' && i + 2 < raw.size()) {
            const unsigned char a = static_cast<unsigned char>(raw[i + 1]);
            const unsigned char b = static_cast<unsigned char>(raw[i + 2]);
            int value = -1;
            const int high = hex_digit_value(a), low = hex_digit_value(b);
            if (a == '+') value = low;
            else if (high >= 0 && low >= 0) value = high * 16 + low;
            if (value >= 0) {
                out.push_back(static_cast<char>(value));
                i += 3;
                continue;
            }
        }
        out.push_back(raw[i]);
        ++i;
    }
    return out;
}

std::optional<ContentToken> next_content_token(std::string_view b, std::size_t i) {
    // Whitespace and comments may alternate any number of times; a comment's end-of-line byte is
    // taken as whitespace on the next pass.
    while (i < b.size()) {
        const unsigned char c = static_cast<unsigned char>(b[i]);
        if (is_pdf_whitespace(c)) {
            ++i;
        } else if (c == '%') {
            i = skip_comment(b, i);
        } else {
            break;
        }
    }
    if (i >= b.size()) return std::nullopt;
    ContentToken t;
    t.start = i;
    const unsigned char c = static_cast<unsigned char>(b[i]);
    switch (c) {
        case '(':
            t.kind = ContentTokenKind::Other;
            t.end = literal_string_end(b, i);
            return t;
        // A closing delimiter or a brace becomes a one-byte Other token, so every call moves the
        // position forward.
        case ')': case '>': case '{': case '}':
            t.kind = ContentTokenKind::Other;
            t.end = i + 1;
            return t;
        // The name runs from after the solidus to the next whitespace or delimiter, so "/F1 12 Tf"
        // gives raw "F1". Only a name containing '#' pays for a decoded copy, which text() then
        // returns.
        case '/': {
            const std::size_t end = regular_run_end(b, i + 1);
            t.kind = ContentTokenKind::Name;
            t.raw = b.substr(i + 1, end - i - 1);
            if (t.raw.find('#') != std::string_view::npos) {
                t.decoded = decode_pdf_name(t.raw);
                t.escaped = true;
            }
            t.end = end;
            return t;
        }
        // A '<' followed by another '<' is returned as a one-byte token; otherwise the token runs
        // through the first '>', as for "<48656C>", or to the end when no '>' follows.
        case '<': {
            t.kind = ContentTokenKind::Other;
            if (i + 1 < b.size() && b[i + 1] == '<') {
                t.end = i + 1;
                return t;
            }
            const std::size_t close = b.find('>', i + 1);
            t.end = close == std::string_view::npos ? b.size() : close + 1;
            return t;
        }
        case '[':
            t.kind = ContentTokenKind::OpenArray;
            t.end = i + 1;
            return t;
        case ']':
            t.kind = ContentTokenKind::CloseArray;
            t.end = i + 1;
            return t;
        // Every delimiter has its own case above, so this byte is regular and the bare token
        // (number, operator or keyword) is at least one byte long.
        default: {
            const std::size_t end = regular_run_end(b, i);
            t.kind = ContentTokenKind::Bare;
            t.raw = b.substr(i, end - i);
            t.end = end;
            return t;
        }
    }
}

// Both the abbreviated and full names match, compared exactly and case-sensitively.
bool is_lzw_filter(std::string_view name) { return name == "LZW" || name == "LZWDecode"; }

bool is_pdfa2_inline_filter(std::string_view name) {
    static constexpr std::array<std::string_view, 12> kFilters = {
        "AHx", "A85", "Fl", "RL", "CCF", "DCT", "ASCIIHexDecode", "ASCII85Decode", "FlateDecode",
        "RunLengthDecode", "CCITTFaxDecode", "DCTDecode"};
    return std::find(kFilters.begin(), kFilters.end(), name) != kFilters.end();
}

// An "EI" counts only with whitespace, a delimiter or the buffer's edge on both sides. The bytes
// "EI" inside data such as "xEIy" are passed over and the search resumes one byte later, while for
// data "ab EI Q" the result is just past that EI.
std::size_t find_inline_image_end(std::string_view b, std::size_t data_start) {
    std::size_t pos = data_start;
    while (pos < b.size()) {
        const std::size_t e = b.find("EI", pos);
        if (e == std::string_view::npos) break;
        const bool before_ok = e == 0 || is_pdf_delimiter_or_whitespace(static_cast<unsigned char>(b[e - 1]));
        const bool after_ok = e + 2 >= b.size() || is_pdf_delimiter_or_whitespace(static_cast<unsigned char>(b[e + 2]));
        if (before_ok && after_ok) return e + 2;
        pos = e + 1;
    }
    return b.size();
}

InlineImageTokenization tokenize_inline_images(std::string_view b) {
    InlineImageTokenization out;
    out.input = b;
    // An inline image begins at a bare BI token: content without those bytes has none.
    if (b.find("BI") == std::string_view::npos) return out;
    std::string rewritten;
    bool changed = false;
    std::size_t copy_point = 0;
    // Only a BI outside every array starts an image, since one inside "[...]" is an operand; a ']'
    // with no open '[' leaves the count at zero rather than wrapping it.
    std::size_t array_depth = 0;
    std::size_t pos = 0;
    while (auto tok = next_content_token(b, pos)) {
        pos = tok->end;
        if (tok->kind == ContentTokenKind::OpenArray) {
            ++array_depth;
            continue;
        }
        if (tok->kind == ContentTokenKind::CloseArray) {
            if (array_depth > 0) --array_depth;
            continue;
        }
        if (tok->kind != ContentTokenKind::Bare || tok->raw != "BI" || array_depth != 0) continue;

        const std::size_t bi_start = tok->start;
        InlineImage image;
        image.dictionary_start = tok->end;
        // expect records which dictionary key was just read so the following value is taken for
        // that key; most other tokens reset it.
        enum class Expect { Nothing, Filter, Interpolate, Intent, ColorSpace } expect = Expect::Nothing;
        // Nonzero while inside a Filter array: every name read there is checked as a filter, and
        // nested arrays are counted so that only the outer ']' ends it.
        std::size_t filter_array_depth = 0;
        std::optional<std::size_t> id_end;
        while (auto t = next_content_token(b, pos)) {
            // pos advances through the dictionary; the ID token ends it, and its end is where the
            // image data begins.
            pos = t->end;
            if (t->kind == ContentTokenKind::Bare && t->raw == "ID") {
                image.dictionary_end = t->start;
                id_end = t->end;
                break;
            }
            switch (t->kind) {
                case ContentTokenKind::Name:
                    if (expect == Expect::Filter || filter_array_depth > 0) {
                        if (is_lzw_filter(t->text())) image.has_lzw = true;
                        if (!is_pdfa2_inline_filter(t->text())) image.has_invalid_pdfa2_filter = true;
                        if (filter_array_depth == 0) expect = Expect::Nothing;
                    } else if (expect == Expect::ColorSpace) {
                        image.color_space = std::string(t->text());
                        expect = Expect::Nothing;
                    } else if (expect == Expect::Intent) {
                        image.rendering_intent = std::string(t->text());
                        expect = Expect::Nothing;
                    } else if (expect == Expect::Interpolate) {
                        expect = Expect::Nothing;
                    } else {
                        const std::string_view k = t->text();
                        if (k == "F" || k == "Filter") expect = Expect::Filter;
                        else if (k == "I" || k == "Interpolate") expect = Expect::Interpolate;
                        else if (k == "Intent") expect = Expect::Intent;
                        else if (k == "CS" || k == "ColorSpace") expect = Expect::ColorSpace;
                        else expect = Expect::Nothing;
                    }
                    break;
                case ContentTokenKind::OpenArray:
                    if (filter_array_depth > 0) {
                        ++filter_array_depth;
                    } else if (expect == Expect::Filter) {
                        filter_array_depth = 1;
                        expect = Expect::Nothing;
                    } else {
                        expect = Expect::Nothing;
                    }
                    break;
                case ContentTokenKind::CloseArray:
                    if (filter_array_depth > 0) --filter_array_depth;
                    else expect = Expect::Nothing;
                    break;
                case ContentTokenKind::Bare:
                    // Only the bare value true sets the flag: "/I true" counts, "/I false" does
                    // not.
                    if (expect == Expect::Interpolate && t->raw == "true") image.has_interpolate = true;
                    expect = Expect::Nothing;
                    break;
                case ContentTokenKind::Other:
                    expect = Expect::Nothing;
                    break;
            }
        }
        if (!id_end) break;  // no ID: the rest is copied unchanged
        // The bytes from the last copy point up to BI are kept, the span from BI through its EI
        // becomes " BI ", and scanning resumes after EI: "q BI /W 1 ID xx EI Q" gives "q  BI  Q".
        const std::size_t image_end = find_inline_image_end(b, *id_end);
        rewritten.append(b.substr(copy_point, bi_start - copy_point));
        rewritten.append(" BI ");
        copy_point = image_end;
        changed = true;
        out.images.push_back(std::move(image));
        pos = image_end;
    }
    // rewritten is set only when at least one image was cut out, so otherwise ordinary_content()
    // views the input with no copy; min guards a copy point already at the end of the input.
    if (changed) {
        rewritten.append(b.substr(std::min(copy_point, b.size())));
        out.rewritten = std::move(rewritten);
    }
    return out;
}

std::string_view normalize_digit_suffixed_operators(std::string_view b, std::string& storage) {
    // The find calls only filter quickly; the token loop decides, so a name "/d0x" or a string
    // "(d1)" is never rewritten.
    if (b.find("d0") == std::string_view::npos && b.find("d1") == std::string_view::npos) return b;
    std::size_t copy_point = 0;
    bool changed = false;
    std::size_t pos = 0;
    while (auto tok = next_content_token(b, pos)) {
        pos = tok->end;
        if (tok->kind == ContentTokenKind::Bare && (tok->raw == "d0" || tok->raw == "d1")) {
            // storage is cleared only once the first bare d0 or d1 is found, so on the unchanged
            // path its earlier contents stay as they were.
            if (!changed) {
                storage.clear();
                storage.reserve(b.size());
                changed = true;
            }
            // Each match keeps the bytes since the previous match and replaces the two-byte
            // operator with one 'n': "0 0 d0 q" becomes "0 0 n q".
            storage.append(b.substr(copy_point, tok->start - copy_point));
            storage.push_back('n');
            copy_point = tok->end;
        }
    }
    if (!changed) return b;
    storage.append(b.substr(copy_point));
    return storage;
}

bool is_pdf_1_4_operator(std::string_view op) {
    // Sorted by bytes, searched by halving.
    static constexpr std::array<std::string_view, 73> kOperators = {
        "\"", "'", "B", "B*", "BDC", "BI", "BMC", "BT", "BX", "CS", "DP", "Do", "EI", "EMC", "ET", "EX", "F",
        "G", "ID", "J", "K", "M", "MP", "Q", "RG", "S", "SC", "SCN", "T*", "TD", "TJ", "TL", "Tc", "Td",
        "Tf", "Tj", "Tm", "Tr", "Ts", "Tw", "Tz", "W", "W*", "b", "b*", "c", "cm", "cs", "d", "d0", "d1",
        "f", "f*", "g", "gs", "h", "i", "j", "k", "l", "m", "n", "q", "re", "rg", "ri", "s", "sc", "scn",
        "sh", "v", "w", "y"};
    // Compilation fails if an added entry breaks the byte order that binary_search needs.
    static_assert(std::ranges::is_sorted(kOperators));
    return std::binary_search(kOperators.begin(), kOperators.end(), op);
}

// Exact, case-sensitive comparison with the four intent names.
bool is_standard_rendering_intent(std::string_view intent) {
    return intent == "Perceptual" || intent == "Saturation" || intent == "RelativeColorimetric" ||
           intent == "AbsoluteColorimetric";
}

}  // namespace vantle::content
