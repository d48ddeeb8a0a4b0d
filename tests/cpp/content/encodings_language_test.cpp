/*
 * Tests for the predefined font encoding tables, for simple font /Encoding dictionaries (a base
 * encoding plus /Differences), for the glyph-name predicates and for the language-tag predicates
 * with their /Lang dictionary checks. The helpers in the anonymous namespace build font and
 * encoding dictionaries in memory, and read() passes them through simple_font_encoding, so no file
 * is written or parsed.
 */
#include <gtest/gtest.h>

#include "vantle/encodings/font_encodings.hpp"
#include "vantle/language/language.hpp"

namespace fe = vantle::encodings;
namespace pdf = vantle::pdf;

namespace {

// Builds a bare font dictionary with /Type /Font and the given /Encoding, which is the only input
// the encoding readers look at in these tests.
pdf::ObjectPtr font_with_encoding(pdf::ObjectPtr encoding) {
    pdf::Dictionary d;
    d.entries.emplace_back("Type", pdf::make_name("Font"));
    d.entries.emplace_back("Encoding", std::move(encoding));
    return pdf::make_dictionary(std::move(d));
}

// Builds an encoding dictionary; /BaseEncoding is added only when `base` is given, so without it
// the result has no base and only /Differences counts.
pdf::ObjectPtr differences(pdf::Array items, std::optional<std::string> base = std::nullopt) {
    pdf::Dictionary d;
    if (base) d.entries.emplace_back("BaseEncoding", pdf::make_name(*base));
    d.entries.emplace_back("Differences", pdf::make_array(std::move(items)));
    return pdf::make_dictionary(std::move(d));
}

// A failed read fails the test and yields a default-constructed encoding, so the expectations
// after it still run instead of touching an error value.
fe::SimpleFontEncoding read(const pdf::ObjectPtr& font) {
    auto r = fe::simple_font_encoding(nullptr, *font->as_dictionary(), 256);
    EXPECT_TRUE(r.ok());
    return r.ok() ? r.value() : fe::SimpleFontEncoding{};
}

}  // namespace

// Each table is checked at a few codes and by its count of named codes out of 256; a code without
// a name, such as MacRoman 0xAD, gives the empty string.
TEST(PredefinedEncodings, TablesFollowAnnexD) {
    const auto name = [](fe::PredefinedEncoding e, int code) {
        auto n = fe::glyph_name(e, static_cast<std::uint8_t>(code));
        return n ? std::string(*n) : std::string();
    };
    using E = fe::PredefinedEncoding;
    EXPECT_EQ(name(E::Standard, 0x27), "quoteright");
    EXPECT_EQ(name(E::Standard, 0x60), "quoteleft");
    EXPECT_EQ(name(E::MacRoman, 0x27), "quotesingle");
    EXPECT_EQ(name(E::MacRoman, 0xCA), "space");
    EXPECT_EQ(name(E::MacRoman, 0xDB), "currency");
    EXPECT_EQ(name(E::MacRoman, 0xAD), "");
    EXPECT_EQ(name(E::WinAnsi, 0x80), "Euro");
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
    EXPECT_EQ(count(E::Standard), 149);
    EXPECT_EQ(count(E::MacRoman), 208);
    EXPECT_EQ(count(E::MacExpert), 165);
    EXPECT_EQ(count(E::WinAnsi), 224);
    EXPECT_EQ(fe::from_pdf_name("WinAnsiEncoding"), E::WinAnsi);
    EXPECT_FALSE(fe::from_pdf_name("StandardEncoding").has_value());
}

