/*
 * Checks the glyphs that a document's text shows against each font's dictionary and embedded
 * program, and appends failures to a FontEmbeddingSummary. Checks resolves dictionary entries
 * through a GlyphSource, which also supplies parsed programs, encodings and the GlyphMemo that
 * caches per-object results, so shared CIDFonts, CharSets and CIDSets are read once.
 * inspect_rendered_glyphs runs each check over every FontRecord of the inventory in two rounds. It
 * sorts and deduplicates the .notdef lists between the rounds, and at the end builds the PDF/UA-1
 * missing-glyph list from the TrueType and Type1 lists. inspect_type1_subset_font and
 * inspect_cid_subset_font each check one font's descriptor /CharSet or /CIDSet.
 */
#include "vantle/fonts/glyphs.hpp"

#include <algorithm>
#include <bitset>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <functional>
#include <set>
#include <tuple>

#include "vantle/encodings/font_encodings.hpp"

namespace vantle::fonts {
namespace {

using pdf::Dictionary;
using pdf::Object;

// A program width and the dictionary's width agree within one thousandth of text space.
constexpr double kWidthTolerance = 1.0;
// Seven tokens cover the longer glyph-width form, six operands followed by d1, so
// type3_charproc_width stops tokenising there.
constexpr std::size_t kType3Tokens = 7;
constexpr std::uint32_t kSymbolOffset = 0xF000;

// Formats a width with three decimals, e.g. 500 becomes "500.000", for failure messages; snprintf
// truncates to the buffer rather than writing past it.
std::string width_text(double w) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.3f", w);
    return buf;
}

// Prefixes the record's description, so each message reads as a sentence about the font:
// description, a space, then e.g. "has rendered byte 65 ...".
std::string failure_text(const FontRecord& record, std::string_view message) {
    std::string out = record.description;
    out += ' ';
    out += message;
    return out;
}

// Each failure carries the record's object id, which sort_failures later uses to group failures by
// object.
void fail(RuleFailures& list, const FontRecord& record, std::string_view message) {
    list.emplace_back(failure_text(record, message), record.object_id);
}

// Strictly greater, so a difference of exactly one thousandth passes: program 501.0 against
// /Widths 500.0 passes, 501.5 fails.
bool over_tolerance(double program, double pdf) { return std::fabs(program - pdf) > kWidthTolerance; }

// A rendered byte whose width in the embedded `program` (TrueType, Type1, Type1C) differs from
// /Widths by more than the tolerance.
void check_program_width(RuleFailures& list, const FontRecord& record, std::uint8_t b, double width, double stated,
                         std::string_view program) {
    // A width within tolerance records nothing.
    if (!over_tolerance(width, stated)) return;
    fail(list, record,
         "has rendered byte " + std::to_string(b) + " width " + width_text(width) + " in its embedded " +
             std::string(program) + " program but " + width_text(stated) + " in /Widths");
}

// Failures without an object first, then by object, then by text; exact duplicates go.
void sort_failures(RuleFailures& list, bool unique) {
    // Sort key: has_value comes first, so failures with no object (false) sort before those with
    // one; an absent id fills number and generation with 0, so the tuple is always comparable.
    auto rank = [](const RuleFailure& f) {
        return std::tuple(f.object_id.has_value(), f.object_id ? f.object_id->object_number : 0u,
                          f.object_id ? f.object_id->generation : std::uint16_t{0}, std::string_view(f.description));
    };
    // stable_sort keeps insertion order among equal keys, and it brings exact duplicates next to
    // each other for std::unique below.
    std::stable_sort(list.begin(), list.end(), [&](const RuleFailure& a, const RuleFailure& b) { return rank(a) < rank(b); });
    // std::unique removes only adjacent equal entries, so it depends on the sort above; with
    // unique false, identical messages from different checks are all kept.
    if (unique)
        list.erase(std::unique(list.begin(), list.end(),
                               [&](const RuleFailure& a, const RuleFailure& b) { return rank(a) == rank(b); }),
                   list.end());
}

// One font's reading context: the dictionary entries resolved once.
class Checks {
public:
    // Holds references only, so the source and summary must outlive the Checks; each check appends
    // to lists of the summary.
    Checks(GlyphSource& source, FontEmbeddingSummary& summary) : source_(source), summary_(summary) {}

    // A non-symbolic TrueType font whose encoding is WinAnsiEncoding or MacRomanEncoding (with or
    // without /Differences) selects glyphs by name: a code its encoding names no glyph for
    // selects .notdef, whatever the cmap holds for the character the byte would be.
    PdfResult<bool> selects_by_name(const Dictionary& font, const FontRecord& record);
    // Each check takes one record, returns Unit early when the record does not apply, and appends
    // its failures; an error while resolving propagates through VANTLE_TRY.
    PdfResult<Unit> notdef_pdfa(const FontRecord& record);
    PdfResult<Unit> notdef_pdfua(const FontRecord& record);
    PdfResult<Unit> truetype(const FontRecord& record);
    PdfResult<Unit> type1(const FontRecord& record);
    PdfResult<Unit> type3(const FontRecord& record);
    PdfResult<Unit> cff_type1(const FontRecord& record);
    PdfResult<Unit> cidfont(const FontRecord& record);
    PdfResult<Unit> type1_subset_charset(const FontRecord& record);
    PdfResult<Unit> rendered_cid_set(const FontRecord& record);
    PdfResult<Unit> program_cid_set(const FontRecord& record);

