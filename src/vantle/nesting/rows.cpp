#include "vantle/nesting/rows.hpp"

namespace vantle::nesting {
namespace {

using In = RowInput;
using R = Row<In>;
using Ctx = RowContext;
using N = NestingSummary;
namespace P = profiles;

template <RuleFailures N::*List>
constexpr auto list = &summary_list<In, List>;

constexpr R kTociParent[] = {
    list_row<In>("PDFUA1-TOCI-PARENT-001", P::kPdfUa1, list<&N::toci_elements_not_contained_in_toc>),
};

constexpr R kListParents[] = {
    list_row<In>("PDFUA1-LI-PARENT-001", P::kPdfUa1, list<&N::li_elements_not_contained_in_list>),
    list_row<In>("PDFUA1-LBODY-PARENT-001", P::kPdfUa1, list<&N::lbody_elements_not_contained_in_li>),
};

constexpr R kKids[] = {
    list_row<In>("PDFUA1-TOC-KIDS-001", P::kPdfUa1, list<&N::toc_elements_with_invalid_children>),
    list_row<In>("PDFUA1-TOC-CAPTION-001", P::kPdfUa1, list<&N::toc_elements_with_caption_not_first>),
    list_row<In>("PDFUA1-L-CAPTION-001", P::kPdfUa1, list<&N::list_elements_with_caption_not_first>),
    list_row<In>("PDFUA1-L-KIDS-001", P::kPdfUa1, list<&N::list_elements_with_invalid_children>),
    list_row<In>("PDFUA1-LI-KIDS-001", P::kPdfUa1, list<&N::list_items_with_invalid_children>),
};

constexpr RowGroups<In, Group, static_cast<std::size_t>(Group::Kids) + 1> kGroups{{kTociParent, kListParents, kKids}};

}  // namespace

void collect(Group group, const RowInput& input, RowSink& sink) { kGroups.collect(group, input, sink); }
void rule_ids(std::vector<std::string_view>& out) { kGroups.rule_ids(out); }

}  // namespace vantle::nesting
