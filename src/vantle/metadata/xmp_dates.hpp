// Dates and integers as XMP and the Info dictionary write them, and their comparison by instant.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vantle::metadata {

enum class CalendarKind : unsigned char {
    JavaGregorian,       // Julian calendar before 15 October 1582, Gregorian from then on
    ProlepticGregorian,  // Gregorian rules for every year
};

struct DateZone {
    enum class Kind : unsigned char { Fixed, Local };
    Kind kind = Kind::Local;
    std::int32_t offset_minutes = 0;  // Fixed: minutes east of UTC

    static DateZone fixed(std::int32_t minutes) { return {Kind::Fixed, minutes}; }
    static DateZone local() { return {Kind::Local, 0}; }
    friend bool operator==(const DateZone&, const DateZone&) = default;
};

struct ParsedDate {
    std::int32_t year = 0;
    std::int32_t month_index = 0;  // month - 1; may lie outside 0..11 before normalization
    std::int32_t day = 0;
    std::int32_t hour = 0;
    std::int32_t minute = 0;
    std::int32_t second = 0;
    std::int32_t millisecond = 0;
    DateZone zone;
    CalendarKind calendar = CalendarKind::ProlepticGregorian;

    // An XMP date (ISO 8601 subset); fields are clamped to their ranges, nothing when malformed.
    static std::optional<ParsedDate> from_xmp(std::string_view text);
    // A PDF date string "D:YYYYMMDDHHmmSSOHH'mm'" (UTF-8 text, read as UTF-16 units).
    static std::optional<ParsedDate> from_pdf(std::string_view text);
    // Milliseconds since 1970-01-01T00:00:00Z, or nothing (overflow, unsupported year, a local
    // time the platform cannot place).
    std::optional<std::int64_t> instant_millis() const;

    friend bool operator==(const ParsedDate&, const ParsedDate&) = default;
};

// Both dates parse to instants and the instants are equal.
bool dates_equivalent(const ParsedDate& a, const ParsedDate& b);

// Value of a Unicode decimal digit (general category Nd) in the Basic Multilingual Plane, or -1.
int java_decimal_digit(char16_t unit);

// An optional sign then one or more decimal digits (any script), as a 32-bit integer; nothing on
// anything else, overflow included.
std::optional<std::int32_t> xmp_integer_value(std::string_view text);

// An optional sign then ASCII digits, with at most one "." when `allow_fraction`.
bool signed_decimal(std::string_view text, bool allow_fraction);

// Offset in minutes east of UTC of the platform's local time zone for a local date and time given
// as milliseconds since the epoch read as if it were UTC. Ambiguous local times take the later
// instant; skipped local times use the offset in force up to 180 minutes earlier.
std::optional<std::int32_t> local_offset_minutes(std::int64_t local_millis);

}  // namespace vantle::metadata
