/*
 * Plans which inspections a profile needs and runs them as an ordered table of stages, each of
 * which fills one field of the shared InspectionSummary. The order of the table is an order of
 * dependence. The features stage comes first, because the content walk reads its tagged-text
 * language. The content stage comes before the others, because they read `summary.content`. The
 * content stage also settles the plan that the xobject, action, form, annotation and font stages
 * read. A caller finds a stage's index with `stage_position` and runs one step at a time through
 * `run_stage`.
 */
#include "vantle/validation/inspections.hpp"

#include "vantle/actions/inspect.hpp"
#include "vantle/annotations/inspect.hpp"
#include "vantle/color/inspect.hpp"
#include "vantle/content/executor.hpp"
#include "vantle/fonts/inspect.hpp"
#include "vantle/forms/inspect.hpp"
#include "vantle/graphics/inspect.hpp"
#include "vantle/names/inspect.hpp"
#include "vantle/stream_safety/inspect.hpp"
#include "vantle/xobjects/inspect.hpp"

namespace vantle {

// Only PDF/A-2 and PDF/A-3 mark the Unicode-name walk Required. Any other profile leaves it
// Unknown, which `after_content_discovery` never settles, so `inspect_unicode_names` skips the
// walk for those profiles.
InspectionPlan InspectionPlan::for_profile(ValidationProfile profile) {
    InspectionPlan plan;
    plan.document_features = structure::FeatureDemand::for_profile(profile);
    plan.unicode_names = is_pdfa23(profile) ? InspectionNeed::Required : InspectionNeed::Unknown;
    return plan;
}

// Settles only the needs still Unknown, using what the content walk found and the catalog
// features. A need already Required or NotApplicable stays as it is. For example, forms become
// Required when the catalog has an AcroForm, even if no widget annotation was found.
void InspectionPlan::after_content_discovery(const content::ContentDiscovery& d,
                                            const structure::DocumentFeatureSummary& f) {
    // The lambda turns Unknown into Required when `required` is true, and into NotApplicable
    // otherwise.
    auto settle = [](InspectionNeed& need, bool required) {
        if (need == InspectionNeed::Unknown) need = required ? InspectionNeed::Required : InspectionNeed::NotApplicable;
    };
    settle(font_details, d.has_font_uses);
    settle(xobjects, d.has_xobject_uses);
    settle(annotations, d.has_annotations);
    settle(forms, f.catalog_has_acro_form || d.has_widget_annotations);
    settle(actions, f.catalog_has_action_candidates || d.has_page_or_annotation_actions);
}

namespace {

PdfResult<Unit> inspect_features(InspectionContext& ctx, InspectionSummary& summary) {
    const ValidationPreparation& prep = ctx.preparation;
    structure::DocumentFeatureContext more;
    // A preparation without a page list leaves the context's default pages in place.
    if (prep.pages) more.pages = *prep.pages;
    // An embedded PDF is passed on only when it was recognised as PDF/A; otherwise the pointer
    // stays unset.
    if (ctx.embedded_pdf.is_pdfa) more.embedded_pdf = &ctx.embedded_pdf;
    VANTLE_TRY(summary.document_features, structure::inspect_document_features(*prep.document, prep.catalog,
                                                                               ctx.plan.document_features, ctx.limits,
                                                                               more));
    return Unit{};
}

PdfResult<Unit> inspect_content(InspectionContext& ctx, InspectionSummary& summary) {
    static const std::vector<pdf::PageEntry> kNoPages;
    const ValidationPreparation& prep = ctx.preparation;
    const auto& pages = prep.pages ? *prep.pages : kNoPages;
    // Reads `tagged_text_language` from the features summary, so this stage must come after
    // DocumentFeatures.
    VANTLE_TRY(summary.content, content::execute_content(*prep.document, pages, ctx.limits,
                                                         summary.document_features.structure_tree.tagged_text_language,
                                                         ctx.content_cache, ctx.cancel));
    // The later stages read the plan settled here, so they must run after Content for their needs
    // to be known.
    ctx.plan.after_content_discovery(content::content_discovery(summary.content), summary.document_features);
    return Unit{};
}

PdfResult<Unit> inspect_colour(InspectionContext& ctx, InspectionSummary& summary) {
    // Reads the finished content walk, which is why this stage sits after Content in the table.
    VANTLE_TRY(summary.icc_based, color::inspect({*ctx.preparation.document, summary.content, ctx.limits}));
    return Unit{};
}

// The graphics rows are PDF/A rows only.
PdfResult<Unit> inspect_graphics(InspectionContext& ctx, InspectionSummary& summary) {
    // Under PDF/UA, `summary.graphics` keeps its default value, since no row of that family reads
    // it.
    if (is_pdfua(ctx.profile)) return Unit{};
    static const std::vector<pdf::PageEntry> kNoPages;
    const ValidationPreparation& prep = ctx.preparation;
    const auto& pages = prep.pages ? *prep.pages : kNoPages;
    VANTLE_TRY(summary.graphics, graphics::inspect({*prep.document, summary.content, pages, ctx.limits}));
    return Unit{};
}

PdfResult<Unit> inspect_xobjects(InspectionContext& ctx, InspectionSummary& summary) {
    VANTLE_TRY(summary.xobjects,
               xobjects::inspect({*ctx.preparation.document, summary.content, ctx.limits, ctx.plan.xobjects}));
    return Unit{};
}

// A preparation without pages gets one shared empty list, so the walks that use it see zero pages
// instead of a null.
const std::vector<pdf::PageEntry>& pages_of(const ValidationPreparation& prep) {
    static const std::vector<pdf::PageEntry> kNoPages;
    return prep.pages ? *prep.pages : kNoPages;
}

PdfResult<Unit> inspect_actions(InspectionContext& ctx, InspectionSummary& summary) {
    const ValidationPreparation& prep = ctx.preparation;
    VANTLE_TRY(summary.actions,
               actions::inspect({*prep.document, prep.catalog, pages_of(prep), ctx.limits, ctx.plan.actions}));
    return Unit{};
}

PdfResult<Unit> inspect_forms(InspectionContext& ctx, InspectionSummary& summary) {
    const ValidationPreparation& prep = ctx.preparation;
    // The form walk is handed the decoded content bytes counted by the content walk, so Content
    // must have run first.
    VANTLE_TRY(summary.forms, forms::inspect({*prep.document, prep.catalog, pages_of(prep), ctx.limits,
                                              ctx.plan.forms, ctx.parent_tree, summary.content.decoded_content_bytes}));
    return Unit{};
}

PdfResult<Unit> inspect_annotations(InspectionContext& ctx, InspectionSummary& summary) {
    const ValidationPreparation& prep = ctx.preparation;
    VANTLE_TRY(summary.annotations,
               annotations::inspect({*prep.document, prep.catalog ? prep.catalog->dictionary : nullptr, pages_of(prep),
                                     summary.document_features.catalog_has_lang, ctx.limits,
                                     ctx.plan.annotations, ctx.parent_tree}));
    return Unit{};
}

PdfResult<Unit> inspect_stream_safety(InspectionContext& ctx, InspectionSummary& summary) {
    static const syntax::SyntaxSummary kNoSyntax;
    const ValidationPreparation& prep = ctx.preparation;
    // Without a syntax summary, the walk reads a default-constructed one instead.
    const syntax::SyntaxSummary& syntax = prep.syntax ? *prep.syntax : kNoSyntax;
    VANTLE_TRY(summary.stream_safety,
               stream_safety::inspect({*prep.document, ctx.limits, prep.bytes, syntax, prep.raw_scan}));
    return Unit{};
}

PdfResult<Unit> inspect_unicode_names(InspectionContext& ctx, InspectionSummary& summary) {
    // Only the profiles whose rows read the names pay for the walk.
    if (ctx.plan.unicode_names != InspectionNeed::Required) return Unit{};
    static const std::vector<pdf::PageEntry> kNoPages;
    const ValidationPreparation& prep = ctx.preparation;
    VANTLE_TRY(summary.unicode_names,
               names::inspect({*prep.document, prep.pages ? *prep.pages : kNoPages, ctx.limits}));
    return Unit{};
}

PdfResult<Unit> inspect_fonts(InspectionContext& ctx, InspectionSummary& summary) {
    // `font_details` was settled by the content stage: Required when fonts are used, NotApplicable
    // otherwise.
    VANTLE_TRY(summary.font_embedding,
               fonts::inspect({*ctx.preparation.document, ctx.limits, summary.content, ctx.plan.font_details}));
    return Unit{};
}

}  // namespace

using S = InspectionStage;

// `AfterInteractiveFeatures` has no inspection of its own: it marks where the document-feature
// groups are collected, once the actions, forms and annotation walks are done.
const StageStep kStageTable[12] = {
    {S::DocumentFeatures, inspect_features},
    {S::Content, inspect_content},
    {S::IccBased, inspect_colour},
    {S::XObjects, inspect_xobjects},
    {S::Graphics, inspect_graphics},
    {S::Actions, inspect_actions},
    {S::Forms, inspect_forms},
    {S::Annotations, inspect_annotations},
    {S::AfterInteractiveFeatures, nullptr},
    {S::StreamSafety, inspect_stream_safety},
    {S::UnicodeNames, inspect_unicode_names},
    {S::Fonts, inspect_fonts},
};

// A linear search over the twelve steps. For example, Graphics gives 4. A stage not in the table
// gives 12, one past the last step.
std::size_t stage_position(InspectionStage stage) {
    for (std::size_t i = 0; i < std::size(kStageTable); ++i)
        if (kStageTable[i].stage == stage) return i;
    return std::size(kStageTable);
}

PdfResult<Unit> run_stage(const StageStep& step, InspectionContext& context, InspectionSummary& summary) {
    // A step with no inspection, such as AfterInteractiveFeatures, succeeds at once without
    // touching the summary.
    if (!step.inspect) return Unit{};
    return step.inspect(context, summary);
}

}  // namespace vantle
