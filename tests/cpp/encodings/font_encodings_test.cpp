/*
 * Tests the simple-font encoding helpers. It checks the fixed glyph-name tables of the four
 * predefined encodings and how a font's /Encoding entry resolves into an optional base plus a
 * Differences map. It also covers per-code glyph names for Type 3 text and membership in the Adobe
 * and Symbol glyph-name lists. Small helpers build the font dictionaries in memory, and the
 * encoding reader is called with nullptr as its first argument and a code limit of 256.
 */
#include <gtest/gtest.h>

#include "vantle/encodings/font_encodings.hpp"

namespace fe = vantle::encodings;
namespace pdf = vantle::pdf;

namespace {

// Builds a font dictionary holding only /Type /Font and the given /Encoding object.
pdf::ObjectPtr font_with_encoding(pdf::ObjectPtr encoding) {
    pdf::Dictionary d;
    d.entries.emplace_back("Type", pdf::make_name("Font"));
    d.entries.emplace_back("Encoding", std::move(encoding));
    return pdf::make_dictionary(std::move(d));
}

// Builds an encoding dictionary with /Differences, and with /BaseEncoding only when a base name is
// passed.
pdf::ObjectPtr differences(pdf::Array items, std::optional<std::string> base = std::nullopt) {
    pdf::Dictionary d;
    if (base) d.entries.emplace_back("BaseEncoding", pdf::make_name(*base));
    d.entries.emplace_back("Differences", pdf::make_array(std::move(items)));
    return pdf::make_dictionary(std::move(d));
}

// If reading fails, the failure is recorded and an empty encoding is returned, so the later
// expectations fail instead of dereferencing a missing value.
fe::SimpleFontEncoding read(const pdf::ObjectPtr& font) {
    auto r = fe::simple_font_encoding(nullptr, *font->as_dictionary(), 256);
    EXPECT_TRUE(r.ok());
    return r.ok() ? r.value() : fe::SimpleFontEncoding{};
}

}  // namespace

TEST(PredefinedEncodings, TablesFollowAnnexD) {
    const auto name = [](fe::PredefinedEncoding e, int code) {
        auto n = fe::glyph_name(e, static_cast<std::uint8_t>(code));
        return n ? std::string(*n) : std::string();
    };
    using E = fe::PredefinedEncoding;
    // The same code can differ between tables: 0x27 is quoteright in Standard but quotesingle in
    // MacRoman.
    EXPECT_EQ(name(E::Standard, 0x27), "quoteright");
    EXPECT_EQ(name(E::Standard, 0x60), "quoteleft");
    EXPECT_EQ(name(E::MacRoman, 0x27), "quotesingle");
    EXPECT_EQ(name(E::MacRoman, 0xCA), "space");
    EXPECT_EQ(name(E::MacRoman, 0xDB), "currency");
    // The name lambda turns "no glyph at this code" into an empty string.
    EXPECT_EQ(name(E::MacRoman, 0xAD), "");
    EXPECT_EQ(name(E::WinAnsi, 0x80), "Euro");
    // WinAnsi maps several otherwise unused codes, here 0x7F and 0x9D, to bullet.
    EXPECT_EQ(name(E::WinAnsi, 0x7F), "bullet");
    EXPECT_EQ(name(E::WinAnsi, 0x9D), "bullet");
    EXPECT_EQ(name(E::WinAnsi, 0xA0), "space");
    EXPECT_EQ(name(E::WinAnsi, 0xAD), "hyphen");
    EXPECT_EQ(name(E::MacExpert, 0x24), "dollaroldstyle");
    const auto count = [](E e) {
        int n = 0;
        for (int c = 0; c < 256; ++c) n += fe::glyph_name(e, static_cast<std::uint8_t>(c)).has_value();
        return n;
    };
    // The number of codes that have a glyph name in each of the four tables.
    EXPECT_EQ(count(E::Standard), 149);
    EXPECT_EQ(count(E::MacRoman), 208);
    EXPECT_EQ(count(E::MacExpert), 165);
    EXPECT_EQ(count(E::WinAnsi), 224);
    EXPECT_EQ(fe::from_pdf_name("WinAnsiEncoding"), E::WinAnsi);
    // Only the names that from_pdf_name recognises become a base. The StandardEncoding name does
    // not, so the next test sees no base and no glyph at code 65.
    EXPECT_FALSE(fe::from_pdf_name("StandardEncoding").has_value());
}

