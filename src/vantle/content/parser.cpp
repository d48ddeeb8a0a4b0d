#include "vantle/content/parser.hpp"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

#include "vantle/content/tokenizer.hpp"

namespace vantle::content {
namespace {

// Objects kept per operation before array elements that no operator reads are dropped.
constexpr std::size_t kRetainedObjectBudget = 1u << 16;
// Top-level operands kept at the end of an over-long operand list (the first is kept too).
constexpr std::size_t kRetainedTailOperands = 64;

// Appends the bytes of the literal string at b[i] == '(' to `out` and steps past it.
void decode_literal(std::string_view b, std::size_t& i, std::string& out) {
    std::size_t depth = 1;
    ++i;
    while (i < b.size()) {
        // Runs without escapes, parentheses or carriage returns are copied whole.
        std::size_t run = i;
        while (run < b.size()) {
            const char c = b[run];
            if (c == '\\' || c == '(' || c == ')' || c == '\r') break;
            ++run;
        }
        out.append(b.data() + i, run - i);
        i = run;
        if (i >= b.size()) break;
        const unsigned char c = static_cast<unsigned char>(b[i]);
        if (c == '\\') {
            ++i;
            if (i >= b.size()) break;
            const unsigned char e = static_cast<unsigned char>(b[i]);
            switch (e) {
                case 'n': out.push_back('\n'); ++i; break;
                case 'r': out.push_back('\r'); ++i; break;
                case 't': out.push_back('\t'); ++i; break;
                case 'b': out.push_back('\b'); ++i; break;
                case 'f': out.push_back('\f'); ++i; break;
                case '\r':
                    ++i;
                    if (i < b.size() && b[i] == '\n') ++i;
                    break;
                case '\n': ++i; break;
                default:
                    if (e >= '0' && e <= '7') {
                        unsigned value = 0;
                        for (int k = 0; k < 3 && i < b.size() && b[i] >= '0' && b[i] <= '7'; ++k, ++i)
                            value = value * 8 + static_cast<unsigned>(b[i] - '0');
                        out.push_back(static_cast<char>(value & 0xFF));
                    } else {
                        out.push_back(static_cast<char>(e));
                        ++i;
                    }
            }
            continue;
        }
        if (c == '(') {
            ++depth;
        } else if (c == ')') {
            if (--depth == 0) {
                ++i;
                return;
            }
        } else {  // '\r'
            out.push_back('\n');
            ++i;
            if (i < b.size() && b[i] == '\n') ++i;
            continue;
        }
        out.push_back(static_cast<char>(c));
        ++i;
    }
}

// "<XY>" at b[i]: appends the byte and steps past it. False, with nothing read, for any other
// spelling.
bool decode_one_byte_hex(std::string_view b, std::size_t& i, std::string& out) {
    const int value = one_byte_hex_value(b, i);
    if (value < 0) return false;
    out.push_back(static_cast<char>(value));
    i += 4;
    return true;
}

// Appends the bytes of the hexadecimal string at b[i] == '<' to `out` and steps past it.
void decode_hex(std::string_view b, std::size_t& i, std::string& out) {
    if (decode_one_byte_hex(b, i, out)) return;
    ++i;
    int high = -1;
    while (i < b.size() && b[i] != '>') {
        // Pairs of digits, the usual spelling, go two at a time.
        while (high < 0 && i + 1 < b.size()) {
            const int h = hex_digit_value(static_cast<unsigned char>(b[i]));
            const int l = hex_digit_value(static_cast<unsigned char>(b[i + 1]));
            if ((h | l) < 0) break;
            out.push_back(static_cast<char>(h * 16 + l));
            i += 2;
        }
        if (i >= b.size() || b[i] == '>') break;
        const int v = hex_digit_value(static_cast<unsigned char>(b[i]));
        ++i;
        if (v < 0) continue;
        if (high < 0) {
            high = v;
        } else {
            out.push_back(static_cast<char>(high * 16 + v));
            high = -1;
        }
    }
    if (high >= 0) out.push_back(static_cast<char>(high * 16));
    if (i < b.size()) ++i;
}

struct Number {
    bool is_integer = false;
    std::int64_t integer = 0;
    double real = 0;
};

constexpr double kExactPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                        1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// A bare token as a number, or nothing when it is not one. One pass reads the spelling and the
// digits' value together.
std::optional<Number> parse_number(std::string_view t) {
    std::size_t i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) {
        negative = t[i] == '-';
        ++i;
    }
    bool digits = false, point = false, overflow = false;
    std::uint64_t value = 0;  // the digits read as one integer, point ignored, until it overflows
    std::size_t fraction_digits = 0;
    for (std::size_t k = i; k < t.size(); ++k) {
        const char c = t[k];
        if (c >= '0' && c <= '9') {
            digits = true;
            const unsigned d = static_cast<unsigned>(c - '0');
            if (!overflow) {
                if (value > (std::numeric_limits<std::uint64_t>::max() - d) / 10) overflow = true;
                else value = value * 10 + d;
            }
            if (point) ++fraction_digits;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            return std::nullopt;
        }
    }
    if (!digits) return std::nullopt;
    if (!point) {
        // An integer too large for 64 bits stays an integer: it saturates, so it still reads as
        // out of the integer range (a real would pass the PDF/A-2/3 real range).
        const std::uint64_t max_mag = negative ? std::uint64_t(1) << 63 : std::uint64_t(std::numeric_limits<std::int64_t>::max());
        Number n;
        n.is_integer = true;
        if (overflow || value > max_mag)
            n.integer = negative ? std::numeric_limits<std::int64_t>::min() : std::numeric_limits<std::int64_t>::max();
        else
            n.integer = negative ? static_cast<std::int64_t>(0 - value) : static_cast<std::int64_t>(value);
        return n;
    }
    // Digits that fit a double exactly over an exact power of ten: one correctly rounded
    // division gives the same double as a full decimal conversion.
    if (!overflow && value <= (std::uint64_t(1) << 53) && fraction_digits <= 22) {
        const double magnitude = static_cast<double>(value) / kExactPowersOfTen[fraction_digits];
        return Number{false, 0, negative ? -magnitude : magnitude};
    }
    std::string_view body = t;
    if (!body.empty() && body.front() == '+') body.remove_prefix(1);
    double real = 0;
    auto res = std::from_chars(body.data(), body.data() + body.size(), real, std::chars_format::fixed);
    if (res.ec == std::errc::result_out_of_range) {
        // Too many digits to the left of the point: an infinite magnitude; to the right: zero.
        bool large = false;
        for (char ch : body) {
            if (ch == '.') break;
            if (ch >= '1' && ch <= '9') large = true;
        }
        real = large ? (negative ? -HUGE_VAL : HUGE_VAL) : (negative ? -0.0 : 0.0);
    } else if (res.ec != std::errc()) {
        return std::nullopt;
    }
    return Number{false, 0, real};
}

bool is_regular(unsigned char c) { return !is_pdf_delimiter_or_whitespace(c); }

// A number too small for any operand finding: an optional sign, then digits with at most one
// point, at least one digit, and at most 4 digits before the point of a real (below 10000) or 9
// digits in an integer (below 2^31). parse_number reads exactly these spellings as numbers.
bool is_plain_small_number(std::string_view t) {
    std::size_t i = (!t.empty() && (t[0] == '+' || t[0] == '-')) ? 1 : 0;
    std::size_t digits = 0, whole_digits = 0;
    bool point = false;
    for (; i < t.size(); ++i) {
        const char c = t[i];
        if (c >= '0' && c <= '9') {
            ++digits;
            if (!point) ++whole_digits;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            return false;
        }
    }
    if (digits == 0) return false;
    return point ? whole_digits <= 4 : digits <= 9;
}

}  // namespace

