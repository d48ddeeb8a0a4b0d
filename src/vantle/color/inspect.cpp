/*
 * Checks the colour spaces a document uses against the PDF/A colour rules and fills an
 * IccBasedSummary. Inspector::run takes the spaces the content walk selected. It records the first
 * context that uses each device space and examines each ICC profile once. It then scans every
 * indirect object for DeviceN arrays and walks the selected spaces again to compare Separation
 * spaces that share a colorant name. Failures per profile are first kept in maps keyed by
 * ResourceKey, so each profile gives at most one entry per list, and are moved into the summary
 * lists at the end. Equivalence does the structural comparison for Separation spaces, caching both
 * pair results and decoded streams.
 */
#include "vantle/color/inspect.hpp"

#include <algorithm>
#include <initializer_list>
#include <map>
#include <set>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "vantle/metadata/xmp_rules.hpp"
#include "vantle/pdf/object_text.hpp"
#include "vantle/pdf/resolve.hpp"

namespace vantle::color {

namespace {

using pdf::Object;
using pdf::ObjectPtr;

bool one_of(std::string_view value, std::initializer_list<std::string_view> set) {
    return std::find(set.begin(), set.end(), value) != set.end();
}

// Class and colour space only; each PDF/A part adds its own version bound. Signatures are four
// characters, so RGB and Lab carry a trailing space.
bool input_profile_shape(const IccHeader& h) {
    return one_of(h.device_class, {"prtr", "mntr", "scnr", "spac"}) &&
           one_of(h.color_space, {"RGB ", "CMYK", "GRAY", "Lab "});
}

// Process colorants are the ones colorants_present lets through without a /Colorants entry.
bool is_process_colorant(std::string_view name) { return one_of(name, {"Cyan", "Magenta", "Yellow", "Black"}); }

// Returns null both for an empty array and for one whose first entry is not a name, so callers
// treat either case as no colour space family.
const std::string* family_name(const pdf::Array& a) { return a.empty() ? nullptr : a[0]->as_name(); }

}  // namespace

// PDF/A-1 allows profile major versions up to 2 and PDF/A-2 up to 4; a 4.2 profile passes the
// second test and fails the first.
bool conforms_to_pdfa_1_input_profile(const IccHeader& h) { return input_profile_shape(h) && h.version_major <= 2; }
bool conforms_to_pdfa_2_input_profile(const IccHeader& h) { return input_profile_shape(h) && h.version_major <= 4; }

// ---------------------------------------------------------------------------------------------
// Equivalence of the pieces of colour spaces

struct Equivalence::Impl {
    const pdf::Document& document;
    const SafetyLimits& limits;
    // Starts at the bytes the content walk already decoded, so comparisons share one budget with
    // it.
    std::uint64_t total;  // decoded bytes of the run so far
    // Pairs already compared; a pair being compared counts as equal, so a cycle ends.
    std::map<std::pair<const Object*, const Object*>, bool> compared;
    // Decoded data by stream object; null when it could not be decoded.
    std::map<const Object*, std::shared_ptr<const std::string>> decoded;

    // A stream is decoded once and its result cached. The ceiling is the smaller of the per-stream
    // limit and what is left of the total: with a total limit of 100, 90 already used and a
    // per-stream limit of 50, the ceiling is 10. Overrunning it is reported as the total-limit
    // error.
    PdfResult<const std::string*> decode(const Object& object) {
        if (auto it = decoded.find(&object); it != decoded.end()) return it->second.get();
        const std::uint64_t left = limits.max_total_decoded_content_size > total
                                       ? limits.max_total_decoded_content_size - total
                                       : 0;
        const bool total_binds = left < limits.max_decoded_stream_size;
        const std::size_t ceiling = static_cast<std::size_t>(total_binds ? left : limits.max_decoded_stream_size);
        auto data = document.decode_stream(*object.as_stream(), ceiling);
        std::shared_ptr<const std::string> kept;
        if (data.ok()) {
            total += data.value().size();
            kept = std::make_shared<const std::string>(std::move(data).value());
        } else if (data.error().kind == pdf::DecodeError::Kind::CeilingExceeded) {
            if (total_binds) return PdfError::total_decoded_stream_limit(limits.max_total_decoded_content_size);
            return PdfError::content_decode_limit(limits.max_decoded_stream_size);
        }
        // A null entry makes every later comparison of this stream false without decoding it
        // again.
        decoded.emplace(&object, kept);
        return kept.get();
    }

