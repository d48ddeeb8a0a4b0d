/*
 * Finds the catalog restriction failures in two passes. inspect_pages numbers each page entry from
 * 1 and hands each page dictionary to a PageWalk. The walk reports /PresSteps and any out-of-range
 * boundary box, reading each box from the page or its nearest /Parent and memoizing page-tree
 * answers. inspect_catalog_entries checks /Requirements, /AlternatePresentations, /NeedsRendering,
 * /Perms with its keys, the DocMDP digest keys of signature references, and /XFA. Each finding
 * goes to its summary list with a message and an object id; resolution errors end a pass through
 * VANTLE_TRY.
 */
#include "vantle/catalog/inspect.hpp"

#include <array>
#include <cmath>
#include <map>
#include <set>
#include <string>

namespace vantle::catalog {
namespace {

using pdf::Dictionary;
using pdf::Object;

// Positions in this array are the key numbers that inherited and page take and that the memo
// stores.
constexpr std::array<std::string_view, 5> kBoxes = {"MediaBox", "CropBox", "BleedBox", "TrimBox", "ArtBox"};

// A page boundary is valid when both sides lie between 3 and 14400 units (ISO 32000-1 annex C);
// the sides are measured in single precision, as viewers do.
enum class Box : std::uint8_t { Absent, Valid, Invalid };

// Only Invalid is reported. A missing box, or an item that as_number gives no value for, yields
// Absent and is skipped; a non-array, or an array of other than four items, yields Invalid. For
// example, [0 0 612 792] measures 612 by 792 and is valid, while [10 10 12 800] has width 2 and is
// invalid. Corners may come in either order, since fabs is taken.
Box box_size(const Object* value) {
    if (!value) return Box::Absent;
    const pdf::Array* items = value->as_array();
    if (!items || items->size() != 4) return Box::Invalid;
    std::array<float, 4> v{};
    for (std::size_t i = 0; i < 4; ++i) {
        const std::optional<double> n = (*items)[i]->as_number();
        if (!n) return Box::Absent;
        // Rounding each coordinate to float first lets a side such as 2.9999999, which rounds to
        // 3.0f, pass.
        v[i] = static_cast<float>(*n);
    }
    const float width = std::fabs(v[2] - v[0]);
    const float height = std::fabs(v[3] - v[1]);
    const bool ok = width >= 3.0f && width <= 14400.0f && height >= 3.0f && height <= 14400.0f;
    return ok ? Box::Valid : Box::Invalid;
}

class PageWalk {
public:
    PageWalk(const CatalogInput& in) : in_(in) {}

    // The value of an inheritable key: the page's own, else its nearest ancestor's. What a page-tree
    // node inherits is remembered by node id, so pages that share their parents climb them once.
    PdfResult<const Object*> inherited(const Dictionary& page, std::size_t key) {
        if (const Object* own = page.get(kBoxes[key])) return own;
        const std::size_t max_depth = in_.limits.max_reference_depth;
        std::vector<PdfObjectId> climbed;
        std::set<PdfObjectId> met;
        const Object* found = nullptr;
        const Dictionary* node = &page;
        // links counts the /Parent steps taken. A /Parent met at max_depth steps up fails with
        // reference_depth, as does an id met twice, so a parent cycle ends in an error instead of
        // looping.
        for (std::size_t links = 0;; ++links) {
            const Object* parent = node->get("Parent");
            if (!parent) break;
            if (links >= max_depth) return PdfError::reference_depth(max_depth);
            const std::optional<PdfObjectId> id = parent->as_reference();
            if (id) {
                if (!met.insert(*id).second) return PdfError::reference_depth(max_depth);
                // A memo hit for (id, key) is that node's whole answer, a null one included, so a
                // node known to inherit nothing also stops the climb.
                if (auto it = memo_.find({*id, key}); it != memo_.end()) {
                    found = it->second;
                    break;
                }
                // Only referenced nodes are recorded. A direct /Parent dictionary has no id to
                // memoize or to check for cycles, and only the depth limit bounds it.
                climbed.push_back(*id);
            }
            VANTLE_TRY(const Object* resolved, pdf::resolve_optional(&in_.document, parent, max_depth));
            node = resolved ? resolved->dictionary_of() : nullptr;
            if (!node) break;
            if (const Object* value = node->get(kBoxes[key])) {
                found = value;
                break;
            }
        }
        // Every node climbed inherits the same value, because the value lies at or above each of
        // them and no node in between held the key. emplace leaves an entry already present
        // unchanged.
        for (const PdfObjectId& id : climbed) memo_.emplace(std::pair{id, key}, found);
        return found;
    }

