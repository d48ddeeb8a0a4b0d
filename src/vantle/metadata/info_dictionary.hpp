// The document information dictionary as the Info-consistency rows and the report read it.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vantle::metadata {

// Ordered map from Info key to its text, in the fixed key order of insertion.
using DocumentMetadata = std::vector<std::pair<std::string, std::string>>;

inline const std::string* info_value(const DocumentMetadata& info, std::string_view key) {
    for (const auto& [k, v] : info)
        if (k == key) return &v;
    return nullptr;
}

}  // namespace vantle::metadata
