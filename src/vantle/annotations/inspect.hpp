// The annotations walk: every page's /Annots once, each annotation object once.
#pragma once

#include <vector>

#include "vantle/annotations/lookup.hpp"
#include "vantle/annotations/summary.hpp"
#include "vantle/core/errors.hpp"
#include "vantle/core/inspection_need.hpp"
#include "vantle/core/limits.hpp"
#include "vantle/pdf/document.hpp"
#include "vantle/pdf/resolve.hpp"

namespace vantle::annotations {

struct InspectInput {
    const pdf::Document& document;
    const pdf::Dictionary* catalog;  // null without a catalog
    const std::vector<pdf::PageEntry>& pages;
    bool catalog_has_lang;
    const SafetyLimits& limits;
    InspectionNeed need;
    ParentTreeIndex& parent_tree;  // the run's, shared with the forms walk
};

// "annotation {i} on page {n}": the 0-based position in /Annots and the 1-based page.
std::string annotation_label(std::size_t index, std::size_t page_number);

// An empty summary when the need is NotApplicable; otherwise ReferenceDepth and TooManyObjects
// (from resolution, /Parent walks and the parent tree) end the run.
PdfResult<AnnotationSummary> inspect(const InspectInput& input);

}  // namespace vantle::annotations
