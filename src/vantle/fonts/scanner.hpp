// The font inspection's walker, private to the fonts folder: the `Scanner` holds the run's
// once-per-object caches (decoded font streams, parsed programs, CMap decoders, encodings), the
// inventory of the fonts the content used, and the summary its checks fill. Its work is split by
// aspect, one file each: `scanner_programs.cpp` (reading and caching programs and CMap streams),
// `scanner_rules.cpp` (the font-dictionary, embedding, TrueType-encoding, CIDToGIDMap and CMap
// rules), `scanner_inventory.cpp` (recording fonts and shown text, rendered CIDs, finishing);
// `inspect.cpp` is the entry point.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_FONT_FORMATS_H

#include <algorithm>
#include <array>
#include <bitset>
#include <limits>
#include <memory>
#include <set>
#include <tuple>

#include "vantle/core/utf8.hpp"
#include "vantle/encodings/font_encodings.hpp"
#include "vantle/fonts/cff.hpp"
#include "vantle/fonts/cmap.hpp"
#include "vantle/fonts/glyphs.hpp"
#include "vantle/fonts/predefined_cmaps.hpp"
#include "vantle/fonts/truetype.hpp"
#include "vantle/fonts/type1_program.hpp"
#include "vantle/fonts/unicode_rules.hpp"
#include "vantle/fonts/inventory.hpp"
#include "vantle/fonts/summary.hpp"

namespace vantle::fonts::detail {

using pdf::Dictionary;
using pdf::Object;
using pdf::ObjectPtr;
using pdf::ResourceKey;

inline constexpr std::array<std::string_view, 3> kFontFileKeys = {"FontFile", "FontFile2", "FontFile3"};
// A Type 0 font's descendant is one level down; nesting Type 0 fonts through their descendants is
// malformed, so the recording stops a few levels in.
inline constexpr std::size_t kMaxDescendantDepth = 4;

// The bytes of one font-related stream, decoded once per run.
struct StreamBytes {
    std::string bytes;
    bool decode_failed = false;  // the filters failed; `bytes` are the stored bytes
};

// What the CMap rules read from an embedded CMap program, worked out once per stream.
struct CmapFacts {
    std::optional<std::string> usecmap;
    std::optional<std::uint32_t> maximal_cid;
    std::int64_t wmode = 0;  // absent counts as 0
};

// One FreeType library per inspection: font programs are opened only to learn whether the reader
// accepts them.
class FontReader {
public:
    FontReader() {
        if (FT_Init_FreeType(&library_) != 0) library_ = nullptr;
    }
    ~FontReader() {
        if (library_) FT_Done_FreeType(library_);
    }
    FontReader(const FontReader&) = delete;
    FontReader& operator=(const FontReader&) = delete;

    enum class Kind : std::uint8_t { Sfnt, BareCff };

    bool accepts(std::string_view data, Kind kind) {
        if (!library_ || data.empty() || data.size() > static_cast<std::size_t>(std::numeric_limits<FT_Long>::max()))
            return false;
        ++opens;
        std::optional<std::string> opened;
        if (kind == Kind::Sfnt && (opened = sfnt_for_opening(data))) data = *opened;
        FT_Face face = nullptr;
        if (FT_New_Memory_Face(library_, reinterpret_cast<const FT_Byte*>(data.data()), static_cast<FT_Long>(data.size()),
                               0, &face) != 0)
            return false;
        bool ok = false;
        if (kind == Kind::Sfnt) {
            ok = FT_IS_SFNT(face);
        } else {
            const char* format = FT_Get_Font_Format(face);
            ok = !FT_IS_SFNT(face) && format && std::string_view(format) == "CFF";
        }
        FT_Done_Face(face);
        return ok;
    }
    void* library() const { return library_; }
    std::size_t opens = 0;  // programs handed to FreeType to learn whether it accepts them

private:
    FT_Library library_ = nullptr;
};

inline std::string font_failure(const std::string& description, std::string_view message) {
    std::string out = description;
    out += ' ';
    out += message;
    return out;
}

class Scanner final : public GlyphSource, public FontResources {
public:
    // `decoded_total`: what the run has decoded so far, which font streams add to.
    Scanner(const pdf::Document& document, const SafetyLimits& limits, std::uint64_t decoded_total)
        : document_(document), limits_(limits), total_(decoded_total) {}

