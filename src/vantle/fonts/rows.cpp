/*
 * Declares the font rule rows as constexpr tables. Each row reads one failure list of the font
 * summary through a member pointer, and the tables are listed in kGroups in the order of the Group
 * enum. A rule id can appear in several rows that differ only in their profile mask, so the
 * PDF/A-1 and PDF/A-2/-3 forms of a rule read separate summary lists while sharing one Requirement
 * text. Only the embedding row builds its finding in code, folding all failures into one. collect,
 * declaration and rule_rows just forward a Group to kGroups.
 */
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
namespace C = clauses;
using Stage = InspectionStage;
// The failure category under which the embedding row's check_row reports.
constexpr auto kConformance = FailureCategory::Conformance;

// Turns a summary member pointer into a row reader: list<&S::notdef_glyphs> returns the address of
// that list in the summary it is given and ignores the context. Each instantiation is a distinct
// function, which lets the constexpr tables name it directly.
template <RuleFailures S::*List>
const RuleFailures* list(const In& in, const Ctx&) {
    // The pointer points into in.summary, so it is valid only while the summary that the RowInput
    // refers to lives.
    return &(in.summary.*List);
}

// The PDF/A embedding rule: one failure for every font without an accepted program, named after
// the first; its object only when every entry agrees.
std::optional<Finding> unembedded_fonts(const In& in, const Ctx&) {
    // Folds the whole failures list into a single finding. The PDF/UA embedding row in kPdfUa
    // reads the same list through list_row instead.
    const RuleFailures& fonts = in.summary.failures;
    // No failures gives no finding at all, not a finding with zero checks.
    if (fonts.empty()) return std::nullopt;
    Finding f;
    // The first failure's description is the only argument, and it fills the {} of the embedding
    // row's message however many fonts failed.
    f.args.push_back(fonts.front().description);
    // checks counts every failing entry: three unembedded fonts give one finding with checks = 3.
    f.checks = fonts.size();
    bool uniform = true;
    // uniform stays true only while each entry repeats both the first entry's description and its
    // object id. Two entries with id 5 but different descriptions break it.
    for (const RuleFailure& r : fonts)
        uniform = uniform && r.description == fonts.front().description && r.object_id == fonts.front().object_id;
    // A single failure is always uniform. Otherwise the finding carries no object, since no one
    // object stands for all the entries.
    if (uniform) f.object_id = fonts.front().object_id;
    return f;
}

// The rules stated by more than one row.
constexpr Requirement kFontFileSubtypeRule{
    "An embedded font program's /Subtype is Type1C or CIDFontType0C, or from PDF/A-2 also OpenType.",
    C::pdfa("6.3.4", "6.2.11.4.1")};
// Shared by the PDF/A-1 and PDF/A-2/-3 rows of one id, which read incompatible_type0_system_info
// and its _pdfa2 list. The PDF/UA row over the _pdfua1 list spells out its own text.
constexpr Requirement kType0CidSystemInfoRule{
    "A Type 0 font's CIDFont and CMap have compatible CIDSystemInfo: the same Registry and Ordering, and from "
    "PDF/A-2 a CMap Supplement no smaller than the CIDFont's.",
    C::pdfa("6.3.3.1", "6.2.11.3.1")};
// Used by both PDFA1B-CIDTOGIDMAP-001 rows. The PDF/UA row repeats this wording inline and reads
// the same _pdfa2 list, so one failure there is reported under both ids.
constexpr Requirement kCidtogidmapRule{
    "Every Type 2 CIDFont has a /CIDToGIDMap that is /Identity or a stream.",
    C::pdfa("6.3.3.2", "6.2.11.3.2")};
// Read by the PDF/A-2/-3 row over unembedded_cmaps and, further down kDictionaries, by the PDF/A-1
// row over unembedded_predefined_cmaps. Each part therefore gets its own list under one id.
constexpr Requirement kCmapEmbeddingRule{
    "A Type 0 font's CMap is embedded unless it is one PDF/A accepts by name: Identity-H or Identity-V, and from "
    "PDF/A-2 any predefined CMap.",
    C::pdfa("6.3.3.3", "6.2.11.3.3")};
