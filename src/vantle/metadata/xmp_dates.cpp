/*
 * Parses XMP and PDF date strings into ParsedDate values and turns them into UTC milliseconds, so
 * that two dates can be compared as instants. XMP text is scanned byte by byte, and each field is
 * clamped into its range. PDF text is first widened to UTF-16 so that any BMP decimal digit
 * accepted by java_decimal_digit counts. instant_millis picks a day count by calendar kind, adds
 * the time fields with overflow checks, then subtracts the zone offset, asking
 * local_offset_minutes (built on localtime_r) when the zone is local.
 */
#include "vantle/metadata/xmp_dates.hpp"

#include <ctime>
#include <limits>
#include <set>
#include <vector>

#include "vantle/metadata/xml_safety.hpp"

namespace vantle::metadata {

namespace {

constexpr std::int64_t kMillisPerDay = 86400000;

// Rounds toward negative infinity, where C++ division truncates: floor_div(-1, 12) is -1, not 0,
// because the remainder is nonzero and the signs differ. b must not be zero.
std::int64_t floor_div(std::int64_t a, std::int64_t b) {
    std::int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

// Code points from 0x10000 up become surrogate pairs: U+1F600 minus 0x10000 is 0xF600, giving
// 0xD83D then 0xDE00.
std::u16string to_utf16(std::string_view utf8) {
    std::u16string out;
    for (char32_t c : utf8_to_utf32(utf8)) {
        if (c >= 0x10000) {
            c -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(c));
        }
    }
    return out;
}

// Reads one or more ASCII digits at pos, saturating, and clamps to [lo, hi].
std::optional<std::int32_t> gather_xmp_integer(std::string_view s, std::size_t& pos, std::int32_t lo, std::int32_t hi) {
    std::int64_t value = 0;
    const std::size_t start = pos;
    while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') {
        value = value * 10 + (s[pos] - '0');
        // Saturating keeps long digit runs from overflowing the 64-bit accumulator; "99999999999"
        // becomes INT32_MAX and is then clamped to hi.
        if (value > std::numeric_limits<std::int32_t>::max()) value = std::numeric_limits<std::int32_t>::max();
        ++pos;
    }
    // No digit at pos is a failure, and pos is left where it was.
    if (pos == start) return std::nullopt;
    if (value < lo) value = lo;
    if (value > hi) value = hi;
    return static_cast<std::int32_t>(value);
}

// Days from 1970-01-01 to a proleptic Gregorian date (month 1..12).
std::int64_t days_from_civil(std::int64_t y, std::int64_t m, std::int64_t d) {
    // Counting years from March puts the leap day last. Trace for 1970-01-01: y=1969, era=4,
    // yoe=369, doy=306, doe=135080, and 4*146097+135080-719468 = 0.
    y -= m <= 2;
    const std::int64_t era = floor_div(y, 400);
    const std::int64_t yoe = y - era * 400;
    const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// On false the accumulator holds a wrapped value; every caller then gives up with nullopt.
bool checked_add(std::int64_t& acc, std::int64_t a) { return !__builtin_add_overflow(acc, a, &acc); }
bool checked_mul_add(std::int64_t& acc, std::int64_t a, std::int64_t factor) {
    std::int64_t product = 0;
    if (__builtin_mul_overflow(a, factor, &product)) return false;
    return checked_add(acc, product);
}

// tm_gmtoff is seconds east of UTC; a failing localtime_r gives nullopt.
std::optional<std::int64_t> utc_offset_seconds_at(std::int64_t instant_seconds) {
    const std::time_t t = static_cast<std::time_t>(instant_seconds);
    std::tm out{};
    if (!localtime_r(&t, &out)) return std::nullopt;
    return static_cast<std::int64_t>(out.tm_gmtoff);
}

// The offsets that place the naive local second `local` at a real instant.
std::vector<std::int64_t> valid_offsets(std::int64_t local) {
    std::set<std::int64_t> candidates;
    for (std::int64_t probe : {-86400, -43200, 0, 43200, 86400})
        if (auto o = utc_offset_seconds_at(local + probe)) candidates.insert(*o);
    std::vector<std::int64_t> valid;
    for (std::int64_t o : candidates) {
        const auto at = utc_offset_seconds_at(local - o);
        if (at && *at == o) valid.push_back(o);
    }
    return valid;  // ascending
}

}  // namespace

// Each run holds ten digits counted from its zero, so '7' gives 0x37 - 0x30 = 7; anything outside
// every run gives -1.
int java_decimal_digit(char16_t u) {
    // First code point of every run of BMP characters of general category Nd.
    static constexpr char16_t kZeros[] = {
        0x0030, 0x0660, 0x06F0, 0x07C0, 0x0966, 0x09E6, 0x0A66, 0x0AE6, 0x0B66, 0x0BE6, 0x0C66, 0x0CE6, 0x0D66,
        0x0DE6, 0x0E50, 0x0ED0, 0x0F20, 0x1040, 0x1090, 0x17E0, 0x1810, 0x1946, 0x19D0, 0x1A80, 0x1A90, 0x1B50,
        0x1BB0, 0x1C40, 0x1C50, 0xA620, 0xA8D0, 0xA900, 0xA9D0, 0xA9F0, 0xAA50, 0xABF0, 0xFF10,
    };
    for (char16_t zero : kZeros)
        if (u >= zero && u < zero + 10) return u - zero;
    return -1;
}

// An empty string or a lone sign fails. The loop lets the magnitude reach INT32_MAX + 1 so that
// "-2147483648" fits, while "2147483648" gets through the loop and is refused by the range check
// below. Digits outside the BMP arrive as surrogates and fail.
std::optional<std::int32_t> xmp_integer_value(std::string_view text) {
    const std::u16string u = to_utf16(text);
    std::size_t i = 0;
    bool negative = false;
    if (i < u.size() && (u[i] == u'+' || u[i] == u'-')) negative = u[i++] == u'-';
    if (i >= u.size()) return std::nullopt;
    std::int64_t value = 0;
    for (; i < u.size(); ++i) {
        const int d = java_decimal_digit(u[i]);
        if (d < 0) return std::nullopt;
        value = value * 10 + d;
        if (value > static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::max()) + 1) return std::nullopt;
    }
    if (negative) value = -value;
    if (value > std::numeric_limits<std::int32_t>::max() || value < std::numeric_limits<std::int32_t>::min())
        return std::nullopt;
    return static_cast<std::int32_t>(value);
}

