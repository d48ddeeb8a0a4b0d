/*
 * Minimal build check that the profile header links and that PdfUa1's short code is "ua1".
 */
#include <gtest/gtest.h>
#include "vantle/core/profile.hpp"
TEST(Smoke, Builds) { EXPECT_EQ(vantle::short_code(vantle::ValidationProfile::PdfUa1), "ua1"); }