// Both rows of PDFA1B-TYPE1-SUBSET-CHARSET-001 share it: the PDF/A-1 row reads
// invalid_type1_subset_charsets and the PDF/A-2/-3 row reads its _pdfa2 list.
constexpr Requirement kType1SubsetCharsetRule{
    "A Type 1 font subset's descriptor has a /CharSet naming every glyph it renders.",
    C::pdfa("6.3.5", "6.2.11.4.2")};
// Appears twice under one id. Once it covers all PDF/A parts over invalid_cid_subset_cidsets; once
// more it covers PDF/A-1 alone over missing_cid_subset_cidsets, the part whose text says the set
// is required.
constexpr Requirement kCidSubsetCidsetRule{
    "A CIDFont subset's /CIDSet, required in PDF/A-1, identifies every CID it renders.",
    C::pdfa("6.3.5", "6.2.11.4.2")};
// Three rows use it: PDF/A-1 and PDF/A-2/-3 over their own encoding lists, and a later PDF/A-1 row
// that reports invalid_nonsymbolic_truetype_cmaps under this same id. A PDF/A-1 font can therefore
// fail this id twice.
constexpr Requirement kTruetypeNonsymbolicEncodingRule{
    "A non-symbolic TrueType font is encoded with MacRomanEncoding or WinAnsiEncoding, unmodified in PDF/A-1 and "
    "with /Differences of Adobe glyph names only in PDF/A-2 and -3.",
    C::pdfa("6.3.7", "6.2.11.6")};
// PDF/A-1 reads invalid_symbolic_truetype_cmaps and PDF/A-2/-3 reads the _pdfa2 list. The PDF/UA
// symbolic-cmap row also reads that _pdfa2 list under its own id.
constexpr Requirement kTruetypeSymbolicCmapRule{
    "A symbolic TrueType font's program has a single cmap subtable, or from PDF/A-2 includes the Microsoft Symbol "
    "(3,0) one.",
    C::pdfa("6.3.7", "6.2.11.6")};
// Both kUnicodeMapping rows share it. The PDF/UA mapping row writes the same text out again and
// reads invalid_unicode_mappings, the list of the PDF/A-1 row.
constexpr Requirement kUnicodeMappingRule{
    "Every character code a font renders maps to Unicode, through a ToUnicode CMap or a standard encoding.",
    C::pdfa("6.3.8", "6.2.11.7.2")};

