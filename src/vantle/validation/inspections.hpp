// The inspection plan, the stage table (the fixed run order of the inspections) and the summaries
// the rule families fill.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "vantle/actions/summary.hpp"
#include "vantle/annotations/lookup.hpp"
#include "vantle/annotations/summary.hpp"
#include "vantle/color/summary.hpp"
#include "vantle/content/decode.hpp"
#include "vantle/content/summary.hpp"
#include "vantle/core/errors.hpp"
#include "vantle/core/inspection_stage.hpp"
#include "vantle/core/inspection_need.hpp"
#include "vantle/core/profile.hpp"
#include "vantle/files/inspect.hpp"
#include "vantle/fonts/summary.hpp"
#include "vantle/forms/summary.hpp"
#include "vantle/graphics/summary.hpp"
#include "vantle/names/summary.hpp"
#include "vantle/stream_safety/summary.hpp"
#include "vantle/structure/document_features.hpp"
#include "vantle/syntax/raw_scan.hpp"
#include "vantle/validation/preparation.hpp"
#include "vantle/xobjects/summary.hpp"

namespace vantle {

struct InspectionPlan {
    structure::FeatureDemand document_features;
    InspectionNeed font_details = InspectionNeed::Unknown;
    InspectionNeed xobjects = InspectionNeed::Unknown;
    InspectionNeed annotations = InspectionNeed::Unknown;
    InspectionNeed forms = InspectionNeed::Unknown;
    InspectionNeed actions = InspectionNeed::Unknown;
    InspectionNeed unicode_names = InspectionNeed::Unknown;

    static InspectionPlan for_profile(ValidationProfile profile);
    // Settles every Unknown need from what the content walk and the catalog showed.
    void after_content_discovery(const content::ContentDiscovery& discovery,
                                 const structure::DocumentFeatureSummary& features);
};

struct InspectionSummary {
    content::ContentExecutionSummary content;
    fonts::FontEmbeddingSummary font_embedding;
    color::IccBasedSummary icc_based;
    xobjects::XObjectSummary xobjects;
    graphics::GraphicsSummary graphics;
    annotations::AnnotationSummary annotations;
    actions::ActionSummary actions;
    forms::FormSummary forms;
    structure::DocumentFeatureSummary document_features;
    syntax::ObjectLimitsSummary object_limits;
    stream_safety::StreamSafetySummary stream_safety;
    names::UnicodeNameSummary unicode_names;
    syntax::HeaderSummary header;
};

// The per-run state the inspections share: the decoded-content cache lives here so a stream
// decoded by the compliance-only pre-check is not decoded or counted again by the walk.
struct InspectionContext {
    const ValidationPreparation& preparation;
    const SafetyLimits& limits;
    ValidationProfile profile;
    InspectionPlan plan;
    content::ContentCache content_cache;
    const std::atomic<bool>* cancel = nullptr;  // the caller's request to stop, checked by the content walk
    // How the document-features walk validates an embedded document (set by the driver, which owns
    // the entry points), with the embedded-document budget this run shares with its nested runs.
    files::EmbeddedPdfCheck embedded_pdf;
    // The structure tree's parent tree as a map, built once for the forms and annotation walks.
    annotations::ParentTreeIndex parent_tree = {};
};

// One step of the stage table: the stage it completes and the inspection that fills its family's
// summary (none for `AfterInteractiveFeatures`, which only marks a point of the order).
struct StageStep {
    InspectionStage stage;
    PdfResult<Unit> (*inspect)(InspectionContext& context, InspectionSummary& summary);
};

// The inspections in the order they run; a stage's position here is its place in every comparison.
extern const StageStep kStageTable[12];

// The position of a stage in the stage table.
std::size_t stage_position(InspectionStage stage);

// Runs one step, filling its slot of `summary`.
PdfResult<Unit> run_stage(const StageStep& step, InspectionContext& context, InspectionSummary& summary);

}  // namespace vantle
