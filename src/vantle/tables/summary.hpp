// What the table checks find: the lists their rows read, in the structure walk's order.
#pragma once

#include "vantle/core/failure.hpp"

namespace vantle::tables {

struct TableSummary {
    // Parents of table-related elements.
    RuleFailures tr_elements_not_contained_in_table_section;
    RuleFailures thead_elements_not_contained_in_table;
    RuleFailures tbody_elements_not_contained_in_table;
    RuleFailures tfoot_elements_not_contained_in_table;
    RuleFailures th_elements_not_contained_in_tr;
    RuleFailures td_elements_not_contained_in_tr;
    // Kinds of kids.
    RuleFailures tr_elements_with_invalid_children;
    RuleFailures table_elements_with_invalid_children;
    RuleFailures thead_elements_with_invalid_children;
    RuleFailures tbody_elements_with_invalid_children;
    RuleFailures tfoot_elements_with_invalid_children;
    // A Table's captions and sections.
    RuleFailures table_elements_with_multiple_captions;
    RuleFailures table_elements_with_caption_not_first_or_last;
    RuleFailures table_elements_with_multiple_theads;
    RuleFailures table_elements_with_multiple_tfoots;
    RuleFailures table_elements_with_tfoot_without_tbody;
    RuleFailures table_elements_with_thead_without_tbody;
    // A Table's grid of cells.
    RuleFailures table_elements_with_unequal_column_row_spans;
    RuleFailures table_elements_with_unequal_row_column_spans;
    RuleFailures table_cells_with_intersections;
    RuleFailures table_cells_with_undetermined_headers;
    RuleFailures table_cells_with_undefined_headers;
};

}  // namespace vantle::tables
