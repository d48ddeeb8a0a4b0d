/*
 * Walks the objects reachable from each page's resources and records, in the order met, font
 * /BaseFont names and Separation and DeviceN colourant names that are not valid UTF-8. inspect
 * finds each page's own or inherited /Resources through inherited_resources and hands it to one
 * Walker that serves every page. Because the Walker keeps its visited set between pages, an
 * indirect object shared by several pages is examined once, and its findings carry its own id. The
 * first depth error ends the whole inspection, and findings already gathered are dropped with it.
 */
#include "vantle/names/inspect.hpp"

#include <string>

#include "vantle/core/utf8.hpp"

namespace vantle::names {
namespace {

using pdf::Dictionary;
using pdf::Object;

// One array or dictionary whose items are being walked.
struct Frame {
    // Exactly one of array and dictionary is set, because visit pushes either {array, nullptr} or
    // {nullptr, dict}; walk picks the size and the item by testing array first.
    const pdf::Array* array = nullptr;
    const Dictionary* dictionary = nullptr;
    // Index of the next item to visit; the frame is popped once it reaches the container's size.
    std::size_t next = 0;
    std::optional<PdfObjectId> context;  // the nearest enclosing indirect object
    std::size_t depth = 0;               // the items' nesting inside that object
};

// A depth-first walk kept on a stack of our own: the order of findings is that of a recursive
// walk, but following a reference starts the nesting count afresh (the visited set bounds how
// many objects are walked), so only arrays and dictionaries written inside one another count
// toward the depth limit.
class Walker {
public:
    Walker(const pdf::Document& document, const SafetyLimits& limits, UnicodeNameSummary& summary)
        : document_(document), limits_(limits), summary_(summary) {}

    // The root is visited at depth 0, and each container it pushes is drained from the back of the
    // stack, so a nested container is finished before its parent's remaining items.
    PdfResult<Unit> walk(const Object& root, std::optional<PdfObjectId> context) {
        VANTLE_CHECK(visit(root, context, 0));
        while (!stack_.empty()) {
            Frame& top = stack_.back();
            const std::size_t size = top.array ? top.array->size() : top.dictionary->entries.size();
            if (top.next >= size) {
                stack_.pop_back();
                continue;
            }
            const Object* item =
                top.array ? (*top.array)[top.next].get() : top.dictionary->entries[top.next].second.get();
            ++top.next;
            // Copied out before visit, because visit may push a frame, reallocate stack_ and leave
            // top dangling.
            const std::optional<PdfObjectId> context_of_item = top.context;
            const std::size_t depth = top.depth;
            // Null items are skipped instead of failing.
            if (item) VANTLE_CHECK(visit(*item, context_of_item, depth));
        }
        return Unit{};
    }

private:
    std::size_t max_depth() const { return limits_.max_reference_depth; }

    PdfResult<Unit> visit(const Object& value, std::optional<PdfObjectId> context, std::size_t depth) {
        // The check comes before any type test, so even a scalar fails when it lies too deep. With
        // a limit of 3, in root (0) > A (1) > B (2) > C (3) > D (4), visiting D fails.
        if (depth > max_depth()) return PdfError::reference_depth(max_depth());
        if (const auto id = value.as_reference()) {
            // An id seen before, on this page or an earlier one, is not walked again, which also
            // ends reference cycles.
            if (!visited_.insert(*id)) return Unit{};
            VANTLE_TRY(const Object* resolved, pdf::resolve_optional(&document_, &value, max_depth()));
            // The resolved object takes its own id as context and restarts the nesting at 0.
            if (resolved) VANTLE_CHECK(visit(*resolved, id, 0));
            return Unit{};
        }
        if (const pdf::Array* array = value.as_array()) {
            // In [/DeviceN names alternate tint], element 1 may be a reference, so it is resolved
            // first; a non-array is ignored. The names array is still walked later as an ordinary
            // item, which checks none of its names again.
            if (array->size() > 1 && (*array)[0]->name_is("DeviceN")) {
                VANTLE_TRY(const Object* colourants, pdf::resolve_optional(&document_, (*array)[1].get(), max_depth()));
                if (const pdf::Array* names = colourants ? colourants->as_array() : nullptr) {
                    for (const auto& name : *names) VANTLE_CHECK(check_name(name.get(), "DeviceN colourant", context));
                }
            }
            if (array->size() > 1 && (*array)[0]->name_is("Separation"))
                VANTLE_CHECK(check_name((*array)[1].get(), "Separation colourant", context));
            // Pushed after the colourant checks, so this array's findings come before those of its
            // items.
            stack_.push_back(Frame{array, nullptr, 0, context, depth + 1});
            return Unit{};
        }
        if (const Dictionary* dict = value.dictionary_of()) {
            // Only a resolved /Type of Font triggers the /BaseFont check; every other entry is
            // walked the same way for any dictionary.
            VANTLE_TRY(std::optional<std::string> type, pdf::resolved_name(&document_, *dict, "Type", max_depth()));
            if (type && *type == "Font") {
                VANTLE_TRY(std::optional<std::string> base_font,
                           pdf::resolved_name(&document_, *dict, "BaseFont", max_depth()));
                if (base_font && !is_valid_utf8(*base_font))
                    summary_.failures.emplace_back("a font /BaseFont name is not valid UTF-8", context);
            }
            stack_.push_back(Frame{nullptr, dict, 0, context, depth + 1});
        }
        return Unit{};
    }