    // What the glyph checks read through the inspection's caches.
    const pdf::Document& source_document() const override { return document_; }
    std::size_t reference_depth() const override { return depth(); }
    PdfResult<const Object*> resolve_value(const Object* value) const override { return resolve(value); }
    PdfResult<std::string_view> program_bytes(const pdf::Stream& stream) override {
        VANTLE_TRY(const StreamBytes* bytes, stream_bytes(stream));
        return std::string_view(bytes->bytes);
    }
    PdfResult<bool> accepted_program(std::string_view key, const pdf::Stream& stream) override {
        return valid_font_program(key, stream);
    }
    // One cache of Type 1 program facts, read by the glyph checks and the Unicode rules.
    PdfResult<const Type1Program*> type1_program(const pdf::Stream& stream) override;
    PdfResult<CachedCffProgram*> cff_program(const pdf::Stream& stream) override;
    PdfResult<const RawTrueType*> truetype_program(const pdf::Stream& stream, std::string_view postscript_name) override;
    PdfResult<CachedCffProgram*> opentype_cff_program(const pdf::Stream& stream,
                                                      std::string_view postscript_name) override;
    PdfResult<TrueTypeEncodingFacts> truetype_encoding(const Dictionary& font) override;
    PdfResult<const encodings::SimpleFontEncoding*> font_encoding(const Dictionary& font) override;
    PdfResult<std::shared_ptr<const CmapDecoder>> shown_cmap_decoder(const Object* encoding) override;
    GlyphMemo& glyph_memo() override { return glyph_memo_; }
    // What the Unicode rules borrow (see unicode_rules.hpp).
    PdfResult<std::string_view> font_stream_bytes(const pdf::Stream& stream) override {
        VANTLE_TRY(const StreamBytes* bytes, stream_bytes(stream));
        return std::string_view(bytes->bytes);
    }
    // The decoder of a Type 0 font's /Encoding entry as found.
    PdfResult<std::shared_ptr<const CmapDecoder>> cmap_decoder(const Object* encoding) override;
    PdfResult<Unit> inspect_unicode() {
        return inspect_unicode_rules({document_, limits_, inventory, *this}, summary);
    }

    FontEmbeddingSummary summary;
    FontInventory inventory;

    PdfResult<Unit> record_font(const ResourceKey& key, const ObjectPtr& object, const std::string& description,
                                std::int64_t mode);
    // A font's shown bytes and text runs as the content walk recorded them, their distinct bytes,
    // and for Type 0 fonts the distinct CIDs through the CMap.
    void record_shown_text(const content::FontUse& use);
    PdfResult<Unit> decode_rendered_cids();
    PdfResult<Unit> scan_embedded_cmaps();
    void finish();
    FontWork work() const {
        return {reader_.opens, programs_read_, glyph_memo_.readings + shared_readings_};
    }

private:
    std::size_t depth() const { return limits_.max_reference_depth; }

    PdfResult<const Object*> resolve(const Object* value) const {
        return pdf::resolve_optional(&document_, value, depth());
    }
    PdfResult<const Object*> entry(const Dictionary& dict, std::string_view key) const {
        return resolve(dict.get(key));
    }
    PdfResult<const Dictionary*> entry_dictionary(const Dictionary& dict, std::string_view key) const {
        VANTLE_TRY(const Object* v, entry(dict, key));
        return v ? v->as_dictionary() : nullptr;
    }
    PdfResult<std::optional<std::string>> entry_name(const Dictionary& dict, std::string_view key) const {
        return pdf::resolved_name(&document_, dict, key, depth());
    }
    PdfResult<std::optional<std::string>> entry_string(const Dictionary& dict, std::string_view key) const {
        VANTLE_TRY(const Object* v, entry(dict, key));
        if (v && v->as_string()) return std::optional<std::string>(*v->as_string());
        return std::optional<std::string>();
    }
    PdfResult<std::optional<std::int64_t>> entry_integer(const Dictionary& dict, std::string_view key) const {
        return pdf::resolved_integer(&document_, dict, key, depth());
    }

