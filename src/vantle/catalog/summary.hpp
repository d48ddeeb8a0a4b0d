// What the catalog and page entries the profiles forbid inspection finds: the lists its rows read.
#pragma once

namespace vantle::catalog {

struct CatalogRestrictionSummary {};

}  // namespace vantle::catalog