    // Resolves a possibly indirect value; a missing value and anything that is not a dictionary
    // both give null, not an error.
    PdfResult<const Dictionary*> dictionary(const Object* value) const {
        VANTLE_TRY(const Object* v, source_.resolve_value(value));
        return v ? v->as_dictionary() : nullptr;
    }
    // The record holds the font object itself, and it is resolved again on each call.
    PdfResult<const Dictionary*> font_of(const FontRecord& record) const { return dictionary(record.object.get()); }
    PdfResult<const Object*> entry(const Dictionary& dict, std::string_view key) const {
        return source_.resolve_value(dict.get(key));
    }
    PdfResult<const pdf::Stream*> entry_stream(const Dictionary& dict, std::string_view key) const {
        VANTLE_TRY(const Object* v, entry(dict, key));
        return v ? v->as_stream() : nullptr;
    }
    PdfResult<std::optional<std::string>> entry_name(const Dictionary& dict, std::string_view key) const {
        return pdf::resolved_name(&source_.source_document(), dict, key, source_.reference_depth());
    }
    // A missing or non-dictionary /FontDescriptor gives null, and callers then skip the font.
    PdfResult<const Dictionary*> descriptor(const Dictionary& font) const { return dictionary(font.get("FontDescriptor")); }
    // The stream `key` of the font's descriptor (a font program, the CIDSet), or null.
    PdfResult<const pdf::Stream*> descriptor_file(const Dictionary& font, std::string_view key) const {
        VANTLE_TRY(const Dictionary* desc, descriptor(font));
        // A missing descriptor is treated like a missing stream, so callers test only for null.
        if (!desc) return static_cast<const pdf::Stream*>(nullptr);
        return entry_stream(*desc, key);
    }
    // The PostScript name a font dictionary gives its program: /BaseFont without a subset tag.
    PdfResult<std::string> postscript_name(const Dictionary& font) const {
        VANTLE_TRY(std::optional<std::string> base, entry_name(font, "BaseFont"));
        // No /BaseFont gives an empty name, which is still passed on to the program lookups.
        if (!base) return std::string();
        // Drops seven characters, the subset tag and its '+', so ABCDEF+Helvetica gives Helvetica.
        if (is_subset_font_name(*base)) return base->substr(7);
        return std::move(*base);
    }
    // An sfnt program: /FontFile2, else /FontFile3 of /Subtype /OpenType.
    PdfResult<const pdf::Stream*> sfnt_file(const Dictionary& desc) const {
        // FontFile2 wins when both it and an OpenType FontFile3 are present.
        VANTLE_TRY(const pdf::Stream* file, entry_stream(desc, "FontFile2"));
        if (file) return file;
        return opentype_file(desc);
    }
    PdfResult<const pdf::Stream*> opentype_file(const Dictionary& desc) const {
        VANTLE_TRY(const pdf::Stream* file, entry_stream(desc, "FontFile3"));
        if (!file) return file;
        VANTLE_TRY(std::optional<std::string> subtype, entry_name(file->dict, "Subtype"));
        // A FontFile3 of any other subtype (Type1C, CIDFontType0C) is not treated as an sfnt
        // program and gives null.
        return subtype == "OpenType" ? file : nullptr;
    }
    // A CFF program: /FontFile3 of the given /Subtype, or the CFF table of an OpenType program.
    // Null when there is no such stream; a program that cannot be read has no parsed view.
    struct CffFile {
        // A stream with a null program means the file exists but could not be read; callers then
        // report the shown glyphs as missing.
        const pdf::Stream* stream = nullptr;
        CachedCffProgram* program = nullptr;
    };
    // The OpenType branch needs the font's PostScript name to pick the CFF program, which is why
    // the font is passed besides the descriptor; a FontFile3 of any other subtype leaves both
    // fields null.
    PdfResult<CffFile> cff_file(const Dictionary& font, const Dictionary& desc, std::string_view subtype) const {
        CffFile out;
        VANTLE_TRY(const pdf::Stream* file, entry_stream(desc, "FontFile3"));
        if (!file) return out;
        VANTLE_TRY(std::optional<std::string> file_subtype, entry_name(file->dict, "Subtype"));
        if (file_subtype == subtype) {
            out.stream = file;
            VANTLE_TRY(out.program, source_.cff_program(*file));
        } else if (file_subtype == "OpenType") {
            out.stream = file;
            VANTLE_TRY(const std::string name, postscript_name(font));
            VANTLE_TRY(out.program, source_.opentype_cff_program(*file, name));
        }
        return out;
    }
    // Only the first element of /DescendantFonts is used; a missing, non-array or empty value
    // gives null.
    PdfResult<const Dictionary*> first_descendant(const Dictionary& font) const {
        VANTLE_TRY(const Object* array, entry(font, "DescendantFonts"));
        if (!array || !array->as_array() || array->as_array()->empty()) return static_cast<const Dictionary*>(nullptr);
        return dictionary(array->as_array()->front().get());
    }
    // A simple font's /Encoding, read once per encoding object.
    PdfResult<const encodings::SimpleFontEncoding*> encoding(const Dictionary& font) const {
        return source_.font_encoding(font);
    }

    // /FirstChar and /Widths of a simple font.
    struct Widths {
        bool present = false;
        std::int64_t first = 0;
        const pdf::Array* widths = nullptr;
    };
    // present is set only when /FirstChar is an integer and /Widths an array; callers skip width
    // comparisons otherwise.
    PdfResult<Widths> widths(const Dictionary& font) const {
        Widths out;
        VANTLE_TRY(std::optional<std::int64_t> first,
                   pdf::resolved_integer(&source_.source_document(), font, "FirstChar", source_.reference_depth()));
        VANTLE_TRY(const Object* widths, entry(font, "Widths"));
        if (!first || !widths || !widths->as_array()) return out;
        out.present = true;
        out.first = *first;
        out.widths = widths->as_array();
        return out;
    }
    // The width of a code as a 32-bit float widened, or none.
    PdfResult<std::optional<double>> pdf_width(const Widths& w, std::uint8_t code) const {
        // index = code - FirstChar, e.g. FirstChar 32 and byte 65 read /Widths[33]; the overflow
        // check guards an extreme /FirstChar, and a code below FirstChar or past the array gives
        // none.
        std::int64_t index = 0;
        if (__builtin_sub_overflow(static_cast<std::int64_t>(code), w.first, &index) || index < 0 ||
            static_cast<std::uint64_t>(index) >= w.widths->size())
            return std::optional<double>();
        VANTLE_TRY(const Object* v, source_.resolve_value((*w.widths)[static_cast<std::size_t>(index)].get()));
        // A /Widths element that is not a number gives no width rather than 0.
        if (!v || !v->as_number()) return std::optional<double>();
        // The value is rounded through float before widening, so the stated width compares as a
        // 32-bit reader would hold it.
        return std::optional<double>(static_cast<double>(static_cast<float>(*v->as_number())));
    }

    // A CIDFont's /W and /DW, read once per CIDFont dictionary.
    PdfResult<const CidWidths*> cid_widths(const Dictionary& cidfont) const;
    // Parsed once per /CharSet object through the memo; the returned set lives in the memo, not in
    // the Checks.
    const std::set<std::string, std::less<>>& charset_names(const Object& charset) const {
        return memo_charset_names(source_.glyph_memo(), charset);
    }

private:
    GlyphSource& source_;
    FontEmbeddingSummary& summary_;
};

}  // namespace

// ---- CIDFont widths (/W, /DW) ----

std::optional<double> CidWidths::width_for(std::uint32_t cid) const {
    // Groups are searched in /W order and the first that covers the CID wins: with [10 [500 600]]
    // then [10 20 700], CID 11 gives 600 and CID 15 gives 700; a list element that was not a
    // number gives none, not /DW.
    for (const WGroup& g : groups) {
        if (g.range) {
            if (cid >= g.first && cid <= g.last) return g.range_width;
        } else if (cid >= g.first && cid - g.first < g.widths.size()) {
            return g.widths[cid - g.first];
        }
    }
    // A /W that stopped reading early may have held this CID, so no width is claimed rather than
    // falling back to /DW.
    if (truncated) return std::nullopt;
    return default_width;
}

