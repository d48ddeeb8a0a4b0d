// Rule rows as data. A family states each of its rules once, as a row of a constant table: the
// rule id, the profiles it applies to, its category, the finding it reads from the family's input,
// the message, what the rule requires and the clause it stands for. The rows are the rules: the
// rule catalogue is collected from them. The driver hands a family's tables to `collect_rows`,
// which knows nothing of any family.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vantle/core/clauses.hpp"
#include "vantle/core/failure.hpp"
#include "vantle/core/failures.hpp"
#include "vantle/core/inspection_stage.hpp"
#include "vantle/core/profile.hpp"

namespace vantle {

// One direct finding of a row: the object it concerns, the texts that fill the message's "{}"
// placeholders in order, and how many checks it counts.
struct Finding {
    std::optional<PdfObjectId> object_id;
    std::vector<std::string> args;
    std::uint64_t checks = 1;
};

// What a row is told besides the family's input: the profile, and the row's own `selector`, so
// that one finding function can serve a table of rows that differ by a number (a test, a flag).
struct RowContext {
    ValidationProfile profile;
    std::uint32_t selector;
};

// What a rule requires, in one plain sentence of our own (not its failure message), and the clause
// of each standard it stands for. Every row of one id states the same description.
struct Requirement {
    std::string_view description;
    Clauses clauses;
};

// Fills "{}" placeholders of `message` with `args`, in order; placeholders without an argument
// stay as they are.
std::string fill_message(std::string_view message, const std::vector<std::string>& args);

template <class In>
struct Row {
    using Check = std::optional<Finding> (*)(const In&, const RowContext&);
    using List = const RuleFailures* (*)(const In&, const RowContext&);
    using Each = std::vector<Finding> (*)(const In&, const RowContext&);

    std::string_view rule_id;
    ProfileSet profiles;
    FailureCategory category = FailureCategory::Conformance;
    // Exactly one of the three: a check gives at most one failure with the row's message; a list
    // is aggregated (its first entry's description is the message); `each` gives one failure per
    // finding, every one with the row's message.
    Check check = nullptr;
    List list = nullptr;
    Each each = nullptr;
    std::string_view message;  // a check's message, with "{}" placeholders for the finding's args
    std::uint32_t selector = 0;
    // A list row: the label put before the message when its first entry has no object id.
    std::optional<std::string_view> no_id_label = std::nullopt;
    // What the rule requires and its clauses: at least the clause of every standard the row's
    // profiles belong to.
    Requirement requirement = {};

    constexpr Row about(Requirement stated) const {
        Row out = *this;
        out.requirement = stated;
        return out;
    }
    constexpr Row about(std::string_view description, Clauses clauses) const {
        return about(Requirement{description, clauses});
    }
};

template <class In>
constexpr Row<In> check_row(std::string_view rule_id, ProfileSet profiles, FailureCategory category,
                            typename Row<In>::Check check, std::string_view message, std::uint32_t selector = 0) {
    return Row<In>{rule_id, profiles, category, check, nullptr, nullptr, message, selector, std::nullopt};
}

template <class In>
constexpr Row<In> list_row(std::string_view rule_id, ProfileSet profiles, typename Row<In>::List list,
                           std::optional<std::string_view> no_id_label = std::nullopt) {
    return Row<In>{rule_id, profiles, FailureCategory::Conformance, nullptr, list, nullptr, {}, 0, no_id_label};
}

template <class In>
constexpr Row<In> each_row(std::string_view rule_id, ProfileSet profiles, FailureCategory category,
                           typename Row<In>::Each each, std::string_view message) {
    return Row<In>{rule_id, profiles, category, nullptr, nullptr, each, message, 0, std::nullopt};
}

// Where rows emit. In a compliance-only run the first failure ends the collection.
class RowSink {
public:
    RowSink(ValidationFailures& failures, ValidationProfile profile, bool stop_at_first)
        : failures_(failures), profile_(profile), stop_at_first_(stop_at_first) {}

