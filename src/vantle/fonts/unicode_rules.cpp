/*
 * Checks the Unicode mapping rules for every font in an inventory and appends failures to the
 * summary's lists. inspect_unicode_rules builds one Checker and runs rendered_mappings, values and
 * pua_actual_text, then filter_type3_exemptions, which must come last because it reads the lists
 * the first check filled. The three checks share the Checker's cache of parsed ToUnicode CMaps,
 * keyed by object id. FontResources supplies decoded stream bytes, encodings, Type 1 program facts
 * and the /CharSet memo. actual_text_mcid_coverage lists the (page, MCID) pairs covered by
 * /ActualText, and the Private Use Area check builds it only when a run needs it.
 */
#include "vantle/fonts/unicode_rules.hpp"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "vantle/encodings/font_encodings.hpp"
#include "vantle/fonts/to_unicode.hpp"
#include "vantle/pdf/resolve.hpp"

namespace vantle::fonts {
namespace {

using pdf::Dictionary;
using pdf::Object;
using encodings::PredefinedEncoding;

// fail prefixes each message with the font's description. filter_type3_exemptions matches failures
// by that exact text, so the same constant must be used for a failure and its exemption.
constexpr std::string_view kMissing = "does not define a ToUnicode CMap for rendered text";
constexpr std::string_view kUnresolved = "has an unresolved ToUnicode entry";
constexpr std::string_view kNotStream = "has a ToUnicode entry that is not a CMap stream";
constexpr std::string_view kMalformed = "has a malformed ToUnicode CMap";
constexpr std::string_view kUnmapped = "has rendered character codes missing from or invalid in its ToUnicode CMap";
constexpr std::string_view kReserved = "has a ToUnicode CMap value of U+0000, U+FEFF, or U+FFFE";
constexpr std::string_view kPua = "maps rendered text to the Unicode Private Use Area without enclosing /ActualText";

// Scans all 256 StandardEncoding codes on each call. With a CharSet of n names that costs up to
// 256·n lookups, which the /CharSet memo in exempt pays once per string.
bool is_standard_encoding_name(std::string_view name) {
    for (int code = 0; code < 256; ++code) {
        auto n = encodings::glyph_name(PredefinedEncoding::Standard, static_cast<std::uint8_t>(code));
        if (n && *n == name) return true;
    }
    return false;
}

// The built-in encoding of a Type 1 program: its own entries, else StandardEncoding when the
// program is based on it.
std::optional<std::string_view> builtin_glyph_name(const Type1Program& program, std::uint8_t code) {
    // The program's own "dup code /name put" entries take precedence. StandardEncoding fills in a
    // code only when the program declares it as its base, so a program without that declaration
    // and without the code yields no name.
    if (auto it = program.encoding.names.find(code); it != program.encoding.names.end()) return it->second;
    if (program.encoding.standard_base) return encodings::glyph_name(PredefinedEncoding::Standard, code);
    return std::nullopt;
}

// Holds references to the caller's input and summary, so both must outlive it. Create one per
// inspect_unicode_rules call.
class Checker {
public:
    Checker(const UnicodeRulesInput& in, FontEmbeddingSummary& summary)
        : document_(in.document), limits_(in.limits), inventory_(in.inventory), resources_(in.resources),
          summary_(summary) {}

    PdfResult<Unit> rendered_mappings();
    PdfResult<Unit> values();
    PdfResult<Unit> pua_actual_text();
    void filter_type3_exemptions();

private:
    // Every resolution follows references no deeper than max_reference_depth.
    std::size_t depth() const { return limits_.max_reference_depth; }
    PdfResult<const Object*> resolve(const Object* value) const {
        return pdf::resolve_optional(&document_, value, depth());
    }
    // Null when the font object does not resolve to a dictionary; every check skips such fonts.
    PdfResult<const Dictionary*> font_dictionary(const FontRecord& font) const {
        VANTLE_TRY(const Object* resolved, resolve(font.object.get()));
        return resolved ? resolved->as_dictionary() : nullptr;
    }
    void fail(RuleFailures& list, const FontRecord& font, std::string_view message) {
        list.emplace_back(font.description + " " + std::string(message), font.object_id);
    }

