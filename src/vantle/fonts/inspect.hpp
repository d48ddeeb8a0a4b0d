// The font inspection: the inventory of the fonts the content walk used (which fonts, under which
// key, with which description, embedded or not), the font-dictionary, embedding and CMap checks,
// and the shared, once-per-run decoding of font programs and CMap streams.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "vantle/content/summary.hpp"
#include "vantle/core/errors.hpp"
#include "vantle/core/inspection_need.hpp"
#include "vantle/core/limits.hpp"
#include "vantle/fonts/inventory.hpp"
#include "vantle/fonts/summary.hpp"
#include "vantle/pdf/document.hpp"
#include "vantle/pdf/resolve.hpp"

namespace vantle::fonts {

// What the inspection reads: the loaded document, the run's limits, the content walk's summary
// (font uses, decoded content bytes so far) and the plan's font-details need.
struct InspectInput {
    const pdf::Document& document;
    const SafetyLimits& limits;
    const content::ContentExecutionSummary& content;
    InspectionNeed font_details = InspectionNeed::Required;
};

PdfResult<FontEmbeddingSummary> inspect(const InspectInput& input);
// As `inspect`, also handing back the inventory (for tests and for the later font checks) and
// what reading the programs cost.
PdfResult<FontEmbeddingSummary> inspect(const InspectInput& input, FontInventory* inventory,
                                        FontWork* work = nullptr);


}  // namespace vantle::fonts
