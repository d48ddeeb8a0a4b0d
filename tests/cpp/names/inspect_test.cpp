/*
 * Builds small PDFs with PdfWriter and checks that names::inspect reports font /BaseFont names and
 * Separation or DeviceN colourant names that are not valid UTF-8. Those names are reached through
 * page resources, inherited resources and form XObject resources. walk loads the bytes, resolves
 * the catalog, collects the pages and runs inspect under the given limits, keeping either the
 * failures or the error. found reduces failures to pairs of description and object number, so
 * cases compare as plain vectors. The last test feeds hand-made findings to names::collect and
 * checks which rows each profile yields.
 */
#include "vantle/names/inspect.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "common/pdf_writer.hpp"
#include "vantle/names/rows.hpp"

namespace {

using vantle::PdfErrorKind;
using vantle::PdfObjectId;
using vantle::RuleFailure;
using vantle::RuleFailures;
using vantle::SafetyLimits;
using vantle::test::PdfWriter;

struct Walked {
    RuleFailures failures;
    std::optional<vantle::PdfError> error;
};

// A failed load returns empty failures and no error, so the case also fails on its expectations.
// The limits reach catalog resolution, page collection and inspect.
Walked walk(const PdfWriter& writer, const SafetyLimits& limits = {}) {
    Walked out;
    auto doc = vantle::pdf::Document::load(writer.build(), vantle::pdf::LoadOptions{});
    EXPECT_TRUE(doc.ok());
    if (!doc.ok()) return out;
    auto catalog = vantle::pdf::resolve_catalog(*doc.value(), limits);
    auto pages = vantle::pdf::collect_pages(*doc.value(), *catalog.value(), limits);
    EXPECT_TRUE(pages.ok());
    auto result = vantle::names::inspect({*doc.value(), pages.value(), limits});
    if (result.ok())
        out.failures = result.value().failures;
    else
        out.error = result.error();
    return out;
}

// A document whose one page (3) has the given /Resources, with further objects.
PdfWriter page_with(const std::string& resources, const std::vector<std::pair<int, std::string>>& objects = {}) {
    PdfWriter w;
    w.minimal_document();
    w.object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources " + resources + " >>");
    for (const auto& [number, body] : objects) w.object(static_cast<std::uint32_t>(number), body);
    return w;
}

using Found = std::vector<std::pair<std::string, std::optional<std::uint32_t>>>;

Found found(const RuleFailures& failures) {
    Found out;
    for (const RuleFailure& f : failures)
        out.emplace_back(f.description, f.object_id ? std::optional(f.object_id->object_number) : std::nullopt);
    return out;
}

const std::string kFont = "a font /BaseFont name is not valid UTF-8";
const std::string kSeparation = "a Separation colourant name is not valid UTF-8";
const std::string kDeviceN = "a DeviceN colourant name is not valid UTF-8";

struct Case {
    const char* name;
    PdfWriter writer;
    Found expected;
};

// An indirect font names its own object, and a direct font inside a form names the form. A colour
// space given directly in the page's resources names page 3, even when a DeviceN colourant is
// reached through object 11, and each bad colourant is its own entry. A /BaseFont outside /Font is
// ignored, and names are judged after #-escapes are decoded.
TEST(UnicodeNames, Cases) {
    const Case cases[] = {
        {"invalid /BaseFont of an indirect font",
         page_with("<< /Font << /F1 10 0 R >> >>", {{10, "<< /Type /Font /Subtype /Type1 /BaseFont /#C3#28 >>"}}),
         {{kFont, 10}}},
        {"valid UTF-8 after #-decoding",
         page_with("<< /Font << /F1 10 0 R >> >>", {{10, "<< /Type /Font /Subtype /Type1 /BaseFont /Caf#C3#A9 >>"}}),
         {}},
        {"only fonts are read", page_with("<< /ExtGState << /G << /BaseFont /#FF >> >> >>"), {}},
        {"Separation colourant in the page's resources",
         page_with("<< /ColorSpace << /CS0 [/Separation /#FF /DeviceCMYK 10 0 R] >> >>", {{10, "<< >>"}}),
         {{kSeparation, 3}}},
        {"two DeviceN colourants, one through a reference",
         page_with("<< /ColorSpace << /CS0 [/DeviceN [/#FE /Cyan 11 0 R] /DeviceCMYK 10 0 R] >> >>",
                   {{10, "<< >>"}, {11, "/#C0#80"}}),
         {{kDeviceN, 3}, {kDeviceN, 3}}},
        {"a font inside a form's resources",
         page_with("<< /XObject << /X 10 0 R >> >>",
                   {{10, "<< /Type /XObject /Subtype /Form /BBox [0 0 1 1] /Resources << /Font << /F << /Type /Font "
                         "/BaseFont /#E0#80#80 >> >> >> /Length 0 >>\nstream\n\nendstream"}}),
         {{kFont, 10}}},
    };
    for (const Case& c : cases) {
        const Walked w = walk(c.writer);
        EXPECT_FALSE(w.error) << c.name;
        EXPECT_EQ(found(w.failures), c.expected) << c.name;
    }
}

TEST(UnicodeNames, AFontSharedByTwoPagesIsReportedOnce) {
    PdfWriter w;
    w.pages({3, 4});
    for (int page : {3, 4})
        w.object(static_cast<std::uint32_t>(page),
                 "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 1 1] /Resources << /Font << /F 10 0 R >> >> >>");
    w.object(10, "<< /Type /Font /BaseFont /#FF >>");
    // Font 10 is reached from both pages yet reported once, so inspected objects are remembered
    // across pages.
    EXPECT_EQ(found(walk(w).failures), (Found{{kFont, 10}}));
}

// Only the Pages node 2 carries /Resources; page 3 inherits them, and the font is still found.
TEST(UnicodeNames, InheritedResources) {
    PdfWriter w;
    w.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    w.object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 /Resources << /Font << /F 10 0 R >> >> >>");
    w.object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 1 1] >>");
    w.object(10, "<< /Type /Font /BaseFont /#FF >>");
    EXPECT_EQ(found(walk(w).failures), (Found{{kFont, 10}}));
}

