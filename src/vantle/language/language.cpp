#include "vantle/language/language.hpp"

#include "vantle/core/text_string.hpp"

namespace vantle::language {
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

}  // namespace

bool is_language_tag(std::string_view tag) { return tag.empty() || subtags_valid(tag, false); }
bool is_language_tag_pdfa23(std::string_view tag) { return tag.empty() || subtags_valid(tag, true); }
bool is_language_tag_pdfua1(std::string_view tag) { return !tag.empty() && subtags_valid(tag, true); }

// The text as loading reads every string: a /Lang written with a byte-order mark that loading
// does not know (FF FE) keeps those bytes, which no tag syntax accepts.
std::string decode_language_text(std::string_view bytes) { return decode_pdf_text_string(bytes); }

std::optional<RuleFailure> inspect_language_value(const pdf::Object* resolved_lang, std::string_view label,
                                                  std::optional<PdfObjectId> object_id,
                                                  LanguageTagPredicate predicate) {
    if (resolved_lang == nullptr) return std::nullopt;
    const std::string* bytes = resolved_lang->as_string();
    if (bytes == nullptr) return std::nullopt;
    if (predicate(decode_language_text(*bytes))) return std::nullopt;
    return RuleFailure(std::string(label) + " /Lang is not an RFC 1766 language identifier", object_id);
}

}  // namespace vantle::language
