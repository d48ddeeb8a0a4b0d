/*
 * Looks a carried CMap up by binary search over the build-generated table, which must stay sorted
 * by name. It inflates the packed bytes with zlib on every get and caches nothing. A failed
 * inflation, or one that yields a length other than the recorded size, gives none, just as an
 * unknown name does.
 */
#include "vantle/fonts/predefined_cmaps.hpp"

#include <zlib.h>

#include <algorithm>
#include <span>

#include "vantle/fonts/predefined_cmap_data.hpp"

namespace vantle::fonts::predefined_cmaps {
namespace {

std::span<const CarriedCmap> carried() { return {kCarried, kCarriedCount}; }

const CarriedCmap* find(std::string_view name) {
    const auto all = carried();
    auto it = std::lower_bound(all.begin(), all.end(), name,
                               [](const CarriedCmap& c, std::string_view n) { return c.name < n; });
    // When the sought name is absent, lower_bound lands on the next larger one, and this equality
    // test rejects it.
    return (it != all.end() && it->name == name) ? &*it : nullptr;
}

}  // namespace

std::optional<std::string> get(std::string_view name) {
    const CarriedCmap* entry = find(name);
    if (!entry) return std::nullopt;
    std::string out(entry->size, '\0');
    uLongf size = entry->size;
    if (uncompress(reinterpret_cast<Bytef*>(out.data()), &size, entry->packed, entry->packed_size) != Z_OK ||
        size != entry->size)
        return std::nullopt;
    return out;
}

bool contains(std::string_view name) { return find(name) != nullptr; }

std::vector<std::string_view> names() {
    std::vector<std::string_view> out;
    for (const CarriedCmap& c : carried()) out.push_back(c.name);
    return out;
}

}  // namespace vantle::fonts::predefined_cmaps
