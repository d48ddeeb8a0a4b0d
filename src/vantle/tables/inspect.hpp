// The table checks, run by the structure walk on every element whose type resolves: parent and kid
// checks of table-related elements, and for a Table its captions, sections, grid spans, overlapping
// cells and header determination. One inspector lives for a whole run, so a table reached again
// (an indirect Table listed under several parents) is laid out once.
#pragma once

#include <optional>
#include <string>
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

private:
    [[maybe_unused]] const pdf::Document& document_;
    [[maybe_unused]] const SafetyLimits& limits_;
    [[maybe_unused]] TableSummary& summary_;
};

}  // namespace vantle::tables
