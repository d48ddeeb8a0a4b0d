// Reading font programs and CMap streams once per object: decoded bytes, parsed programs, FreeType
// acceptance, CMap facts and decoders.
#include "vantle/fonts/scanner.hpp"

namespace vantle::fonts::detail {

using pdf::Dictionary;
using pdf::Object;
using pdf::ObjectPtr;
using pdf::ResourceKey;

// Font programs and CMap streams are decoded once per run, charged to the run's total together
// with the content streams; a stream whose filters fail is read as stored, and remembered so.
PdfResult<const StreamBytes*> Scanner::stream_bytes(const pdf::Stream& stream) {
    // Only a stream with an object id is looked up and kept under that id. A stream without one is
    // decoded again on each call, and its bytes are charged to the run's total again.
    if (stream.id) {
        if (auto it = streams_.find(*stream.id); it != streams_.end()) return static_cast<const StreamBytes*>(it->second.get());
    }
    const std::size_t limit = limits_.max_decoded_stream_size;
    auto entry = std::make_unique<StreamBytes>();
    // The decode is capped at the per-stream ceiling, so one oversized font program cannot grow
    // without bound.
    auto decoded = document_.decode_stream(stream, limit);
    if (decoded.ok()) {
        entry->bytes = std::move(decoded.value());
    } else {
        // Hitting the ceiling ends the run with an error instead of falling back to the stored
        // bytes. Any other filter failure falls through to the raw read.
        if (decoded.error().kind == pdf::DecodeError::Kind::CeilingExceeded) return PdfError::font_decode_limit(limit);
        entry->decode_failed = true;
        // The raw read has the same ceiling. If it fails for another reason, the entry keeps empty
        // bytes with decode_failed set, and that still counts as a result.
        auto raw = document_.raw_stream_data(stream, limit);
        if (raw.ok()) {
            entry->bytes = std::move(raw.value());
        } else if (raw.error().kind == pdf::DecodeError::Kind::CeilingExceeded) {
            return PdfError::font_decode_limit(limit);
        }
    }
    // The first test keeps total_ + size from wrapping before it is compared. For example, with
    // total_ 90, a limit of 100 and size 20, the sum 110 exceeds the limit, so the call fails and
    // total_ stays at 90.
    const std::uint64_t size = entry->bytes.size();
    if (size > std::numeric_limits<std::uint64_t>::max() - total_ || total_ + size > limits_.max_total_decoded_content_size)
        return PdfError::total_decoded_stream_limit(limits_.max_total_decoded_content_size);
    total_ += size;
    // The pointer is taken before the unique_ptr is moved into a container. The heap object does
    // not move, so callers may keep the pointer while the Scanner holds the entry.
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
    // The facts are read from whatever bytes stream_bytes produced, the stored form included when
    // decoding failed. A program without a WMode counts as 0.
    CmapFacts facts{cmap_usecmap_name(bytes), cmap_maximal_cid(bytes), cmap_content_wmode(bytes).value_or(0)};
    if (stream.id) return static_cast<const CmapFacts*>(&cmap_facts_.emplace(*stream.id, std::move(facts)).first->second);
    // Facts of a stream without an id are kept behind a unique_ptr, so the returned address stays
    // fixed as the vector grows.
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
    // programs_read_ counts actual parses only; cache hits do not add to it.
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
    // The CFF reading uses the font reader's library. Fonts embedding the same program object get
    // this one instance.
    auto program = std::make_unique<CachedCffProgram>(reader_.library(), bytes->bytes);
    CachedCffProgram* out = program.get();
    if (stream.id) cff_programs_.emplace(*stream.id, std::move(program));
    else unkeyed_cff_programs_.push_back(std::move(program));
    return out;
}

// One parsed file is kept per program stream. The PostScript name then picks the font inside it,
// so each font of a collection is reached from the same parse.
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
    // The chosen font may be a null pointer, and callers check for that.
    return file->font(postscript_name);
}

