// The inspection plan, the fixed inspection order and the summaries the rule families fill.
#pragma once

#include <cstdint>

#include "vantle/content/decode.hpp"
#include "vantle/content/summary.hpp"
#include "vantle/core/errors.hpp"
#include "vantle/core/profile.hpp"
#include "vantle/structure/document_features.hpp"
#include "vantle/syntax/raw_scan.hpp"
#include "vantle/validation/preparation.hpp"

namespace vantle {

enum class InspectionNeed : std::uint8_t { Required = 0, NotApplicable = 1, Unknown = 2 };

enum class InspectionStage : std::uint8_t {
    DocumentFeatures = 0,
    Content = 1,
    IccBased = 2,
    XObjects = 3,
    Graphics = 4,
    Annotations = 5,
    Actions = 6,
    Forms = 7,
    DocumentFeaturesComplete = 8,
    StreamSafety = 9,
    UnicodeNames = 10,
    Complete = 11,
};

struct InspectionPlan {
    FeatureDemand document_features;
    InspectionNeed font_details = InspectionNeed::Unknown;
    InspectionNeed xobjects = InspectionNeed::Unknown;
    InspectionNeed annotations = InspectionNeed::Unknown;
    InspectionNeed forms = InspectionNeed::Unknown;
    InspectionNeed actions = InspectionNeed::Unknown;
    InspectionNeed unicode_names = InspectionNeed::Unknown;

    static InspectionPlan for_profile(ValidationProfile profile);
    // Settles every Unknown need from what the content walk and the catalog showed.
    void after_content_discovery(const content::ContentDiscovery& discovery, const DocumentFeatureSummary& features);
};

// Family summaries whose families have not landed yet hold nothing; each family replaces its own.
struct FontEmbeddingSummary {};
struct IccBasedSummary {};
struct XObjectSummary {};
struct GraphicsSummary {};
struct AnnotationSummary {};
struct ActionSummary {};
struct FormSummary {};
struct StreamSafetySummary {};
struct UnicodeNameSummary {};

struct InspectionSummary {
    content::ContentExecutionSummary content;
    FontEmbeddingSummary font_embedding;
    IccBasedSummary icc_based;
    XObjectSummary xobjects;
    GraphicsSummary graphics;
    AnnotationSummary annotations;
    ActionSummary actions;
    FormSummary forms;
    DocumentFeatureSummary document_features;
    syntax::ObjectLimitsSummary object_limits;
    StreamSafetySummary stream_safety;
    UnicodeNameSummary unicode_names;
    syntax::HeaderSummary header;
};

// Runs one inspection stage, filling its slot of `summary`. Stages without an inspection do nothing.
// The per-run state the inspections share: the decoded-content cache lives here so a stream
// decoded by the compliance-only pre-check is not decoded or counted again by the walk.
struct InspectionContext {
    const ValidationPreparation& preparation;
    const SafetyLimits& limits;
    ValidationProfile profile;
    InspectionPlan plan;
    content::ContentCache content_cache;
};

PdfResult<Unit> run_inspection_stage(InspectionStage stage, InspectionContext& context, InspectionSummary& summary);

inline constexpr InspectionStage kInspectionOrder[] = {
    InspectionStage::DocumentFeatures, InspectionStage::Content,     InspectionStage::IccBased,
    InspectionStage::XObjects,         InspectionStage::Graphics,    InspectionStage::Actions,
    InspectionStage::Forms,            InspectionStage::Annotations, InspectionStage::DocumentFeaturesComplete,
    InspectionStage::StreamSafety,     InspectionStage::UnicodeNames, InspectionStage::Complete,
};

}  // namespace vantle