    // Keys of a stream dictionary that say how the data is stored, not what it is.
    static bool storage_key(std::string_view key) {
        return key == "Filter" || key == "DecodeParms" || key == "Length" || key == "DL";
    }

    // Equal counts of meaningful keys, plus every meaningful key of a found in b with an equal
    // value, means both hold the same key set. For streams the storage keys are skipped on both
    // sides: a stream with /Filter, /Length and /FunctionType matches one with only /FunctionType
    // if the decoded data agrees.
    PdfResult<bool> dictionaries(const pdf::Dictionary& a, const pdf::Dictionary& b, bool streams,
                                 std::size_t depth) {
        auto meaningful = [&](const pdf::Dictionary& d) {
            std::size_t n = 0;
            for (const auto& [k, v] : d.entries) n += !(streams && storage_key(k));
            return n;
        };
        if (meaningful(a) != meaningful(b)) return false;
        for (const auto& [key, value] : a.entries) {
            if (streams && storage_key(key)) continue;
            ObjectPtr other = b.get_ptr(key);
            if (!other) return false;
            VANTLE_TRY(bool same, equal(value, other, depth + 1));
            if (!same) return false;
        }
        return true;
    }

    // Resolves both sides before comparing, so a reference and the object it points to compare
    // equal. The same object always equals itself.
    PdfResult<bool> equal(const ObjectPtr& left, const ObjectPtr& right, std::size_t depth) {
        if (depth > limits.max_reference_depth) return PdfError::reference_depth(limits.max_reference_depth);
        VANTLE_TRY(ObjectPtr a, pdf::resolve_optional_ptr(&document, left, limits.max_reference_depth));
        VANTLE_TRY(ObjectPtr b, pdf::resolve_optional_ptr(&document, right, limits.max_reference_depth));
        if (a == b) return true;
        // A missing entry and an explicit null count as the same.
        if (!a || !b) return (!a || a->is_null()) && (!b || b->is_null());
        // Types must match exactly, so the integer 1 and the real 1.0 differ.
        if (a->type() != b->type()) return false;
        const auto key = std::pair{a.get(), b.get()};
        // Keyed by the ordered pair, so (a, b) and (b, a) are memoised separately.
        if (auto it = compared.find(key); it != compared.end()) return it->second;
        // Marked equal before recursing so that a cycle that leads back to this pair ends as
        // equal; the real result overwrites it below.
        compared.emplace(key, true);
        VANTLE_TRY(bool same, compare(*a, *b, depth));
        compared[key] = same;
        return same;
    }

    // The type of b is already known to match a's, so each branch can read b with the same
    // accessor.
    PdfResult<bool> compare(const Object& a, const Object& b, std::size_t depth) {
        switch (a.type()) {
            case pdf::ObjectType::Array: {
                const pdf::Array& x = *a.as_array();
                const pdf::Array& y = *b.as_array();
                if (x.size() != y.size()) return false;
                for (std::size_t i = 0; i < x.size(); ++i) {
                    VANTLE_TRY(bool same, equal(x[i], y[i], depth + 1));
                    if (!same) return false;
                }
                return true;
            }
            case pdf::ObjectType::Dictionary:
                return dictionaries(*a.as_dictionary(), *b.as_dictionary(), false, depth);
            case pdf::ObjectType::Stream: {
                VANTLE_TRY(bool same, dictionaries(a.as_stream()->dict, b.as_stream()->dict, true, depth));
                if (!same) return false;
                VANTLE_TRY(const std::string* x, decode(a));
                VANTLE_TRY(const std::string* y, decode(b));
                // A stream whose data could not be decoded equals no other stream.
                return x && y && *x == *y;
            }
            case pdf::ObjectType::Name: return *a.as_name() == *b.as_name();
            case pdf::ObjectType::String: return *a.as_string() == *b.as_string();
            case pdf::ObjectType::Integer: return a.as_integer() == b.as_integer();
            case pdf::ObjectType::Real: return a.as_real() == b.as_real();
            case pdf::ObjectType::Boolean: return a.as_bool() == b.as_bool();
            case pdf::ObjectType::Null: return true;
            case pdf::ObjectType::Reference: return a.as_reference() == b.as_reference();
        }
        return false;
    }
};

// already_decoded seeds the running total charged by decode.
Equivalence::Equivalence(const pdf::Document& document, const SafetyLimits& limits, std::uint64_t already_decoded)
    : impl_(std::make_shared<Impl>(Impl{document, limits, already_decoded, {}, {}})) {}

PdfResult<bool> Equivalence::equivalent(const ObjectPtr& a, const ObjectPtr& b) { return impl_->equal(a, b, 0); }

// ---------------------------------------------------------------------------------------------
// The inspection

namespace {

// Gives "major.minor", for example "2.1".
std::string version_text(const IccHeader& h) {
    return std::to_string(h.version_major) + "." + std::to_string(h.version_minor);
}

// Used for a single run: run moves the summary out.
class Inspector {
public:
    explicit Inspector(const InspectInput& in)
        : in_(in),
          doc_(in.document),
          max_depth_(in.limits.max_reference_depth),
          equivalence_(in.document, in.limits, in.content.decoded_content_bytes) {}

