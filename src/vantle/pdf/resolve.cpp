/*
 * Follows indirect references through a Document's object table and walks the page tree, keeping
 * apart an absent value and a reference chain that is cyclic or too deep. Visited stores ids
 * inline until full and then moves them into a hash set. follow is the single resolution loop
 * behind resolve and resolve_optional_ptr; the optional forms turn every error except
 * ReferenceDepth into absence, and the resolved_* helpers build typed dictionary lookups on them.
 * resolve_catalog finds /Root, collect_pages feeds /Pages to PageWalker, and page_object and
 * page_dictionary turn the resulting page entries back into dictionaries.
 */
#include "vantle/pdf/resolve.hpp"

#include <algorithm>
#include <set>

namespace vantle::pdf {

// Returns true when the id was new. Ids stay in the inline array until it is full; the next new id
// moves every inline id and itself into the hash set, and from then on only the set is used.
bool Visited::insert(PdfObjectId id) {
    if (spilled_) return spilled_->insert(key(id)).second;
    if (contains(id)) return false;
    if (length_ < inline_.size()) {
        inline_[length_++] = id;
        return true;
    }
    spilled_ = std::make_unique<std::unordered_set<std::uint64_t>>();
    for (std::size_t i = 0; i < length_; ++i) spilled_->insert(key(inline_[i]));
    spilled_->insert(key(id));
    // Zeroing length_ leaves the inline array unused; contains checks the set first in any case.
    length_ = 0;
    return true;
}

// Linear search over the filled part of the inline array until it spills, then a hash lookup.
bool Visited::contains(PdfObjectId id) const {
    if (spilled_) return spilled_->count(key(id)) != 0;
    return std::find(inline_.begin(), inline_.begin() + static_cast<std::ptrdiff_t>(length_), id) !=
           inline_.begin() + static_cast<std::ptrdiff_t>(length_);
}

namespace {

const char* const kMissingObject = "missing indirect object";

// One resolution walk over either raw pointers or shared pointers: `Lookup` maps an id to the
// object in the table (or null), `Get` turns a handle into a plain pointer.
template <class Handle, class Lookup, class Get>
PdfResult<Handle> follow(Handle value, std::size_t max_depth, Lookup lookup, Get get) {
    // A null starting handle is reported as a missing object, not as absence; the optional
    // wrappers turn it into absence.
    if (!get(value)) return PdfError::unexpected_object(kMissingObject);
    Visited visited;
    std::size_t followed = 0;
    // Each step must reach a new id: a repeated id is a cycle and reports ReferenceDepth, the same
    // error as an over-long chain. With max_depth 2, a chain of two references resolves, but a
    // third fails the depth check even when its target is a plain object.
    while (const auto ref = get(value)->as_reference()) {
        if (!visited.insert(*ref)) return PdfError::reference_depth(max_depth);
        Handle next = lookup(*ref);
        // A reference whose target is absent fails as a missing object before the depth check is
        // made.
        if (!get(next)) return PdfError::unexpected_object(kMissingObject);
        if (followed >= max_depth) return PdfError::reference_depth(max_depth);
        ++followed;
        value = std::move(next);
    }
    return value;
}

// Keeps successes and ReferenceDepth errors; every other error, such as a missing object, becomes
// the given absent value, so cycles and over-deep chains still surface.
template <class T>
PdfResult<T> absent_unless_depth(PdfResult<T> r, T absent) {
    if (r.ok() || r.error().kind == PdfErrorKind::ReferenceDepth) return r;
    return absent;
}

}  // namespace

// Without a document every lookup yields null, so any reference fails as a missing object.
PdfResult<const Object*> resolve(const Document* document, const Object* value, std::size_t max_depth) {
    return follow<const Object*>(
        value, max_depth, [&](PdfObjectId id) { return document ? document->object(id) : nullptr; },
        [](const Object* o) { return o; });
}

PdfResult<const Object*> resolve_optional(const Document* document, const Object* value, std::size_t max_depth) {
    // A null entry is absence, not an error.
    if (!value) return static_cast<const Object*>(nullptr);
    return absent_unless_depth<const Object*>(resolve(document, value, max_depth), nullptr);
}

// Same walk as resolve_optional, but over shared pointers, so the caller holds ownership of the
// resolved object.
PdfResult<ObjectPtr> resolve_optional_ptr(const Document* document, const ObjectPtr& value, std::size_t max_depth) {
    if (!value) return ObjectPtr{};
    auto r = follow<ObjectPtr>(
        value, max_depth, [&](PdfObjectId id) { return document ? document->object_ptr(id) : ObjectPtr{}; },
        [](const ObjectPtr& o) { return o.get(); });
    return absent_unless_depth<ObjectPtr>(std::move(r), ObjectPtr{});
}

namespace {
PdfResult<const Object*> resolved_entry(const Document* document, const Dictionary& dict, std::string_view key,
                                        std::size_t max_depth) {
    return resolve_optional(document, dict.get(key), max_depth);
}
}  // namespace

PdfResult<std::optional<bool>> resolved_bool(const Document* document, const Dictionary& dict, std::string_view key,
                                            std::size_t max_depth) {
    VANTLE_TRY(const Object* o, resolved_entry(document, dict, key, max_depth));
    // A present value of another type also yields nullopt, just like an absent entry.
    return o ? o->as_bool() : std::nullopt;
}

PdfResult<std::optional<std::int64_t>> resolved_integer(const Document* document, const Dictionary& dict,
                                                       std::string_view key, std::size_t max_depth) {
    VANTLE_TRY(const Object* o, resolved_entry(document, dict, key, max_depth));
    return o ? o->as_integer() : std::nullopt;
}

PdfResult<std::optional<std::string>> resolved_name(const Document* document, const Dictionary& dict,
                                                   std::string_view key, std::size_t max_depth) {
    VANTLE_TRY(const Object* o, resolved_entry(document, dict, key, max_depth));
    if (o && o->is_name()) return std::optional<std::string>(*o->as_name());
    return std::optional<std::string>();
}

PdfResult<bool> has_non_empty_string_entry(const Document* document, const Dictionary& dict, std::string_view key,
                                           std::size_t max_depth) {
    VANTLE_TRY(const Object* o, resolved_entry(document, dict, key, max_depth));
    // True only for a non-empty string; names, other kinds and absent entries give false.
    return o && o->is_string() && !o->as_string()->empty();
}

// Looks only at the direct value: a reference counts as present even if its target is null or
// missing, while an explicit null counts as absent.
bool contains_key(const Dictionary& dict, std::string_view key) {
    const Object* o = dict.get(key);
    return o && !o->is_null();
}

std::optional<double> object_number(const Object& object) { return object.as_number(); }

// Yields no catalog, without error, when /Root is missing, is not a reference, does not resolve to
// a dictionary, or lacks /Type /Catalog; only a ReferenceDepth failure from resolving /Root or
// /Type is an error.
PdfResult<std::optional<Catalog>> resolve_catalog(const Document& document, const SafetyLimits& limits) {
    ObjectPtr root = document.trailer().get_ptr("Root");
    if (!root || !root->is_reference()) return std::optional<Catalog>();
    const PdfObjectId id = *root->as_reference();
    VANTLE_TRY(ObjectPtr object, resolve_optional_ptr(&document, root, limits.max_reference_depth));
    if (!object || !object->is_dictionary()) return std::optional<Catalog>();
    const Dictionary* dict = object->as_dictionary();
    VANTLE_TRY(std::optional<std::string> type, resolved_name(&document, *dict, "Type", limits.max_reference_depth));
    if (type != "Catalog") return std::optional<Catalog>();
    return std::optional<Catalog>(Catalog{dict, std::move(object), id});
}

namespace {

const char* const kBadPageNode = "page tree node has a missing or unrecognized /Type";

// A page-tree node the reader failed to read (a damaged object stream, a filter it cannot apply)
// is not a missing node: skipping it would drop its pages and pass whatever they hold.
PdfError unreadable_node(PdfObjectId id) {
    return PdfError::parse(ReaderError{ReaderErrorKind::Other, "page tree node " + std::to_string(id.object_number) +
                                                                   " " + std::to_string(id.generation) +
                                                                   " could not be read"});
}

// Depth-first walk with an explicit stack: the depth limit can be raised arbitrarily, so the walk
// must not recurse on the machine stack.
class PageWalker {
public:
    PageWalker(const Document& document, const SafetyLimits& limits) : document_(document), limits_(limits) {}

