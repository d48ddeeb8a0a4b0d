#include "vantle/content/parser.hpp"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

#include "vantle/content/tokenizer.hpp"

namespace vantle::content {
namespace {

// Objects kept per operation before array elements that no operator reads are dropped.
constexpr std::size_t kRetainedObjectBudget = 1u << 16;
// Top-level operands kept at the end of an over-long operand list (the first is kept too).
constexpr std::size_t kRetainedTailOperands = 64;

int hex_value(unsigned char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string decode_literal(std::string_view b, std::size_t& i) {
    // b[i] == '('
    std::string out;
    std::size_t depth = 1;
    ++i;
    while (i < b.size()) {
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
                return out;
            }
        } else if (c == '\r') {
            out.push_back('\n');
            ++i;
            if (i < b.size() && b[i] == '\n') ++i;
            continue;
        }
        out.push_back(static_cast<char>(c));
        ++i;
    }
    return out;
}

std::string decode_hex(std::string_view b, std::size_t& i) {
    // b[i] == '<'
    std::string out;
    ++i;
    int high = -1;
    while (i < b.size() && b[i] != '>') {
        const int v = hex_value(static_cast<unsigned char>(b[i]));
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
    return out;
}

// A bare token as a number, or null when it is not one.
pdf::ObjectPtr parse_number(std::string_view t) {
    std::size_t i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) {
        negative = t[i] == '-';
        ++i;
    }
    bool digits = false, point = false;
    for (std::size_t k = i; k < t.size(); ++k) {
        if (t[k] >= '0' && t[k] <= '9') digits = true;
        else if (t[k] == '.' && !point) point = true;
        else return nullptr;
    }
    if (!digits) return nullptr;
    if (!point) {
        // An integer too large for 64 bits stays an integer: it saturates, so it still reads as
        // out of the integer range (a real would pass the PDF/A-2/3 real range).
        std::uint64_t v = 0;
        bool overflow = false;
        for (std::size_t k = i; k < t.size(); ++k) {
            const unsigned d = static_cast<unsigned>(t[k] - '0');
            if (v > (std::numeric_limits<std::uint64_t>::max() - d) / 10) {
                overflow = true;
                break;
            }
            v = v * 10 + d;
        }
        const std::uint64_t max_mag = negative ? std::uint64_t(1) << 63 : std::uint64_t(std::numeric_limits<std::int64_t>::max());
        if (overflow || v > max_mag)
            return pdf::make_integer(negative ? std::numeric_limits<std::int64_t>::min()
                                              : std::numeric_limits<std::int64_t>::max());
        return pdf::make_integer(negative ? static_cast<std::int64_t>(0 - v) : static_cast<std::int64_t>(v));
    }
    std::string_view body = t;
    if (!body.empty() && body.front() == '+') body.remove_prefix(1);
    double value = 0;
    auto res = std::from_chars(body.data(), body.data() + body.size(), value, std::chars_format::fixed);
    if (res.ec == std::errc::result_out_of_range) {
        // Too many digits to the left of the point: an infinite magnitude; to the right: zero.
        bool large = false;
        for (char ch : body) {
            if (ch == '.') break;
            if (ch >= '1' && ch <= '9') large = true;
        }
        value = large ? (negative ? -HUGE_VAL : HUGE_VAL) : (negative ? -0.0 : 0.0);
    } else if (res.ec != std::errc()) {
        return nullptr;
    }
    return pdf::make_real(value);
}

struct Frame {
    bool is_dict = false;
    std::vector<pdf::ObjectPtr> items;
};

}  // namespace

