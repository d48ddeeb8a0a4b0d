/*
 * Declares the table-structure rule rows, each pairing a rule id, the PDF/UA-1 profile and a
 * clause with a reader of one TableSummary failure list. The rows are grouped into three arrays,
 * and all three groups are collected at the same stage, after the interactive-feature walks. The
 * public functions at the end only forward to that group table. The lists the rows read are filled
 * by the TableInspector during the structure walk, so a group must not be collected before that
 * walk has finished filling the summary.
 */
#include "vantle/tables/rows.hpp"

namespace vantle::tables {
namespace {

using In = RowInput;
namespace C = clauses;
using Stage = InspectionStage;
using R = Row<In>;
using S = TableSummary;
using profiles::kPdfUa1;

// Variable template over a TableSummary member pointer: list<&S::x> is the address of summary_list
// instantiated for that one member, so the row built with it reads only the list x from the
// RowInput's summary.
template <RuleFailures S::*List>
constexpr auto list = &summary_list<In, List>;

// Kept alone because Group::TrParent places the TR parent check ahead of the other parent checks
// in the driver's order.
constexpr R kTrParent[] = {
    list_row<In>("PDFUA1-TR-PARENT-001", kPdfUa1, list<&S::tr_elements_not_contained_in_table_section>)
        .about("Every TR structure element is contained in a Table, THead, TBody or TFoot.", C::pdfua1("7.2")),
};

// The five section and cell parent checks plus the TR kid check, in the order the summary declares
// them; every row cites clause 7.2.
constexpr R kSectionParentsAndRowKids[] = {
    list_row<In>("PDFUA1-THEAD-PARENT-001", kPdfUa1, list<&S::thead_elements_not_contained_in_table>)
        .about("Every THead structure element is contained in a Table.", C::pdfua1("7.2")),
    list_row<In>("PDFUA1-TBODY-PARENT-001", kPdfUa1, list<&S::tbody_elements_not_contained_in_table>)
        .about("Every TBody structure element is contained in a Table.", C::pdfua1("7.2")),
    list_row<In>("PDFUA1-TFOOT-PARENT-001", kPdfUa1, list<&S::tfoot_elements_not_contained_in_table>)
        .about("Every TFoot structure element is contained in a Table.", C::pdfua1("7.2")),
    list_row<In>("PDFUA1-TH-PARENT-001", kPdfUa1, list<&S::th_elements_not_contained_in_tr>)
        .about("Every TH structure element is contained in a TR.", C::pdfua1("7.2")),
    list_row<In>("PDFUA1-TD-PARENT-001", kPdfUa1, list<&S::td_elements_not_contained_in_tr>)
        .about("Every TD structure element is contained in a TR.", C::pdfua1("7.2")),
    list_row<In>("PDFUA1-TR-KIDS-001", kPdfUa1, list<&S::tr_elements_with_invalid_children>)
        .about("A TR structure element contains only TH and TD elements.", C::pdfua1("7.2")),
};

// Fifteen rows covering Table and section kids, captions, sections, grid spans, overlaps and
// headers; only the two header rows cite clause 7.5, the rest cite 7.2.
constexpr R kTableKidsAndGrid[] = {
    list_row<In>("PDFUA1-TABLE-KIDS-001", kPdfUa1, list<&S::table_elements_with_invalid_children>)
        .about("A Table structure element contains only TR, THead, TBody, TFoot and Caption elements.",
               C::pdfua1("7.2")),
    list_row<In>("PDFUA1-THEAD-KIDS-001", kPdfUa1, list<&S::thead_elements_with_invalid_children>)
        .about("A THead structure element contains only TR elements.", C::pdfua1("7.2")),
    list_row<In>("PDFUA1-TBODY-KIDS-001", kPdfUa1, list<&S::tbody_elements_with_invalid_children>)
        .about("A TBody structure element contains only TR elements.", C::pdfua1("7.2")),
    list_row<In>("PDFUA1-TFOOT-KIDS-001", kPdfUa1, list<&S::tfoot_elements_with_invalid_children>)
        .about("A TFoot structure element contains only TR elements.", C::pdfua1("7.2")),
    list_row<In>("PDFUA1-TABLE-CAPTION-COUNT-001", kPdfUa1, list<&S::table_elements_with_multiple_captions>)
        .about("A Table structure element has at most one Caption.", C::pdfua1("7.2")),
    list_row<In>("PDFUA1-TABLE-CAPTION-POSITION-001", kPdfUa1, list<&S::table_elements_with_caption_not_first_or_last>)
        .about("A Caption in a Table structure element is its first or last child.", C::pdfua1("7.2")),
    list_row<In>("PDFUA1-TABLE-THEAD-COUNT-001", kPdfUa1, list<&S::table_elements_with_multiple_theads>)
        .about("A Table structure element has at most one THead.", C::pdfua1("7.2")),
    list_row<In>("PDFUA1-TABLE-TFOOT-COUNT-001", kPdfUa1, list<&S::table_elements_with_multiple_tfoots>)
        .about("A Table structure element has at most one TFoot.", C::pdfua1("7.2")),
    list_row<In>("PDFUA1-TABLE-TFOOT-TBODY-001", kPdfUa1, list<&S::table_elements_with_tfoot_without_tbody>)
        .about("A Table structure element with a TFoot also has a TBody.", C::pdfua1("7.2")),
    list_row<In>("PDFUA1-TABLE-THEAD-TBODY-001", kPdfUa1, list<&S::table_elements_with_thead_without_tbody>)
        .about("A Table structure element with a THead also has a TBody.", C::pdfua1("7.2")),
    list_row<In>("PDFUA1-TABLE-COLUMN-ROWSPAN-001", kPdfUa1, list<&S::table_elements_with_unequal_column_row_spans>)
        .about("Every column of a table spans the same number of rows.", C::pdfua1("7.2")),
    list_row<In>("PDFUA1-TABLE-ROW-COLUMNSPAN-001", kPdfUa1, list<&S::table_elements_with_unequal_row_column_spans>)
        .about("Every row of a table spans the same number of columns.", C::pdfua1("7.2")),
    list_row<In>("PDFUA1-TABLE-CELL-INTERSECTION-001", kPdfUa1, list<&S::table_cells_with_intersections>)
        .about("No two cells of a table overlap.", C::pdfua1("7.2")),
    list_row<In>("PDFUA1-TABLE-HEADERS-SCOPE-001", kPdfUa1, list<&S::table_cells_with_undetermined_headers>)
        .about("The headers of every data cell can be found, from its /Headers or from header cells and their /Scope.",
               C::pdfua1("7.5")),
    list_row<In>("PDFUA1-TABLE-HEADERS-UNDEFINED-001", kPdfUa1, list<&S::table_cells_with_undefined_headers>)
        .about("The /Headers of a data cell name only header cells of its table.", C::pdfua1("7.5")),
};

// Collected with the other document-feature groups, once the interactive-feature walks are done.
constexpr RowGroups<In, Group, static_cast<std::size_t>(Group::TableKidsAndGrid) + 1> kGroups{{
    {Stage::AfterInteractiveFeatures, kTrParent},
    {Stage::AfterInteractiveFeatures, kSectionParentsAndRowKids},
    {Stage::AfterInteractiveFeatures, kTableKidsAndGrid},
}};

}  // namespace

// Hands the chosen group's rows the summary in input; the rows only read it, so every list must
// already be complete.
void collect(Group group, const RowInput& input, RowSink& sink) { kGroups.collect(group, input, sink); }
// All three groups declare the same stage, AfterInteractiveFeatures, so their relative order comes
// only from Group.
GroupDeclaration declaration(Group group) { return kGroups.declaration(group); }
void rule_rows(std::vector<RowRule>& out) { kGroups.rule_rows(out); }

}  // namespace vantle::tables
