// The table checks, run by the structure walk on every element whose type resolves: parent and kid
// checks of table-related elements, and for a Table its captions, sections, grid spans, overlapping
// cells and header determination. One inspector lives for a whole run, so a table reached again
// (an indirect Table listed under several parents) is laid out once.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <string_view>
#include <vector>

#include "vantle/core/errors.hpp"
#include "vantle/core/limits.hpp"
#include "vantle/core/object_id.hpp"
#include "vantle/core/result.hpp"
#include "vantle/pdf/document.hpp"
#include "vantle/pdf/object.hpp"
#include "vantle/tables/summary.hpp"

namespace vantle::tables {

// A structure kid of an element, as the structure walk resolved it.
struct TableStructureKid {
    std::optional<std::string> standard_type;  // none when its /S does not resolve through the role map
    const pdf::Dictionary* dictionary = nullptr;
    std::optional<PdfObjectId> object_id;  // when the kid was a reference
};

// The structure walk's view of an element's direct structure kids (kids resolving to a dictionary
// with a name /S, in /K order, their types resolved through the role map).
class KidReader {
public:
    virtual ~KidReader() = default;
    virtual PdfResult<std::vector<TableStructureKid>> direct_structure_kids(const pdf::Dictionary& element) const = 0;
};

// One element of the walk whose type resolved to a standard type.
struct TableElement {
    // The document's own dictionary, not a copy: with the object id, its address names the table
    // for the rest of the run.
    const pdf::Dictionary& dictionary;
    std::optional<PdfObjectId> object_id;
    std::string_view standard_type;
    std::optional<std::string_view> parent_standard_type;  // none for kids of the root or of unresolved elements
};

class TableInspector {
public:
    TableInspector(const pdf::Document& document, const SafetyLimits& limits, TableSummary& summary)
        : document_(document), limits_(limits), summary_(summary) {}

    // Elements of other types are ignored. A table limit exceeded is the error returned.
    PdfResult<Unit> inspect_element(const TableElement& element, const KidReader& kids);

    // The grid work one run may spend on all its tables together (slots laid out and scanned):
    // far above real documents, it stops a thousand distinct tables at the per-table limit. A
    // per-table cell limit raised above it raises it too.
    static constexpr std::uint64_t kRunGridWork = 100'000'000;

private:
    // The table-level lists, in the order a Table's checks fill them.
    static constexpr std::size_t kTableLists = 12;
    static const std::array<RuleFailures TableSummary::*, kTableLists> kTableListMembers;

    // What the first visit of a table added to each table-level list: where its entries start and
    // how many checks they stand for. A later visit counts them again on the first entry, which
    // aggregates exactly as copies of them would.
    struct Contribution {
        std::size_t first = 0;
        std::uint64_t checks = 0;
    };
    using Contributions = std::array<Contribution, kTableLists>;

    PdfResult<Unit> inspect_table(const TableElement& element, const KidReader& kids);
    PdfResult<Unit> inspect_table_grid(const TableElement& element, const std::vector<TableStructureKid>& table_kids,
                                       const KidReader& kids);
    PdfResult<Unit> charge_grid_work(std::uint64_t work, std::uint64_t rows, std::uint64_t columns);
    PdfError grid_error(std::uint64_t rows, std::uint64_t columns) const;

    const pdf::Document& document_;
    const SafetyLimits& limits_;
    TableSummary& summary_;
    // Tables already laid out, by their dictionary (stable for the run) and the id they were reached by.
    std::map<std::pair<const pdf::Dictionary*, std::optional<PdfObjectId>>, Contributions> laid_out_;
    std::uint64_t grid_work_ = 0;
};

}  // namespace vantle::tables
