// Natural-language tag syntax: the three accepted forms (one per profile family) and the check of
// a dictionary's /Lang entry that the catalog, structure-element and marked-content rules share.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "vantle/core/failure.hpp"
#include "vantle/core/utf8.hpp"
#include "vantle/pdf/object.hpp"
#include "vantle/pdf/resolve.hpp"

namespace vantle::language {

// RFC 1766 form (PDF/A-1): subtags of 1-8 ASCII letters; the empty tag is accepted.
bool is_language_tag(std::string_view tag);
// PDF/A-2 and PDF/A-3: subtags of 1-8 ASCII letters or digits, the first letters only; empty accepted.
bool is_language_tag_pdfa23(std::string_view tag);
// PDF/UA-1: as the PDF/A-2/3 form, but the empty tag is refused.
bool is_language_tag_pdfua1(std::string_view tag);

using LanguageTagPredicate = bool (*)(std::string_view);

// A PDF text string as the predicates see it, decoded as loading decodes strings
// (`decode_pdf_text_string`: UTF-16BE after FE FF, UTF-8 after EF BB BF, else PDFDocEncoding).
// Characters outside ASCII stay non-ASCII, so they never pass a predicate.
std::string decode_language_text(std::string_view bytes);

// The check of an already resolved /Lang value (nullptr when absent or unresolvable): a String
// whose decoded text the predicate refuses gives "<label> /Lang is not an RFC 1766 language
// identifier" with the given object id; anything else gives nothing.
std::optional<RuleFailure> inspect_language_value(const pdf::Object* resolved_lang, std::string_view label,
                                                  std::optional<PdfObjectId> object_id,
                                                  LanguageTagPredicate predicate);

// The dictionary check: /Lang resolved through the document (a value that cannot be resolved,
// whatever the reason, counts as absent), then `inspect_language_value`.
inline std::optional<RuleFailure> inspect_dictionary_with(const pdf::Document* document, const pdf::Dictionary& dict,
                                                          std::string_view label,
                                                          std::optional<PdfObjectId> object_id,
                                                          LanguageTagPredicate predicate, std::size_t max_depth) {
    const pdf::Object* lang = dict.get("Lang");
    if (lang == nullptr) return std::nullopt;
    auto resolved = pdf::resolve_optional(document, lang, max_depth);
    if (!resolved.ok()) return std::nullopt;
    return inspect_language_value(resolved.value(), label, object_id, predicate);
}

inline std::optional<RuleFailure> inspect_dictionary(const pdf::Document* document, const pdf::Dictionary& dict,
                                                     std::string_view label, std::optional<PdfObjectId> object_id,
                                                     std::size_t max_depth) {
    return inspect_dictionary_with(document, dict, label, object_id, &is_language_tag, max_depth);
}
inline std::optional<RuleFailure> inspect_dictionary_pdfa23(const pdf::Document* document,
                                                            const pdf::Dictionary& dict, std::string_view label,
                                                            std::optional<PdfObjectId> object_id,
                                                            std::size_t max_depth) {
    return inspect_dictionary_with(document, dict, label, object_id, &is_language_tag_pdfa23, max_depth);
}
inline std::optional<RuleFailure> inspect_dictionary_pdfua1(const pdf::Document* document,
                                                            const pdf::Dictionary& dict, std::string_view label,
                                                            std::optional<PdfObjectId> object_id,
                                                            std::size_t max_depth) {
    return inspect_dictionary_with(document, dict, label, object_id, &is_language_tag_pdfua1, max_depth);
}

}  // namespace vantle::language