// The rows of the Unicode checks take their places in these tables when those checks fill their
// lists of the summary.
constexpr R kDictionaries[] = {
    list_row<In>("PDFA1B-FONT-TYPE-001", P::kAllPdfA, list<&S::invalid_types>)
        .about("Every font dictionary has /Type /Font.", C::pdfa("6.3.2", "6.2.11.2")),
    list_row<In>("PDFA1B-FONT-BASEFONT-001", P::kAllPdfA, list<&S::invalid_base_fonts>)
        .about("Every font other than Type 3 has a /BaseFont name.", C::pdfa("6.3.2", "6.2.11.2")),
    list_row<In>("PDFA1B-FONT-FIRSTCHAR-001", P::kAllPdfA, list<&S::invalid_first_chars>)
        .about("Every simple font that must give its widths has an integer /FirstChar.", C::pdfa("6.3.2", "6.2.11.2")),
    list_row<In>("PDFA1B-FONT-LASTCHAR-001", P::kAllPdfA, list<&S::invalid_last_chars>)
        .about("Every simple font that must give its widths has an integer /LastChar.", C::pdfa("6.3.2", "6.2.11.2")),
    list_row<In>("PDFA1B-FONT-WIDTHS-001", P::kAllPdfA, list<&S::invalid_widths>)
        .about("Every simple font that must give its widths has a /Widths array of /LastChar - /FirstChar + 1 entries.",
               C::pdfa("6.3.2", "6.2.11.2")),
    list_row<In>("PDFA1B-FONT-FILE-SUBTYPE-001", P::kPdfA1, list<&S::invalid_font_file_subtypes>)
        .about(kFontFileSubtypeRule),
    list_row<In>("PDFA1B-FONT-FILE-SUBTYPE-001", P::kPdfA23, list<&S::invalid_font_file_subtypes_pdfa2>)
        .about(kFontFileSubtypeRule),
    list_row<In>("PDFA1B-TYPE0-CID-SYSTEM-INFO-001", P::kPdfA1, list<&S::incompatible_type0_system_info>)
        .about(kType0CidSystemInfoRule),
    list_row<In>("PDFA1B-TYPE0-CID-SYSTEM-INFO-001", P::kPdfA23, list<&S::incompatible_type0_system_info_pdfa2>)
        .about(kType0CidSystemInfoRule),
    list_row<In>("PDFA1B-CIDTOGIDMAP-001", P::kPdfA1, list<&S::invalid_cid_to_gid_maps>)
        .about(kCidtogidmapRule),
    list_row<In>("PDFA1B-CIDTOGIDMAP-001", P::kPdfA23, list<&S::invalid_cid_to_gid_maps_pdfa2>)
        .about(kCidtogidmapRule),
    list_row<In>("PDFA1B-CMAP-EMBEDDING-001", P::kPdfA23, list<&S::unembedded_cmaps>)
        .about(kCmapEmbeddingRule),
    list_row<In>("PDFA1B-CMAP-WMODE-001", P::kAllPdfA, list<&S::invalid_cmap_wmodes>)
        .about("A Type 0 font's /WMode agrees with the writing mode of its embedded CMap.",
               C::pdfa("6.3.3.3", "6.2.11.3.3")),
    list_row<In>("PDFA1B-CMAP-CID-RANGE-001", P::kAllPdfA, list<&S::invalid_cmap_cids>)
        .about("The embedded CMaps of Type 0 fonts map to no CID above 65,535.", C::pdfa("6.1.12", "6.1.13")),
    list_row<In>("PDFA1B-CMAP-REFERENCE-001", P::kPdfA23, list<&S::invalid_cmap_references>)
        .about("A CMap a Type 0 font names or uses is a predefined CMap of ISO 32000-1 Table 118 or an embedded one.",
               C::pdfa23("6.2.11.3.3")),
    list_row<In>("PDFA1B-CMAP-MAX-CID-001", P::kAllPdfA, list<&S::oversized_cmap_cids>)
        .about("No embedded CMap stream maps to a CID above 65,535.", C::pdfa("6.1.12", "6.1.13")),
    list_row<In>("PDFA1B-TYPE1-SUBSET-CHARSET-001", P::kPdfA1, list<&S::invalid_type1_subset_charsets>)
        .about(kType1SubsetCharsetRule),
    list_row<In>("PDFA1B-TYPE1-SUBSET-CHARSET-001", P::kPdfA23, list<&S::invalid_type1_subset_charsets_pdfa2>)
        .about(kType1SubsetCharsetRule),
    list_row<In>("PDFA1B-CID-SUBSET-CIDSET-001", P::kAllPdfA, list<&S::invalid_cid_subset_cidsets>)
        .about(kCidSubsetCidsetRule),
    list_row<In>("PDFA1B-TRUETYPE-NONSYMBOLIC-ENCODING-001", P::kPdfA1, list<&S::invalid_nonsymbolic_truetype_encodings>)
        .about(kTruetypeNonsymbolicEncodingRule),
    list_row<In>("PDFA1B-TRUETYPE-NONSYMBOLIC-ENCODING-001", P::kPdfA23,
                 list<&S::invalid_nonsymbolic_truetype_encodings_pdfa2>)
        .about(kTruetypeNonsymbolicEncodingRule),
    list_row<In>("PDFA1B-TRUETYPE-SYMBOLIC-ENCODING-001", P::kAllPdfA, list<&S::invalid_symbolic_truetype_encodings>)
        .about("A symbolic TrueType font has no /Encoding.", C::pdfa("6.3.7", "6.2.11.6")),
    list_row<In>("PDFA1B-TRUETYPE-SYMBOLIC-CMAP-001", P::kPdfA1, list<&S::invalid_symbolic_truetype_cmaps>)
        .about(kTruetypeSymbolicCmapRule),
    list_row<In>("PDFA1B-TRUETYPE-SYMBOLIC-CMAP-001", P::kPdfA23, list<&S::invalid_symbolic_truetype_cmaps_pdfa2>)
        .about(kTruetypeSymbolicCmapRule),
    list_row<In>("PDFA1B-TRUETYPE-GLYPH-PRESENCE-001", P::kAllPdfA, list<&S::missing_truetype_glyphs>)
        .about("Every glyph a TrueType or CID-keyed font renders is in its embedded program.",
               C::pdfa("6.3.4", "6.2.11.4.1")),
    list_row<In>("PDFA1B-TYPE1-GLYPH-PRESENCE-001", P::kAllPdfA, list<&S::missing_type1_glyphs>)
        .about("Every glyph a Type 1 or Type 3 font renders is in its embedded program or its /CharProcs.",
               C::pdfa("6.3.4", "6.2.11.4.1")),
    list_row<In>("PDFA1B-TRUETYPE-GLYPH-WIDTH-001", P::kAllPdfA, list<&S::inconsistent_truetype_widths>)
        .about("The width a font dictionary gives a rendered glyph agrees with the glyph's advance in the embedded "
               "program.",
               C::pdfa("6.3.6", "6.2.11.5")),
    // The graphics-state nesting row of this place in the order is the content walk's own row.
    list_row<In>("PDFA1B-CID-SUBSET-CIDSET-001", P::kPdfA1, list<&S::missing_cid_subset_cidsets>)
        .about(kCidSubsetCidsetRule),
    // PDF/A-1 reports a non-symbolic font's cmap under its encoding rule, as a second failure.
    list_row<In>("PDFA1B-TRUETYPE-NONSYMBOLIC-ENCODING-001", P::kPdfA1, list<&S::invalid_nonsymbolic_truetype_cmaps>)
        .about(kTruetypeNonsymbolicEncodingRule),
    // PDF/A-1 names the CMaps of ISO 32000-1 Table 118 too: only Identity may stay unembedded.
    list_row<In>("PDFA1B-CMAP-EMBEDDING-001", P::kPdfA1, list<&S::unembedded_predefined_cmaps>)
        .about(kCmapEmbeddingRule),
    list_row<In>("PDFA1B-TRUETYPE-NONSYMBOLIC-CMAP-001", P::kPdfA23, list<&S::invalid_nonsymbolic_truetype_cmaps>)
        .about("A non-symbolic TrueType font's program has a cmap subtable besides any Microsoft Symbol (3,0) one.",
               C::pdfa23("6.2.11.6")),
};

