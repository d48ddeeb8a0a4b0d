// What the catalog and page entries the profiles forbid inspection finds: the lists its rows read.
#pragma once

#include "vantle/core/failure.hpp"

namespace vantle::catalog {

struct CatalogRestrictionSummary {
    RuleFailures invalid_page_boundaries;
    RuleFailures pages_with_pres_steps;
    RuleFailures catalog_with_requirements;
    RuleFailures catalog_with_alternate_presentations;
    RuleFailures catalog_with_needs_rendering;
    RuleFailures permissions_with_invalid_keys;
    RuleFailures signature_refs_with_digest_keys;
    RuleFailures acro_forms_with_xfa;
};

}  // namespace vantle::catalog