    PdfResult<const StreamBytes*> stream_bytes(const pdf::Stream& stream);
    PdfResult<const CmapFacts*> cmap_facts(const pdf::Stream& stream);
    PdfResult<bool> valid_font_program(std::string_view key, const pdf::Stream& stream);
    // Whether FreeType opens the stream's bytes (decoded, or as stored) as an sfnt; once per stream.
    PdfResult<bool> sfnt_accepted(const pdf::Stream& stream);
    // The PostScript name a font dictionary gives its program: /BaseFont without a subset tag.
    PdfResult<std::string> postscript_name(const Dictionary& font) const;
    PdfResult<bool> font_is_embedded(const Dictionary& font);
    PdfResult<Unit> inspect_font_dictionary(const Dictionary& font, const FontRecord& record);
    PdfResult<std::optional<CidSystemInfo>> cid_system_info(const Dictionary& dict) const override;
    PdfResult<Unit> inspect_type0(const Dictionary& font, const FontRecord& record);
    void record_type0_system_info(const FontRecord& record, const std::optional<CidSystemInfo>& font_info,
                                  const std::optional<CidSystemInfo>& cmap_info);
    PdfResult<std::optional<std::string>> cmap_reference_name(const Dictionary& cmap) const;

    // TrueType encoding rules and the /CIDToGIDMap rule.
    struct CmapSummary {
        std::size_t records = 0;
        bool has_3_0 = false;
        bool has_3_1 = false;
    };
    PdfResult<std::optional<CmapSummary>> truetype_cmap_summary(const Dictionary& font, const Dictionary& descriptor);
    PdfResult<bool> differences_are_unicode_compliant(const Dictionary& font, const Dictionary& encoding);
    PdfResult<Unit> inspect_truetype_font(const Dictionary& font, const FontRecord& record);
    PdfResult<Unit> inspect_cid_to_gid_map(const Dictionary& font, const FontRecord& record, std::int64_t mode);

    void fail(RuleFailures& list, const FontRecord& record, std::string_view message) {
        list.emplace_back(font_failure(record.description, message), record.object_id);
    }

    const pdf::Document& document_;
    const SafetyLimits& limits_;
    std::uint64_t total_;
    FontReader reader_;
    std::map<PdfObjectId, std::unique_ptr<StreamBytes>> streams_;
    std::vector<std::unique_ptr<StreamBytes>> unkeyed_streams_;
    std::map<std::pair<PdfObjectId, std::string_view>, bool> accepted_;
    std::map<PdfObjectId, CmapFacts> cmap_facts_;
    std::vector<std::unique_ptr<CmapFacts>> unkeyed_facts_;
    std::map<std::string, std::optional<CidSystemInfo>, std::less<>> predefined_info_;
    std::set<ResourceKey> active_descendant_fonts_;
    // Parsed programs keep views into `streams_` and faces of `reader_`, so they are declared after both.
    std::map<PdfObjectId, std::unique_ptr<Type1Program>> type1_programs_;
    std::map<PdfObjectId, std::unique_ptr<CachedCffProgram>> cff_programs_;
    std::map<PdfObjectId, std::unique_ptr<TrueTypeFile>> truetype_files_;
    std::map<PdfObjectId, bool> sfnt_accepted_;
    // The CFF table of an OpenType program, per font of the program.
    std::map<const RawTrueType*, std::unique_ptr<CachedCffProgram>> opentype_cff_programs_;
    std::vector<std::unique_ptr<Type1Program>> unkeyed_type1_programs_;
    std::vector<std::unique_ptr<CachedCffProgram>> unkeyed_cff_programs_;
    std::vector<std::unique_ptr<TrueTypeFile>> unkeyed_truetype_files_;
    std::size_t programs_read_ = 0;
    GlyphMemo glyph_memo_;
    // A simple font's /Encoding, once per encoding object (a font without one reads as empty);
    // whether an /Encoding dictionary's /Differences name only Adobe glyph names.
    std::map<const Object*, encodings::SimpleFontEncoding> encodings_;
    encodings::SimpleFontEncoding no_encoding_;
    std::map<const Dictionary*, bool> differences_named_;
    std::size_t shared_readings_ = 0;
    // The decoder of a Type 0 font's /Encoding entry: built once per CMap object, and once per
    // predefined name.
    std::map<PdfObjectId, std::shared_ptr<const CmapDecoder>> cmap_decoders_;
    std::map<std::string, std::shared_ptr<const CmapDecoder>, std::less<>> named_cmap_decoders_;
};

}  // namespace vantle::fonts::detail
