/*
 * Geometry and inheritance helpers for the annotation walk, plus the parent-tree index and the
 * structure lookup. rectangle parses four-number arrays for the zero-size and crop-box tests, and
 * walk_parents climbs /Parent for inherited /FT, /Ff and page boxes. ParentTreeIndex builds its
 * key map on the first find and keeps either the map or the build error for every later call.
 * StructureLookup uses that index to go from an annotation's /StructParent to its structure
 * element, then through the role map to Link, Form or Annot, and reads the element's /Lang.
 */
#include "vantle/annotations/lookup.hpp"

#include <algorithm>
#include <cmath>
#include <unordered_set>
#include <vector>

namespace vantle::annotations {

using pdf::Dictionary;
using pdf::Object;

// The four entries are read as they stand, without resolution. Any entry that is not a number, or
// an array of other than four entries, gives nullopt.
std::optional<Rectangle> rectangle(const Object* object) {
    const pdf::Array* items = object ? object->as_array() : nullptr;
    if (!items || items->size() != 4) return std::nullopt;
    Rectangle out{};
    for (std::size_t i = 0; i < 4; ++i) {
        const std::optional<double> v = (*items)[i] ? (*items)[i]->as_number() : std::nullopt;
        if (!v) return std::nullopt;
        out[i] = *v;
    }
    return out;
}

// The rectangle is zero when x1 matches x2 and y1 matches y2 in float precision. For example, [10
// 20 10 20] is zero, while [10 20 10 30] is not. An unparsable /Rect returns false.
PdfResult<bool> zero_annotation_rect(const pdf::Document& document, const Dictionary& annotation,
                                     std::size_t max_depth) {
    VANTLE_TRY(const Object* rect, pdf::resolve_optional(&document, annotation.get("Rect"), max_depth));
    const std::optional<Rectangle> r = rectangle(rect);
    if (!r) return false;
    constexpr float kEpsilon = 1.1920929e-07F;  // 2^-23
    auto same = [](double a, double b) {
        return std::fabs(static_cast<float>(a) - static_cast<float>(b)) <= kEpsilon;
    };
    return same((*r)[0], (*r)[2]) && same((*r)[1], (*r)[3]);
}

// True only when the key is present and resolves to an array; a key present with any other value
// gives false.
PdfResult<bool> contains_array(const pdf::Document& document, const Dictionary& dictionary, std::string_view key,
                               std::size_t max_depth) {
    const Object* value = dictionary.get(key);
    if (!value) return false;
    VANTLE_TRY(const Object* resolved, pdf::resolve_optional(&document, value, max_depth));
    return resolved && resolved->is_array();
}

namespace {

// Follows /Parent from `start` until `found` says stop, under the reference rules of inherited
// attributes: a parent reference met twice, or more than `max_depth` steps, is a depth error.
template <class Found>
PdfResult<const Dictionary*> walk_parents(const pdf::Document& document, const Dictionary& start,
                                          std::size_t max_depth, Found found) {
    // start is tested before any step. With max_depth 2, start, its parent and its grandparent can
    // all be tested, and a further /Parent from the grandparent is an error. Only parents given as
    // references are tracked in visited, and a parent that does not resolve to a dictionary ends
    // the walk with null.
    const Dictionary* node = &start;
    pdf::Visited visited;
    for (std::size_t steps = 0;; ++steps) {
        if (found(*node)) return node;
        const Object* parent = node->get("Parent");
        if (!parent) return static_cast<const Dictionary*>(nullptr);
        if (steps >= max_depth) return PdfError::reference_depth(max_depth);
        if (const auto id = parent->as_reference(); id && !visited.insert(*id))
            return PdfError::reference_depth(max_depth);
        VANTLE_TRY(const Object* resolved, pdf::resolve_optional(&document, parent, max_depth));
        node = resolved ? resolved->dictionary_of() : nullptr;
        if (!node) return static_cast<const Dictionary*>(nullptr);
    }
}

}  // namespace

// /FT is read from the holder without resolution, so a value that is not a direct name gives
// nullopt.
PdfResult<std::optional<std::string>> inherited_field_type(const pdf::Document& document,
                                                           const Dictionary& annotation, std::size_t max_depth) {
    VANTLE_TRY(const Dictionary* holder,
               walk_parents(document, annotation, max_depth, [](const Dictionary& d) { return d.has("FT"); }));
    if (!holder) return std::optional<std::string>();
    const std::string* name = holder->get("FT")->as_name();
    return name ? std::optional<std::string>(*name) : std::nullopt;
}

// Unlike /FT, /Ff is resolved, and the result of resolved_integer is returned as it is.
PdfResult<std::optional<std::int64_t>> inherited_field_flags(const pdf::Document& document,
                                                            const Dictionary& annotation, std::size_t max_depth) {
    VANTLE_TRY(const Dictionary* holder,
               walk_parents(document, annotation, max_depth, [](const Dictionary& d) { return d.has("Ff"); }));
    if (!holder) return std::optional<std::int64_t>();
    return pdf::resolved_integer(&document, *holder, "Ff", max_depth);
}

// True when any value of the dictionary, under any key, resolves to a stream; an empty dictionary
// gives false.
PdfResult<bool> contains_appearance_stream(const pdf::Document& document, const Dictionary& dictionary,
                                           std::size_t max_depth) {
    for (const auto& [key, value] : dictionary.entries) {
        VANTLE_TRY(const Object* resolved, pdf::resolve_optional(&document, value.get(), max_depth));
        if (resolved && resolved->is_stream()) return true;
    }
    return false;
}

// An annotation with an unparsable /Rect, or a page with no readable CropBox or MediaBox on it or
// its ancestors, counts as on the page. A CropBox anywhere up the chain takes precedence over a
// MediaBox. Corners are normalised first, so /Rect [100 200 50 150] spans x 50..100 and y
// 150..200.
PdfResult<bool> annotation_is_outside_crop_box(const pdf::Document& document, const Dictionary& page,
                                               const Dictionary& annotation, std::size_t max_depth) {
    VANTLE_TRY(const Object* rect, pdf::resolve_optional(&document, annotation.get("Rect"), max_depth));
    const std::optional<Rectangle> a = rectangle(rect);
    if (!a) return false;
    std::string_view key = "CropBox";
    VANTLE_TRY(const Dictionary* holder,
               walk_parents(document, page, max_depth, [](const Dictionary& d) { return d.has("CropBox"); }));
    if (!holder) {
        key = "MediaBox";
        VANTLE_TRY(holder,
                   walk_parents(document, page, max_depth, [](const Dictionary& d) { return d.has("MediaBox"); }));
    }
    if (!holder) return false;
    VANTLE_TRY(const Object* box_value, pdf::resolve_optional(&document, holder->get(key), max_depth));
    const std::optional<Rectangle> b = rectangle(box_value);
    if (!b) return false;
    const double a_min_x = std::min((*a)[0], (*a)[2]), a_max_x = std::max((*a)[0], (*a)[2]);
    const double a_min_y = std::min((*a)[1], (*a)[3]), a_max_y = std::max((*a)[1], (*a)[3]);
    const double b_min_x = std::min((*b)[0], (*b)[2]), b_max_x = std::max((*b)[0], (*b)[2]);
    const double b_min_y = std::min((*b)[1], (*b)[3]), b_max_y = std::max((*b)[1], (*b)[3]);
    // On the page means sharing some area with the box: a pop-up placed against the page edge,
    // beside it, is off the page.
    return a_max_x <= b_min_x || a_min_x >= b_max_x || a_max_y <= b_min_y || a_min_y >= b_max_y;
}

// ---------------------------------------------------------------------------------------------
// Parent tree

PdfResult<const Object*> ParentTreeIndex::find(const pdf::Document& document, const Dictionary* catalog,
                                               std::int64_t key, const SafetyLimits& limits) {
    // The build runs once even if it fails. Its error is then returned by this and every later
    // find, and entries read before the failure are never used.
    if (!built_) {
        built_ = true;
        auto r = build(document, catalog, limits);
        if (!r.ok()) error_ = std::move(r).error();
    }
    if (error_) return *error_;
    auto it = entries_.find(key);
    return it == entries_.end() ? nullptr : it->second.get();
}

PdfResult<Unit> ParentTreeIndex::build(const pdf::Document& document, const Dictionary* catalog,
                                       const SafetyLimits& limits) {
    const std::size_t max_depth = limits.max_reference_depth;
    // With no catalog, no StructTreeRoot or no ParentTree, the index stays empty and every find
    // returns null.
    if (!catalog) return Unit{};
    VANTLE_TRY(const Object* root_object, pdf::resolve_optional(&document, catalog->get("StructTreeRoot"), max_depth));
    const Dictionary* root = root_object ? root_object->dictionary_of() : nullptr;
    if (!root) return Unit{};
    // A resolution fails only on a reference chain deeper than the limit: the branch it leads to
    // is unreadable, which is no error of the run.
    auto read = [&](const Object* value) -> const Object* {
        auto resolved = pdf::resolve_optional(&document, value, max_depth);
        if (resolved.ok()) return resolved.value();
        ++unreadable_;
        return nullptr;
    };
    const Object* tree_entry = root->get("ParentTree");
    const Object* tree_object = read(tree_entry);
    const Dictionary* tree = tree_object ? tree_object->dictionary_of() : nullptr;
    if (!tree) return Unit{};

    // Depth first with an explicit stack; `ancestors` holds the references on the current path,
    // `done` the nodes already read (a node shared by two parents adds nothing new the second
    // time). A kid leading back to an ancestor, a node deeper than the depth limit and a reference
    // that cannot be followed are unreadable branches: they are counted and left out, and a key
    // only they could hold is not found. The rest of the tree is read as it is.
    struct Frame {
        const Dictionary* node;
        std::optional<PdfObjectId> id;
        std::size_t depth;
        std::size_t next_kid = 0;
        const pdf::Array* kids = nullptr;
    };
    std::vector<Frame> stack;
    std::unordered_set<std::uint64_t> ancestors, done;
    // Packs an object id into one integer so the ancestor and done sets can hold it.
    auto key_of = [](PdfObjectId id) { return (std::uint64_t{id.object_number} << 16) | id.generation; };
    std::uint64_t visits = 0;

    auto enter = [&](const Dictionary& node, std::optional<PdfObjectId> id, std::size_t depth) -> PdfResult<Unit> {
        // Every node entered, root included, counts toward max_object_count. Unlike an unreadable
        // branch, exceeding the limit is an error that ends the build.
        if (++visits > limits.max_object_count) return PdfError::too_many_objects(visits, limits.max_object_count);
        const Object* nums_object = read(node.get("Nums"));
        if (const pdf::Array* nums = nums_object ? nums_object->as_array() : nullptr) {
            // /Nums is read as key-value pairs, and a trailing odd item is ignored. A non-integer
            // key skips its pair. try_emplace keeps the first value met for a key in depth-first
            // order, and values are stored unresolved.
            for (std::size_t i = 0; i + 1 < nums->size(); i += 2) {
                const std::optional<std::int64_t> k = (*nums)[i] ? (*nums)[i]->as_integer() : std::nullopt;
                if (k) entries_.try_emplace(*k, (*nums)[i + 1]);
            }
        }
        const Object* kids_object = read(node.get("Kids"));
        // An id stays in ancestors from entry until its frame is popped, which is how a kid
        // pointing back up the current path is detected.
        if (id) ancestors.insert(key_of(*id));
        stack.push_back(Frame{&node, id, depth, 0, kids_object ? kids_object->as_array() : nullptr});
        return Unit{};
    };

    // The root's id is known only when the StructTreeRoot refers to it indirectly; a direct
    // ParentTree is never an ancestor match.
    VANTLE_CHECK(enter(*tree, tree_entry ? tree_entry->as_reference() : std::nullopt, 0));
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (!top.kids || top.next_kid >= top.kids->size()) {
            if (top.id) ancestors.erase(key_of(*top.id));
            stack.pop_back();
            continue;
        }
        const pdf::ObjectPtr& kid = (*top.kids)[top.next_kid++];
        const std::optional<PdfObjectId> kid_id = kid ? kid->as_reference() : std::nullopt;
        if (!kid_id) continue;  // only indirect kids are followed
        const Object* resolved = read(kid.get());
        const Dictionary* kid_node = resolved ? resolved->as_dictionary() : nullptr;
        if (!kid_node) continue;
        const std::size_t depth = top.depth + 1;
        // The ancestor and depth test comes before the done set. With max_depth 3, nodes at depth
        // 3 are entered, while their kids at depth 4 are counted as unreadable and skipped.
        if (ancestors.count(key_of(*kid_id)) || depth > max_depth) {
            ++unreadable_;
            continue;
        }
        // A node already read under another parent is skipped silently, without counting it as
        // unreadable.
        if (!done.insert(key_of(*kid_id)).second) continue;
        VANTLE_CHECK(enter(*kid_node, kid_id, depth));
    }
    return Unit{};
}

