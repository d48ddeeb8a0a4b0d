// The failure collector of one run: families hand it ready failures or lists of RuleFailure.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "vantle/core/failure.hpp"

namespace vantle {

ValidationFailure failure(std::string rule_id, std::string message, std::optional<PdfObjectId> object_id,
                          FailureCategory category);

class ValidationFailures {
public:
    std::vector<ValidationFailure> entries;
    std::uint64_t failed_checks = 0;

    void push(ValidationFailure f) {
        entries.push_back(std::move(f));
        add_checks(1);
    }
    // One failure for a non-empty list: the first entry's message; its object id only when every
    // entry has the same description and object id.
    void aggregate_failures(const RuleFailures& list, std::string_view rule_id);
    // As above; when `no_id_label` is given and the first entry has no object id, the message is
    // "{label}: {description}", and the object id survives only when every entry lacks one too.
    void aggregate_failures_with_location(const RuleFailures& list, std::string_view rule_id,
                                          std::optional<std::string_view> no_id_label);
    bool is_empty() const { return entries.empty(); }
    void add_checks(std::uint64_t n) {
        failed_checks = (failed_checks > std::numeric_limits<std::uint64_t>::max() - n)
                            ? std::numeric_limits<std::uint64_t>::max()
                            : failed_checks + n;
    }
};

}  // namespace vantle
