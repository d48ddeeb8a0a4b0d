#include "vantle/tables/rows.hpp"

namespace vantle::tables {
namespace {

using In = RowInput;
using R = Row<In>;
using S = TableSummary;
using profiles::kPdfUa1;

template <RuleFailures S::*List>
constexpr auto list = &summary_list<In, List>;

constexpr R kTrParent[] = {
    list_row<In>("PDFUA1-TR-PARENT-001", kPdfUa1, list<&S::tr_elements_not_contained_in_table_section>),
};

constexpr R kSectionParentsAndRowKids[] = {
    list_row<In>("PDFUA1-THEAD-PARENT-001", kPdfUa1, list<&S::thead_elements_not_contained_in_table>),
    list_row<In>("PDFUA1-TBODY-PARENT-001", kPdfUa1, list<&S::tbody_elements_not_contained_in_table>),
    list_row<In>("PDFUA1-TFOOT-PARENT-001", kPdfUa1, list<&S::tfoot_elements_not_contained_in_table>),
    list_row<In>("PDFUA1-TH-PARENT-001", kPdfUa1, list<&S::th_elements_not_contained_in_tr>),
    list_row<In>("PDFUA1-TD-PARENT-001", kPdfUa1, list<&S::td_elements_not_contained_in_tr>),
    list_row<In>("PDFUA1-TR-KIDS-001", kPdfUa1, list<&S::tr_elements_with_invalid_children>),
};

constexpr R kTableKidsAndGrid[] = {
    list_row<In>("PDFUA1-TABLE-KIDS-001", kPdfUa1, list<&S::table_elements_with_invalid_children>),
    list_row<In>("PDFUA1-THEAD-KIDS-001", kPdfUa1, list<&S::thead_elements_with_invalid_children>),
    list_row<In>("PDFUA1-TBODY-KIDS-001", kPdfUa1, list<&S::tbody_elements_with_invalid_children>),
    list_row<In>("PDFUA1-TFOOT-KIDS-001", kPdfUa1, list<&S::tfoot_elements_with_invalid_children>),
    list_row<In>("PDFUA1-TABLE-CAPTION-COUNT-001", kPdfUa1, list<&S::table_elements_with_multiple_captions>),
    list_row<In>("PDFUA1-TABLE-CAPTION-POSITION-001", kPdfUa1, list<&S::table_elements_with_caption_not_first_or_last>),
    list_row<In>("PDFUA1-TABLE-THEAD-COUNT-001", kPdfUa1, list<&S::table_elements_with_multiple_theads>),
    list_row<In>("PDFUA1-TABLE-TFOOT-COUNT-001", kPdfUa1, list<&S::table_elements_with_multiple_tfoots>),
    list_row<In>("PDFUA1-TABLE-TFOOT-TBODY-001", kPdfUa1, list<&S::table_elements_with_tfoot_without_tbody>),
    list_row<In>("PDFUA1-TABLE-THEAD-TBODY-001", kPdfUa1, list<&S::table_elements_with_thead_without_tbody>),
    list_row<In>("PDFUA1-TABLE-COLUMN-ROWSPAN-001", kPdfUa1, list<&S::table_elements_with_unequal_column_row_spans>),
    list_row<In>("PDFUA1-TABLE-ROW-COLUMNSPAN-001", kPdfUa1, list<&S::table_elements_with_unequal_row_column_spans>),
    list_row<In>("PDFUA1-TABLE-CELL-INTERSECTION-001", kPdfUa1, list<&S::table_cells_with_intersections>),
    list_row<In>("PDFUA1-TABLE-HEADERS-SCOPE-001", kPdfUa1, list<&S::table_cells_with_undetermined_headers>),
    list_row<In>("PDFUA1-TABLE-HEADERS-UNDEFINED-001", kPdfUa1, list<&S::table_cells_with_undefined_headers>),
};

constexpr RowGroups<In, Group, static_cast<std::size_t>(Group::TableKidsAndGrid) + 1> kGroups{
    {kTrParent, kSectionParentsAndRowKids, kTableKidsAndGrid}};

}  // namespace

void collect(Group group, const RowInput& input, RowSink& sink) { kGroups.collect(group, input, sink); }
void rule_ids(std::vector<std::string_view>& out) { kGroups.rule_ids(out); }

}  // namespace vantle::tables
