// What the structure element nesting checks find: the lists its rows read. The structure walk fills
// them, one record per offending element (its object id when it was reached through a reference).
#pragma once

#include "vantle/core/failure.hpp"

namespace vantle::nesting {

struct NestingSummary {
    RuleFailures toci_elements_not_contained_in_toc;
    RuleFailures li_elements_not_contained_in_list;
    RuleFailures lbody_elements_not_contained_in_li;
    RuleFailures toc_elements_with_invalid_children;
    RuleFailures toc_elements_with_caption_not_first;
    RuleFailures list_elements_with_caption_not_first;
    RuleFailures list_elements_with_invalid_children;
    RuleFailures list_items_with_invalid_children;
};

}  // namespace vantle::nesting
