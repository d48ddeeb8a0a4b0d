// The rule rows of interactive forms.
#pragma once

#include <string_view>
#include <vector>

#include "vantle/core/rows.hpp"
#include "vantle/forms/summary.hpp"

namespace vantle::forms {

struct RowInput {
    const FormSummary& summary;
    bool catalog_has_lang = false;
};

// The groups of rows, as the driver's order places them.
enum class Group : std::uint8_t {
    Forms,
    PdfUaDynamicXfa,
    PdfUaFields,
    PdfUaLanguage,
};

void collect(Group group, const RowInput& input, RowSink& sink);
// The stage and preflight flag the group declares.
GroupDeclaration declaration(Group group);
// Every row, for the rule catalogue.
void rule_rows(std::vector<RowRule>& out);

}  // namespace vantle::forms
