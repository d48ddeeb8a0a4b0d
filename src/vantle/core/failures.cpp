#include "vantle/core/failures.hpp"

namespace vantle {

ValidationFailure failure(std::string rule_id, std::string message, std::optional<PdfObjectId> object_id,
                          FailureCategory category) {
    return ValidationFailure{std::move(rule_id), std::move(message), object_id, category};
}

std::uint64_t failed_check_count(const RuleFailures& list) {
    std::uint64_t n = 0;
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
    const bool labelled = no_id_label && !first.object_id;
    if (labelled) message = std::string(*no_id_label) + ": " + first.description;
    bool uniform = true;
    for (const auto& f : list) {
        if (f.description != first.description || f.object_id != first.object_id) {
            uniform = false;
            break;
        }
    }
    entries.push_back(ValidationFailure{std::string(rule_id), std::move(message),
                                        uniform ? first.object_id : std::nullopt, FailureCategory::Conformance});
}

}  // namespace vantle