namespace {

PdfResult<const CidWidths*> Checks::cid_widths(const Dictionary& cidfont) const {
    // Memoised by the CIDFont dictionary's address, so fonts sharing a descendant reuse the parsed
    // widths; readings counts only actual parses.
    auto& memo = source_.glyph_memo().cid_widths;
    if (auto known = memo.find(&cidfont); known != memo.end()) return &known->second;
    ++source_.glyph_memo().readings;
    CidWidths out;
    VANTLE_TRY(const Object* dw, entry(cidfont, "DW"));
    // A /DW that is not a number leaves the CidWidths default in place.
    if (dw && dw->as_number()) out.default_width = *dw->as_number();
    VANTLE_TRY(const Object* w, entry(cidfont, "W"));
    const pdf::Array* array = w ? w->as_array() : nullptr;
    // Without a /W array only /DW applies, and the widths are memoised as they are.
    if (!array) return &memo.emplace(&cidfont, std::move(out)).first->second;
    std::size_t i = 0;
    while (i < array->size()) {
        VANTLE_TRY(const Object* first, source_.resolve_value((*array)[i].get()));
        const std::optional<std::int64_t> first_cid = first ? first->as_integer() : std::nullopt;
        // Each group must start with an integer CID in 0..65535 and have a next element; otherwise
        // reading ends, the groups already read are kept and the widths are marked truncated.
        if (!first_cid || *first_cid < 0 || *first_cid > 65535 || i + 1 >= array->size()) {
            out.truncated = true;
            break;
        }
        VANTLE_TRY(const Object* next, source_.resolve_value((*array)[i + 1].get()));
        // The c [w1 w2 ...] form gives widths to consecutive CIDs starting at c.
        if (next && next->as_array()) {
            const pdf::Array& list = *next->as_array();
            // A list longer than 65536 cannot fit within the CID range and ends reading as
            // truncated.
            if (list.size() > 65536) {
                out.truncated = true;
                break;
            }
            WGroup group;
            group.first = static_cast<std::uint32_t>(*first_cid);
            for (const pdf::ObjectPtr& element : list) {
                VANTLE_TRY(const Object* value, source_.resolve_value(element.get()));
                group.widths.push_back(value && value->as_number() ? value->as_number() : std::nullopt);
            }
            out.groups.push_back(std::move(group));
            i += 2;
            continue;
        }
        // The c_first c_last w form needs an integer last CID in 0..65535 and a third element, or
        // reading ends as truncated.
        const std::optional<std::int64_t> last_cid = next ? next->as_integer() : std::nullopt;
        if (!last_cid || *last_cid < 0 || *last_cid > 65535 || i + 2 >= array->size()) {
            out.truncated = true;
            break;
        }
        VANTLE_TRY(const Object* width, source_.resolve_value((*array)[i + 2].get()));
        // A range width that is not a number also ends reading, since the group cannot be
        // completed.
        if (!width || !width->as_number()) {
            out.truncated = true;
            break;
        }
        WGroup group;
        group.range = true;
        group.first = static_cast<std::uint32_t>(*first_cid);
        group.last = static_cast<std::uint32_t>(*last_cid);
        group.range_width = *width->as_number();
        out.groups.push_back(std::move(group));
        i += 3;
    }
    // A partial result is memoised too, so every later reader of this CIDFont sees the same
    // truncation.
    return &memo.emplace(&cidfont, std::move(out)).first->second;
}

// A CIDFontType0 program that is not CID-keyed selects its glyphs by CID as glyph index
// (ISO 32000-1 9.7.4.2); a CID-keyed one through its charset.
std::optional<std::uint16_t> cff_glyph_for_cid(const ParsedCffProgram& parsed, std::uint16_t cid) {
    // For example, a program that is not CID-keyed and has 100 glyphs maps CID 99 to glyph 99,
    // while CID 100 has no glyph.
    if (!parsed.cid_keyed) {
        if (cid < parsed.glyph_names.size()) return cid;
        return std::nullopt;
    }
    // In a CID-keyed program the charset maps CIDs to glyph indices, and an unlisted CID has no
    // glyph.
    auto it = parsed.glyph_by_cid.find(cid);
    if (it == parsed.glyph_by_cid.end()) return std::nullopt;
    return it->second;
}

// The CIDs other than 0 a CIDFontType0 program holds, ascending.
std::set<std::uint32_t> cff_program_cids(const ParsedCffProgram& parsed) {
    // CID 0 is left out, so program_cid_set never requires it in the set; without CID keying, each
    // glyph index from 1 upward counts as a CID.
    std::set<std::uint32_t> cids;
    if (!parsed.cid_keyed) {
        for (std::uint32_t cid = 1; cid < parsed.glyph_names.size(); ++cid) cids.insert(cid);
    } else {
        for (const auto& [cid, glyph] : parsed.glyph_by_cid)
            if (cid != 0) cids.insert(cid);
    }
    return cids;
}

// MMType1 fonts go through the same simple-font checks as Type1.
bool is_simple_type1(const std::string& subtype) { return subtype == "Type1" || subtype == "MMType1"; }

PdfResult<bool> Checks::selects_by_name(const Dictionary& font, const FontRecord& record) {
    // Only TrueType fonts select by name; Type1 and Type3 fonts return false here.
    if (record.subtype != "TrueType") return false;
    VANTLE_TRY(const Dictionary* desc, descriptor(font));
    // A missing descriptor or /Flags leaves the font non-symbolic.
    if (desc) {
        VANTLE_TRY(std::optional<std::int64_t> flags,
                   pdf::resolved_integer(&source_.source_document(), *desc, "Flags", source_.reference_depth()));
        if (flags && (*flags & 4) != 0) return false;  // symbolic: by code, through the cmap
    }
    // Any other encoding, or none, does not select by name, so a byte without a name is not
    // counted as .notdef.
    VANTLE_TRY(TrueTypeEncodingFacts enc, source_.truetype_encoding(font));
    return enc.name == "WinAnsiEncoding" || enc.name == "MacRomanEncoding";
}

// PDF/A: .notdef selected by a rendered byte or CID, whether visible or embedded or not.
PdfResult<Unit> Checks::notdef_pdfa(const FontRecord& record) {
    // A record with no shown bytes has nothing to check.
    if (record.shown_bytes.empty()) return Unit{};
    VANTLE_TRY(const Dictionary* font, font_of(record));
    if (!font) return Unit{};
    if (record.subtype == "Type0") {
        // CID 0 is the .notdef CID, and the record already holds the distinct rendered CIDs.
        if (record.unique_rendered_cids.contains(0))
            fail(summary_.notdef_glyphs, record, "references the .notdef glyph for a rendered CID");
        return Unit{};
    }
    // Simple fonts of other subtypes are not checked.
    if (!is_simple_type1(record.subtype) && record.subtype != "TrueType" && record.subtype != "Type3") return Unit{};
    VANTLE_TRY(const encodings::SimpleFontEncoding* font_enc, encoding(*font));
    const encodings::SimpleFontEncoding& enc = *font_enc;
    VANTLE_TRY(const bool by_name, selects_by_name(*font, record));
    // One failure per font: the loop stops at the first offending byte, and sort_failures later
    // drops the exact duplicates other checks add.
    for (std::uint8_t b : record.unique_shown_bytes) {
        const std::optional<std::string_view> name = enc.glyph_name(b);
        // An explicit .notdef name always counts; an unnamed byte counts only in a TrueType font
        // that selects by name, where it would reach .notdef.
        if (name == ".notdef" || (by_name && !name)) {
            fail(summary_.notdef_glyphs, record, "references the .notdef glyph for a rendered byte");
            break;
        }
    }
    return Unit{};
}

// PDF/UA-1: the same over every text run, invisible ones included.
PdfResult<Unit> Checks::notdef_pdfua(const FontRecord& record) {
    if (record.text_runs.empty()) return Unit{};
    VANTLE_TRY(const Dictionary* font, font_of(record));
    if (!font) return Unit{};
    bool found = false;
    if (record.subtype == "Type0") {
        // Each run's bytes are decoded through the font's /Encoding CMap; a run whose bytes do not
        // decode returns none and is passed over.
        VANTLE_TRY(std::shared_ptr<const CmapDecoder> decoder, source_.shown_cmap_decoder(font->get("Encoding")));
        std::set<std::string_view> seen;
        for (const content::FontTextRun& run : record.text_runs) {
            // Runs with equal bytes decode alike, so each distinct byte string is decoded once;
            // the set holds views into the record's runs.
            if (!seen.insert(run.shown_bytes).second) continue;
            auto cids = decoder->decode(run.shown_bytes);
            if (cids && std::find(cids->begin(), cids->end(), 0) != cids->end()) {
                found = true;
                break;
            }
        }
    } else if (is_simple_type1(record.subtype) || record.subtype == "TrueType" || record.subtype == "Type3") {
        VANTLE_TRY(const encodings::SimpleFontEncoding* font_enc, encoding(*font));
        const encodings::SimpleFontEncoding& enc = *font_enc;
        VANTLE_TRY(const bool by_name, selects_by_name(*font, record));
        // For simple fonts the bytes of all runs are merged, then each byte that occurs is checked
        // once, in ascending order.
        std::bitset<256> bytes;
        for (const content::FontTextRun& run : record.text_runs)
            for (char c : run.shown_bytes) bytes.set(static_cast<std::uint8_t>(c));
        for (std::size_t b = 0; b < 256 && !found; ++b) {
            if (!bytes[b]) continue;
            const std::optional<std::string_view> name = enc.glyph_name(static_cast<std::uint8_t>(b));
            found = name == ".notdef" || (by_name && !name);
        }
    }
    // At most one PDF/UA-1 failure per font per call.
    if (found) fail(summary_.notdef_glyphs_pdfua1, record, "references the .notdef glyph from a PDF/UA-1 text showing operator");
    return Unit{};
}

// TrueType: the cmap selects the glyph of each byte.
PdfResult<Unit> Checks::truetype(const FontRecord& record) {
    // Only embedded TrueType fonts with shown bytes are checked.
    if (!record.embedded || record.subtype != "TrueType" || record.unique_shown_bytes.empty()) return Unit{};
    VANTLE_TRY(const Dictionary* font, font_of(record));
    if (!font) return Unit{};
    VANTLE_TRY(const Dictionary* desc, descriptor(*font));
    if (!desc) return Unit{};
    VANTLE_TRY(std::optional<std::int64_t> flags,
               pdf::resolved_integer(&source_.source_document(), *desc, "Flags", source_.reference_depth()));
    // The symbolic flag is bit 3 (value 4) of /Flags; a missing /Flags means non-symbolic.
    const bool symbolic = flags && (*flags & 4) != 0;
    VANTLE_TRY(TrueTypeEncodingFacts enc, source_.truetype_encoding(*font));
    // A symbolic font that names an encoding is not checked here.
    if (symbolic && enc.name) return Unit{};
    const bool mac_roman = enc.name == "MacRomanEncoding";
    // A non-symbolic font is checked only with WinAnsiEncoding or MacRomanEncoding, and not when
    // TrueTypeEncodingFacts reports non-compliant /Differences.
    if (!symbolic && (!(mac_roman || enc.name == "WinAnsiEncoding") || (enc.has_differences && !enc.differences_compliant)))
        return Unit{};
    VANTLE_TRY(const pdf::Stream* file, sfnt_file(*desc));
    if (!file) return Unit{};
    // A program that cannot be read has none of the glyphs shown.
    VANTLE_TRY(const std::string name, postscript_name(*font));
    // The program is null when it cannot be read; every shown byte then fails both as .notdef and
    // as missing.
    VANTLE_TRY(const RawTrueType* program, source_.truetype_program(*file, name));
    VANTLE_TRY(Widths w, widths(*font));
    // A non-symbolic font selects glyphs by name: a code that its encoding (the /Differences, then
    // WinAnsiEncoding or MacRomanEncoding) gives no glyph name selects .notdef, whatever the cmap
    // holds for the character the code would have (byte 0 is not U+0000). A symbolic font selects
    // by code through its cmap and has no names to consult.
    static const encodings::SimpleFontEncoding kNoNames;
    // A symbolic font gets an empty encoding, so names is never null below.
    const encodings::SimpleFontEncoding* names = &kNoNames;
    if (!symbolic) {
        VANTLE_TRY(names, encoding(*font));
    }
    for (std::uint8_t b : record.unique_shown_bytes) {
        std::optional<std::uint32_t> glyph;
        if (!program) {
            glyph = std::nullopt;
        } else if (symbolic) {
            glyph = program->glyph_index_for_symbolic_byte(b);
        } else if (!names->glyph_name(b)) {
            glyph = std::nullopt;
        } else if (auto ch = encodings::single_encoded_character(mac_roman, b)) {
            glyph = program->glyph_index(*ch);
        }
        const std::string missing = "has no embedded TrueType glyph for rendered byte " + std::to_string(b);
        // No glyph counts twice, into the .notdef list and the missing list.
        if (!glyph) {
            fail(summary_.notdef_glyphs, record, "references the .notdef glyph for a rendered byte");
            fail(summary_.missing_truetype_glyphs, record, missing);
            continue;
        }
        // A glyph index at or past the glyph count is missing; an unknown glyph count makes every
        // glyph missing.
        if (!program->glyph_count || *glyph >= *program->glyph_count) {
            fail(summary_.missing_truetype_glyphs, record, missing);
            continue;
        }
        auto advance = program->glyph_hor_advance(*glyph);
        if (!advance || !program->units_per_em || !w.present) continue;
        VANTLE_TRY(std::optional<double> pdf, pdf_width(w, b));
        if (!pdf) continue;
        // For example, an advance of 1229 in a 2048-unit em gives 1229 * 1000 / 2048 = 600.1
        // thousandths of text space, which is compared with /Widths.
        const double width = *advance * 1000.0 / *program->units_per_em;
        // The TrueType width list also receives the width failures of the Type1, Type3 and CFF
        // checks.
        check_program_width(summary_.inconsistent_truetype_widths, record, b, width, *pdf, "TrueType");
    }
    return Unit{};
}

// Type 1 (FontFile): glyph names against the program's charstrings.
PdfResult<Unit> Checks::type1(const FontRecord& record) {
    if (!record.embedded || !is_simple_type1(record.subtype) || record.unique_shown_bytes.empty()) return Unit{};
    VANTLE_TRY(const Dictionary* font, font_of(record));
    if (!font) return Unit{};
    VANTLE_TRY(const pdf::Stream* file, descriptor_file(*font, "FontFile"));
    // Only a /FontFile program is read here; Type1C programs go through cff_type1.
    if (!file) return Unit{};
    // A program whose glyphs cannot be read (no charstrings found, an encrypted part that
    // decrypts to nothing readable) has none of the glyphs shown.
    VANTLE_TRY(const Type1Program* program, source_.type1_program(*file));
    VANTLE_TRY(const encodings::SimpleFontEncoding* font_enc, encoding(*font));
    const encodings::SimpleFontEncoding& enc = *font_enc;
    VANTLE_TRY(Widths w, widths(*font));
    // The glyph name comes, in order, from the font's /Encoding, the program's own encoding,
    // StandardEncoding when the program's encoding is built on it, and else .notdef.
    for (std::uint8_t b : record.unique_shown_bytes) {
        std::string name;
        if (auto n = enc.glyph_name(b)) {
            name = *n;
        } else if (auto it = program->encoding.names.find(b); it != program->encoding.names.end()) {
            name = it->second;
        } else if (auto standard = program->encoding.standard_base
                                       ? encodings::glyph_name(encodings::PredefinedEncoding::Standard, b)
                                       : std::nullopt) {
            name = *standard;
        } else {
            name = ".notdef";
        }
        // The .notdef and missing checks are independent: a .notdef name still fails as missing
        // when the program has no .notdef charstring.
        if (name == ".notdef") fail(summary_.notdef_glyphs, record, "references the .notdef glyph for a rendered byte");
        if (!program->char_names.contains(name))
            fail(summary_.missing_type1_glyphs, record, "has no embedded Type1 glyph for rendered byte " + std::to_string(b));
        // A glyph whose width the program does not give (no charstring, or one whose width cannot
        // be computed) is not compared: 0 is no width.
        if (!w.present) continue;
        auto it = program->charstring_widths.find(name);
        if (it == program->charstring_widths.end()) continue;
        const double width = it->second;
        VANTLE_TRY(std::optional<double> pdf, pdf_width(w, b));
        // Unlike the other checks, a code outside /Widths is compared against 0, so a program
        // width above 1 fails there.
        const double stated = pdf.value_or(0.0);
        check_program_width(summary_.inconsistent_truetype_widths, record, b, width, stated, "Type1");
    }
    return Unit{};
}

// Type 3: every named glyph needs a glyph procedure.
PdfResult<Unit> Checks::type3(const FontRecord& record) {
    // Type 3 glyphs live in the font dictionary, so embedded is not tested.
    if (record.subtype != "Type3" || record.unique_shown_bytes.empty()) return Unit{};
    VANTLE_TRY(const Dictionary* font, font_of(record));
    if (!font) return Unit{};
    VANTLE_TRY(const Object* procs_value, entry(*font, "CharProcs"));
    const Dictionary* procs = procs_value ? procs_value->as_dictionary() : nullptr;
    if (!procs) return Unit{};
    VANTLE_TRY(const encodings::SimpleFontEncoding* font_enc, encoding(*font));
    const encodings::SimpleFontEncoding& enc = *font_enc;
    VANTLE_TRY(Widths w, widths(*font));
    for (std::uint8_t b : record.unique_shown_bytes) {
        auto name = enc.glyph_name(b);
        // A byte with no glyph name is skipped: it is not counted as .notdef and no procedure is
        // looked up.
        if (!name) continue;
        if (*name == ".notdef") fail(summary_.notdef_glyphs, record, "references the .notdef glyph for a rendered byte");
        // The glyph name is looked up as a key of /CharProcs.
        VANTLE_TRY(const Object* proc, entry(*procs, *name));
        double width = 0;
        // A missing procedure is reported and then compared with width 0.
        if (!proc) {
            fail(summary_.missing_type1_glyphs, record, "has no Type3 /CharProcs entry for rendered byte " + std::to_string(b));
        } else if (const pdf::Stream* stream = proc->as_stream()) {
            VANTLE_TRY(std::string_view bytes, source_.program_bytes(*stream));
            width = type3_charproc_width(bytes).value_or(0.0);
        }
        if (!w.present) continue;
        VANTLE_TRY(std::optional<double> pdf, pdf_width(w, b));
        // Compared only when the byte has a width in /Widths, unlike type1.
        if (pdf && over_tolerance(width, *pdf))
            fail(summary_.inconsistent_truetype_widths, record,
                 "has rendered Type3 byte " + std::to_string(b) + " width " + width_text(width) +
                     " in its /CharProc but " + width_text(*pdf) + " in /Widths");
    }
    return Unit{};
}

// Type 1 fonts embedded as a CFF program (FontFile3 /Type1C).
PdfResult<Unit> Checks::cff_type1(const FontRecord& record) {
    if (!record.embedded || !is_simple_type1(record.subtype) || record.unique_shown_bytes.empty()) return Unit{};
    VANTLE_TRY(const Dictionary* font, font_of(record));
    if (!font) return Unit{};
    VANTLE_TRY(const Dictionary* desc, descriptor(*font));
    if (!desc) return Unit{};
    // cff_file also accepts an OpenType FontFile3 and reads the CFF table inside it.
    VANTLE_TRY(CffFile file, cff_file(*font, *desc, "Type1C"));
    if (!file.stream) return Unit{};
    // A program that cannot be read has none of the glyphs shown.
    CachedCffProgram* program = file.program;
    const ParsedCffProgram* parsed = program ? program->parsed() : nullptr;
    VANTLE_TRY(const encodings::SimpleFontEncoding* font_enc, encoding(*font));
    const encodings::SimpleFontEncoding& enc = *font_enc;
    VANTLE_TRY(Widths w, widths(*font));
    for (std::uint8_t b : record.unique_shown_bytes) {
        std::optional<std::uint16_t> glyph;
        // Lookup is by the encoding's glyph name first, and then by the program's own byte
        // encoding.
        if (!parsed) {
            glyph = std::nullopt;
        } else if (auto name = enc.glyph_name(b)) {
            if (auto it = parsed->glyph_by_name.find(std::string(*name)); it != parsed->glyph_by_name.end())
                glyph = it->second;
        }
        // glyph_by_byte is indexed by the byte, 0 to 255, and gives none when the program encodes
        // nothing there.
        if (!glyph && parsed) glyph = parsed->glyph_by_byte[b];
        if (!glyph) {
            fail(summary_.missing_type1_glyphs, record, "has no embedded Type1C glyph for rendered byte " + std::to_string(b));
            continue;
        }
        // Glyph index 0 is .notdef in a CFF program.
        if (*glyph == 0) fail(summary_.notdef_glyphs, record, "references the .notdef glyph for a rendered byte");
        if (!w.present) continue;
        auto units = program->type1_glyph_width(*glyph);
        if (!units) continue;
        VANTLE_TRY(std::optional<double> pdf, pdf_width(w, b));
        if (!pdf) continue;
        // Charstring units times the FontMatrix scale give text space, times 1000 glyph space: 500
        // units with a scale of 0.001 give 500.
        const double width = *units * parsed->font_matrix_scale * 1000.0;
        check_program_width(summary_.inconsistent_truetype_widths, record, b, width, *pdf, "Type1C");
    }
    return Unit{};
}

// 7, 8. CIDFonts: each rendered CID through the descendant's program.
PdfResult<Unit> Checks::cidfont(const FontRecord& record) {
    // Only records whose CIDs were decoded are checked, so the rendered CIDs are known.
    if (record.subtype != "Type0" || record.shown_bytes.empty() || record.rendered_cids != FontRecord::Cids::Decoded)
        return Unit{};
    VANTLE_TRY(const Dictionary* font, font_of(record));
    if (!font) return Unit{};
    VANTLE_TRY(const Dictionary* cidfont, first_descendant(*font));
    if (!cidfont) return Unit{};
    VANTLE_TRY(std::optional<std::string> subtype, entry_name(*cidfont, "Subtype"));
    auto pdf_width_text = [](double w) { return width_text(w); };
    if (subtype == "CIDFontType0") {
        VANTLE_TRY(const Dictionary* desc, descriptor(*cidfont));
        if (!desc) return Unit{};
        VANTLE_TRY(CffFile file, cff_file(*cidfont, *desc, "CIDFontType0C"));
        if (!file.stream) return Unit{};
        // A program that cannot be read has none of the glyphs shown.
        CachedCffProgram* program = file.program;
        const ParsedCffProgram* parsed = program ? program->parsed() : nullptr;
        VANTLE_TRY(const CidWidths* widths, cid_widths(*cidfont));
        for (std::uint16_t cid : record.unique_rendered_cids) {
            // CID 0 fails as .notdef and is not looked up in the program.
            if (cid == 0) {
                fail(summary_.notdef_glyphs, record, "references the .notdef glyph for a rendered CID");
                continue;
            }
            auto glyph = parsed ? cff_glyph_for_cid(*parsed, cid) : std::nullopt;
            if (!glyph) {
                fail(summary_.missing_truetype_glyphs, record,
                     "has no embedded CIDFontType0C glyph for rendered CID " + std::to_string(cid));
                continue;
            }
            auto width = program->cid_glyph_width(*glyph);
            // Widths are compared only when both are known; a truncated /W leaves unchecked any
            // CID that no earlier group covers.
            auto stated = widths->width_for(cid);
            if (width && stated && over_tolerance(*width, *stated))
                fail(summary_.inconsistent_truetype_widths, record,
                     "has rendered CID " + std::to_string(cid) + " width " + width_text(*width) +
                         " in its embedded CIDFontType0C program but " + pdf_width_text(*stated) + " in /W or /DW");
        }
        return Unit{};
    }
    // A CIDFontType2 without /CIDToGIDMap is not checked here.
    if (subtype != "CIDFontType2" || !cidfont->has("CIDToGIDMap")) return Unit{};
    VANTLE_TRY(const Dictionary* desc, descriptor(*cidfont));
    if (!desc) return Unit{};
    VANTLE_TRY(const pdf::Stream* file, sfnt_file(*desc));
    if (!file) return Unit{};
    // A program that cannot be read has none of the glyphs shown: no glyph count.
    VANTLE_TRY(const std::string name, postscript_name(*cidfont));
    VANTLE_TRY(const RawTrueType* program, source_.truetype_program(*file, name));
    // A glyph count of 0 makes every glyph index missing below.
    const std::uint32_t glyph_count = program ? program->glyph_count.value_or(0) : 0;  // 0: none known
    // The map: Identity, or big-endian glyph ids indexed by CID.
    VANTLE_TRY(const Object* map, entry(*cidfont, "CIDToGIDMap"));
    bool identity = false;
    std::optional<std::string_view> table;
    // With Identity the glyph id is the CID itself.
    if (map && map->as_name() && *map->as_name() == "Identity") {
        identity = true;
    } else if (map && map->as_stream()) {
        VANTLE_TRY(table, source_.program_bytes(*map->as_stream()));
    }
    VANTLE_TRY(const CidWidths* widths, cid_widths(*cidfont));
    for (std::uint16_t cid : record.unique_rendered_cids) {
        if (cid == 0) {
            fail(summary_.notdef_glyphs, record, "references the .notdef glyph for a rendered CID");
            continue;
        }
        std::optional<std::uint32_t> glyph;
        if (identity) {
            glyph = cid;
        } else if (table && 2u * cid + 2 <= table->size()) {
            glyph = (static_cast<unsigned char>((*table)[2u * cid]) << 8) | static_cast<unsigned char>((*table)[2u * cid + 1]);
        }
        if (!glyph) continue;
        // Glyph 0 is .notdef, and it is still checked for presence and width below.
        if (*glyph == 0) fail(summary_.notdef_glyphs, record, "references the .notdef glyph for a rendered CID");
        if (*glyph >= glyph_count) {
            fail(summary_.missing_truetype_glyphs, record,
                 "has no embedded CIDFontType2 glyph for rendered CID " + std::to_string(cid));
            continue;
        }
        auto advance = program->glyph_hor_advance(*glyph);
        auto stated = widths->width_for(cid);
        if (!advance || !program->units_per_em || !stated) continue;
        const double width = *advance * 1000.0 / *program->units_per_em;
        if (over_tolerance(width, *stated))
            fail(summary_.inconsistent_truetype_widths, record,
                 "has rendered CID " + std::to_string(cid) + " width " + width_text(width) +
                     " in its embedded CIDFontType2 program but " + width_text(*stated) + " in /DW");
    }
    return Unit{};
}

// A subset's rendered glyphs must be listed in its /CharSet.
PdfResult<Unit> Checks::type1_subset_charset(const FontRecord& record) {
    // Subset Type1 fonts with shown bytes; the program kind is decided from the descriptor below.
    if (!is_simple_type1(record.subtype) || record.unique_shown_bytes.empty()) return Unit{};
    VANTLE_TRY(const Dictionary* font, font_of(record));
    if (!font) return Unit{};
    VANTLE_TRY(std::optional<std::string> base, entry_name(*font, "BaseFont"));
    // Only fonts whose /BaseFont carries a subset tag are checked.
    if (!base || !is_subset_font_name(*base)) return Unit{};
    VANTLE_TRY(const Dictionary* desc, descriptor(*font));
    if (!desc) return Unit{};
    VANTLE_TRY(const Object* charset_value, entry(*desc, "CharSet"));
    // Without a /CharSet string there is nothing to compare; inspect_type1_subset_font reports the
    // missing string itself.
    if (!charset_value || !charset_value->as_string()) return Unit{};
    const std::set<std::string, std::less<>>& charset = charset_names(*charset_value);
    VANTLE_TRY(const encodings::SimpleFontEncoding* font_enc, encoding(*font));
    const encodings::SimpleFontEncoding& enc = *font_enc;
    bool failed = false;
    VANTLE_TRY(const pdf::Stream* type1_file, entry_stream(*desc, "FontFile"));
    // /FontFile takes precedence over /FontFile3 when both are present.
    if (desc->has("FontFile") && type1_file) {
        VANTLE_TRY(const Type1Program* program, source_.type1_program(*type1_file));
        // A program with no charstring names is not judged.
        if (program->char_names.empty()) return Unit{};
        for (std::uint8_t b : record.unique_shown_bytes) {
            auto name = enc.glyph_name(b);
            // A byte fails when its name is a glyph of the program but absent from /CharSet; names
            // the program lacks are left to the missing-glyph checks.
            if (name && program->char_names.contains(std::string(*name)) && !charset.contains(*name)) failed = true;
        }
    } else {
        VANTLE_TRY(const pdf::Stream* cff_file, entry_stream(*desc, "FontFile3"));
        if (!cff_file) return Unit{};
        VANTLE_TRY(std::optional<std::string> file_subtype, entry_name(cff_file->dict, "Subtype"));
        if (file_subtype != "Type1C") return Unit{};
        VANTLE_TRY(CachedCffProgram* program, source_.cff_program(*cff_file));
        const ParsedCffProgram* parsed = program->parsed();
        if (!parsed) return Unit{};
        for (std::uint8_t b : record.unique_shown_bytes) {
            auto name = enc.glyph_name(b);
            if (!name) continue;
            auto it = parsed->glyph_by_name.find(std::string(*name));
            // The name in the program's own glyph list, reached by glyph index, is what must
            // appear in /CharSet.
            if (it == parsed->glyph_by_name.end() || it->second >= parsed->glyph_names.size()) continue;
            const auto& glyph_name = parsed->glyph_names[it->second];
            if (glyph_name && !charset.contains(*glyph_name)) failed = true;
        }
    }
    // Reported once per font, into both the general list and the PDF/A-2 list.
    if (failed) {
        constexpr std::string_view message = "has a rendered Type1 glyph absent from its descriptor /CharSet";
        fail(summary_.invalid_type1_subset_charsets, record, message);
        fail(summary_.invalid_type1_subset_charsets_pdfa2, record, message);
    }
    return Unit{};
}

// The CIDSet of a subset CIDFont, when its conditions hold.
struct SubsetCidSet {
    const Dictionary* cidfont = nullptr;
    std::string subtype;
    std::string_view bits;
};

// Rendered CIDs of a visible subset CIDFont must be in its /CIDSet.
PdfResult<Unit> Checks::rendered_cid_set(const FontRecord& record) {
    // Only visible text with decoded CIDs is checked.
    if (!record.visible || record.subtype != "Type0" || record.shown_bytes.empty() ||
        record.rendered_cids != FontRecord::Cids::Decoded)
        return Unit{};
    VANTLE_TRY(const Dictionary* font, font_of(record));
    if (!font) return Unit{};
    VANTLE_TRY(const Dictionary* cidfont, first_descendant(*font));
    if (!cidfont) return Unit{};
    VANTLE_TRY(std::optional<std::string> subtype, entry_name(*cidfont, "Subtype"));
    VANTLE_TRY(std::optional<std::string> base, entry_name(*cidfont, "BaseFont"));
    // Only subset CIDFonts of either type, told by the tag on the descendant's /BaseFont, are
    // checked.
    if ((subtype != "CIDFontType0" && subtype != "CIDFontType2") || !base || !is_subset_font_name(*base)) return Unit{};
    VANTLE_TRY(const pdf::Stream* set, descriptor_file(*cidfont, "CIDSet"));
    if (!set) return Unit{};
    VANTLE_TRY(std::string_view bits, source_.program_bytes(*set));
    for (std::uint16_t cid : record.unique_rendered_cids) {
        // One absent CID is enough; a CID beyond the CIDSet's last byte reads as absent.
        if (!cid_set_contains(bits, cid)) {
            fail(summary_.invalid_cid_subset_cidsets, record, "has a rendered CID absent from its descriptor /CIDSet");
            break;
        }
    }
    return Unit{};
}

// PDF/UA-1: every CID the program holds must be in the /CIDSet.
PdfResult<Unit> Checks::program_cid_set(const FontRecord& record) {
    // There is no shown-text condition: this check covers the program itself, so fonts that showed
    // nothing are checked too.
    if (record.subtype != "Type0") return Unit{};
    VANTLE_TRY(const Dictionary* font, font_of(record));
    if (!font) return Unit{};
    VANTLE_TRY(const Dictionary* cidfont, first_descendant(*font));
    if (!cidfont) return Unit{};
    VANTLE_TRY(std::optional<std::string> subtype, entry_name(*cidfont, "Subtype"));
    VANTLE_TRY(std::optional<std::string> base, entry_name(*cidfont, "BaseFont"));
    if ((subtype != "CIDFontType0" && subtype != "CIDFontType2") || !base || !is_subset_font_name(*base)) return Unit{};
    VANTLE_TRY(const Dictionary* desc, descriptor(*cidfont));
    if (!desc) return Unit{};
    VANTLE_TRY(const pdf::Stream* set, entry_stream(*desc, "CIDSet"));
    if (!set) return Unit{};
    VANTLE_TRY(std::string_view bits, source_.program_bytes(*set));
    constexpr std::string_view message = "does not identify every CID present in its embedded font program";
    // Whether the set holds every CID of the program, worked out once per program, set and map
    // however many fonts share them.
    auto& covers = source_.glyph_memo().cid_set_covers_program;
    if (subtype == "CIDFontType0") {
        VANTLE_TRY(const pdf::Stream* file, entry_stream(*desc, "FontFile3"));
        if (!file) return Unit{};
        VANTLE_TRY(std::optional<std::string> file_subtype, entry_name(file->dict, "Subtype"));
        if (file_subtype != "CIDFontType0C") return Unit{};
        VANTLE_TRY(CachedCffProgram* program, source_.cff_program(*file));
        const ParsedCffProgram* parsed = program->parsed();
        if (!parsed) return Unit{};
        // The key is the parsed program, the CIDSet stream and a null map; try_emplace starts the
        // answer at true, and only the first font with this key computes it.
        auto [known, added] = covers.try_emplace({parsed, set, nullptr}, true);
        if (added) {
            ++source_.glyph_memo().readings;
            // The scan stops at the first CID the set lacks.
            for (std::uint32_t cid : cff_program_cids(*parsed)) {
                if (!cid_set_contains(bits, cid)) {
                    known->second = false;
                    break;
                }
            }
        }
        if (!known->second) fail(summary_.invalid_cid_subset_cidsets_pdfua1, record, message);
        return Unit{};
    }
    // For CIDFontType2 only /FontFile2 is read, not an OpenType FontFile3.
    VANTLE_TRY(const pdf::Stream* file, entry_stream(*desc, "FontFile2"));
    if (!file) return Unit{};
    VANTLE_TRY(const std::string name, postscript_name(*cidfont));
    VANTLE_TRY(const RawTrueType* program, source_.truetype_program(*file, name));
    // An unknown glyph count or a missing /CIDToGIDMap is not judged.
    if (!program || !program->glyph_count || !cidfont->has("CIDToGIDMap")) return Unit{};
    const std::uint32_t count = *program->glyph_count;
    VANTLE_TRY(const Object* map, entry(*cidfont, "CIDToGIDMap"));
    const bool identity = map && map->as_name() && *map->as_name() == "Identity";
    const pdf::Stream* table_stream = map ? map->as_stream() : nullptr;
    // A map that is neither Identity nor a stream is not judged.
    if (!identity && !table_stream) return Unit{};
    auto [known, added] = covers.try_emplace({program, set, table_stream}, true);
    if (added) {
        ++source_.glyph_memo().readings;
        if (identity) {
            // With Identity, CIDs 1 to count - 1 are present, capped below 65536: 300 glyphs
            // require bits for CIDs 1 to 299.
            const std::uint32_t last = std::min<std::uint32_t>(count, 65536);
            for (std::uint32_t cid = 1; cid < last; ++cid) {
                if (!cid_set_contains(bits, cid)) {
                    known->second = false;
                    break;
                }
            }
        } else {
            VANTLE_TRY(std::string_view table, source_.program_bytes(*table_stream));
            // With a table, CID c is present when its entry names a non-zero glyph within the
            // program: a 600-byte table covers CIDs up to 299.
            for (std::uint32_t cid = 1; cid <= 65535 && 2u * cid + 2 <= table.size(); ++cid) {
                const std::uint32_t glyph = (static_cast<unsigned char>(table[2u * cid]) << 8) |
                                            static_cast<unsigned char>(table[2u * cid + 1]);
                if (glyph != 0 && glyph < count && !cid_set_contains(bits, cid)) {
                    known->second = false;
                    break;
                }
            }
        }
    }
    if (!known->second) fail(summary_.invalid_cid_subset_cidsets_pdfua1, record, message);
    return Unit{};
}

}  // namespace

