// The rule rows of name trees, embedded and associated files, optional content and file specifications.
#pragma once

#include <string_view>
#include <vector>

#include "vantle/core/rows.hpp"
#include "vantle/files/summary.hpp"

namespace vantle::files {

struct RowInput {
    const FileSummary& summary;
    // File specifications that embed a file, met by the actions walk through an action's /F.
    const RuleFailures& action_file_specs_missing_f_or_uf;
    const RuleFailures& action_file_specs_missing_or_empty_f_or_uf;
};

// The groups of rows, as the driver's order places them.
enum class Group : std::uint8_t {
    OptionalContent,
    PdfA,
    PdfUa,
};

void collect(Group group, const RowInput& input, RowSink& sink);
// The stage and preflight flag the group declares.
GroupDeclaration declaration(Group group);
// Every row, for the rule catalogue.
void rule_rows(std::vector<RowRule>& out);

}  // namespace vantle::files
