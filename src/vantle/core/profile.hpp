// The nine validation profiles, their names and how they parse.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "vantle/core/result.hpp"

namespace vantle {

enum class ValidationProfile : std::uint8_t {
    PdfA1b = 0,
    PdfA1a = 1,
    PdfA2b = 2,
    PdfA2a = 3,
    PdfA2u = 4,
    PdfA3b = 5,
    PdfA3a = 6,
    PdfA3u = 7,
    PdfUa1 = 8,
};

inline constexpr std::array<ValidationProfile, 9> kAllProfiles = {
    ValidationProfile::PdfA1b, ValidationProfile::PdfA1a, ValidationProfile::PdfA2b,
    ValidationProfile::PdfA2a, ValidationProfile::PdfA2u, ValidationProfile::PdfA3b,
    ValidationProfile::PdfA3a, ValidationProfile::PdfA3u, ValidationProfile::PdfUa1,
};

inline constexpr int ordinal(ValidationProfile p) { return static_cast<int>(p); }

enum class ProfileFamily : std::uint8_t { PdfA, PdfUa };

// Everything that differs between profiles apart from their rules, one row each: adding a profile
// is adding a row (and its rules' profile sets).
struct ProfileInfo {
    ValidationProfile profile;
    std::string_view code;           // the stable string form (JSON, Python enum values)
    std::string_view display;        // "PDF/A-1b", "PDF/UA-1"
    ProfileFamily family;
    int part;                        // the part of the standard: 1, 2 or 3 for PDF/A, 1 for PDF/UA
    char level;                      // conformance level 'a', 'b' or 'u'; 0 for PDF/UA
    std::string_view report_prefix;  // the prefix rule ids are renamed to; empty: kept as written
    std::uint64_t rule_total;        // the fixed number of rules the report counts against
};

inline constexpr std::array<ProfileInfo, 9> kProfileTable = {{
    {ValidationProfile::PdfA1b, "1b", "PDF/A-1b", ProfileFamily::PdfA, 1, 'b', "", 134},
    {ValidationProfile::PdfA1a, "1a", "PDF/A-1a", ProfileFamily::PdfA, 1, 'a', "", 140},
    {ValidationProfile::PdfA2b, "2b", "PDF/A-2b", ProfileFamily::PdfA, 2, 'b', "PDFA2B", 144},
    {ValidationProfile::PdfA2a, "2a", "PDF/A-2a", ProfileFamily::PdfA, 2, 'a', "PDFA2A", 154},
    {ValidationProfile::PdfA2u, "2u", "PDF/A-2u", ProfileFamily::PdfA, 2, 'u', "PDFA2U", 146},
    {ValidationProfile::PdfA3b, "3b", "PDF/A-3b", ProfileFamily::PdfA, 3, 'b', "PDFA3B", 146},
    {ValidationProfile::PdfA3a, "3a", "PDF/A-3a", ProfileFamily::PdfA, 3, 'a', "PDFA3A", 156},
    {ValidationProfile::PdfA3u, "3u", "PDF/A-3u", ProfileFamily::PdfA, 3, 'u', "PDFA3U", 148},
    {ValidationProfile::PdfUa1, "ua1", "PDF/UA-1", ProfileFamily::PdfUa, 1, 0, "", 104},
}};

constexpr bool profile_table_in_enum_order() {
    for (std::size_t i = 0; i < kProfileTable.size(); ++i)
        if (ordinal(kProfileTable[i].profile) != static_cast<int>(i)) return false;
    return true;
}
static_assert(profile_table_in_enum_order(), "the profile table is indexed by the enum");

inline constexpr const ProfileInfo& profile_info(ValidationProfile p) {
    return kProfileTable[static_cast<std::size_t>(p)];
}

// "1b" … "3u", "ua1": the stable string form (JSON, Python enum values).
inline constexpr std::string_view short_code(ValidationProfile p) { return profile_info(p).code; }
// "PDF/A-1b", "PDF/UA-1".
std::string display(ValidationProfile p);
// "PDF/A" or "PDF/UA".
std::string_view family_word(ValidationProfile p);

inline constexpr bool is_pdfua(ValidationProfile p) { return profile_info(p).family == ProfileFamily::PdfUa; }
inline constexpr bool is_pdfa(ValidationProfile p) { return profile_info(p).family == ProfileFamily::PdfA; }
// PDF/A part: 1, 2 or 3; 0 for PDF/UA.
inline constexpr int pdfa_part(ValidationProfile p) { return is_pdfa(p) ? profile_info(p).part : 0; }
inline constexpr bool is_pdfa1(ValidationProfile p) { return pdfa_part(p) == 1; }
inline constexpr bool is_pdfa23(ValidationProfile p) { return pdfa_part(p) == 2 || pdfa_part(p) == 3; }
// Conformance level letter: 'a', 'b' or 'u'; 0 for PDF/UA.
inline constexpr char conformance_letter(ValidationProfile p) { return profile_info(p).level; }
inline constexpr bool is_level_a(ValidationProfile p) { return is_pdfa(p) && conformance_letter(p) == 'a'; }
inline constexpr bool is_level_u(ValidationProfile p) { return is_pdfa(p) && conformance_letter(p) == 'u'; }

// A set of profiles, as rule rows and the rule catalogue state which profiles a rule applies to.
class ProfileSet {
public:
    constexpr ProfileSet() = default;
    constexpr ProfileSet(std::initializer_list<ValidationProfile> profiles) {
        for (ValidationProfile p : profiles) bits_ |= bit(p);
    }
    constexpr bool contains(ValidationProfile p) const { return (bits_ & bit(p)) != 0; }
    constexpr ProfileSet operator|(ProfileSet other) const { return from_bits(bits_ | other.bits_); }
    constexpr ProfileSet operator&(ProfileSet other) const { return from_bits(bits_ & other.bits_); }
    // The profiles of this set that are not in `other`.
    constexpr ProfileSet operator-(ProfileSet other) const {
        return from_bits(static_cast<std::uint16_t>(bits_ & ~other.bits_));
    }
    constexpr bool empty() const { return bits_ == 0; }
    constexpr std::uint16_t bits() const { return bits_; }
    constexpr bool operator==(const ProfileSet&) const = default;

private:
    static constexpr std::uint16_t bit(ValidationProfile p) { return static_cast<std::uint16_t>(1u << ordinal(p)); }
    static constexpr ProfileSet from_bits(std::uint16_t bits) {
        ProfileSet s;
        s.bits_ = bits;
        return s;
    }
    std::uint16_t bits_ = 0;
};

namespace profiles {
using P = ValidationProfile;
inline constexpr ProfileSet kPdfA1{P::PdfA1b, P::PdfA1a};
inline constexpr ProfileSet kPdfA2{P::PdfA2b, P::PdfA2a, P::PdfA2u};
inline constexpr ProfileSet kPdfA3{P::PdfA3b, P::PdfA3a, P::PdfA3u};
inline constexpr ProfileSet kPdfA23 = kPdfA2 | kPdfA3;
inline constexpr ProfileSet kAllPdfA = kPdfA1 | kPdfA23;
inline constexpr ProfileSet kLevelA{P::PdfA1a, P::PdfA2a, P::PdfA3a};
inline constexpr ProfileSet kLevelU{P::PdfA2u, P::PdfA3u};
// The profiles whose text must map to Unicode: level a everywhere, level u in parts 2 and 3.
inline constexpr ProfileSet kUnicodeLevels = kLevelA | kLevelU;
inline constexpr ProfileSet kPdfUa1{P::PdfUa1};
inline constexpr ProfileSet kAll = kAllPdfA | kPdfUa1;
}  // namespace profiles

struct ParseValidationProfileError {
    std::string input;  // exactly as passed, untrimmed
    std::string to_string() const { return "unknown validation profile: " + input; }
};

Result<ValidationProfile, ParseValidationProfileError> parse_validation_profile(std::string_view text);

}  // namespace vantle
