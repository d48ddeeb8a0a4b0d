// The rule rows of annotations.
#pragma once

#include <string_view>
#include <vector>

#include "vantle/core/rows.hpp"
#include "vantle/annotations/summary.hpp"

namespace vantle::annotations {

struct RowInput {
    const AnnotationSummary& summary;
};

// The groups of rows, as the driver's order places them.
enum class Group : std::uint8_t {
    Annotations,
    PdfUa,
};

void collect(Group group, const RowInput& input, RowSink& sink);
void rule_ids(std::vector<std::string_view>& out);

}  // namespace vantle::annotations
