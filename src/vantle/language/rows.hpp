// The rule rows of natural-language declarations.
#pragma once

#include <string_view>
#include <vector>

#include "vantle/core/rows.hpp"
#include "vantle/language/summary.hpp"

namespace vantle::language {

struct RowInput {
    const LanguageSummary& summary;
};

// The groups of rows, as the driver's order places them.
enum class Group : std::uint8_t {
    PdfA,
    PdfUaMetadata,
    PdfUa,
};

void collect(Group group, const RowInput& input, RowSink& sink);
void rule_ids(std::vector<std::string_view>& out);

}  // namespace vantle::language