    // The steps run in order: device and ICC spaces per selected space, then the DeviceN scan of
    // every object, then Separation consistency, then the transfer and sorting of lists.
    PdfResult<IccBasedSummary> run() {
        // Set before the walk because device only fills an empty slot, so the content default
        // keeps priority over any later DeviceGray context.
        if (in_.content.uses_default_gray) out_.device_gray_context = "content default DeviceGray";
        // The walk records a selection per operator; the same space met again in the same place
        // adds nothing, so it is examined once.
        std::set<std::pair<const Object*, std::string>> seen;
        // Deduplicated by object and context together, so one space selected in two places is
        // examined once for each place.
        for (const content::SelectedColorSpace& selected : in_.content.selected_color_spaces) {
            if (!seen.emplace(selected.value.get(), selected.context).second) continue;
            VANTLE_CHECK(device(selected.value, selected.context, 0));
            VANTLE_CHECK(icc(selected.value, selected.context, 0));
        }
        VANTLE_CHECK(scan_devicen_objects());
        // Separation consistency does not depend on context, so here each top-level object is
        // walked only once.
        std::unordered_set<const Object*> top;
        for (const content::SelectedColorSpace& selected : in_.content.selected_color_spaces) {
            if (!top.insert(selected.value.get()).second) continue;
            VANTLE_CHECK(separations(selected.value, 0));
        }
        // Map order, which is ResourceKey order, fixes the order of the profile failures in the
        // output lists.
        for (auto* map : {&failures_, &failures_pdfa2_, &component_failures_}) {
            RuleFailures& list = map == &failures_ ? out_.failures
                                 : map == &failures_pdfa2_ ? out_.failures_pdfa2
                                                           : out_.component_failures;
            for (auto& [key, failure] : *map) list.push_back(std::move(failure));
        }
        // The DeviceN lists are sorted by description, then object, and identical pairs are
        // collapsed, so one array met from several paths is reported once.
        for (RuleFailures* list :
             {&out_.invalid_devicen_components, &out_.invalid_devicen_components_pdfa2, &out_.invalid_devicen_colorants}) {
            auto less = [](const RuleFailure& x, const RuleFailure& y) {
                return std::tie(x.description, x.object_id) < std::tie(y.description, y.object_id);
            };
            auto same = [](const RuleFailure& x, const RuleFailure& y) {
                return x.description == y.description && x.object_id == y.object_id;
            };
            std::sort(list->begin(), list->end(), less);
            list->erase(std::unique(list->begin(), list->end(), same), list->end());
        }
        return std::move(out_);
    }

private:
    const InspectInput& in_;
    const pdf::Document& doc_;
    std::size_t max_depth_;
    Equivalence equivalence_;
    IccBasedSummary out_;
    std::set<pdf::ResourceKey> inspected_profiles_;
    std::map<pdf::ResourceKey, RuleFailure> failures_, failures_pdfa2_, component_failures_;
    // The first Separation met for each colorant name becomes the one later spaces with that name
    // are compared against.
    std::map<std::string, std::pair<ObjectPtr, ObjectPtr>> separations_;  // colorant -> alternate, tint
    std::set<PdfObjectId> separation_objects_;                            // followed once each

    PdfResult<Unit> depth_check(std::size_t depth) const {
        if (depth > max_depth_) return PdfError::reference_depth(max_depth_);
        return Unit{};
    }

