#include "vantle/validation/rule_catalogue.hpp"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "vantle/validation/driver.hpp"

namespace {

using vantle::CatalogueEntry;
using vantle::FamilyRow;
using vantle::ProfileSet;
using vantle::RuleFamily;
using vantle::Standard;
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

// The standards the profiles of a set belong to.
std::set<Standard> standards_of(ProfileSet set) {
    std::set<Standard> out;
    for (ValidationProfile p : vantle::kAllProfiles)
        if (set.contains(p)) out.insert(vantle::standard_of(p));
    return out;
}

// "6", "7.18.6.2": numbers separated by single dots.
bool is_clause_number(std::string_view number) {
    if (number.empty() || number.front() == '.' || number.back() == '.') return false;
    for (std::size_t i = 0; i < number.size(); ++i) {
        const char c = number[i];
        if (c == '.' ? number[i - 1] == '.' : (c < '0' || c > '9')) return false;
    }
    return true;
}

// One sentence of our own: a capital first, a full stop last and nowhere else at a sentence break,
// no message placeholder.
bool is_one_sentence(std::string_view text) {
    if (text.size() < 12 || text.back() != '.' || !(text.front() >= 'A' && text.front() <= 'Z')) return false;
    if (text.find("{}") != std::string_view::npos || text.find('\n') != std::string_view::npos) return false;
    return text.find(". ") == std::string_view::npos;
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
    // Every PDF/A profile checks its declared conformance under exactly one of the two ids.
    const auto b = vantle::find_catalogued_rule("PDFA1B-ID-CONFORMANCE-001")->profiles;
    const auto a = vantle::find_catalogued_rule("PDFA1A-ID-CONFORMANCE-001")->profiles;
    EXPECT_EQ(a & b, ProfileSet{});
    EXPECT_EQ(a | b, profiles::kAllPdfA);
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
// that apply to the profile, the catalogue collected from the rows meets the totals of PDF/A-1b
// (134, the font id without a check included) and PDF/UA-1 (104) exactly. For the other seven
// profiles the ids whose rows name them outnumber the fixed totals: by 1 for PDF/A-1a (seven
// accessible-level ids beside the conformance swap, against a total 6 above PDF/A-1b), by 9 for
// the b and u levels of parts 2 and 3, and by 8 for their a levels (nine accessible-level ids,
// against a total 10 above the b level). (The totals of parts 2 and 3 still count the metadata
// Filter rule, which applies to part 1 only.) No reading of the rows' profile columns closes these
// gaps without dropping ids whose rows name those profiles explicitly, so the catalogue keeps every
// such id and the difference is stated here. A rule added to a family moves these figures.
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
    EXPECT_EQ(vantle::rule_catalogue().size(), 296u);
}

// Every row says what its rule requires in one sentence and gives a clause for each standard its
// profiles belong to; every catalogue entry has clauses for exactly the standards of its profiles.
TEST(RuleCatalogue, EveryRuleStatesItsRequirementAndClauses) {
    const std::vector<FamilyRow> rows = vantle::family_rows();
    ASSERT_FALSE(rows.empty());
    for (const FamilyRow& f : rows) {
        SCOPED_TRACE(std::string(f.row.rule_id));
        EXPECT_TRUE(is_one_sentence(f.row.requirement.description)) << f.row.requirement.description;
        for (Standard s : standards_of(f.row.profiles))
            EXPECT_TRUE(f.row.requirement.clauses.has(s)) << "no clause of " << vantle::standard_name(s);
    }
    for (const CatalogueEntry& e : vantle::rule_catalogue()) {
        SCOPED_TRACE(std::string(e.rule_id));
        EXPECT_TRUE(is_one_sentence(e.description)) << e.description;
        const std::set<Standard> applies = standards_of(e.profiles);
        for (const vantle::StandardInfo& s : vantle::kStandardTable) {
            EXPECT_EQ(e.clauses.has(s.standard), applies.count(s.standard) == 1) << s.name;
            if (e.clauses.has(s.standard)) {
                EXPECT_TRUE(is_clause_number(e.clauses.number(s.standard))) << s.name;
            }
        }
        for (ValidationProfile p : vantle::kAllProfiles) {
            if (e.profiles.contains(p)) {
                EXPECT_FALSE(e.clause(p).empty()) << vantle::short_code(p);
            }
        }
    }
}

// The rows of one id are one rule: one description, one clause per standard, one family (or the
// owner the shared list names, which must then be one of them).
TEST(RuleCatalogue, RowsOfOneIdAgree) {
    std::map<std::string_view, std::vector<FamilyRow>> by_id;
    for (const FamilyRow& f : vantle::family_rows()) by_id[f.row.rule_id].push_back(f);
    std::map<std::string_view, RuleFamily> owners;
    for (const vantle::SharedRule& s : vantle::rules_shared_by_families()) owners[s.rule_id] = s.owner;
    for (const auto& [id, rows] : by_id) {
        SCOPED_TRACE(std::string(id));
        std::set<RuleFamily> families;
        for (const FamilyRow& f : rows) {
            families.insert(f.family);
            EXPECT_EQ(f.row.requirement.description, rows.front().row.requirement.description);
            for (const vantle::StandardInfo& s : vantle::kStandardTable) {
                const auto a = f.row.requirement.clauses.number(s.standard);
                const auto b = rows.front().row.requirement.clauses.number(s.standard);
                if (!a.empty() && !b.empty()) {
                    EXPECT_EQ(a, b) << s.name;
                }
            }
        }
        const CatalogueEntry* entry = vantle::find_catalogued_rule(id);
        ASSERT_NE(entry, nullptr);
        if (families.size() > 1) {
            ASSERT_EQ(owners.count(id), 1u) << "rows in several families without an owner";
            EXPECT_EQ(families.count(owners[id]), 1u);
            EXPECT_EQ(entry->family, owners[id]);
        } else {
            EXPECT_EQ(owners.count(id), 0u) << "listed as shared, but its rows lie in one family";
            EXPECT_EQ(entry->family, *families.begin());
        }
        ProfileSet joined;
        for (const FamilyRow& f : rows) joined = joined | f.row.profiles;
        EXPECT_EQ(entry->profiles, joined);
    }
    // An id catalogued without a row has none; if it gains one, the list must lose it.
    for (const vantle::RowlessRule& r : vantle::rules_without_rows()) {
        EXPECT_EQ(by_id.count(r.rule_id), 0u) << r.rule_id;
        const CatalogueEntry* entry = vantle::find_catalogued_rule(r.rule_id);
        ASSERT_NE(entry, nullptr) << r.rule_id;
        EXPECT_EQ(entry->family, r.family);
    }
    EXPECT_EQ(by_id.size() + vantle::rules_without_rows().size(), vantle::rule_catalogue().size());
}

// A rule of every PDF/A part, written as a PDF/A-1 row and a PDF/A-2/3 row, is one entry whose
// clause follows the profile's standard; a PDF/UA rule gives the ISO 14289-1 clause.
TEST(RuleCatalogue, ClauseOfTheProfilesStandard) {
    using P = ValidationProfile;
    const CatalogueEntry* header = vantle::find_catalogued_rule("PDFA1B-HEADER-001");
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->clause(P::PdfA1a), "ISO 19005-1 6.1.2");
    EXPECT_EQ(header->clause(P::PdfA3u), "ISO 19005-3 6.1.2");
    const CatalogueEntry* embedding = vantle::find_catalogued_rule("PDFA1B-FONT-EMBEDDING-001");
    ASSERT_NE(embedding, nullptr);
    EXPECT_EQ(embedding->clause(P::PdfA1b), "ISO 19005-1 6.3.4");
    EXPECT_EQ(embedding->clause(P::PdfA2u), "ISO 19005-2 6.2.11.4.1");
    EXPECT_EQ(embedding->clause(P::PdfA3a), "ISO 19005-3 6.2.11.4.1");
    EXPECT_EQ(embedding->clause(P::PdfUa1), "");
    const CatalogueEntry* ua = vantle::find_catalogued_rule("PDFUA1-FONT-EMBEDDING-001");
    ASSERT_NE(ua, nullptr);
    EXPECT_EQ(ua->clause(P::PdfUa1), "ISO 14289-1 7.21.4.1");
    EXPECT_EQ(ua->clause(P::PdfA2b), "");
    const CatalogueEntry* part3 = vantle::find_catalogued_rule("PDFA1B-EMBEDDED-FILE-MIME-001");
    ASSERT_NE(part3, nullptr);
    EXPECT_EQ(part3->clause(P::PdfA3b), "ISO 19005-3 6.8");
    EXPECT_EQ(part3->clause(P::PdfA2b), "");
}

}  // namespace
