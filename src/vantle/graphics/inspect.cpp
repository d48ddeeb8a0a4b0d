/*
 * Checks graphics-state resources for the findings the graphics rows report: transparency groups,
 * blend modes, alpha, transfer functions, halftones and rendering intents. Inspector::run first
 * copies the invalid rendering intents the content analysis found, then examines each used
 * ExtGState once per resource key, each invoked XObject, each page's /Group, and finally every
 * indirect dictionary for halftone keys. All findings go into one GraphicsSummary; halftones
 * reached from used graphics states are examined once per object, and their cached findings are
 * added again under each graphics state's id.
 */
#include "vantle/graphics/inspect.hpp"

#include <charconv>
#include <cmath>
#include <map>
#include <optional>
#include <set>
#include <string_view>

#include "vantle/content/tokenizer.hpp"
#include "vantle/core/utf8.hpp"

namespace vantle::graphics {

// Prints the value as the shortest fixed-notation float, so 0.3 reads "0.3" rather than a long
// double expansion; if formatting fails, the double's std::to_string form is used.
std::string alpha_text(double value) {
    char buf[64];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, static_cast<float>(value), std::chars_format::fixed);
    if (ec != std::errc{}) return std::to_string(value);
    return std::string(buf, end);
}

namespace {

using pdf::Dictionary;
using pdf::Object;

// The names blend_modes_pdfa2 accepts; any other name is reported there.
bool is_pdfa2_blend_mode(std::string_view mode) {
    static constexpr std::string_view kModes[] = {
        "Normal",    "Compatible", "Multiply",  "Screen",     "Overlay",    "Darken",
        "Lighten",   "ColorDodge", "ColorBurn", "HardLight",  "SoftLight",  "Difference",
        "Exclusion", "Hue",        "Saturation", "Color",     "Luminosity",
    };
    for (std::string_view m : kModes)
        if (m == mode) return true;
    return false;
}

// The four process colorants of a type 5 halftone; any other key is treated as a spot colorant.
bool is_process_colorant(std::string_view name) {
    return name == "Cyan" || name == "Magenta" || name == "Yellow" || name == "Black";
}

// The halftone findings of one halftone object, without an object id: each list holds at most two
// entries, its first finding and, when there are more, one entry standing for the rest (with the
// first description that differs from the first, so that aggregation sees the same message, the
// same count and the same uniformity as the full list would give). A type 5 halftone named by
// many graphics states is then examined once, and each use adds a bounded number of entries.
struct HalftoneFindings {
    RuleFailures types;
    RuleFailures names;
    RuleFailures transfer_functions;
};

// Keeps at most two entries: the third and later calls only bump the second entry's repeats and,
// while that entry still reads like the first, replace its text with the first differing
// description. Adding "A", "A", "B" leaves ["A", "B"] with the second entry's repeats one higher.
void add_compact(RuleFailures& list, std::string description) {
    if (list.empty()) {
        list.emplace_back(std::move(description));
        return;
    }
    if (list.size() == 1) {
        list.emplace_back(std::move(description));
        return;
    }
    RuleFailure& rest = list[1];
    rest.repeats += 1;
    if (rest.description == list[0].description && description != list[0].description)
        rest.description = std::move(description);
}

// Holds one run's summary and halftone cache; run calls the passes in order and then moves the
// summary out.
class Inspector {
public:
    explicit Inspector(const InspectInput& in)
        : in_(in), doc_(in.document), max_depth_(in.limits.max_reference_depth) {}

    PdfResult<GraphicsSummary> run() {
        // Intents found while reading content streams come first, labelled with the context the
        // content analysis recorded.
        for (const auto& [intent, context] : in_.content.invalid_rendering_intents)
            out_.rendering_intents.emplace_back("content in " + context + " uses rendering intent /" +
                                                utf8_lossy(intent));
        VANTLE_CHECK(extgstates());
        VANTLE_CHECK(xobjects());
        VANTLE_CHECK(pages());
        VANTLE_CHECK(dictionaries());
        return std::move(out_);
    }

private:
    const InspectInput& in_;
    const pdf::Document& doc_;
    std::size_t max_depth_;
    GraphicsSummary out_;
    std::map<const Object*, HalftoneFindings> halftones_;

