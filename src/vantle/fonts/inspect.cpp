#include "vantle/fonts/inspect.hpp"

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

namespace vantle::fonts {
namespace {

using pdf::Dictionary;
using pdf::Object;
using pdf::ObjectPtr;
using pdf::ResourceKey;

constexpr std::array<std::string_view, 3> kFontFileKeys = {"FontFile", "FontFile2", "FontFile3"};
// A Type 0 font's descendant is one level down; nesting Type 0 fonts through their descendants is
// malformed, so the recording stops a few levels in.
constexpr std::size_t kMaxDescendantDepth = 4;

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

std::string font_failure(const std::string& description, std::string_view message) {
    std::string out = description;
    out += ' ';
    out += message;
    return out;
}

class Scanner final : public GlyphSource, public FontResources {
public:
    Scanner(const InspectInput& in)
        : document_(in.document), limits_(in.limits), total_(in.content.decoded_content_bytes) {}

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

// Font programs and CMap streams are decoded once per run, charged to the run's total together
// with the content streams; a stream whose filters fail is read as stored, and remembered so.
PdfResult<const StreamBytes*> Scanner::stream_bytes(const pdf::Stream& stream) {
    if (stream.id) {
        if (auto it = streams_.find(*stream.id); it != streams_.end()) return static_cast<const StreamBytes*>(it->second.get());
    }
    const std::size_t limit = limits_.max_decoded_stream_size;
    auto entry = std::make_unique<StreamBytes>();
    auto decoded = document_.decode_stream(stream, limit);
    if (decoded.ok()) {
        entry->bytes = std::move(decoded.value());
    } else {
        if (decoded.error().kind == pdf::DecodeError::Kind::CeilingExceeded) return PdfError::font_decode_limit(limit);
        entry->decode_failed = true;
        auto raw = document_.raw_stream_data(stream, limit);
        if (raw.ok()) {
            entry->bytes = std::move(raw.value());
        } else if (raw.error().kind == pdf::DecodeError::Kind::CeilingExceeded) {
            return PdfError::font_decode_limit(limit);
        }
    }
    const std::uint64_t size = entry->bytes.size();
    if (size > std::numeric_limits<std::uint64_t>::max() - total_ || total_ + size > limits_.max_total_decoded_content_size)
        return PdfError::total_decoded_stream_limit(limits_.max_total_decoded_content_size);
    total_ += size;
    const StreamBytes* out = entry.get();
    if (stream.id)
        streams_.emplace(*stream.id, std::move(entry));
    else
        unkeyed_streams_.push_back(std::move(entry));
    return out;
}

PdfResult<const CmapFacts*> Scanner::cmap_facts(const pdf::Stream& stream) {
    if (stream.id) {
        if (auto it = cmap_facts_.find(*stream.id); it != cmap_facts_.end()) return static_cast<const CmapFacts*>(&it->second);
    }
    VANTLE_TRY(const StreamBytes* program, stream_bytes(stream));
    const std::string_view bytes = program->bytes;
    CmapFacts facts{cmap_usecmap_name(bytes), cmap_maximal_cid(bytes), cmap_content_wmode(bytes).value_or(0)};
    if (stream.id) return static_cast<const CmapFacts*>(&cmap_facts_.emplace(*stream.id, std::move(facts)).first->second);
    unkeyed_facts_.push_back(std::make_unique<CmapFacts>(std::move(facts)));
    return static_cast<const CmapFacts*>(unkeyed_facts_.back().get());
}

// The parsed forms of embedded programs live as long as the Scanner, once per program object, so
// every font embedding the same program shares one reading.
PdfResult<const Type1Program*> Scanner::type1_program(const pdf::Stream& stream) {
    if (stream.id) {
        if (auto it = type1_programs_.find(*stream.id); it != type1_programs_.end())
            return static_cast<const Type1Program*>(it->second.get());
    }
    VANTLE_TRY(const StreamBytes* bytes, stream_bytes(stream));
    ++programs_read_;
    auto program = std::make_unique<Type1Program>(read_type1_program(bytes->bytes));
    const Type1Program* out = program.get();
    if (stream.id) type1_programs_.emplace(*stream.id, std::move(program));
    else unkeyed_type1_programs_.push_back(std::move(program));
    return out;
}

PdfResult<CachedCffProgram*> Scanner::cff_program(const pdf::Stream& stream) {
    if (stream.id) {
        if (auto it = cff_programs_.find(*stream.id); it != cff_programs_.end()) return it->second.get();
    }
    VANTLE_TRY(const StreamBytes* bytes, stream_bytes(stream));
    ++programs_read_;
    auto program = std::make_unique<CachedCffProgram>(reader_.library(), bytes->bytes);
    CachedCffProgram* out = program.get();
    if (stream.id) cff_programs_.emplace(*stream.id, std::move(program));
    else unkeyed_cff_programs_.push_back(std::move(program));
    return out;
}

PdfResult<const RawTrueType*> Scanner::truetype_program(const pdf::Stream& stream, std::string_view postscript_name) {
    TrueTypeFile* file = nullptr;
    if (stream.id) {
        if (auto it = truetype_files_.find(*stream.id); it != truetype_files_.end()) file = it->second.get();
    }
    if (!file) {
        VANTLE_TRY(const StreamBytes* bytes, stream_bytes(stream));
        ++programs_read_;
        auto made = std::make_unique<TrueTypeFile>(bytes->bytes);
        file = made.get();
        if (stream.id) truetype_files_.emplace(*stream.id, std::move(made));
        else unkeyed_truetype_files_.push_back(std::move(made));
    }
    return file->font(postscript_name);
}

PdfResult<CachedCffProgram*> Scanner::opentype_cff_program(const pdf::Stream& stream, std::string_view postscript_name) {
    VANTLE_TRY(const RawTrueType* font, truetype_program(stream, postscript_name));
    if (!font || font->cff.empty()) return static_cast<CachedCffProgram*>(nullptr);
    auto [it, added] = opentype_cff_programs_.try_emplace(font);
    if (added) it->second = std::make_unique<CachedCffProgram>(reader_.library(), font->cff);
    return it->second.get();
}

PdfResult<std::string> Scanner::postscript_name(const Dictionary& font) const {
    VANTLE_TRY(std::optional<std::string> base, entry_name(font, "BaseFont"));
    if (!base) return std::string();
    if (is_subset_font_name(*base)) return base->substr(7);
    return std::move(*base);
}

PdfResult<bool> Scanner::sfnt_accepted(const pdf::Stream& stream) {
    if (stream.id) {
        if (auto it = sfnt_accepted_.find(*stream.id); it != sfnt_accepted_.end()) return it->second;
    }
    VANTLE_TRY(const StreamBytes* bytes, stream_bytes(stream));
    const bool accepted = reader_.accepts(bytes->bytes, FontReader::Kind::Sfnt);
    if (stream.id) sfnt_accepted_.emplace(*stream.id, accepted);
    return accepted;
}

// The glyph checks read text runs through the same decoders as the rendered CIDs.
PdfResult<std::shared_ptr<const CmapDecoder>> Scanner::shown_cmap_decoder(const Object* encoding) {
    return cmap_decoder(encoding);
}

// The cmap encoding records of a descriptor's FontFile2 program, when the font reader opens it.
// Read once per program (and font of a collection), whatever the number of fonts embedding it.
PdfResult<std::optional<Scanner::CmapSummary>> Scanner::truetype_cmap_summary(const Dictionary& font,
                                                                              const Dictionary& descriptor) {
    VANTLE_TRY(const Object* file, entry(descriptor, "FontFile2"));
    const pdf::Stream* stream = file ? file->as_stream() : nullptr;
    if (!stream) return std::optional<CmapSummary>();
    VANTLE_TRY(const bool accepted, sfnt_accepted(*stream));
    if (!accepted) return std::optional<CmapSummary>();
    VANTLE_TRY(const std::string name, postscript_name(font));
    VANTLE_TRY(const RawTrueType* program, truetype_program(*stream, name));
    if (!program || !program->cmap) return std::optional<CmapSummary>();
    return std::optional<CmapSummary>(CmapSummary{program->cmap_records.size(), program->has_cmap_3_0,
                                                  program->has_cmap_3_1});
}

PdfResult<const encodings::SimpleFontEncoding*> Scanner::font_encoding(const Dictionary& font) {
    VANTLE_TRY(const Object* encoding, entry(font, "Encoding"));
    if (!encoding) return &no_encoding_;
    if (auto it = encodings_.find(encoding); it != encodings_.end()) return &it->second;
    ++shared_readings_;
    VANTLE_TRY(encodings::SimpleFontEncoding read, encodings::simple_font_encoding(&document_, font, depth()));
    return &encodings_.emplace(encoding, std::move(read)).first->second;
}

PdfResult<TrueTypeEncodingFacts> Scanner::truetype_encoding(const Dictionary& font) {
    TrueTypeEncodingFacts out;
    VANTLE_TRY(const Object* encoding, entry(font, "Encoding"));
    if (!encoding) return out;
    if (const std::string* name = encoding->as_name()) {
        out.name = *name;
        return out;
    }
    const Dictionary* dict = encoding->as_dictionary();
    if (!dict) return out;
    VANTLE_TRY(out.name, entry_name(*dict, "BaseEncoding"));
    VANTLE_TRY(const Object* differences, entry(*dict, "Differences"));
    out.has_differences = differences && !differences->is_null();
    VANTLE_TRY(out.differences_compliant, differences_are_unicode_compliant(font, *dict));
    return out;
}

// Differences whose every name is in the Adobe Glyph List, in a font whose program can reach them
// through a Microsoft Unicode cmap.
PdfResult<bool> Scanner::differences_are_unicode_compliant(const Dictionary& font, const Dictionary& encoding) {
    VANTLE_TRY(const Object* differences, entry(encoding, "Differences"));
    if (!differences || differences->is_null()) return true;
    // The names are read once per /Encoding dictionary, however many fonts share it.
    auto [known, added] = differences_named_.try_emplace(&encoding, false);
    if (added) {
        ++shared_readings_;
        const pdf::Array* array = differences->as_array();
        bool named = false;
        bool adobe = array != nullptr;
        for (std::size_t i = 0; adobe && i < array->size(); ++i) {
            const ObjectPtr& element = (*array)[i];
            if (element->is_integer()) continue;
            VANTLE_TRY(const Object* value, resolve(element.get()));
            const std::string* name = value ? value->as_name() : nullptr;
            adobe = name && encodings::is_adobe_glyph_name(*name);
            named = true;
        }
        known->second = adobe && named;
    }
    if (!known->second) return false;
    VANTLE_TRY(const Dictionary* descriptor, entry_dictionary(font, "FontDescriptor"));
    if (!descriptor) return true;
    VANTLE_TRY(const Object* file, entry(*descriptor, "FontFile2"));
    const pdf::Stream* stream = file ? file->as_stream() : nullptr;
    if (!stream) return true;
    VANTLE_TRY(const std::string name, postscript_name(font));
    VANTLE_TRY(const RawTrueType* program, truetype_program(*stream, name));
    return program && program->cmap && program->has_cmap_3_1;
}

PdfResult<Unit> Scanner::inspect_truetype_font(const Dictionary& font, const FontRecord& record) {
    VANTLE_TRY(const Dictionary* descriptor, entry_dictionary(font, "FontDescriptor"));
    bool symbolic = false;
    if (descriptor) {
        VANTLE_TRY(std::optional<std::int64_t> flags, entry_integer(*descriptor, "Flags"));
        symbolic = flags && (*flags & 4) != 0;
    }
    VANTLE_TRY(TrueTypeEncodingFacts encoding, truetype_encoding(font));
    if (symbolic) {
        if (encoding.name) fail(summary.invalid_symbolic_truetype_encodings, record, "is symbolic but specifies an /Encoding");
        VANTLE_TRY(std::optional<CmapSummary> cmaps, truetype_cmap_summary(font, *descriptor));
        if (cmaps && cmaps->records != 1) {
            const std::string message = "is symbolic but its embedded TrueType program contains " +
                                        std::to_string(cmaps->records) + " cmap subtables";
            fail(summary.invalid_symbolic_truetype_cmaps, record, message);
            if (!cmaps->has_3_0) fail(summary.invalid_symbolic_truetype_cmaps_pdfa2, record, message);
        }
        return Unit{};
    }
    VANTLE_TRY(const bool embedded, font_is_embedded(font));
    std::optional<CmapSummary> cmaps;
    if (descriptor) {
        VANTLE_TRY(cmaps, truetype_cmap_summary(font, *descriptor));
    }
    if (embedded && cmaps && ((cmaps->has_3_0 && cmaps->records < 2) || (!cmaps->has_3_0 && cmaps->records == 0))) {
        fail(summary.invalid_nonsymbolic_truetype_cmaps, record,
             "is non-symbolic but its embedded TrueType program has " + std::to_string(cmaps->records) +
                 " cmap subtables" +
                 (cmaps->has_3_0 ? " including a Microsoft Symbol cmap" : " and no Microsoft Symbol cmap"));
    }
    constexpr std::string_view kLacks = "is non-symbolic but lacks an unmodified MacRomanEncoding or WinAnsiEncoding";
    constexpr std::string_view kUnicode =
        "is non-symbolic but does not define a correct MacRomanEncoding or WinAnsiEncoding mapping to the Adobe "
        "Glyph List and Microsoft Unicode cmap";
    const bool standard = encoding.name == "WinAnsiEncoding" || encoding.name == "MacRomanEncoding";
    if (!standard) {
        fail(summary.invalid_nonsymbolic_truetype_encodings, record, kLacks);
        fail(summary.invalid_nonsymbolic_truetype_encodings_pdfa2, record, kLacks);
        fail(summary.invalid_nonsymbolic_truetype_encodings_pdfua1, record, kUnicode);
        return Unit{};
    }
    if (encoding.has_differences) {
        fail(summary.invalid_nonsymbolic_truetype_encodings, record, kLacks);
        if (!encoding.differences_compliant) {
            fail(summary.invalid_nonsymbolic_truetype_encodings_pdfa2, record, kLacks);
            fail(summary.invalid_nonsymbolic_truetype_encodings_pdfua1, record, kUnicode);
            return Unit{};
        }
    }
    if (embedded && (!cmaps || !cmaps->has_3_1))
        fail(summary.invalid_nonsymbolic_truetype_encodings_pdfua1, record, kUnicode);
    return Unit{};
}

// An embedded Type 2 CIDFont maps CIDs to glyphs only through a /CIDToGIDMap.
PdfResult<Unit> Scanner::inspect_cid_to_gid_map(const Dictionary& font, const FontRecord& record, std::int64_t mode) {
    VANTLE_TRY(const Object* descendants, entry(font, "DescendantFonts"));
    const pdf::Array* array = descendants ? descendants->as_array() : nullptr;
    if (!array || array->empty()) return Unit{};
    VANTLE_TRY(const Object* first, resolve(array->front().get()));
    const Dictionary* descendant = first ? first->as_dictionary() : nullptr;
    if (!descendant) return Unit{};
    VANTLE_TRY(std::optional<std::string> subtype, entry_name(*descendant, "Subtype"));
    if (subtype != "CIDFontType2") return Unit{};
    VANTLE_TRY(const bool embedded, font_is_embedded(*descendant));
    if (!embedded) return Unit{};
    VANTLE_TRY(const Object* map, entry(*descendant, "CIDToGIDMap"));
    const bool valid = map && ((map->as_name() && *map->as_name() == "Identity") || map->as_stream());
    if (valid) return Unit{};
    constexpr std::string_view message = "has a used Type 2 CIDFont descendant without a valid /CIDToGIDMap";
    fail(summary.invalid_cid_to_gid_maps_pdfa2, record, message);
    if (mode != 3) fail(summary.invalid_cid_to_gid_maps, record, message);
    return Unit{};
}

PdfResult<bool> Scanner::valid_font_program(std::string_view key, const pdf::Stream& stream) {
    if (stream.id) {
        if (auto it = accepted_.find({*stream.id, key}); it != accepted_.end()) return it->second;
    }
    VANTLE_TRY(const StreamBytes* bytes, stream_bytes(stream));
    bool ok = false;
    if (!bytes->decode_failed) {
        const std::string_view data = bytes->bytes;
        if (key == "FontFile") {
            ok = accepted_type1_program(data);
        } else if (key == "FontFile2") {
            VANTLE_TRY(ok, sfnt_accepted(stream));
        } else {
            VANTLE_TRY(std::optional<std::string> subtype, entry_name(stream.dict, "Subtype"));
            if (subtype == "Type1C" || subtype == "CIDFontType0C")
                ok = reader_.accepts(data, FontReader::Kind::BareCff);
            else if (subtype == "OpenType") {
                VANTLE_TRY(ok, sfnt_accepted(stream));
            }
        }
    }
    if (stream.id) accepted_[{*stream.id, key}] = ok;
    return ok;
}

PdfResult<bool> Scanner::font_is_embedded(const Dictionary& font) {
    VANTLE_TRY(const Dictionary* descriptor, entry_dictionary(font, "FontDescriptor"));
    if (!descriptor) return false;
    for (std::string_view key : kFontFileKeys) {
        VANTLE_TRY(const Object* file, entry(*descriptor, key));
        const pdf::Stream* stream = file ? file->as_stream() : nullptr;
        if (!stream) continue;
        VANTLE_TRY(bool ok, valid_font_program(key, *stream));
        if (ok) return true;
    }
    return false;
}

PdfResult<Unit> Scanner::inspect_font_dictionary(const Dictionary& font, const FontRecord& record) {
    const std::string& subtype = record.subtype;
    VANTLE_TRY(std::optional<std::string> type, entry_name(font, "Type"));
    if (type != "Font") fail(summary.invalid_types, record, "has a missing or invalid /Type instead of /Font");
    VANTLE_TRY(std::optional<std::string> base_font, entry_name(font, "BaseFont"));
    if (subtype != "Type3" && !base_font)
        fail(summary.invalid_base_fonts, record, "has a missing or invalid /BaseFont");

    const bool simple_type1 = subtype == "Type1" || subtype == "MMType1";
    const bool check_widths = subtype == "Type3" || subtype == "TrueType" ||
                              (simple_type1 && !(base_font && is_standard_14_font(*base_font)));
    if (check_widths) {
        VANTLE_TRY(std::optional<std::int64_t> first, entry_integer(font, "FirstChar"));
        VANTLE_TRY(std::optional<std::int64_t> last, entry_integer(font, "LastChar"));
        if (!first) fail(summary.invalid_first_chars, record, "has a missing or invalid /FirstChar");
        if (!last) fail(summary.invalid_last_chars, record, "has a missing or invalid /LastChar");
        VANTLE_TRY(const Object* widths, entry(font, "Widths"));
        bool widths_ok = false;
        std::int64_t span = 0;
        if (first && last && !__builtin_sub_overflow(*last, *first, &span) &&
            span != std::numeric_limits<std::int64_t>::max() && widths && widths->as_array()) {
            widths_ok = static_cast<std::int64_t>(widths->as_array()->size()) == span + 1;
        }
        if (!widths_ok)
            fail(summary.invalid_widths, record,
                 "has a missing /Widths array or a size different from /LastChar - /FirstChar + 1");
    }

    VANTLE_TRY(const Dictionary* descriptor, entry_dictionary(font, "FontDescriptor"));
    if (!descriptor) return Unit{};
    for (std::string_view key : kFontFileKeys) {
        VANTLE_TRY(const Object* file, entry(*descriptor, key));
        const pdf::Stream* stream = file ? file->as_stream() : nullptr;
        if (!stream) continue;
        VANTLE_TRY(std::optional<std::string> file_subtype, entry_name(stream->dict, "Subtype"));
        if (!file_subtype) continue;
        if (*file_subtype == "Type1C" || *file_subtype == "CIDFontType0C") continue;
        const std::string message = "uses unsupported embedded font subtype /" + utf8_lossy(*file_subtype);
        fail(summary.invalid_font_file_subtypes, record, message);
        if (*file_subtype != "OpenType") fail(summary.invalid_font_file_subtypes_pdfa2, record, message);
        break;
    }
    return Unit{};
}

PdfResult<std::optional<CidSystemInfo>> Scanner::cid_system_info(const Dictionary& dict) const {
    VANTLE_TRY(const Dictionary* info, entry_dictionary(dict, "CIDSystemInfo"));
    if (!info) return std::optional<CidSystemInfo>();
    VANTLE_TRY(std::optional<std::string> registry, entry_string(*info, "Registry"));
    VANTLE_TRY(std::optional<std::string> ordering, entry_string(*info, "Ordering"));
    VANTLE_TRY(std::optional<std::int64_t> supplement, entry_integer(*info, "Supplement"));
    if (!registry || !ordering) return std::optional<CidSystemInfo>();
    return std::optional<CidSystemInfo>(CidSystemInfo{*registry, *ordering, supplement});
}

void Scanner::record_type0_system_info(const FontRecord& record, const std::optional<CidSystemInfo>& font_info,
                                       const std::optional<CidSystemInfo>& cmap_info) {
    const bool same_collection =
        font_info && cmap_info && font_info->registry == cmap_info->registry && font_info->ordering == cmap_info->ordering;
    if (!same_collection)
        fail(summary.incompatible_type0_system_info, record,
             "has incompatible CIDSystemInfo Registry or Ordering values in its CIDFont and CMap");
    const bool supplement_ok = same_collection && font_info->supplement && cmap_info->supplement &&
                               *cmap_info->supplement >= *font_info->supplement;
    if (!supplement_ok) {
        constexpr std::string_view message =
            "has incompatible CIDSystemInfo Registry, Ordering, or Supplement values in its CIDFont and CMap";
        fail(summary.incompatible_type0_system_info_pdfa2, record, message);
        fail(summary.incompatible_type0_system_info_pdfua1, record, message);
    }
}

PdfResult<std::optional<std::string>> Scanner::cmap_reference_name(const Dictionary& cmap) const {
    VANTLE_TRY(const Object* use, entry(cmap, "UseCMap"));
    if (!use) return std::optional<std::string>();
    if (const std::string* name = use->as_name()) return std::optional<std::string>(*name);
    if (const Dictionary* d = use->dictionary_of()) return entry_name(*d, "CMapName");
    return std::optional<std::string>();
}

PdfResult<Unit> Scanner::inspect_type0(const Dictionary& font, const FontRecord& record) {
    // The first descendant CIDFont, when there is one.
    const Dictionary* descendant = nullptr;
    VANTLE_TRY(const Object* descendants, entry(font, "DescendantFonts"));
    if (descendants && descendants->as_array() && !descendants->as_array()->empty()) {
        VANTLE_TRY(const Object* first, resolve(descendants->as_array()->front().get()));
        if (first) descendant = first->as_dictionary();
    }
    if (!pdf::contains_key(font, "Encoding")) return Unit{};
    VANTLE_TRY(const Object* encoding, entry(font, "Encoding"));
    const std::string* name = encoding ? encoding->as_name() : nullptr;
    if (name && (*name == "Identity-H" || *name == "Identity-V")) return Unit{};

    if (const pdf::Stream* stream = encoding ? encoding->as_stream() : nullptr) {
        VANTLE_TRY(std::optional<std::string> cmap_name, entry_name(stream->dict, "CMapName"));
        if (cmap_name == "Identity-H" || cmap_name == "Identity-V") return Unit{};
        if (descendant) {
            VANTLE_TRY(std::optional<CidSystemInfo> font_info, cid_system_info(*descendant));
            VANTLE_TRY(std::optional<CidSystemInfo> cmap_info, cid_system_info(stream->dict));
            record_type0_system_info(record, font_info, cmap_info);
        }
        VANTLE_TRY(std::optional<std::int64_t> dict_wmode_entry, entry_integer(stream->dict, "WMode"));
        const std::int64_t dict_wmode = dict_wmode_entry.value_or(0);
        VANTLE_TRY(const CmapFacts* facts, cmap_facts(*stream));

        VANTLE_TRY(std::optional<std::string> reference, cmap_reference_name(stream->dict));
        const bool used_outside = facts->usecmap && !is_pdfa_2_3_predefined_cmap(*facts->usecmap);
        if ((reference && !is_pdfa_2_3_predefined_cmap(*reference)) || used_outside)
            fail(summary.invalid_cmap_references, record,
                 "references a CMap outside the ISO 32000-1:2008 Table 118 predefined CMap set");
        if (facts->maximal_cid && *facts->maximal_cid > 65535)
            fail(summary.invalid_cmap_cids, record, "uses an embedded CMap with a CID greater than 65,535");
        const std::int64_t program_wmode = facts->wmode;
        if (program_wmode != dict_wmode)
            fail(summary.invalid_cmap_wmodes, record,
                 "has embedded CMap WMode " + std::to_string(program_wmode) + " but dictionary /WMode " +
                     std::to_string(dict_wmode));
        return Unit{};
    }

    constexpr std::string_view message = "uses a non-Identity CMap that is not embedded";
    if (name && is_pdfa_2_3_predefined_cmap(*name))
        fail(summary.unembedded_predefined_cmaps, record, message);
    else
        fail(summary.unembedded_cmaps, record, message);
    if (name && descendant && predefined_cmaps::contains(*name)) {
        auto it = predefined_info_.find(*name);
        if (it == predefined_info_.end()) {
            std::optional<std::string> resource = predefined_cmaps::get(*name);
            it = predefined_info_.emplace(*name, resource ? cmap_bytes_system_info(*resource) : std::nullopt).first;
        }
        VANTLE_TRY(std::optional<CidSystemInfo> font_info, cid_system_info(*descendant));
        record_type0_system_info(record, font_info, it->second);
    }
    return Unit{};
}

PdfResult<Unit> Scanner::record_font(const ResourceKey& key, const ObjectPtr& object, const std::string& description,
                                     std::int64_t mode) {
    // A font met again (a descendant shared by two Type 0 fonts) keeps its first record.
    if (inventory.fonts.contains(key)) return Unit{};
    VANTLE_TRY(const Object* resolved, resolve(object.get()));
    const Dictionary* font = resolved ? resolved->as_dictionary() : nullptr;
    if (!font) return Unit{};
    VANTLE_TRY(std::optional<std::string> subtype, entry_name(*font, "Subtype"));
    static constexpr std::string_view kRecorded[] = {"Type0",    "Type1",        "MMType1",     "Type3",
                                                     "TrueType", "CIDFontType0", "CIDFontType2"};
    if (!subtype || std::find(std::begin(kRecorded), std::end(kRecorded), *subtype) == std::end(kRecorded))
        return Unit{};

    FontRecord record;
    record.key = key;
    record.object = object;
    if (key.is_indirect()) record.object_id = std::get<PdfObjectId>(key.key);
    record.description = description;
    record.subtype = *subtype;
    record.visible = mode != 3;

    VANTLE_CHECK(inspect_font_dictionary(*font, record));
    const bool composite = *subtype == "Type0";
    if (composite) VANTLE_CHECK(inspect_type0(*font, record));
    if (composite) VANTLE_CHECK(inspect_cid_to_gid_map(*font, record, mode));
    if (composite) VANTLE_CHECK(inspect_cid_subset_font(*this, *font, record, summary));
    if (*subtype == "Type1" || *subtype == "MMType1") VANTLE_CHECK(inspect_type1_subset_font(*this, *font, record, summary));
    if (*subtype == "TrueType") VANTLE_CHECK(inspect_truetype_font(*font, record));
    if (!composite && *subtype != "Type3") {
        VANTLE_TRY(record.embedded, font_is_embedded(*font));
    }
    inventory.fonts.emplace(key, std::move(record));
    if (!composite) return Unit{};

    if (active_descendant_fonts_.contains(key) || active_descendant_fonts_.size() >= kMaxDescendantDepth)
        return Unit{};
    VANTLE_TRY(const Object* descendants, entry(*font, "DescendantFonts"));
    const pdf::Array* array = descendants ? descendants->as_array() : nullptr;
    if (!array || array->empty()) return Unit{};
    const ObjectPtr& element = array->front();
    ResourceKey child_key;
    std::string child_description;
    if (auto id = element->as_reference()) {
        child_key = ResourceKey::indirect(*id);
        child_description =
            "descendant font object " + std::to_string(id->object_number) + " " + std::to_string(id->generation);
    } else {
        child_key = ResourceKey::direct(description + "/descendant 0/direct");
        child_description = "direct descendant font of " + description;
    }
    active_descendant_fonts_.insert(key);
    auto recorded = record_font(child_key, element, child_description, mode);
    active_descendant_fonts_.erase(key);
    if (!recorded.ok()) return recorded.error();
    return Unit{};
}

void Scanner::record_shown_text(const content::FontUse& use) {
    auto it = inventory.fonts.find(use.key);
    if (it == inventory.fonts.end()) return;  // ignored font (unknown subtype, not a dictionary)
    FontRecord& record = it->second;
    // Visible text only, including the visible uses after a first invisible one. The walk keeps a
    // run per page and marked content; the font keeps each distinct visible string once, so text
    // repeated on every page costs nothing more here.
    std::bitset<256> have;  // the bytes unique_shown_bytes holds, so each is inserted once
    for (std::uint8_t b : record.unique_shown_bytes) have.set(b);
    for (const content::FontTextRun& run : use.text_runs) {
        if (run.visible && record.visible_strings.insert(run.shown_bytes).second) {
            record.shown_bytes += run.shown_bytes;
            for (char c : run.shown_bytes) {
                const auto b = static_cast<std::uint8_t>(c);
                if (!have[b]) {
                    have.set(b);
                    record.unique_shown_bytes.insert(b);
                }
            }
        }
    }
    record.text_runs.insert(record.text_runs.end(), use.text_runs.begin(), use.text_runs.end());
}

PdfResult<std::shared_ptr<const CmapDecoder>> Scanner::cmap_decoder(const Object* encoding) {
    const std::optional<PdfObjectId> id = encoding ? encoding->as_reference() : std::nullopt;
    if (id) {
        if (auto it = cmap_decoders_.find(*id); it != cmap_decoders_.end()) return it->second;
    }
    VANTLE_TRY(const Object* resolved, resolve(encoding));
    std::shared_ptr<const CmapDecoder> decoder;
    if (const std::string* name = resolved ? resolved->as_name() : nullptr) {
        auto found = named_cmap_decoders_.find(*name);
        if (found == named_cmap_decoders_.end())
            found = named_cmap_decoders_
                        .emplace(*name, std::make_shared<const CmapDecoder>(cmap_decoder_for_name(*name)))
                        .first;
        decoder = found->second;
    } else if (const pdf::Stream* stream = resolved ? resolved->as_stream() : nullptr) {
        VANTLE_TRY(const StreamBytes* program, stream_bytes(*stream));
        decoder = std::make_shared<const CmapDecoder>(cmap_decoder_for_program(program->bytes));
    } else {
        decoder = std::make_shared<const CmapDecoder>(CmapDecoder::unavailable());
    }
    if (id) cmap_decoders_.emplace(*id, decoder);
    return decoder;
}


PdfResult<Unit> Scanner::decode_rendered_cids() {
    for (auto& [key, record] : inventory.fonts) {
        if (record.subtype != "Type0" || record.shown_bytes.empty()) continue;
        VANTLE_TRY(const Object* resolved, resolve(record.object.get()));
        const Dictionary* font = resolved ? resolved->as_dictionary() : nullptr;
        const Object* encoding = font ? font->get("Encoding") : nullptr;
        record.rendered_cids = FontRecord::Cids::Unavailable;
        if (!encoding) continue;
        VANTLE_TRY(std::shared_ptr<const CmapDecoder> decoder, cmap_decoder(encoding));
        // Each string on its own: a code never runs from one shown string into the next.
        bool decoded = true;
        std::vector<bool> have(std::size_t{1} << 16);  // the CIDs already in the set, each inserted once
        for (std::uint16_t cid : record.unique_rendered_cids) have[cid] = true;
        for (const std::string& shown : record.visible_strings) {
            std::optional<std::vector<std::uint16_t>> cids = decoder->decode(shown);
            if (!cids) {
                decoded = false;
                break;
            }
            for (std::uint16_t cid : *cids) {
                if (have[cid]) continue;
                have[cid] = true;
                record.unique_rendered_cids.insert(cid);
            }
        }
        if (!decoded) {
            record.unique_rendered_cids.clear();
            continue;
        }
        record.rendered_cids = FontRecord::Cids::Decoded;
    }
    return Unit{};
}

// Every embedded CMap stream of the file, used or not: a CID above 65,535 cannot be addressed.
PdfResult<Unit> Scanner::scan_embedded_cmaps() {
    for (const PdfObjectId& id : document_.object_ids()) {
        const Object* object = document_.object(id);
        const pdf::Stream* stream = object ? object->as_stream() : nullptr;
        if (!stream || !stream->dict.has("CMapName")) continue;
        VANTLE_TRY(const CmapFacts* facts, cmap_facts(*stream));
        if (facts->maximal_cid && *facts->maximal_cid > 65535) {
            summary.oversized_cmap_cids.emplace_back("embedded CMap stream " + std::to_string(id.object_number) + " " +
                                                         std::to_string(id.generation) +
                                                         " contains a CID greater than 65,535",
                                                     id);
        }
    }
    return Unit{};
}

// Failures without an object first, then by object, then by text; exact duplicates go.
void sort_unique(RuleFailures& list) {
    auto rank = [](const RuleFailure& f) {
        return std::tuple(f.object_id.has_value(), f.object_id ? f.object_id->object_number : 0u,
                          f.object_id ? f.object_id->generation : std::uint16_t{0}, std::string_view(f.description));
    };
    std::stable_sort(list.begin(), list.end(), [&](const RuleFailure& a, const RuleFailure& b) { return rank(a) < rank(b); });
    list.erase(std::unique(list.begin(), list.end(),
                           [&](const RuleFailure& a, const RuleFailure& b) { return rank(a) == rank(b); }),
               list.end());
}

void Scanner::finish() {
    sort_unique(summary.invalid_cmap_cids);
    for (const auto& [key, record] : inventory.fonts) {
        if (record.visible && !record.embedded && record.subtype != "Type3" && record.subtype != "Type0")
            summary.failures.emplace_back(record.description, record.object_id);
    }
}

}  // namespace

bool is_subset_font_name(std::string_view name) {
    if (name.size() < 7 || name[6] != '+') return false;
    return std::all_of(name.begin(), name.begin() + 6, [](char c) { return c >= 'A' && c <= 'Z'; });
}

bool is_standard_14_font(std::string_view name) {
    static constexpr std::string_view kStandard14[] = {
        "Times-Roman",     "Times-Bold",     "Times-Italic",  "Times-BoldItalic",     "Helvetica",
        "Helvetica-Bold",  "Helvetica-Oblique", "Helvetica-BoldOblique", "Courier", "Courier-Bold",
        "Courier-Oblique", "Courier-BoldOblique", "Symbol", "ZapfDingbats"};
    return std::find(std::begin(kStandard14), std::end(kStandard14), name) != std::end(kStandard14);
}

bool accepted_type1_program(std::string_view data) {
    // Both headers the Type 1 format allows ("%!PS-AdobeFont-1.0" and "%!FontType1-1.0").
    if (data.size() > 13 && (data.starts_with("%!PS-AdobeFont") || data.starts_with("%!FontType1")) &&
        data.find("eexec") != std::string_view::npos)
        return true;
    return data.size() >= 2 && static_cast<unsigned char>(data[0]) == 0x80 && data[1] == 0x01 &&
           data.find("\x80\x02") != std::string_view::npos;
}

PdfResult<FontEmbeddingSummary> inspect(const InspectInput& input) { return inspect(input, nullptr); }

PdfResult<FontEmbeddingSummary> inspect(const InspectInput& input, FontInventory* inventory, FontWork* work) {
    Scanner scanner(input);
    if (input.font_details != InspectionNeed::NotApplicable) {
        for (const content::FontUse& use : input.content.fonts) {
            VANTLE_CHECK(scanner.record_font(use.key, use.object, use.description, use.rendering_mode));
            scanner.record_shown_text(use);
        }
        VANTLE_CHECK(scanner.decode_rendered_cids());
        VANTLE_CHECK(inspect_rendered_glyphs(scanner, scanner.inventory, scanner.summary));
    }
    VANTLE_CHECK(scanner.scan_embedded_cmaps());
    if (input.font_details != InspectionNeed::NotApplicable) {
        VANTLE_CHECK(scanner.inspect_unicode());
        scanner.finish();
    }
    if (inventory) *inventory = std::move(scanner.inventory);
    if (work) *work = scanner.work();
    return std::move(scanner.summary);
}

}  // namespace vantle::fonts
