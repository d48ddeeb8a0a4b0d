// The nine validation profiles, their names and how they parse.
#pragma once

#include <array>
#include <cstdint>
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

struct ParseValidationProfileError {
    std::string input;  // exactly as passed, untrimmed
    std::string to_string() const { return "unknown validation profile: " + input; }
};

Result<ValidationProfile, ParseValidationProfileError> parse_validation_profile(std::string_view text);

}  // namespace vantle
