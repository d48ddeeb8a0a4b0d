#include "vantle/fonts/rows.hpp"

#include <optional>
#include <string>

namespace vantle::fonts {
namespace {

using In = RowInput;
using R = Row<In>;
using Ctx = RowContext;
using S = FontEmbeddingSummary;
namespace P = profiles;
constexpr auto kConformance = FailureCategory::Conformance;

template <RuleFailures S::*List>
const RuleFailures* list(const In& in, const Ctx&) {
    return &(in.summary.*List);
}

// The PDF/A embedding rule: one failure for every font without an accepted program, named after
// the first; its object only when every entry agrees.
std::optional<Finding> unembedded_fonts(const In& in, const Ctx&) {
    const RuleFailures& fonts = in.summary.failures;
    if (fonts.empty()) return std::nullopt;
    Finding f;
    f.args.push_back(fonts.front().description);
    f.checks = fonts.size();
    bool uniform = true;
    for (const RuleFailure& r : fonts)
        uniform = uniform && r.description == fonts.front().description && r.object_id == fonts.front().object_id;
    if (uniform) f.object_id = fonts.front().object_id;
    return f;
}

// The rows of the Unicode checks take their places in these tables when those checks fill their
// lists of the summary.
constexpr R kDictionaries[] = {
    list_row<In>("PDFA1B-FONT-TYPE-001", P::kAllPdfA, list<&S::invalid_types>),
    list_row<In>("PDFA1B-FONT-BASEFONT-001", P::kAllPdfA, list<&S::invalid_base_fonts>),
    list_row<In>("PDFA1B-FONT-FIRSTCHAR-001", P::kAllPdfA, list<&S::invalid_first_chars>),
    list_row<In>("PDFA1B-FONT-LASTCHAR-001", P::kAllPdfA, list<&S::invalid_last_chars>),
    list_row<In>("PDFA1B-FONT-WIDTHS-001", P::kAllPdfA, list<&S::invalid_widths>),
    list_row<In>("PDFA1B-FONT-FILE-SUBTYPE-001", P::kPdfA1, list<&S::invalid_font_file_subtypes>),
    list_row<In>("PDFA1B-FONT-FILE-SUBTYPE-001", P::kPdfA23, list<&S::invalid_font_file_subtypes_pdfa2>),
    list_row<In>("PDFA1B-TYPE0-CID-SYSTEM-INFO-001", P::kPdfA1, list<&S::incompatible_type0_system_info>),
    list_row<In>("PDFA1B-TYPE0-CID-SYSTEM-INFO-001", P::kPdfA23, list<&S::incompatible_type0_system_info_pdfa2>),
    list_row<In>("PDFA1B-CIDTOGIDMAP-001", P::kPdfA1, list<&S::invalid_cid_to_gid_maps>),
    list_row<In>("PDFA1B-CIDTOGIDMAP-001", P::kPdfA23, list<&S::invalid_cid_to_gid_maps_pdfa2>),
    list_row<In>("PDFA1B-CMAP-EMBEDDING-001", P::kPdfA23, list<&S::unembedded_cmaps>),
    list_row<In>("PDFA1B-CMAP-WMODE-001", P::kAllPdfA, list<&S::invalid_cmap_wmodes>),
    list_row<In>("PDFA1B-CMAP-CID-RANGE-001", P::kAllPdfA, list<&S::invalid_cmap_cids>),
    list_row<In>("PDFA1B-CMAP-REFERENCE-001", P::kPdfA23, list<&S::invalid_cmap_references>),
    list_row<In>("PDFA1B-CMAP-MAX-CID-001", P::kAllPdfA, list<&S::oversized_cmap_cids>),
    list_row<In>("PDFA1B-TYPE1-SUBSET-CHARSET-001", P::kPdfA1, list<&S::invalid_type1_subset_charsets>),
    list_row<In>("PDFA1B-TYPE1-SUBSET-CHARSET-001", P::kPdfA23, list<&S::invalid_type1_subset_charsets_pdfa2>),
    list_row<In>("PDFA1B-CID-SUBSET-CIDSET-001", P::kAllPdfA, list<&S::invalid_cid_subset_cidsets>),
    list_row<In>("PDFA1B-TRUETYPE-NONSYMBOLIC-ENCODING-001", P::kPdfA1, list<&S::invalid_nonsymbolic_truetype_encodings>),
    list_row<In>("PDFA1B-TRUETYPE-NONSYMBOLIC-ENCODING-001", P::kPdfA23,
                 list<&S::invalid_nonsymbolic_truetype_encodings_pdfa2>),
    list_row<In>("PDFA1B-TRUETYPE-SYMBOLIC-ENCODING-001", P::kAllPdfA, list<&S::invalid_symbolic_truetype_encodings>),
    list_row<In>("PDFA1B-TRUETYPE-SYMBOLIC-CMAP-001", P::kPdfA1, list<&S::invalid_symbolic_truetype_cmaps>),
    list_row<In>("PDFA1B-TRUETYPE-SYMBOLIC-CMAP-001", P::kPdfA23, list<&S::invalid_symbolic_truetype_cmaps_pdfa2>),
    list_row<In>("PDFA1B-TRUETYPE-GLYPH-PRESENCE-001", P::kAllPdfA, list<&S::missing_truetype_glyphs>),
    list_row<In>("PDFA1B-TYPE1-GLYPH-PRESENCE-001", P::kAllPdfA, list<&S::missing_type1_glyphs>),
    list_row<In>("PDFA1B-TRUETYPE-GLYPH-WIDTH-001", P::kAllPdfA, list<&S::inconsistent_truetype_widths>),
    // The graphics-state nesting row of this place in the order is the content walk's own row.
    list_row<In>("PDFA1B-CID-SUBSET-CIDSET-001", P::kPdfA1, list<&S::missing_cid_subset_cidsets>),
    // PDF/A-1 reports a non-symbolic font's cmap under its encoding rule, as a second failure.
    list_row<In>("PDFA1B-TRUETYPE-NONSYMBOLIC-ENCODING-001", P::kPdfA1, list<&S::invalid_nonsymbolic_truetype_cmaps>),
    // PDF/A-1 names the CMaps of ISO 32000-1 Table 118 too: only Identity may stay unembedded.
    list_row<In>("PDFA1B-CMAP-EMBEDDING-001", P::kPdfA1, list<&S::unembedded_predefined_cmaps>),
    list_row<In>("PDFA1B-TRUETYPE-NONSYMBOLIC-CMAP-001", P::kPdfA23, list<&S::invalid_nonsymbolic_truetype_cmaps>),
};

constexpr R kNotdef[] = {
    list_row<In>("PDFA1B-NOTDEF-GLYPH-001", P::kPdfA23, list<&S::notdef_glyphs>),
};

// Text must map to Unicode at level a (PDF/A-1 too) and level u; PDF/A-2 and -3 accept a Type 3
// font whose /Differences glyph names carry its text.
constexpr R kUnicodeMapping[] = {
    list_row<In>("PDFA1A-UNICODE-MAPPING-001", P::kUnicodeLevels & P::kPdfA1, list<&S::invalid_unicode_mappings>),
    list_row<In>("PDFA1A-UNICODE-MAPPING-001", P::kUnicodeLevels & P::kPdfA23,
                 list<&S::invalid_unicode_mappings_pdfa23>),
};

constexpr R kUnicodeValue[] = {
    list_row<In>("PDFA1B-UNICODE-VALUE-001", P::kUnicodeLevels & P::kPdfA23, list<&S::invalid_unicode_values>),
};

constexpr R kUnicodePuaActualText[] = {
    list_row<In>("PDFA1A-UNICODE-PUA-ACTUALTEXT-001", P::kLevelA & P::kPdfA23,
                 list<&S::unicode_pua_without_actual_text>),
};

constexpr R kEmbedding[] = {
    check_row<In>("PDFA1B-FONT-EMBEDDING-001", P::kAllPdfA, kConformance, unembedded_fonts,
                  "font program is not embedded for {}"),
};

constexpr R kPdfUa[] = {
    list_row<In>("PDFUA1-TYPE0-CID-SYSTEM-INFO-001", P::kPdfUa1, list<&S::incompatible_type0_system_info_pdfua1>),
    list_row<In>("PDFUA1-FONT-EMBEDDING-001", P::kPdfUa1, list<&S::failures>),
    list_row<In>("PDFUA1-FONT-TYPE1-CHARSET-001", P::kPdfUa1, list<&S::invalid_type1_charsets_pdfua1>),
    list_row<In>("PDFUA1-CID-SUBSET-CIDSET-001", P::kPdfUa1, list<&S::invalid_cid_subset_cidsets_pdfua1>),
    list_row<In>("PDFUA1-FONT-GLYPH-PRESENCE-001", P::kPdfUa1, list<&S::missing_glyphs_pdfua1>),
    list_row<In>("PDFUA1-FONT-GLYPH-WIDTH-001", P::kPdfUa1, list<&S::inconsistent_truetype_widths>),
    list_row<In>("PDFUA1-TRUETYPE-NONSYMBOLIC-CMAP-001", P::kPdfUa1, list<&S::invalid_nonsymbolic_truetype_cmaps>),
    list_row<In>("PDFUA1-TRUETYPE-NONSYMBOLIC-ENCODING-001", P::kPdfUa1,
                 list<&S::invalid_nonsymbolic_truetype_encodings_pdfua1>),
    list_row<In>("PDFUA1-TRUETYPE-SYMBOLIC-ENCODING-001", P::kPdfUa1, list<&S::invalid_symbolic_truetype_encodings>),
    list_row<In>("PDFUA1-TRUETYPE-SYMBOLIC-CMAP-001", P::kPdfUa1, list<&S::invalid_symbolic_truetype_cmaps_pdfa2>),
    list_row<In>("PDFUA1-NOTDEF-GLYPH-001", P::kPdfUa1, list<&S::notdef_glyphs_pdfua1>),
    list_row<In>("PDFUA1-CIDTOGIDMAP-001", P::kPdfUa1, list<&S::invalid_cid_to_gid_maps_pdfa2>),
    list_row<In>("PDFUA1-FONT-UNICODE-MAPPING-001", P::kPdfUa1, list<&S::invalid_unicode_mappings>),
    list_row<In>("PDFUA1-FONT-UNICODE-VALUE-001", P::kPdfUa1, list<&S::invalid_unicode_values_pdfua1>),
    list_row<In>("PDFUA1-CMAP-EMBEDDING-001", P::kPdfUa1, list<&S::unembedded_cmaps>),
    list_row<In>("PDFUA1-CMAP-WMODE-001", P::kPdfUa1, list<&S::invalid_cmap_wmodes>),
    list_row<In>("PDFUA1-CMAP-REFERENCE-001", P::kPdfUa1, list<&S::invalid_cmap_references>),
};

constexpr RowGroups<In, Group, static_cast<std::size_t>(Group::PdfUa) + 1> kGroups{
    {kDictionaries, kUnicodeMapping, kUnicodeValue, kUnicodePuaActualText, kNotdef, kEmbedding, kPdfUa}};

}  // namespace

void collect(Group group, const RowInput& input, RowSink& sink) { kGroups.collect(group, input, sink); }
void rule_ids(std::vector<std::string_view>& out) { kGroups.rule_ids(out); }

}  // namespace vantle::fonts
