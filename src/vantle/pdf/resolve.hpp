// Following references under the depth limit; the catalog; the flattened page tree.
// Missing objects and values of the wrong kind are absent, never errors; only the depth error,
// the object-count error and the page-tree error stop a run.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "vantle/core/errors.hpp"
#include "vantle/core/limits.hpp"
#include "vantle/pdf/document.hpp"

namespace vantle::pdf {

// Identifies a resource in ordered maps: every Indirect key sorts before every Direct key.
struct ResourceKey {
    std::variant<PdfObjectId, std::string> key;  // Indirect, or Direct (a context path)
    static ResourceKey indirect(PdfObjectId id) { return ResourceKey{id}; }
    static ResourceKey direct(std::string path) { return ResourceKey{std::move(path)}; }
    bool is_indirect() const { return key.index() == 0; }
    friend auto operator<=>(const ResourceKey&, const ResourceKey&) = default;
    friend bool operator==(const ResourceKey&, const ResourceKey&) = default;
};

// The ids already followed during one resolution. Chains are short, so the first eight ids live
// inline; a longer chain spills into a hash set, which keeps long chains linear when the depth
// limit has been raised.
class Visited {
public:
    // True when the id was not in the set yet.
    bool insert(PdfObjectId id);
    bool contains(PdfObjectId id) const;
    std::size_t size() const { return spilled_ ? spilled_->size() : length_; }
    bool is_spilled() const { return spilled_ != nullptr; }

private:
    static std::uint64_t key(PdfObjectId id) { return (std::uint64_t{id.object_number} << 16) | id.generation; }
    std::array<PdfObjectId, 8> inline_{};
    std::size_t length_ = 0;
    std::unique_ptr<std::unordered_set<std::uint64_t>> spilled_;
};

// The final non-reference object. `document` may be null (then every reference is missing).
PdfResult<const Object*> resolve(const Document* document, const Object* value, std::size_t max_depth);
// Like resolve, but every failure except ReferenceDepth gives nullptr.
PdfResult<const Object*> resolve_optional(const Document* document, const Object* value, std::size_t max_depth);
// Same, keeping shared ownership of the result (for records that outlive the walk).
PdfResult<ObjectPtr> resolve_optional_ptr(const Document* document, const ObjectPtr& value, std::size_t max_depth);

PdfResult<std::optional<bool>> resolved_bool(const Document* document, const Dictionary& dict, std::string_view key,
                                            std::size_t max_depth);
PdfResult<std::optional<std::int64_t>> resolved_integer(const Document* document, const Dictionary& dict,
                                                       std::string_view key, std::size_t max_depth);
PdfResult<std::optional<std::string>> resolved_name(const Document* document, const Dictionary& dict,
                                                   std::string_view key, std::size_t max_depth);
PdfResult<bool> has_non_empty_string_entry(const Document* document, const Dictionary& dict, std::string_view key,
                                           std::size_t max_depth);
// The key is present and its direct value is not Null (no resolution).
bool contains_key(const Dictionary& dict, std::string_view key);
// Integer or Real as a double.
std::optional<double> object_number(const Object& object);

struct Catalog {
    const Dictionary* dictionary = nullptr;  // inside the loaded document
    ObjectPtr object;                        // keeps the catalog alive
    PdfObjectId object_id;
};

struct PageEntry {
    std::variant<PdfObjectId, ObjectPtr> page;  // Indirect (reached through a reference) or Direct
    bool is_indirect() const { return page.index() == 0; }
    std::optional<PdfObjectId> id() const {
        return is_indirect() ? std::optional(std::get<PdfObjectId>(page)) : std::nullopt;
    }
};

PdfResult<std::optional<Catalog>> resolve_catalog(const Document& document, const SafetyLimits& limits);
PdfResult<std::vector<PageEntry>> collect_pages(const Document& document, const Catalog& catalog,
                                                const SafetyLimits& limits);
// The page dictionary of an entry, or nullptr. An Indirect entry is resolved the way `resolve`
// resolves (a page object that is itself a reference is followed), under `max_depth`.
const Dictionary* page_dictionary(const Document& document, const PageEntry& entry,
                                  std::size_t max_depth = SafetyLimits::kDefaultMaxReferenceDepth);
// Same, keeping shared ownership of the page object.
ObjectPtr page_object(const Document& document, const PageEntry& entry,
                      std::size_t max_depth = SafetyLimits::kDefaultMaxReferenceDepth);

// Calls `visit(index, id, annotation)` for each entry of the page's /Annots that resolves to a
// dictionary (`id` when the entry is a reference). An annotation listed again by reference, on
// this page or on another sharing `seen`, is visited once.
template <class Visit>
PdfResult<Unit> for_each_annotation(const Document& document, const Dictionary& page, std::size_t max_depth,
                                    Visited& seen, Visit&& visit) {
    VANTLE_TRY(const Object* annots_object, resolve_optional(&document, page.get("Annots"), max_depth));
    const Array* annots = annots_object ? annots_object->as_array() : nullptr;
    if (!annots) return Unit{};
    for (std::size_t i = 0; i < annots->size(); ++i) {
        const Object* element = (*annots)[i].get();
        const std::optional<PdfObjectId> id = element ? element->as_reference() : std::nullopt;
        if (id && !seen.insert(*id)) continue;
        VANTLE_TRY(const Object* resolved, resolve_optional(&document, element, max_depth));
        const Dictionary* annotation = resolved ? resolved->as_dictionary() : nullptr;
        if (!annotation) continue;
        VANTLE_CHECK(visit(i, id, *annotation));
    }
    return Unit{};
}

}  // namespace vantle::pdf
