/*
 * Checks the text-to-profile parser and the naming helpers for ValidationProfile. Accepted
 * spellings must map to the right enumerator. Rejected ones must fail with an error that keeps the
 * raw input. Every profile's display name and short code must parse back to the same profile.
 */
#include <gtest/gtest.h>

#include "vantle/core/profile.hpp"

using vantle::ValidationProfile;

TEST(ProfileParse, AcceptedSpellings) {
    // Matching ignores case, treats "/", "-" and "_" as optional separators, and accepts an
    // optional "PDF", "PDFA" or "PDF/A" prefix before the part and letter. Surrounding whitespace,
    // tabs and newlines are trimmed. The last pair expects the non-ASCII bytes around "2b" to be
    // trimmed too.
    const std::pair<const char*, ValidationProfile> cases[] = {
        {"PDF/A-1B", ValidationProfile::PdfA1b}, {"pdf-a-1b", ValidationProfile::PdfA1b},
        {"PDFA1B", ValidationProfile::PdfA1b},   {"1b", ValidationProfile::PdfA1b},
        {"PDF/A-2u", ValidationProfile::PdfA2u}, {"pdfa2u", ValidationProfile::PdfA2u},
        {"PDFA_2U", ValidationProfile::PdfA2u},  {" 2u ", ValidationProfile::PdfA2u},
        {"\t3a\n", ValidationProfile::PdfA3a},   {"PDF/UA-1", ValidationProfile::PdfUa1},
        {"pdfua1", ValidationProfile::PdfUa1},   {"UA1", ValidationProfile::PdfUa1},
        {"ua-1", ValidationProfile::PdfUa1},     {"\xC2\xA0" "2b\xE3\x80\x80", ValidationProfile::PdfA2b},
    };
    for (const auto& [text, expected] : cases) {
        auto r = vantle::parse_validation_profile(text);
        ASSERT_TRUE(r.ok()) << text;
        EXPECT_EQ(*r, expected) << text;
    }
}

TEST(ProfileParse, RejectedSpellingsKeepTheInputUntrimmed) {
    // These fail: empty or blank text, a family with no part, an unknown part or letter, the
    // letter before the digit, another family's prefix, and spaces inside the code.
    const char* cases[] = {"", "   ", "pdfa", "pdfua", "PDF/A-4", "a2u", "ua", "1c", "pdfx1b", "pdf a 1b", "2 b"};
    for (const char* text : cases) {
        auto r = vantle::parse_validation_profile(text);
        ASSERT_FALSE(r.ok()) << text;
        // The error carries the text exactly as given, so "   " comes back as three spaces, not as
        // an empty string.
        EXPECT_EQ(r.error().input, text);
        EXPECT_EQ(r.error().to_string(), std::string("unknown validation profile: ") + text);
    }
}

TEST(ProfileNames, DisplayCodeAndRoundTrip) {
    EXPECT_EQ(vantle::display(ValidationProfile::PdfA1b), "PDF/A-1b");
    EXPECT_EQ(vantle::display(ValidationProfile::PdfUa1), "PDF/UA-1");
    EXPECT_EQ(vantle::family_word(ValidationProfile::PdfUa1), "PDF/UA");
    EXPECT_EQ(vantle::family_word(ValidationProfile::PdfA3u), "PDF/A");
    int ordinal = 0;
    // The ordinal of each profile must equal its position in kAllProfiles.
    for (auto p : vantle::kAllProfiles) {
        EXPECT_EQ(vantle::ordinal(p), ordinal++);
        auto from_display = vantle::parse_validation_profile(vantle::display(p));
        ASSERT_TRUE(from_display.ok());
        EXPECT_EQ(*from_display, p);
        auto from_code = vantle::parse_validation_profile(vantle::short_code(p));
        ASSERT_TRUE(from_code.ok());
        EXPECT_EQ(*from_code, p);
    }
    EXPECT_EQ(vantle::pdfa_part(ValidationProfile::PdfA2a), 2);
    EXPECT_EQ(vantle::pdfa_part(ValidationProfile::PdfA3b), 3);
    EXPECT_EQ(vantle::conformance_letter(ValidationProfile::PdfA2u), 'u');
}
