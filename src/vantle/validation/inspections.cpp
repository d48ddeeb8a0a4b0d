#include "vantle/validation/inspections.hpp"

namespace vantle {

InspectionPlan InspectionPlan::for_profile(ValidationProfile profile) {
    InspectionPlan plan;
    plan.document_features = FeatureDemand::for_profile(profile);
    plan.unicode_names = is_pdfa23(profile) ? InspectionNeed::Required : InspectionNeed::Unknown;
    return plan;
}

PdfResult<Unit> run_inspection_stage(InspectionStage stage, const ValidationPreparation& preparation,
                                     InspectionPlan& plan, const SafetyLimits& limits, InspectionSummary& summary) {
    switch (stage) {
        case InspectionStage::DocumentFeatures: {
            VANTLE_TRY(summary.document_features,
                       inspect_document_features(*preparation.document, preparation.catalog, plan.document_features,
                                                 limits));
            break;
        }
        case InspectionStage::StreamSafety:
            if (preparation.syntax) {
                summary.header = preparation.syntax->header;
                summary.object_limits = preparation.syntax->object_limits;
            }
            break;
        default:
            break;
    }
    return Unit{};
}

}  // namespace vantle