    PdfResult<std::shared_ptr<const UnicodeCmap>> unicode_cmap(const Object* entry, const pdf::Stream& stream);
    PdfResult<bool> exempt(const Dictionary& font, const FontRecord& record, const Type1Program* program);
    PdfResult<bool> type3_differences(const Dictionary& font) const;
    // The codes of some shown strings: through the CMap for Type 0, one byte each otherwise. None
    // when the Type 0 font has no /Encoding or a string matches no code space.
    PdfResult<std::optional<std::vector<std::string>>> codes(const Dictionary& font, const FontRecord& record,
                                                             std::string_view bytes);

    const pdf::Document& document_;
    const SafetyLimits& limits_;
    const FontInventory& inventory_;
    FontResources& resources_;
    FontEmbeddingSummary& summary_;
    // Parsed once per CMap object; a malformed one is remembered as none.
    std::map<PdfObjectId, std::shared_ptr<const UnicodeCmap>> cmaps_;
};

// Caches only when the entry is an indirect reference; a direct stream is parsed again on each
// call. A parse that yields nothing is cached as a null pointer, so later checks see the same
// malformed result without parsing again.
PdfResult<std::shared_ptr<const UnicodeCmap>> Checker::unicode_cmap(const Object* entry, const pdf::Stream& stream) {
    const std::optional<PdfObjectId> id = entry ? entry->as_reference() : std::nullopt;
    if (id) {
        if (auto it = cmaps_.find(*id); it != cmaps_.end()) return it->second;
    }
    VANTLE_TRY(std::string_view bytes, resources_.font_stream_bytes(stream));
    VANTLE_TRY(std::optional<UnicodeCmap> parsed, UnicodeCmap::parse(bytes, limits_.max_unicode_cmap_mappings));
    std::shared_ptr<const UnicodeCmap> out;
    if (parsed) out = std::make_shared<const UnicodeCmap>(std::move(*parsed));
    if (id) cmaps_.emplace(*id, out);
    return out;
}

// Decides whether a font needs no ToUnicode CMap. A Type 0 font qualifies only when its first
// descendant has Adobe GB1, CNS1, Japan1 or Korea1. Simple fonts qualify in three ways: a
// predefined non-Standard base with no Differences; for Type 1, a /CharSet whose names are all
// standard or all symbol names; or shown bytes whose resolved names are all symbol names.
PdfResult<bool> Checker::exempt(const Dictionary& font, const FontRecord& record, const Type1Program* program) {
    const std::string& subtype = record.subtype;
    if (subtype == "Type0") {
        VANTLE_TRY(const Object* descendants, resolve(font.get("DescendantFonts")));
        const pdf::Array* array = descendants ? descendants->as_array() : nullptr;
        if (!array || array->empty()) return false;
        VANTLE_TRY(const Object* first, resolve(array->front().get()));
        const Dictionary* descendant = first ? first->as_dictionary() : nullptr;
        if (!descendant) return false;
        VANTLE_TRY(std::optional<CidSystemInfo> info, resources_.cid_system_info(*descendant));
        if (!info || info->registry != "Adobe") return false;
        const std::string& o = info->ordering;
        return o == "GB1" || o == "CNS1" || o == "Japan1" || o == "Korea1";
    }
    const bool type1 = subtype == "Type1" || subtype == "MMType1";
    if (!type1 && subtype != "TrueType" && subtype != "Type3") return false;
    VANTLE_TRY(const encodings::SimpleFontEncoding* read_encoding, resources_.font_encoding(font));
    const encodings::SimpleFontEncoding& encoding = *read_encoding;
    // Example: /Encoding /WinAnsiEncoding with no Differences returns true. With no base at all,
    // or with any Differences, the check falls through.
    if (encoding.differences.empty() && encoding.base && *encoding.base != PredefinedEncoding::Standard) return true;
    if (!type1) return false;

    VANTLE_TRY(const Object* descriptor_object, resolve(font.get("FontDescriptor")));
    if (const Dictionary* descriptor = descriptor_object ? descriptor_object->as_dictionary() : nullptr) {
        VANTLE_TRY(const Object* value, resolve(descriptor->get("CharSet")));
        if (value && value->as_string()) {
            // Whether the /CharSet names only glyphs with known Unicode values: once per string,
            // however many fonts share its descriptor.
            GlyphMemo& memo = resources_.glyph_memo();
            // Keyed by the CharSet object's address. try_emplace stores false first, so the names
            // are read only when the key is new, and later fonts sharing the descriptor reuse the
            // verdict.
            auto [known, added] = memo.charset_exempts_unicode.try_emplace(value, false);
            if (added) {
                ++memo.readings;
                const std::set<std::string, std::less<>>& charset = memo_charset_names(memo, *value);
                // An empty name set never exempts. That includes a /CharSet that is not valid
                // UTF-8, which yields no names.
                known->second = !charset.empty() &&
                                (std::all_of(charset.begin(), charset.end(), is_standard_encoding_name) ||
                                 std::all_of(charset.begin(), charset.end(), [](const std::string& n) {
                                     return encodings::is_symbol_glyph_name(n);
                                 }));
            }
            if (known->second) return true;
        }
    }
    bool any = false;
    // Bytes with no name from either the font's encoding or the program's built-in encoding are
    // skipped. Any named non-symbol glyph rejects the font. If no byte resolves at all, the result
    // is false.
    for (std::uint8_t byte : record.unique_shown_bytes) {
        std::optional<std::string_view> name = encoding.glyph_name(byte);
        if (!name && program) name = builtin_glyph_name(*program, byte);
        if (!name) continue;
        if (!encodings::is_symbol_glyph_name(*name)) return false;
        any = true;
    }
    return any;
}

// A glyph name whose Unicode value is known without a ToUnicode CMap: a name of the predefined
// encodings or the Symbol font, or a "uniXXXX" / "uXXXX" name.
bool known_glyph_name(std::string_view name) {
    // Examples: "uni0041" and "uni00410042" pass (4 and 8 uppercase hex digits). "uni004" fails (3
    // digits), "u1F600" passes (5 digits), and lowercase "uni00e9" fails.
    if (encodings::is_adobe_glyph_name(name)) return true;
    auto upper_hex = [](std::string_view digits) {
        return !digits.empty() && std::all_of(digits.begin(), digits.end(), [](char c) {
            return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
        });
    };
    if (name.starts_with("uni")) {
        const std::string_view digits = name.substr(3);
        return digits.size() % 4 == 0 && upper_hex(digits);
    }
    if (name.starts_with("u")) {
        const std::string_view digits = name.substr(1);
        return digits.size() >= 4 && digits.size() <= 6 && upper_hex(digits);
    }
    return false;
}

// A Type 3 font lacking a ToUnicode CMap is excused by PDF/A-2 and -3 when its encoding is built
// from a /Differences array whose glyph names carry the text: every name must be one whose Unicode
// value is known (a font naming its glyphs /square or /g12 says nothing about its text).
PdfResult<bool> Checker::type3_differences(const Dictionary& font) const {
    // The font must resolve /Type /Font, and /Encoding must be a dictionary; a name such as
    // /WinAnsiEncoding returns false. Integers in /Differences are code positions and nulls are
    // skipped. Any other non-name element, or any unknown name, rejects the font, and an array
    // holding only integers gives false.
    VANTLE_TRY(const Object* type, resolve(font.get("Type")));
    if (!type || !type->name_is("Font")) return false;
    VANTLE_TRY(const Object* encoding, resolve(font.get("Encoding")));
    const Dictionary* dict = encoding ? encoding->as_dictionary() : nullptr;
    if (!dict) return false;
    VANTLE_TRY(const Object* differences, resolve(dict->get("Differences")));
    const pdf::Array* array = differences ? differences->as_array() : nullptr;
    if (!array) return false;
    bool named = false;
    for (const pdf::ObjectPtr& element : *array) {
        VANTLE_TRY(const Object* value, resolve(element.get()));
        if (!value || value->is_integer()) continue;
        const std::string* name = value->as_name();
        if (!name || !known_glyph_name(*name)) return false;
        named = true;
    }
    return named;
}

PdfResult<std::optional<std::vector<std::string>>> Checker::codes(const Dictionary& font, const FontRecord& record,
                                                                  std::string_view bytes) {
    using Out = std::optional<std::vector<std::string>>;
    // For simple fonts each byte is its own one-byte code, so "AB" gives {"A","B"}. For Type 0,
    // /Encoding is passed to cmap_decoder unresolved, as the entry stands.
    if (record.subtype != "Type0") {
        std::vector<std::string> out;
        out.reserve(bytes.size());
        for (char c : bytes) out.emplace_back(1, c);
        return Out(std::move(out));
    }
    const Object* encoding = font.get("Encoding");
    if (!encoding) return Out();
    VANTLE_TRY(std::shared_ptr<const CmapDecoder> decoder, resources_.cmap_decoder(encoding));
    return decoder->codes(bytes);
}

// Looks only at visible fonts that show bytes. Exempt fonts are skipped. Otherwise the first
// matching problem is recorded and the font is done: a missing entry, an unresolved entry, an
// entry that is not a stream, or a malformed CMap. A readable CMap is then checked for reserved
// values (both value lists) and for unmapped codes.
PdfResult<Unit> Checker::rendered_mappings() {
    for (const auto& [key, record] : inventory_.fonts) {
        if (!record.visible || record.shown_bytes.empty()) continue;
        VANTLE_TRY(const Dictionary* font, font_dictionary(record));
        if (!font) continue;
        const Type1Program* program = nullptr;
        // The Type 1 program is read only for Type1/MMType1 fonts with a /FontFile stream.
        // Otherwise program stays null, and exempt relies on the font's /Encoding alone.
        if (record.subtype == "Type1" || record.subtype == "MMType1") {
            VANTLE_TRY(const Object* descriptor_object, resolve(font->get("FontDescriptor")));
            if (const Dictionary* descriptor = descriptor_object ? descriptor_object->as_dictionary() : nullptr) {
                VANTLE_TRY(const Object* file, resolve(descriptor->get("FontFile")));
                if (const pdf::Stream* stream = file ? file->as_stream() : nullptr) {
                    VANTLE_TRY(program, resources_.type1_program(*stream));
                }
            }
        }
        VANTLE_TRY(bool is_exempt, exempt(*font, record, program));
        if (is_exempt) continue;

        const Object* entry = font->get("ToUnicode");
        if (!entry) {
            bool type3_flag = false;
            if (record.subtype == "Type3") {
                VANTLE_TRY(type3_flag, type3_differences(*font));
            }
            fail(summary_.invalid_unicode_mappings, record, kMissing);
            // A Type 3 font whose Differences names are all known is recorded in both lists.
            // filter_type3_exemptions later removes it from the PDF/A-2/3 copy only.
            if (type3_flag) fail(summary_.unicode_mapping_type3_exemptions, record, kMissing);
            continue;
        }
        VANTLE_TRY(const Object* resolved, resolve(entry));
        if (!resolved || resolved->is_null()) {
            fail(summary_.invalid_unicode_mappings, record, kUnresolved);
            continue;
        }
        const pdf::Stream* stream = resolved->as_stream();
        if (!stream) {
            fail(summary_.invalid_unicode_mappings, record, kNotStream);
            continue;
        }
        VANTLE_TRY(std::shared_ptr<const UnicodeCmap> cmap, unicode_cmap(entry, *stream));
        if (!cmap) {
            fail(summary_.invalid_unicode_mappings, record, kMalformed);
            continue;
        }
        if (cmap->has_reserved_values()) {
            fail(summary_.invalid_unicode_values, record, kReserved);
            fail(summary_.invalid_unicode_values_pdfua1, record, kReserved);
        }
        // Each distinct string on its own for Type 0 (a code never spans two strings); for simple
        // fonts every byte is a code, so the distinct bytes decide.
        bool unmapped = false;
        if (record.subtype == "Type0") {
            for (const std::string& shown : record.visible_strings) {
                VANTLE_TRY(std::optional<std::vector<std::string>> list, codes(*font, record, shown));
                if (!list) {
                    // This also discards findings from earlier strings, so a Type 0 font is
                    // reported only when every visible string decodes to codes.
                    unmapped = false;
                    break;  // the codes are unknown: nothing to check for this font
                }
                unmapped = unmapped || std::any_of(list->begin(), list->end(),
                                                   [&](const std::string& c) { return !cmap->contains(c); });
            }
        } else {
            for (std::uint8_t byte : record.unique_shown_bytes) {
                const char code = static_cast<char>(byte);
                // Once a miss is found, the || short-circuit stops further contains lookups.
                unmapped = unmapped || !cmap->contains(std::string_view(&code, 1));
            }
        }
        if (unmapped) fail(summary_.invalid_unicode_mappings, record, kUnmapped);
    }
    return Unit{};
}

// Covers exactly the fonts rendered_mappings skipped (invisible, or nothing shown). They get only
// the PDF/UA-1 reserved-value failure. A missing, non-stream or malformed ToUnicode is passed over
// silently here.
PdfResult<Unit> Checker::values() {
    for (const auto& [key, record] : inventory_.fonts) {
        if (record.visible && !record.shown_bytes.empty()) continue;
        VANTLE_TRY(const Dictionary* font, font_dictionary(record));
        if (!font) continue;
        const Object* entry = font->get("ToUnicode");
        VANTLE_TRY(const Object* resolved, resolve(entry));
        const pdf::Stream* stream = resolved ? resolved->as_stream() : nullptr;
        if (!stream) continue;
        VANTLE_TRY(std::shared_ptr<const UnicodeCmap> cmap, unicode_cmap(entry, *stream));
        if (cmap && cmap->has_reserved_values()) fail(summary_.invalid_unicode_values_pdfua1, record, kReserved);
    }
    return Unit{};
}

// Considers every font with text runs, whatever its visibility. A run is skipped when it has its
// own /ActualText or when a structure element covers its (page, MCID). Each font is reported at
// most once.
PdfResult<Unit> Checker::pua_actual_text() {
    std::optional<ActualTextCoverage> coverage;  // built when a run first needs it
    for (const auto& [key, record] : inventory_.fonts) {
        if (record.text_runs.empty()) continue;
        VANTLE_TRY(const Dictionary* font, font_dictionary(record));
        if (!font) continue;
        const Object* entry = font->get("ToUnicode");
        VANTLE_TRY(const Object* resolved, resolve(entry));
        const pdf::Stream* stream = resolved ? resolved->as_stream() : nullptr;
        if (!stream) continue;
        VANTLE_TRY(std::shared_ptr<const UnicodeCmap> cmap, unicode_cmap(entry, *stream));
        if (!cmap) continue;
        // The walk keeps a run per page and marked content; the same bytes need checking once.
        std::set<std::string_view> checked;
        for (const content::FontTextRun& run : record.text_runs) {
            if (run.actual_text_present) continue;
            if (run.page_object_id && run.marked_content_id) {
                // Built at most once for the whole pass, by the first run that has both a page and
                // an MCID, and then shared across fonts.
                if (!coverage) coverage = actual_text_mcid_coverage(document_, depth());
                if (coverage->contains({*run.page_object_id, *run.marked_content_id})) continue;
            }
            // The views point into record.text_runs, which the inventory keeps alive for the loop.
            if (!checked.insert(run.shown_bytes).second) continue;
            if (!cmap->has_pua_values()) {
                // No code maps into the Private Use Area, so no run fails; what reading the codes
                // could still give is the error of a Type 0 font's CMap, fetched once here.
                if (record.subtype == "Type0") {
                    if (const Object* encoding = font->get("Encoding"))
                        VANTLE_CHECK(resources_.cmap_decoder(encoding));
                }
                // has_pua_values describes the whole CMap, so the first run that reaches this
                // point ends the font's loop.
                break;
            }
            VANTLE_TRY(std::optional<std::vector<std::string>> list, codes(*font, record, run.shown_bytes));
            if (!list) continue;
            if (std::any_of(list->begin(), list->end(), [&](const std::string& c) { return cmap->maps_pua(c); })) {
                fail(summary_.unicode_pua_without_actual_text, record, kPua);
                break;
            }
        }
    }
    return Unit{};
}

// PDF/A-2 and -3 accept a Type 3 font whose /Differences glyph names carry its text.
void Checker::filter_type3_exemptions() {
    // The views point into the exemptions list, which is only read here, so they stay valid while
    // the PDF/A-2/3 list is filled. Example: a Type 3 font recorded with kMissing in both lists is
    // left out of the copy, while its other failures and all other fonts' failures are copied.
    std::set<std::pair<std::string_view, std::optional<PdfObjectId>>> exempted;
    for (const RuleFailure& e : summary_.unicode_mapping_type3_exemptions) exempted.emplace(e.description, e.object_id);
    for (const RuleFailure& f : summary_.invalid_unicode_mappings)
        if (!exempted.contains({f.description, f.object_id})) summary_.invalid_unicode_mappings_pdfa23.push_back(f);
}

}  // namespace

// Scans every object in the document, not only those reachable from a structure tree. The element
// needs /Type /StructElem, a string /ActualText, a /Pg reference and a /K.
ActualTextCoverage actual_text_mcid_coverage(const pdf::Document& document, std::size_t max_depth) {
    ActualTextCoverage out;
    for (const PdfObjectId& id : document.object_ids()) {
        const Object* object = document.object(id);
        const Dictionary* element = object ? object->as_dictionary() : nullptr;
        if (!element) continue;
        // Entries as written: a /Type or /ActualText given by reference does not count.
        const Object* type = element->get("Type");
        const Object* actual_text = element->get("ActualText");
        const Object* page = element->get("Pg");
        const Object* kids = element->get("K");
        if (!type || !type->name_is("StructElem") || !actual_text || !actual_text->is_string() || !page ||
            !page->as_reference() || !kids)
            continue;
        const PdfObjectId page_id = *page->as_reference();
        // Marked-content ids of /K: integers, arrays of them at any depth (bounded), and marked-
        // content reference dictionaries; child elements by reference are not followed.
        std::vector<std::pair<const Object*, std::size_t>> stack{{kids, 0}};
        while (!stack.empty()) {
            auto [node, level] = stack.back();
            stack.pop_back();
            // A bare integer /K counts whatever the depth limit. An array at level max_depth or
            // deeper is dropped, so with max_depth 0 even the top array of /K is skipped.
            if (auto mcid = node->as_integer()) {
                out.emplace(page_id, *mcid);
            } else if (const pdf::Array* array = node->as_array()) {
                if (level >= max_depth) continue;
                // Pushed in reverse so elements pop in array order; the result is a set, so the
                // order does not change it.
                for (auto it = array->rbegin(); it != array->rend(); ++it) stack.emplace_back(it->get(), level + 1);
            } else if (const Dictionary* dict = node->as_dictionary()) {
                const Object* mcid = dict->get("MCID");
                if (mcid && mcid->as_integer()) out.emplace(page_id, *mcid->as_integer());
            }
        }
    }
    return out;
}

// values runs after rendered_mappings and reuses its cached CMaps. filter_type3_exemptions must
// follow rendered_mappings, whose lists it reads. An error from any check returns at once, so
// later checks do not run.
PdfResult<Unit> inspect_unicode_rules(const UnicodeRulesInput& input, FontEmbeddingSummary& summary) {
    Checker checker(input, summary);
    VANTLE_CHECK(checker.rendered_mappings());
    VANTLE_CHECK(checker.values());
    VANTLE_CHECK(checker.pua_actual_text());
    checker.filter_type3_exemptions();
    return Unit{};
}

}  // namespace vantle::fonts
