/*
 * Checks tagged-table structure elements against nesting, child-type, grid and header rules,
 * appending failures to the TableSummary held by TableInspector. inspect_element dispatches by
 * standard type: TR, the three section types and TH/TD get parent and child checks, and Table goes
 * to inspect_table, which checks its children and then calls inspect_table_grid. The grid step
 * reads each cell's table attributes through read_cell, lays out rows and spans, and finds unequal
 * extents, intersecting cells and data cells without determinable headers. A grid-work budget
 * charged through charge_grid_work stops oversized tables with an error, and a table met again
 * reuses its recorded contributions.
 */
#include "vantle/tables/inspect.hpp"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <set>

#include "vantle/core/utf8.hpp"
#include "vantle/pdf/resolve.hpp"

namespace vantle::tables {
namespace {

using pdf::Dictionary;
using pdf::Object;

bool is_one_of(std::string_view type, std::initializer_list<std::string_view> types) {
    return std::find(types.begin(), types.end(), type) != types.end();
}

// False for a kid with no standard type, so such kids never match any type.
bool kid_is(const TableStructureKid& kid, std::string_view type) {
    return kid.standard_type && *kid.standard_type == type;
}

std::size_t count_kids(const std::vector<TableStructureKid>& kids, std::string_view type) {
    return static_cast<std::size_t>(std::count_if(kids.begin(), kids.end(), [&](const auto& k) { return kid_is(k, type); }));
}

// One TH or TD of the table with what its table attributes say.
struct Cell {
    bool header = false;  // TH, else TD
    std::optional<PdfObjectId> object_id;
    // Spans start at 1 and read_cell replaces them only with positive values, so they are never
    // zero.
    std::uint64_t row_span = 1;
    std::uint64_t column_span = 1;
    // The /ID string; a data cell's /Headers entries must name the /ID of some TH.
    std::optional<std::string> id;
    std::vector<std::string> headers;
    std::optional<std::string> scope;
    bool empty = false;  // no kids: nothing in it for a header to describe
    // Top-left slot in the grid of intersections, once placed there.
    std::size_t row = 0;
    std::size_t column = 0;
    // Only placed cells occupy grid slots; row and column are set for every cell, placed or not.
    bool placed = false;
};

// Marks a slot with no cell; occupied slots hold the cell's index in inspect_table_grid's cells
// list, so the type is a signed 32-bit integer.
constexpr std::int32_t kEmpty = -1;

// Rows of slots, each row as long as its rightmost cell needs; slots beyond a row's end are empty.
struct SlotGrid {
    // rows[r][c] holds a cell index or kEmpty.
    std::vector<std::vector<std::int32_t>> rows;

