#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "vantle/language/language.hpp"
#include "vantle/pdf/object.hpp"

namespace pdf = vantle::pdf;
namespace language = vantle::language;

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
        EXPECT_EQ(language::is_language_tag(c.tag), c.a1) << c.tag;
        EXPECT_EQ(language::is_language_tag_pdfa23(c.tag), c.a23) << c.tag;
        EXPECT_EQ(language::is_language_tag_pdfua1(c.tag), c.ua1) << c.tag;
    }
}

TEST(LanguageTags, DictionaryCheck) {
    const auto dict_with = [](pdf::ObjectPtr lang) {
        pdf::Dictionary d;
        d.entries.emplace_back("Lang", std::move(lang));
        return d;
    };
    const auto d_empty = dict_with(pdf::make_string(""));
    EXPECT_FALSE(language::inspect_dictionary(nullptr, d_empty, "catalog", std::nullopt, 256));
    EXPECT_FALSE(language::inspect_dictionary_pdfa23(nullptr, d_empty, "catalog", std::nullopt, 256));
    auto ua = language::inspect_dictionary_pdfua1(nullptr, d_empty, "catalog", vantle::PdfObjectId{1, 0}, 256);
    ASSERT_TRUE(ua);
    EXPECT_EQ(ua->description, "catalog /Lang is not an RFC 1766 language identifier");
    EXPECT_EQ(ua->object_id, (vantle::PdfObjectId{1, 0}));

    // UTF-16 with a byte-order mark is decoded first.
    const auto d_utf16 = dict_with(pdf::make_string(std::string("\xFE\xFF\x00""d\x00""e", 6)));
    EXPECT_FALSE(language::inspect_dictionary_pdfua1(nullptr, d_utf16, "x", std::nullopt, 256));
    // A name, or a reference that does not resolve, is ignored.
    EXPECT_FALSE(language::inspect_dictionary_pdfua1(nullptr, dict_with(pdf::make_name("en")), "x", std::nullopt, 256));
    EXPECT_FALSE(language::inspect_dictionary_pdfua1(nullptr, dict_with(pdf::make_reference({9, 0})), "x", std::nullopt, 256));
    EXPECT_TRUE(language::inspect_dictionary_pdfua1(nullptr, dict_with(pdf::make_string("1en")), "x", std::nullopt, 256));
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
        EXPECT_EQ(!language::inspect_dictionary_pdfua1(nullptr, d, "x", std::nullopt, 256), c.passes) << c.bytes;
    }
}
