/*
 * Renders profile names and parses a profile from free text. Parsing trims ASCII and Unicode white
 * space from both ends, drops '-', '/' and '_', and lowercases ASCII letters. It then strips a
 * leading "pdf" prefix and matches what is left against each row's code in kProfileTable.
 */
#include "vantle/core/profile.hpp"

#include "vantle/core/utf8.hpp"

namespace vantle {

namespace {
// Length of a white-space character (ASCII or Unicode White_Space, UTF-8 encoded) at the start
// or end of `t`, 0 when there is none.
constexpr char32_t kUnicodeSpaces[] = {0x85, 0xA0, 0x1680, 0x2000, 0x2001, 0x2002, 0x2003, 0x2004, 0x2005, 0x2006,
                                       0x2007, 0x2008, 0x2009, 0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000};

std::string encode_utf8(char32_t c) {
    std::string s;
    append_utf8(s, c);
    return s;
}

// Each candidate space is encoded to UTF-8 and compared byte for byte, so only a whole encoded
// character at the edge counts.
std::size_t leading_space(std::string_view t) {
    if (t.empty()) return 0;
    char c = t.front();
    // Space and the bytes from tab to carriage return are checked first, each one byte long.
    if (c == ' ' || (c >= '\t' && c <= '\r')) return 1;
    for (char32_t u : kUnicodeSpaces) {
        std::string e = encode_utf8(u);
        if (t.substr(0, e.size()) == e) return e.size();
    }
    return 0;
}

std::size_t trailing_space(std::string_view t) {
    if (t.empty()) return 0;
    char c = t.back();
    if (c == ' ' || (c >= '\t' && c <= '\r')) return 1;
    for (char32_t u : kUnicodeSpaces) {
        std::string e = encode_utf8(u);
        if (t.size() >= e.size() && t.substr(t.size() - e.size()) == e) return e.size();
    }
    return 0;
}
}  // namespace

std::string display(ValidationProfile p) { return std::string(profile_info(p).display); }

std::string_view family_word(ValidationProfile p) { return is_pdfua(p) ? "PDF/UA" : "PDF/A"; }

Result<ValidationProfile, ParseValidationProfileError> parse_validation_profile(std::string_view text) {
    std::string_view t = text;
    while (std::size_t n = leading_space(t)) t.remove_prefix(n);
    while (std::size_t n = trailing_space(t)) t.remove_suffix(n);
    std::string n;
    n.reserve(t.size());
    for (char c : t) {
        if (c == '-' || c == '/' || c == '_') continue;
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        n.push_back(c);
    }
    std::string rest;
    // Example: " PDF/UA-1 " becomes "pdfua1" and then "ua1"; "PDF/A-2b" becomes "pdfa2b" and then
    // "2b".
    if (n.size() > 4 && n.compare(0, 5, "pdfua") == 0) {
        rest = "ua" + n.substr(5);
    } else if (n.size() >= 4) {
        if (n.compare(0, 4, "pdfa") != 0) return ParseValidationProfileError{std::string(text)};
        rest = n.substr(4);
    } else {
        rest = n;
    }
    for (const ProfileInfo& info : kProfileTable) {
        if (rest == info.code) return info.profile;
    }
    // The error keeps the input untrimmed, exactly as it was passed.
    return ParseValidationProfileError{std::string(text)};
}

}  // namespace vantle
