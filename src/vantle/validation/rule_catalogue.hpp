// The catalogue of every rule identifier the validator knows, in its local form ("PDFA1B-…",
// "PDFA1A-…", "PDFUA1-…"), with the rule family that owns it and the profiles it applies to.
// It is data only: the families emit their rows themselves; the catalogue is what reports,
// status figures and tests compare them against.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "vantle/core/profile.hpp"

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
};

// Every catalogued rule, sorted by rule id (byte order), each id once.
std::span<const CatalogueEntry> rule_catalogue();

// The entry of a local rule id, or nullptr. Renamed ids ("PDFA2B-…") are not catalogued.
const CatalogueEntry* find_catalogued_rule(std::string_view local_rule_id);

// How many catalogued ids apply to the profile.
std::size_t catalogued_rule_count(ValidationProfile profile);

}  // namespace vantle
