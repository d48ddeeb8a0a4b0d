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

// "1b" … "3u", "ua1": the stable string form (JSON, Python enum values).
std::string_view short_code(ValidationProfile p);
// "PDF/A-1b", "PDF/UA-1".
std::string display(ValidationProfile p);
// "PDF/A" or "PDF/UA".
std::string_view family_word(ValidationProfile p);

inline constexpr bool is_pdfua(ValidationProfile p) { return p == ValidationProfile::PdfUa1; }
inline constexpr bool is_pdfa(ValidationProfile p) { return !is_pdfua(p); }
// PDF/A part: 1, 2 or 3; 0 for PDF/UA-1.
inline constexpr int pdfa_part(ValidationProfile p) {
    const int o = ordinal(p);
    return o <= 1 ? 1 : o <= 4 ? 2 : o <= 7 ? 3 : 0;
}
inline constexpr bool is_pdfa1(ValidationProfile p) { return pdfa_part(p) == 1; }
inline constexpr bool is_pdfa23(ValidationProfile p) { return pdfa_part(p) >= 2; }
// Conformance level letter: 'a', 'b' or 'u'; 0 for PDF/UA-1.
char conformance_letter(ValidationProfile p);
inline constexpr bool is_level_a(ValidationProfile p) {
    return p == ValidationProfile::PdfA1a || p == ValidationProfile::PdfA2a || p == ValidationProfile::PdfA3a;
}
inline constexpr bool is_level_u(ValidationProfile p) {
    return p == ValidationProfile::PdfA2u || p == ValidationProfile::PdfA3u;
}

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
