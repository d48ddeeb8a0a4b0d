#include "vantle/core/utf8.hpp"
#include "vantle/language/language.hpp"

#include <cstdint>

namespace vantle {
namespace {

bool is_ascii_letter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_ascii_digit(unsigned char c) { return c >= '0' && c <= '9'; }

// Splits at every '-' and checks each subtag; `digits_after_first` allows digits in later subtags.
bool subtags_valid(std::string_view tag, bool digits_after_first) {
    std::size_t start = 0;
    bool first = true;
    while (true) {
        const std::size_t dash = tag.find('-', start);
        const std::string_view sub = tag.substr(start, dash == std::string_view::npos ? std::string_view::npos
                                                                                       : dash - start);
        if (sub.empty() || sub.size() > 8) return false;
        for (unsigned char c : sub) {
            if (is_ascii_letter(c)) continue;
            if (!first && digits_after_first && is_ascii_digit(c)) continue;
            return false;
        }
        if (dash == std::string_view::npos) return true;
        start = dash + 1;
        first = false;
    }
}


// PDFDocEncoding code points for 0x18-0x1F and 0x7F-0xFF (ISO 32000-1 Annex D); 0 = undefined.
constexpr std::uint16_t kPdfDocLow[8] = {0x02D8, 0x02C7, 0x02C6, 0x02D9, 0x02DD, 0x02DB, 0x02DA, 0x02DC};
constexpr std::uint16_t kPdfDocHigh[33] = {
    0,      0x2022, 0x2020, 0x2021, 0x2026, 0x2014, 0x2013, 0x0192, 0x2044, 0x2039, 0x203A,
    0x2212, 0x2030, 0x201E, 0x201C, 0x201D, 0x2018, 0x2019, 0x201A, 0x2122, 0xFB01, 0xFB02,
    0x0141, 0x0152, 0x0160, 0x0178, 0x017D, 0x0131, 0x0142, 0x0153, 0x0161, 0x017E, 0};

}  // namespace

bool is_language_tag(std::string_view tag) { return tag.empty() || subtags_valid(tag, false); }
bool is_language_tag_pdfa23(std::string_view tag) { return tag.empty() || subtags_valid(tag, true); }
bool is_language_tag_pdfua1(std::string_view tag) { return !tag.empty() && subtags_valid(tag, true); }

std::string decode_language_text(std::string_view bytes) {
    std::string out;
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const bool be = bytes.size() >= 2 && byte(0) == 0xFE && byte(1) == 0xFF;
    const bool le = bytes.size() >= 2 && byte(0) == 0xFF && byte(1) == 0xFE;
    if (be || le) {
        std::size_t i = 2;
        const auto unit = [&](std::size_t k) -> std::uint32_t {
            return be ? (std::uint32_t(byte(k)) << 8 | byte(k + 1)) : (std::uint32_t(byte(k + 1)) << 8 | byte(k));
        };
        while (i + 1 < bytes.size()) {
            std::uint32_t u = unit(i);
            i += 2;
            if (u >= 0xD800 && u <= 0xDBFF && i + 1 < bytes.size()) {
                const std::uint32_t lo = unit(i);
                if (lo >= 0xDC00 && lo <= 0xDFFF) {
                    i += 2;
                    append_utf8(out, 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00));
                    continue;
                }
            }
            append_utf8(out, (u >= 0xD800 && u <= 0xDFFF) ? 0xFFFD : u);
        }
        if (i < bytes.size()) append_utf8(out, 0xFFFD);  // odd trailing byte
        return out;
    }
    for (unsigned char c : bytes) {
        std::uint32_t cp = c;
        if (c >= 0x18 && c <= 0x1F) cp = kPdfDocLow[c - 0x18];
        else if (c >= 0x7F && c <= 0x9F) cp = kPdfDocHigh[c - 0x7F] ? kPdfDocHigh[c - 0x7F] : 0xFFFD;
        else if (c == 0xA0) cp = 0x20AC;
        else if (c == 0xAD) cp = 0xFFFD;
        append_utf8(out, cp);
    }
    return out;
}

std::optional<RuleFailure> inspect_language_value(const pdf::Object* resolved_lang, std::string_view label,
                                                  std::optional<PdfObjectId> object_id,
                                                  LanguageTagPredicate predicate) {
    if (resolved_lang == nullptr) return std::nullopt;
    const std::string* bytes = resolved_lang->as_string();
    if (bytes == nullptr) return std::nullopt;
    if (predicate(decode_language_text(*bytes))) return std::nullopt;
    return RuleFailure(std::string(label) + " /Lang is not an RFC 1766 language identifier", object_id);
}

}  // namespace vantle
