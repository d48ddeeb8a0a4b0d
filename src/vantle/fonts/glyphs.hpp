// Glyph presence and width consistency: for every font the content used, each shown code must
// select a glyph its embedded program has, not .notdef, with the advance width the font
// dictionary states; subset fonts must list their glyphs (/CharSet) and CIDs (/CIDSet).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "vantle/core/errors.hpp"
#include "vantle/encodings/font_encodings.hpp"
#include "vantle/fonts/cff.hpp"
#include "vantle/fonts/cmap.hpp"
#include "vantle/fonts/inventory.hpp"
#include "vantle/fonts/summary.hpp"
#include "vantle/fonts/truetype.hpp"
#include "vantle/fonts/type1_program.hpp"
#include "vantle/pdf/document.hpp"

namespace vantle::fonts {

// A TrueType font's /Encoding as its rules read it.
struct TrueTypeEncodingFacts {
    std::optional<std::string> name;  // the /Encoding name, or /BaseEncoding of a dictionary
    bool has_differences = false;
    bool differences_compliant = true;
};

// A CIDFont's /W and /DW. A group is a list of widths from a first CID, or one width for a range.
struct WGroup {
    bool range = false;
    std::uint32_t first = 0;
    std::uint32_t last = 0;
    double range_width = 0;
    std::vector<std::optional<double>> widths;
};
struct CidWidths {
    std::optional<double> default_width;  // /DW; there is no implicit 1000
    std::vector<WGroup> groups;
    bool truncated = false;  // /W stopped at an element of the wrong kind
    // The first group holding the CID; else /DW, unless /W could not be read to its end.
    std::optional<double> width_for(std::uint32_t cid) const;
};

// What the glyph and Unicode checks work out once per shared object, however many fonts use it:
// the names of a /CharSet string, whether they all have known Unicode values, whether a /CharSet
// lists exactly a program's glyphs, a CIDFont's widths, and whether a /CIDSet holds every CID of a
// program. Keyed by the objects the run's caches hold, so the keys stay valid for the whole
// inspection.
struct GlyphMemo {
    std::map<const pdf::Object*, std::set<std::string, std::less<>>> charset_names;
    std::map<const pdf::Object*, bool> charset_exempts_unicode;
    std::map<std::pair<const void*, const pdf::Object*>, bool> charset_lists_program;
    std::map<const pdf::Dictionary*, CidWidths> cid_widths;
    // (program, /CIDSet stream, /CIDToGIDMap stream or none for Identity)
    std::map<std::tuple<const void*, const void*, const void*>, bool> cid_set_covers_program;
    std::size_t readings = 0;  // entries worked out
};

// What the glyph checks ask of the font inspection: resolution and the run's once-per-object
// decoding and program caches.
class GlyphSource {
public:
    virtual ~GlyphSource() = default;
    virtual const pdf::Document& source_document() const = 0;
    virtual std::size_t reference_depth() const = 0;
    virtual PdfResult<const pdf::Object*> resolve_value(const pdf::Object* value) const = 0;
    // Decoded once per run and charged to the run's total.
    virtual PdfResult<std::string_view> program_bytes(const pdf::Stream& stream) = 0;
    virtual PdfResult<bool> accepted_program(std::string_view key, const pdf::Stream& stream) = 0;
    virtual PdfResult<const Type1Program*> type1_program(const pdf::Stream& stream) = 0;
    virtual PdfResult<CachedCffProgram*> cff_program(const pdf::Stream& stream) = 0;
    // An sfnt program (FontFile2, FontFile3 /OpenType): of a collection, the font of that
    // PostScript name, else the first. Null when the data holds no sfnt.
    virtual PdfResult<const RawTrueType*> truetype_program(const pdf::Stream& stream,
                                                           std::string_view postscript_name) = 0;
    // The CFF table of an OpenType program, read as a bare CFF program; null when it has none.
    virtual PdfResult<CachedCffProgram*> opentype_cff_program(const pdf::Stream& stream,
                                                              std::string_view postscript_name) = 0;
    virtual PdfResult<TrueTypeEncodingFacts> truetype_encoding(const pdf::Dictionary& font) = 0;
    // A simple font's /Encoding, read once per encoding object.
    virtual PdfResult<const encodings::SimpleFontEncoding*> font_encoding(const pdf::Dictionary& font) = 0;
    virtual PdfResult<std::shared_ptr<const CmapDecoder>> shown_cmap_decoder(const pdf::Object* encoding) = 0;
    virtual GlyphMemo& glyph_memo() = 0;
};

// The names of a /CharSet string (a string object), read once per string.
const std::set<std::string, std::less<>>& memo_charset_names(GlyphMemo& memo, const pdf::Object& charset);

// The glyph inspections over every recorded font, in the inspection's order.
PdfResult<Unit> inspect_rendered_glyphs(GlyphSource& source, const FontInventory& inventory,
                                        FontEmbeddingSummary& summary);
// At recording time: a Type 1 subset's /CharSet against its program, and a CIDFont subset's /CIDSet.
PdfResult<Unit> inspect_type1_subset_font(GlyphSource& source, const pdf::Dictionary& font, const FontRecord& record,
                                          FontEmbeddingSummary& summary);
PdfResult<Unit> inspect_cid_subset_font(GlyphSource& source, const pdf::Dictionary& font, const FontRecord& record,
                                        FontEmbeddingSummary& summary);

// The width a Type 3 glyph procedure declares with d0 or d1 among its first tokens.
std::optional<double> type3_charproc_width(std::string_view procedure);
bool cid_set_contains(std::string_view cid_set, std::uint32_t cid);

}  // namespace vantle::fonts