// A '.' is allowed at most once and only with allow_fraction, and at least one digit is required:
// "", "+" and "." fail, while "5." and ".5" pass.
bool signed_decimal(std::string_view text, bool allow_fraction) {
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    bool digit = false, point = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            digit = true;
        } else if (c == '.' && allow_fraction && !point) {
            point = true;
        } else {
            return false;
        }
    }
    return digit;
}

// An empty string yields a date with no month (month_index -1) in the local zone. Out-of-range
// fields are clamped rather than refused, so "2023-13-40" reads as December 31. Each shorter form
// returns early with the zone still local.
std::optional<ParsedDate> ParsedDate::from_xmp(std::string_view s) {
    ParsedDate d;
    d.zone = DateZone::local();
    d.calendar = CalendarKind::ProlepticGregorian;
    if (s.empty()) {
        d.month_index = -1;
        return d;
    }
    std::size_t pos = 0;
    const bool negative = s[0] == '-';
    if (negative) ++pos;
    // The sign is read, then the year is clamped to 0..9999, so a negative year reads as 0.
    auto year = gather_xmp_integer(s, pos, 0, 9999);
    if (!year) return std::nullopt;
    d.year = negative ? 0 : *year;
    d.month_index = -1;
    if (pos == s.size()) return d;
    if (s[pos++] != '-') return std::nullopt;
    auto month = gather_xmp_integer(s, pos, 1, 12);
    if (!month) return std::nullopt;
    d.month_index = *month - 1;
    if (pos == s.size()) return d;
    if (s[pos++] != '-') return std::nullopt;
    auto day = gather_xmp_integer(s, pos, 1, 31);
    if (!day) return std::nullopt;
    d.day = *day;
    if (pos == s.size()) return d;
    if (s[pos++] != 'T') return std::nullopt;
    auto hour = gather_xmp_integer(s, pos, 0, 23);
    if (!hour) return std::nullopt;
    d.hour = *hour;
    if (pos < s.size() && s[pos] == ':') {
        ++pos;
        auto minute = gather_xmp_integer(s, pos, 0, 59);
        if (!minute) return std::nullopt;
        d.minute = *minute;
        if (pos < s.size() && s[pos] == ':') {
            ++pos;
            auto second = gather_xmp_integer(s, pos, 0, 59);
            if (!second) return std::nullopt;
            d.second = *second;
            if (pos < s.size() && s[pos] == '.') {
                ++pos;
                std::int64_t nanos = 0;
                int digits = 0;
                const std::size_t start = pos;
                while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') {
                    if (digits < 9) {  // digits past the ninth carry nothing
                        nanos = nanos * 10 + (s[pos] - '0');
                        ++digits;
                    }
                    ++pos;
                }
                if (pos == start) return std::nullopt;
                for (; digits < 9; ++digits) nanos *= 10;
                // Up to nine fraction digits are kept as nanoseconds, then truncated: ".1234" is
                // 123400000 ns, that is 123 ms.
                d.millisecond = static_cast<std::int32_t>(nanos / 1000000);
            }
        }
    }
    if (pos == s.size()) return d;
    if (s[pos] == 'Z') {
        ++pos;
        d.zone = DateZone::fixed(0);
    } else if (s[pos] == '+' || s[pos] == '-') {
        const int sign = s[pos] == '-' ? -1 : 1;
        ++pos;
        auto hours = gather_xmp_integer(s, pos, 0, 23);
        if (!hours) return std::nullopt;
        std::int32_t minutes = 0;
        if (pos < s.size() && s[pos] == ':') {
            ++pos;
            auto m = gather_xmp_integer(s, pos, 0, 59);
            if (!m) return std::nullopt;
            minutes = *m;
        }
        // Minutes east of UTC: "-05:30" gives -(5*60+30) = -330.
        d.zone = DateZone::fixed(sign * (*hours * 60 + minutes));
    } else {
        return std::nullopt;
    }
    // Anything after the zone designator fails the whole string.
    if (pos != s.size()) return std::nullopt;
    return d;
}

