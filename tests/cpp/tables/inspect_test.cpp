#include "vantle/tables/inspect.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "common/pdf_writer.hpp"
#include "common/tagged_pdf.hpp"
#include "vantle/pdf/resolve.hpp"

namespace {

using vantle::PdfErrorKind;
using vantle::PdfObjectId;
using vantle::RuleFailures;
using vantle::SafetyLimits;
using vantle::pdf::Dictionary;
using vantle::pdf::Document;
using vantle::pdf::Object;
using vantle::tables::KidReader;
using vantle::tables::TableElement;
using vantle::tables::TableInspector;
using vantle::tables::TableStructureKid;
using vantle::tables::TableSummary;

const std::set<std::string> kStandard = {"Document", "Div", "Sect", "P", "Caption", "Table", "TR",
                                         "TH",       "TD",  "THead", "TBody", "TFoot"};

// The structure walk's kid reading, as far as these tests need it: /K items that resolve to a
// dictionary with a name /S, typed directly (no role map: other names do not resolve).
class TestKids : public KidReader {
public:
    explicit TestKids(const Document& document) : document_(document) {}

    vantle::PdfResult<std::vector<TableStructureKid>> direct_structure_kids(const Dictionary& element) const override {
        std::vector<TableStructureKid> out;
        const Object* k = element.get("K");
        if (k == nullptr) return out;
        std::vector<const Object*> items;
        if (const auto* array = k->as_array()) {
            for (const auto& item : *array) items.push_back(item.get());
        } else {
            items.push_back(k);
        }
        for (const Object* item : items) {
            auto resolved = vantle::pdf::resolve_optional(&document_, item, 64);
            if (!resolved.ok() || resolved.value() == nullptr) continue;
            const Dictionary* dict = resolved.value()->as_dictionary();
            const Object* s = dict ? dict->get("S") : nullptr;
            if (s == nullptr || !s->is_name()) continue;
            TableStructureKid kid;
            if (kStandard.count(*s->as_name())) kid.standard_type = *s->as_name();
            kid.dictionary = dict;
            kid.object_id = item->as_reference();
            out.push_back(kid);
        }
        return out;
    }

private:
    const Document& document_;
};

// Objects of a test document, numbered from 10 as they are added.
struct Objects {
    std::map<int, std::string> bodies;
    int next = 10;

