/*
 * Declares the rule rows that turn the structure-tree part of the document-features summary into
 * findings, in one tagged PDF/A group and three PDF/UA groups. Each row pairs an identifier, a
 * profile, a category and a check with a clause reference. Check rows turn one summary flag into
 * at most one finding placed on an object id; list rows hand over a failure list the structure
 * walk has already filled. The group table binds each Group to the inspection stage it runs in,
 * and the three exported functions only forward to it.
 */
#include "vantle/structure/rows.hpp"

namespace vantle::structure {
namespace {

using In = RowInput;
using R = Row<In>;
using Ctx = RowContext;
using Found = std::optional<Finding>;
using T = StructureTreeSummary;
namespace P = profiles;
namespace C = clauses;
using Stage = InspectionStage;
// The one failure category every row of this file reports.
constexpr auto kConformance = FailureCategory::Conformance;

// Every row reads only this part of the features summary.
const StructureTreeSummary& tree(const In& in) { return in.features.structure_tree; }

// The tree-level rows name the root, or the catalog when the root is written in place.
std::optional<PdfObjectId> root_or_catalog(const In& in) {
    // A root written in place inside the catalog has no object id of its own, so the catalog's id
    // stands in for it.
    return in.features.struct_tree_root_object_id ? in.features.struct_tree_root_object_id : in.features.catalog_id;
}

// One finding whether the root is missing or present but not valid; a present, valid root gives
// none.
Found missing_root(const In& in, const Ctx&) {
    const T& t = tree(in);
    return finding_if(!(t.present && t.valid), root_or_catalog(in));
}

// Parameterised by a pointer to a bool member of the summary, so one function serves the cycle,
// unmapped-type and PDF/UA remap rows, all placed like missing_root.
template <bool T::*Flag>
Found flag_on_root_or_catalog(const In& in, const Ctx&) {
    return finding_if(tree(in).*Flag, root_or_catalog(in));
}

// PDF/A names only an indirect root for a remapped standard type.
Found standard_remap_on_root(const In& in, const Ctx&) {
    // Unlike the other flag rows this has no catalog fallback: only the root's own id is passed,
    // while the PDF/UA remap row places the same flag through root_or_catalog.
    return finding_if(tree(in).role_map_has_standard_remap, in.features.struct_tree_root_object_id);
}

// Returns a pointer into the summary the input refers to, so the list is read in place and is only
// valid while that summary lives.
template <RuleFailures T::*List>
const RuleFailures* list(const In& in, const Ctx&) {
    return &(tree(in).*List);
}

// Each message is shared by the PDF/A and PDF/UA row that tests the same condition.
constexpr std::string_view kRootMessage =
    "the document catalog must contain a StructTreeRoot entry describing the logical structure hierarchy";
constexpr std::string_view kCycleMessage = "the StructTreeRoot RoleMap must not contain a circular mapping";
constexpr std::string_view kUnmappedMessage =
    "every non-standard structure type must resolve through RoleMap to a standard structure type";
constexpr std::string_view kStandardMessage = "a standard structure type must not be remapped";

// Each PDF/A row gives C::pdfa two clause numbers, one per part the row covers.
constexpr R kTaggedPdfA[] = {
    check_row<In>("PDFA1A-STRUCT-TREE-ROOT-001", P::kLevelA, kConformance, missing_root, kRootMessage)
        .about("The catalog has a /StructTreeRoot dictionary describing the logical structure.",
               C::pdfa("6.8.3.3", "6.7.3.3")),
    check_row<In>("PDFA1A-STRUCT-TREE-ROLE-MAP-CYCLE-001", P::kLevelA, kConformance,
                  flag_on_root_or_catalog<&T::role_map_has_cycle>, kCycleMessage)
        .about("The /RoleMap maps no structure type back to itself through a chain of mappings.",
               C::pdfa("6.8.3.4", "6.7.3.4")),
    check_row<In>("PDFA1A-STRUCT-TREE-ROLE-MAP-001", P::kLevelA, kConformance,
                  flag_on_root_or_catalog<&T::has_unmapped_type>, kUnmappedMessage)
        .about("Every non-standard structure type maps through the /RoleMap to a standard one.",
               C::pdfa("6.8.3.4", "6.7.3.4")),
    check_row<In>("PDFA1A-STRUCT-TREE-ROLE-MAP-STANDARD-001", P::kLevelA, kConformance, standard_remap_on_root,
                  kStandardMessage)
        .about("The /RoleMap does not remap a standard structure type.", C::pdfa("6.8.3.4", "6.7.3.4")),
};

// The three role-map rows reuse the PDF/A flag functions and messages, but all three place the
// finding through root_or_catalog.
constexpr R kPdfUaElements[] = {
    check_row<In>("PDFUA1-STRUCT-TREE-ROLE-MAP-CYCLE-001", P::kPdfUa1, kConformance,
                  flag_on_root_or_catalog<&T::role_map_has_cycle>, kCycleMessage)
        .about("The /RoleMap maps no structure type back to itself through a chain of mappings.", C::pdfua1("7.1")),
    check_row<In>("PDFUA1-STRUCT-TREE-ROLE-MAP-001", P::kPdfUa1, kConformance,
                  flag_on_root_or_catalog<&T::has_unmapped_type>, kUnmappedMessage)
        .about("Every non-standard structure type maps through the /RoleMap to a standard one.", C::pdfua1("7.1")),
    check_row<In>("PDFUA1-STRUCT-TREE-ROLE-MAP-STANDARD-001", P::kPdfUa1, kConformance,
                  flag_on_root_or_catalog<&T::role_map_has_standard_remap>, kStandardMessage)
        .about("The /RoleMap does not remap a standard structure type.", C::pdfua1("7.1")),
    list_row<In>("PDFUA1-STRUCT-ELEMENT-PARENT-001", P::kPdfUa1, list<&T::structure_elements_missing_parent>)
        .about("Every structure element names its parent with /P.", C::pdfua1("7.1")),
    list_row<In>("PDFUA1-FORM-CHILDREN-001", P::kPdfUa1, list<&T::form_elements_without_role_with_invalid_children>)
        .about("A Form structure element without a /Role attribute has exactly one OBJR child, a widget annotation.",
               C::pdfua1("7.18.4")),
};

// List rows only: each list is filled during the walk, at an element's first visit.
constexpr R kPdfUaAlternatives[] = {
    list_row<In>("PDFUA1-FIGURE-ALTERNATIVE-TEXT-001", P::kPdfUa1, list<&T::figure_elements_missing_alternative_text>)
        .about("Every Figure structure element has alternative text: /Alt or /ActualText.", C::pdfua1("7.3")),
    list_row<In>("PDFUA1-FORMULA-ALTERNATIVE-TEXT-001", P::kPdfUa1,
                 list<&T::formula_elements_missing_alternative_text>)
        .about("Every Formula structure element has alternative text: /Alt or /ActualText.", C::pdfua1("7.7")),
    list_row<In>("PDFUA1-NOTE-ID-001", P::kPdfUa1, list<&T::note_elements_missing_id>)
        .about("Every Note structure element has an /ID.", C::pdfua1("7.9")),
    list_row<In>("PDFUA1-NOTE-ID-UNIQUE-001", P::kPdfUa1, list<&T::note_elements_with_duplicate_id>)
        .about("No two Note structure elements share an /ID.", C::pdfua1("7.9")),
};

// The last group; the table's size below is computed from this enumerator plus one, giving 4
// entries, so an enumerator added after it changes that count.
constexpr R kPdfUaHeadings[] = {
    list_row<In>("PDFUA1-HEADING-NESTING-001", P::kPdfUa1, list<&T::heading_elements_with_invalid_nesting>)
        .about("Numbered headings start at H1 and never skip a level.", C::pdfua1("7.4.2")),
    list_row<In>("PDFUA1-HEADING-CHILD-COUNT-001", P::kPdfUa1, list<&T::structure_elements_with_multiple_h_children>)
        .about("A structure element has at most one H child.", C::pdfua1("7.4.4")),
    list_row<In>("PDFUA1-HEADING-STRUCTURE-001", P::kPdfUa1, list<&T::heading_elements_with_h_in_presence_of_hn>)
        .about("A document uses either H or H1 to H6 headings, not both.", C::pdfua1("7.4.4")),
};

// The PDF/UA groups are collected with the other document-feature groups, once the
// interactive-feature walks are done; the PDF/A group as soon as the features are read.
constexpr RowGroups<In, Group, static_cast<std::size_t>(Group::PdfUaHeadings) + 1> kGroups{{
    {Stage::DocumentFeatures, kTaggedPdfA},
    {Stage::AfterInteractiveFeatures, kPdfUaElements},
    {Stage::AfterInteractiveFeatures, kPdfUaAlternatives},
    {Stage::AfterInteractiveFeatures, kPdfUaHeadings},
}};

}  // namespace

// Dispatches by Group into the four-entry table, which lists one entry per enumerator in
// enumerator order.
void collect(Group group, const RowInput& input, RowSink& sink) { kGroups.collect(group, input, sink); }
// Reports the stage the group's table entry gives.
GroupDeclaration declaration(Group group) { return kGroups.declaration(group); }
// Appends the rows of every group, not only those of one stage.
void rule_rows(std::vector<RowRule>& out) { kGroups.rule_rows(out); }

}  // namespace vantle::structure