    // The DeviceN tests shared by the selected spaces and the object scan.
    struct DeviceNTexts {
        std::string components_prefix;  // followed by the count and " components"
        std::string colorants;
    };

    // The count is the length of the resolved colorant-name array, or 0 when it is missing or not
    // an array. Ten colorants give "... with 10 components" in the PDF/A-1 list only; more than 32
    // also land in the PDF/A-2 list. The object is empty for selected spaces and is the enclosing
    // indirect object for the scan.
    PdfResult<Unit> devicen(const pdf::Array& a, const DeviceNTexts& texts, std::optional<PdfObjectId> object) {
        std::size_t count = 0;
        const Object* names = nullptr;
        if (a.size() > 1) {
            VANTLE_TRY(names, pdf::resolve_optional(&doc_, a[1].get(), max_depth_));
        }
        if (names && names->is_array()) count = names->as_array()->size();
        const std::string text = texts.components_prefix + std::to_string(count) + " components";
        if (count > 8) out_.invalid_devicen_components.emplace_back(text, object);
        if (count > 32) out_.invalid_devicen_components_pdfa2.emplace_back(text, object);
        VANTLE_TRY(bool present, colorants_present(a, names));
        if (!present) out_.invalid_devicen_colorants.emplace_back(texts.colorants, object);
        return Unit{};
    }

    // Reads /Colorants from the attributes dictionary at index 4. When the names are not an array,
    // the check is true. Names [/Cyan /Spot1] with no attributes are false, because Spot1 is not a
    // process colorant and has no entry. Any entry that does not resolve to a name is also false.
    PdfResult<bool> colorants_present(const pdf::Array& a, const Object* names) {
        if (!names || !names->is_array()) return true;
        const pdf::Dictionary* colorants = nullptr;
        if (a.size() >= 5) {
            VANTLE_TRY(const Object* attributes, pdf::resolve_optional(&doc_, a[4].get(), max_depth_));
            if (attributes && attributes->is_dictionary()) {
                VANTLE_TRY(const Object* c, pdf::resolve_optional(&doc_, attributes->as_dictionary()->get("Colorants"),
                                                                  max_depth_));
                // A /Colorants that is not a dictionary leaves colorants null, so every spot
                // colorant fails.
                if (c) colorants = c->as_dictionary();
            }
        }
        for (const ObjectPtr& entry : *names->as_array()) {
            VANTLE_TRY(const Object* name, pdf::resolve_optional(&doc_, entry.get(), max_depth_));
            const std::string* n = name ? name->as_name() : nullptr;
            if (!n) return false;
            if (is_process_colorant(*n)) continue;
            if (!colorants || !colorants->has(*n)) return false;
        }
        return true;
    }

    // Records the context of the first use of each device space. Both the abbreviated and the full
    // names are accepted. From a DeviceN, Separation or Indexed array it follows the alternate or
    // base space, one level deeper each time.
    PdfResult<Unit> device(const ObjectPtr& value, const std::string& context, std::size_t depth) {
        VANTLE_CHECK(depth_check(depth));
        VANTLE_TRY(const Object* v, pdf::resolve_optional(&doc_, value.get(), max_depth_));
        if (!v) return Unit{};
        if (const std::string* n = v->as_name()) {
            std::optional<std::string>* slot = nullptr;
            if (*n == "G" || *n == "DeviceGray") slot = &out_.device_gray_context;
            if (*n == "RGB" || *n == "DeviceRGB") slot = &out_.device_rgb_context;
            if (*n == "CMYK" || *n == "DeviceCMYK") slot = &out_.device_cmyk_context;
            // Only the first context is kept; later uses of the same space do not change it.
            if (slot && !*slot) *slot = context;
            return Unit{};
        }
        const pdf::Array* a = v->as_array();
        const std::string* family = a ? family_name(*a) : nullptr;
        if (!family) return Unit{};
        if (*family == "DeviceN")
            VANTLE_CHECK(devicen(*a,
                                 {context + " uses a DeviceN colour space with ",
                                  context + " uses a spot colour without a matching DeviceN /Colorants entry"},
                                 std::nullopt));
        std::size_t next = 0;
        // The alternate space sits at index 2 for DeviceN and Separation, and the base at index 1
        // for Indexed. A missing index leaves next at 0, which stops the walk.
        if ((*family == "DeviceN" || *family == "Separation") && a->size() >= 3) next = 2;
        if (*family == "Indexed" && a->size() >= 2) next = 1;
        if (next) return device((*a)[next], context + "/alternate or base", depth + 1);
        return Unit{};
    }

