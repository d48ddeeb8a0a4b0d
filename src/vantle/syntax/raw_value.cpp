/*
 * Parses PDF object syntax from a byte range into RawValue trees, and frees those trees, without
 * recursion in either direction. RawParser moves `position` forward through bytes up to `limit`;
 * parse_value drives an explicit stack of open arrays and dictionaries and hands each token to
 * parse_scalar_or_open and the per-type parsers. Each value and dictionary key counts against
 * maximum_nodes, and each open container counts against maximum_depth. Findings are gathered
 * locally and copied to the caller only when the whole value parses. keep_nested and
 * kept_top_level_key decide which parsed children are stored.
 */
#include "vantle/syntax/raw_value.hpp"

#include <charconv>
#include <limits>

#include "vantle/syntax/value_findings.hpp"
#include "vantle/syntax/value_limits.hpp"

namespace vantle::syntax {

// Returns 0 to 15 for a hex digit in either case (for example 'b' gives 11), or -1 for any other
// byte; names and hex strings both decode through it.
int hex_digit_value(unsigned char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

namespace {

bool is_container(const RawValue& v) {
    return v.kind() == RawValue::Kind::Array || v.kind() == RawValue::Kind::Dictionary;
}

// Moves the nested containers of `v` onto `pending` and empties `v`.
void detach_children(RawValue& v, std::vector<RawValue>& pending) {
    // Only container children are moved out; scalars are cleared in place because freeing them
    // cannot recurse.
    if (auto* a = std::get_if<RawArray>(&v.value)) {
        for (auto& e : *a)
            if (is_container(e)) pending.push_back(std::move(e));
        a->clear();
    } else if (auto* d = std::get_if<RawDictionary>(&v.value)) {
        for (auto& entry : *d)
            if (is_container(entry.second)) pending.push_back(std::move(entry.second));
        d->clear();
    }
}

}  // namespace

// Default destruction would recurse once per nesting level, so a deeply nested value could exhaust
// the call stack. Nested containers are instead moved to a heap vector and emptied before they
// die. A popped value has lost its container children, so its own destructor sees no nesting and
// returns early.
RawValue::~RawValue() {
    if (!is_container(*this)) return;
    // A container whose children are all scalars is left to default destruction, with no vector
    // allocated.
    bool nested = false;
    if (const auto* a = as_array()) {
        for (const auto& e : *a) nested = nested || is_container(e);
    } else {
        for (const auto& entry : *as_dictionary()) nested = nested || is_container(entry.second);
    }
    if (!nested) return;
    std::vector<RawValue> pending;
    detach_children(*this, pending);
    while (!pending.empty()) {
        RawValue v = std::move(pending.back());
        pending.pop_back();
        detach_children(v, pending);
    }
}

// Searches from the back, so with a repeated key the last entry wins: in << /A 1 /A 2 >>, get("A")
// returns the 2.
const RawValue* RawValue::get(std::string_view key) const {
    const auto* dict = as_dictionary();
    if (!dict) return nullptr;
    for (auto it = dict->rbegin(); it != dict->rend(); ++it)
        if (it->first == key) return &it->second;
    return nullptr;
}

std::optional<RawInteger> RawValue::integer_entry(std::string_view key) const {
    const RawValue* v = get(key);
    if (!v) return std::nullopt;
    // A present entry of another kind, such as a real or a reference, also gives nullopt.
    if (const auto* i = v->as_integer()) return *i;
    return std::nullopt;
}

bool RawValue::name_entry_is(std::string_view key, std::string_view name) const {
    const RawValue* v = get(key);
    const RawName* n = v ? v->as_name() : nullptr;
    return n && n->bytes == name;
}

// `limit` is clamped to the byte count, so every read stops at whichever of the two is smaller.
RawParser::RawParser(std::string_view b, std::size_t pos, std::size_t depth, std::size_t max_nodes, std::size_t lim)
    : bytes(b), position(pos), maximum_depth(depth), maximum_nodes(max_nodes), limit(lim < b.size() ? lim : b.size()) {}

// A comment is skipped up to, but not including, its end-of-line byte; the next pass then meets
// that byte.
void RawParser::skip_space_and_comments() {
    while (position < limit) {
        const auto c = static_cast<unsigned char>(bytes[position]);
        if (is_white_space(c)) {
            ++position;
        } else if (c == '%') {
            while (position < limit && !is_eol_byte(static_cast<unsigned char>(bytes[position]))) ++position;
        } else {
            break;
        }
    }
}

// The count grows even when it fails. With maximum_nodes 3, the fourth call returns false.
bool RawParser::count_node() {
    ++nodes;
    return nodes <= maximum_nodes;
}

// The keyword must end at `limit` or before a non-regular byte, so "R" matches in "R>>" but not in
// "Rx". On a miss the position is restored, including any white space skipped, so the caller can
// read the bytes again.
bool RawParser::consume_keyword(std::string_view keyword) {
    const std::size_t saved = position;
    skip_space_and_comments();
    if (limit - position >= keyword.size() && bytes.substr(position, keyword.size()) == keyword) {
        const std::size_t after = position + keyword.size();
        if (after >= limit || !is_regular(static_cast<unsigned char>(bytes[after]))) {
            position = after;
            return true;
        }
    }
    position = saved;
    return false;
}

// The bytes before the first '#' are copied in one step. "#XX" with two hex digits becomes one
// byte ("/A#20B" reads as "A B"), and a '#' without them is kept as is.
std::optional<RawValue> RawParser::parse_name() {
    if (peek() != '/') return std::nullopt;
    ++position;
    RawName name;
    // The bytes before any escape are taken at once.
    const std::size_t start = position;
    while (!at_end() && is_regular(peek()) && peek() != '#') ++position;
    name.bytes.assign(bytes.data() + start, position - start);
    while (!at_end()) {
        const unsigned char c = peek();
        if (!is_regular(c)) break;
        if (c == '#' && hex_digit_value(peek(1)) >= 0 && hex_digit_value(peek(2)) >= 0) {
            name.bytes.push_back(static_cast<char>(hex_digit_value(peek(1)) * 16 + hex_digit_value(peek(2))));
            position += 3;
            continue;
        }
        name.bytes.push_back(static_cast<char>(c));
        ++position;
    }
    return RawValue{std::move(name)};
}

// White space inside is ignored. A non-hex byte still counts in hex_count, is read as 0 and clears
// contains_only_hex. An odd digit count pads the last nibble with zero: "<ABC>" gives 0xAB 0xC0
// with hex_count 3. A string that reaches `limit` unclosed gives nullopt.
std::optional<RawValue> RawParser::parse_hex_string() {
    if (peek() != '<') return std::nullopt;
    ++position;
    RawString s;
    s.is_hex = true;
    int pending = -1;
    while (true) {
        if (at_end()) return std::nullopt;
        const unsigned char c = peek();
        ++position;
        if (c == '>') break;
        if (is_white_space(c)) continue;
        ++s.hex_count;
        int d = hex_digit_value(c);
        if (d < 0) {
            s.contains_only_hex = false;
            d = 0;
        }
        if (pending < 0) {
            pending = d;
        } else {
            s.bytes.push_back(static_cast<char>(pending * 16 + d));
            pending = -1;
        }
    }
    if (pending >= 0) s.bytes.push_back(static_cast<char>(pending * 16));
    s.decoded_length = s.bytes.size();
    return RawValue{std::move(s)};
}

// Balanced unescaped parentheses are kept as content and tracked by `depth`; the string ends at
// the ')' that brings depth to zero. A backslash before an end of line joins the lines. An unknown
// escape keeps its byte ("\q" gives 'q'). An unclosed string gives nullopt.
std::optional<RawValue> RawParser::parse_literal_string() {
    if (peek() != '(') return std::nullopt;
    ++position;
    RawString s;
    std::size_t depth = 1;
    while (true) {
        if (at_end()) return std::nullopt;
        unsigned char c = peek();
        ++position;
        if (c == '(') {
            ++depth;
        } else if (c == ')') {
            if (--depth == 0) break;
        } else if (c == '\\') {
            if (at_end()) return std::nullopt;
            c = peek();
            ++position;
            switch (c) {
                case 'n': s.bytes.push_back('\n'); break;
                case 'r': s.bytes.push_back('\r'); break;
                case 't': s.bytes.push_back('\t'); break;
                case 'b': s.bytes.push_back('\b'); break;
                case 'f': s.bytes.push_back('\f'); break;
                case '\r':
                    if (peek() == '\n' && !at_end()) ++position;
                    break;
                case '\n': break;
                default:
                    // Up to three octal digits are read and masked to one byte: "\777" is 511,
                    // stored as 0xFF.
                    if (c >= '0' && c <= '7') {
                        int v = c - '0';
                        for (int i = 0; i < 2 && !at_end() && peek() >= '0' && peek() <= '7'; ++i) {
                            v = v * 8 + (peek() - '0');
                            ++position;
                        }
                        s.bytes.push_back(static_cast<char>(v & 0xFF));
                    } else {
                        s.bytes.push_back(static_cast<char>(c));
                    }
            }
            continue;
        } else if (c == '\r') {
            // An unescaped end of line reads as a single line feed.
            if (!at_end() && peek() == '\n') ++position;
            s.bytes.push_back('\n');
            continue;
        }
        s.bytes.push_back(static_cast<char>(c));
    }
    s.decoded_length = s.bytes.size();
    return RawValue{std::move(s)};
}

namespace {

// Accumulates decimal digits, saturating at the integer type's maximum.
RawInteger accumulate_digits(std::string_view digits) {
    // Up to 18 digits fit 64 bits: no overflow test (a 128-bit division per digit) needed.
    if (digits.size() <= 18) {
        std::uint64_t v = 0;
        for (const char ch : digits) v = v * 10 + static_cast<std::uint64_t>(ch - '0');
        return static_cast<RawInteger>(v);
    }
    // Above 18 digits, each step checks before multiplying that v*10+d cannot pass kRawIntegerMax;
    // if it would, the whole number saturates to that maximum.
    constexpr RawInteger kLimit = kRawIntegerMax / 10;
    constexpr int kLastDigit = static_cast<int>(kRawIntegerMax % 10);
    RawInteger v = 0;
    for (const char ch : digits) {
        const int d = ch - '0';
        if (v > kLimit || (v == kLimit && d > kLastDigit)) return kRawIntegerMax;
        v = v * 10 + d;
    }
    return v;
}

// Negative numbers become 0, so a reference number never wraps around to a huge unsigned value.
std::uint64_t saturate_u64(RawInteger v) {
    if (v < 0) return 0;
    if (v > static_cast<RawInteger>(std::numeric_limits<std::uint64_t>::max()))
        return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(v);
}

}  // namespace

// Reads an optional sign, digits and at most one dot. "+.5" is a real, and in "1.2.3" the second
// dot ends the token at "1.2".
std::optional<RawValue> RawParser::parse_number() {
    const std::size_t start = position;
    bool negative = false;
    bool has_sign = false;
    if (peek() == '+' || peek() == '-') {
        negative = peek() == '-';
        has_sign = true;
        ++position;
    }
    const std::size_t digits_start = position;
    bool has_dot = false;
    bool has_digit = false;
    bool nonzero_before_dot = false;
    while (!at_end()) {
        const unsigned char c = peek();
        if (is_digit(c)) {
            has_digit = true;
            if (!has_dot && c != '0') nonzero_before_dot = true;
        } else if (c == '.' && !has_dot) {
            has_dot = true;
        } else {
            break;
        }
        ++position;
    }
    if (!has_digit) {
        // A lone sign or dot: skip the rest of the token.
        while (!at_end() && is_regular(peek())) ++position;
        // Makes sure at least one byte is consumed, so the caller's loop always moves forward.
        if (position == start) ++position;
        return RawValue{RawOther{}};
    }
    const std::string_view token = bytes.substr(digits_start, position - digits_start);
    if (has_dot) {
        double v = 0;
        const auto res = std::from_chars(token.data(), token.data() + token.size(), v, std::chars_format::fixed);
        // An out-of-range real becomes infinity when a nonzero digit comes before the dot.
        // Otherwise it becomes the smallest denormal, so a tiny value is not read as zero.
        if (res.ec == std::errc::result_out_of_range) {
            v = nonzero_before_dot ? std::numeric_limits<double>::infinity()
                                   : std::numeric_limits<double>::denorm_min();
        }
        return RawValue{negative ? -v : v};
    }
    const RawInteger magnitude = accumulate_digits(token);
    // Only unsigned integers start a reference: "12 0 R" gives RawReference{12, 0}. A second
    // number followed by '.', '+' or '-' (as in "1 2.5") is not a generation. Without a bounded R,
    // the position goes back to just after the first number, so "1 2" gives 1, and 2 is read next.
    if (!has_sign) {
        // N G R: two unsigned integers followed by the keyword R.
        const std::size_t after_first = position;
        skip_space_and_comments();
        const std::size_t second_start = position;
        while (!at_end() && is_digit(peek())) ++position;
        if (position > second_start && (at_end() || !(peek() == '.' || peek() == '+' || peek() == '-'))) {
            const RawInteger generation = accumulate_digits(bytes.substr(second_start, position - second_start));
            if (consume_keyword("R")) return RawValue{RawReference{saturate_u64(magnitude), saturate_u64(generation)}};
        }
        position = after_first;
    }
    return RawValue{negative ? -magnitude : magnitude};
}

// For "<<" and "[" an empty container is returned with `opened` set, and parse_value's loop fills
// it. Other tokens are parsed whole.
std::optional<RawValue> RawParser::parse_scalar_or_open(bool& opened) {
    opened = false;
    const unsigned char c = peek();
    if (c == '/') return parse_name();
    if (c == '(') return parse_literal_string();
    if (c == '<') {
        if (peek(1) == '<' && position + 1 < limit) {
            position += 2;
            opened = true;
            return RawValue{RawDictionary{}};
        }
        return parse_hex_string();
    }
    if (c == '[') {
        ++position;
        opened = true;
        return RawValue{RawArray{}};
    }
    if (is_digit(c) || c == '+' || c == '-' || c == '.') return parse_number();
    // Any regular word other than true, false or null (for example "R" or "endobj" met in value
    // position) becomes RawOther.
    if (is_regular(c)) {
        const std::size_t start = position;
        while (!at_end() && is_regular(peek())) ++position;
        const std::string_view word = bytes.substr(start, position - start);
        if (word == "true") return RawValue{true};
        if (word == "false") return RawValue{false};
        if (word == "null") return RawValue{std::monostate{}};
        return RawValue{RawOther{}};
    }
    // A stray delimiter: skipped over as one unknown value.
    ++position;
    return RawValue{RawOther{}};
}

std::optional<RawValue> RawParser::parse_value() {
    // The node budget starts again for each top-level value.
    nodes = 0;
    struct Frame {
        RawValue container;
        std::optional<std::string> key;
        std::size_t size = 0;      // elements or entries placed
        std::size_t non_null = 0;  // dictionary values other than null
    };
    std::vector<Frame> stack;
    RawValueFindings found;  // handed over only when the whole value parses
    // Findings go to the caller only on success, so a failed parse leaves the caller's findings
    // untouched.
    const auto finish = [&](RawValue&& v) -> std::optional<RawValue> {
        if (findings) *findings = found;
        return std::move(v);
    };
    while (true) {
        skip_space_and_comments();
        // Running out of bytes inside an open container fails the whole value.
        if (at_end()) return std::nullopt;
        std::optional<RawValue> done;
        if (!stack.empty()) {
            Frame& top = stack.back();
            if (top.container.kind() == RawValue::Kind::Array) {
                if (peek() == ']') {
                    ++position;
                    if (findings) record_array_size(top.size, found);
                    done = std::move(top.container);
                    stack.pop_back();
                }
            } else if (!top.key) {
                if (peek() == '>' && peek(1) == '>' && position + 1 < limit) {
                    position += 2;
                    if (findings) record_dictionary_size(top.non_null, found);
                    done = std::move(top.container);
                    stack.pop_back();
                } else {
                    auto key = parse_name();
                    // Each key is a node. A dictionary where a key is expected but not a name (for
                    // example "<< 1 2 >>") fails.
                    if (!key || !count_node()) return std::nullopt;
                    top.key = std::move(std::get<RawName>(key->value).bytes);
                    if (findings) record_name_length(top.key->size(), found);
                    continue;
                }
            } else if (peek() == '>' && peek(1) == '>') {
                return std::nullopt;  // a key without a value
            }
        }
        if (!done) {
            bool opened = false;
            auto v = parse_scalar_or_open(opened);
            if (!v || !count_node()) return std::nullopt;
            if (opened) {
                // The depth is checked before each push. With maximum_depth 2, "[[[" fails on the
                // third bracket.
                if (stack.size() >= maximum_depth) return std::nullopt;
                stack.emplace_back(std::move(*v));
                continue;
            }
            if (findings) record_scalar_findings(*v, found);
            done = std::move(v);
        }
        // A value completed with no container open is the result.
        if (stack.empty()) return finish(std::move(*done));
        Frame& parent = stack.back();
        // `size` counts every child, even those not stored, so the size findings reflect the
        // source bytes.
        ++parent.size;
        const bool top = stack.size() == 1;
        if (auto* arr = std::get_if<RawArray>(&parent.container.value)) {
            // Elements of the outermost array are always stored. Deeper ones are stored only with
            // keep_nested.
            if (keep_nested || top) arr->push_back(std::move(*done));
        } else {
            // Null values do not count toward the dictionary size finding.
            if (done->kind() != RawValue::Kind::Null) ++parent.non_null;
            // In the outermost dictionary, every entry is kept when kept_top_level_key is unset;
            // otherwise only that one key is kept. Deeper entries follow keep_nested.
            const bool kept = top ? !kept_top_level_key || *parent.key == *kept_top_level_key : keep_nested;
            if (kept) std::get<RawDictionary>(parent.container.value).emplace_back(std::move(*parent.key), std::move(*done));
            parent.key.reset();
        }
    }
}

std::optional<RawValue> RawParser::parse_array() {
    skip_space_and_comments();
    // The opening token is checked first, so a value of another kind gives nullopt rather than
    // being parsed.
    if (peek() != '[' || at_end()) return std::nullopt;
    return parse_value();
}

std::optional<RawValue> RawParser::parse_dictionary() {
    skip_space_and_comments();
    // Both '<' bytes must lie before `limit`, so a hex string is never taken for a dictionary.
    if (peek() != '<' || peek(1) != '<' || position + 1 >= limit) return std::nullopt;
    return parse_value();
}

}  // namespace vantle::syntax