    ValidationProfile profile() const { return profile_; }
    bool done() const { return stop_at_first_ && !failures_.is_empty(); }
    ValidationFailures& failures() { return failures_; }

private:
    ValidationFailures& failures_;
    ValidationProfile profile_;
    bool stop_at_first_;
};

// Runs one row; tells whether it emitted.
template <class In>
bool collect_row(const Row<In>& row, const In& input, RowSink& sink) {
    if (!row.profiles.contains(sink.profile())) return false;
    const RowContext context{sink.profile(), row.selector};
    ValidationFailures& out = sink.failures();
    if (row.list) {
        const RuleFailures* list = row.list(input, context);
        if (!list || list->empty()) return false;
        out.aggregate_failures_with_location(*list, row.rule_id, row.no_id_label);
        return true;
    }
    auto emit = [&](const Finding& found) {
        out.entries.push_back(failure(std::string(row.rule_id), fill_message(row.message, found.args),
                                      found.object_id, row.category));
        out.add_checks(found.checks);
    };
    if (row.each) {
        const std::vector<Finding> found = row.each(input, context);
        for (const Finding& f : found) emit(f);
        return !found.empty();
    }
    std::optional<Finding> found = row.check(input, context);
    if (!found) return false;
    emit(*found);
    return true;
}

// Runs the rows in order, stopping early in a compliance-only run.
template <class In>
void collect_rows(std::span<const Row<In>> rows, const In& input, RowSink& sink) {
    for (const Row<In>& row : rows) {
        if (sink.done()) return;
        collect_row(row, input, sink);
    }
}

// A row as the rule catalogue reads it.
struct RowRule {
    std::string_view rule_id;
    ProfileSet profiles;
    Requirement requirement;
};

// Whether a group may run in the compliance-only preflight: its rows read only the prepared
// document, nothing an inspection fills.
enum class Preflight : bool { No = false, Yes = true };

// What a family declares of one group of rows: the stage after which everything its rows read is
// complete, and whether it may run in the preflight (a preflight group names the first stage).
struct GroupDeclaration {
    InspectionStage stage;
    Preflight preflight = Preflight::No;
};

template <class In>
struct RowGroup {
    constexpr RowGroup(InspectionStage stage, std::span<const Row<In>> table, Preflight preflight = Preflight::No)
        : declared{stage, preflight}, rows(table) {}

    GroupDeclaration declared;
    std::span<const Row<In>> rows;
};

// A family's groups, one per group of the driver's orders, indexed by the family's Group enum.
template <class In, class Group, std::size_t N>
struct RowGroups {
    RowGroup<In> groups[N];

    void collect(Group group, const In& input, RowSink& sink) const {
        collect_rows(groups[static_cast<std::size_t>(group)].rows, input, sink);
    }
    constexpr GroupDeclaration declaration(Group group) const {
        return groups[static_cast<std::size_t>(group)].declared;
    }
    void rule_rows(std::vector<RowRule>& out) const {
        for (const RowGroup<In>& group : groups)
            for (const Row<In>& row : group.rows) out.push_back({row.rule_id, row.profiles, row.requirement});
    }
};

// The list row's reader of one list of a family's summary (`in.summary`). A family writes
// `template <RuleFailures S::*L> constexpr auto list = &summary_list<In, L>;` once, and its rows
// `list<&S::field>`.
template <class In, auto List>
const RuleFailures* summary_list(const In& in, const RowContext&) {
    return &(in.summary.*List);
}

// A language finding of a list matters only when the catalog names no /Lang for the whole
// document: with one, every text has a language.
inline const RuleFailures* unless_catalog_lang(bool catalog_has_lang, const RuleFailures* list) {
    return catalog_has_lang ? nullptr : list;
}

// A finding when the condition holds, on the object given.
inline std::optional<Finding> finding_if(bool condition, std::optional<PdfObjectId> object = std::nullopt) {
    if (!condition) return std::nullopt;
    return Finding{object, {}, 1};
}

// A finding that lists objects by id: the object when there is exactly one, one check each.
inline std::optional<Finding> objects_finding(const std::vector<PdfObjectId>& ids) {
    if (ids.empty()) return std::nullopt;
    Finding f;
    if (ids.size() == 1) f.object_id = ids.front();
    f.checks = ids.size();
    return f;
}


}  // namespace vantle
