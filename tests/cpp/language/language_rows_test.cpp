/*
 * Tests the language rows: /Lang on the catalog and on structure elements under PDF/A-1a, PDF/A-2a
 * and PDF/UA-1, the PDF/UA need for a language behind /Alt, /ActualText and /E, the XMP title
 * language rule, and the record of which marked content has a language. Each case builds a
 * TaggedPdf, validates it with validate_tagged, and either compares the structure rule ids as a
 * whole or looks up one failure with find_failure to check its message and object. kLangCases and
 * expected form a table shared by the catalog and element tests, which differ only in where the
 * tested /Lang is placed.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/tagged_pdf.hpp"

using vantle::ValidationProfile;
using vantle::test::find_failure;
using vantle::test::structure_rule_ids;
using vantle::test::TaggedPdf;
using vantle::test::validate_tagged;
using Ids = std::vector<std::string>;

namespace {

// A failed validation is recorded as a test failure and yields an empty list, so the caller's
// comparison still runs.
Ids ids_of(TaggedPdf& pdf, ValidationProfile profile) {
    auto r = validate_tagged(pdf.build(), profile);
    EXPECT_TRUE(r.ok());
    return r.ok() ? structure_rule_ids(r.value()) : Ids{};
}

struct LangCase {
    // Each value is written after /Lang exactly as given, so "(en-US)" is a string and "/en" a
    // name.
    const char* lang;  // the /Lang entry as written; empty: none
    // For example "(de-1996)" fails only PDF/A-1a, and "()" fails only PDF/UA-1.
    bool a1, a2, ua;   // whether each profile reports it
};

// Empty passes the PDF/A forms only; digits pass PDF/A-2 and PDF/UA; a name or null is no tag.
const LangCase kLangCases[] = {
    {"(en-US)", false, false, false}, {"()", false, false, true},     {"(de-1996)", true, false, false},
    {"(1en)", true, true, true},      {"(en-)", true, true, true},    {"(toolongtag)", true, true, true},
    {"/en", false, false, false},     {"null", false, false, false},  {"", false, false, false},
};

// Each profile reports under its own rule id; the default branch covers PdfUa1, the third profile
// in kLangProfiles.
Ids expected(const LangCase& c, ValidationProfile profile) {
    switch (profile) {
        case ValidationProfile::PdfA1a: return c.a1 ? Ids{"PDFA1A-LANG-001"} : Ids{};
        case ValidationProfile::PdfA2a: return c.a2 ? Ids{"PDFA2A-LANG-001"} : Ids{};
        default: return c.ua ? Ids{"PDFUA1-LANGUAGE-TAG-001"} : Ids{};
    }
}

constexpr ValidationProfile kLangProfiles[] = {ValidationProfile::PdfA1a, ValidationProfile::PdfA2a,
                                               ValidationProfile::PdfUa1};

}  // namespace

TEST(LanguageRows, CatalogLang) {
    for (const LangCase& c : kLangCases) {
        for (ValidationProfile profile : kLangProfiles) {
            TaggedPdf pdf;
            // The empty row leaves out /Lang entirely instead of writing an empty value.
            if (*c.lang) pdf.catalog_entries = std::string("/Lang ") + c.lang;
            pdf.root_kids = "[10 0 R]";
            // The element's /Lang is always valid here, so only the catalog value can produce a
            // finding.
            pdf.element(10, "P", "/Lang (en)");
            EXPECT_EQ(ids_of(pdf, profile), expected(c, profile)) << c.lang << " " << static_cast<int>(profile);
        }
    }
    // A second document, checked alone, confirms the catalog message and that the failure names
    // the catalog, object 1.
    TaggedPdf pdf;
    pdf.catalog_entries = "/Lang (1en)";
    auto r = validate_tagged(pdf.build(), ValidationProfile::PdfUa1);
    ASSERT_TRUE(r.ok());
    const auto* f = find_failure(r.value(), "PDFUA1-LANGUAGE-TAG-001");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->message, "document catalog /Lang is not an RFC 1766 language identifier");
    EXPECT_EQ(f->object_id, (vantle::PdfObjectId{1, 0}));
}

TEST(LanguageRows, ElementLang) {
    for (const LangCase& c : kLangCases) {
        for (ValidationProfile profile : kLangProfiles) {
            TaggedPdf pdf;
            pdf.catalog_entries = "/Lang (en)";
            pdf.root_kids = "[10 0 R]";
            // Mirror of the catalog test: the catalog is valid and only the element's /Lang
            // varies.
            pdf.element(10, "P", *c.lang ? std::string("/Lang ") + c.lang : "");
            EXPECT_EQ(ids_of(pdf, profile), expected(c, profile)) << c.lang << " " << static_cast<int>(profile);
        }
    }
    // Catalog and element both wrong: one aggregated failure, the catalog's message first, no
    // common object.
    TaggedPdf pdf;
    // Both the catalog and element 10 have invalid tags under PDF/A-2a.
    pdf.catalog_entries = "/Lang (1en)";
    pdf.root_kids = "[10 0 R]";
    pdf.element(10, "P", "/Lang (2de)");
    auto r = validate_tagged(pdf.build(), ValidationProfile::PdfA2a);
    ASSERT_TRUE(r.ok());
    const auto* f = find_failure(r.value(), "PDFA2A-LANG-001");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->message, "document catalog /Lang is not an RFC 1766 language identifier");
    EXPECT_FALSE(f->object_id);
    // An element-only failure under PDF/UA-1 names the element, object 10.
    TaggedPdf element_only;
    element_only.catalog_entries = "/Lang (en)";
    element_only.root_kids = "[10 0 R]";
    element_only.element(10, "P", "/Lang (2de)");
    auto e = validate_tagged(element_only.build(), ValidationProfile::PdfUa1);
    ASSERT_TRUE(e.ok());
    const auto* ef = find_failure(e.value(), "PDFUA1-LANGUAGE-TAG-001");
    ASSERT_NE(ef, nullptr);
    EXPECT_EQ(ef->message, "structure element /Lang is not an RFC 1766 language identifier");
    EXPECT_EQ(ef->object_id, (vantle::PdfObjectId{10, 0}));
}

TEST(LanguageRows, AlternativesNeedALanguage) {
    const std::string alt = "PDFUA1-ALT-TEXT-LANGUAGE-001";
    const std::string actual = "PDFUA1-ACTUAL-TEXT-LANGUAGE-001";
    const std::string expansion = "PDFUA1-E-TEXT-LANGUAGE-001";
    struct Case {
        const char* name;
        // catalog, sect and figure are written as entries of the catalog, the enclosing Sect 9 and
        // the Figure 10.
        std::string catalog;
        std::string sect;    // entries of the Sect around the element
        std::string figure;  // entries of the Figure
        // Rule ids expected from PDF/UA-1, compared as a whole list.
        Ids ua;
    };
    // A language from the figure, the Sect or the catalog satisfies the rule; /Lang null counts as
    // none, an empty inherited /Lang still counts, and non-string alternatives give only the
    // figure alternative-text row.
    const Case cases[] = {
        {"no language anywhere", "", "", "/Alt (chart)", {alt}},
        {"own language", "", "", "/Alt (chart) /Lang (en)", {}},
        {"inherited language", "", "/Lang (en)", "/Alt (chart)", {}},
        {"catalog language", "/Lang (en)", "", "/Alt (chart)", {}},
        {"null language is none", "", "", "/Alt (chart) /Lang null", {alt}},
        {"empty inherited language still counts", "", "/Lang ()", "/Alt (chart)", {}},
        {"all three", "", "", "/Alt (chart) /ActualText (x) /E (ex)", {actual, alt, expansion}},
        {"not strings", "", "", "/Alt /chart /ActualText 1", {"PDFUA1-FIGURE-ALTERNATIVE-TEXT-001"}},
    };
    for (const Case& c : cases) {
        TaggedPdf pdf;
        pdf.catalog_entries = c.catalog;
        pdf.root_kids = "[9 0 R]";
        pdf.element(9, "Sect", "/K [10 0 R] " + c.sect);
        pdf.element(10, "Figure", "/P 9 0 R " + c.figure);
        Ids got = ids_of(pdf, ValidationProfile::PdfUa1);
        // An empty /Lang is itself a PDF/UA tag failure; that is not what this table is about.
        std::erase(got, std::string("PDFUA1-LANGUAGE-TAG-001"));
        EXPECT_EQ(got, c.ua) << c.name;
    }
    TaggedPdf pdf;
    pdf.root_kids = "[10 0 R]";
    // A Span with /E and no language anywhere, not even in the catalog.
    pdf.element(10, "Span", "/E (e.g.)");
    auto r = validate_tagged(pdf.build(), ValidationProfile::PdfUa1);
    ASSERT_TRUE(r.ok());
    const auto* f = find_failure(r.value(), expansion);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->message, "a structure element /E string has no local, inherited, or catalog /Lang");
    EXPECT_EQ(f->object_id, (vantle::PdfObjectId{10, 0}));
    // Not a PDF/A rule.
    EXPECT_EQ(ids_of(pdf, ValidationProfile::PdfA2a), Ids{});
}

TEST(LanguageRows, MetadataLanguage) {
    // Wraps the given rdf:li items in an XMP packet as the language alternatives of dc:title.
    const auto packet = [](const std::string& items) {
        return "<?xpacket begin=\"\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?><x:xmpmeta xmlns:x=\"adobe:ns:meta/\">"
               "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description rdf:about=\"\" "
               "xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:title><rdf:Alt>" +
               items + "</rdf:Alt></dc:title></rdf:Description></rdf:RDF></x:xmpmeta><?xpacket end=\"w\"?>";
    };
    const std::string two = "<rdf:li xml:lang=\"en\">T</rdf:li><rdf:li xml:lang=\"de\">T</rdf:li>";
    struct Case {
        const char* name;
        std::string items;
        std::string catalog_lang;
        bool fails;
    };
    // Two titles without x-default fail unless the catalog has /Lang; one title, or an x-default
    // item, passes without it.
    const Case cases[] = {
        {"two items, no x-default", two, "", true},
        {"with a catalog language", two, "/Lang (en)", false},
        {"one item", "<rdf:li xml:lang=\"en\">T</rdf:li>", "", false},
        {"with x-default", "<rdf:li xml:lang=\"x-default\">T</rdf:li><rdf:li xml:lang=\"de\">T</rdf:li>", "", false},
    };
    for (const Case& c : cases) {
        TaggedPdf pdf;
        pdf.catalog_entries = "/Metadata 5 0 R " + c.catalog_lang;
        pdf.writer.stream(5, "/Type /Metadata /Subtype /XML", packet(c.items));
        auto r = validate_tagged(pdf.build(), ValidationProfile::PdfUa1);
        ASSERT_TRUE(r.ok());
        const auto* f = find_failure(r.value(), "PDFUA1-METADATA-LANGUAGE-001");
        EXPECT_EQ(f != nullptr, c.fails) << c.name;
        if (f) {
            EXPECT_EQ(f->message,
                      "natural language for document metadata must be determinable from an x-default language "
                      "alternative or the catalog /Lang");
            EXPECT_EQ(f->category, vantle::FailureCategory::Metadata);
            // The failure names the metadata stream, object 5, not the catalog.
            EXPECT_EQ(f->object_id, (vantle::PdfObjectId{5, 0}));
        }
    }
}

TEST(LanguageRows, TaggedTextLanguage) {
    // MCIDs under an element with a language, its own or inherited, with the page of /Pg.
    TaggedPdf pdf;
    pdf.root_kids = "[9 0 R 12 0 R]";
    // Sect 9 gives /Lang (en) and page 3 through /Pg.
    pdf.element(9, "Sect", "/Lang (en) /Pg 3 0 R /K [10 0 R]");
    // P 10 inherits both: MCID 0 and MCR 1 fall on page 3, while MCR 2 names page 7 with its own
    // /Pg.
    pdf.element(10, "P", "/P 9 0 R /K [0 << /Type /MCR /MCID 1 >> << /Type /MCR /MCID 2 /Pg 7 0 R >>]");
    pdf.element(12, "P", "/Pg 3 0 R /K [5]");  // no language: not recorded
    auto f = vantle::test::features_of(pdf.build(), ValidationProfile::PdfUa1);
    ASSERT_TRUE(f.ok());
    using Entry = std::pair<vantle::PdfObjectId, std::int64_t>;
    const auto& set = f.value().structure_tree.tagged_text_language;
    // Copying the set into a vector compares the entries in its iteration order, by page and then
    // by MCID.
    EXPECT_EQ(std::vector<Entry>(set.begin(), set.end()),
              (std::vector<Entry>{{{3, 0}, 0}, {{3, 0}, 1}, {{7, 0}, 2}}));
}