ContentParser::Step ContentParser::next(ContentOperation& out) {
    out.op.clear();
    out.operands.clear();
    out.operand_count = 0;
    out.findings.clear();
    std::vector<Frame> frames;
    std::size_t retained = 0;
    const std::string_view b = bytes_;

    // Places a finished object: into the open container, or as a top-level operand.
    const auto place = [&](pdf::ObjectPtr obj) {
        if (frames.empty()) {
            ++out.operand_count;
            out.operands.push_back(std::move(obj));
            if (out.operands.size() > 1 + 2 * kRetainedTailOperands)
                out.operands.erase(out.operands.begin() + 1, out.operands.end() - kRetainedTailOperands);
            return;
        }
        Frame& f = frames.back();
        if (!f.is_dict && retained > kRetainedObjectBudget) {
            // Past the budget, array elements are kept only when text showing could read them.
            const bool keep = (obj->is_string() && !obj->as_string()->empty()) ||
                              (obj->is_array() && !obj->as_array()->empty());
            if (!keep) return;
        }
        ++retained;
        f.items.push_back(std::move(obj));
    };
    const auto scalar = [&](pdf::ObjectPtr obj) {
        scalar_operand_findings(*obj, out.findings);
        place(std::move(obj));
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
        if (pos_ >= b.size()) return frames.empty() ? Step::End : Step::Malformed;
        const unsigned char c = static_cast<unsigned char>(b[pos_]);
        switch (c) {
            case '(':
                scalar(pdf::make_string(decode_literal(b, pos_)));
                continue;
            case '<':
                if (pos_ + 1 < b.size() && b[pos_ + 1] == '<') {
                    pos_ += 2;
                    if (frames.size() >= max_nesting_) return Step::TooDeep;
                    frames.push_back(Frame{true, {}});
                } else {
                    scalar(pdf::make_string(decode_hex(b, pos_)));
                }
                continue;
            case '>':
                if (pos_ + 1 < b.size() && b[pos_ + 1] == '>') {
                    pos_ += 2;
                    if (frames.empty() || !frames.back().is_dict) return Step::Malformed;
                    Frame f = std::move(frames.back());
                    frames.pop_back();
                    if (f.items.size() % 2 != 0) return Step::Malformed;
                    pdf::Dictionary dict;
                    dict.entries.reserve(f.items.size() / 2);
                    for (std::size_t k = 0; k < f.items.size(); k += 2) {
                        const std::string* key = f.items[k]->as_name();
                        if (key == nullptr) return Step::Malformed;
                        dict.entries.emplace_back(*key, std::move(f.items[k + 1]));
                    }
                    if (!frames.empty() && !frames.back().is_dict && retained > kRetainedObjectBudget) continue;
                    place(pdf::make_dictionary(std::move(dict)));
                } else {
                    ++pos_;  // a stray '>' carries nothing
                }
                continue;
            case '[':
                ++pos_;
                if (frames.size() >= max_nesting_) return Step::TooDeep;
                frames.push_back(Frame{false, {}});
                continue;
            case ']': {
                ++pos_;
                if (frames.empty() || frames.back().is_dict) return Step::Malformed;
                Frame f = std::move(frames.back());
                frames.pop_back();
                place(pdf::make_array(std::move(f.items)));
                continue;
            }
            case ')': case '{': case '}':
                ++pos_;  // stray delimiters carry nothing
                continue;
            case '/': {
                std::size_t end = pos_ + 1;
                while (end < b.size() && !is_pdf_delimiter_or_whitespace(static_cast<unsigned char>(b[end]))) ++end;
                place(pdf::make_name(decode_pdf_name(b.substr(pos_ + 1, end - pos_ - 1))));
                pos_ = end;
                continue;
            }
            default: {
                std::size_t end = pos_;
                while (end < b.size() && !is_pdf_delimiter_or_whitespace(static_cast<unsigned char>(b[end]))) ++end;
                const std::string_view token = b.substr(pos_, end - pos_);
                pos_ = end;
                if (token == "true" || token == "false") {
                    place(pdf::make_bool(token == "true"));
                } else if (token == "null") {
                    place(pdf::make_null());
                } else if (pdf::ObjectPtr number = parse_number(token)) {
                    scalar(std::move(number));
                } else {
                    if (!frames.empty()) return Step::Malformed;  // an operator inside an operand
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