// Reads the first tokens of a glyph procedure and returns the first operand when the procedure
// begins with wx wy d0 or wx wy llx lly urx ury d1, e.g. "500 0 d0" gives 500; other openings give
// none.
std::optional<double> type3_charproc_width(std::string_view procedure) {
    std::vector<std::string_view> tokens;
    std::size_t pos = 0;
    auto is_space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; };
    // Lines end at LF or CR; a '%' comments out the rest of its line.
    while (pos < procedure.size() && tokens.size() < kType3Tokens) {
        // Each line ends at CR or LF; a CR LF pair leaves an empty line between them, which adds
        // no tokens.
        std::size_t end = procedure.find_first_of("\r\n", pos);
        if (end == std::string_view::npos) end = procedure.size();
        std::string_view line = procedure.substr(pos, end - pos);
        line = line.substr(0, line.find('%'));
        std::size_t i = 0;
        while (i < line.size() && tokens.size() < kType3Tokens) {
            while (i < line.size() && is_space(line[i])) ++i;
            const std::size_t start = i;
            while (i < line.size() && !is_space(line[i])) ++i;
            if (i > start) tokens.push_back(line.substr(start, i - start));
        }
        // With no terminator, end + 1 passes the end of the procedure and the loop stops.
        pos = end + 1;
    }
    const bool d0 = tokens.size() >= 3 && tokens[2] == "d0";
    // d1 is tested only when the third token is not d0.
    const bool d1 = !d0 && tokens.size() >= 7 && tokens[6] == "d1";
    if (!d0 && !d1) return std::nullopt;
    double value = 0;
    const std::string_view first = tokens[0];
    // from_chars must consume the whole token: "500.5" gives 500.5 but "500x" gives none.
    const auto [end, ec] = std::from_chars(first.data(), first.data() + first.size(), value);
    if (ec != std::errc() || end != first.data() + first.size()) return std::nullopt;
    return value;
}

