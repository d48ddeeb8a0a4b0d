// What the table structure inspection finds: the lists its rows read.
#pragma once

namespace vantle::tables {

struct TableSummary {};

}  // namespace vantle::tables