    // try_emplace keeps the first text recorded for a key in each map, so a later problem with the
    // same profile adds nothing to that list.
    void record(std::map<pdf::ResourceKey, RuleFailure>& map, const pdf::ResourceKey& key,
                std::optional<PdfObjectId> object, std::string text) {
        map.try_emplace(key, std::move(text), object);
    }

    // Descends through alternate and Indexed base spaces to reach an ICCBased array. It then
    // checks the profile once per key: decode, header, file defects, class and version, and /N
    // against the header colour space.
    PdfResult<Unit> icc(const ObjectPtr& value, const std::string& context, std::size_t depth) {
        VANTLE_CHECK(depth_check(depth));
        VANTLE_TRY(const Object* v, pdf::resolve_optional(&doc_, value.get(), max_depth_));
        const pdf::Array* a = v ? v->as_array() : nullptr;
        const std::string* family = a ? family_name(*a) : nullptr;
        if (!family) return Unit{};
        if ((*family == "DeviceN" && a->size() > 2) || (*family == "Separation" && a->size() >= 3))
            return icc((*a)[2], context + "/alternate", depth + 1);
        if (*family == "Indexed" && a->size() >= 2) return icc((*a)[1], context + "/Indexed base", depth + 1);
        if (*family != "ICCBased" || a->size() < 2) return Unit{};

        const std::optional<PdfObjectId> id = (*a)[1]->as_reference();
        // An indirect profile is keyed by its object id. A direct profile stream is keyed by the
        // context it was met in, so the same direct stream in two contexts is checked twice.
        const pdf::ResourceKey key = id ? pdf::ResourceKey::indirect(*id) : pdf::ResourceKey::direct(context);
        if (!inspected_profiles_.insert(key).second) return Unit{};
        VANTLE_TRY(const Object* profile, pdf::resolve_optional(&doc_, (*a)[1].get(), max_depth_));
        if (!profile || !profile->is_stream()) return Unit{};
        auto decoded = doc_.decode_stream(*profile->as_stream(), in_.limits.max_decoded_stream_size);
        if (!decoded.ok()) {
            // A profile over the per-stream size limit aborts the whole inspection. Other decode
            // failures become rule failures below.
            if (decoded.error().kind == pdf::DecodeError::Kind::CeilingExceeded)
                return PdfError::icc_decode_limit("ICCBased profile: " + decoded.error().message);
            record(failures_, key, id, "could not decode ICCBased profile stream: " + decoded.error().message);
            record(component_failures_, key, id, "could not decode the ICCBased profile colour space");
            return Unit{};
        }
        const std::optional<IccHeader> header = parse_icc_header(decoded.value());
        if (!header) {
            record(failures_, key, id, "ICCBased profile is shorter than the 20-byte header prefix required by this check");
            record(component_failures_, key, id, "ICCBased profile is too short to determine its data colour space");
            return Unit{};
        }
        // The defect text is recorded first, so for a profile with a defect it is the entry the
        // PDF/A lists keep rather than the class and version text below.
        if (const std::optional<std::string> defect = icc_profile_defect(decoded.value())) {
            record(failures_, key, id, "ICCBased profile " + *defect);
            record(failures_pdfa2_, key, id, "ICCBased profile " + *defect);
        }
        const std::string text = "ICCBased profile has class " + metadata::debug_quoted(header->device_class) +
                                 ", colour space " + metadata::debug_quoted(header->color_space) + ", and version " +
                                 version_text(*header);
        if (!conforms_to_pdfa_1_input_profile(*header)) record(failures_, key, id, text);
        if (!conforms_to_pdfa_2_input_profile(*header)) record(failures_pdfa2_, key, id, text);
        // A missing /N gives an empty n, which matches no colour space and is shown as "None".
        VANTLE_TRY(std::optional<std::int64_t> n,
                   pdf::resolved_integer(&doc_, profile->as_stream()->dict, "N", max_depth_));
        const std::string& cs = header->color_space;
        // /N must be 1 for GRAY, 3 for RGB or Lab, and 4 for CMYK. For example, /N 3 with "CMYK"
        // records "ICCBased profile has /N Some(3) and data colour space" followed by the quoted
        // space.
        const bool matches = (n == 1 && cs == "GRAY") || (n == 3 && (cs == "RGB " || cs == "Lab ")) ||
                             (n == 4 && cs == "CMYK");
        if (!matches) {
            record(component_failures_, key, id,
                   "ICCBased profile has /N " + (n ? "Some(" + std::to_string(*n) + ")" : std::string("None")) +
                       " and data colour space " + metadata::debug_quoted(cs));
        }
        return Unit{};
    }

