// Date parsing, instants in fixed and local zones, and XMP integers.
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "vantle/metadata/xmp_dates.hpp"

namespace vantle::metadata {
namespace {

// Runs the body with the process time zone set to a POSIX TZ rule (no zone database needed).
class LocalZone {
public:
    // Copies the old TZ first, because a later `setenv` may invalidate the pointer `getenv`
    // returned. `tzset` makes the C library's local-time functions pick up the new rule.
    explicit LocalZone(const char* tz) {
        if (const char* old = std::getenv("TZ")) saved_ = old;
        setenv("TZ", tz, 1);
        tzset();
    }
    // Restores the previous TZ, or unsets it if there was none, and calls `tzset` again so later
    // tests do not run in this zone. The scoped blocks in `LocalZoneFromThePlatform` depend on
    // this.
    ~LocalZone() {
        if (saved_)
            setenv("TZ", saved_->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    // Empty when TZ was unset, so the destructor removes the variable rather than setting it to an
    // empty string.
    std::optional<std::string> saved_;
};

// Gives nullopt both when the text does not parse and when the parsed date has no instant.
std::optional<std::int64_t> pdf_instant(const char* s) {
    const auto d = ParsedDate::from_pdf(s);
    return d ? d->instant_millis() : std::nullopt;
}
std::optional<std::int64_t> xmp_instant(const char* s) {
    const auto d = ParsedDate::from_xmp(s);
    return d ? d->instant_millis() : std::nullopt;
}

// Milliseconds since the Unix epoch for 2024-01-02 02:04:05 UTC. `D:2024` gives 1704067200000 for
// 1 January; adding one day gives 1704153600000, and adding 7445 seconds more gives this value.
constexpr std::int64_t k20240102T020405Z = 1704161045000;

TEST(PdfDate, Forms) {
    struct Case {
        const char* text;
        std::optional<std::int64_t> instant;
    };
    const Case cases[] = {
        {"D:20240102030405+01'00'", k20240102T020405Z},
        {"D:20240102030405+01'00", k20240102T020405Z},
        {"D:20240102020405Z", k20240102T020405Z},
        {"D:20240102020405Z00'00'", k20240102T020405Z},
        {"D:20240102030405+01", k20240102T020405Z},
        {"D:20240102", 1704153600000},
        {"D:2024", 1704067200000},
        {"D:20240102030405+25'00'", 1704164645000},  // hour offset above 23: read as 0
        {"D:20240102030405Z01'00'", std::nullopt},   // non-zero after Z
        {"D:20240102030405+01''", std::nullopt},
        {"D:2024010", std::nullopt},  // month pair cut short
        {"D:2024AB", std::nullopt},
        {"D:202", std::nullopt},
        {"20240102", std::nullopt},
        {"D:20240102030405X", std::nullopt},
        {"D:20240102030405+0", std::nullopt},
        {"D:\u0662\u0660\u0662\u0664\u0660\u0661\u0660\u0662", 1704153600000},  // Arabic-Indic digits
        {"D:15821004", -12219379200000},  // Julian calendar before the reform
        {"D:15821015", -12219292800000},
    };
    for (const auto& c : cases) EXPECT_EQ(pdf_instant(c.text), c.instant) << c.text;
}

TEST(XmpDate, FormsAndClamping) {
    struct Case {
        const char* text;
        bool parses;
        // When nullopt, the parse result is checked but its instant is not.
        std::optional<std::int64_t> instant_utc;  // checked only for fixed zones
    };
    const Case cases[] = {
        {"2024-01-02T03:04:05+01:00", true, k20240102T020405Z},
        {"2024-01-02T02:04:05Z", true, k20240102T020405Z},
        {"2024-01-02T02:04:05.5Z", true, k20240102T020405Z + 500},
        {"2024-01-02T02:04:05.1234567891234Z", true, k20240102T020405Z + 123},
        {"2024-01-02T03+01", true, 1704160800000},
        {"2024-13-45", true, std::nullopt},
        {"99999999999999999999-01-01", true, std::nullopt},
        {"2024-01-02T25:61:61Z", true, 1704239999000},
        {"yesterday", false, std::nullopt},
        {"2024-01-02Z", false, std::nullopt},
        {"2024-01-02T03:04:05Zjunk", false, std::nullopt},
        {"2024-01-02T", false, std::nullopt},
        {"2024-1-2T3:4", true, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto d = ParsedDate::from_xmp(c.text);
        EXPECT_EQ(d.has_value(), c.parses) << c.text;
        if (d && c.instant_utc) {
            EXPECT_EQ(d->instant_millis(), c.instant_utc) << c.text;
        }
    }
    // The month and day are clamped to range: month 13 gives `month_index` 11 (zero-based, so
    // December) and day 45 gives day 31.
    const auto clamped = ParsedDate::from_xmp("2024-13-45");
    EXPECT_EQ(clamped->month_index, 11);
    EXPECT_EQ(clamped->day, 31);
    // A year too large to read saturates at 9999 instead of failing.
    EXPECT_EQ(ParsedDate::from_xmp("99999999999999999999")->year, 9999);
    // Missing parts are marked rather than filled in: `month_index` -1, day 0, and the local zone.
    const auto year_only = ParsedDate::from_xmp("2024");
    EXPECT_EQ(year_only->month_index, -1);
    EXPECT_EQ(year_only->day, 0);
    EXPECT_EQ(year_only->zone, DateZone::local());
    // The empty string still parses, with no month.
    const auto empty = ParsedDate::from_xmp("");
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->month_index, -1);
}

TEST(XmpDate, LocalZoneFromThePlatform) {
    {
        LocalZone utc("UTC0");
        EXPECT_EQ(xmp_instant("2024-01-02"), 1704153600000);
        EXPECT_TRUE(dates_equivalent(*ParsedDate::from_pdf("D:20240102"), *ParsedDate::from_xmp("2024-01-02")));
        // A year alone is 30 November of the previous year, never Info D:2024.
        EXPECT_EQ(xmp_instant("2024"), 1701302400000);
        EXPECT_FALSE(dates_equivalent(*ParsedDate::from_pdf("D:2024"), *ParsedDate::from_xmp("2024")));
    }
    {
        // A POSIX rule with base offset +1 (POSIX writes the sign inverted) and summer time from
        // the last Sunday of March to the last Sunday of October at 03:00.
        LocalZone cet("CET-1CEST,M3.5.0,M10.5.0/3");
        EXPECT_EQ(xmp_instant("2024-01-02T03:04:05"), k20240102T020405Z);
        EXPECT_TRUE(dates_equivalent(*ParsedDate::from_pdf("D:20240102030405+01'00'"),
                                     *ParsedDate::from_xmp("2024-01-02T03:04:05")));
        // 02:30 on 31 March 2024 does not exist: the offset in force before the gap (+1) applies.
        EXPECT_EQ(xmp_instant("2024-03-31T02:30:00"), 1711848600000);
        // 02:30 on 27 October 2024 happens twice: the later instant (+1) is taken.
        EXPECT_EQ(xmp_instant("2024-10-27T02:30:00"), 1729992600000);
        // July falls in summer time at +2: 2024-07-01 starts at 1719792000000, and adding 10 hours
        // gives 12:00 local.
        EXPECT_EQ(xmp_instant("2024-07-01T12:00:00"), 1719828000000);
    }
    {
        // Under UTC0 the local 03:04:05 is 03:04:05Z, one hour after the PDF date's +01 instant,
        // so the two dates are not equivalent.
        LocalZone utc("UTC0");
        EXPECT_FALSE(dates_equivalent(*ParsedDate::from_pdf("D:20240102030405+01'00'"),
                                      *ParsedDate::from_xmp("2024-01-02T03:04:05")));
    }
}

// Values must fit a signed 32-bit integer. A sign is optional, decimal digits from other scripts
// count, and surrounding spaces or a fraction make the text unreadable.
TEST(XmpInteger, Readings) {
    EXPECT_EQ(xmp_integer_value("1"), 1);
    EXPECT_EQ(xmp_integer_value("+1"), 1);
    EXPECT_EQ(xmp_integer_value("01"), 1);
    EXPECT_EQ(xmp_integer_value("-12"), -12);
    EXPECT_EQ(xmp_integer_value("\u0661"), 1);  // Arabic-Indic one
    EXPECT_EQ(xmp_integer_value("\uFF12"), 2);  // fullwidth two
    EXPECT_EQ(xmp_integer_value("2147483647"), 2147483647);
    EXPECT_EQ(xmp_integer_value("-2147483648"), -2147483648LL);
    // One past the 32-bit maximum, so the result is nullopt rather than a wrapped value.
    EXPECT_EQ(xmp_integer_value("2147483648"), std::nullopt);
    EXPECT_EQ(xmp_integer_value("99999999999999999999999"), std::nullopt);
    EXPECT_EQ(xmp_integer_value("1.0"), std::nullopt);
    EXPECT_EQ(xmp_integer_value(""), std::nullopt);
    EXPECT_EQ(xmp_integer_value("+"), std::nullopt);
    EXPECT_EQ(xmp_integer_value(" 1"), std::nullopt);
}

}  // namespace
}  // namespace vantle::metadata
