/*
 * Turns rule findings into reported failures and keeps the run's failed-check tally.
 * failed_check_count sums the repeats of a list and saturates at the uint64 maximum.
 * aggregate_failures_with_location folds a whole list into one ValidationFailure and adds that sum
 * to failed_checks, so one list gives one reported failure but counts every check it stands for.
 * fill_message fills a row's message with a finding's args.
 */
#include "vantle/core/failures.hpp"
#include "vantle/core/rows.hpp"

namespace vantle {

std::string_view display(FailureCategory c) { return c == FailureCategory::Metadata ? "Metadata" : "Conformance"; }
std::string_view json_name(FailureCategory c) { return c == FailureCategory::Metadata ? "metadata" : "conformance"; }

// Example: rule R1, category Metadata, message x and object 12 generation 0 give "[R1] Metadata: x
// (object 12 0)"; with no object id the parenthesis is left off.
std::string ValidationFailure::to_string() const {
    std::string s = "[" + rule_id + "] " + std::string(display(category)) + ": " + message;
    if (object_id) {
        s += " (object " + std::to_string(object_id->object_number) + " " + std::to_string(object_id->generation) + ")";
    }
    return s;
}


ValidationFailure failure(std::string rule_id, std::string message, std::optional<PdfObjectId> object_id,
                          FailureCategory category) {
    return ValidationFailure{std::move(rule_id), std::move(message), object_id, category};
}

std::uint64_t failed_check_count(const RuleFailures& list) {
    std::uint64_t n = 0;
    // Saturating add: when n plus repeats would pass the maximum, n stays at the maximum instead
    // of wrapping round to a small count.
    for (const RuleFailure& f : list)
        n = n > std::numeric_limits<std::uint64_t>::max() - f.repeats ? std::numeric_limits<std::uint64_t>::max()
                                                                       : n + f.repeats;
    return n;
}

void ValidationFailures::aggregate_failures(const RuleFailures& list, std::string_view rule_id) {
    aggregate_failures_with_location(list, rule_id, std::nullopt);
}

void ValidationFailures::aggregate_failures_with_location(const RuleFailures& list, std::string_view rule_id,
                                                          std::optional<std::string_view> no_id_label) {
    if (list.empty()) return;
    add_checks(failed_check_count(list));
    const RuleFailure& first = list.front();
    std::string message = first.description;
    // The label applies only when the first entry has no object id; a first entry with an id keeps
    // its bare description.
    const bool labelled = no_id_label && !first.object_id;
    if (labelled) message = std::string(*no_id_label) + ": " + first.description;
    bool uniform = true;
    for (const auto& f : list) {
        // Any entry that differs from the first in description or id drops the id from the result,
        // so entries on objects 5 and 6 give one failure with no id.
        if (f.description != first.description || f.object_id != first.object_id) {
            uniform = false;
            break;
        }
    }
    entries.push_back(ValidationFailure{std::string(rule_id), std::move(message),
                                        uniform ? first.object_id : std::nullopt, FailureCategory::Conformance});
}

std::string fill_message(std::string_view message, const std::vector<std::string>& args) {
    std::string out;
    std::size_t next = 0;
    std::size_t i = 0;
    while (i < message.size()) {
        // A "{}" is filled only while args remain; later ones are copied as written. A lone '{' at
        // the end compares a shorter substring, so it does not match.
        if (next < args.size() && message.compare(i, 2, "{}") == 0) {
            out += args[next++];
            i += 2;
        } else {
            out.push_back(message[i++]);
        }
    }
    return out;
}


}  // namespace vantle
