// The walk behind the catalog restriction rows: page boundaries and /PresSteps for every page, then
// the catalog, name-dictionary, permission, signature-reference and interactive-form entries.
#pragma once

#include <optional>
#include <span>

#include "vantle/catalog/summary.hpp"
#include "vantle/core/errors.hpp"
#include "vantle/core/limits.hpp"
#include "vantle/pdf/document.hpp"
#include "vantle/pdf/resolve.hpp"

namespace vantle::catalog {

struct CatalogInput {
    const pdf::Document& document;
    const pdf::Dictionary& catalog;
    std::optional<PdfObjectId> catalog_id;
    std::span<const pdf::PageEntry> pages;
    const SafetyLimits& limits;
};

PdfResult<Unit> inspect_pages(const CatalogInput& in, CatalogRestrictionSummary& summary);
PdfResult<Unit> inspect_catalog_entries(const CatalogInput& in, CatalogRestrictionSummary& summary);

}  // namespace vantle::catalog