TEST(SimpleFontEncodings, BaseAndDifferences) {
    // /StandardEncoding given as a name sets no base, and then code 65 has no glyph name.
    auto standard = read(font_with_encoding(pdf::make_name("StandardEncoding")));
    EXPECT_FALSE(standard.base.has_value());
    EXPECT_FALSE(standard.glyph_name(65).has_value());

    // Trace of [65 /A /B 300 /X /Y 66 /C]: 65 gets A and 66 gets B; 300 starts a run beyond a
    // byte, so X and Y are dropped; then 66 is given C in place of B. This leaves two codes in the
    // differences, and code 67 falls back to WinAnsi.
    auto d = read(font_with_encoding(differences({pdf::make_integer(65), pdf::make_name("A"), pdf::make_name("B"),
                                                 pdf::make_integer(300), pdf::make_name("X"), pdf::make_name("Y"),
                                                 pdf::make_integer(66), pdf::make_name("C")},
                                                "WinAnsiEncoding")));
    EXPECT_EQ(d.base, fe::PredefinedEncoding::WinAnsi);
    EXPECT_EQ(d.differences.size(), 2u);
    EXPECT_EQ(d.glyph_name(65), "A");
    EXPECT_EQ(d.glyph_name(66), "C");
    EXPECT_EQ(d.glyph_name(67), "C");  // from WinAnsi

    // The leading /A comes before any code and is dropped. 65 gets B, and the real 3.0 is skipped,
    // so C goes to the next code, 66.
    auto e = read(font_with_encoding(differences({pdf::make_name("A"), pdf::make_integer(65), pdf::make_name("B"),
                                                 pdf::make_real(3.0), pdf::make_name("C")})));
    EXPECT_EQ(e.differences.size(), 2u);
    EXPECT_EQ(e.glyph_name(65), "B");
    EXPECT_EQ(e.glyph_name(66), "C");  // a real is ignored and keeps the code

    // INT64_MAX drops /A and /B. Counting on from -1, /C lands on -1 and is dropped, and /D lands
    // on 0, which is the only difference kept.
    auto f = read(font_with_encoding(differences({pdf::make_integer(INT64_MAX), pdf::make_name("A"), pdf::make_name("B"),
                                                 pdf::make_integer(-1), pdf::make_name("C"), pdf::make_name("D")})));
    EXPECT_EQ(f.differences.size(), 1u);
    EXPECT_EQ(f.glyph_name(0), "D");

    // The shown bytes are 01 02 01. Code 2 has no name under these differences and adds nothing,
    // so only the two 01 bytes give "a".
    auto names = fe::type3_glyph_names(nullptr, *font_with_encoding(differences({pdf::make_integer(1), pdf::make_name("a")}))->as_dictionary(),
                                       std::string("\x01\x02\x01", 3), 256);
    ASSERT_TRUE(names.ok());
    EXPECT_EQ(names.value(), (std::vector<std::string>{"a", "a"}));
}

// Only names on the Adobe list are accepted: a uniXXXX form or a non-ASCII byte is rejected even
// where it would name a valid glyph.
TEST(GlyphNames, AdobeAndSymbol) {
    EXPECT_TRUE(fe::is_adobe_glyph_name(".notdef"));
    EXPECT_TRUE(fe::is_adobe_glyph_name("Euro"));
    EXPECT_TRUE(fe::is_adobe_glyph_name("dollaroldstyle"));
    EXPECT_TRUE(fe::is_adobe_glyph_name("weierstrass"));
    EXPECT_FALSE(fe::is_adobe_glyph_name("therefore"));
    EXPECT_FALSE(fe::is_adobe_glyph_name("uni0041"));
    EXPECT_FALSE(fe::is_adobe_glyph_name(std::string("\xff", 1)));
    EXPECT_TRUE(fe::is_symbol_glyph_name("bracketrightbt"));
    EXPECT_FALSE(fe::is_symbol_glyph_name("integral"));
}