ContentParser::Step ContentParser::next(ContentOperation& out) {
    out.op.clear();
    out.operands.clear();
    out.operand_count = 0;
    out.findings.clear();
    frames_.clear();
    shown_.clear();
    std::size_t retained = 0;
    const std::string_view b = bytes_;
    using Kind = Frame::Kind;

    // A new top-level operand.
    // (When the list grows past 1 + 2 x the tail, it is cut back to the first and the last
    // kRetainedTailOperands, the new one included.)
    const auto top_level = [&]() -> ContentOperand& {
        ++out.operand_count;
        if (out.operands.size() >= 1 + 2 * kRetainedTailOperands)
            out.operands.erase(out.operands.begin() + 1, out.operands.end() - (kRetainedTailOperands - 1));
        return out.operands.emplace_back();
    };
    // Whether an element goes into the open array, counting it: past the budget only what text
    // showing could read is kept (a string or an array with something in it).
    const auto keep_in_array = [&](bool showable) {
        if (retained > kRetainedObjectBudget && !showable) return false;
        ++retained;
        return true;
    };
    // Places a finished object into the open container (never at the top level).
    const auto place_object = [&](pdf::ObjectPtr obj) {
        Frame& f = frames_.back();
        if (f.kind == Kind::ShownArray) {
            const bool showable = obj->is_array() && !obj->as_array()->empty();
            if (keep_in_array(showable)) ++f.kept;
            return;
        }
        if (f.kind == Kind::Array) {
            const bool showable = (obj->is_string() && !obj->as_string()->empty()) ||
                                  (obj->is_array() && !obj->as_array()->empty());
            if (!keep_in_array(showable)) return;
        } else {
            ++retained;
        }
        f.items.push_back(std::move(obj));
    };
    // A scalar other than a string: by value at the top level, counted in a shown array, built
    // as an object elsewhere.
    const auto place_scalar = [&](pdf::ObjectType type, const auto& make, const auto& fill) {
        if (frames_.empty()) {
            ContentOperand& o = top_level();
            o.type = type;
            fill(o);
        } else if (frames_.back().kind == Kind::ShownArray) {
            if (keep_in_array(false)) ++frames_.back().kept;
        } else {
            place_object(make());
        }
    };
    const auto place_number = [&](const Number& n) {
        // The finding functions are called only for values past the limits (a rare event).
        if (n.is_integer) {
            if (n.integer < std::numeric_limits<std::int32_t>::min() || n.integer > std::numeric_limits<std::int32_t>::max())
                integer_operand_findings(n.integer, out.findings);
            place_scalar(pdf::ObjectType::Integer, [&] { return pdf::make_integer(n.integer); },
                         [&](ContentOperand& o) { o.integer = n.integer; });
        } else {
            if (!(std::fabs(static_cast<float>(n.real)) <= 32767.0f)) real_operand_findings(n.real, out.findings);
            place_scalar(pdf::ObjectType::Real, [&] { return pdf::make_real(n.real); },
                         [&](ContentOperand& o) { o.real = n.real; });
        }
    };
    // A string: decoded into its operand, onto the shown bytes, or into an object.
    const auto place_string = [&](auto decode) {
        if (frames_.empty()) {
            ContentOperand& o = top_level();
            o.type = pdf::ObjectType::String;
            decode(o.text);
            if (o.text.size() > 32767) string_operand_findings(o.text.size(), out.findings);
        } else if (frames_.back().kind == Kind::ShownArray) {
            const std::size_t before = shown_.size();
            decode(shown_);
            const std::size_t size = shown_.size() - before;
            if (size > 32767) string_operand_findings(size, out.findings);
            if (keep_in_array(size != 0)) ++frames_.back().kept;
        } else {
            std::string bytes;
            decode(bytes);
            if (bytes.size() > 32767) string_operand_findings(bytes.size(), out.findings);
            place_object(pdf::make_string(std::move(bytes)));
        }
    };

    // A shown array's usual elements, hexadecimal strings and numbers that can carry no finding,
    // read in a tight loop that does what the general loop below does with them; anything else
    // is left to the general loop.
    const auto skim_shown_array = [&] {
        Frame& f = frames_.back();
        while (pos_ < b.size()) {
            const unsigned char c = static_cast<unsigned char>(b[pos_]);
            if (is_pdf_whitespace(c)) {
                ++pos_;
            } else if (c == '<') {
                if (pos_ + 1 < b.size() && b[pos_ + 1] == '<') return;
                if (decode_one_byte_hex(b, pos_, shown_)) {
                    if (keep_in_array(true)) ++f.kept;
                } else {
                    place_string([&](std::string& to) { decode_hex(b, pos_, to); });
                }
            } else if ((c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.') {
                std::size_t end = pos_ + 1;
                while (end < b.size() && is_regular(static_cast<unsigned char>(b[end]))) ++end;
                if (!is_plain_small_number(b.substr(pos_, end - pos_))) return;
                pos_ = end;
                if (keep_in_array(false)) ++f.kept;
            } else {
                return;
            }
        }
    };

    while (true) {
        while (pos_ < b.size()) {
            const unsigned char c = static_cast<unsigned char>(b[pos_]);
            if (is_pdf_whitespace(c)) {
                ++pos_;
            } else if (c == '%') {
                while (pos_ < b.size() && b[pos_] != '\n' && b[pos_] != '\r') ++pos_;
            } else {
                break;
            }
        }
        // An operand left open at the end is dropped with the other trailing operands.
        if (pos_ >= b.size()) return frames_.empty() ? Step::End : Step::Malformed;
        const unsigned char c = static_cast<unsigned char>(b[pos_]);
        switch (c) {
            case '(':
                place_string([&](std::string& to) { decode_literal(b, pos_, to); });
                continue;
            case '<':
                if (pos_ + 1 < b.size() && b[pos_ + 1] == '<') {
                    pos_ += 2;
                    if (frames_.size() >= max_nesting_) return Step::TooDeep;
                    frames_.push_back(Frame{Kind::Dictionary, {}, 0});
                } else {
                    place_string([&](std::string& to) { decode_hex(b, pos_, to); });
                }
                continue;
            case '>':
                if (pos_ + 1 < b.size() && b[pos_ + 1] == '>') {
                    pos_ += 2;
                    // A '>>' that closes nothing open is skipped, as a viewer skips it; so is a
                    // dictionary that is no dictionary (a key that is no name, a key without a
                    // value), which gives no operand.
                    if (frames_.empty() || frames_.back().kind != Kind::Dictionary) continue;
                    Frame f = std::move(frames_.back());
                    frames_.pop_back();
                    bool well_formed = f.items.size() % 2 == 0;
                    pdf::Dictionary dict;
                    dict.entries.reserve(f.items.size() / 2);
                    for (std::size_t k = 0; well_formed && k < f.items.size(); k += 2) {
                        const std::string* key = f.items[k]->as_name();
                        if (key == nullptr) well_formed = false;
                        else dict.entries.emplace_back(*key, std::move(f.items[k + 1]));
                    }
                    if (!well_formed) continue;
                    if (frames_.empty()) {
                        ContentOperand& o = top_level();
                        o.type = pdf::ObjectType::Dictionary;
                        o.dictionary = pdf::make_dictionary(std::move(dict));
                    } else if (frames_.back().kind == Kind::Dictionary || retained <= kRetainedObjectBudget) {
                        place_object(pdf::make_dictionary(std::move(dict)));
                    }
                } else {
                    ++pos_;  // a stray '>' carries nothing
                }
                continue;
            case '[': {
                ++pos_;
                if (frames_.size() >= max_nesting_) return Step::TooDeep;
                const bool shown = frames_.empty() || frames_.back().kind == Kind::ShownArray;
                frames_.push_back(Frame{shown ? Kind::ShownArray : Kind::Array, {}, 0});
                if (shown) skim_shown_array();
                continue;
            }
            case ']': {
                ++pos_;
                if (frames_.empty() || frames_.back().kind == Kind::Dictionary) continue;  // closes nothing: skipped
                Frame f = std::move(frames_.back());
                frames_.pop_back();
                if (f.kind == Kind::ShownArray) {
                    if (frames_.empty()) {
                        ContentOperand& o = top_level();
                        o.type = pdf::ObjectType::Array;
                        o.text = shown_;
                        shown_.clear();
                    } else if (keep_in_array(f.kept != 0)) {
                        ++frames_.back().kept;
                    }
                } else {
                    place_object(pdf::make_array(std::move(f.items)));
                }
                continue;
            }
            case ')': case '{': case '}':
                ++pos_;  // stray delimiters carry nothing
                continue;
            case '/': {
                std::size_t end = pos_ + 1;
                while (end < b.size() && is_regular(static_cast<unsigned char>(b[end]))) ++end;
                const std::string_view raw = b.substr(pos_ + 1, end - pos_ - 1);
                pos_ = end;
                const bool escaped = raw.find('#') != std::string_view::npos;
                if (frames_.empty()) {
                    ContentOperand& o = top_level();
                    o.type = pdf::ObjectType::Name;
                    if (escaped) o.text = decode_pdf_name(raw);
                    else o.text.assign(raw);
                } else if (frames_.back().kind == Kind::ShownArray) {
                    if (keep_in_array(false)) ++frames_.back().kept;
                } else {
                    place_object(pdf::make_name(escaped ? decode_pdf_name(raw) : std::string(raw)));
                }
                continue;
            }
            default: {
                std::size_t end = pos_;
                while (end < b.size() && is_regular(static_cast<unsigned char>(b[end]))) ++end;
                const std::string_view token = b.substr(pos_, end - pos_);
                pos_ = end;
                // Text-positioning numbers in a shown array are only counted: their values are never
                // read, and these spellings can carry no finding.
                if (!frames_.empty() && frames_.back().kind == Kind::ShownArray && is_plain_small_number(token)) {
                    if (keep_in_array(false)) ++frames_.back().kept;
                    continue;
                }
                if (token == "true" || token == "false") {
                    const bool value = token == "true";
                    place_scalar(pdf::ObjectType::Boolean, [&] { return pdf::make_bool(value); },
                                 [&](ContentOperand& o) { o.boolean = value; });
                } else if (token == "null") {
                    place_scalar(pdf::ObjectType::Null, [] { return pdf::make_null(); }, [](ContentOperand&) {});
                } else if (std::optional<Number> number = parse_number(token)) {
                    place_number(*number);
                } else {
                    // An operator inside an operand: the array or dictionary left open is what
                    // is broken. It is dropped with what it holds, and the operator runs with
                    // the operands before it, so that the operations after the damage are still
                    // executed.
                    frames_.clear();
                    shown_.clear();
                    out.op.assign(token);
                    return Step::Operation;
                }
                continue;
            }
        }
    }
}

ContentParser::Step validate_content(std::string_view bytes, std::size_t max_nesting) {
    ContentParser parser(bytes, max_nesting);
    ContentOperation op;
    while (true) {
        const ContentParser::Step step = parser.next(op);
        if (step != ContentParser::Step::Operation) return step;
    }
}

}  // namespace vantle::content