    // Resolves the entry, returning null when the key is absent.
    PdfResult<const Object*> entry(const Dictionary& d, std::string_view key) {
        const Object* v = d.get(key);
        if (!v) return nullptr;
        return pdf::resolve_optional(&doc_, v, max_depth_);
    }

    // Present and not Null; a reference to nothing is Null.
    PdfResult<bool> present(const Dictionary& d, std::string_view key) {
        VANTLE_TRY(const Object* v, entry(d, key));
        return v && !v->is_null();
    }

    PdfResult<Unit> extgstates() {
        std::set<pdf::ResourceKey> examined;
        for (const content::ExtGStateUse& use : in_.content.extgstates) {
            // Uses without a dictionary are skipped, and a resource key already examined is not
            // examined again, so a graphics state named in many places yields one set of findings.
            if (!use.dictionary || !examined.insert(use.key).second) continue;
            const Dictionary* d = use.dictionary->dictionary_of();
            if (!d) continue;
            std::optional<PdfObjectId> id;
            // Only indirect resource keys carry an object id; direct dictionaries report none.
            if (use.key.is_indirect()) id = std::get<PdfObjectId>(use.key.key);
            VANTLE_CHECK(extgstate(*d, id));
        }
        return Unit{};
    }

    PdfResult<Unit> extgstate(const Dictionary& d, std::optional<PdfObjectId> id) {
        VANTLE_TRY(bool htp, present(d, "HTP"));
        if (htp) out_.extgstate_htp.emplace_back("a used ExtGState dictionary contains /HTP", id);
        VANTLE_TRY(bool tr, present(d, "TR"));
        if (tr) out_.transfer_functions.emplace_back("used ExtGState dictionary contains /TR", id);
        VANTLE_TRY(const Object* tr2, entry(d, "TR2"));
        // /TR2 may be absent, null or /Default; any other value, such as a function, is reported.
        if (tr2 && !tr2->is_null() && !tr2->name_is("Default"))
            out_.transfer_functions_2.emplace_back("used ExtGState dictionary has /TR2 other than /Default", id);
        VANTLE_TRY(const Object* smask, entry(d, "SMask"));
        if (smask && !smask->is_null() && !smask->name_is("None"))
            out_.extgstate_soft_masks.emplace_back("used ExtGState dictionary has /SMask other than /None", id);
        VANTLE_TRY(const Object* bm, entry(d, "BM"));
        // A /BM that is not a name, such as an array of modes, is not checked.
        if (const std::string* mode = bm ? bm->as_name() : nullptr) {
            if (*mode != "Normal" && *mode != "Compatible")
                out_.blend_modes.emplace_back(
                    "used ExtGState dictionary has /BM /" + utf8_lossy(*mode) + " outside PDF/A-1's allowed set", id);
            if (!is_pdfa2_blend_mode(*mode))
                out_.blend_modes_pdfa2.emplace_back(
                    "used ExtGState dictionary has unsupported blend mode /" + utf8_lossy(*mode), id);
        }
        VANTLE_CHECK(alpha(d, "CA", "stroke", out_.stroke_alpha, id));
        VANTLE_CHECK(alpha(d, "ca", "fill", out_.fill_alpha, id));
        VANTLE_CHECK(rendering_intent(d, "used ExtGState", id));
        VANTLE_TRY(const Object* ht, entry(d, "HT"));
        // Only a halftone that resolves to a dictionary or stream is examined; a name halftone is
        // not.
        if (ht && ht->dictionary_of()) VANTLE_CHECK(halftone(*ht, id));
        return Unit{};
    }

    PdfResult<Unit> alpha(const Dictionary& d, std::string_view key, std::string_view label, RuleFailures& list,
                          std::optional<PdfObjectId> id) {
        VANTLE_TRY(const Object* v, entry(d, key));
        const std::optional<double> value = v ? v->as_number() : std::nullopt;
        // Values within 1e-6 of 1 pass, e.g. 0.9999995; the negated comparison also lets NaN pass,
        // and a non-number is not checked.
        if (!value || !(std::fabs(*value - 1.0) >= 0.000001)) return Unit{};
        list.emplace_back("used ExtGState dictionary has " + std::string(label) + " alpha " + alpha_text(*value) +
                              " instead of 1",
                          id);
        return Unit{};
    }

