#include "vantle/graphics/rows.hpp"

namespace vantle::graphics {
namespace {

using In = RowInput;
using R = Row<In>;
using Ctx = RowContext;
namespace P = profiles;
using S = GraphicsSummary;
using CS = content::ContentExecutionSummary;

template <RuleFailures S::*List>
constexpr auto list = &summary_list<In, List>;

template <RuleFailures CS::*List>
const RuleFailures* content_list(const In& in, const Ctx&) {
    return &(in.content.*List);
}

// An output intent's profile is the blending space of every page that names none.
const RuleFailures* missing_blending_space(const In& in, const Ctx&) {
    return in.output_color_space ? nullptr : &in.summary.pages_with_transparency_missing_cs;
}

constexpr R kGraphics[] = {
    list_row<In>("PDFA1B-EXTGSTATE-TR-001", P::kAllPdfA, list<&S::transfer_functions>),
    list_row<In>("PDFA1B-EXTGSTATE-TR2-001", P::kAllPdfA, list<&S::transfer_functions_2>),
    list_row<In>("PDFA1B-RENDERING-INTENT-001", P::kAllPdfA, list<&S::rendering_intents>),
    list_row<In>("PDFA1B-EXTGSTATE-SMASK-001", P::kPdfA1, list<&S::extgstate_soft_masks>),
    list_row<In>("PDFA1B-XOBJECT-SMASK-001", P::kPdfA1, list<&S::xobject_soft_masks>),
    list_row<In>("PDFA1B-TRANSPARENCY-GROUP-001", P::kPdfA1, list<&S::transparency_groups>),
    list_row<In>("PDFA1B-EXTGSTATE-BLEND-MODE-001", P::kPdfA1, list<&S::blend_modes>),
    list_row<In>("PDFA1B-EXTGSTATE-BLEND-MODE-001", P::kPdfA23, list<&S::blend_modes_pdfa2>),
    list_row<In>("PDFA1B-EXTGSTATE-STROKE-ALPHA-001", P::kPdfA1, list<&S::stroke_alpha>),
    list_row<In>("PDFA1B-EXTGSTATE-FILL-ALPHA-001", P::kPdfA1, list<&S::fill_alpha>),
    list_row<In>("PDFA1B-TRANSPARENCY-GROUP-CS-001", P::kPdfA23, missing_blending_space),
    list_row<In>("PDFA1B-EXTGSTATE-HTP-001", P::kPdfA23, list<&S::extgstate_htp>),
    list_row<In>("PDFA1B-HALFTONE-TYPE-001", P::kPdfA23, list<&S::halftone_types>),
    list_row<In>("PDFA1B-HALFTONE-NAME-001", P::kPdfA23, list<&S::halftone_names>),
    list_row<In>("PDFA1B-ICCBased-CMYK-OVERPRINT-001", P::kPdfA23, content_list<&CS::icc_cmyk_overprint>),
    list_row<In>("PDFA1B-CONTENT-RESOURCES-001", P::kPdfA23, content_list<&CS::inherited_resources>),
    list_row<In>("PDFA1B-HALFTONE-TRANSFER-FUNCTION-001", P::kPdfA23, list<&S::halftone_transfer_functions>),
};

constexpr RowGroups<In, Group, static_cast<std::size_t>(Group::Graphics) + 1> kGroups{{kGraphics}};

}  // namespace

void collect(Group group, const RowInput& input, RowSink& sink) { kGroups.collect(group, input, sink); }
void rule_ids(std::vector<std::string_view>& out) { kGroups.rule_ids(out); }

}  // namespace vantle::graphics
