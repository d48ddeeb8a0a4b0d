// The font-dictionary, embedding, TrueType-encoding, /CIDToGIDMap and Type 0 CMap rules of one font,
// and the encodings they read.
#include "vantle/fonts/scanner.hpp"

namespace vantle::fonts::detail {

using pdf::Dictionary;
using pdf::Object;
using pdf::ObjectPtr;
using pdf::ResourceKey;

// The cmap encoding records of a descriptor's FontFile2 program, when the font reader opens it.
// Read once per program (and font of a collection), whatever the number of fonts embedding it.
PdfResult<std::optional<Scanner::CmapSummary>> Scanner::truetype_cmap_summary(const Dictionary& font,
                                                                              const Dictionary& descriptor) {
    // The summary is empty when the descriptor has no FontFile2 stream or the font reader refuses
    // it. No cmap check is then made.
    VANTLE_TRY(const Object* file, entry(descriptor, "FontFile2"));
    const pdf::Stream* stream = file ? file->as_stream() : nullptr;
    if (!stream) return std::optional<CmapSummary>();
    VANTLE_TRY(const bool accepted, sfnt_accepted(*stream));
    if (!accepted) return std::optional<CmapSummary>();
    // A font in a collection is picked by its PostScript name, with any subset tag removed.
    VANTLE_TRY(const std::string name, postscript_name(font));
    VANTLE_TRY(const RawTrueType* program, truetype_program(*stream, name));
    if (!program || !program->cmap) return std::optional<CmapSummary>();
    // The three values are the number of cmap encoding records and whether a (3,0) Microsoft
    // Symbol or a (3,1) Microsoft Unicode subtable is present.
    return std::optional<CmapSummary>(CmapSummary{program->cmap_records.size(), program->has_cmap_3_0,
                                                  program->has_cmap_3_1});
}

PdfResult<const encodings::SimpleFontEncoding*> Scanner::font_encoding(const Dictionary& font) {
    VANTLE_TRY(const Object* encoding, entry(font, "Encoding"));
    // Every font without /Encoding shares the one no_encoding_ value.
    if (!encoding) return &no_encoding_;
    // The cache key is the address of the /Encoding object, so fonts resolving to the same object
    // share one reading. shared_readings_ counts only fresh reads.
    if (auto it = encodings_.find(encoding); it != encodings_.end()) return &it->second;
    ++shared_readings_;
    VANTLE_TRY(encodings::SimpleFontEncoding read, encodings::simple_font_encoding(&document_, font, depth()));
    return &encodings_.emplace(encoding, std::move(read)).first->second;
}

PdfResult<TrueTypeEncodingFacts> Scanner::truetype_encoding(const Dictionary& font) {
    TrueTypeEncodingFacts out;
    VANTLE_TRY(const Object* encoding, entry(font, "Encoding"));
    // An absent /Encoding leaves the name empty, which the non-symbolic check treats as
    // non-standard.
    if (!encoding) return out;
    if (const std::string* name = encoding->as_name()) {
        out.name = *name;
        return out;
    }
    const Dictionary* dict = encoding->as_dictionary();
    // Any form other than a name or a dictionary also leaves every fact at its default.
    if (!dict) return out;
    // For a dictionary, the name comes from /BaseEncoding. A dictionary without /BaseEncoding
    // therefore has no name.
    VANTLE_TRY(out.name, entry_name(*dict, "BaseEncoding"));
    VANTLE_TRY(const Object* differences, entry(*dict, "Differences"));
    // A null /Differences counts as absent.
    out.has_differences = differences && !differences->is_null();
    VANTLE_TRY(out.differences_compliant, differences_are_unicode_compliant(font, *dict));
    return out;
}

// Differences whose every name is in the Adobe Glyph List, in a font whose program can reach them
// through a Microsoft Unicode cmap.
PdfResult<bool> Scanner::differences_are_unicode_compliant(const Dictionary& font, const Dictionary& encoding) {
    VANTLE_TRY(const Object* differences, entry(encoding, "Differences"));
    // With no Differences there is nothing to check, so the encoding counts as compliant.
    if (!differences || differences->is_null()) return true;
    // The names are read once per /Encoding dictionary, however many fonts share it.
    auto [known, added] = differences_named_.try_emplace(&encoding, false);
    if (added) {
        ++shared_readings_;
        const pdf::Array* array = differences->as_array();
        bool named = false;
        // A non-array /Differences is never compliant. The loop stops at the first name outside
        // the Adobe Glyph List.
        bool adobe = array != nullptr;
        for (std::size_t i = 0; adobe && i < array->size(); ++i) {
            const ObjectPtr& element = (*array)[i];
            // Integers are the start codes of each run, so only names are judged.
            if (element->is_integer()) continue;
            VANTLE_TRY(const Object* value, resolve(element.get()));
            const std::string* name = value ? value->as_name() : nullptr;
            adobe = name && encodings::is_adobe_glyph_name(*name);
            named = true;
        }
        // named requires at least one glyph name. An array such as [32 /space /foo] fails on /foo,
        // and [32] alone fails for having no names.
        known->second = adobe && named;
    }
    if (!known->second) return false;
    VANTLE_TRY(const Dictionary* descriptor, entry_dictionary(font, "FontDescriptor"));
    // Without a descriptor or a FontFile2 program there is no cmap to check, so the names alone
    // decide.
    if (!descriptor) return true;
    VANTLE_TRY(const Object* file, entry(*descriptor, "FontFile2"));
    const pdf::Stream* stream = file ? file->as_stream() : nullptr;
    if (!stream) return true;
    VANTLE_TRY(const std::string name, postscript_name(font));
    VANTLE_TRY(const RawTrueType* program, truetype_program(*stream, name));
    // The names must be reachable through a (3,1) Microsoft Unicode cmap, so a program lacking one
    // fails.
    return program && program->cmap && program->has_cmap_3_1;
}

PdfResult<Unit> Scanner::inspect_truetype_font(const Dictionary& font, const FontRecord& record) {
    VANTLE_TRY(const Dictionary* descriptor, entry_dictionary(font, "FontDescriptor"));
    bool symbolic = false;
    if (descriptor) {
        VANTLE_TRY(std::optional<std::int64_t> flags, entry_integer(*descriptor, "Flags"));
        // Value 4 is the Symbolic flag of /Flags. A missing descriptor or /Flags means
        // non-symbolic.
        symbolic = flags && (*flags & 4) != 0;
    }
    VANTLE_TRY(TrueTypeEncodingFacts encoding, truetype_encoding(font));
    if (symbolic) {
        // encoding.name is set by a bare name or by /BaseEncoding, so an encoding dictionary
        // without /BaseEncoding does not trip this check.
        if (encoding.name) fail(summary.invalid_symbolic_truetype_encodings, record, "is symbolic but specifies an /Encoding");
        // symbolic can only be true when a descriptor was found, so the dereference here is safe.
        VANTLE_TRY(std::optional<CmapSummary> cmaps, truetype_cmap_summary(font, *descriptor));
        // A symbolic program must have exactly one cmap subtable. With two of them, the first list
        // always fails, and the PDF/A-2 list fails only when neither is (3,0).
        if (cmaps && cmaps->records != 1) {
            const std::string message = "is symbolic but its embedded TrueType program contains " +
                                        std::to_string(cmaps->records) + " cmap subtables";
            fail(summary.invalid_symbolic_truetype_cmaps, record, message);
            if (!cmaps->has_3_0) fail(summary.invalid_symbolic_truetype_cmaps_pdfa2, record, message);
        }
        // Symbolic fonts skip every non-symbolic rule below.
        return Unit{};
    }
    VANTLE_TRY(const bool embedded, font_is_embedded(font));
    std::optional<CmapSummary> cmaps;
    if (descriptor) {
        VANTLE_TRY(cmaps, truetype_cmap_summary(font, *descriptor));
    }
    // A (3,0) subtable needs another beside it, while without (3,0) any one subtable suffices. A
    // lone (3,0) gives 1 < 2 and fails, while a lone (3,1) passes.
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
    // An absent name compares unequal to both strings, so a missing encoding is non-standard.
    const bool standard = encoding.name == "WinAnsiEncoding" || encoding.name == "MacRomanEncoding";
    // A non-standard encoding fails all three lists at once and ends the checks.
    if (!standard) {
        fail(summary.invalid_nonsymbolic_truetype_encodings, record, kLacks);
        fail(summary.invalid_nonsymbolic_truetype_encodings_pdfa2, record, kLacks);
        fail(summary.invalid_nonsymbolic_truetype_encodings_pdfua1, record, kUnicode);
        return Unit{};
    }
    // Any Differences fails the first list. The PDF/A-2 and PDF/UA lists fail only when the names
    // or the program's (3,1) cmap do not hold.
    if (encoding.has_differences) {
        fail(summary.invalid_nonsymbolic_truetype_encodings, record, kLacks);
        if (!encoding.differences_compliant) {
            fail(summary.invalid_nonsymbolic_truetype_encodings_pdfa2, record, kLacks);
            fail(summary.invalid_nonsymbolic_truetype_encodings_pdfua1, record, kUnicode);
            return Unit{};
        }
    }
    // An embedded program whose cmaps could not be read counts as lacking (3,1) for PDF/UA.
    if (embedded && (!cmaps || !cmaps->has_3_1))
        fail(summary.invalid_nonsymbolic_truetype_encodings_pdfua1, record, kUnicode);
    return Unit{};
}

// An embedded Type 2 CIDFont maps CIDs to glyphs only through a /CIDToGIDMap.
PdfResult<Unit> Scanner::inspect_cid_to_gid_map(const Dictionary& font, const FontRecord& record, std::int64_t mode) {
    // Only the first descendant is checked, matching inspect_type0 and record_font.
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
    // The name Identity or any stream is accepted. A missing entry or any other name fails.
    const bool valid = map && ((map->as_name() && *map->as_name() == "Identity") || map->as_stream());
    if (valid) return Unit{};
    constexpr std::string_view message = "has a used Type 2 CIDFont descendant without a valid /CIDToGIDMap";
    // The PDF/A-2 list fails for any mode. The other list skips text drawn in mode 3, which is
    // invisible.
    fail(summary.invalid_cid_to_gid_maps_pdfa2, record, message);
    if (mode != 3) fail(summary.invalid_cid_to_gid_maps, record, message);
    return Unit{};
}

PdfResult<bool> Scanner::font_is_embedded(const Dictionary& font) {
    VANTLE_TRY(const Dictionary* descriptor, entry_dictionary(font, "FontDescriptor"));
    if (!descriptor) return false;
    // The font counts as embedded as soon as any file key holds a program that valid_font_program
    // accepts.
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
    // A missing /Type fails too, since an empty optional is not equal to "Font".
    if (type != "Font") fail(summary.invalid_types, record, "has a missing or invalid /Type instead of /Font");
    VANTLE_TRY(std::optional<std::string> base_font, entry_name(font, "BaseFont"));
    // Type 3 fonts are exempt from /BaseFont.
    if (subtype != "Type3" && !base_font)
        fail(summary.invalid_base_fonts, record, "has a missing or invalid /BaseFont");

    const bool simple_type1 = subtype == "Type1" || subtype == "MMType1";
    // Widths are required of Type 3 and TrueType fonts, and of Type 1 fonts outside the standard
    // 14.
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
        // The span is only trusted when the subtraction does not overflow and span + 1 cannot
        // overflow. For example, FirstChar 32 and LastChar 126 give a span of 94, so /Widths must
        // hold 95 entries.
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
        // A font file without /Subtype is not judged here. Bare CFF subtypes are accepted.
        if (!file_subtype) continue;
        if (*file_subtype == "Type1C" || *file_subtype == "CIDFontType0C") continue;
        const std::string message = "uses unsupported embedded font subtype /" + utf8_lossy(*file_subtype);
        fail(summary.invalid_font_file_subtypes, record, message);
        // OpenType fails only the first list, while other subtypes fail both.
        if (*file_subtype != "OpenType") fail(summary.invalid_font_file_subtypes_pdfa2, record, message);
        // Only the first offending file is reported for each font.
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
    // /Supplement may be missing, but without /Registry or /Ordering no system info is returned.
    if (!registry || !ordering) return std::optional<CidSystemInfo>();
    return std::optional<CidSystemInfo>(CidSystemInfo{*registry, *ordering, supplement});
}

void Scanner::record_type0_system_info(const FontRecord& record, const std::optional<CidSystemInfo>& font_info,
                                       const std::optional<CidSystemInfo>& cmap_info) {
    // Missing information on either side counts as a different collection.
    const bool same_collection =
        font_info && cmap_info && font_info->registry == cmap_info->registry && font_info->ordering == cmap_info->ordering;
    if (!same_collection)
        fail(summary.incompatible_type0_system_info, record,
             "has incompatible CIDSystemInfo Registry or Ordering values in its CIDFont and CMap");
    // The PDF/A-2 and PDF/UA lists also need the CMap's supplement to be at least the font's. Font
    // 2 with CMap 1 fails those two lists but not the first one.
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
    // A /UseCMap given as a dictionary or stream is named by its /CMapName.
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
    // Without an /Encoding key, no CMap rule applies to the font.
    if (!pdf::contains_key(font, "Encoding")) return Unit{};
    VANTLE_TRY(const Object* encoding, entry(font, "Encoding"));
    const std::string* name = encoding ? encoding->as_name() : nullptr;
    // The Identity CMaps are exempt from every rule below.
    if (name && (*name == "Identity-H" || *name == "Identity-V")) return Unit{};

    if (const pdf::Stream* stream = encoding ? encoding->as_stream() : nullptr) {
        VANTLE_TRY(std::optional<std::string> cmap_name, entry_name(stream->dict, "CMapName"));
        // An embedded stream that calls itself Identity is exempt as well.
        if (cmap_name == "Identity-H" || cmap_name == "Identity-V") return Unit{};
        // System info is compared only when a descendant dictionary exists.
        if (descendant) {
            VANTLE_TRY(std::optional<CidSystemInfo> font_info, cid_system_info(*descendant));
            VANTLE_TRY(std::optional<CidSystemInfo> cmap_info, cid_system_info(stream->dict));
            record_type0_system_info(record, font_info, cmap_info);
        }
        VANTLE_TRY(std::optional<std::int64_t> dict_wmode_entry, entry_integer(stream->dict, "WMode"));
        const std::int64_t dict_wmode = dict_wmode_entry.value_or(0);
        VANTLE_TRY(const CmapFacts* facts, cmap_facts(*stream));

        VANTLE_TRY(std::optional<std::string> reference, cmap_reference_name(stream->dict));
        // The reference may come from the dictionary's /UseCMap or from a usecmap in the program.
        // Either one outside the predefined set fails.
        const bool used_outside = facts->usecmap && !is_pdfa_2_3_predefined_cmap(*facts->usecmap);
        if ((reference && !is_pdfa_2_3_predefined_cmap(*reference)) || used_outside)
            fail(summary.invalid_cmap_references, record,
                 "references a CMap outside the ISO 32000-1:2008 Table 118 predefined CMap set");
        if (facts->maximal_cid && *facts->maximal_cid > 65535)
            fail(summary.invalid_cmap_cids, record, "uses an embedded CMap with a CID greater than 65,535");
        const std::int64_t program_wmode = facts->wmode;
        // Both WMode values default to 0 when absent, so only an explicit mismatch is reported.
        if (program_wmode != dict_wmode)
            fail(summary.invalid_cmap_wmodes, record,
                 "has embedded CMap WMode " + std::to_string(program_wmode) + " but dictionary /WMode " +
                     std::to_string(dict_wmode));
        return Unit{};
    }

    constexpr std::string_view message = "uses a non-Identity CMap that is not embedded";
    // Any encoding that is not a stream lands here, non-names included. Only a name in the
    // predefined set goes to the unembedded-predefined list.
    if (name && is_pdfa_2_3_predefined_cmap(*name))
        fail(summary.unembedded_predefined_cmaps, record, message);
    else
        fail(summary.unembedded_cmaps, record, message);
    if (name && descendant && predefined_cmaps::contains(*name)) {
        auto it = predefined_info_.find(*name);
        // The bundled resource's system info is cached per name, an empty result included.
        if (it == predefined_info_.end()) {
            std::optional<std::string> resource = predefined_cmaps::get(*name);
            it = predefined_info_.emplace(*name, resource ? cmap_bytes_system_info(*resource) : std::nullopt).first;
        }
        VANTLE_TRY(std::optional<CidSystemInfo> font_info, cid_system_info(*descendant));
        // An unreadable resource gives empty CMap info, which fails every compatibility list.
        record_type0_system_info(record, font_info, it->second);
    }
    return Unit{};
}

}  // namespace vantle::fonts::detail
