/*
 * Declares the graphics-state and transparency rule rows and exposes them through one row group.
 * Each row pairs a rule id and a profile set with a function that picks the failure list it
 * reports: mostly a GraphicsSummary list, two lists kept by the content walk, and one chosen by
 * whether an output intent colour space exists. The collect, declaration and rule_rows entry
 * points all hand off to the same kGroups table, so the rows they report and the rows they
 * catalogue are the same ones.
 */
#include "vantle/graphics/rows.hpp"

namespace vantle::graphics {
namespace {

using In = RowInput;
using R = Row<In>;
using Ctx = RowContext;
namespace P = profiles;
namespace C = clauses;
using Stage = InspectionStage;
using S = GraphicsSummary;
using CS = content::ContentExecutionSummary;

// The address of summary_list instantiated for one GraphicsSummary member, so each row names its
// list by member pointer alone.
template <RuleFailures S::*List>
constexpr auto list = &summary_list<In, List>;

// Reads a list the content walk filled rather than one the graphics inspection filled: the
// overprint and inherited-resources findings.
template <RuleFailures CS::*List>
const RuleFailures* content_list(const In& in, const Ctx&) {
    return &(in.content.*List);
}

// An output intent's profile is the blending space of every page that names none.
const RuleFailures* missing_blending_space(const In& in, const Ctx&) {
    // Any output colour space, whatever its value, makes this row read no list; only when the
    // optional is empty are the pages without a blending space reported.
    return in.output_color_space ? nullptr : &in.summary.pages_with_transparency_missing_cs;
}

// The rules stated by more than one row.
constexpr Requirement kExtgstateBlendModeRule{
    "Blend modes are those the part allows: Normal or Compatible in PDF/A-1, the standard modes in PDF/A-2 and -3.",
    C::pdfa("6.4", "6.2.10")};

// The blend-mode id appears twice. The PDF/A-1 row reads blend_modes and the PDF/A-2/3 row reads
// blend_modes_pdfa2, so one rule is judged against the modes each part allows, and the profile
// sets keep the two rows apart.
constexpr R kGraphics[] = {
    list_row<In>("PDFA1B-EXTGSTATE-TR-001", P::kAllPdfA, list<&S::transfer_functions>)
        .about("No graphics state has a /TR transfer function.", C::pdfa("6.2.8", "6.2.5")),
    list_row<In>("PDFA1B-EXTGSTATE-TR2-001", P::kAllPdfA, list<&S::transfer_functions_2>)
        .about("A graphics state's /TR2, when present, is /Default.", C::pdfa("6.2.8", "6.2.5")),
    list_row<In>("PDFA1B-RENDERING-INTENT-001", P::kAllPdfA, list<&S::rendering_intents>)
        .about("Every rendering intent is one of the four the PDF specification defines.", C::pdfa("6.2.9", "6.2.6")),
    list_row<In>("PDFA1B-EXTGSTATE-SMASK-001", P::kPdfA1, list<&S::extgstate_soft_masks>)
        .about("A graphics state's soft mask, when present, is /None.", C::pdfa1("6.4")),
    list_row<In>("PDFA1B-XOBJECT-SMASK-001", P::kPdfA1, list<&S::xobject_soft_masks>)
        .about("No XObject has an /SMask.", C::pdfa1("6.4")),
    list_row<In>("PDFA1B-TRANSPARENCY-GROUP-001", P::kPdfA1, list<&S::transparency_groups>)
        .about("No page or form XObject is a transparency group.", C::pdfa1("6.4")),
    list_row<In>("PDFA1B-EXTGSTATE-BLEND-MODE-001", P::kPdfA1, list<&S::blend_modes>)
        .about(kExtgstateBlendModeRule),
    list_row<In>("PDFA1B-EXTGSTATE-BLEND-MODE-001", P::kPdfA23, list<&S::blend_modes_pdfa2>)
        .about(kExtgstateBlendModeRule),
    list_row<In>("PDFA1B-EXTGSTATE-STROKE-ALPHA-001", P::kPdfA1, list<&S::stroke_alpha>)
        .about("A graphics state's stroking alpha /CA, when present, is 1.", C::pdfa1("6.4")),
    list_row<In>("PDFA1B-EXTGSTATE-FILL-ALPHA-001", P::kPdfA1, list<&S::fill_alpha>)
        .about("A graphics state's non-stroking alpha /ca, when present, is 1.", C::pdfa1("6.4")),
    list_row<In>("PDFA1B-TRANSPARENCY-GROUP-CS-001", P::kPdfA23, missing_blending_space)
        .about("Without a PDF/A output intent, a page that uses transparency has a group with a blending colour space.",
               C::pdfa23("6.2.10")),
    list_row<In>("PDFA1B-EXTGSTATE-HTP-001", P::kPdfA23, list<&S::extgstate_htp>)
        .about("No graphics state has an /HTP entry.", C::pdfa23("6.2.5")),
    list_row<In>("PDFA1B-HALFTONE-TYPE-001", P::kPdfA23, list<&S::halftone_types>)
        .about("Every halftone has /HalftoneType 1 or 5.", C::pdfa23("6.2.5")),
    list_row<In>("PDFA1B-HALFTONE-NAME-001", P::kPdfA23, list<&S::halftone_names>)
        .about("No halftone has a /HalftoneName.", C::pdfa23("6.2.5")),
    list_row<In>("PDFA1B-ICCBased-CMYK-OVERPRINT-001", P::kPdfA23, content_list<&CS::icc_cmyk_overprint>)
        .about("ICCBased CMYK colour is not painted with overprinting on and overprint mode 1.", C::pdfa23("6.2.4.2")),
    list_row<In>("PDFA1B-CONTENT-RESOURCES-001", P::kPdfA23, content_list<&CS::inherited_resources>)
        .about("Form XObjects, patterns and Type 3 glyphs name their own resources rather than use the page's.",
               C::pdfa23("6.2.2")),
    list_row<In>("PDFA1B-HALFTONE-TRANSFER-FUNCTION-001", P::kPdfA23, list<&S::halftone_transfer_functions>)
        .about("A halftone has a /TransferFunction only for the spot colorants of a type 5 halftone, and each of those "
               "has one.",
               C::pdfa23("6.2.5")),
};

// The array size is the last Group value plus one, which gives one entry here. A new enumerator
// needs its entry added in the enum's order.
constexpr RowGroups<In, Group, static_cast<std::size_t>(Group::Graphics) + 1> kGroups{{
    {Stage::Graphics, kGraphics},
}};

}  // namespace

// All three delegate to kGroups, so the rows collected and the rows catalogued come from one
// table.
void collect(Group group, const RowInput& input, RowSink& sink) { kGroups.collect(group, input, sink); }
GroupDeclaration declaration(Group group) { return kGroups.declaration(group); }
void rule_rows(std::vector<RowRule>& out) { kGroups.rule_rows(out); }

}  // namespace vantle::graphics