    // Every DeviceN array written anywhere in an indirect object (references are not followed:
    // each indirect object is scanned once, on its own).
    PdfResult<Unit> scan_devicen_objects() {
        const DeviceNTexts texts{"an object uses a DeviceN colour space with ",
                                 "a DeviceN colour space has a spot colour without a matching /Colorants entry"};
        // An explicit stack instead of recursion, so deeply nested objects cannot grow the call
        // depth. The stack is reset for each object.
        std::vector<const Object*> stack;
        for (PdfObjectId id : doc_.object_ids()) {
            const Object* root = doc_.object(id);
            if (!root) continue;
            stack.assign(1, root);
            while (!stack.empty()) {
                const Object* o = stack.back();
                stack.pop_back();
                if (const pdf::Array* a = o->as_array()) {
                    // The array's own entries are still pushed after it is checked, so a DeviceN
                    // nested inside another array is found too. The failures name the indirect
                    // object the array sits in.
                    if (!a->empty() && (*a)[0]->name_is("DeviceN")) VANTLE_CHECK(devicen(*a, texts, id));
                    for (const ObjectPtr& e : *a) stack.push_back(e.get());
                } else if (const pdf::Dictionary* d = o->dictionary_of()) {
                    for (const auto& [k, v] : d->entries) stack.push_back(v.get());
                }
            }
        }
        return Unit{};
    }

    // Separation spaces of one colorant name must agree on their alternate space and tint
    // transform. Each indirect object is followed once over the whole inspection: meeting it
    // again can only compare a space with itself.
    PdfResult<Unit> separations(const ObjectPtr& value, std::size_t depth) {
        VANTLE_CHECK(depth_check(depth));
        ObjectPtr v = value;
        if (std::optional<PdfObjectId> id = value->as_reference()) {
            if (!separation_objects_.insert(*id).second) return Unit{};
            VANTLE_TRY(v, pdf::resolve_optional_ptr(&doc_, value, max_depth_));
            if (!v) return Unit{};
        }
        if (const pdf::Array* a = v->as_array()) {
            if (a->size() >= 4 && (*a)[0]->name_is("Separation") && (*a)[1]->is_name()) {
                const std::string name = pdf::decode_verapdf_pdf_string(*(*a)[1]->as_name());
                // The stored entry is the first alternate and tint transform seen for this name. A
                // later Separation is compared with it, and the tint transforms are compared only
                // when the alternates agree.
                auto [it, first] = separations_.try_emplace(name, (*a)[2], (*a)[3]);
                if (!first) {
                    VANTLE_TRY(bool same_alternate, equivalence_.equivalent(it->second.first, (*a)[2]));
                    bool same = same_alternate;
                    if (same) {
                        VANTLE_TRY(same, equivalence_.equivalent(it->second.second, (*a)[3]));
                    }
                    // One failure is recorded for each later Separation that disagrees, so three
                    // disagreeing uses of one name give three entries.
                    if (!same)
                        out_.inconsistent_separations.emplace_back("Separation /" + name +
                                                                   " has inconsistent alternate space or tint transform");
                }
            }
            // Every element is walked, including the alternate and tint transform of this
            // Separation, so Separations nested inside them are compared as well.
            for (const ObjectPtr& e : *a) VANTLE_CHECK(separations(e, depth + 1));
        } else if (const pdf::Dictionary* d = v->dictionary_of()) {
            for (const auto& [k, e] : d->entries) VANTLE_CHECK(separations(e, depth + 1));
        }
        return Unit{};
    }
};

}  // namespace

PdfResult<IccBasedSummary> inspect(const InspectInput& input) { return Inspector(input).run(); }

}  // namespace vantle::color