    // Handles the root through walk, then drains the stack: each frame hands out its kids one at a
    // time, so pages are appended in depth-first, left-to-right order.
    PdfResult<std::vector<PageEntry>> run(const ObjectPtr& pages_root) {
        VANTLE_CHECK(walk(pages_root, 0));
        while (!stack_.empty()) {
            Frame& top = stack_.back();
            if (top.next < top.kids->size()) {
                ObjectPtr kid = (*top.kids)[top.next++];
                const std::size_t depth = top.depth;
                VANTLE_CHECK(walk(kid, depth));  // may push a frame: `top` is not used afterwards
            } else {
                // The Pages node leaves the path only after all its descendants, so a kid pointing
                // back at an ancestor is caught as a cycle, while a node shared by two separate
                // branches is visited twice.
                if (top.path_id) on_path_.erase(*top.path_id);
                stack_.pop_back();
            }
        }
        return std::move(pages_);
    }

private:
    struct Frame {
        ObjectPtr holder;  // keeps the /Kids array alive
        const Array* kids = nullptr;
        std::size_t next = 0;
        std::size_t depth = 0;                 // depth of the kids
        std::optional<PdfObjectId> path_id;    // taken off the path when the frame is done
    };

    // Every call counts one node against max_object_count, including null and non-dictionary kids.
    // The root has depth 0 and each level of kids one more; reaching max_reference_depth fails.
    PdfResult<Unit> walk(const ObjectPtr& value, std::size_t depth) {
        if (depth >= limits_.max_reference_depth) return PdfError::reference_depth(limits_.max_reference_depth);
        ++nodes_;
        if (nodes_ > limits_.max_object_count) return PdfError::too_many_objects(nodes_, limits_.max_object_count);
        if (!value) return Unit{};
        if (auto id = value->as_reference()) {
            // An id already on the current path is a cycle in the tree, reported as
            // ReferenceDepth.
            if (on_path_.count(*id)) return PdfError::reference_depth(limits_.max_reference_depth);
            if (document_.unreadable(*id)) return unreadable_node(*id);
            on_path_.insert(*id);
            bool pushed = false;
            auto r = visit(value, id, depth, pushed);
            // A Pages node that pushed a frame stays on the path until run pops that frame; every
            // other node leaves it here.
            if (!pushed) on_path_.erase(*id);
            return r;
        }
        bool pushed = false;
        return visit(value, std::nullopt, depth, pushed);
    }

