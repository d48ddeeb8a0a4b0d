/*
 * Declares the catalog restriction rows and serves them by group. Every row applies only to
 * PDF/A-2 and PDF/A-3 (P::kPdfA23) and reports one CatalogRestrictionSummary list, filled by
 * inspect_pages or inspect_catalog_entries. The DocMDP digest rule stands alone in its own group.
 * collect, declaration and rule_rows forward to kGroups.
 */
#include "vantle/catalog/rows.hpp"

namespace vantle::catalog {
namespace {

using In = RowInput;
using R = Row<In>;
using Ctx = RowContext;
using S = CatalogRestrictionSummary;
namespace P = profiles;
namespace C = clauses;
using Stage = InspectionStage;

// Works the same way as the annotation rows' picker: the member pointer chooses the summary list
// the row reports.
template <RuleFailures S::*List>
constexpr auto list = &summary_list<In, List>;

// The first two rows read lists filled by inspect_pages; the rest read lists filled by
// inspect_catalog_entries.
constexpr R kPdfA[] = {
    list_row<In>("PDFA1B-PAGE-BOUNDARY-001", P::kPdfA23, list<&S::invalid_page_boundaries>)
        .about("Every page boundary box measures from 3 to 14,400 units each way.", C::pdfa23("6.1.13")),
    list_row<In>("PDFA1B-PRES-STEPS-001", P::kPdfA23, list<&S::pages_with_pres_steps>)
        .about("No page has /PresSteps.", C::pdfa23("6.10")),
    list_row<In>("PDFA1B-CATALOG-REQUIREMENTS-001", P::kPdfA23, list<&S::catalog_with_requirements>)
        .about("The catalog has no /Requirements.", C::pdfa23("6.11")),
    list_row<In>("PDFA1B-ALTERNATE-PRESENTATIONS-001", P::kPdfA23, list<&S::catalog_with_alternate_presentations>)
        .about("The name dictionary has no /AlternatePresentations.", C::pdfa23("6.10")),
    list_row<In>("PDFA1B-CATALOG-NEEDS-RENDERING-001", P::kPdfA23, list<&S::catalog_with_needs_rendering>)
        .about("The catalog's /NeedsRendering, when present, is false.", C::pdfa23("6.4.2")),
    list_row<In>("PDFA1B-PERMS-ENTRIES-001", P::kPdfA23, list<&S::permissions_with_invalid_keys>)
        .about("The permissions dictionary holds only /UR3 and /DocMDP.", C::pdfa23("6.1.12")),
    list_row<In>("PDFA1B-ACROFORM-XFA-001", P::kPdfA23, list<&S::acro_forms_with_xfa>)
        .about("The interactive form dictionary has no /XFA.", C::pdfa23("6.4.2")),
};

// Its failures carry repeats: each entry stands for one signature-reference holder and counts all
// of that holder's offending items.
constexpr R kSignatureReferences[] = {
    list_row<In>("PDFA1B-SIGNATURE-REFERENCE-001", P::kPdfA23, list<&S::signature_refs_with_digest_keys>)
        .about("With a DocMDP signature, no signature reference has /DigestLocation, /DigestMethod or /DigestValue.",
               C::pdfa23("6.1.12")),
};

// Both groups read the document features only; they are collected with the other document-feature
// groups, once the interactive-feature walks are done.
constexpr RowGroups<In, Group, static_cast<std::size_t>(Group::SignatureReferences) + 1> kGroups{{
    {Stage::AfterInteractiveFeatures, kPdfA},
    {Stage::AfterInteractiveFeatures, kSignatureReferences},
}};

}  // namespace

// Each of these forwards to kGroups; declaration yields AfterInteractiveFeatures for both groups.
void collect(Group group, const RowInput& input, RowSink& sink) { kGroups.collect(group, input, sink); }
GroupDeclaration declaration(Group group) { return kGroups.declaration(group); }
void rule_rows(std::vector<RowRule>& out) { kGroups.rule_rows(out); }

}  // namespace vantle::catalog
