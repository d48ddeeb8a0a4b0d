#include "vantle/validation/inspections.hpp"

#include "vantle/content/executor.hpp"

namespace vantle {

InspectionPlan InspectionPlan::for_profile(ValidationProfile profile) {
    InspectionPlan plan;
    plan.document_features = FeatureDemand::for_profile(profile);
    plan.unicode_names = is_pdfa23(profile) ? InspectionNeed::Required : InspectionNeed::Unknown;
    return plan;
}

void InspectionPlan::after_content_discovery(const content::ContentDiscovery& d, const DocumentFeatureSummary& f) {
    auto settle = [](InspectionNeed& need, bool required) {
        if (need == InspectionNeed::Unknown) need = required ? InspectionNeed::Required : InspectionNeed::NotApplicable;
    };
    settle(font_details, d.has_font_uses);
    settle(xobjects, d.has_xobject_uses);
    settle(annotations, d.has_annotations);
    settle(forms, f.catalog_has_acro_form || d.has_widget_annotations);
    settle(actions, f.catalog_has_action_candidates || d.has_page_or_annotation_actions);
}

PdfResult<Unit> run_inspection_stage(InspectionStage stage, InspectionContext& ctx, InspectionSummary& summary) {
    const ValidationPreparation& prep = ctx.preparation;
    switch (stage) {
        case InspectionStage::DocumentFeatures: {
            VANTLE_TRY(summary.document_features,
                       inspect_document_features(*prep.document, prep.catalog, ctx.plan.document_features, ctx.limits));
            break;
        }
        case InspectionStage::Content: {
            static const std::vector<pdf::PageEntry> kNoPages;
            const auto& pages = prep.pages ? *prep.pages : kNoPages;
            VANTLE_TRY(summary.content, content::execute_content(*prep.document, pages, ctx.limits, ctx.profile,
                                                                 summary.document_features.structure_tree.tagged_text_language,
                                                                 ctx.content_cache));
            ctx.plan.after_content_discovery(content::content_discovery(summary.content), summary.document_features);
            break;
        }
        default:
            break;
    }
    return Unit{};
}

}  // namespace vantle
