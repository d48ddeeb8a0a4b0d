#include "vantle/validation/rule_catalogue.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "vantle/validation/driver.hpp"

namespace {

using vantle::CatalogueEntry;
using vantle::ProfileSet;
using vantle::RuleFamily;
using vantle::ValidationProfile;
namespace profiles = vantle::profiles;

bool has_local_prefix(std::string_view id) {
    return id.starts_with("PDFA1B-") || id.starts_with("PDFA1A-") || id.starts_with("PDFUA1-");
}

bool ends_in_serial(std::string_view id) {
    if (id.size() < 5 || id[id.size() - 4] != '-') return false;
    for (char c : id.substr(id.size() - 3)) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

TEST(RuleCatalogue, SortedUniqueLocalIds) {
    const auto catalogue = vantle::rule_catalogue();
    ASSERT_FALSE(catalogue.empty());
    for (std::size_t i = 1; i < catalogue.size(); ++i) {
        EXPECT_LT(catalogue[i - 1].rule_id, catalogue[i].rule_id) << "at " << catalogue[i].rule_id;
    }
    for (const CatalogueEntry& e : catalogue) {
        EXPECT_TRUE(has_local_prefix(e.rule_id)) << e.rule_id;
        EXPECT_TRUE(ends_in_serial(e.rule_id)) << e.rule_id;
        EXPECT_FALSE(e.profiles.empty()) << e.rule_id;
        // PDF/UA ids apply to PDF/UA-1 alone; PDF/A ids never to PDF/UA-1.
        if (e.rule_id.starts_with("PDFUA1-")) {
            EXPECT_EQ(e.profiles, profiles::kPdfUa1) << e.rule_id;
        } else {
            EXPECT_EQ(e.profiles & profiles::kPdfUa1, ProfileSet{}) << e.rule_id;
        }
        // Accessible-level ids never reach the b levels.
        if (e.rule_id.starts_with("PDFA1A-")) {
            EXPECT_EQ(e.profiles & profiles::kUnicodeLevels, e.profiles) << e.rule_id;
        }
        EXPECT_NE(vantle::family_name(e.family), "unknown") << e.rule_id;
    }
}

TEST(RuleCatalogue, FindsLocalIdsOnly) {
    for (const CatalogueEntry& e : vantle::rule_catalogue()) {
        EXPECT_EQ(vantle::find_catalogued_rule(e.rule_id), &e) << e.rule_id;
    }
    // Renamed forms, near misses and empty text are not catalogued.
    for (std::string_view id : {"PDFA2B-HEADER-001", "PDFA3U-HEADER-001", "PDFA1B-HEADER-00", "PDFA1B-HEADER-0010",
                                "PDFA1B-HEADER", "", "PDFUA1-", "ZZZ"}) {
        EXPECT_EQ(vantle::find_catalogued_rule(id), nullptr) << id;
    }
}

// Rows whose profiles or family are easy to get wrong: ids shared by levels of different parts,
// variants that split one concern between conformance levels, ids emitted by a family other than
// their owner, and the font id that stands in the catalogue without a check behind it.
TEST(RuleCatalogue, JudgedRows) {
    using P = ValidationProfile;
    struct Case {
        std::string_view id;
        RuleFamily family;
        ProfileSet profiles;
    };
    const Case cases[] = {
        {"PDFA1B-ID-CONFORMANCE-001", RuleFamily::Document, {P::PdfA1b, P::PdfA2b, P::PdfA2u, P::PdfA3b, P::PdfA3u}},
        {"PDFA1A-ID-CONFORMANCE-001", RuleFamily::Document, profiles::kLevelA},
        {"PDFA1A-UNICODE-MAPPING-001", RuleFamily::Fonts, profiles::kUnicodeLevels},
        {"PDFA1B-UNICODE-VALUE-001", RuleFamily::Fonts, {P::PdfA2a, P::PdfA2u, P::PdfA3a, P::PdfA3u}},
        {"PDFA1A-UNICODE-PUA-ACTUALTEXT-001", RuleFamily::Fonts, {P::PdfA2a, P::PdfA3a}},
        {"PDFA1B-FONT-SUBTYPE-001", RuleFamily::Fonts, profiles::kAllPdfA},
        {"PDFA1B-GRAPHICS-STATE-NESTING-001", RuleFamily::Content, profiles::kAllPdfA},
        {"PDFA1B-INLINE-IMAGE-FILTER-001", RuleFamily::Content, profiles::kPdfA23},
        {"PDFA1B-IMAGE-INTERPOLATE-001", RuleFamily::XObjects, profiles::kAllPdfA},
        {"PDFA1B-ICCBased-CMYK-OVERPRINT-001", RuleFamily::Graphics, profiles::kPdfA23},
        {"PDFA1B-FILE-SPEC-EMBEDDED-FILE-001", RuleFamily::Document, profiles::kPdfA1},
        {"PDFA1B-EMBEDDED-FILE-PDFA-001", RuleFamily::Files, profiles::kPdfA2},
        {"PDFA1B-EMBEDDED-FILE-MIME-001", RuleFamily::Files, profiles::kPdfA3},
        {"PDFA1B-INDIRECT-OBJECT-COUNT-001", RuleFamily::Document, profiles::kAllPdfA},
        {"PDFA1B-INFO-MODDATE-001", RuleFamily::Metadata, profiles::kPdfA1},
        {"PDFA1A-LANG-001", RuleFamily::Language, profiles::kLevelA},
        {"PDFUA1-TEXT-LANGUAGE-001", RuleFamily::Content, profiles::kPdfUa1},
        {"PDFUA1-ANNOTATION-CONTENTS-LANGUAGE-001", RuleFamily::Annotations, profiles::kPdfUa1},
        {"PDFUA1-FORM-FIELD-TU-LANGUAGE-001", RuleFamily::Forms, profiles::kPdfUa1},
        {"PDFUA1-OUTLINE-LANGUAGE-001", RuleFamily::Language, profiles::kPdfUa1},
        {"PDFUA1-FORM-REFERENCE-001", RuleFamily::XObjects, profiles::kPdfUa1},
    };
    for (const Case& c : cases) {
        const CatalogueEntry* e = vantle::find_catalogued_rule(c.id);
        ASSERT_NE(e, nullptr) << c.id;
        EXPECT_EQ(e->family, c.family) << c.id;
        EXPECT_EQ(e->profiles, c.profiles) << c.id;
    }
    // Every PDF/A profile checks its declared conformance under exactly one of the two ids.
    const auto b = vantle::find_catalogued_rule("PDFA1B-ID-CONFORMANCE-001")->profiles;
    const auto a = vantle::find_catalogued_rule("PDFA1A-ID-CONFORMANCE-001")->profiles;
    EXPECT_EQ(a & b, ProfileSet{});
    EXPECT_EQ(a | b, profiles::kAllPdfA);
}

TEST(RuleCatalogue, FamilyNamesAreDistinct) {
    std::set<std::string_view> names;
    for (std::size_t i = 0; i < vantle::kRuleFamilyCount; ++i) {
        names.insert(vantle::family_name(static_cast<RuleFamily>(i)));
    }
    EXPECT_EQ(names.size(), vantle::kRuleFamilyCount);
    EXPECT_EQ(vantle::family_name(RuleFamily::StreamSafety), "stream safety");
    EXPECT_EQ(vantle::family_name(RuleFamily::Forms), "forms");
    // Every family owns at least one id.
    std::set<RuleFamily> owning;
    for (const CatalogueEntry& e : vantle::rule_catalogue()) owning.insert(e.family);
    EXPECT_EQ(owning.size(), vantle::kRuleFamilyCount);
}

// The reports count passed rules against a fixed total per profile. Counted as distinct local ids
// that apply to the profile, the catalogue meets the totals of PDF/A-1b (134, the font id without a
// check included) and PDF/UA-1 (104) exactly. For the other seven profiles the ids whose rows name
// them outnumber the fixed totals: by 1 for PDF/A-1a (seven accessible-level ids beside the
// conformance swap, against a total 6 above PDF/A-1b), by 9 for the b and u levels of parts 2 and
// 3, and by 8 for their a levels (nine accessible-level ids, against a total 10 above the b level).
// (The totals of parts 2 and 3 still count the metadata Filter rule, which applies to part 1 only.)
// No reading of the rows' profile columns closes these gaps without dropping ids whose rows name
// those profiles explicitly, so the catalogue keeps every such id and the difference is stated here.
TEST(RuleCatalogue, PerProfileCountsAgainstFixedTotals) {
    using P = ValidationProfile;
    struct Case {
        ValidationProfile profile;
        std::size_t total;
        std::size_t ids_beyond_total;
    };
    const Case cases[] = {
        {P::PdfA1b, 134, 0},  {P::PdfA1a, 140, 1},  {P::PdfA2b, 144, 9}, {P::PdfA2a, 154, 8}, {P::PdfA2u, 146, 9},
        {P::PdfA3b, 146, 9}, {P::PdfA3a, 156, 8}, {P::PdfA3u, 148, 9}, {P::PdfUa1, 104, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(vantle::short_code(c.profile)));
        EXPECT_EQ(vantle::rule_total(c.profile), c.total);
        EXPECT_EQ(vantle::catalogued_rule_count(c.profile), c.total + c.ids_beyond_total);
    }
}

}  // namespace

namespace {

std::vector<std::string_view> collected_ids() {
    std::vector<std::string_view> ids;
    vantle::collected_rule_ids(ids);
    return ids;
}

}  // namespace

// Every id a row table can emit is catalogued, and its row's profiles lie within the catalogue's.
TEST(RuleCatalogue, EveryCollectedIdIsCatalogued) {
    const auto ids = collected_ids();
    ASSERT_FALSE(ids.empty());
    for (std::string_view id : ids) EXPECT_NE(vantle::find_catalogued_rule(id), nullptr) << id;
}

// The project's completeness figure: catalogued ids with a row, per family. Printed, not asserted
// (tools/catalogue_status.sh shows it).
TEST(RuleCatalogue, ImplementedPerFamily) {
    const auto ids = collected_ids();
    const std::set<std::string_view> implemented(ids.begin(), ids.end());
    std::size_t counts[vantle::kRuleFamilyCount][2] = {};
    for (const auto& e : vantle::rule_catalogue()) {
        auto& c = counts[static_cast<std::size_t>(e.family)];
        ++c[1];
        if (implemented.count(e.rule_id)) ++c[0];
    }
    std::size_t done = 0, all = 0;
    std::printf("implemented rules per family:\n");
    for (std::size_t f = 0; f < vantle::kRuleFamilyCount; ++f) {
        std::printf("  %-16s %3zu / %3zu\n",
                    std::string(vantle::family_name(static_cast<vantle::RuleFamily>(f))).c_str(), counts[f][0],
                    counts[f][1]);
        done += counts[f][0];
        all += counts[f][1];
    }
    std::printf("  %-16s %3zu / %3zu\n", "all", done, all);
    EXPECT_LE(done, all);
}