// Each row gives a tag and the expected results of the three predicates in order. The empty tag
// passes the first two but fails the PDF/UA one.
TEST(LanguageTags, ThreePredicates) {
    struct Case {
        const char* tag;
        bool a1, a23, ua1;
    };
    const Case cases[] = {
        {"", true, true, false},         {"en-US", true, true, true},      {"de-1996", false, true, true},
        {"1en", false, false, false},    {"en-", false, false, false},     {"toolongtag", false, false, false},
        {"-en", false, false, false},    {"en--US", false, false, false},  {"x-klingon", true, true, true},
        {"en-abcdefgh", true, true, true}, {"\xc3\xa9n", false, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(vantle::is_language_tag(c.tag), c.a1) << c.tag;
        EXPECT_EQ(vantle::is_language_tag_pdfa23(c.tag), c.a23) << c.tag;
        EXPECT_EQ(vantle::is_language_tag_pdfua1(c.tag), c.ua1) << c.tag;
    }
}

// An empty /Lang string gives no finding from the first two checks, but the PDF/UA check reports
// it. The finding carries the object id that was passed in.
TEST(LanguageTags, DictionaryCheck) {
    const auto dict_with = [](pdf::ObjectPtr lang) {
        pdf::Dictionary d;
        d.entries.emplace_back("Lang", std::move(lang));
        return d;
    };
    const auto d_empty = dict_with(pdf::make_string(""));
    EXPECT_FALSE(vantle::inspect_dictionary(nullptr, d_empty, "catalog", std::nullopt, 256));
    EXPECT_FALSE(vantle::inspect_dictionary_pdfa23(nullptr, d_empty, "catalog", std::nullopt, 256));
    auto ua = vantle::inspect_dictionary_pdfua1(nullptr, d_empty, "catalog", vantle::PdfObjectId{1, 0}, 256);
    ASSERT_TRUE(ua);
    EXPECT_EQ(ua->description, "catalog /Lang is not an RFC 1766 language identifier");
    EXPECT_EQ(ua->object_id, (vantle::PdfObjectId{1, 0}));

    // UTF-16 with a byte-order mark is decoded first.
    const auto d_utf16 = dict_with(pdf::make_string(std::string("\xFE\xFF\x00""d\x00""e", 6)));
    // FE FF 00 64 00 65 decodes to "de", which is a valid tag, so no finding is returned.
    EXPECT_FALSE(vantle::inspect_dictionary_pdfua1(nullptr, d_utf16, "x", std::nullopt, 256));
    // A name, or a reference that does not resolve, is ignored.
    EXPECT_FALSE(vantle::inspect_dictionary_pdfua1(nullptr, dict_with(pdf::make_name("en")), "x", std::nullopt, 256));
    EXPECT_FALSE(vantle::inspect_dictionary_pdfua1(nullptr, dict_with(pdf::make_reference({9, 0})), "x", std::nullopt, 256));
    // A string that fails the tag syntax, unlike the ignored name and reference above, produces a
    // finding.
    EXPECT_TRUE(vantle::inspect_dictionary_pdfua1(nullptr, dict_with(pdf::make_string("1en")), "x", std::nullopt, 256));
}

TEST(LanguageTags, LangTextDecodedAsLoadingDecodesStrings) {
    // The byte-order marks loading knows (FE FF, EF BB BF) are decoded; FF FE is not one of
    // them, so those bytes stay in the text and no tag syntax accepts it.
    struct Case {
        std::string bytes;
        bool passes;
    };
    const Case cases[] = {
        {"en-US", true},
        {std::string("\xFE\xFF\x00" "e\x00" "n", 6), true},
        {"\xEF\xBB\xBF" "en-US", true},
        {std::string("\xFF\xFE" "e\x00" "n\x00", 6), false},
        {"\xEF\xBB" "en", false},           // an incomplete mark is PDFDocEncoding text
        {std::string("\xFE\xFF\x00" "e\x00", 5), false},  // odd trailing byte: U+FFFD
    };
    for (const Case& c : cases) {
        pdf::Dictionary d;
        d.entries.emplace_back("Lang", pdf::make_string(c.bytes));
        // A case passes when the check returns no finding, hence the negation.
        EXPECT_EQ(!vantle::inspect_dictionary_pdfua1(nullptr, d, "x", std::nullopt, 256), c.passes) << c.bytes;
    }
}
