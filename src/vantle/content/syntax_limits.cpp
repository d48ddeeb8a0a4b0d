#include "vantle/content/syntax_limits.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "vantle/content/tokenizer.hpp"

namespace vantle::content {
namespace {

// The largest real magnitude PDF/A-2 and -3 accept, as for the values of objects.
constexpr double kPdfA2RealLimit = 3.403e38;

// Builds plain decimal text from the shortest scientific form that to_chars gives.
std::string plain_from_scientific(std::string_view sci) {
    std::string out;
    std::size_t i = 0;
    if (i < sci.size() && sci[i] == '-') {
        out.push_back('-');
        ++i;
    }
    std::string digits;
    long exponent = 0;
    for (; i < sci.size(); ++i) {
        const char c = sci[i];
        if (c >= '0' && c <= '9') {
            digits.push_back(c);
        } else if (c == 'e' || c == 'E') {
            exponent = std::strtol(std::string(sci.substr(i + 1)).c_str(), nullptr, 10);
            break;
        }
    }
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    if (digits == "0") {
        out.push_back('0');
        return out;
    }
    // value = 0.d1d2... x 10^(exponent + 1)
    const long point = exponent + 1;
    if (point <= 0) {
        out += "0.";
        out.append(static_cast<std::size_t>(-point), '0');
        out += digits;
    } else if (static_cast<std::size_t>(point) >= digits.size()) {
        out += digits;
        out.append(static_cast<std::size_t>(point) - digits.size(), '0');
    } else {
        out += digits.substr(0, static_cast<std::size_t>(point));
        out.push_back('.');
        out += digits.substr(static_cast<std::size_t>(point));
    }
    return out;
}

template <class F>
std::string format_plain(F value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    return plain_from_scientific(std::string_view(buf, static_cast<std::size_t>(res.ptr - buf)));
}

// A bare token read as a double (decimal or exponent notation), as a general-purpose float parser
// accepts it: optional sign, digits with an optional point, optional exponent, inf, nan.
std::optional<double> parse_bare_double(std::string_view text) {
    if (text.empty() || !is_valid_utf8(text)) return std::nullopt;
    std::string_view body = text;
    if (body.front() == '+') {
        body.remove_prefix(1);
        if (body.empty() || body.front() == '-' || body.front() == '+') return std::nullopt;
    }
    double value = 0;
    auto res = std::from_chars(body.data(), body.data() + body.size(), value, std::chars_format::general);
    if (res.ptr != body.data() + body.size()) return std::nullopt;
    if (res.ec == std::errc::result_out_of_range) return 0.0;  // underflow to zero or overflow: no finding
    if (res.ec != std::errc()) return std::nullopt;
    // from_chars accepts "nan(...)"; such a value is never a finding anyway.
    return value;
}

}  // namespace

std::string format_plain_double(double value) { return format_plain(value); }
std::string format_plain_float(float value) { return format_plain(value); }

namespace {

// One pass over the bytes: literal and hexadecimal strings as written, and the names and bare
// tokens between them (a "<<" is stepped over, so the keys and values of a dictionary are checked
// like any other token). With `balance`, it also tests that strings are closed and dictionaries
// and arrays balanced, and stops at the first sign of unbalanced content, returning false.
bool scan_content_syntax(std::string_view b, std::string_view context, std::optional<PdfObjectId> object_id,
                         ContentExecutionSummary& summary, bool balance) {
    std::size_t dicts = 0, arrays = 0;
    const auto regular_run_end = [&](std::size_t k) {
        while (k < b.size() && !is_pdf_delimiter_or_whitespace(static_cast<unsigned char>(b[k]))) ++k;
        return k;
    };
    std::size_t i = 0;
    while (i < b.size()) {
        const unsigned char c = static_cast<unsigned char>(b[i]);
        if (is_pdf_whitespace(c)) {
            ++i;
            continue;
        }
        if (!is_pdf_delimiter(c)) {  // a bare token: a number, an operator, true, false or null
            // A nonzero magnitude below 1.175e-38 needs an exponent, or its first nonzero digit 38
            // places after the point, which takes 39 characters (".", 37 zeros, the digit);
            // shorter plain decimals are zero or at least 1e-37, and inf and nan are never findings.
            // The token's end and whether it holds an exponent letter are found in one pass.
            std::size_t end = i;
            bool exponent_letter = false;
            while (end < b.size()) {
                const unsigned char d = static_cast<unsigned char>(b[end]);
                if (is_pdf_delimiter_or_whitespace(d)) break;
                exponent_letter |= (d | 0x20) == 'e';
                ++end;
            }
            const std::string_view text = b.substr(i, end - i);
            i = end;
            if (text.size() < 39 && !exponent_letter) continue;
            // Every numeric spelling starts with a digit, sign, point, i or n.
            if (!((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == 'i' || c == 'I' || c == 'n' ||
                  c == 'N'))
                continue;
            if (auto v = parse_bare_double(text)) {
                if (*v != 0.0 && std::isfinite(*v) && std::fabs(*v) < 1.175e-38) {
                    summary.underflow_reals_pdfa_2.emplace_back(std::string(context) + " contains nonzero real value " +
                                                                    format_plain_double(*v) +
                                                                    " below the PDF/A-2/3 minimum",
                                                                object_id);
                }
            }
            continue;
        }
        if (c == '%') {
            while (i < b.size() && b[i] != '\n' && b[i] != '\r') ++i;
            continue;
        }
        if (c == '(') {
            std::size_t depth = 1;
            std::size_t length = 0;
            std::size_t j = i + 1;
            bool closed = false;
            while (j < b.size()) {
                const unsigned char d = static_cast<unsigned char>(b[j]);
                if (d == '\\') {
                    length += (j + 1 < b.size()) ? 2 : 1;
                    j += 2;
                    continue;
                }
                if (d == '(') {
                    ++depth;
                } else if (d == ')') {
                    if (--depth == 0) {
                        closed = true;
                        break;
                    }
                }
                ++length;
                ++j;
            }
            if (closed) {
                if (length > 65535) {
                    const std::string text = std::string(context) + " contains a literal string longer than 65535 bytes";
                    summary.overlong_strings.emplace_back(text, object_id);
                    summary.overlong_strings_pdfa_2.emplace_back(text, object_id);
                } else if (length > 32767) {
                    summary.overlong_strings_pdfa_2.emplace_back(
                        std::string(context) + " contains a literal string longer than 32767 bytes", object_id);
                }
                i = j + 1;
            } else {
                if (balance) return false;
                i = b.size();
            }
            continue;
        }
        if (c == '<') {
            if (i + 1 < b.size() && b[i + 1] == '<') {
                ++dicts;
                i += 2;
                continue;
            }
            if (one_byte_hex_value(b, i) >= 0) {  // "<XY>": even and all digits
                i += 4;
                continue;
            }
            std::size_t digits = 0;
            std::size_t j = i + 1;
            while (j < b.size() && b[j] != '>') {
                // Runs of digits, the usual spelling, are counted whole.
                std::size_t k = j;
                while (k < b.size() && hex_digit_value(static_cast<unsigned char>(b[k])) >= 0) ++k;
                digits += k - j;
                j = k;
                if (j >= b.size() || b[j] == '>') break;
                const unsigned char d = static_cast<unsigned char>(b[j]);
                ++j;
                if (d == '\t' || d == '\n' || d == '\f' || d == '\r' || d == ' ') continue;
                ++digits;
                summary.has_non_hex_character = true;  // the run of digits ended here
            }
            if (balance && j >= b.size()) return false;
            if (digits % 2 == 1) summary.has_odd_hex_string = true;
            i = j + 1;
            continue;
        }
        if (balance) {
            if (c == '>' && i + 1 < b.size() && b[i + 1] == '>') {
                if (dicts == 0) return false;
                --dicts;
                i += 2;
                continue;
            }
            if (c == '[') {
                ++arrays;
            } else if (c == ']') {
                if (arrays == 0) return false;
                --arrays;
            }
        }
        if (c == '/') {
            const std::size_t end = regular_run_end(i + 1);
            const std::string_view raw = b.substr(i + 1, end - i - 1);
            i = end;
            // Decoding escapes only shortens a name.
            if (raw.size() <= 127) continue;
            const std::size_t length =
                raw.find('#') == std::string_view::npos ? raw.size() : decode_pdf_name(raw).size();
            if (length > 127) {
                summary.overlong_names.emplace_back(std::string(context) + " contains a name of " +
                                                        std::to_string(length) + " bytes, exceeding the 127-byte limit",
                                                    object_id);
            }
            continue;
        }
        ++i;  // another delimiter
    }
    return dicts == 0 && arrays == 0;
}

}  // namespace

void inspect_content_syntax_limits(std::string_view b, std::string_view context,
                                   std::optional<PdfObjectId> object_id, ContentExecutionSummary& summary) {
    scan_content_syntax(b, context, object_id, summary, false);
}

bool inspect_balanced_content_syntax_limits(std::string_view b, std::string_view context,
                                            std::optional<PdfObjectId> object_id, ContentExecutionSummary& summary) {
    const bool odd = summary.has_odd_hex_string, non_hex = summary.has_non_hex_character;
    const std::size_t names = summary.overlong_names.size(), strings = summary.overlong_strings.size(),
                      strings_2 = summary.overlong_strings_pdfa_2.size(), reals = summary.underflow_reals_pdfa_2.size();
    if (scan_content_syntax(b, context, object_id, summary, true)) return true;
    // Unbalanced content gives no findings: where its strings and arrays end is unknown.
    summary.has_odd_hex_string = odd;
    summary.has_non_hex_character = non_hex;
    summary.overlong_names.erase(summary.overlong_names.begin() + static_cast<std::ptrdiff_t>(names), summary.overlong_names.end());
    summary.overlong_strings.erase(summary.overlong_strings.begin() + static_cast<std::ptrdiff_t>(strings), summary.overlong_strings.end());
    summary.overlong_strings_pdfa_2.erase(summary.overlong_strings_pdfa_2.begin() + static_cast<std::ptrdiff_t>(strings_2), summary.overlong_strings_pdfa_2.end());
    summary.underflow_reals_pdfa_2.erase(summary.underflow_reals_pdfa_2.begin() + static_cast<std::ptrdiff_t>(reals), summary.underflow_reals_pdfa_2.end());
    return false;
}

void integer_operand_findings(std::int64_t value, std::vector<OperandFinding>& out) {
    if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max())
        out.push_back({OperandFinding::Integers, " contains integer value " + std::to_string(value) + " outside the PDF/A range"});
}

void real_operand_findings(double value, std::vector<OperandFinding>& out) {
    const float f = static_cast<float>(value);
    if (std::isnan(f) || std::isinf(f) || std::fabs(f) > 32767.0f)
        out.push_back({OperandFinding::Reals, " contains real value " + format_plain_float(f) + " outside the PDF/A-1 range"});
    // PDF/A-2 and -3 hold content to the limits of ISO 32000-1 Annex C as much as objects: the
    // same range as the object-level check (a double beyond 3.403e38 in magnitude, or not a number).
    if (std::isnan(value) || std::fabs(value) > kPdfA2RealLimit)
        out.push_back({OperandFinding::RealsPdfa2,
                       " contains real value " + format_plain_double(value) + " outside the PDF/A-2/3 range"});
}

void string_operand_findings(std::size_t size, std::vector<OperandFinding>& out) {
    if (size > 65535)
        out.push_back({OperandFinding::Strings | OperandFinding::StringsPdfa2,
                       " contains a string of " + std::to_string(size) + " bytes"});
    else if (size > 32767)
        out.push_back({OperandFinding::StringsPdfa2, " contains a string of " + std::to_string(size) + " bytes"});
}

void scalar_operand_findings(const pdf::Object& value, std::vector<OperandFinding>& out) {
    if (auto integer = value.as_integer()) integer_operand_findings(*integer, out);
    else if (auto real = value.as_real()) real_operand_findings(*real, out);
    else if (const std::string* s = value.as_string()) string_operand_findings(s->size(), out);
}

void operand_findings(const pdf::Object& value, std::vector<OperandFinding>& out) {
    // Explicit stack: operands can nest as deep as the content allows.
    std::vector<const pdf::Object*> stack{&value};
    while (!stack.empty()) {
        const pdf::Object* v = stack.back();
        stack.pop_back();
        if (const pdf::Array* a = v->as_array()) {
            for (auto it = a->rbegin(); it != a->rend(); ++it) stack.push_back(it->get());
        } else if (const pdf::Dictionary* d = v->as_dictionary()) {
            for (auto it = d->entries.rbegin(); it != d->entries.rend(); ++it) stack.push_back(it->second.get());
        } else {
            scalar_operand_findings(*v, out);
        }
    }
}

void emit_operand_findings(const std::vector<OperandFinding>& findings, std::string_view context,
                           std::optional<PdfObjectId> object_id, ContentExecutionSummary& summary) {
    for (const OperandFinding& f : findings) {
        std::string text(context);
        text += f.suffix;
        if (f.lists & OperandFinding::Integers) summary.out_of_range_integers.emplace_back(text, object_id);
        if (f.lists & OperandFinding::Reals) summary.out_of_range_reals.emplace_back(text, object_id);
        if (f.lists & OperandFinding::RealsPdfa2) summary.out_of_range_reals_pdfa_2.emplace_back(text, object_id);
        if (f.lists & OperandFinding::Strings) summary.overlong_strings.emplace_back(text, object_id);
        if (f.lists & OperandFinding::StringsPdfa2) summary.overlong_strings_pdfa_2.emplace_back(text, object_id);
    }
}

void collect_content_object_limit_findings(const pdf::Object& value, std::string_view context,
                                           std::optional<PdfObjectId> object_id, ContentExecutionSummary& summary) {
    std::vector<OperandFinding> findings;
    operand_findings(value, findings);
    emit_operand_findings(findings, context, object_id, summary);
}

}  // namespace vantle::content