    // The label is "page n", with n the 1-based position from inspect_pages. Each of the five
    // boxes is looked up, passed through resolve_optional and measured; an absent or unmeasurable
    // box adds nothing.
    PdfResult<Unit> page(const Dictionary& dict, std::optional<PdfObjectId> id, std::size_t n,
                         CatalogRestrictionSummary& s) {
        const std::string label = "page " + std::to_string(n);
        if (pdf::contains_key(dict, "PresSteps")) s.pages_with_pres_steps.emplace_back(label + " contains /PresSteps", id);
        for (std::size_t key = 0; key < kBoxes.size(); ++key) {
            VANTLE_TRY(const Object* value, inherited(dict, key));
            if (!value) continue;
            VANTLE_TRY(const Object* resolved, pdf::resolve_optional(&in_.document, value, in_.limits.max_reference_depth));
            if (box_size(resolved) == Box::Invalid)
                s.invalid_page_boundaries.emplace_back(label + " has an invalid /" + std::string(kBoxes[key]) + " size", id);
        }
        return Unit{};
    }

private:
    const CatalogInput& in_;
    std::map<std::pair<PdfObjectId, std::size_t>, const Object*> memo_;
};

}  // namespace

PdfResult<Unit> inspect_pages(const CatalogInput& in, CatalogRestrictionSummary& summary) {
    PageWalk walk(in);
    std::size_t n = 0;
    // n counts every entry, including those that yield no dictionary, so a label keeps the page's
    // position in the list.
    for (const pdf::PageEntry& entry : in.pages) {
        ++n;
        const Dictionary* dict = nullptr;
        // A page known by id is read from the document; a page without one holds its object in the
        // entry's variant. An object that is not a dictionary is skipped without a finding.
        if (auto id = entry.id()) {
            const Object* object = in.document.object(*id);
            dict = object ? object->as_dictionary() : nullptr;
        } else {
            const pdf::ObjectPtr& object = std::get<pdf::ObjectPtr>(entry.page);
            dict = object ? object->as_dictionary() : nullptr;
        }
        if (dict) VANTLE_CHECK(walk.page(*dict, entry.id(), n, summary));
    }
    return Unit{};
}

PdfResult<Unit> inspect_catalog_entries(const CatalogInput& in, CatalogRestrictionSummary& s) {
    const pdf::Document& doc = in.document;
    const Dictionary& cat = in.catalog;
    const std::size_t depth = in.limits.max_reference_depth;

    if (pdf::contains_key(cat, "Requirements"))
        s.catalog_with_requirements.emplace_back("document catalog contains /Requirements", in.catalog_id);

    VANTLE_TRY(const Object* names, pdf::resolve_optional(&doc, cat.get("Names"), depth));
    if (const Dictionary* dict = names ? names->as_dictionary() : nullptr;
        dict && pdf::contains_key(*dict, "AlternatePresentations"))
        s.catalog_with_alternate_presentations.emplace_back("document name dictionary contains /AlternatePresentations",
                                                            in.catalog_id);

    // A null value counts as absent. Any other value whose as_bool does not compare equal to false
    // is reported.
    if (const Object* needs = cat.get("NeedsRendering"); needs && !needs->is_null() && needs->as_bool() != false)
        s.catalog_with_needs_rendering.emplace_back("document catalog contains a non-false /NeedsRendering value",
                                                    in.catalog_id);

    // Digest entries of signature references are forbidden only under DocMDP (ISO 32000-1, 12.8.2.2).
    const Object* perms_value = cat.get("Perms");
    // A failed resolution here only skips the digest scan. The same /Perms is resolved again
    // below, and a failure there is returned.
    auto perms_or_error = pdf::resolve_optional(&doc, perms_value, depth);
    const Object* perms_for_mdp = perms_or_error.ok() ? perms_or_error.value() : nullptr;
    const Dictionary* mdp = perms_for_mdp ? perms_for_mdp->as_dictionary() : nullptr;
    if (mdp && mdp->has("DocMDP")) {
        // Many signatures may share one /Reference array: its offending items are counted once.
        std::map<const pdf::Array*, std::size_t> offending_by_array;
        // Holders are found by their /Reference key across every object of the document, not by
        // walking from /Perms. A holder whose /Reference fails to resolve or is not an array is
        // skipped.
        for (const PdfObjectId& id : doc.object_ids()) {
            const Object* object = doc.object(id);
            const Dictionary* holder = object ? object->as_dictionary() : nullptr;
            if (!holder || !holder->has("Reference")) continue;
            auto reference = pdf::resolve_optional(&doc, holder->get("Reference"), depth);
            const pdf::Array* items = reference.ok() && reference.value() ? reference.value()->as_array() : nullptr;
            if (!items) continue;
            // The map is keyed by the array's address, so an array shared by several holders is
            // scanned only once. For example, two signatures sharing an array with three offending
            // items give two entries, each with repeats 3; a holder whose array has none gives
            // nothing.
            auto [offending, fresh] = offending_by_array.try_emplace(items, 0);
            if (fresh) {
                for (const pdf::ObjectPtr& item : *items) {
                    // Unlike the /Reference lookup above, a failure to resolve an item ends the
                    // whole pass.
                    VANTLE_TRY(const Object* resolved, pdf::resolve_optional(&doc, item.get(), depth));
                    const Dictionary* ref = resolved ? resolved->as_dictionary() : nullptr;
                    if (ref && (ref->has("DigestLocation") || ref->has("DigestMethod") || ref->has("DigestValue")))
                        ++offending->second;
                }
            }
            if (offending->second == 0) continue;
            // One entry standing for every offending item of this holder.
            RuleFailure& found = s.signature_refs_with_digest_keys.emplace_back(
                "signature reference contains a forbidden digest key in the presence of DocMDP", id);
            found.repeats = offending->second;
        }
    }

    if (perms_value) {
        // Findings point at the /Perms object when it is a reference, and at the catalog
        // otherwise.
        const std::optional<PdfObjectId> id = perms_value->as_reference() ? perms_value->as_reference() : in.catalog_id;
        VANTLE_TRY(const Object* resolved, pdf::resolve_optional(&doc, perms_value, depth));
        if (const Dictionary* dict = resolved ? resolved->dictionary_of() : nullptr) {
            // Gives at most one finding: the first key other than /UR3 or /DocMDP is reported and
            // the loop ends. An empty dictionary reports nothing.
            for (const auto& [key, value] : dict->entries) {
                if (key == "UR3" || key == "DocMDP") continue;
                s.permissions_with_invalid_keys.emplace_back(
                    "permissions dictionary contains a key other than /UR3 or /DocMDP", id);
                break;
            }
        }
    }

    VANTLE_TRY(const Object* form, pdf::resolve_optional(&doc, cat.get("AcroForm"), depth));
    if (const Dictionary* dict = form ? form->dictionary_of() : nullptr; dict && pdf::contains_key(*dict, "XFA"))
        s.acro_forms_with_xfa.emplace_back("the catalog AcroForm contains /XFA", in.catalog_id);
    return Unit{};
}

}  // namespace vantle::catalog