PdfResult<CachedCffProgram*> Scanner::opentype_cff_program(const pdf::Stream& stream, std::string_view postscript_name) {
    VANTLE_TRY(const RawTrueType* font, truetype_program(stream, postscript_name));
    // A font with no program or no CFF table gives a null pointer, not an error.
    if (!font || font->cff.empty()) return static_cast<CachedCffProgram*>(nullptr);
    // This cache is keyed by the RawTrueType address, so each font of a file gets its own CFF
    // reading, built once.
    auto [it, added] = opentype_cff_programs_.try_emplace(font);
    if (added) it->second = std::make_unique<CachedCffProgram>(reader_.library(), font->cff);
    return it->second.get();
}

PdfResult<std::string> Scanner::postscript_name(const Dictionary& font) const {
    VANTLE_TRY(std::optional<std::string> base, entry_name(font, "BaseFont"));
    // A missing /BaseFont yields an empty name, not an error.
    if (!base) return std::string();
    // A subset tag is six letters and a plus sign, so dropping seven characters turns
    // "ABCDEF+Name" into "Name".
    if (is_subset_font_name(*base)) return base->substr(7);
    return std::move(*base);
}

PdfResult<bool> Scanner::sfnt_accepted(const pdf::Stream& stream) {
    if (stream.id) {
        if (auto it = sfnt_accepted_.find(*stream.id); it != sfnt_accepted_.end()) return it->second;
    }
    VANTLE_TRY(const StreamBytes* bytes, stream_bytes(stream));
    // The result is cached only for streams with an id, so FontFile2 and OpenType programs are
    // opened by the reader once each.
    const bool accepted = reader_.accepts(bytes->bytes, FontReader::Kind::Sfnt);
    if (stream.id) sfnt_accepted_.emplace(*stream.id, accepted);
    return accepted;
}

// The glyph checks read text runs through the same decoders as the rendered CIDs.
PdfResult<std::shared_ptr<const CmapDecoder>> Scanner::shown_cmap_decoder(const Object* encoding) {
    // This forwards to cmap_decoder, so shown text and rendered CIDs share one cache.
    return cmap_decoder(encoding);
}

// The cache key pairs the object id with the descriptor key, because the same stream is judged by
// different rules under FontFile, FontFile2 or FontFile3.
PdfResult<bool> Scanner::valid_font_program(std::string_view key, const pdf::Stream& stream) {
    if (stream.id) {
        if (auto it = accepted_.find({*stream.id, key}); it != accepted_.end()) return it->second;
    }
    VANTLE_TRY(const StreamBytes* bytes, stream_bytes(stream));
    bool ok = false;
    // A program whose filters failed is never accepted, whatever its stored bytes hold.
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
    // Rejections are cached as well as acceptances.
    if (stream.id) accepted_[{*stream.id, key}] = ok;
    return ok;
}

PdfResult<std::shared_ptr<const CmapDecoder>> Scanner::cmap_decoder(const Object* encoding) {
    // Only an encoding given by reference is cached by object id. A direct encoding object is
    // looked up afresh each time.
    const std::optional<PdfObjectId> id = encoding ? encoding->as_reference() : std::nullopt;
    if (id) {
        if (auto it = cmap_decoders_.find(*id); it != cmap_decoders_.end()) return it->second;
    }
    VANTLE_TRY(const Object* resolved, resolve(encoding));
    std::shared_ptr<const CmapDecoder> decoder;
    // Named CMaps are shared by name whatever object refers to them, so each name is parsed once.
    if (const std::string* name = resolved ? resolved->as_name() : nullptr) {
        auto found = named_cmap_decoders_.find(*name);
        if (found == named_cmap_decoders_.end())
            found = named_cmap_decoders_
                        .emplace(*name, std::make_shared<const CmapDecoder>(cmap_decoder_for_name(*name)))
                        .first;
        decoder = found->second;
    } else if (const pdf::Stream* stream = resolved ? resolved->as_stream() : nullptr) {
        VANTLE_TRY(const StreamBytes* program, stream_bytes(*stream));
        // An embedded CMap builds its decoder from the stream's bytes, which are the stored bytes
        // when the filters failed.
        decoder = std::make_shared<const CmapDecoder>(cmap_decoder_for_program(program->bytes));
    } else {
        // An encoding that is neither a name nor a stream, or none at all, gets the unavailable
        // decoder rather than an error.
        decoder = std::make_shared<const CmapDecoder>(CmapDecoder::unavailable());
    }
    if (id) cmap_decoders_.emplace(*id, decoder);
    return decoder;
}

}  // namespace vantle::fonts::detail
