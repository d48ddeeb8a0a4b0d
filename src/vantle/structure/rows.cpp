#include "vantle/structure/rows.hpp"

namespace vantle::structure {
namespace {

using In = RowInput;
using R = Row<In>;
using Ctx = RowContext;
using Found = std::optional<Finding>;
using T = StructureTreeSummary;
namespace P = profiles;
constexpr auto kConformance = FailureCategory::Conformance;

const StructureTreeSummary& tree(const In& in) { return in.features.structure_tree; }

// The tree-level rows name the root, or the catalog when the root is written in place.
std::optional<PdfObjectId> root_or_catalog(const In& in) {
    return in.features.struct_tree_root_object_id ? in.features.struct_tree_root_object_id : in.features.catalog_id;
}

Found missing_root(const In& in, const Ctx&) {
    const T& t = tree(in);
    return finding_if(!(t.present && t.valid), root_or_catalog(in));
}

template <bool T::*Flag>
Found flag_on_root_or_catalog(const In& in, const Ctx&) {
    return finding_if(tree(in).*Flag, root_or_catalog(in));
}

// PDF/A names only an indirect root for a remapped standard type.
Found standard_remap_on_root(const In& in, const Ctx&) {
    return finding_if(tree(in).role_map_has_standard_remap, in.features.struct_tree_root_object_id);
}

template <RuleFailures T::*List>
const RuleFailures* list(const In& in, const Ctx&) {
    return &(tree(in).*List);
}

constexpr std::string_view kRootMessage =
    "the document catalog must contain a StructTreeRoot entry describing the logical structure hierarchy";
constexpr std::string_view kCycleMessage = "the StructTreeRoot RoleMap must not contain a circular mapping";
constexpr std::string_view kUnmappedMessage =
    "every non-standard structure type must resolve through RoleMap to a standard structure type";
constexpr std::string_view kStandardMessage = "a standard structure type must not be remapped";

constexpr R kTaggedPdfA[] = {
    check_row<In>("PDFA1A-STRUCT-TREE-ROOT-001", P::kLevelA, kConformance, missing_root, kRootMessage),
    check_row<In>("PDFA1A-STRUCT-TREE-ROLE-MAP-CYCLE-001", P::kLevelA, kConformance,
                  flag_on_root_or_catalog<&T::role_map_has_cycle>, kCycleMessage),
    check_row<In>("PDFA1A-STRUCT-TREE-ROLE-MAP-001", P::kLevelA, kConformance,
                  flag_on_root_or_catalog<&T::has_unmapped_type>, kUnmappedMessage),
    check_row<In>("PDFA1A-STRUCT-TREE-ROLE-MAP-STANDARD-001", P::kLevelA, kConformance, standard_remap_on_root,
                  kStandardMessage),
};

constexpr R kPdfUaElements[] = {
    check_row<In>("PDFUA1-STRUCT-TREE-ROLE-MAP-CYCLE-001", P::kPdfUa1, kConformance,
                  flag_on_root_or_catalog<&T::role_map_has_cycle>, kCycleMessage),
    check_row<In>("PDFUA1-STRUCT-TREE-ROLE-MAP-001", P::kPdfUa1, kConformance,
                  flag_on_root_or_catalog<&T::has_unmapped_type>, kUnmappedMessage),
    check_row<In>("PDFUA1-STRUCT-TREE-ROLE-MAP-STANDARD-001", P::kPdfUa1, kConformance,
                  flag_on_root_or_catalog<&T::role_map_has_standard_remap>, kStandardMessage),
    list_row<In>("PDFUA1-STRUCT-ELEMENT-PARENT-001", P::kPdfUa1, list<&T::structure_elements_missing_parent>),
    list_row<In>("PDFUA1-FORM-CHILDREN-001", P::kPdfUa1, list<&T::form_elements_without_role_with_invalid_children>),
};

constexpr R kPdfUaAlternatives[] = {
    list_row<In>("PDFUA1-FIGURE-ALTERNATIVE-TEXT-001", P::kPdfUa1, list<&T::figure_elements_missing_alternative_text>),
    list_row<In>("PDFUA1-FORMULA-ALTERNATIVE-TEXT-001", P::kPdfUa1,
                 list<&T::formula_elements_missing_alternative_text>),
    list_row<In>("PDFUA1-NOTE-ID-001", P::kPdfUa1, list<&T::note_elements_missing_id>),
    list_row<In>("PDFUA1-NOTE-ID-UNIQUE-001", P::kPdfUa1, list<&T::note_elements_with_duplicate_id>),
};

constexpr R kPdfUaHeadings[] = {
    list_row<In>("PDFUA1-HEADING-NESTING-001", P::kPdfUa1, list<&T::heading_elements_with_invalid_nesting>),
    list_row<In>("PDFUA1-HEADING-CHILD-COUNT-001", P::kPdfUa1, list<&T::structure_elements_with_multiple_h_children>),
    list_row<In>("PDFUA1-HEADING-STRUCTURE-001", P::kPdfUa1, list<&T::heading_elements_with_h_in_presence_of_hn>),
};

constexpr RowGroups<In, Group, static_cast<std::size_t>(Group::PdfUaHeadings) + 1> kGroups{
    {kTaggedPdfA, kPdfUaElements, kPdfUaAlternatives, kPdfUaHeadings}};

}  // namespace

void collect(Group group, const RowInput& input, RowSink& sink) { kGroups.collect(group, input, sink); }
void rule_ids(std::vector<std::string_view>& out) { kGroups.rule_ids(out); }

}  // namespace vantle::structure