    // Indirect nodes are resolved first. A missing or non-dictionary node is skipped without
    // error, but a dictionary whose /Type is neither Page nor Pages fails the whole walk.
    PdfResult<Unit> visit(const ObjectPtr& value, std::optional<PdfObjectId> id, std::size_t depth, bool& pushed) {
        ObjectPtr node = value;
        if (id) {
            VANTLE_TRY(node, resolve_optional_ptr(&document_, value, limits_.max_reference_depth));
        }
        if (!node || !node->is_dictionary()) return Unit{};
        const Dictionary& dict = *node->as_dictionary();
        VANTLE_TRY(std::optional<std::string> type,
                   resolved_name(&document_, dict, "Type", limits_.max_reference_depth));
        if (type == "Page") {
            // Indirect pages are recorded by id, direct ones by the object itself.
            pages_.push_back(id ? PageEntry{*id} : PageEntry{node});
            return Unit{};
        }
        if (type == "Pages") {
            ObjectPtr kids = dict.get_ptr("Kids");
            if (!kids) return Unit{};
            // An unreadable /Kids array is an error for the same reason as an unreadable node.
            if (auto kids_id = kids->as_reference(); kids_id && document_.unreadable(*kids_id))
                return unreadable_node(*kids_id);
            VANTLE_TRY(ObjectPtr resolved, resolve_optional_ptr(&document_, kids, limits_.max_reference_depth));
            if (!resolved || !resolved->is_array()) return Unit{};
            const Array* array = resolved->as_array();
            // The frame owns the resolved array because `array` points into it; passing the id
            // defers its removal from the path until the frame is popped.
            stack_.push_back(Frame{std::move(resolved), array, 0, depth + 1, id});
            pushed = true;
            return Unit{};
        }
        return PdfError::unexpected_object(kBadPageNode);
    }

    const Document& document_;
    const SafetyLimits& limits_;
    std::vector<Frame> stack_;
    std::set<PdfObjectId> on_path_;
    std::vector<PageEntry> pages_;
    std::uint64_t nodes_ = 0;
};

}  // namespace

// A null catalog dictionary or a missing /Pages gives an empty page list, not an error.
PdfResult<std::vector<PageEntry>> collect_pages(const Document& document, const Catalog& catalog,
                                                const SafetyLimits& limits) {
    if (!catalog.dictionary) return std::vector<PageEntry>{};
    ObjectPtr pages = catalog.dictionary->get_ptr("Pages");
    if (!pages) return std::vector<PageEntry>{};
    PageWalker walker(document, limits);
    return walker.run(pages);
}

ObjectPtr page_object(const Document& document, const PageEntry& entry, std::size_t max_depth) {
    ObjectPtr object;
    if (entry.is_indirect()) {
        auto r = resolve_optional_ptr(&document, make_reference(*entry.id()), max_depth);
        // Any resolution error, ReferenceDepth included, yields null here.
        if (!r.ok()) return nullptr;
        object = std::move(r).value();
    } else {
        object = std::get<ObjectPtr>(entry.page);
    }
    if (!object || !object->is_dictionary()) return nullptr;
    return object;
}

// Returns null on any failure, absence or non-dictionary target; the pointer it returns is owned
// by the document's table.
const Dictionary* page_dictionary(const Document& document, const PageEntry& entry, std::size_t max_depth) {
    if (entry.is_indirect()) {
        // A stack-local reference starts the resolution without allocating; only its target is
        // returned.
        Object reference;
        reference.value = Reference{*entry.id()};
        auto r = resolve_optional(&document, &reference, max_depth);
        if (!r.ok() || !r.value()) return nullptr;
        return r.value()->as_dictionary();  // points into the table, never at `reference`
    }
    const ObjectPtr& object = std::get<ObjectPtr>(entry.page);
    return object ? object->as_dictionary() : nullptr;
}

}  // namespace vantle::pdf