// Any missing link in the chain gives null: no integer /StructParent, no entry under that key, or
// an entry that is not a dictionary. An error from building the index is returned instead.
PdfResult<const Dictionary*> StructureLookup::structure_element(const Dictionary& annotation) const {
    const std::size_t max_depth = limits.max_reference_depth;
    VANTLE_TRY(std::optional<std::int64_t> key, pdf::resolved_integer(&document, annotation, "StructParent", max_depth));
    if (!key) return static_cast<const Dictionary*>(nullptr);
    VANTLE_TRY(const Object* value, parent_tree.find(document, catalog, *key, limits));
    if (!value) return static_cast<const Dictionary*>(nullptr);
    VANTLE_TRY(const Object* resolved, pdf::resolve_optional(&document, value, max_depth));
    return resolved ? resolved->as_dictionary() : nullptr;
}

namespace {

bool is_interactive_type(std::string_view name) { return name == "Link" || name == "Form" || name == "Annot"; }

}  // namespace

// The structure type is returned only when it is Link, Form or Annot, directly or through the role
// map; every other case gives nullopt. For example, /S /MyLink with a RoleMap of /MyLink
// /Hyperlink and /Hyperlink /Link gives "Link". The chain stops at a missing mapping, a non-name
// value, a repeated name, or after max_object_count steps.
PdfResult<std::optional<std::string>> StructureLookup::standard_type(const Dictionary* element) const {
    using Answer = std::optional<std::string>;
    if (!element) return Answer();
    const Object* s = element->get("S");
    const std::string* name = s ? s->as_name() : nullptr;
    if (!name) return Answer();
    if (is_interactive_type(*name)) return Answer(*name);
    if (!catalog) return Answer();
    const std::size_t max_depth = limits.max_reference_depth;
    VANTLE_TRY(const Object* root_object, pdf::resolve_optional(&document, catalog->get("StructTreeRoot"), max_depth));
    const Dictionary* root = root_object ? root_object->dictionary_of() : nullptr;
    if (!root) return Answer();
    VANTLE_TRY(const Object* map_object, pdf::resolve_optional(&document, root->get("RoleMap"), max_depth));
    const Dictionary* role_map = map_object ? map_object->as_dictionary() : nullptr;
    if (!role_map) return Answer();
    std::string current = *name;
    std::unordered_set<std::string> seen{current};
    for (std::size_t step = 0; step < limits.max_object_count; ++step) {
        const Object* mapped = role_map->get(current);
        if (!mapped) return Answer();
        VANTLE_TRY(const Object* resolved, pdf::resolve_optional(&document, mapped, max_depth));
        const std::string* next = resolved ? resolved->as_name() : nullptr;
        if (!next) return Answer();
        if (is_interactive_type(*next)) return Answer(*next);
        // A cycle in the role map never reaches a standard type however long it is followed.
        if (!seen.insert(*next).second) return Answer();
        current = *next;
    }
    return Answer();
}

// Any /Lang that resolves to a non-null object counts, whatever its type.
PdfResult<bool> StructureLookup::element_has_language(const Dictionary* element) const {
    if (!element) return false;
    VANTLE_TRY(const Object* lang, pdf::resolve_optional(&document, element->get("Lang"), limits.max_reference_depth));
    return lang && !lang->is_null();
}

}  // namespace vantle::annotations
