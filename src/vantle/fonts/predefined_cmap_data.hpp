// The compressed CMap resources, as the build step writes them (sorted by name).
#pragma once

#include <cstddef>
#include <string_view>

namespace vantle::fonts::predefined_cmaps {

struct CarriedCmap {
    std::string_view name;
    const unsigned char* packed;
    std::size_t packed_size;
    std::size_t size;
};

extern const CarriedCmap kCarried[];
extern const std::size_t kCarriedCount;

}  // namespace vantle::fonts::predefined_cmaps