    int add(const std::string& body) {
        bodies[next] = body;
        return next++;
    }
    // An element with the given type and kids (object numbers).
    int element(const std::string& type, const std::vector<int>& kids = {}, const std::string& extra = "") {
        std::string k;
        for (int id : kids) k += std::to_string(id) + " 0 R ";
        return add("<< /S /" + type + " /K [" + k + "] " + extra + " >>");
    }
    // A cell from a compact spec: "TD rs=2 cs=3 id=h1 scope=Column headers=a,b k=[]". Its kids
    // (/K) are one marked-content id unless k= gives them ("k=absent" leaves /K out).
    int cell(const std::string& spec) {
        std::istringstream in(spec);
        std::string type, token, attributes, extra, kids = "/K [0]";
        in >> type;
        while (in >> token) {
            const auto eq = token.find('=');
            const std::string key = token.substr(0, eq), value = token.substr(eq + 1);
            if (key == "k") kids = value == "absent" ? "" : "/K " + value;
            if (key == "rs") attributes += " /RowSpan " + value;
            if (key == "cs") attributes += " /ColSpan " + value;
            if (key == "scope") attributes += " /Scope /" + value;
            if (key == "id") extra += " /ID (" + value + ")";
            if (key == "headers") {
                std::string list;
                std::istringstream names(value);
                for (std::string name; std::getline(names, name, ',');) list += "(" + name + ") ";
                attributes += " /Headers [" + list + "]";
            }
        }
        if (!attributes.empty()) extra += " /A << /O /Table" + attributes + " >>";
        return add("<< /S /" + type + " " + kids + extra + " >>");
    }
    // A Table whose kids are rows of cell specs.
    int table(const std::vector<std::vector<std::string>>& rows) {
        std::vector<int> trs;
        for (const auto& row : rows) {
            std::vector<int> cells;
            for (const auto& spec : row) cells.push_back(cell(spec));
            trs.push_back(element("TR", cells));
        }
        return element("Table", trs);
    }
};

std::unique_ptr<Document> load(const Objects& objects) {
    vantle::test::PdfWriter writer;
    writer.minimal_document();
    for (const auto& [number, body] : objects.bodies) writer.object(static_cast<std::uint32_t>(number), body);
    auto doc = Document::load(writer.build(), vantle::pdf::LoadOptions{});
    EXPECT_TRUE(doc.ok());
    return doc.ok() ? std::move(doc).value() : nullptr;
}

// Walks the elements from `root` as the structure walk does: every element whose type resolves
// is handed to the inspector with its parent's type, then its kids are walked.
vantle::PdfResult<vantle::Unit> walk(TableInspector& inspector, const KidReader& kids, const Dictionary& element,
                                     std::optional<PdfObjectId> id, std::optional<std::string> type,
                                     std::optional<std::string> parent) {
    if (type) {
        const TableElement e{element, id, *type, parent ? std::optional<std::string_view>(*parent) : std::nullopt};
        VANTLE_CHECK(inspector.inspect_element(e, kids));
    }
    VANTLE_TRY(std::vector<TableStructureKid> children, kids.direct_structure_kids(element));
    for (const TableStructureKid& kid : children)
        VANTLE_CHECK(walk(inspector, kids, *kid.dictionary, kid.object_id, kid.standard_type, type));
    return vantle::Unit{};
}

struct Outcome {
    TableSummary summary;
    std::optional<vantle::PdfError> error;
};

// Walks the element `root` (under a parent of type `parent`) of the document built from `objects`.
Outcome run(const Objects& objects, int root, const std::optional<std::string>& parent = "Sect",
        const SafetyLimits& limits = {}) {
    Outcome out;
    auto document = load(objects);
    if (!document) return out;
    TestKids kids(*document);
    TableInspector inspector(*document, limits, out.summary);
    const PdfObjectId id{static_cast<std::uint32_t>(root), 0};
    const Dictionary* dict = document->object(id)->as_dictionary();
    const std::string type = *dict->get("S")->as_name();
    auto result = walk(inspector, kids, *dict, id, kStandard.count(type) ? std::optional(type) : std::nullopt, parent);
    if (!result.ok()) out.error = result.error();
    return out;
}

const std::vector<std::pair<const char*, RuleFailures TableSummary::*>> kLists = {
    {"TR-PARENT", &TableSummary::tr_elements_not_contained_in_table_section},
    {"THEAD-PARENT", &TableSummary::thead_elements_not_contained_in_table},
    {"TBODY-PARENT", &TableSummary::tbody_elements_not_contained_in_table},
    {"TFOOT-PARENT", &TableSummary::tfoot_elements_not_contained_in_table},
    {"TH-PARENT", &TableSummary::th_elements_not_contained_in_tr},
    {"TD-PARENT", &TableSummary::td_elements_not_contained_in_tr},
    {"TR-KIDS", &TableSummary::tr_elements_with_invalid_children},
    {"TABLE-KIDS", &TableSummary::table_elements_with_invalid_children},
    {"THEAD-KIDS", &TableSummary::thead_elements_with_invalid_children},
    {"TBODY-KIDS", &TableSummary::tbody_elements_with_invalid_children},
    {"TFOOT-KIDS", &TableSummary::tfoot_elements_with_invalid_children},
    {"CAPTION-COUNT", &TableSummary::table_elements_with_multiple_captions},
    {"CAPTION-POSITION", &TableSummary::table_elements_with_caption_not_first_or_last},
    {"THEAD-COUNT", &TableSummary::table_elements_with_multiple_theads},
    {"TFOOT-COUNT", &TableSummary::table_elements_with_multiple_tfoots},
    {"TFOOT-TBODY", &TableSummary::table_elements_with_tfoot_without_tbody},
    {"THEAD-TBODY", &TableSummary::table_elements_with_thead_without_tbody},
    {"COLUMN-ROWSPAN", &TableSummary::table_elements_with_unequal_column_row_spans},
    {"ROW-COLUMNSPAN", &TableSummary::table_elements_with_unequal_row_column_spans},
    {"CELL-INTERSECTION", &TableSummary::table_cells_with_intersections},
    {"HEADERS-SCOPE", &TableSummary::table_cells_with_undetermined_headers},
    {"HEADERS-UNDEFINED", &TableSummary::table_cells_with_undefined_headers},
};

// Which lists hold entries, and how many each.
std::map<std::string, std::size_t> found(const TableSummary& summary) {
    std::map<std::string, std::size_t> out;
    for (const auto& [name, member] : kLists)
        if (!(summary.*member).empty()) out[name] = (summary.*member).size();
    return out;
}

using Rows = std::vector<std::vector<std::string>>;

struct GridCase {
    const char* name;
    Rows rows;
    std::map<std::string, std::size_t> expected;
};

// Grids of TH cells (which need no headers) show the span and intersection checks alone.
TEST(TableGrid, Cases) {
    const GridCase cases[] = {
        {"regular 3x2", {{"TH", "TH", "TH"}, {"TH", "TH", "TH"}}, {}},
        {"column span filling the row", {{"TH cs=2", "TH"}, {"TH", "TH", "TH"}}, {}},
        {"short row", {{"TH cs=2"}, {"TH", "TH", "TH"}}, {{"ROW-COLUMNSPAN", 1}}},
        {"row span out of the last row", {{"TH", "TH", "TH"}, {"TH", "TH", "TH rs=2"}}, {{"COLUMN-ROWSPAN", 1}}},
        {"running column skips a spanned slot", {{"TH rs=2", "TH"}, {"TH cs=2"}}, {{"ROW-COLUMNSPAN", 1}}},
        {"column span runs into a row span",
         {{"TH", "TH rs=2"}, {"TH cs=2"}},
         {{"CELL-INTERSECTION", 2}, {"ROW-COLUMNSPAN", 1}, {"COLUMN-ROWSPAN", 1}}},
        {"spans of 0 and -1 count as 1", {{"TH rs=0", "TH cs=-1"}, {"TH", "TH"}}, {}},
        {"empty table", {}, {}},
    };
    for (const GridCase& c : cases) {
        Objects o;
        const int table = o.table(c.rows);
        const Outcome r = run(o, table);
        EXPECT_FALSE(r.error) << c.name;
        EXPECT_EQ(found(r.summary), c.expected) << c.name;
    }
}

struct HeaderCase {
    const char* name;
    Rows rows;
    std::map<std::string, std::size_t> expected;
};

TEST(TableHeaders, Cases) {
    const HeaderCase cases[] = {
        {"column header with scope", {{"TH scope=Column", "TH scope=Column"}, {"TD", "TD"}}, {}},
        {"column header without scope", {{"TH", "TH"}, {"TD", "TD"}}, {{"HEADERS-SCOPE", 2}}},
        {"row header with scope", {{"TH scope=Row", "TD"}, {"TH scope=Both", "TD"}}, {}},
        {"column scope does not serve a row", {{"TH scope=Column", "TD"}}, {{"HEADERS-SCOPE", 1}}},
        {"a TD above ends no run before a TH", {{"TH scope=Column"}, {"TD"}, {"TD"}}, {}},
        {"a run of headers reaches the scoped one", {{"TH scope=Column"}, {"TH"}, {"TD"}}, {}},
        {"defined /Headers", {{"TH id=h1", "TH id=h2"}, {"TD headers=h1,h2", "TD headers=h2"}}, {}},
        {"undefined /Headers", {{"TH id=h1"}, {"TD headers=h1,nope"}}, {{"HEADERS-UNDEFINED", 1}}},
        {"undefined /Headers with a row header", {{"TH scope=Row", "TD headers=nope"}}, {}},
        {"no header at all", {{"TD", "TD"}}, {{"HEADERS-SCOPE", 2}}},
        // A data cell with no kids holds nothing a header would describe: the corner cell where
        // the column headers meet the row headers needs none.
        {"empty corner cell",
         {{"TD rs=2 k=[]", "TH cs=3 scope=Column"},
          {"TH scope=Column", "TH scope=Column", "TH scope=Column"},
          {"TH scope=Row", "TD", "TD", "TD"},
          {"TH scope=Row", "TD", "TD", "TD"}},
         {}},
        {"corner cell with content", {{"TD rs=2", "TH cs=2 scope=Column"}, {"TH scope=Column", "TH scope=Column"}},
         {{"HEADERS-SCOPE", 1}}},
        {"cells without /K or with a null /K", {{"TD k=absent", "TD k=null", "TD"}}, {{"HEADERS-SCOPE", 1}}},
        {"empty cell naming an undefined header", {{"TH id=h1"}, {"TD k=[] headers=nope"}}, {{"HEADERS-UNDEFINED", 1}}},
    };
    for (const HeaderCase& c : cases) {
        Objects o;
        const int table = o.table(c.rows);
        const Outcome r = run(o, table);
        EXPECT_FALSE(r.error) << c.name;
        EXPECT_EQ(found(r.summary), c.expected) << c.name;
    }
}

TEST(TableHeaders, ScopeRunIsTheNearestHeaderRun) {
    // The TD of row 1 sits right under the Column header. From rows 3 and 4 upward, the nearest
    // run of headers is row 2's TH without scope, ended by row 1's TD before the scoped header.
    Objects o;
    const int table = o.table({{"TH scope=Column"}, {"TD headers=x"}, {"TH"}, {"TD headers=y"}, {"TD"}});
    const Outcome r = run(o, table);
    ASSERT_FALSE(r.error);
    EXPECT_EQ(r.summary.table_cells_with_undetermined_headers.size(), 1u);
    ASSERT_EQ(r.summary.table_cells_with_undefined_headers.size(), 1u);
    EXPECT_EQ(r.summary.table_cells_with_undefined_headers[0].description,
              "a TD references undefined header(s) y and its headers cannot be determined algorithmically");
}

TEST(TableHeaders, UndefinedHeaderNamesAreReadAsUtf8) {
    Objects o;
    const int td = o.add("<< /S /TD /A << /O /Table /Headers [(a) <C328>] >> >>");
    const int table = o.element("Table", {o.element("TR", {td})});
    const Outcome r = run(o, table);
    ASSERT_EQ(r.summary.table_cells_with_undefined_headers.size(), 1u);
    EXPECT_EQ(r.summary.table_cells_with_undefined_headers[0].description,
              "a TD references undefined header(s) a, \xEF\xBF\xBD( and its headers cannot be determined algorithmically");
    EXPECT_EQ(r.summary.table_cells_with_undefined_headers[0].object_id, (PdfObjectId{static_cast<std::uint32_t>(td), 0}));
}

TEST(TableGrid, IntersectingCellsAreReportedOnceEachInIdOrder) {
    Objects o;
    const int table = o.table({{"TH", "TH rs=3"}, {"TH cs=2"}, {"TH cs=2"}});
    const Outcome r = run(o, table);
    ASSERT_FALSE(r.error);
    std::vector<std::uint32_t> ids;
    for (const auto& f : r.summary.table_cells_with_intersections) {
        EXPECT_EQ(f.description, "a table cell has an intersection with another table cell");
        ids.push_back(f.object_id->object_number);
    }
    // Cells are numbered in order: 10, 11 (row span), 13, 15: the row span once, both wide cells.
    EXPECT_EQ(ids, (std::vector<std::uint32_t>{11, 13, 15}));
}

struct KidCase {
    const char* name;
    std::vector<std::string> kids;  // types of the Table's kids; a TR gets one TH cell
    std::map<std::string, std::size_t> expected;
};

TEST(TableKids, Cases) {
    const KidCase cases[] = {
        {"caption first", {"Caption", "TR", "TR"}, {}},
        {"caption last", {"TR", "TR", "Caption"}, {}},
        {"caption in the middle", {"TR", "Caption", "TR"}, {{"CAPTION-POSITION", 1}}},
        {"captions first and last", {"Caption", "TR", "Caption"}, {{"CAPTION-COUNT", 1}}},
        {"sections", {"THead", "TBody", "TFoot"}, {}},
        {"two heads", {"THead", "THead", "TBody"}, {{"THEAD-COUNT", 1}}},
        {"head without body", {"THead", "TR"}, {{"THEAD-TBODY", 1}}},
        {"foot without body", {"TR", "TFoot", "TFoot"}, {{"TFOOT-COUNT", 1}, {"TFOOT-TBODY", 1}}},
        {"paragraph", {"TR", "P"}, {{"TABLE-KIDS", 1}}},
        {"unresolved kid", {"TR", "Custom"}, {{"TABLE-KIDS", 1}}},
    };
    for (const KidCase& c : cases) {
        Objects o;
        std::vector<int> kids;
        for (const std::string& type : c.kids) {
            const int row = o.element("TR", {o.cell("TH")});
            if (type == "TR") kids.push_back(row);
            else if (type == "THead" || type == "TBody" || type == "TFoot") kids.push_back(o.element(type, {row}));
            else kids.push_back(o.element(type));
        }
        const Outcome r = run(o, o.element("Table", kids));
        EXPECT_FALSE(r.error) << c.name;
        EXPECT_EQ(found(r.summary), c.expected) << c.name;
    }
}

TEST(TableKids, RowsAndSectionsTreatUnresolvedKidsDifferently) {
    Objects o;
    // A custom kid is allowed in a TR (it may be anything the role map does not know) but not in
    // a section, which holds rows only.
    const int row = o.element("TR", {o.cell("TH"), o.element("Custom")});
    const int row_with_p = o.element("TR", {o.cell("TH"), o.element("P")});
    const int head = o.element("THead", {o.element("TR", {o.cell("TH")}), o.element("Custom")});
    const int body = o.element("TBody", {row, row_with_p});
    const Outcome r = run(o, o.element("Table", {head, body}));
    ASSERT_FALSE(r.error);
    EXPECT_EQ(found(r.summary), (std::map<std::string, std::size_t>{{"THEAD-KIDS", 1}, {"TR-KIDS", 1}}));
    EXPECT_EQ(r.summary.tr_elements_with_invalid_children[0].object_id,
              (PdfObjectId{static_cast<std::uint32_t>(row_with_p), 0}));
}

TEST(TableParents, Cases) {
    Objects o;
    // Under a Div: a TR, a THead, a TBody, a TFoot, a TH and a TD, each out of place once.
    const int div = o.element("Div", {o.element("TR", {o.cell("TD")}), o.element("THead"), o.element("TBody"),
                                      o.element("TFoot"), o.cell("TH"), o.cell("TD")});
    const Outcome r = run(o, div);
    ASSERT_FALSE(r.error);
    EXPECT_EQ(found(r.summary), (std::map<std::string, std::size_t>{{"TR-PARENT", 1},
                                                                     {"THEAD-PARENT", 1},
                                                                     {"TBODY-PARENT", 1},
                                                                     {"TFOOT-PARENT", 1},
                                                                     {"TH-PARENT", 1},
                                                                     {"TD-PARENT", 1}}));
    // The root's kids and the kids of an unresolved element have no parent type: every check fails.
    Objects p;
    const Outcome at_root = run(p, p.element("TR"), std::nullopt);
    EXPECT_EQ(found(at_root.summary), (std::map<std::string, std::size_t>{{"TR-PARENT", 1}}));
}

TEST(TableLimits, SpansAndGrids) {
    {
        Objects o;
        const Outcome r = run(o, o.table({{"TH rs=2147483648"}}));
        ASSERT_TRUE(r.error);
        EXPECT_EQ(r.error->kind, PdfErrorKind::TableSpanLimit);
        EXPECT_EQ(r.error->actual, 2147483648u);
        EXPECT_EQ(r.error->limit, SafetyLimits::kDefaultMaxTableSpan);
    }
    {
        // Within the span limit, but past the grid's columns.
        Objects o;
        SafetyLimits limits;
        limits.max_table_grid_columns = 4;
        const Outcome r = run(o, o.table({{"TH cs=3", "TH cs=2"}}), "Sect", limits);
        ASSERT_TRUE(r.error);
        EXPECT_EQ(r.error->kind, PdfErrorKind::TableGridLimit);
        EXPECT_EQ(r.error->max_columns, 4u);
    }
    {
        Objects o;
        SafetyLimits limits;
        limits.max_table_grid_rows = 2;
        const Outcome r = run(o, o.table({{"TH"}, {"TH"}, {"TH"}}), "Sect", limits);
        ASSERT_TRUE(r.error);
        EXPECT_EQ(r.error->kind, PdfErrorKind::TableGridLimit);
        EXPECT_EQ(r.error->rows, 3u);
    }
    {
        Objects o;
        SafetyLimits limits;
        limits.max_table_grid_cells = 5;
        const Outcome r = run(o, o.table({{"TH", "TH", "TH rs=2"}}), "Sect", limits);
        ASSERT_TRUE(r.error);
        EXPECT_EQ(r.error->kind, PdfErrorKind::TableGridLimit);
    }
}

// One indirect table reached through many references is laid out once: the later visits count
// its failures again without building its grid again.
TEST(TableLimits, ManyReferencesToOneTableEndFast) {
    Objects o;
    Rows rows(40, std::vector<std::string>(25, "TD"));  // 1,000 data cells without headers
    const int table = o.table(rows);
    auto document = load(o);
    ASSERT_TRUE(document);
    TestKids kids(*document);
    TableSummary summary;
    const SafetyLimits limits;
    TableInspector inspector(*document, limits, summary);
    const PdfObjectId id{static_cast<std::uint32_t>(table), 0};
    const TableElement element{*document->object(id)->as_dictionary(), id, "Table", "Div"};
    constexpr std::uint64_t kVisits = 200'000;
    const auto start = std::chrono::steady_clock::now();
    for (std::uint64_t i = 0; i < kVisits; ++i) ASSERT_TRUE(inspector.inspect_element(element, kids).ok());
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(summary.table_cells_with_undetermined_headers.size(), 1000u);
    EXPECT_EQ(vantle::failed_check_count(summary.table_cells_with_undetermined_headers), 1000u * kVisits);
    // Not a timing assertion of speed, a guard against the grid being laid out at every visit
    // (which takes minutes): generous enough for any machine.
    EXPECT_LT(elapsed, std::chrono::seconds(30));
}

// Distinct tables each near the per-table limit together exhaust the run's grid work.
TEST(TableLimits, GridWorkOfARunIsBounded) {
    Objects o;
    std::vector<int> tables;
    for (int i = 0; i < 60; ++i) tables.push_back(o.table({{"TH rs=1000 cs=1000"}}));
    auto document = load(o);
    ASSERT_TRUE(document);
    TestKids kids(*document);
    TableSummary summary;
    const SafetyLimits limits;
    TableInspector inspector(*document, limits, summary);
    std::optional<vantle::PdfError> error;
    std::size_t inspected = 0;
    for (int table : tables) {
        const PdfObjectId id{static_cast<std::uint32_t>(table), 0};
        auto result = inspector.inspect_element({*document->object(id)->as_dictionary(), id, "Table", "Div"}, kids);
        if (!result.ok()) {
            error = result.error();
            break;
        }
        ++inspected;
    }
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind, PdfErrorKind::TableGridLimit);
    // Each table costs a few million slots: the budget of 10^8 lets a good number through.
    EXPECT_GT(inspected, 10u);
    EXPECT_LT(inspected, 60u);
}

