/*
 * Turns the content walk's summary, reached through RowInput, into rule rows held in four tables:
 * operator and inline-image checks, graphics-state nesting, PDF/UA tagging with form structure,
 * and PDF/UA language. Small finder functions each read one summary field, some picked by a
 * pointer-to-member template argument so one function serves several rows. A finder returns an
 * optional single finding, a pointer to a ready failure list, or a vector of findings. kGroups
 * pairs each table with the inspection stage after which its input is complete, and the three
 * public functions pass a Group straight to it.
 */
#include "vantle/content/rows.hpp"

#include <optional>
#include <string>

namespace vantle::content {
namespace {

using In = RowInput;
using R = Row<In>;
using Ctx = RowContext;
using Found = std::optional<Finding>;
namespace P = profiles;
namespace C = clauses;
using Stage = InspectionStage;
// Only the check_row and each_row rows take a category; the list rows carry their failures as
// recorded.
constexpr auto kConformance = FailureCategory::Conformance;
using CS = ContentExecutionSummary;

// Joins every undefined operator into one finding, in the map's key order: {"xx": "page 1", "yy":
// "page 2"} gives "page 1: xx; page 2: yy".
Found undefined_operators(const In& in, const Ctx&) {
    if (in.content.undefined_operators.empty()) return std::nullopt;
    std::string list;
    for (const auto& [op, context] : in.content.undefined_operators) {
        // The separator goes between entries only, never before the first.
        if (!list.empty()) list += "; ";
        // The operator bytes go through utf8_lossy before joining; the context text is appended as
        // it is.
        list += context + ": " + utf8_lossy(op);
    }
    return Finding{std::nullopt, {list}, 1};
}

// Inline-image rows: one failure, built from the context of the first image with the property.
template <std::optional<std::string> CS::*Context>
Found inline_image(const In& in, const Ctx&) {
    const std::optional<std::string>& context = in.content.*Context;
    // An unset context means no inline image had the property, so the row reports nothing.
    if (!context) return std::nullopt;
    return Finding{std::nullopt, {*context}, 1};
}

// Returns the address of the summary's own list, so the row reads the failures in place and the
// summary must outlive that use.
template <RuleFailures CS::*List>
const RuleFailures* list(const In& in, const Ctx&) {
    return &(in.content.*List);
}

// Text-language findings matter only when the catalog names no language for the whole document.
template <RuleFailures CS::*List>
const RuleFailures* language_list(const In& in, const Ctx&) {
    return unless_catalog_lang(in.catalog_has_lang, &(in.content.*List));
}

std::vector<Finding> shared_forms_with_mcids(const In& in, const Ctx&) {
    std::vector<Finding> out;
    for (const auto& [id, use] : in.content.form_xobjects) {
        // A form is reported only when it carries MCIDs and is referenced at least twice. With
        // references 1 it is skipped; with references 3 and MCIDs it yields one finding.
        if (!use.contains_mcid || use.references < 2) continue;
        // The three arguments, object number, generation and reference count, fill the three {} of
        // the PDFUA1-FORM-STRUCTURE-001 message in order.
        out.push_back(Finding{id,
                              {std::to_string(id.object_number), std::to_string(id.generation),
                               std::to_string(use.references)},
                              1});
    }
    return out;
}

// Each {} in a message takes the finding's argument. For the inline-image rows that argument is
// the recorded context of the first offending image. Only the filter row is limited to P::kPdfA23.
constexpr R kOperators[] = {
    check_row<In>("PDFA1B-CONTENT-OPERATOR-001", P::kAllPdfA, kConformance, undefined_operators,
                  "content uses operators not defined by PDF 1.4: {}")
        .about("Content streams use only operators the PDF specification defines.", C::pdfa("6.2.10", "6.2.2")),
    check_row<In>("PDFA1B-INLINE-IMAGE-LZW-001", P::kAllPdfA, kConformance, inline_image<&CS::inline_image_lzw_context>,
                  "{} declares the forbidden LZW inline-image filter")
        .about("No inline image uses the LZW filter.", C::pdfa("6.1.10", "6.1.10")),
    check_row<In>("PDFA1B-IMAGE-INTERPOLATE-001", P::kAllPdfA, kConformance,
                  inline_image<&CS::inline_image_interpolate_context>,
                  "{} sets the forbidden true inline-image interpolation flag")
        .about("No image or inline image asks for interpolation: /Interpolate is false or absent.",
               C::pdfa("6.2.4", "6.2.8.1")),
    check_row<In>("PDFA1B-INLINE-IMAGE-FILTER-001", P::kPdfA23, kConformance,
                  inline_image<&CS::inline_image_invalid_filter_context>,
                  "{} declares a filter that PDF/A-2 and PDF/A-3 do not permit")
        .about("Inline images use only the filters PDF/A-2 and -3 allow for them.", C::pdfa23("6.1.10")),
};

// The nesting failures are built by the content walk, so this row only points at that list.
constexpr R kGraphicsStateNesting[] = {
    list_row<In>("PDFA1B-GRAPHICS-STATE-NESTING-001", P::kAllPdfA, list<&CS::excessive_graphics_state_nesting>)
        .about("Graphics states are saved (q) at most 28 levels deep.", C::pdfa("6.1.12", "6.1.13")),
};

constexpr R kPdfUaTagging[] = {
    list_row<In>("PDFUA1-ARTIFACT-NESTED-001", P::kPdfUa1, list<&CS::artifacts_inside_tagged_content>)
        .about("No artifact is marked inside tagged content.", C::pdfua1("7.1")),
    list_row<In>("PDFUA1-TAGGED-CONTENT-INSIDE-ARTIFACT-001", P::kPdfUa1, list<&CS::tagged_content_inside_artifacts>)
        .about("No tagged content is marked inside an artifact.", C::pdfua1("7.1")),
    list_row<In>("PDFUA1-CONTENT-TAGGING-001", P::kPdfUa1, list<&CS::untagged_content>)
        .about("All content is either tagged or marked as an artifact.", C::pdfua1("7.1")),
    each_row<In>("PDFUA1-FORM-STRUCTURE-001", P::kPdfUa1, kConformance, shared_forms_with_mcids,
                 "Form XObject ({}, {}) contains marked content with MCIDs and is referenced {} times; its semantic "
                 "parent is not unique")
        .about("A form XObject whose content carries MCIDs is painted only once, so its content has one structure "
               "parent.",
               C::pdfua1("7.20")),
};

// Every row here reads its list through language_list, so all four are silenced when the catalog
// names a language.
constexpr R kPdfUaLanguage[] = {
    list_row<In>("PDFUA1-SPAN-ACTUAL-TEXT-LANGUAGE-001", P::kPdfUa1,
                 language_list<&CS::span_actual_text_language_failures>)
        .about("The language of every marked-content /ActualText can be told from a /Lang.", C::pdfua1("7.2")),
    list_row<In>("PDFUA1-SPAN-ALT-TEXT-LANGUAGE-001", P::kPdfUa1, language_list<&CS::span_alt_text_language_failures>)
        .about("The language of every marked-content /Alt can be told from a /Lang.", C::pdfua1("7.2")),
    list_row<In>("PDFUA1-SPAN-E-TEXT-LANGUAGE-001", P::kPdfUa1,
                 language_list<&CS::span_expansion_text_language_failures>)
        .about("The language of every marked-content /E expansion can be told from a /Lang.", C::pdfua1("7.2")),
    list_row<In>("PDFUA1-TEXT-LANGUAGE-001", P::kPdfUa1, language_list<&CS::text_language_failures>)
        .about("The language of all text can be told from a /Lang of its marked content, structure element or the "
               "catalog.",
               C::pdfua1("7.2")),
};

// Each group with the stage after which what it reads is complete. The operator and nesting rows
// read only the content walk; they are collected with the stream rows and the graphics rows, whose
// places in the PDF/A order they share.
constexpr RowGroups<In, Group, static_cast<std::size_t>(Group::PdfUaLanguage) + 1> kGroups{{
    {Stage::StreamSafety, kOperators},
    {Stage::Graphics, kGraphicsStateNesting},
    {Stage::Content, kPdfUaTagging},
    {Stage::Content, kPdfUaLanguage},
}};

}  // namespace

// kGroups is sized from the last Group enumerator plus one and lists its tables in the enum's
// order, so a new group needs an entry at its matching place.
void collect(Group group, const RowInput& input, RowSink& sink) { kGroups.collect(group, input, sink); }
GroupDeclaration declaration(Group group) { return kGroups.declaration(group); }
void rule_rows(std::vector<RowRule>& out) { kGroups.rule_rows(out); }

}  // namespace vantle::content