// After "D:" and the removal of one trailing apostrophe (two fail), the length must lie between 6
// ("D:YYYY") and 22 ("D:YYYYMMDDHHmmSS+HH'mm").
std::optional<ParsedDate> ParsedDate::from_pdf(std::string_view text) {
    std::u16string u = to_utf16(text);
    if (u.size() < 2 || u[0] != u'D' || u[1] != u':') return std::nullopt;
    if (u.size() >= 2 && u.back() == u'\'') {
        if (u.size() >= 3 && u[u.size() - 2] == u'\'') return std::nullopt;
        u.pop_back();
    }
    const std::size_t n = u.size();
    if (n < 6 || n > 22) return std::nullopt;
    auto digits_at = [&](std::size_t from, std::size_t count) -> std::optional<std::int32_t> {
        std::int32_t v = 0;
        for (std::size_t k = from; k < from + count; ++k) {
            const int d = java_decimal_digit(u[k]);
            if (d < 0) return std::nullopt;
            v = v * 10 + d;
        }
        return v;
    };
    auto year = digits_at(2, 4);
    if (!year) return std::nullopt;
    // pdf_optional_pair: the default when the string ends before the pair.
    auto pair = [&](std::size_t at, std::int32_t fallback) -> std::optional<std::int32_t> {
        if (n <= at) return fallback;
        if (n == at + 1) return std::nullopt;
        return digits_at(at, 2);
    };
    ParsedDate d;
    d.year = *year;
    // These values are not range-checked: month 13 passes, and instant_millis carries it into the
    // next year.
    const auto month = pair(6, 1), day = pair(8, 1), hour = pair(10, 0), minute = pair(12, 0), second = pair(14, 0);
    if (!month || !day || !hour || !minute || !second) return std::nullopt;
    d.month_index = *month - 1;
    d.day = *day;
    d.hour = *hour;
    d.minute = *minute;
    d.second = *second;
    // parse_pdf_offset
    std::int32_t offset = 0;
    // The zone mark sits at index 16. Lengths 18 and 21 stop inside a number. "Z" must carry a
    // zero offset. Hours above 23 or minutes above 59 leave the offset at 0 instead of failing.
    // "+05'30" gives 330.
    if (n > 16) {
        const char16_t mark = u[16];
        if (mark != u'Z' && mark != u'+' && mark != u'-') return std::nullopt;
        if (n == 18 || n == 21) return std::nullopt;
        std::int32_t hours = 0, minutes = 0;
        if (n >= 19) {
            auto h = digits_at(17, 2);
            if (!h) return std::nullopt;
            hours = *h;
        }
        if (n >= 20 && u[19] != u'\'') return std::nullopt;
        if (n == 22) {
            auto m = digits_at(20, 2);
            if (!m) return std::nullopt;
            minutes = *m;
        }
        if (mark == u'Z') {
            if (hours != 0 || minutes != 0) return std::nullopt;
        } else if (hours <= 23 && minutes < 60) {
            offset = (mark == u'-' ? -1 : 1) * (hours * 60 + minutes);
        }
    }
    d.millisecond = 0;
    d.zone = DateZone::fixed(offset);
    d.calendar = CalendarKind::JavaGregorian;
    return d;
}

