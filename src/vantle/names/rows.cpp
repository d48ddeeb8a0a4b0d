/*
 * Merges the two sources of non-UTF-8 names into the rule's single input list and declares that
 * rule's one row; the exported functions only delegate to the kGroups table.
 */
#include "vantle/names/rows.hpp"

namespace vantle::names {

RowInput::RowInput(const UnicodeNameSummary& summary, const RuleFailures& structure_types) {
    // Reserved once for both inputs; resource-walk findings stay first, structure types follow.
    failures.reserve(summary.failures.size() + structure_types.size());
    failures.insert(failures.end(), summary.failures.begin(), summary.failures.end());
    failures.insert(failures.end(), structure_types.begin(), structure_types.end());
}

namespace {

using In = RowInput;
namespace C = clauses;
using Stage = InspectionStage;

// Points into the input itself, so the RowInput must outlive the row evaluation; the context is
// unused.
const RuleFailures* name_failures(const In& in, const RowContext&) { return &in.failures; }

constexpr Row<In> kUnicodeNames[] = {
    list_row<In>("PDFA1B-UNICODE-NAME-001", profiles::kPdfA23, name_failures)
        .about("Font, colorant and structure type names are valid UTF-8 once their #-escapes are decoded.",
               C::pdfa23("6.1.8")),
};

// Sized from the last Group value plus one; a new Group member needs this bound raised and an
// entry of its own.
constexpr RowGroups<In, Group, static_cast<std::size_t>(Group::UnicodeNames) + 1> kGroups{{
    {Stage::UnicodeNames, kUnicodeNames},
}};

}  // namespace

void collect(Group group, const RowInput& input, RowSink& sink) { kGroups.collect(group, input, sink); }
GroupDeclaration declaration(Group group) { return kGroups.declaration(group); }
void rule_rows(std::vector<RowRule>& out) { kGroups.rule_rows(out); }

}  // namespace vantle::names
