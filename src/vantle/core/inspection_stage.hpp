// The points of a run at which inspections complete, as rule groups name them: a family's group of
// rows declares the stage after which everything its rows read is complete.
#pragma once

#include <cstdint>

namespace vantle {

// The numbering is the order of definition; the order in which the stages run is the stage table's
// (`kStageTable` in validation/inspections.cpp), and stages are compared by their place there.
enum class InspectionStage : std::uint8_t {
    DocumentFeatures = 0,  // the structure tree, role map and catalog-level features
    Content = 1,           // the content walk
    IccBased = 2,          // colour spaces and output intents
    XObjects = 3,
    Graphics = 4,
    Annotations = 5,
    Actions = 6,
    Forms = 7,
    // A point with no inspection of its own, after the actions, forms and annotation walks: the
    // groups of document-feature rows are collected here, those that read the file specifications
    // the actions walk found beside the catalog walk's among them.
    AfterInteractiveFeatures = 8,
    StreamSafety = 9,
    UnicodeNames = 10,
    Fonts = 11,  // the font inspection, the last step
};

}  // namespace vantle