// 64 forms each listing every other in its resources: the visited set ends the walk, and the
// references between them do not count as nesting.
TEST(UnicodeNames, FormsListingEachOtherEndNormally) {
    constexpr int kForms = 64;
    std::string xobjects;
    // Each form lists all 64 forms, itself included, so every form reaches every other one.
    for (int i = 0; i < kForms; ++i) xobjects += "/X" + std::to_string(i) + " " + std::to_string(10 + i) + " 0 R ";
    std::vector<std::pair<int, std::string>> objects;
    for (int i = 0; i < kForms; ++i) {
        const std::string font = i == kForms - 1 ? "/Font << /F << /Type /Font /BaseFont /#FF >> >>" : "";
        objects.emplace_back(10 + i, "<< /Type /XObject /Subtype /Form /BBox [0 0 1 1] /Resources << /XObject << " +
                                         xobjects + ">> " + font + " >> /Length 0 >>\nstream\n\nendstream");
    }
    const Walked w = walk(page_with("<< /XObject << " + xobjects + ">> >>", objects));
    // The streamed message is evaluated only when the assertion fails, which is when error holds a
    // value.
    ASSERT_FALSE(w.error) << w.error->to_string();
    // Only the last form, object 10 + 64 - 1 = 73, holds the bad font.
    EXPECT_EQ(found(w.failures), (Found{{kFont, 10 + kForms - 1}}));
}

TEST(UnicodeNames, DirectNestingDeeperThanTheLimitStops) {
    SafetyLimits limits;
    limits.max_reference_depth = 8;
    std::string nested = "/Leaf";
    for (int i = 0; i < 10; ++i) nested = "[" + nested + "]";
    // Ten brackets around /Leaf nest deeper than the limit of 8 inside one object, so inspect
    // returns a ReferenceDepth error instead of failures.
    const Walked deep = walk(page_with("<< /Properties << /P << /Deep " + nested + " >> >> >>"), limits);
    ASSERT_TRUE(deep.error);
    EXPECT_EQ(deep.error->kind, PdfErrorKind::ReferenceDepth);
    // The same depth spread over indirect objects is no nesting of one object.
    std::vector<std::pair<int, std::string>> chain;
    // Objects 10 to 29 each point to the next, so object 29 points to the font at 30, twenty
    // references from the page, and no depth error follows.
    for (int i = 0; i < 20; ++i) chain.emplace_back(10 + i, "<< /Next " + std::to_string(11 + i) + " 0 R >>");
    chain.emplace_back(30, "<< /Type /Font /BaseFont /#FF >>");
    const Walked spread = walk(page_with("<< /Properties << /P 10 0 R >> >>", chain), limits);
    ASSERT_FALSE(spread.error);
    EXPECT_EQ(found(spread.failures), (Found{{kFont, 30}}));
}

// The rule reads the resource findings, then the structure types found by the structure walk.
TEST(UnicodeNameRows, OneListOfResourcesThenStructureTypes) {
    vantle::names::UnicodeNameSummary summary;
    summary.failures.emplace_back(kFont, PdfObjectId{10, 0});
    RuleFailures types{{"a structure element /S name is not valid UTF-8", PdfObjectId{20, 0}},
                       {"a structure element /S name is not valid UTF-8", PdfObjectId{21, 0}}};
    auto collect = [&](vantle::ValidationProfile profile, const vantle::names::UnicodeNameSummary& s,
                       const RuleFailures& t) {
        vantle::ValidationFailures failures;
        vantle::RowSink sink(failures, profile, false);
        vantle::names::collect(vantle::names::Group::UnicodeNames, vantle::names::RowInput(s, t), sink);
        return failures;
    };
    // Under PdfA2b the font finding and both structure findings fold into one row. Its message is
    // the resource finding's, it carries no object id, and failed_checks counts all three.
    const auto both = collect(vantle::ValidationProfile::PdfA2b, summary, types);
    ASSERT_EQ(both.entries.size(), 1u);
    EXPECT_EQ(both.entries[0].rule_id, "PDFA1B-UNICODE-NAME-001");
    EXPECT_EQ(both.entries[0].message, kFont);
    EXPECT_FALSE(both.entries[0].object_id);
    EXPECT_EQ(both.failed_checks, 3u);
    // With no resource findings, the row takes the structure finding's message and object id.
    const auto only_types = collect(vantle::ValidationProfile::PdfA3a, {}, {types[0]});
    ASSERT_EQ(only_types.entries.size(), 1u);
    EXPECT_EQ(only_types.entries[0].message, "a structure element /S name is not valid UTF-8");
    EXPECT_EQ(only_types.entries[0].object_id, (PdfObjectId{20, 0}));
    // PdfA1b and PdfUa1 get no rows from this group.
    for (auto profile : {vantle::ValidationProfile::PdfA1b, vantle::ValidationProfile::PdfUa1})
        EXPECT_TRUE(collect(profile, summary, types).entries.empty());
}

}  // namespace
