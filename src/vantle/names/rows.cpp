#include "vantle/names/rows.hpp"

namespace vantle::names {

RowInput::RowInput(const UnicodeNameSummary& summary, const RuleFailures& structure_types) {
    failures.reserve(summary.failures.size() + structure_types.size());
    failures.insert(failures.end(), summary.failures.begin(), summary.failures.end());
    failures.insert(failures.end(), structure_types.begin(), structure_types.end());
}

namespace {

using In = RowInput;

constexpr Row<In> kUnicodeNames[] = {
    list_row<In>("PDFA1B-UNICODE-NAME-001", profiles::kPdfA23, [](const In& in, const RowContext&) {
        return &in.failures;
    }),
};

constexpr RowGroups<In, Group, static_cast<std::size_t>(Group::UnicodeNames) + 1> kGroups{{kUnicodeNames}};

}  // namespace

void collect(Group group, const RowInput& input, RowSink& sink) { kGroups.collect(group, input, sink); }
void rule_ids(std::vector<std::string_view>& out) { kGroups.rule_ids(out); }

}  // namespace vantle::names
