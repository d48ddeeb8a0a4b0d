#include "vantle/tables/inspect.hpp"

namespace vantle::tables {

PdfResult<Unit> TableInspector::inspect_element(const TableElement&, const KidReader&) { return Unit{}; }

}  // namespace vantle::tables
