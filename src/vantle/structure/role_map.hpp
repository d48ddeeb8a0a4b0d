// Standard structure types and the role map: how a custom structure type reaches a standard one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <functional>
#include <unordered_map>

#include "vantle/core/errors.hpp"
#include "vantle/pdf/document.hpp"
#include "vantle/pdf/object.hpp"

namespace vantle::structure {

// The standard structure types of ISO 32000-1 14.8.4 (exact byte comparison). The view returned
// points into a constant table, so it outlives any document.
std::optional<std::string_view> standard_structure_type(std::string_view name);
inline bool is_standard_structure_type(std::string_view name) { return standard_structure_type(name).has_value(); }

// Every name of a role map resolved once: lookups are answered from a table built in one linear
// pass, so a long chain or a cycle costs its length once per run, not once per element.
class ResolvedRoleMap {
public:
    ResolvedRoleMap() = default;
    // `step_limit` is the most mapping steps a resolution may take (the object-count limit).
    ResolvedRoleMap(const std::map<std::string, std::string>& mappings, std::size_t step_limit);

    // The standard type a name resolves to: a standard name is itself (never remapped); any other
    // name follows its mappings to the first standard type; none when a name on the way has no
    // mapping, when following the mappings on (through standard types mapped to other names) runs
    // into a cycle, or when it takes `step_limit` steps or more.
    std::optional<std::string_view> resolve(std::string_view name) const;
    // Some chain of mappings closes on itself, through standard types mapped to other names too
    // ({A: P, P: A}); a standard type mapped to itself ({P: P}) is no step and closes nothing.
    bool has_cycle() const { return has_cycle_; }

private:
    struct Entry {
        std::optional<std::string_view> standard;  // the first standard type of the chain from this name
        std::size_t steps = 0;                      // mappings followed to get there
        bool cyclic = false;                        // the chain, followed on, runs into a cycle
    };
    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    std::unordered_map<std::string, Entry, NameHash, std::equal_to<>> entries_;
    std::size_t step_limit_ = 0;
    bool has_cycle_ = false;
};

struct RoleMapSummary {
    std::map<std::string, std::string> mappings;  // the /RoleMap entries whose value is a name
    bool has_cycle = false;                       // following the mappings from some key comes back
    bool has_standard_remap = false;              // a standard type mapped to another name
    ResolvedRoleMap resolved;                     // the mappings settled once, for every lookup of the run
};

// Reads the /RoleMap of the structure tree root (a dictionary, possibly behind a reference) and
// settles it; `step_limit` bounds every resolution (the object-count limit).
PdfResult<RoleMapSummary> inspect_role_map(const pdf::Document* document, const pdf::Dictionary& root,
                                           std::size_t max_depth, std::size_t step_limit);

}  // namespace vantle::structure