// Splits a /CharSet string into glyph names once per object; later calls return the memoised set.
const std::set<std::string, std::less<>>& memo_charset_names(GlyphMemo& memo, const pdf::Object& charset) {
    auto [it, added] = memo.charset_names.try_emplace(&charset);
    if (added) {
        ++memo.readings;
        const std::string* text = charset.as_string();
        // A non-string /CharSet gives an empty set, memoised like any other.
        const std::vector<std::string> listed = text ? type1_charset_names(*text) : std::vector<std::string>();
        it->second.insert(listed.begin(), listed.end());
    }
    return it->second;
}

// One bit per CID, most significant first: CID 0 is bit 0x80 of byte 0, CID 9 is bit 0x40 of byte
// 1; a CID past the stream's length is absent.
bool cid_set_contains(std::string_view cid_set, std::uint32_t cid) {
    const std::size_t byte = cid / 8;
    if (byte >= cid_set.size()) return false;
    return (static_cast<unsigned char>(cid_set[byte]) & (0x80u >> (cid % 8))) != 0;
}

PdfResult<Unit> inspect_rendered_glyphs(GlyphSource& source, const FontInventory& inventory,
                                        FontEmbeddingSummary& summary) {
    // Runs the checks in a fixed order, appending into the given summary.
    Checks checks(source, summary);
    using Step = PdfResult<Unit> (Checks::*)(const FontRecord&);
    // Runs one check over every font in the inventory's order; the first error stops the whole
    // inspection.
    auto each = [&](Step step) -> PdfResult<Unit> {
        for (const auto& [key, record] : inventory.fonts) VANTLE_CHECK((checks.*step)(record));
        return Unit{};
    };
    for (Step step : {&Checks::notdef_pdfa, &Checks::notdef_pdfua, &Checks::truetype, &Checks::type1, &Checks::type3})
        VANTLE_CHECK(each(step));
    // The .notdef lists are sorted and deduplicated after the first round, since several checks in
    // it add the same message for one font.
    sort_failures(summary.notdef_glyphs, true);
    sort_failures(summary.notdef_glyphs_pdfua1, true);
    for (Step step : {&Checks::cff_type1, &Checks::cidfont, &Checks::type1_subset_charset, &Checks::rendered_cid_set,
                      &Checks::program_cid_set})
        VANTLE_CHECK(each(step));
    // The PDF/UA-1 missing-glyph list is the union of both missing lists, copied once every check
    // has run, then sorted with its duplicates kept.
    summary.missing_glyphs_pdfua1 = summary.missing_truetype_glyphs;
    summary.missing_glyphs_pdfua1.insert(summary.missing_glyphs_pdfua1.end(), summary.missing_type1_glyphs.begin(),
                                         summary.missing_type1_glyphs.end());
    sort_failures(summary.missing_glyphs_pdfua1, false);
    return Unit{};
}