// Through the structure walk: a row's cells carry their object ids into the table rows whatever
// the form of the row's /K (an array of references, one reference, a reference to an array).
TEST(TableWalk, CellIdsWhateverTheFormOfTheRowKids) {
    struct Case {
        const char* what;
        std::string row_kids;
        std::optional<PdfObjectId> cell;
    };
    const Case cases[] = {
        {"array of references", "[12 0 R]", PdfObjectId{12, 0}},
        {"one reference", "12 0 R", PdfObjectId{12, 0}},
        {"reference to an array", "13 0 R", PdfObjectId{12, 0}},
        {"direct cell", "<< /S /TD /P 11 0 R /K 0 >>", std::nullopt},
    };
    for (const Case& c : cases) {
        vantle::test::TaggedPdf pdf;
        pdf.root_kids = "[10 0 R]";
        pdf.element(10, "Table", "/K [11 0 R]");
        pdf.element(11, "TR", "/P 10 0 R /K " + c.row_kids);
        pdf.element(12, "TD", "/P 11 0 R /K 0");
        pdf.object(13, "[12 0 R]");
        auto features = vantle::test::features_of(pdf.build(), vantle::ValidationProfile::PdfUa1);
        ASSERT_TRUE(features.ok()) << c.what;
        const RuleFailures& cells = features.value().tables.table_cells_with_undetermined_headers;
        ASSERT_EQ(cells.size(), 1u) << c.what;
        EXPECT_EQ(cells[0].object_id, c.cell) << c.what;
        EXPECT_TRUE(features.value().tables.td_elements_not_contained_in_tr.empty()) << c.what;
    }
}

}  // namespace