    // Positions past the grid's edges read as empty, so callers can probe freely without bounds
    // checks.
    std::int32_t at(std::size_t r, std::size_t c) const {
        if (r >= rows.size() || c >= rows[r].size()) return kEmpty;
        return rows[r][c];
    }
    // Rows can differ in length; the width is the longest row.
    std::size_t width() const {
        std::size_t w = 0;
        for (const auto& row : rows) w = std::max(w, row.size());
        return w;
    }
};

// a × b exceeds `limit`, without overflow.
bool product_exceeds(std::uint64_t a, std::uint64_t b, std::uint64_t limit) {
    // Compares b with limit / a instead of forming a * b. Example: limit 11 and a 3: b 4 gives 4 >
    // 3 (12 > 11), b 3 gives false (9).
    return a != 0 && b > limit / a;
}

}  // namespace

// The lists inspect_table and inspect_table_grid append to, in a fixed order. Contributions
// entries use the same indexes, so a new list must be added here and counted in kTableLists.
const std::array<RuleFailures TableSummary::*, TableInspector::kTableLists> TableInspector::kTableListMembers = {
    &TableSummary::table_elements_with_invalid_children,
    &TableSummary::table_elements_with_multiple_captions,
    &TableSummary::table_elements_with_caption_not_first_or_last,
    &TableSummary::table_elements_with_multiple_theads,
    &TableSummary::table_elements_with_multiple_tfoots,
    &TableSummary::table_elements_with_tfoot_without_tbody,
    &TableSummary::table_elements_with_thead_without_tbody,
    &TableSummary::table_elements_with_unequal_column_row_spans,
    &TableSummary::table_elements_with_unequal_row_column_spans,
    &TableSummary::table_cells_with_intersections,
    &TableSummary::table_cells_with_undetermined_headers,
    &TableSummary::table_cells_with_undefined_headers,
};

// Builds the limit error from the offending extent and all three configured grid limits.
PdfError TableInspector::grid_error(std::uint64_t rows, std::uint64_t columns) const {
    return PdfError::table_grid_limit(rows, columns, limits_.max_table_grid_rows, limits_.max_table_grid_columns,
                                      limits_.max_table_grid_cells);
}

PdfResult<Unit> TableInspector::charge_grid_work(std::uint64_t work, std::uint64_t rows, std::uint64_t columns) {
    // grid_work_ is a member that is only added to here, so the budget is shared by every table
    // this inspector lays out.
    const std::uint64_t budget = std::max<std::uint64_t>(kRunGridWork, limits_.max_table_grid_cells);
    // The remaining budget is clamped so it cannot wrap, and a charge that does not fit leaves
    // grid_work_ unchanged. Example: budget 1000, used 990, work 20 exceeds the 10 left and
    // returns the error.
    if (work > budget - std::min(grid_work_, budget)) return grid_error(rows, columns);
    grid_work_ += work;
    return Unit{};
}

PdfResult<Unit> TableInspector::inspect_element(const TableElement& element, const KidReader& kids) {
    const std::string_view type = element.standard_type;
    const std::optional<std::string_view> parent = element.parent_standard_type;
    auto parent_is = [&](std::initializer_list<std::string_view> types) { return parent && is_one_of(*parent, types); };
    // Each failure carries its message and the element's object id.
    auto add = [&](RuleFailures& list, const char* message) { list.emplace_back(message, element.object_id); };

    if (type == "TR") {
        if (!parent_is({"Table", "THead", "TBody", "TFoot"}))
            add(summary_.tr_elements_not_contained_in_table_section,
                "a TR structure element is not contained in a Table, THead, TBody, or TFoot structure element");
        // A TR kid without a standard type is not reported, unlike kids of sections and tables.
        VANTLE_TRY(std::vector<TableStructureKid> row_kids, kids.direct_structure_kids(element.dictionary));
        const bool invalid = std::any_of(row_kids.begin(), row_kids.end(), [](const TableStructureKid& k) {
            return k.standard_type && !is_one_of(*k.standard_type, {"TH", "TD"});
        });
        if (invalid)
            add(summary_.tr_elements_with_invalid_children, "a TR structure element contains a child other than TH or TD");
        return Unit{};
    }
    struct Section {
        std::string_view type;
        RuleFailures TableSummary::*parent_list;
        const char* parent_message;
        RuleFailures TableSummary::*kids_list;
        const char* kids_message;
    };
    // The parent and child rules of THead, TBody and TFoot differ only in list and message, so one
    // loop serves all three.
    static constexpr Section kSections[] = {
        {"THead", &TableSummary::thead_elements_not_contained_in_table,
         "a THead structure element is not contained in a Table structure element",
         &TableSummary::thead_elements_with_invalid_children, "a THead structure element contains a child other than TR"},
        {"TBody", &TableSummary::tbody_elements_not_contained_in_table,
         "a TBody structure element is not contained in a Table structure element",
         &TableSummary::tbody_elements_with_invalid_children, "a TBody structure element contains a child other than TR"},
        {"TFoot", &TableSummary::tfoot_elements_not_contained_in_table,
         "a TFoot structure element is not contained in a Table structure element",
         &TableSummary::tfoot_elements_with_invalid_children, "a TFoot structure element contains a child other than TR"},
    };
    for (const Section& s : kSections) {
        if (type != s.type) continue;
        if (!parent_is({"Table"})) add(summary_.*s.parent_list, s.parent_message);
        VANTLE_TRY(std::vector<TableStructureKid> section_kids, kids.direct_structure_kids(element.dictionary));
        // Here a kid lacking a standard type counts as invalid, since kid_is fails for it.
        const bool invalid = std::any_of(section_kids.begin(), section_kids.end(),
                                         [](const TableStructureKid& k) { return !kid_is(k, "TR"); });
        if (invalid) add(summary_.*s.kids_list, s.kids_message);
        return Unit{};
    }
    // Cells are checked only for their parent here; their contents are read when the table's grid
    // is built.
    if (type == "TH" || type == "TD") {
        if (!parent_is({"TR"})) {
            if (type == "TH")
                add(summary_.th_elements_not_contained_in_tr, "a TH structure element is not contained in a TR structure element");
            else
                add(summary_.td_elements_not_contained_in_tr, "a TD structure element is not contained in a TR structure element");
        }
        return Unit{};
    }
    // Other standard types are not table elements and pass without checks.
    if (type == "Table") return inspect_table(element, kids);
    return Unit{};
}

PdfResult<Unit> TableInspector::inspect_table(const TableElement& element, const KidReader& kids) {
    // A table is keyed by its dictionary's address together with its object id, so the same
    // element reached again is laid out only once.
    const auto key = std::make_pair(&element.dictionary, element.object_id);
    // On a repeat no entries are added: each list the first visit extended has the repeats of its
    // first added failure raised by the number that visit added, saturating at the uint64 maximum.
    // Example: a visit that added failures 5 and 6 to a list raises entry 5's repeats by 2.
    if (auto seen = laid_out_.find(key); seen != laid_out_.end()) {
        for (std::size_t i = 0; i < kTableLists; ++i) {
            const Contribution& c = seen->second[i];
            if (c.checks == 0) continue;
            std::uint64_t& repeats = (summary_.*kTableListMembers[i])[c.first].repeats;
            repeats = repeats > std::numeric_limits<std::uint64_t>::max() - c.checks
                          ? std::numeric_limits<std::uint64_t>::max()
                          : repeats + c.checks;
        }
        return Unit{};
    }
    // List sizes before this table, so the failures it adds can be counted afterwards.
    std::array<std::size_t, kTableLists> before{};
    for (std::size_t i = 0; i < kTableLists; ++i) before[i] = (summary_.*kTableListMembers[i]).size();

    VANTLE_TRY(std::vector<TableStructureKid> table_kids, kids.direct_structure_kids(element.dictionary));
    auto add = [&](RuleFailures& list, const char* message) { list.emplace_back(message, element.object_id); };
    // A Table kid without a standard type is invalid.
    const bool invalid = std::any_of(table_kids.begin(), table_kids.end(), [](const TableStructureKid& k) {
        return !k.standard_type || !is_one_of(*k.standard_type, {"TR", "THead", "TBody", "TFoot", "Caption"});
    });
    if (invalid)
        add(summary_.table_elements_with_invalid_children,
            "a Table structure element contains a child other than TR, THead, TBody, TFoot, or Caption");
    if (count_kids(table_kids, "Caption") > 1)
        add(summary_.table_elements_with_multiple_captions, "a Table structure element contains more than one Caption child");
    // Only the first misplaced Caption is reported: kids [TR, Caption, TR] give one failure, and a
    // Caption at either end gives none.
    for (std::size_t i = 0; i < table_kids.size(); ++i) {
        if (kid_is(table_kids[i], "Caption") && i != 0 && i + 1 != table_kids.size()) {
            add(summary_.table_elements_with_caption_not_first_or_last,
                "a Table structure element contains a Caption child that is neither first nor last");
            break;
        }
    }
    const std::size_t theads = count_kids(table_kids, "THead");
    const std::size_t tfoots = count_kids(table_kids, "TFoot");
    const bool has_tbody = count_kids(table_kids, "TBody") > 0;
    if (theads > 1)
        add(summary_.table_elements_with_multiple_theads, "a Table structure element contains more than one THead child");
    if (tfoots > 1)
        add(summary_.table_elements_with_multiple_tfoots, "a Table structure element contains more than one TFoot child");
    // TFoot and THead each need a TBody sibling; TR children alone do not satisfy this.
    if (tfoots > 0 && !has_tbody)
        add(summary_.table_elements_with_tfoot_without_tbody,
            "a Table structure element contains a TFoot child but no TBody child");
    if (theads > 0 && !has_tbody)
        add(summary_.table_elements_with_thead_without_tbody,
            "a Table structure element contains a THead child but no TBody child");
    // If the grid step returns an error, this function returns before caching, so the table is not
    // entered in laid_out_.
    VANTLE_CHECK(inspect_table_grid(element, table_kids, kids));

    Contributions contributions{};
    for (std::size_t i = 0; i < kTableLists; ++i) {
        const RuleFailures& list = summary_.*kTableListMembers[i];
        contributions[i].first = before[i];
        // The lists only grow while this table is inspected, so the difference is the number of
        // failures it added.
        contributions[i].checks = list.size() - before[i];
    }
    laid_out_.emplace(key, contributions);
    return Unit{};
}

namespace {

// The table attributes of a cell: the attribute objects of /A whose owner /O is /Table, in order.
PdfResult<std::vector<const Dictionary*>> table_attributes(const pdf::Document& document, const Dictionary& cell,
                                                          const SafetyLimits& limits) {
    std::vector<const Dictionary*> out;
    // No /A means no table attributes and an empty list.
    VANTLE_TRY(const Object* a, pdf::resolve_optional(&document, cell.get("A"), limits.max_reference_depth));
    if (a == nullptr) return out;
    std::vector<const Object*> candidates;
    if (const pdf::Array* items = a->as_array()) {
        // Array entries past max_object_count are ignored, and entries that resolve to nothing are
        // dropped.
        const std::size_t n = std::min(items->size(), limits.max_object_count);
        for (std::size_t i = 0; i < n; ++i) {
            VANTLE_TRY(const Object* item, pdf::resolve_optional(&document, (*items)[i].get(), limits.max_reference_depth));
            if (item) candidates.push_back(item);
        }
    } else {
        candidates.push_back(a);
    }
    for (const Object* candidate : candidates) {
        const Dictionary* attributes = candidate->as_dictionary();
        if (attributes == nullptr) continue;
        VANTLE_TRY(std::optional<std::string> owner,
                   pdf::resolved_name(&document, *attributes, "O", limits.max_reference_depth));
        // Entries that are not dictionaries or whose owner is not Table are skipped.
        if (owner && *owner == "Table") out.push_back(attributes);
    }
    return out;
}

// The cell's spans (a positive integer replaces the current one, the last attribute wins), its /ID,
// and the /Headers and /Scope of its table attributes (the last attribute holding one wins).
PdfResult<Cell> read_cell(const pdf::Document& document, const TableStructureKid& kid, const SafetyLimits& limits) {
    Cell cell;
    cell.header = kid_is(kid, "TH");
    cell.object_id = kid.object_id;
    const std::size_t depth = limits.max_reference_depth;
    VANTLE_TRY(const Object* id, pdf::resolve_optional(&document, kid.dictionary->get("ID"), depth));
    // A non-string /ID leaves the cell without an id, so no /Headers entry can name it.
    if (id && id->as_string()) cell.id = *id->as_string();
    VANTLE_TRY(const Object* content, pdf::resolve_optional(&document, kid.dictionary->get("K"), depth));
    // Empty means /K missing, null or an empty array; any other content counts as content.
    cell.empty = content == nullptr || content->is_null() || (content->as_array() && content->as_array()->empty());
    VANTLE_TRY(std::vector<const Dictionary*> attributes, table_attributes(document, *kid.dictionary, limits));
    for (const Dictionary* attrs : attributes) {
        for (auto [key, span] : {std::pair{"RowSpan", &cell.row_span}, std::pair{"ColSpan", &cell.column_span}}) {
            VANTLE_TRY(std::optional<std::int64_t> value, pdf::resolved_integer(&document, *attrs, key, depth));
            // Zero, negative or non-integer spans keep the current value; a later positive value
            // overrides an earlier one.
            if (!value || *value <= 0) continue;
            const auto v = static_cast<std::uint64_t>(*value);
            // A span above max_table_span ends the whole table inspection with an error instead of
            // being clamped.
            if (v > limits.max_table_span) return PdfError::table_span_limit(v, limits.max_table_span);
            *span = v;
        }
        VANTLE_TRY(const Object* headers, pdf::resolve_optional(&document, attrs->get("Headers"), depth));
        if (const pdf::Array* list = headers ? headers->as_array() : nullptr) {
            // A later attribute with a /Headers array replaces the earlier list entirely, and
            // entries that are not strings are dropped.
            cell.headers.clear();
            const std::size_t n = std::min(list->size(), limits.max_object_count);
            for (std::size_t i = 0; i < n; ++i) {
                VANTLE_TRY(const Object* entry, pdf::resolve_optional(&document, (*list)[i].get(), depth));
                if (entry && entry->as_string()) cell.headers.push_back(*entry->as_string());
            }
        }
        VANTLE_TRY(std::optional<std::string> scope, pdf::resolved_name(&document, *attrs, "Scope", depth));
        if (scope) cell.scope = std::move(scope);
    }
    return cell;
}

}  // namespace

PdfResult<Unit> TableInspector::inspect_table_grid(const TableElement& element,
                                                   const std::vector<TableStructureKid>& table_kids,
                                                   const KidReader& kids) {
    // Rows: TR kids, and the TR kids of the sections at their place.
    std::vector<std::vector<Cell>> rows;
    // add_row checks the row limit before reading the row, then charges one work unit per kid plus
    // one for the row.
    auto add_row = [&](const TableStructureKid& tr) -> PdfResult<Unit> {
        if (rows.size() >= limits_.max_table_grid_rows) return grid_error(rows.size() + 1, 0);
        VANTLE_TRY(std::vector<TableStructureKid> cell_kids, kids.direct_structure_kids(*tr.dictionary));
        VANTLE_CHECK(charge_grid_work(cell_kids.size() + 1, rows.size() + 1, cell_kids.size()));
        std::vector<Cell> cells;
        for (const TableStructureKid& kid : cell_kids) {
            // Kids of a TR that are not cells are left out of the grid; inspect_element reports
            // them separately.
            if (!kid_is(kid, "TH") && !kid_is(kid, "TD")) continue;
            VANTLE_TRY(Cell cell, read_cell(document_, kid, limits_));
            cells.push_back(std::move(cell));
        }
        rows.push_back(std::move(cells));
        return Unit{};
    };
    // Direct TR kids and section rows join the grid in the order the kids appear, so a TFoot
    // placed before a TBody puts its rows first; Caption kids add nothing.
    for (const TableStructureKid& kid : table_kids) {
        if (kid_is(kid, "TR")) {
            VANTLE_CHECK(add_row(kid));
        } else if (kid_is(kid, "THead") || kid_is(kid, "TBody") || kid_is(kid, "TFoot")) {
            VANTLE_TRY(std::vector<TableStructureKid> section_kids, kids.direct_structure_kids(*kid.dictionary));
            for (const TableStructureKid& row : section_kids)
                if (kid_is(row, "TR")) VANTLE_CHECK(add_row(row));
        }
    }
    const std::uint64_t max_rows = limits_.max_table_grid_rows;
    const std::uint64_t max_columns = limits_.max_table_grid_columns;
    const std::uint64_t max_cells = limits_.max_table_grid_cells;
    // A zero column limit turns every table into an error, even one without cells.
    if (rows.size() > max_rows || rows.size() > max_cells || max_columns == 0) return grid_error(rows.size(), 0);
    // bottom and right are exclusive ends, so they count rows and columns; the cell product is
    // checked without overflow.
    auto check_extent = [&](std::uint64_t bottom, std::uint64_t right) -> PdfResult<Unit> {
        if (bottom > max_rows || right > max_columns || product_exceeds(bottom, right, max_cells))
            return grid_error(bottom, right);
        return Unit{};
    };

    // Widths: each cell at the leftmost columns free at its row; a column's end is the first row
    // at which it is free again.
    std::vector<std::uint64_t> column_ends;
    // Worked trace: row 0 holds A with RowSpan 2 and B, row 1 holds C. After row 0 column_ends is
    // [2, 1]; in row 1 column 0 is still taken, so C lands in column 1, column_ends becomes [2,
    // 2], widths [2, 2], and no unequal-span failure is raised.
    std::vector<std::uint64_t> widths;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        std::uint64_t width = 0;
        VANTLE_CHECK(charge_grid_work(column_ends.size() + 1, r + 1, column_ends.size()));
        // A row starts as wide as the rightmost column still covered by a cell from an earlier
        // row.
        for (std::size_t c = column_ends.size(); c > 0; --c) {
            if (column_ends[c - 1] > r) {
                width = c;
                break;
            }
        }
        for (const Cell& cell : rows[r]) {
            // Each cell searches from column 0; earlier cells of this row already pushed their
            // columns' ends past r, so they are skipped like cells from above.
            std::uint64_t left = 0;
            for (std::uint64_t j = 0; j < cell.column_span;) {
                const std::uint64_t column = left + j;
                VANTLE_CHECK(check_extent(r + cell.row_span, column + 1));
                VANTLE_CHECK(charge_grid_work(1, r + cell.row_span, column + 1));
                // An occupied column restarts the span search just after it, with j back at 0.
                if (column < column_ends.size() && column_ends[column] > r) {
                    left = column + 1;
                    j = 0;
                } else {
                    ++j;
                }
            }
            const std::uint64_t right = left + cell.column_span;
            VANTLE_CHECK(check_extent(r + cell.row_span, right));
            if (column_ends.size() < right) column_ends.resize(right, 0);
            for (std::uint64_t c = left; c < right; ++c) column_ends[c] = std::max(column_ends[c], r + cell.row_span);
            width = std::max(width, right);
        }
        widths.push_back(width);
    }
    auto all_equal = [](const std::vector<std::uint64_t>& v) {
        return std::adjacent_find(v.begin(), v.end(), std::not_equal_to<>()) == v.end();
    };
    // All columns must end at the same row and all rows must have the same width; an empty table
    // fills neither list and passes.
    if (!all_equal(column_ends))
        summary_.table_elements_with_unequal_column_row_spans.emplace_back(
            "a Table structure element has columns spanning different numbers of rows", element.object_id);
    if (!all_equal(widths))
        summary_.table_elements_with_unequal_row_column_spans.emplace_back(
            "a Table structure element has rows spanning different numbers of columns", element.object_id);

