// The Adobe CJK CMap resources carried inside the library (compressed at build time from the
// published files), looked up by exact name.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantle::fonts::predefined_cmaps {

// The resource's program text, or none for a name that is not carried.
std::optional<std::string> get(std::string_view name);
bool contains(std::string_view name);
// Every carried name, sorted.
std::vector<std::string_view> names();

}  // namespace vantle::fonts::predefined_cmaps
