// The catalogue of every rule identifier the validator knows, in its local form ("PDFA1B-…",
// "PDFA1A-…", "PDFUA1-…"): the rule family that owns it, the profiles it applies to, what it
// requires and the clause of each standard it stands for. It is collected from the families' rows
// (the family is the folder whose rows state the id), with one short list of ids catalogued
// without a row; nothing in it is stated a second time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vantle/core/profile.hpp"
#include "vantle/core/rows.hpp"

namespace vantle {

enum class RuleFamily : std::uint8_t {
    Document,
    Metadata,
    Language,
    StreamSafety,
    Content,
    Color,
    Graphics,
    XObjects,
    Names,
    Fonts,
    Structure,
    Nesting,
    Tables,
    Files,
    Catalog,
    Annotations,
    Actions,
    Forms,
};

inline constexpr std::size_t kRuleFamilyCount = 18;

// Lower-case display name: "document", "metadata", "language", "stream safety", ...
std::string_view family_name(RuleFamily family);

struct CatalogueEntry {
    std::string_view rule_id;  // local form; PDF/A-2 and -3 reports rename the prefix
    RuleFamily family;
    ProfileSet profiles;
    std::string_view description;  // what the rule requires, one sentence
    Clauses clauses;               // one per standard its profiles belong to

    // "ISO 19005-2 6.2.11.4.1": the clause of the profile's standard; empty when there is none.
    std::string clause(ValidationProfile profile) const;
};

// Every catalogued rule, sorted by rule id (byte order), each id once. Collected at first use.
std::span<const CatalogueEntry> rule_catalogue();

// The entry of a local rule id, or nullptr. Renamed ids ("PDFA2B-…") are not catalogued.
const CatalogueEntry* find_catalogued_rule(std::string_view local_rule_id);

// How many catalogued ids apply to the profile.
std::size_t catalogued_rule_count(ValidationProfile profile);

// One row of a family, as the catalogue collects it.
struct FamilyRow {
    RuleFamily family;
    RowRule row;
};

// Every row of every family, in family order and each family's table order.
std::vector<FamilyRow> family_rows();

// The ids catalogued without a row of their own (PDFA1B-FONT-SUBTYPE-001: a font whose /Subtype
// is none of the recorded kinds is passed over, not reported).
struct RowlessRule {
    std::string_view rule_id;
    RuleFamily family;
    ProfileSet profiles;
    Requirement requirement;
};
std::span<const RowlessRule> rules_without_rows();

// Ids whose rows lie in two families, with the family that owns them.
struct SharedRule {
    std::string_view rule_id;
    RuleFamily owner;
};
std::span<const SharedRule> rules_shared_by_families();

}  // namespace vantle