    // A value that does not resolve to a name is ignored without a finding.
    PdfResult<Unit> check_name(const Object* value, std::string_view label, std::optional<PdfObjectId> context) {
        VANTLE_TRY(const Object* resolved, pdf::resolve_optional(&document_, value, max_depth()));
        const std::string* name = resolved ? resolved->as_name() : nullptr;
        if (name && !is_valid_utf8(*name))
            summary_.failures.emplace_back("a " + std::string(label) + " name is not valid UTF-8", context);
        return Unit{};
    }

    const pdf::Document& document_;
    const SafetyLimits& limits_;
    UnicodeNameSummary& summary_;
    // Shared by every walk call of this Walker, hence across all pages of one inspection.
    pdf::Visited visited_;
    std::vector<Frame> stack_;
};

// The page's own /Resources, else the nearest ancestor's (the object holding the entry is absent
// when it is not a dictionary).
PdfResult<const Object*> inherited_resources(const pdf::Document& document, const Dictionary& page,
                                             std::size_t max_depth) {
    // Each pass checks one node and then moves to its /Parent. With max_depth 2, the page and two
    // ancestors are checked; a third /Parent fails with the depth error.
    const Dictionary* node = &page;
    pdf::Visited parents;
    for (std::size_t steps = 0;; ++steps) {
        if (const Object* entry = node->get("Resources")) {
            VANTLE_TRY(const Object* resources, pdf::resolve_optional(&document, entry, max_depth));
            // A /Resources entry that is present but not a dictionary ends the search with null;
            // no ancestor is consulted.
            return resources && resources->is_dictionary() ? resources : nullptr;
        }
        const Object* parent = node->get("Parent");
        if (parent == nullptr) return static_cast<const Object*>(nullptr);
        if (const auto id = parent->as_reference())
            if (!parents.insert(*id)) return PdfError::reference_depth(max_depth);
        if (steps >= max_depth) return PdfError::reference_depth(max_depth);
        VANTLE_TRY(const Object* resolved, pdf::resolve_optional(&document, parent, max_depth));
        // A /Parent that does not resolve to a dictionary ends the search without an error.
        node = resolved ? resolved->dictionary_of() : nullptr;
        if (node == nullptr) return static_cast<const Object*>(nullptr);
    }
}

}  // namespace

PdfResult<UnicodeNameSummary> inspect(const InspectInput& input) {
    UnicodeNameSummary summary;
    Walker walker(input.document, input.limits, summary);
    for (const pdf::PageEntry& entry : input.pages) {
        // Pages whose dictionary cannot be found are skipped, and so are those with no usable
        // resources.
        const Dictionary* page = pdf::page_dictionary(input.document, entry, input.limits.max_reference_depth);
        if (page == nullptr) continue;
        VANTLE_TRY(const Object* resources, inherited_resources(input.document, *page, input.limits.max_reference_depth));
        if (resources == nullptr) continue;
        // The page entry's id is the context for findings in direct objects of the resources.
        VANTLE_CHECK(walker.walk(*resources, entry.id()));
    }
    return summary;
}

}  // namespace vantle::names