// Only PDF/A-2/-3 check .notdef here. PDF/UA reads its own notdef_glyphs_pdfua1 list in kPdfUa.
constexpr R kNotdef[] = {
    list_row<In>("PDFA1B-NOTDEF-GLYPH-001", P::kPdfA23, list<&S::notdef_glyphs>)
        .about("No rendered text selects the .notdef glyph.", C::pdfa23("6.2.11.8")),
};

// Text must map to Unicode at level a (PDF/A-1 too) and level u; PDF/A-2 and -3 accept a Type 3
// font whose /Differences glyph names carry its text.
constexpr R kUnicodeMapping[] = {
    list_row<In>("PDFA1A-UNICODE-MAPPING-001", P::kUnicodeLevels & P::kPdfA1, list<&S::invalid_unicode_mappings>)
        .about(kUnicodeMappingRule),
    list_row<In>("PDFA1A-UNICODE-MAPPING-001", P::kUnicodeLevels & P::kPdfA23,
                 list<&S::invalid_unicode_mappings_pdfa23>)
        .about(kUnicodeMappingRule),
};

// Applies only to profiles in both kUnicodeLevels and kPdfA23, so PDF/A-1 has no value row. PDF/UA
// reads its own _pdfua1 list for the same text.
constexpr R kUnicodeValue[] = {
    list_row<In>("PDFA1B-UNICODE-VALUE-001", P::kUnicodeLevels & P::kPdfA23, list<&S::invalid_unicode_values>)
        .about("No ToUnicode CMap maps a rendered code to U+0000, U+FEFF or U+FFFE.", C::pdfa23("6.2.11.7.2")),
};

