// The actions walk: the catalog's /OpenAction and /AA, the outline tree, each page's /AA, each
// annotation's /A and /AA and each form field's /AA, following /Next chains.
#pragma once

#include <optional>
#include <vector>

#include "vantle/actions/summary.hpp"
#include "vantle/core/errors.hpp"
#include "vantle/core/inspection_need.hpp"
#include "vantle/core/limits.hpp"
#include "vantle/pdf/document.hpp"
#include "vantle/pdf/resolve.hpp"

namespace vantle::actions {

struct InspectInput {
    const pdf::Document& document;
    const std::optional<pdf::Catalog>& catalog;
    const std::vector<pdf::PageEntry>& pages;
    const SafetyLimits& limits;
    InspectionNeed need;
};

// An empty summary when the need is NotApplicable. ReferenceDepth (resolution, /Next chains and
// outline or field nesting deeper than `max_reference_depth`), TooManyObjects (more outline items
// than `max_object_count`) and the errors of the file-specification check end the run.
PdfResult<ActionSummary> inspect(const InspectInput& input);

}  // namespace vantle::actions