// Checks one subset Type1 font's /CharSet against its embedded program, reporting a missing
// /CharSet string separately.
PdfResult<Unit> inspect_type1_subset_font(GlyphSource& source, const pdf::Dictionary& font, const FontRecord& record,
                                          FontEmbeddingSummary& summary) {
    Checks checks(source, summary);
    VANTLE_TRY(std::optional<std::string> base, checks.entry_name(font, "BaseFont"));
    // Only fonts whose /BaseFont carries a subset tag are checked.
    if (!base || !is_subset_font_name(*base)) return Unit{};
    VANTLE_TRY(const Dictionary* desc, checks.descriptor(font));
    const Object* charset_value = nullptr;
    if (desc) {
        VANTLE_TRY(charset_value, checks.entry(*desc, "CharSet"));
    }
    if (!charset_value || !charset_value->as_string()) {
        // Only PDF/A-1 requires the /CharSet (ISO 19005-1 6.3.5); PDF/A-2 and -3 constrain one that
        // is present (ISO 19005-2 6.2.11.4.2).
        fail(summary.invalid_type1_subset_charsets, record, "is a Type1 subset without a descriptor /CharSet string");
        return Unit{};
    }
    // The program's glyph names, .notdef aside, must be exactly the /CharSet's: compared once per
    // program and /CharSet however many fonts share them.
    const void* program_key = nullptr;
    std::function<bool(const std::string&)> has_name;
    std::size_t names = 0;  // distinct program names other than .notdef
    VANTLE_TRY(const pdf::Stream* type1_file, checks.entry_stream(*desc, "FontFile"));
    bool type1_accepted = false;
    if (type1_file) {
        // accepted_program decides whether the FontFile is used; otherwise a FontFile3 of subtype
        // Type1C is tried.
        VANTLE_TRY(type1_accepted, source.accepted_program("FontFile", *type1_file));
    }
    if (type1_accepted) {
        VANTLE_TRY(const Type1Program* program, source.type1_program(*type1_file));
        program_key = program;
        has_name = [program](const std::string& name) { return program->char_names.contains(name); };
        // count gives 0 or 1 here, so .notdef is excluded from the number of program names.
        names = program->char_names.size() - program->char_names.count(".notdef");
    } else {
        VANTLE_TRY(const pdf::Stream* cff_file, checks.entry_stream(*desc, "FontFile3"));
        if (!cff_file) return Unit{};
        VANTLE_TRY(std::optional<std::string> file_subtype, checks.entry_name(cff_file->dict, "Subtype"));
        if (file_subtype != "Type1C") return Unit{};
        VANTLE_TRY(const bool accepted, source.accepted_program("FontFile3", *cff_file));
        if (!accepted) return Unit{};
        VANTLE_TRY(CachedCffProgram* program, source.cff_program(*cff_file));
        const ParsedCffProgram* parsed = program->parsed();
        if (!parsed) return Unit{};
        program_key = parsed;
        has_name = [parsed](const std::string& name) { return parsed->glyph_by_name.contains(name); };
        names = parsed->glyph_by_name.size() - parsed->glyph_by_name.count(".notdef");
    }
    // A program with no named glyphs besides .notdef is not judged.
    if (names == 0) return Unit{};
    // Memoised per program and /CharSet object, starting at true until the first font computes the
    // answer.
    auto [known, added] = source.glyph_memo().charset_lists_program.try_emplace({program_key, charset_value}, true);
    if (added) {
        ++source.glyph_memo().readings;
        const std::set<std::string, std::less<>>& charset = checks.charset_names(*charset_value);
        const std::size_t listed = charset.size() - charset.count(".notdef");
        // Equal counts plus every listed name present in the program mean the names match exactly,
        // .notdef aside: a program {A, B, .notdef} matches /CharSet {A, B} but fails {A, C}.
        known->second = listed == names && std::all_of(charset.begin(), charset.end(), [&](const std::string& name) {
                            return name == ".notdef" || has_name(name);
                        });
    }
    if (!known->second)
        fail(summary.invalid_type1_charsets_pdfua1, record,
             "has a descriptor /CharSet that omits a glyph from its embedded Type1 program");
    return Unit{};
}

PdfResult<Unit> inspect_cid_subset_font(GlyphSource& source, const pdf::Dictionary& font, const FontRecord& record,
                                        FontEmbeddingSummary& summary) {
    // Checks one Type0 font: a subset descendant must carry a /CIDSet stream.
    Checks checks(source, summary);
    VANTLE_TRY(const Dictionary* cidfont, checks.first_descendant(font));
    if (!cidfont) return Unit{};
    VANTLE_TRY(std::optional<std::string> base, checks.entry_name(*cidfont, "BaseFont"));
    if (!base || !is_subset_font_name(*base)) return Unit{};
    VANTLE_TRY(const Dictionary* desc, checks.descriptor(*cidfont));
    if (!desc) return Unit{};
    VANTLE_TRY(const pdf::Stream* set, checks.entry_stream(*desc, "CIDSet"));
    // Only a /CIDSet that is missing or not a stream is reported here; its bits are checked by
    // rendered_cid_set and program_cid_set.
    if (!set)
        fail(summary.missing_cid_subset_cidsets, record, "has a CIDFont subset without a descriptor /CIDSet stream");
    return Unit{};
}

}  // namespace vantle::fonts