TEST(SimpleFontEncodings, BaseAndDifferences) {
    auto standard = read(font_with_encoding(pdf::make_name("StandardEncoding")));
    EXPECT_FALSE(standard.base.has_value());
    EXPECT_FALSE(standard.glyph_name(65).has_value());

    // Trace: 65 starts a run where A lands on 65 and B on 66. 300 is past the 256 limit, so X and
    // Y are dropped. 66 then restarts the run and C replaces B. That leaves two entries, and code
    // 67 falls back to WinAnsi.
    auto d = read(font_with_encoding(differences({pdf::make_integer(65), pdf::make_name("A"), pdf::make_name("B"),
                                                 pdf::make_integer(300), pdf::make_name("X"), pdf::make_name("Y"),
                                                 pdf::make_integer(66), pdf::make_name("C")},
                                                "WinAnsiEncoding")));
    EXPECT_EQ(d.base, fe::PredefinedEncoding::WinAnsi);
    EXPECT_EQ(d.differences.size(), 2u);
    EXPECT_EQ(d.glyph_name(65), "A");
    EXPECT_EQ(d.glyph_name(66), "C");
    EXPECT_EQ(d.glyph_name(67), "C");  // from WinAnsi

    // The name before any integer has no code and is skipped. 65 gives B. The real 3.0 is skipped
    // without resetting the code, so C lands on 66.
    auto e = read(font_with_encoding(differences({pdf::make_name("A"), pdf::make_integer(65), pdf::make_name("B"),
                                                 pdf::make_real(3.0), pdf::make_name("C")})));
    EXPECT_EQ(e.differences.size(), 2u);
    EXPECT_EQ(e.glyph_name(65), "B");
    EXPECT_EQ(e.glyph_name(66), "C");  // a real is ignored and keeps the code

    // INT64_MAX is out of range, so A and B are dropped. After -1, C falls on -1 and is dropped,
    // and D lands on 0, giving one entry.
    auto f = read(font_with_encoding(differences({pdf::make_integer(INT64_MAX), pdf::make_name("A"), pdf::make_name("B"),
                                                 pdf::make_integer(-1), pdf::make_name("C"), pdf::make_name("D")})));
    EXPECT_EQ(f.differences.size(), 1u);
    EXPECT_EQ(f.glyph_name(0), "D");

    // For the bytes 1, 2, 1 only code 1 has a name, so the result holds "a" twice and code 2
    // contributes nothing.
    auto names = fe::type3_glyph_names(nullptr, *font_with_encoding(differences({pdf::make_integer(1), pdf::make_name("a")}))->as_dictionary(),
                                       std::string("\x01\x02\x01", 3), 256);
    ASSERT_TRUE(names.ok());
    EXPECT_EQ(names.value(), (std::vector<std::string>{"a", "a"}));
}

TEST(GlyphNames, AdobeAndSymbol) {
    // Membership in the Adobe list includes .notdef and expert names. Constructed names such as
    // uni0041 and non-ASCII bytes are rejected.
    EXPECT_TRUE(fe::is_adobe_glyph_name(".notdef"));
    EXPECT_TRUE(fe::is_adobe_glyph_name("Euro"));
    EXPECT_TRUE(fe::is_adobe_glyph_name("dollaroldstyle"));
    EXPECT_TRUE(fe::is_adobe_glyph_name("weierstrass"));
    EXPECT_FALSE(fe::is_adobe_glyph_name("therefore"));
    EXPECT_FALSE(fe::is_adobe_glyph_name("uni0041"));
    EXPECT_FALSE(fe::is_adobe_glyph_name(std::string("\xff", 1)));
    // Symbol names are checked separately from the Adobe list, so "integral" is rejected here.
    EXPECT_TRUE(fe::is_symbol_glyph_name("bracketrightbt"));
    EXPECT_FALSE(fe::is_symbol_glyph_name("integral"));
}
