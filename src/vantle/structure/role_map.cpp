#include "vantle/structure/role_map.hpp"

#include <algorithm>
#include <array>
#include <vector>

#include "vantle/pdf/resolve.hpp"

namespace vantle::structure {
namespace {

constexpr std::array<std::string_view, 49> kStandardTypes = {
    "Document", "Part",  "Art",     "Sect", "Div",   "BlockQuote", "Caption", "TOC",     "TOCI",     "Index",
    "NonStruct", "Private", "P",    "H",    "H1",    "H2",         "H3",      "H4",      "H5",       "H6",
    "L",        "LI",    "Lbl",     "LBody", "Table", "TR",        "TH",      "TD",      "THead",    "TBody",
    "TFoot",    "Span",  "Quote",   "Note", "Reference", "BibEntry", "Code",  "Link",    "Annot",    "Ruby",
    "RB",       "RT",    "RP",      "Warichu", "WT", "WP",         "Figure",  "Formula", "Form",
};

}  // namespace

std::optional<std::string_view> standard_structure_type(std::string_view name) {
    for (std::string_view t : kStandardTypes)
        if (t == name) return t;
    return std::nullopt;
}

PdfResult<RoleMapSummary> inspect_role_map(const pdf::Document* document, const pdf::Dictionary& root,
                                           std::size_t max_depth, std::size_t step_limit) {
    RoleMapSummary out;
    VANTLE_TRY(const pdf::Object* map, pdf::resolve_optional(document, root.get("RoleMap"), max_depth));
    const pdf::Dictionary* dict = map ? map->as_dictionary() : nullptr;
    if (!dict) return out;
    for (const auto& [key, value] : dict->entries) {
        VANTLE_TRY(const pdf::Object* v, pdf::resolve_optional(document, value.get(), max_depth));
        const std::string* target = v ? v->as_name() : nullptr;
        if (!target) continue;
        out.mappings.emplace(key, *target);
        if (is_standard_structure_type(key) && *target != key) out.has_standard_remap = true;
    }
    out.resolved = ResolvedRoleMap(out.mappings, step_limit);
    out.has_cycle = out.resolved.has_cycle();
    return out;
}

ResolvedRoleMap::ResolvedRoleMap(const std::map<std::string, std::string>& mappings, std::size_t step_limit)
    : step_limit_(step_limit) {
    // Each name is settled once: a walk from an unsettled key follows the mappings until it meets
    // an unmapped name, a standard type mapped to nothing else, a settled name, or a name of its
    // own path (a cycle); then the path is settled backwards. Every name joins one path, so the
    // whole map costs linear time. A standard type that is mapped on is followed too: a chain that
    // comes back through it is a cycle like any other, and none of its names resolves.
    enum class State : std::uint8_t { Open, OnPath, Settled };
    std::unordered_map<std::string_view, State> state;
    entries_.reserve(mappings.size());
    state.reserve(mappings.size());
    std::vector<std::string_view> path;
    auto next_of = [&](std::string_view name) -> std::optional<std::string_view> {
        auto it = mappings.find(std::string(name));
        if (it == mappings.end()) return std::nullopt;
        // A standard type mapped to itself stays what it is; any other name mapped to itself is a cycle.
        if (it->second == name && is_standard_structure_type(name)) return std::nullopt;
        return std::string_view(it->second);
    };
    for (const auto& entry : mappings) {
        const std::string_view start = entry.first;
        if (state[start] == State::Settled) continue;
        path.clear();
        std::string_view name = start;
        Entry end;  // what the name after the path resolves to
        while (true) {
            State& s = state[name];
            if (s == State::Settled) {
                end = entries_.find(name)->second;
                break;
            }
            if (s == State::OnPath) {
                end = Entry{std::nullopt, 0, true};
                has_cycle_ = true;
                break;
            }
            const std::optional<std::string_view> next = next_of(name);
            if (!next) {
                end = Entry{standard_structure_type(name), 0, false};
                s = State::Settled;
                entries_.emplace(std::string(name), end);
                break;
            }
            s = State::OnPath;
            path.push_back(name);
            name = *next;
        }
        // Backwards along the path: a standard name is its own type, any other name takes the type
        // of the name it maps to; the names of a cycle, and those leading into one, resolve to nothing.
        for (auto p = path.rbegin(); p != path.rend(); ++p) {
            if (end.cyclic) {
                end.standard = std::nullopt;
            } else if (auto standard = standard_structure_type(*p)) {
                end = Entry{standard, 0, false};
            } else if (end.standard) {
                end.steps += 1;
            }
            entries_.emplace(std::string(*p), end);
            state[*p] = State::Settled;
        }
    }
}

std::optional<std::string_view> ResolvedRoleMap::resolve(std::string_view name) const {
    if (auto standard = standard_structure_type(name)) return standard;
    auto it = entries_.find(name);
    if (it == entries_.end() || !it->second.standard || it->second.steps >= step_limit_) return std::nullopt;
    return it->second.standard;
}

}  // namespace vantle::structure
