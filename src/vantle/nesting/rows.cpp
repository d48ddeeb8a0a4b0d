/*
 * Declares the PDF/UA structure nesting rows. Each row reads one list of NestingSummary, chosen by
 * a member pointer, and the rows are split into three groups that the driver collects separately,
 * all at the AfterInteractiveFeatures stage. collect, declaration and rule_rows only forward to
 * the kGroups table, so adding a row means adding a summary list, a row here and, for a new group,
 * a Group member.
 */
#include "vantle/nesting/rows.hpp"

namespace vantle::nesting {
namespace {

using In = RowInput;
using R = Row<In>;
using Ctx = RowContext;
using N = NestingSummary;
namespace P = profiles;
namespace C = clauses;
using Stage = InspectionStage;

// list<&N::member> names summary_list instantiated for that member, so each row fixes its list at
// compile time, and a misspelt member fails to build.
template <RuleFailures N::*List>
constexpr auto list = &summary_list<In, List>;

// One row; TociParent declares it on its own, so the driver can place other groups' rows before or
// after it.
constexpr R kTociParent[] = {
    list_row<In>("PDFUA1-TOCI-PARENT-001", P::kPdfUa1, list<&N::toci_elements_not_contained_in_toc>)
        .about("Every TOCI structure element is contained in a TOC.", C::pdfua1("7.2")),
};

// LI-PARENT comes before LBODY-PARENT, and that is the order the rows are collected in.
constexpr R kListParents[] = {
    list_row<In>("PDFUA1-LI-PARENT-001", P::kPdfUa1, list<&N::li_elements_not_contained_in_list>)
        .about("Every LI structure element is contained in an L.", C::pdfua1("7.2")),
    list_row<In>("PDFUA1-LBODY-PARENT-001", P::kPdfUa1, list<&N::lbody_elements_not_contained_in_li>)
        .about("Every LBody structure element is contained in an LI.", C::pdfua1("7.2")),
};

// Five rows of one group, in the listed order: TOC children, TOC caption, L caption, L children,
// LI children.
constexpr R kKids[] = {
    list_row<In>("PDFUA1-TOC-KIDS-001", P::kPdfUa1, list<&N::toc_elements_with_invalid_children>)
        .about("A TOC structure element contains only TOC, TOCI and Caption elements.", C::pdfua1("7.2")),
    list_row<In>("PDFUA1-TOC-CAPTION-001", P::kPdfUa1, list<&N::toc_elements_with_caption_not_first>)
        .about("A Caption in a TOC structure element is its first child.", C::pdfua1("7.2")),
    list_row<In>("PDFUA1-L-CAPTION-001", P::kPdfUa1, list<&N::list_elements_with_caption_not_first>)
        .about("A Caption in an L structure element is its first child.", C::pdfua1("7.2")),
    list_row<In>("PDFUA1-L-KIDS-001", P::kPdfUa1, list<&N::list_elements_with_invalid_children>)
        .about("An L structure element contains only L, LI and Caption elements.", C::pdfua1("7.2")),
    list_row<In>("PDFUA1-LI-KIDS-001", P::kPdfUa1, list<&N::list_items_with_invalid_children>)
        .about("An LI structure element contains only Lbl and LBody elements.", C::pdfua1("7.2")),
};

// Collected with the other document-feature groups, once the interactive-feature walks are done.
constexpr RowGroups<In, Group, static_cast<std::size_t>(Group::Kids) + 1> kGroups{{
    {Stage::AfterInteractiveFeatures, kTociParent},
    {Stage::AfterInteractiveFeatures, kListParents},
    {Stage::AfterInteractiveFeatures, kKids},
}};

}  // namespace

// Every Group value indexes an entry of kGroups, so a Group member without a matching entry and
// raised bound breaks these calls.
void collect(Group group, const RowInput& input, RowSink& sink) { kGroups.collect(group, input, sink); }
GroupDeclaration declaration(Group group) { return kGroups.declaration(group); }
void rule_rows(std::vector<RowRule>& out) { kGroups.rule_rows(out); }

}  // namespace vantle::nesting
