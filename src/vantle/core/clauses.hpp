// The standards a rule stands for and the clause of each: PDF/A-1 is ISO 19005-1, whose clauses
// are numbered apart from ISO 19005-2; ISO 19005-3 follows ISO 19005-2's numbering; PDF/UA-1 is
// ISO 14289-1. A rule row states, for each standard its profiles belong to, the clause it checks.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "vantle/core/profile.hpp"

namespace vantle {

enum class Standard : std::uint8_t {
    Iso19005_1,
    Iso19005_2,
    Iso19005_3,
    Iso14289_1,
};

// One row per standard: the profiles of a family and part belong to it. Adding a standard (PDF/A-4
// is ISO 19005-4, PDF/UA-2 is ISO 14289-2) is adding an enumerator and a row.
struct StandardInfo {
    Standard standard;
    ProfileFamily family;
    int part;
    std::string_view name;  // "ISO 19005-2"
};

inline constexpr std::array<StandardInfo, 4> kStandardTable = {{
    {Standard::Iso19005_1, ProfileFamily::PdfA, 1, "ISO 19005-1"},
    {Standard::Iso19005_2, ProfileFamily::PdfA, 2, "ISO 19005-2"},
    {Standard::Iso19005_3, ProfileFamily::PdfA, 3, "ISO 19005-3"},
    {Standard::Iso14289_1, ProfileFamily::PdfUa, 1, "ISO 14289-1"},
}};

inline constexpr std::size_t kStandardCount = kStandardTable.size();

inline constexpr const StandardInfo& standard_info(Standard s) { return kStandardTable[static_cast<std::size_t>(s)]; }

inline constexpr std::string_view standard_name(Standard s) { return standard_info(s).name; }

// The standard a profile belongs to.
inline constexpr Standard standard_of(ValidationProfile p) {
    const ProfileInfo& profile = profile_info(p);
    for (const StandardInfo& s : kStandardTable)
        if (s.family == profile.family && s.part == profile.part) return s.standard;
    throw "a profile without a standard";  // ruled out by the assertion below
}

constexpr bool standard_table_complete() {
    for (std::size_t i = 0; i < kStandardTable.size(); ++i)
        if (static_cast<std::size_t>(kStandardTable[i].standard) != i) return false;
    for (ValidationProfile p : kAllProfiles) standard_of(p);
    return true;
}
static_assert(standard_table_complete(), "the standard table is indexed by the enum and covers every profile");

// The clause numbers of one rule, at most one per standard ("6.2.11.4.1"); empty where the rule has
// none.
class Clauses {
public:
    constexpr Clauses() = default;
    constexpr Clauses(Standard standard, std::string_view number) { numbers_[index(standard)] = number; }

    constexpr std::string_view number(Standard standard) const { return numbers_[index(standard)]; }
    constexpr bool has(Standard standard) const { return !number(standard).empty(); }

    // Both sets of clauses; a standard may be named by only one of them.
    constexpr Clauses operator+(const Clauses& other) const {
        Clauses out = *this;
        for (std::size_t i = 0; i < kStandardCount; ++i) {
            if (other.numbers_[i].empty()) continue;
            if (!out.numbers_[i].empty()) throw "a clause is given twice for one standard";
            out.numbers_[i] = other.numbers_[i];
        }
        return out;
    }
    constexpr bool operator==(const Clauses&) const = default;

private:
    static constexpr std::size_t index(Standard s) { return static_cast<std::size_t>(s); }
    std::array<std::string_view, kStandardCount> numbers_{};
};

// How rows write their clauses.
namespace clauses {
inline constexpr Clauses pdfa1(std::string_view number) { return {Standard::Iso19005_1, number}; }
inline constexpr Clauses pdfa2(std::string_view number) { return {Standard::Iso19005_2, number}; }
inline constexpr Clauses pdfa3(std::string_view number) { return {Standard::Iso19005_3, number}; }
// The same number in ISO 19005-2 and ISO 19005-3.
inline constexpr Clauses pdfa23(std::string_view number) { return pdfa2(number) + pdfa3(number); }
// A rule of every PDF/A part: its ISO 19005-1 clause, then its ISO 19005-2 and -3 clause.
inline constexpr Clauses pdfa(std::string_view part1, std::string_view parts23) {
    return pdfa1(part1) + pdfa23(parts23);
}
inline constexpr Clauses pdfua1(std::string_view number) { return {Standard::Iso14289_1, number}; }
}  // namespace clauses

}  // namespace vantle
