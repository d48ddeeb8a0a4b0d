/*
 * Checks how the action inspection reports forbidden or missing action types, named actions,
 * additional-action dictionaries and PDF/UA media clips under each profile. Most cases build a
 * small PDF with Doc or long_outline, validate it with report_for, and compare the action-related
 * failures as exact "id: message" lists. The rest build documents in memory with
 * pdf::Document::from_objects and call actions::inspect directly, reading the summary lists, their
 * object ids and their repeat counts. The outline cases fix the walk's bounds: /First nesting is
 * held to max_reference_depth, while /Next chains are not, though they still count toward
 * max_object_count.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/pdf_writer.hpp"
#include "common/validate.hpp"
#include "vantle/actions/inspect.hpp"
#include "vantle/vantle.hpp"

namespace {

using vantle::PdfObjectId;
using vantle::SafetyLimits;
using vantle::ValidationProfile;
using vantle::test::PdfWriter;
using vantle::test::report_for;
namespace pdf = vantle::pdf;
namespace actions = vantle::actions;

// Short names for the three profiles the cases switch between; the expected rule ids begin with
// the matching PDFA1B, PDFA2B or PDFUA1 prefix.
constexpr auto k1b = ValidationProfile::PdfA1b;
constexpr auto k2b = ValidationProfile::PdfA2b;
constexpr auto kUa = ValidationProfile::PdfUa1;

// The failures whose id names actions (after the profile's renaming), as "id: message".
std::vector<std::string> action_failures(const vantle::ValidationReport& r) {
    // MEDIA-CLIP is listed as a second pattern because the PDF/UA clip rule ids do not contain
    // ACTION.
    return vantle::test::failures_containing(r, {"ACTION", "MEDIA-CLIP"});
}

// One page (3) with one printable link annotation (10); the pieces go into catalog, page,
// annotation, and extra objects.
struct Doc {
    // The cases brace-initialise Doc, so field order matters: first the catalog extras, then the
    // page extras, then the annotation's own entries (a given string replaces the default /Subtype
    // /Link), then extra numbered objects.
    std::string catalog = {}, page = {}, annotation = "/Subtype /Link";
    std::vector<std::pair<std::uint32_t, std::string>> objects = {};

    // The annotation is printable (/F 4) and has a normal appearance stream 5, so the fixed parts
    // stay well formed and the cases differ only in the strings spliced in.
    std::string build() const {
        PdfWriter w;
        w.object(1, "<< /Type /Catalog /Pages 2 0 R " + catalog + " >>");
        w.object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
        w.object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Annots [10 0 R] " + page + " >>");
        w.object(10, "<< /Rect [0 0 10 10] /F 4 /AP << /N 5 0 R >> " + annotation + " >>");
        w.stream(5, "/Type /XObject /Subtype /Form /BBox [0 0 10 10]", "");
        // Every case that adds objects uses numbers 20 and up, clear of the fixed objects 1, 2, 3,
        // 5 and 10.
        for (const auto& [n, body] : objects) w.object(n, body);
        return w.build();
    }
};

// Each case places an action somewhere (catalog /OpenAction or /AA, annotation /A or /AA, widget,
// form field, /Next chain, outline) under one profile. The expected list is exact, so order and
// absence both count: /GoToE fails PDF/A-1b but passes PDF/A-2b, and page /AA passes 1b but fails
// 2b.
TEST(ActionRows, PlacesAndTypesByProfile) {
    struct Case {
        const char* what;
        Doc doc;
        ValidationProfile profile;
        std::vector<std::string> fails;
    };
    // Traces worth following: in "next chain" the /GoTo and /Next[0] (/URI) pass, so only
    // /Next[1], the /Movie, is reported. In "field /AA" the action is on kid 21 of field 20,
    // giving "field 0 child 0". In "outline action" the /Launch sits on the second item, reached
    // through /Next, so its label says "sibling". "catalog /AA null" raises no rule at all.
    const Case cases[] = {
        {"JavaScript open action", {"/OpenAction << /S /JavaScript /JS (x) >>"}, k1b,
         {"PDFA1B-ACTION-TYPE-001: catalog /OpenAction has a missing or forbidden /S"}},
        {"JavaScript open action 2b", {"/OpenAction << /S /JavaScript /JS (x) >>"}, k2b,
         {"PDFA2B-ACTION-TYPE-001: catalog /OpenAction has a missing or forbidden /S"}},
        {"destination open action", {"/OpenAction [3 0 R /Fit]"}, k1b, {}},
        {"GoToE 1b", {"", "", "/Subtype /Link /A << /S /GoToE /D (x) >>"}, k1b,
         {"PDFA1B-ACTION-TYPE-001: annotation 0 on page 1 /A has a missing or forbidden /S"}},
        {"GoToE 2b", {"", "", "/Subtype /Link /A << /S /GoToE /D (x) >>"}, k2b, {}},
        {"action without /S", {"", "", "/Subtype /Link /A << /URI (x) >>"}, k2b,
         {"PDFA2B-ACTION-TYPE-001: annotation 0 on page 1 /A has a missing or forbidden /S"}},
        {"named Print", {"", "", "/Subtype /Link /A << /S /Named /N /Print >>"}, k1b,
         {"PDFA1B-NAMED-ACTION-001: annotation 0 on page 1 /A has a missing or forbidden named action /N"}},
        {"named NextPage", {"", "", "/Subtype /Link /A << /S /Named /N /NextPage >>"}, k1b, {}},
        {"catalog /AA", {"/AA << /WC << /S /Launch /F (x) >> >>"}, k1b,
         {"PDFA1B-ACTION-TYPE-001: catalog /AA /WC has a missing or forbidden /S",
          "PDFA1B-CATALOG-ADDITIONAL-ACTIONS-001: document catalog contains /AA"}},
        {"catalog /AA null", {"/AA null"}, k1b, {}},
        {"page /AA 1b", {"", "/AA << /O << /S /URI /URI (x) >> >>"}, k1b, {}},
        {"page /AA 2b", {"", "/AA << /O << /S /URI /URI (x) >> >>"}, k2b,
         {"PDFA2B-PAGE-ADDITIONAL-ACTIONS-001: page 1 contains /AA"}},
        {"annotation /AA", {"", "", "/Subtype /Link /AA << /E << /S /Sound >> >>"}, k2b,
         {"PDFA2B-ACTION-TYPE-001: annotation 0 on page 1 /AA /E has a missing or forbidden /S"}},
        {"widget /A 1b", {"", "", "/Subtype /Widget /FT /Tx /A << /S /ResetForm >>"}, k1b,
         {"PDFA1B-ACTION-TYPE-001: annotation 0 on page 1 /A has a missing or forbidden /S",
          "PDFA1B-WIDGET-ACTION-001: annotation 0 on page 1 is a Widget containing /A"}},
        {"widget /AA 1b", {"", "", "/Subtype /Widget /FT /Tx /AA << /Fo << /S /URI /URI (x) >> >>"}, k1b,
         {"PDFA1B-WIDGET-ADDITIONAL-ACTIONS-001: annotation 0 on page 1 is a Widget containing /AA"}},
        {"widget /AA 2b", {"", "", "/Subtype /Widget /FT /Tx /AA << /Fo << /S /URI /URI (x) >> >>"}, k2b,
         {"PDFA2B-WIDGET-ACTION-001: annotation 0 on page 1 is a Widget containing /AA"}},
        {"field /AA", {"/AcroForm << /Fields [20 0 R] >>", "", "/Subtype /Link", {{20, "<< /FT /Tx /T (a) /Kids [21 0 R] >>"},
                        {21, "<< /T (b) /AA << /K << /S /JavaScript /JS (x) >> >> >>"}}},
         k1b,
         {"PDFA1B-ACTION-TYPE-001: AcroForm field 0 child 0 /AA /K has a missing or forbidden /S",
          "PDFA1B-FIELD-ADDITIONAL-ACTIONS-001: AcroForm field 0 child 0 contains /AA"}},
        {"next chain", {"/OpenAction << /S /GoTo /D [3 0 R /Fit] /Next [<< /S /URI /URI (x) >> << /S /Movie >>] >>"}, k1b,
         {"PDFA1B-ACTION-TYPE-001: catalog /OpenAction /Next[1] has a missing or forbidden /S"}},
        {"outline action", {"/Outlines << /First 20 0 R >>", "", "/Subtype /Link",
                            {{20, "<< /Title (a) /Next 21 0 R >>"}, {21, "<< /Title (b) /A << /S /Launch >> >>"}}},
         k1b, {"PDFA1B-ACTION-TYPE-001: outline item sibling /A has a missing or forbidden /S"}},
    };
    for (const Case& c : cases) {
        // Every case shares the one EXPECT line, so the trace is what names the failing case.
        SCOPED_TRACE(c.what);
        EXPECT_EQ(action_failures(report_for(c.doc.build(), c.profile)), c.fails);
    }
}

// Annotations 10 and 11 share action 20, whose /Next goes to 21 and back to 20. Exactly one
// failure for the /Launch is expected, which shows the shared action is inspected once and the
// /Next loop ends.
TEST(ActionRows, SharedActionsAndLoopsAreInspectedOnce) {
    PdfWriter w;
    w.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    w.object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    w.object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Annots [10 0 R 11 0 R] >>");
    w.object(10, "<< /Subtype /Link /Rect [0 0 10 10] /F 4 /A 20 0 R >>");
    w.object(11, "<< /Subtype /Link /Rect [0 0 10 10] /F 4 /A 20 0 R >>");
    w.object(20, "<< /S /Launch /F (x) /Next 21 0 R >>");
    w.object(21, "<< /S /URI /URI (x) /Next 20 0 R >>");  // back to the first
    const auto report = report_for(w.build(), k1b);
    EXPECT_EQ(action_failures(report),
              std::vector<std::string>{"PDFA1B-ACTION-TYPE-001: annotation 0 on page 1 /A has a missing or forbidden /S"});
    // Inspected a second time (from annotation 1) the failure would have lost the action's id.
    for (const auto& f : report.failures)
        if (f.rule_id == "PDFA1B-ACTION-TYPE-001") {
            EXPECT_EQ(f.object_id, (PdfObjectId{20, 0}));
        }
}

// Under PDF/UA a media clip needs /CT and a usable /Alt. An empty text, an odd-length array and a
// missing /Alt all fail; one complete language/text pair passes, and so does an empty array.
TEST(ActionRows, MediaClipsUnderPdfUa) {
    struct Case {
        const char* clip;
        std::vector<std::string> fails;
    };
    const std::string ct = " /CT (video/mp4)";
    const Case cases[] = {
        {"<< /S /MCD >>",
         {"PDFUA1-MEDIA-CLIP-ALT-001: annotation 0 on page 1 /A media clip is missing /Alt or /Alt has an incorrect value",
          "PDFUA1-MEDIA-CLIP-CT-001: annotation 0 on page 1 /A media clip is missing /CT"}},
        {"<< /S /MCD /CT (video/mp4) /Alt [(en) ()] >>",
         {"PDFUA1-MEDIA-CLIP-ALT-001: annotation 0 on page 1 /A media clip is missing /Alt or /Alt has an incorrect value"}},
        {"<< /S /MCD /CT (video/mp4) /Alt [(en) (A movie) (de)] >>",
         {"PDFUA1-MEDIA-CLIP-ALT-001: annotation 0 on page 1 /A media clip is missing /Alt or /Alt has an incorrect value"}},
        {"<< /S /MCD /CT (video/mp4) /Alt [(en) (A movie)] >>", {}},
        {"<< /S /MCD /CT (video/mp4) /Alt [] >>", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clip);
        // The clip goes under a rendition action's /R /C on a Screen annotation, so every failure
        // is labelled with that annotation's /A.
        Doc d{"", "", std::string("/Subtype /Screen /A << /S /Rendition /R << /S /MR /C ") + c.clip + " >> >>"};
        EXPECT_EQ(action_failures(report_for(d.build(), kUa)), c.fails);
    }
    // Under PDF/A-2b no clip rule is reported; the /Rendition action itself is the forbidden /S.
    Doc d{"", "", "/Subtype /Screen /A << /S /Rendition /R << /S /MR /C << /S /MCD >> >> >>"};
    EXPECT_EQ(action_failures(report_for(d.build(), k2b)),
              std::vector<std::string>{"PDFA2B-ACTION-TYPE-001: annotation 0 on page 1 /A has a missing or forbidden /S"});
}

// Builds the document in memory so actions::inspect runs with no pages and its three file-spec
// lists can be read. The spec has /EF, a non-empty /F and an empty /UF, so it lands only in the
// missing-or-empty list, and its object id 3 is recorded among the specs with embedded files.
TEST(ActionRows, EmbeddedFileTargetsAreRecorded) {
    std::vector<std::pair<PdfObjectId, pdf::ObjectPtr>> objects;
    auto s = [](const std::string& v) { return pdf::make_string(v); };
    auto n = [](const std::string& v) { return pdf::make_name(v); };
    pdf::Dictionary spec;
    spec.entries = {{"EF", pdf::make_dictionary({})}, {"F", s("a.pdf")}, {"UF", s("")}};
    pdf::Dictionary action;
    action.entries = {{"F", pdf::make_reference({3, 0})}, {"S", n("GoToR")}};
    pdf::Dictionary catalog;
    catalog.entries = {{"OpenAction", pdf::make_reference({2, 0})}};
    objects.push_back({{1, 0}, pdf::make_dictionary(catalog)});
    objects.push_back({{2, 0}, pdf::make_dictionary(action)});
    objects.push_back({{3, 0}, pdf::make_dictionary(spec)});
    auto doc = pdf::Document::from_objects(std::move(objects), pdf::Dictionary{});
    // The catalog is assembled by hand from object 1's dictionary, pointer and id, the shape the
    // inspect input takes.
    const std::optional<pdf::Catalog> cat = pdf::Catalog{doc->object({1, 0})->as_dictionary(), doc->object_ptr({1, 0}), {1, 0}};
    const std::vector<pdf::PageEntry> pages;
    const SafetyLimits limits;
    // With no pages, the spec is reached only through the catalog's /OpenAction and then the GoToR
    // action's /F.
    auto summary = actions::inspect({*doc, cat, pages, limits, vantle::InspectionNeed::Required});
    ASSERT_TRUE(summary.ok());
    const auto& s1 = summary.value();
    EXPECT_TRUE(s1.file_specs_missing_f_or_uf.empty());
    ASSERT_EQ(s1.file_specs_missing_or_empty_f_or_uf.size(), 1U);
    EXPECT_EQ(s1.file_specs_missing_or_empty_f_or_uf[0].description,
              "catalog /OpenAction /F embedded-file specification is missing or has an empty /F or /UF");
    ASSERT_EQ(s1.file_specs_with_embedded_files.size(), 1U);
    EXPECT_EQ(s1.file_specs_with_embedded_files[0].object_id, (PdfObjectId{3, 0}));
}

// ---- outlines

// An outline of `count` items in one /Next chain (objects 100, 101, …), each with `item_extra`.
std::string long_outline(int count, const std::string& item_extra) {
    PdfWriter w;
    w.object(1, "<< /Type /Catalog /Pages 2 0 R /Outlines 4 0 R >>");
    w.object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    w.object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>");
    w.object(4, "<< /Type /Outlines /First 100 0 R /Count " + std::to_string(count) + " >>");
    for (int i = 0; i < count; ++i) {
        const auto n = static_cast<std::uint32_t>(100 + i);
        std::string body = "<< " + item_extra;
        // The last item gets no /Next, which ends the chain.
        if (i + 1 < count) body += " /Next " + std::to_string(n + 1) + " 0 R";
        w.object(n, body + " >>");
    }
    return w.build();
}

// Siblings are no depth: a level of 100,000 bookmarks validates, each item's action is found,
// and the report shows the first one's label.
TEST(Outlines, AHundredThousandSiblingsInOneChain) {
    // Every item carries a direct JavaScript action.
    const auto report = report_for(long_outline(100000, "/A << /S /JavaScript /JS (x) >>"), k1b);
    const vantle::ValidationFailure* type = nullptr;
    // The loop keeps the last matching failure; its message still carries the first item's label
    // ("outline item", not "sibling") and has no object id.
    for (const auto& f : report.failures)
        if (f.rule_id == "PDFA1B-ACTION-TYPE-001") type = &f;
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type->message, "outline item /A has a missing or forbidden /S");
    EXPECT_EQ(type->object_id, std::nullopt);
}

// Wraps the entries in a direct dictionary object; the in-memory outlines nest these as their
// items.
pdf::ObjectPtr item(std::vector<std::pair<std::string, pdf::ObjectPtr>> entries) {
    pdf::Dictionary d;
    d.entries = std::move(entries);
    return pdf::make_dictionary(std::move(d));
}

// Its catalog is object 1, with /Outlines whose /First is object 10, so objects must supply 10
// onward before inspect runs. inspect appends the catalog on every call, so each Outline is
// inspected once, which is why the test copies wide into wide_again. doc is a member so the
// document outlives the call.
struct Outline {
    std::vector<std::pair<PdfObjectId, pdf::ObjectPtr>> objects;
    std::unique_ptr<pdf::Document> doc;
    vantle::PdfResult<actions::ActionSummary> inspect(const SafetyLimits& limits) {
        objects.push_back({{1, 0}, item({{"Outlines", item({{"First", pdf::make_reference({10, 0})}})}})});
        doc = pdf::Document::from_objects(objects, pdf::Dictionary{});
        // static, so the empty page list outlives the inspect input that refers to it.
        static const std::vector<pdf::PageEntry> kNoPages;
        const std::optional<pdf::Catalog> cat =
            pdf::Catalog{doc->object({1, 0})->as_dictionary(), doc->object_ptr({1, 0}), {1, 0}};
        return actions::inspect({*doc, cat, kNoPages, limits, vantle::InspectionNeed::Required});
    }
};

TEST(Outlines, LabelsOrderAndBounds) {
    // 10 ─ child 11 ─ child 12; 11's sibling 13; 10's sibling 14, whose /Next loops back to 10.
    Outline tree;
    auto r = [](std::uint32_t n) { return pdf::make_reference({n, 0}); };
    // Items 10 to 14 are each reached once. The walk reaches 10, its child 11, 11's child 12, 11's
    // sibling 13 and 10's sibling 14; 14's /Next back to 10 adds nothing, which gives the count of
    // 5.
    tree.objects = {{{10, 0}, item({{"First", r(11)}, {"Next", r(14)}})},
                    {{11, 0}, item({{"First", r(12)}, {"Next", r(13)}})},
                    {{12, 0}, item({})},
                    {{13, 0}, item({})},
                    {{14, 0}, item({{"Next", r(10)}})}};
    auto summary = tree.inspect(SafetyLimits{});
    ASSERT_TRUE(summary.ok());
    std::vector<std::string> labels;
    std::uint64_t count = 0;
    for (const auto& e : summary.value().outline_entries) {
        labels.push_back(e.description);
        count += e.repeats;
    }
    // The first two are written out; the rest are counted on the second.
    EXPECT_EQ(labels, (std::vector<std::string>{"outline item is an outline entry",
                                                "outline item child is an outline entry"}));
    EXPECT_EQ(count, 5U);

    Outline deep;
    // Items 10 to 40 nest 31 deep through /First, beyond the depth of 16, so the whole inspection
    // fails with ReferenceDepth rather than skipping the branch.
    for (std::uint32_t n = 10; n < 40; ++n) deep.objects.push_back({{n, 0}, item({{"First", r(n + 1)}})});
    deep.objects.push_back({{40, 0}, item({})});
    SafetyLimits shallow;
    shallow.max_reference_depth = 16;
    auto too_deep = deep.inspect(shallow);
    ASSERT_FALSE(too_deep.ok());
    EXPECT_EQ(too_deep.error().kind, vantle::PdfErrorKind::ReferenceDepth);

    Outline wide;
    // The same 31 items chained through /Next are siblings, so they add no depth.
    for (std::uint32_t n = 10; n < 40; ++n) wide.objects.push_back({{n, 0}, item({{"Next", r(n + 1)}})});
    wide.objects.push_back({{40, 0}, item({})});
    Outline wide_again;
    wide_again.objects = wide.objects;
    SafetyLimits few;
    few.max_reference_depth = 16;  // a chain longer than the depth is fine
    EXPECT_TRUE(wide.inspect(few).ok());
    // The 31 items exceed 20 objects, so the second run ends with TooManyObjects.
    few.max_object_count = 20;
    auto too_many = wide_again.inspect(few);
    ASSERT_FALSE(too_many.ok());
    EXPECT_EQ(too_many.error().kind, vantle::PdfErrorKind::TooManyObjects);
}

// Each of 100,000 siblings has a forbidden action: every one is counted, two labels are written.
TEST(Outlines, LongChainsKeepTwoLabelsPerList) {
    Outline chain;
    const std::uint32_t count = 100000;
    for (std::uint32_t n = 10; n < 10 + count; ++n) {
        // Each item's action is a direct /Launch, forbidden in every case, so every item fails.
        std::vector<std::pair<std::string, pdf::ObjectPtr>> entries{{"A", item({{"S", pdf::make_name("Launch")}})}};
        if (n + 1 < 10 + count) entries.push_back({"Next", pdf::make_reference({n + 1, 0})});
        chain.objects.push_back({{n, 0}, item(std::move(entries))});
    }
    auto summary = chain.inspect(SafetyLimits{});
    ASSERT_TRUE(summary.ok());
    // Both lists hold exactly two entries, yet failed_check_count adds up to all 100,000 checks.
    for (const vantle::RuleFailures* list : {&summary.value().outline_entries, &summary.value().invalid_action_types}) {
        ASSERT_EQ(list->size(), 2U);
        EXPECT_EQ(vantle::failed_check_count(*list), count);
    }
    // The second entry takes the sibling label, since every item after the first is reached
    // through /Next.
    EXPECT_EQ(summary.value().invalid_action_types[1].description,
              "outline item sibling /A has a missing or forbidden /S");
}

}  // namespace
