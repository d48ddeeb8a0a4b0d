// What the annotation and form walks ask of one annotation: its rectangle against the page's crop
// box, its structure element through the parent tree, the standard type of that element, its
// inherited field type. The forms walk reads these too.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>

#include "vantle/core/errors.hpp"
#include "vantle/core/limits.hpp"
#include "vantle/pdf/document.hpp"
#include "vantle/pdf/object.hpp"
#include "vantle/pdf/resolve.hpp"

namespace vantle::annotations {

using Rectangle = std::array<double, 4>;

// An array of exactly four direct numbers (x0, y0, x1, y1); anything else gives none.
std::optional<Rectangle> rectangle(const pdf::Object* object);

// /Rect is four direct numbers whose opposite corners coincide (within float precision): an
// annotation without an area needs no appearance.
PdfResult<bool> zero_annotation_rect(const pdf::Document& document, const pdf::Dictionary& annotation,
                                     std::size_t max_depth);

// The key is present and resolves to an array.
PdfResult<bool> contains_array(const pdf::Document& document, const pdf::Dictionary& dictionary, std::string_view key,
                               std::size_t max_depth);

// /FT of the annotation or of the nearest /Parent that has it; a non-name /FT ends the search.
PdfResult<std::optional<std::string>> inherited_field_type(const pdf::Document& document,
                                                           const pdf::Dictionary& annotation, std::size_t max_depth);

// /Ff of the annotation or of the nearest /Parent that has it.
PdfResult<std::optional<std::int64_t>> inherited_field_flags(const pdf::Document& document,
                                                            const pdf::Dictionary& annotation, std::size_t max_depth);

// Some entry resolves to a stream (a state dictionary of appearances).
PdfResult<bool> contains_appearance_stream(const pdf::Document& document, const pdf::Dictionary& dictionary,
                                           std::size_t max_depth);

// The annotation's rectangle shares no area with the page's crop box (or media box): an
// annotation that overlaps the box at all is on the page, one that only touches its edge is not;
// an unreadable box on either side counts as inside.
PdfResult<bool> annotation_is_outside_crop_box(const pdf::Document& document, const pdf::Dictionary& page,
                                               const pdf::Dictionary& annotation, std::size_t max_depth);

// The structure tree's /ParentTree as a map from key to value, built on the first lookup and kept
// for the run, so that finding the element of every annotation costs one walk of the tree, each
// node read once. The walk visits at most `max_object_count` nodes (TooManyObjects beyond) and
// nests at most `max_reference_depth` deep. A kid that leads back to one of its ancestors, a node
// below the depth limit and a reference that cannot be followed are unreadable branches: counted,
// left out, and a key only they could hold is not found; validation goes on. The first value met
// depth first (a node's /Nums before its /Kids) wins.
class ParentTreeIndex {
public:
    // Builds the index when first asked; an error is remembered and returned again.
    PdfResult<const pdf::Object*> find(const pdf::Document& document, const pdf::Dictionary* catalog,
                                       std::int64_t key, const SafetyLimits& limits);
    std::size_t size() const { return entries_.size(); }
    // Branches of the tree left out because they could not be read (after the first lookup).
    std::size_t unreadable_branches() const { return unreadable_; }

private:
    PdfResult<Unit> build(const pdf::Document& document, const pdf::Dictionary* catalog, const SafetyLimits& limits);

    bool built_ = false;
    std::optional<PdfError> error_;
    std::unordered_map<std::int64_t, pdf::ObjectPtr> entries_;
    std::size_t unreadable_ = 0;
};

// What the walks need to find an annotation's element and its type: the document, the catalog,
// the limits and the run's parent-tree index.
struct StructureLookup {
    const pdf::Document& document;
    const pdf::Dictionary* catalog;  // null without a catalog
    const SafetyLimits& limits;
    ParentTreeIndex& parent_tree;

    // The element of an object with /StructParent (an annotation, a field): none without the
    // entry, without a parent tree, or when the value found is not a dictionary.
    PdfResult<const pdf::Dictionary*> structure_element(const pdf::Dictionary& annotation) const;
    // "Link", "Form" or "Annot" when the element's /S is one of them or maps to one through the
    // role map (at most `max_object_count` steps); none otherwise.
    PdfResult<std::optional<std::string>> standard_type(const pdf::Dictionary* element) const;
    // There is an element and its /Lang resolves to something other than null.
    PdfResult<bool> element_has_language(const pdf::Dictionary* element) const;
};

}  // namespace vantle::annotations