    // /RI when the dictionary has it, else /Intent.
    PdfResult<Unit> rendering_intent(const Dictionary& d, std::string_view label, std::optional<PdfObjectId> id) {
        // When /RI is present /Intent is not consulted, even if /RI is not a name.
        VANTLE_TRY(const Object* v, entry(d, d.has("RI") ? "RI" : "Intent"));
        const std::string* intent = v ? v->as_name() : nullptr;
        if (!intent || content::is_standard_rendering_intent(*intent)) return Unit{};
        out_.rendering_intents.emplace_back(std::string(label) + " uses rendering intent /" + utf8_lossy(*intent), id);
        return Unit{};
    }

    PdfResult<Unit> group(const Dictionary& d, std::string_view label, std::optional<PdfObjectId> id) {
        VANTLE_TRY(bool transparency, transparency_group(d));
        if (transparency) out_.transparency_groups.emplace_back(std::string(label) + " contains a transparency group", id);
        return Unit{};
    }

    // The /Group of a form or page, when it is a transparency group.
    PdfResult<const Dictionary*> transparency_group_dictionary(const Dictionary& d) {
        VANTLE_TRY(const Object* g, entry(d, "Group"));
        // Only a dictionary /Group whose /S is /Transparency counts.
        const Dictionary* group = g ? g->as_dictionary() : nullptr;
        if (!group) return nullptr;
        VANTLE_TRY(const Object* s, entry(*group, "S"));
        if (!s || !s->name_is("Transparency")) return nullptr;
        return group;
    }

    PdfResult<bool> transparency_group(const Dictionary& d) {
        VANTLE_TRY(const Dictionary* group, transparency_group_dictionary(d));
        return group != nullptr;
    }

    PdfResult<Unit> xobjects() {
        for (const auto& [key, use] : in_.content.xobjects) {
            const Dictionary* d = use.object ? use.object->dictionary_of() : nullptr;
            if (!d) continue;
            std::optional<PdfObjectId> id;
            if (key.is_indirect()) id = std::get<PdfObjectId>(key.key);
            VANTLE_TRY(bool smask, present(*d, "SMask"));
            if (smask) out_.xobject_soft_masks.emplace_back("invoked XObject dictionary contains /SMask", id);
            VANTLE_TRY(const Object* subtype, entry(*d, "Subtype"));
            const bool form = subtype && subtype->name_is("Form");
            const bool image = subtype && subtype->name_is("Image");
            // Forms are checked for a transparency group, and so is any XObject used as an
            // appearance whatever its subtype; images are checked for rendering intent only when
            // painted or used as an alternate or soft mask.
            if (form || use.appearance) VANTLE_CHECK(group(*d, "invoked Form", id));
            if (image && (use.painted || use.alternate || use.soft_mask))
                VANTLE_CHECK(rendering_intent(*d, "invoked image", id));
        }
        return Unit{};
    }

    PdfResult<Unit> pages() {
        // Page numbers start at 1 and also count pages whose dictionary cannot be found, keeping
        // them aligned with the numbers in pages_with_transparency.
        std::uint32_t number = 0;
        for (const pdf::PageEntry& entry : in_.pages) {
            ++number;
            const Dictionary* page = pdf::page_dictionary(doc_, entry, max_depth_);
            if (!page) continue;
            const std::optional<PdfObjectId> id = entry.id();
            VANTLE_TRY(const Dictionary* group, transparency_group_dictionary(*page));
            if (group) out_.transparency_groups.emplace_back("page contains a transparency group", id);
            // A page whose content uses transparency needs a transparency /Group holding /CS: such
            // a page with no /Group is reported, as is one whose group lacks /CS.
            if (in_.content.pages_with_transparency.count(number) && !(group && pdf::contains_key(*group, "CS")))
                out_.pages_with_transparency_missing_cs.emplace_back(
                    "page contains transparency without a /Group /CS blending colour space", id);
        }
        return Unit{};
    }

    // Every indirect dictionary, used or not: halftone keys are forbidden wherever they stand.
    PdfResult<Unit> dictionaries() {
        // Every indirect dictionary is scanned whether or not any content uses it, so /HTP in a
        // used indirect graphics state is reported both here and by extgstate.
        for (PdfObjectId id : doc_.object_ids()) {
            const Object* object = doc_.object(id);
            const Dictionary* d = object ? object->as_dictionary() : nullptr;
            if (!d) continue;
            VANTLE_TRY(bool htp, present(*d, "HTP"));
            if (htp) out_.extgstate_htp.emplace_back("an ExtGState dictionary contains /HTP", id);
            // Type and name are reported here per object without compaction; an indirect halftone
            // used by a graphics state is thus reported here under its own id and through halftone
            // under the graphics state's id.
            VANTLE_CHECK(halftone_type_and_name(*d, id));
        }
        return Unit{};
    }

