#include "vantle/content/rows.hpp"

#include <optional>
#include <string>

namespace vantle::content {
namespace {

enum class Profiles : std::uint8_t { AllPdfA, PdfA23 };

bool applies(Profiles p, ValidationProfile profile) {
    return p == Profiles::AllPdfA ? is_pdfa(profile) : is_pdfa23(profile);
}

// Inline-image rows: one message built from the context of the first image with the property.
struct InlineImageRow {
    const char* rule_id;
    Profiles profiles;
    std::optional<std::string> ContentExecutionSummary::*context;
    const char* message_tail;
};

constexpr InlineImageRow kInlineImageRows[] = {
    {"PDFA1B-INLINE-IMAGE-LZW-001", Profiles::AllPdfA, &ContentExecutionSummary::inline_image_lzw_context,
     " declares the forbidden LZW inline-image filter"},
    {"PDFA1B-IMAGE-INTERPOLATE-001", Profiles::AllPdfA, &ContentExecutionSummary::inline_image_interpolate_context,
     " sets the forbidden true inline-image interpolation flag"},
    {"PDFA1B-INLINE-IMAGE-FILTER-001", Profiles::PdfA23,
     &ContentExecutionSummary::inline_image_invalid_filter_context,
     " declares a filter that PDF/A-2 and PDF/A-3 do not permit"},
};

void inline_image_row(const InlineImageRow& row, ValidationProfile profile, const ContentExecutionSummary& s,
                      ValidationFailures& failures) {
    if (!applies(row.profiles, profile)) return;
    const std::optional<std::string>& context = s.*row.context;
    if (!context) return;
    failures.push(failure(row.rule_id, *context + row.message_tail, std::nullopt, FailureCategory::Conformance));
}

struct ListRow {
    const char* rule_id;
    RuleFailures ContentExecutionSummary::*list;
};

constexpr ListRow kTaggingRows[] = {
    {"PDFUA1-ARTIFACT-NESTED-001", &ContentExecutionSummary::artifacts_inside_tagged_content},
    {"PDFUA1-TAGGED-CONTENT-INSIDE-ARTIFACT-001", &ContentExecutionSummary::tagged_content_inside_artifacts},
    {"PDFUA1-CONTENT-TAGGING-001", &ContentExecutionSummary::untagged_content},
};

constexpr ListRow kLanguageRows[] = {
    {"PDFUA1-SPAN-ACTUAL-TEXT-LANGUAGE-001", &ContentExecutionSummary::span_actual_text_language_failures},
    {"PDFUA1-SPAN-ALT-TEXT-LANGUAGE-001", &ContentExecutionSummary::span_alt_text_language_failures},
    {"PDFUA1-SPAN-E-TEXT-LANGUAGE-001", &ContentExecutionSummary::span_expansion_text_language_failures},
    {"PDFUA1-TEXT-LANGUAGE-001", &ContentExecutionSummary::text_language_failures},
};

}  // namespace

void validate_undefined_operators(ValidationProfile profile, const ContentExecutionSummary& s,
                                  ValidationFailures& failures) {
    if (!applies(Profiles::AllPdfA, profile) || s.undefined_operators.empty()) return;
    std::string list;
    for (const auto& [op, context] : s.undefined_operators) {
        if (!list.empty()) list += "; ";
        list += context + ": " + utf8_lossy(op);
    }
    failures.push(failure("PDFA1B-CONTENT-OPERATOR-001", "content uses operators not defined by PDF 1.4: " + list,
                          std::nullopt, FailureCategory::Conformance));
}

void validate_inline_image_lzw(ValidationProfile profile, const ContentExecutionSummary& s,
                               ValidationFailures& failures) {
    inline_image_row(kInlineImageRows[0], profile, s, failures);
}
void validate_inline_image_interpolate(ValidationProfile profile, const ContentExecutionSummary& s,
                                       ValidationFailures& failures) {
    inline_image_row(kInlineImageRows[1], profile, s, failures);
}
void validate_inline_image_filter(ValidationProfile profile, const ContentExecutionSummary& s,
                                  ValidationFailures& failures) {
    inline_image_row(kInlineImageRows[2], profile, s, failures);
}

void validate_content_rows(ValidationProfile profile, const ContentExecutionSummary& s, ValidationFailures& failures) {
    validate_undefined_operators(profile, s, failures);
    for (const InlineImageRow& row : kInlineImageRows) inline_image_row(row, profile, s, failures);
}

void validate_graphics_state_nesting(ValidationProfile profile, const RuleFailures& nesting,
                                     ValidationFailures& failures) {
    if (!applies(Profiles::AllPdfA, profile)) return;
    failures.aggregate_failures(nesting, "PDFA1B-GRAPHICS-STATE-NESTING-001");
}

void validate_pdfua_content_tagging(const ContentExecutionSummary& s, ValidationFailures& failures) {
    for (const ListRow& row : kTaggingRows) failures.aggregate_failures(s.*row.list, row.rule_id);
    for (const auto& [id, use] : s.form_xobjects) {
        if (!use.contains_mcid || use.references < 2) continue;
        failures.push(failure("PDFUA1-FORM-STRUCTURE-001",
                              "Form XObject (" + std::to_string(id.object_number) + ", " +
                                  std::to_string(id.generation) +
                                  ") contains marked content with MCIDs and is referenced " +
                                  std::to_string(use.references) + " times; its semantic parent is not unique",
                              id, FailureCategory::Conformance));
    }
}

void validate_pdfua_content_language(const ContentExecutionSummary& s, bool catalog_contains_lang,
                                     ValidationFailures& failures) {
    if (catalog_contains_lang) return;
    for (const ListRow& row : kLanguageRows) failures.aggregate_failures(s.*row.list, row.rule_id);
}

}  // namespace vantle::content