// Narrower than the value row: it pairs kLevelA rather than kUnicodeLevels with PDF/A-2/-3, and
// PDF/UA has no counterpart here.
constexpr R kUnicodePuaActualText[] = {
    list_row<In>("PDFA1A-UNICODE-PUA-ACTUALTEXT-001", P::kLevelA & P::kPdfA23,
                 list<&S::unicode_pua_without_actual_text>)
        .about("Text mapped into the Unicode Private Use Area is enclosed in an /ActualText.", C::pdfa23("6.2.11.7.3")),
};

// The file's only check_row: unembedded_fonts builds the finding, and the string is its message
// with the first failing font's description in {}.
constexpr R kEmbedding[] = {
    check_row<In>("PDFA1B-FONT-EMBEDDING-001", P::kAllPdfA, kConformance, unembedded_fonts,
                  "font program is not embedded for {}")
        .about("Every font that renders visible text, other than Type 0 and Type 3 fonts, has its program embedded.",
               C::pdfa("6.3.4", "6.2.11.4.1")),
};

// Many PDF/UA rows read the PDF/A lists, among them failures, inconsistent_truetype_widths,
// unembedded_cmaps, invalid_cmap_wmodes, invalid_cmap_references and several _pdfa2 lists. One
// recorded failure is then reported under both a PDF/A and a PDF/UA id, while the _pdfua1 lists
// hold what only PDF/UA checks.
constexpr R kPdfUa[] = {
    list_row<In>("PDFUA1-TYPE0-CID-SYSTEM-INFO-001", P::kPdfUa1, list<&S::incompatible_type0_system_info_pdfua1>)
        .about("A Type 0 font's CIDFont and CMap have compatible CIDSystemInfo: the same Registry and Ordering, and a "
               "CMap Supplement no smaller than the CIDFont's.",
               C::pdfua1("7.21.3.1")),
    list_row<In>("PDFUA1-FONT-EMBEDDING-001", P::kPdfUa1, list<&S::failures>)
        .about("Every font that renders visible text has its program embedded.", C::pdfua1("7.21.4.1")),
    list_row<In>("PDFUA1-FONT-TYPE1-CHARSET-001", P::kPdfUa1, list<&S::invalid_type1_charsets_pdfua1>)
        .about("A Type 1 font's /CharSet, when present, names every glyph of its embedded program.",
               C::pdfua1("7.21.4.2")),
    list_row<In>("PDFUA1-CID-SUBSET-CIDSET-001", P::kPdfUa1, list<&S::invalid_cid_subset_cidsets_pdfua1>)
        .about("A CIDFont's /CIDSet, when present, identifies every CID of its embedded program.",
               C::pdfua1("7.21.4.2")),
    list_row<In>("PDFUA1-FONT-GLYPH-PRESENCE-001", P::kPdfUa1, list<&S::missing_glyphs_pdfua1>)
        .about("Every glyph a font renders is in its embedded program.", C::pdfua1("7.21.4.1")),
    list_row<In>("PDFUA1-FONT-GLYPH-WIDTH-001", P::kPdfUa1, list<&S::inconsistent_truetype_widths>)
        .about("The width a font dictionary gives a rendered glyph agrees with the glyph's advance in the embedded "
               "program.",
               C::pdfua1("7.21.5")),
    list_row<In>("PDFUA1-TRUETYPE-NONSYMBOLIC-CMAP-001", P::kPdfUa1, list<&S::invalid_nonsymbolic_truetype_cmaps>)
        .about("A non-symbolic TrueType font's program has a cmap subtable besides any Microsoft Symbol (3,0) one.",
               C::pdfua1("7.21.6")),
    list_row<In>("PDFUA1-TRUETYPE-NONSYMBOLIC-ENCODING-001", P::kPdfUa1,
                 list<&S::invalid_nonsymbolic_truetype_encodings_pdfua1>)
        .about("A non-symbolic TrueType font is encoded with MacRomanEncoding or WinAnsiEncoding, its glyphs reachable "
               "through Adobe glyph names and a Microsoft Unicode cmap.",
               C::pdfua1("7.21.6")),
    list_row<In>("PDFUA1-TRUETYPE-SYMBOLIC-ENCODING-001", P::kPdfUa1, list<&S::invalid_symbolic_truetype_encodings>)
        .about("A symbolic TrueType font has no /Encoding.", C::pdfua1("7.21.6")),
    list_row<In>("PDFUA1-TRUETYPE-SYMBOLIC-CMAP-001", P::kPdfUa1, list<&S::invalid_symbolic_truetype_cmaps_pdfa2>)
        .about("A symbolic TrueType font's program has a single cmap subtable or includes the Microsoft Symbol (3,0) "
               "one.",
               C::pdfua1("7.21.6")),
    list_row<In>("PDFUA1-NOTDEF-GLYPH-001", P::kPdfUa1, list<&S::notdef_glyphs_pdfua1>)
        .about("No text showing operator selects the .notdef glyph.", C::pdfua1("7.21.8")),
    list_row<In>("PDFUA1-CIDTOGIDMAP-001", P::kPdfUa1, list<&S::invalid_cid_to_gid_maps_pdfa2>)
        .about("Every Type 2 CIDFont has a /CIDToGIDMap that is /Identity or a stream.", C::pdfua1("7.21.3.2")),
    list_row<In>("PDFUA1-FONT-UNICODE-MAPPING-001", P::kPdfUa1, list<&S::invalid_unicode_mappings>)
        .about("Every character code a font renders maps to Unicode, through a ToUnicode CMap or a standard encoding.",
               C::pdfua1("7.21.7")),
    list_row<In>("PDFUA1-FONT-UNICODE-VALUE-001", P::kPdfUa1, list<&S::invalid_unicode_values_pdfua1>)
        .about("No ToUnicode CMap maps a rendered code to U+0000, U+FEFF or U+FFFE.", C::pdfua1("7.21.7")),
    list_row<In>("PDFUA1-CMAP-EMBEDDING-001", P::kPdfUa1, list<&S::unembedded_cmaps>)
        .about("A Type 0 font's CMap is embedded unless it is a predefined CMap named by its name.",
               C::pdfua1("7.21.3.3")),
    list_row<In>("PDFUA1-CMAP-WMODE-001", P::kPdfUa1, list<&S::invalid_cmap_wmodes>)
        .about("A Type 0 font's /WMode agrees with the writing mode of its embedded CMap.", C::pdfua1("7.21.3.3")),
    list_row<In>("PDFUA1-CMAP-REFERENCE-001", P::kPdfUa1, list<&S::invalid_cmap_references>)
        .about("A CMap a Type 0 font names or uses is a predefined CMap of ISO 32000-1 Table 118 or an embedded one.",
               C::pdfua1("7.21.3.3")),
};

// Seven tables, one per Group value in the enum's order, all in the Fonts stage. The count is
// taken from PdfUa, the last enumerator, so a Group appended after PdfUa would not be counted.
constexpr RowGroups<In, Group, static_cast<std::size_t>(Group::PdfUa) + 1> kGroups{{
    {Stage::Fonts, kDictionaries},
    {Stage::Fonts, kUnicodeMapping},
    {Stage::Fonts, kUnicodeValue},
    {Stage::Fonts, kUnicodePuaActualText},
    {Stage::Fonts, kNotdef},
    {Stage::Fonts, kEmbedding},
    {Stage::Fonts, kPdfUa},
}};

}  // namespace

// collect, declaration and rule_rows hand the request straight to kGroups, the one table behind
// all three.
void collect(Group group, const RowInput& input, RowSink& sink) { kGroups.collect(group, input, sink); }
GroupDeclaration declaration(Group group) { return kGroups.declaration(group); }
void rule_rows(std::vector<RowRule>& out) { kGroups.rule_rows(out); }

}  // namespace vantle::fonts
