// The graphics state and transparency inspection: the graphics-state dictionaries, XObjects and
// pages the content walk used, and every indirect dictionary of the document for halftone keys.
#pragma once

#include <string>
#include <vector>

#include "vantle/content/summary.hpp"
#include "vantle/core/errors.hpp"
#include "vantle/core/limits.hpp"
#include "vantle/graphics/summary.hpp"
#include "vantle/pdf/document.hpp"
#include "vantle/pdf/resolve.hpp"

namespace vantle::graphics {

struct InspectInput {
    const pdf::Document& document;
    const content::ContentExecutionSummary& content;
    const std::vector<pdf::PageEntry>& pages;
    const SafetyLimits& limits;
};

// Fails only with ReferenceDepth.
PdfResult<GraphicsSummary> inspect(const InspectInput& input);

// An alpha value as the messages show it: the value as a single-precision number, in plain
// decimal with the fewest digits that read back to it.
std::string alpha_text(double value);

}  // namespace vantle::graphics