std::optional<std::int64_t> ParsedDate::instant_millis() const {
    // month_index outside 0..11 carries into the year: 12 becomes the next year's month 0, and -1
    // becomes the previous year's month 11.
    const std::int64_t year_n = static_cast<std::int64_t>(year) + floor_div(month_index, 12);
    const std::int64_t month0 = static_cast<std::int64_t>(month_index) - floor_div(month_index, 12) * 12;
    std::int64_t days = 0;
    // Julian day number path: 2440588 is the JDN of 1970-01-01, and days before JDN 2299161
    // (1582-10-15, the first Gregorian day) are recomputed with the Julian calendar formula. A
    // local zone has no instant here.
    if (calendar == CalendarKind::JavaGregorian) {
        if (zone.kind == DateZone::Kind::Local) return std::nullopt;
        const std::int64_t month1 = month0 + 1;
        const std::int64_t a = (14 - month1) / 12;
        const std::int64_t y = year_n + 4800 - a;
        const std::int64_t m = month1 + 12 * a - 3;
        std::int64_t jdn = day + (153 * m + 2) / 5 + 365 * y + floor_div(y, 4) - floor_div(y, 100) + floor_div(y, 400) - 32045;
        if (jdn < 2299161) jdn = day + (153 * m + 2) / 5 + 365 * y + floor_div(y, 4) - 32083;
        days = jdn - 2440588;
    } else {
        constexpr std::int64_t kMaxYear = 262143;
        if (year_n < -kMaxYear || year_n > kMaxYear) return std::nullopt;
        // The day is added to the first of the month, so day 0 or an oversized day rolls into the
        // neighbouring month instead of failing.
        days = days_from_civil(year_n, month0 + 1, 1) + (static_cast<std::int64_t>(day) - 1);
    }
    std::int64_t ms = 0;
    if (!checked_mul_add(ms, days, kMillisPerDay) || !checked_mul_add(ms, hour, 3600000) ||
        !checked_mul_add(ms, minute, 60000) || !checked_mul_add(ms, second, 1000) || !checked_add(ms, millisecond))
        return std::nullopt;
    std::int64_t offset = zone.offset_minutes;
    if (zone.kind == DateZone::Kind::Local) {
        // The zone offset is looked up from the naive local milliseconds themselves.
        const auto local = local_offset_minutes(ms);
        if (!local) return std::nullopt;
        offset = *local;
    }
    // Local minus offset gives UTC: 12:00 at +330 minutes becomes 06:30.
    if (!checked_mul_add(ms, -offset, 60000)) return std::nullopt;
    return ms;
}

// A date with no instant is never equivalent to anything, itself included.
bool dates_equivalent(const ParsedDate& a, const ParsedDate& b) {
    const auto x = a.instant_millis();
    const auto y = b.instant_millis();
    return x && y && *x == *y;
}

std::optional<std::int32_t> local_offset_minutes(std::int64_t local_millis) {
    const std::int64_t local = floor_div(local_millis, 1000);
    auto offsets = valid_offsets(local);
    // In an overlap the smallest offset is chosen. For example, with candidate offsets of 3600 and
    // 7200 seconds, 3600 gives the later UTC instant.
    if (!offsets.empty()) return static_cast<std::int32_t>(offsets.front() / 60);  // smallest offset: later instant
    // A skipped local time (clocks turned forward): the offset in force shortly before.
    for (std::int64_t minutes = 1; minutes <= 180; ++minutes) {
        offsets = valid_offsets(local - minutes * 60);
        if (!offsets.empty()) return static_cast<std::int32_t>(offsets.front() / 60);
    }
    return std::nullopt;
}

}  // namespace vantle::metadata