    PdfResult<Unit> halftone_type_and_name(const Dictionary& d, std::optional<PdfObjectId> id) {
        VANTLE_TRY(const Object* type, entry(d, "HalftoneType"));
        if (std::optional<std::int64_t> t = type ? type->as_integer() : std::nullopt; t && *t != 1 && *t != 5)
            out_.halftone_types.emplace_back(
                "a halftone dictionary has /HalftoneType " + std::to_string(*t) + " instead of 1 or 5", id);
        VANTLE_TRY(bool name, present(d, "HalftoneName"));
        if (name) out_.halftone_names.emplace_back("a halftone dictionary contains /HalftoneName", id);
        return Unit{};
    }

    // The halftone of a used graphics state, examined once per halftone object; each use adds its
    // findings under the graphics state's id.
    PdfResult<Unit> halftone(const Object& object, std::optional<PdfObjectId> id) {
        // The cache is keyed by the resolved object's address, so one halftone object shared by
        // several graphics states is examined once.
        auto it = halftones_.find(&object);
        if (it == halftones_.end()) {
            VANTLE_TRY(HalftoneFindings found, examine_halftone(*object.dictionary_of()));
            it = halftones_.emplace(&object, std::move(found)).first;
        }
        auto add = [&](const RuleFailures& from, RuleFailures& to) {
            // Each cached finding is copied and stamped with the using graphics state's id, so
            // every use adds at most two entries per list.
            for (RuleFailure f : from) {
                f.object_id = id;
                to.push_back(std::move(f));
            }
        };
        add(it->second.types, out_.halftone_types);
        add(it->second.names, out_.halftone_names);
        add(it->second.transfer_functions, out_.halftone_transfer_functions);
        return Unit{};
    }

    PdfResult<HalftoneFindings> examine_halftone(const Dictionary& d) {
        HalftoneFindings found;
        VANTLE_TRY(const Object* type_object, entry(d, "HalftoneType"));
        const std::optional<std::int64_t> type = type_object ? type_object->as_integer() : std::nullopt;
        if (type && *type != 1 && *type != 5)
            add_compact(found.types,
                        "a halftone dictionary has /HalftoneType " + std::to_string(*type) + " instead of 1 or 5");
        VANTLE_TRY(bool name, present(d, "HalftoneName"));
        if (name) add_compact(found.names, "a halftone dictionary contains /HalftoneName");
        VANTLE_TRY(bool root_transfer, present(d, "TransferFunction"));
        if (root_transfer)
            add_compact(found.transfer_functions, "a root halftone has an invalid /TransferFunction entry");
        // A missing /HalftoneType also compares unequal to 5, so only an explicit type 5 has its
        // components checked.
        if (type != 5) return found;
        // A type 5 halftone maps colorants to component halftones: process colorants take the
        // device's transfer function, spot colorants must bring their own.
        for (const auto& [key, value] : d.entries) {
            VANTLE_TRY(const Object* component, pdf::resolve_optional(&doc_, value.get(), max_depth_));
            const Dictionary* cd = component ? component->dictionary_of() : nullptr;
            // Entries that are not dictionaries, such as /Type and /HalftoneType, and the /Default
            // component are skipped.
            if (!cd || key == "Default") continue;
            VANTLE_TRY(bool transfer, present(*cd, "TransferFunction"));
            // The equality flags both bad cases: a process colorant with /TransferFunction, or a
            // spot colorant without one; e.g. /Cyan with a function and /Spot1 without one are
            // both reported.
            if (transfer == is_process_colorant(key))
                add_compact(found.transfer_functions,
                            "a /" + utf8_lossy(key) + " halftone has an invalid /TransferFunction entry");
        }
        return found;
    }
};

}  // namespace

// Each call builds a fresh Inspector, so no state carries between inspections.
PdfResult<GraphicsSummary> inspect(const InspectInput& input) { return Inspector(input).run(); }

}  // namespace vantle::graphics
