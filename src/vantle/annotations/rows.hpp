// The rule rows of annotations.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vantle/annotations/summary.hpp"
#include "vantle/core/rows.hpp"

namespace vantle::annotations {

struct RowInput {
    const AnnotationSummary& summary;
    // The colour space of the PDF/A output intent's profile ("RGB " and so on), when there is one.
    std::optional<std::string> output_color_space = std::nullopt;
    bool catalog_has_lang = false;
};

// The groups of rows, as the driver's order places them.
enum class Group : std::uint8_t {
    Annotations,
    PdfUa,
    PdfUaLanguage,
};

void collect(Group group, const RowInput& input, RowSink& sink);
// The stage and preflight flag the group declares.
GroupDeclaration declaration(Group group);
// Every row, for the rule catalogue.
void rule_rows(std::vector<RowRule>& out);

}  // namespace vantle::annotations
