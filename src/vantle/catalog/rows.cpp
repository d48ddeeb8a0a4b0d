#include "vantle/catalog/rows.hpp"

namespace vantle::catalog {
namespace {

using In = RowInput;
using R = Row<In>;
using Ctx = RowContext;
using S = CatalogRestrictionSummary;
namespace P = profiles;

template <RuleFailures S::*List>
constexpr auto list = &summary_list<In, List>;

constexpr R kPdfA[] = {
    list_row<In>("PDFA1B-PAGE-BOUNDARY-001", P::kPdfA23, list<&S::invalid_page_boundaries>),
    list_row<In>("PDFA1B-PRES-STEPS-001", P::kPdfA23, list<&S::pages_with_pres_steps>),
    list_row<In>("PDFA1B-CATALOG-REQUIREMENTS-001", P::kPdfA23, list<&S::catalog_with_requirements>),
    list_row<In>("PDFA1B-ALTERNATE-PRESENTATIONS-001", P::kPdfA23, list<&S::catalog_with_alternate_presentations>),
    list_row<In>("PDFA1B-CATALOG-NEEDS-RENDERING-001", P::kPdfA23, list<&S::catalog_with_needs_rendering>),
    list_row<In>("PDFA1B-PERMS-ENTRIES-001", P::kPdfA23, list<&S::permissions_with_invalid_keys>),
    list_row<In>("PDFA1B-ACROFORM-XFA-001", P::kPdfA23, list<&S::acro_forms_with_xfa>),
};

constexpr R kSignatureReferences[] = {
    list_row<In>("PDFA1B-SIGNATURE-REFERENCE-001", P::kPdfA23, list<&S::signature_refs_with_digest_keys>),
};

constexpr RowGroups<In, Group, static_cast<std::size_t>(Group::SignatureReferences) + 1> kGroups{
    {kPdfA, kSignatureReferences}};

}  // namespace

void collect(Group group, const RowInput& input, RowSink& sink) { kGroups.collect(group, input, sink); }
void rule_ids(std::vector<std::string_view>& out) { kGroups.rule_ids(out); }

}  // namespace vantle::catalog
