// The interactive forms walk: the catalog's /AcroForm (NeedAppearances, XFA, the field tree) and
// every page's widget annotations.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "vantle/annotations/lookup.hpp"
#include "vantle/core/errors.hpp"
#include "vantle/core/inspection_need.hpp"
#include "vantle/core/limits.hpp"
#include "vantle/forms/summary.hpp"
#include "vantle/pdf/document.hpp"
#include "vantle/pdf/resolve.hpp"

namespace vantle::forms {

struct InspectInput {
    const pdf::Document& document;
    const std::optional<pdf::Catalog>& catalog;
    const std::vector<pdf::PageEntry>& pages;
    const SafetyLimits& limits;
    InspectionNeed need;
    annotations::ParentTreeIndex& parent_tree;  // the run's, shared with the annotations walk
    // Bytes the run has decoded so far; the XFA streams are charged on top of them.
    std::uint64_t decoded_bytes = 0;
};

// An empty summary when the need is NotApplicable. ReferenceDepth, TooManyObjects (the parent
// tree), XfaDecodeLimit and the run's total decoding limit end the run.
PdfResult<FormSummary> inspect(const InspectInput& input);

}  // namespace vantle::forms
