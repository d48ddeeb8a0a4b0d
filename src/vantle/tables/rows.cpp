#include "vantle/tables/rows.hpp"

namespace vantle::tables {
namespace {

using In = RowInput;

constexpr RowGroups<In, Group, static_cast<std::size_t>(Group::TableKidsAndGrid) + 1> kGroups{};

}  // namespace

void collect(Group group, const RowInput& input, RowSink& sink) { kGroups.collect(group, input, sink); }
void rule_ids(std::vector<std::string_view>& out) { kGroups.rule_ids(out); }

}  // namespace vantle::tables