    // Intersections: in each row a running column skips occupied slots; a cell whose slots are
    // taken is not placed, and it and the cells it meets are reported.
    std::vector<Cell*> cells;
    // cells holds pointers into rows in row order, matching the index each cell gets below; rows
    // must not change size afterwards or these pointers would dangle.
    for (auto& row : rows)
        for (Cell& cell : row) cells.push_back(&cell);
    SlotGrid grid;
    std::set<std::optional<PdfObjectId>> intersecting;
    std::int32_t index = 0;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        // Unlike the width pass, the column cursor k carries across a row's cells and moves past
        // each cell even when it is not placed.
        std::uint64_t k = 0;
        for (Cell& cell : rows[r]) {
            const std::int32_t self = index++;
            // Probing past a row's end reads as empty, so this loop stops at the first free slot.
            while (grid.at(r, k) != kEmpty) {
                VANTLE_CHECK(charge_grid_work(1, r + 1, k + 1));
                ++k;
            }
            const std::uint64_t bottom = r + cell.row_span;
            const std::uint64_t right = k + cell.column_span;
            VANTLE_CHECK(check_extent(bottom, right));
            // check_extent has already bounded bottom * right by max_cells, so this product cannot
            // overflow.
            VANTLE_CHECK(charge_grid_work(cell.row_span * cell.column_span, bottom, right));
            bool collides = false;
            for (std::uint64_t rr = r; rr < bottom; ++rr) {
                for (std::uint64_t cc = k; cc < right; ++cc) {
                    const std::int32_t other = grid.at(rr, cc);
                    if (other == kEmpty) continue;
                    collides = true;
                    intersecting.insert(cells[static_cast<std::size_t>(other)]->object_id);
                }
            }
            cell.row = r;
            cell.column = k;
            if (collides) {
                // A colliding cell stays out of the grid, so the header checks never see it, and
                // the cells it overlapped are reported with it.
                intersecting.insert(cell.object_id);
            } else {
                if (grid.rows.size() < bottom) grid.rows.resize(bottom);
                for (std::uint64_t rr = r; rr < bottom; ++rr) {
                    auto& slots = grid.rows[rr];
                    if (slots.size() < right) slots.resize(right, kEmpty);
                    for (std::uint64_t cc = k; cc < right; ++cc) slots[cc] = self;
                }
                cell.placed = true;
            }
            k = right;
        }
    }
    // The set yields ids in sorted order without duplicates; cells with no object id share one
    // report.
    for (const std::optional<PdfObjectId>& id : intersecting)
        summary_.table_cells_with_intersections.emplace_back("a table cell has an intersection with another table cell", id);

    // Headers. For every slot, whether the nearest run of TH cells above it (and to its left)
    // holds a header of the right scope, computed once per slot instead of scanned per cell.
    const std::size_t height = grid.rows.size();
    const std::size_t width = grid.width();
    // Charged up front for the two scans that fill above and left.
    VANTLE_CHECK(charge_grid_work(2 * static_cast<std::uint64_t>(height) * width, height, width));
    auto scope_is = [](const Cell& cell, std::string_view axis) {
        return cell.scope && (*cell.scope == axis || *cell.scope == "Both");
    };
    // above[r][c]: scanning upward from row r - 1; left[r][c]: scanning leftward from column c - 1.
    std::vector<std::vector<char>> above(height + 1, std::vector<char>(width, 0));
    std::vector<std::vector<char>> left(height, std::vector<char>(width + 1, 0));
    // Per column, outside_run records whether the latest run of TH slots held a Column or Both
    // scope; a TD slot ends a run without clearing that result, and empty slots change nothing.
    // Example: a Column-scoped TH at row 0, a TH at row 1 and a TD at row 2 give above[2][c] true.
    for (std::size_t c = 0; c < width; ++c) {
        bool outside_run = false, inside_run = false;  // the scan from the current row upward
        for (std::size_t r = 0; r < height; ++r) {
            const std::int32_t slot = grid.at(r, c);
            if (slot != kEmpty) {
                const Cell& cell = *cells[static_cast<std::size_t>(slot)];
                if (cell.header) {
                    inside_run = scope_is(cell, "Column") || inside_run;
                    outside_run = inside_run;
                } else {
                    inside_run = false;
                }
            }
            above[r + 1][c] = outside_run;
        }
    }
    // The same scan along each row with Row scope, filling left[r][c + 1].
    for (std::size_t r = 0; r < height; ++r) {
        bool outside_run = false, inside_run = false;
        for (std::size_t c = 0; c < width; ++c) {
            const std::int32_t slot = grid.at(r, c);
            if (slot != kEmpty) {
                const Cell& cell = *cells[static_cast<std::size_t>(slot)];
                if (cell.header) {
                    inside_run = scope_is(cell, "Row") || inside_run;
                    outside_run = inside_run;
                } else {
                    inside_run = false;
                }
            }
            left[r][c + 1] = outside_run;
        }
    }
    // Views into the cells' id strings, which live in rows until this function returns.
    std::set<std::string_view> header_ids;
    for (const Cell* cell : cells)
        if (cell->header && cell->id) header_ids.insert(*cell->id);
    for (std::size_t r = 0; r < height; ++r) {
        for (std::size_t c = 0; c < grid.rows[r].size(); ++c) {
            const std::int32_t slot = grid.rows[r][c];
            if (slot == kEmpty) continue;
            const Cell& cell = *cells[static_cast<std::size_t>(slot)];
            // Each data cell is judged once, at its top-left slot; header cells and unplaced cells
            // are never judged.
            if (cell.header || cell.row != r || cell.column != c) continue;
            bool connected = false;
            // A cell is connected when any column it spans has a scoped header run above it or any
            // row it spans has one to its left.
            for (std::uint64_t cc = c; cc < c + cell.column_span && !connected; ++cc) connected = above[r][cc];
            for (std::uint64_t rr = r; rr < r + cell.row_span && !connected; ++rr) connected = left[rr][c];
            if (connected) continue;
            if (cell.headers.empty()) {
                // A data cell with no content, such as the corner cell where a row of column
                // headers meets a column of row headers, has nothing a header would announce.
                if (cell.empty) continue;
                summary_.table_cells_with_undetermined_headers.emplace_back(
                    "a TD has no /Headers attribute and its headers cannot be determined algorithmically", cell.object_id);
                continue;
            }
            // Only names matching no TH /ID are listed, joined by commas; if every name is
            // defined, no failure is raised even though no header was found by position.
            std::string undefined;
            for (const std::string& h : cell.headers) {
                if (header_ids.count(h)) continue;
                if (!undefined.empty()) undefined += ", ";
                // utf8_lossy turns the raw string into text for the message.
                undefined += utf8_lossy(h);
            }
            if (!undefined.empty())
                summary_.table_cells_with_undefined_headers.emplace_back(
                    "a TD references undefined header(s) " + undefined + " and its headers cannot be determined algorithmically",
                    cell.object_id);
        }
    }
    return Unit{};
}

}  // namespace vantle::tables
