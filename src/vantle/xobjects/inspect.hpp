// The XObject inspection: every XObject the content walk used, judged by the ways it was reached
// (painted, as an alternate, a mask, or an appearance).
#pragma once

#include "vantle/content/summary.hpp"
#include "vantle/core/errors.hpp"
#include "vantle/core/inspection_need.hpp"
#include "vantle/core/limits.hpp"
#include "vantle/pdf/document.hpp"
#include "vantle/xobjects/summary.hpp"

namespace vantle::xobjects {

struct InspectInput {
    const pdf::Document& document;
    const content::ContentExecutionSummary& content;
    const SafetyLimits& limits;
    InspectionNeed need = InspectionNeed::Required;
};

// Fails with ReferenceDepth, or with ContentDecodeLimit / TotalDecodedStreamLimit while reading
// the bytes of a JPEG 2000 image. Bytes that cannot be decoded give no JPEG 2000 facts.
PdfResult<XObjectSummary> inspect(const InspectInput& input);

}  // namespace vantle::xobjects
