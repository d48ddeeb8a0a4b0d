// What the graphics state and transparency inspection finds: the lists its rows read.
#pragma once

#include "vantle/core/failure.hpp"

namespace vantle::graphics {

struct GraphicsSummary {
    RuleFailures transfer_functions;    // /TR in a used graphics state
    RuleFailures transfer_functions_2;  // /TR2 other than /Default
    RuleFailures rendering_intents;     // content, graphics states and images
    RuleFailures extgstate_soft_masks;
    RuleFailures xobject_soft_masks;
    RuleFailures transparency_groups;  // forms, appearances and pages
    RuleFailures pages_with_transparency_missing_cs;
    RuleFailures blend_modes;        // outside Normal and Compatible (PDF/A-1)
    RuleFailures blend_modes_pdfa2;  // outside the standard blend modes (PDF/A-2 and -3)
    RuleFailures stroke_alpha;
    RuleFailures fill_alpha;
    RuleFailures extgstate_htp;
    RuleFailures halftone_types;
    RuleFailures halftone_names;
    RuleFailures halftone_transfer_functions;
};

}  // namespace vantle::graphics
