/*
 * Tests the graphics-state, halftone, transparency and rendering-intent checks by building small
 * PDFs in memory with PdfWriter and checking the findings. Most tests validate each document under
 * PDF/A-1b and PDF/A-2b and compare the rows of this family. page_with writes the one-page
 * skeleton (objects 1 to 4), and each test adds its own objects from 5 up. graphics_failures
 * reduces a report to this family's rules, keyed by local id, and rules_text prints them when an
 * expectation fails. Tests that count entries or check their objects use inspect instead, which
 * runs load, catalog, page collection, content execution and graphics::inspect in that order, each
 * feeding the next.
 */
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "common/pdf_writer.hpp"
#include "common/validate.hpp"
#include "vantle/content/executor.hpp"
#include "vantle/core/failure.hpp"
#include "vantle/graphics/inspect.hpp"
#include "vantle/pdf/resolve.hpp"
#include "vantle/vantle.hpp"

namespace {

using vantle::PdfObjectId;
using vantle::SafetyLimits;
using vantle::ValidationProfile;
using vantle::test::PdfWriter;
using vantle::test::local_rule_id;
using vantle::test::report_for;
namespace pdf = vantle::pdf;
namespace graphics = vantle::graphics;

// The two profiles the rule rows are compared under; the tables below show the same entries giving
// different findings in each.
constexpr ValidationProfile kA1 = ValidationProfile::PdfA1b;
constexpr ValidationProfile kA2 = ValidationProfile::PdfA2b;

// Builds a 128-byte ICC header that is zero apart from the bytes set here; in the ICC header
// layout, offsets 12 and 16 hold the device class and colour space signatures, so this one
// declares an RGB monitor profile.
std::string icc_rgb_profile() {
    std::string p(128, '\0');
    p[8] = 2;
    p.replace(12, 4, "mntr");
    p.replace(16, 4, "RGB ");
    return p;
}

// One page (3) drawing content (4) with the given /Resources entries (inside << >>); object 5 and
// up are the test's own.
PdfWriter page_with(const std::string& resources, const std::string& content,
                    const std::string& page_extra = "") {
    PdfWriter w;
    w.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    w.object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    // resources goes between << and >>, so an empty string gives an empty /Resources dictionary;
    // page_extra is spliced into the page dictionary after it, for example a /Group or /Annots
    // entry.
    w.object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] /Contents 4 0 R /Resources << " + resources +
                    " >> " + page_extra + " >>");
    // The content stream has no extra dictionary entries; its data is the operator text as given.
    w.stream(4, "", content);
    return w;
}

// The catalog gets a PDF/A output intent whose destination profile is RGB (object 20).
void add_output_intent(PdfWriter& w) {
    // Object 1 is written again with the same /Pages link as in page_with, now with an output
    // intent list, so call this after page_with.
    w.object(1, "<< /Type /Catalog /Pages 2 0 R /OutputIntents [<< /Type /OutputIntent /S /GTS_PDFA1 "
                "/DestOutputProfile 20 0 R >>] >>");
    // /N 3 matches the three components of the RGB colour space in the header.
    w.stream(20, "/N 3", icc_rgb_profile());
}

// The rules of this family in a report, by their local name without the profile prefix
// ("EXTGSTATE-TR-001"), with message and object.
struct Seen {
    std::string message;
    // Empty when the failure names no single object, for example the aggregated /HTP finding
    // below.
    std::optional<PdfObjectId> object;
};

// Only ids in kOurs are kept, so failures from other families never disturb the exact map
// comparisons in the tests; if one rule fails more than once, the later failure overwrites the
// earlier one in the map.
std::map<std::string, Seen> graphics_failures(const vantle::ValidationReport& r) {
    static const std::set<std::string> kOurs = {
        "EXTGSTATE-TR-001",        "EXTGSTATE-TR2-001",          "RENDERING-INTENT-001",
        "EXTGSTATE-SMASK-001",     "XOBJECT-SMASK-001",          "TRANSPARENCY-GROUP-001",
        "EXTGSTATE-BLEND-MODE-001", "EXTGSTATE-STROKE-ALPHA-001", "EXTGSTATE-FILL-ALPHA-001",
        "TRANSPARENCY-GROUP-CS-001", "EXTGSTATE-HTP-001",         "HALFTONE-TYPE-001",
        "HALFTONE-NAME-001",       "ICCBased-CMYK-OVERPRINT-001", "CONTENT-RESOURCES-001",
        "HALFTONE-TRANSFER-FUNCTION-001",
    };
    std::map<std::string, Seen> out;
    for (const auto& f : r.failures) {
        const std::string local = local_rule_id(f.rule_id);
        if (kOurs.count(local)) out[local] = Seen{f.message, f.object_id};
    }
    return out;
}

// One line per finding, in id order, appended to gtest's failure output.
std::string rules_text(const std::map<std::string, Seen>& found) {
    std::string s;
    for (const auto& [id, seen] : found) s += id + ": " + seen.message + "\n";
    return s;
}

// The content walk and the graphics inspection on a document, for the tests that look at the
// summary's lists (how many findings, their objects).
struct Inspected {
    // Owned here so the loaded document lives as long as the test holds the result.
    std::unique_ptr<pdf::Document> document;
    // Starts as an empty summary; inspect replaces it with the result of graphics::inspect.
    vantle::PdfResult<graphics::GraphicsSummary> summary = graphics::GraphicsSummary{};
};

// Each stage is checked with EXPECT rather than ASSERT because gtest's ASSERT macros only work in
// functions returning void; the same limits go to every stage.
Inspected inspect(const std::string& bytes, const SafetyLimits& limits = {}) {
    Inspected out;
    auto loaded = pdf::Document::load(bytes, pdf::LoadOptions{});
    EXPECT_TRUE(loaded.ok());
    out.document = std::move(loaded).value();
    auto catalog = pdf::resolve_catalog(*out.document, limits);
    EXPECT_TRUE(catalog.ok() && catalog.value());
    auto pages = pdf::collect_pages(*out.document, *catalog.value(), limits);
    EXPECT_TRUE(pages.ok());
    // The trailing {} passes default execution options.
    auto content = vantle::content::execute_content(*out.document, pages.value(), limits, {});
    EXPECT_TRUE(content.ok());
    out.summary = graphics::inspect({*out.document, content.value(), pages.value(), limits});
    return out;
}

// Each graphics-state key on its own: a page applies one indirect ExtGState (5 0) and fills.
TEST(Graphics, EachExtGStateKeyByProfile) {
    // Each row gives the entries of ExtGState 5 and the exact findings expected per profile; an
    // empty map means this family reports nothing.
    struct Case {
        const char* entries;
        std::map<std::string, std::string> a1;  // local rule id -> message, PDF/A-1b
        std::map<std::string, std::string> a2;  // same, PDF/A-2b
    };
    const std::string group_cs = "page contains transparency without a /Group /CS blending colour space";
    // Worked rows: /CA 1.5 fails the PDF/A-1 alpha check but makes no page transparent under
    // PDF/A-2; a name such as /Half or an array /BM yields nothing; /Foo as a blend mode fails
    // both profiles with different messages; /RI and /Intent are both read as the intent, and a
    // row with both is clean when /RI is allowed.
    const Case cases[] = {
        // Close enough to 1 for the alpha rows, yet below 1: the walk counts the page as transparent.
        {"/CA 0.9999995", {}, {{"TRANSPARENCY-GROUP-CS-001", group_cs}}},
        {"/CA 1 /ca 1.0", {}, {}},
        {"/CA 0.999",
         {{"EXTGSTATE-STROKE-ALPHA-001", "used ExtGState dictionary has stroke alpha 0.999 instead of 1"}},
         {{"TRANSPARENCY-GROUP-CS-001", group_cs}}},
        {"/ca 0", {{"EXTGSTATE-FILL-ALPHA-001", "used ExtGState dictionary has fill alpha 0 instead of 1"}},
         {{"TRANSPARENCY-GROUP-CS-001", group_cs}}},
        {"/CA 1.5", {{"EXTGSTATE-STROKE-ALPHA-001", "used ExtGState dictionary has stroke alpha 1.5 instead of 1"}},
         {}},
        {"/CA /Half", {}, {}},
        {"/BM /Multiply",
         {{"EXTGSTATE-BLEND-MODE-001", "used ExtGState dictionary has /BM /Multiply outside PDF/A-1's allowed set"}},
         {{"TRANSPARENCY-GROUP-CS-001", group_cs}}},
        {"/BM /Foo",
         {{"EXTGSTATE-BLEND-MODE-001", "used ExtGState dictionary has /BM /Foo outside PDF/A-1's allowed set"}},
         {{"EXTGSTATE-BLEND-MODE-001", "used ExtGState dictionary has unsupported blend mode /Foo"},
          {"TRANSPARENCY-GROUP-CS-001", group_cs}}},
        {"/BM /Compatible", {}, {}},
        {"/BM [/Foo /Multiply]", {}, {}},
        {"/TR /Identity", {{"EXTGSTATE-TR-001", "used ExtGState dictionary contains /TR"}},
         {{"EXTGSTATE-TR-001", "used ExtGState dictionary contains /TR"}}},
        {"/TR null", {}, {}},
        {"/TR2 /Default", {}, {}},
        {"/TR2 << /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1 >>",
         {{"EXTGSTATE-TR2-001", "used ExtGState dictionary has /TR2 other than /Default"}},
         {{"EXTGSTATE-TR2-001", "used ExtGState dictionary has /TR2 other than /Default"}}},
        {"/SMask /None", {}, {}},
        {"/SMask << /Type /Mask /S /Luminosity /G 6 0 R >>",
         {{"EXTGSTATE-SMASK-001", "used ExtGState dictionary has /SMask other than /None"}},
         {{"TRANSPARENCY-GROUP-CS-001", group_cs}}},
        {"/RI /Foo", {{"RENDERING-INTENT-001", "used ExtGState uses rendering intent /Foo"}},
         {{"RENDERING-INTENT-001", "used ExtGState uses rendering intent /Foo"}}},
        {"/Intent /Bar", {{"RENDERING-INTENT-001", "used ExtGState uses rendering intent /Bar"}},
         {{"RENDERING-INTENT-001", "used ExtGState uses rendering intent /Bar"}}},
        {"/RI /Perceptual /Intent /Bar", {}, {}},
        {"/HTP [1 2]", {}, {{"EXTGSTATE-HTP-001", "a used ExtGState dictionary contains /HTP"}}},
        {"/HT << /HalftoneType 6 /HalftoneName (screen) >>", {},
         {{"HALFTONE-TYPE-001", "a halftone dictionary has /HalftoneType 6 instead of 1 or 5"},
          {"HALFTONE-NAME-001", "a halftone dictionary contains /HalftoneName"}}},
        {"/HT << /HalftoneType 1 /Frequency 60 /Angle 45 /SpotFunction /Round /TransferFunction /Identity >>", {},
         {{"HALFTONE-TRANSFER-FUNCTION-001", "a root halftone has an invalid /TransferFunction entry"}}},
        {"/HT /Default", {}, {}},
    };
    // Every row gets a fresh document in which the page's /G0 points at object 5 and the content
    // applies it once and then fills.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entries);
        PdfWriter w = page_with("/ExtGState << /G0 5 0 R >>", "/G0 gs 0 0 1 1 re f");
        w.object(5, std::string("<< /Type /ExtGState ") + c.entries + " >>");
        // Form 6 is the target of /G 6 0 R in the soft mask row; it is written in every row so
        // that reference always resolves.
        w.stream(6, "/Type /XObject /Subtype /Form /BBox [0 0 1 1] /Group << /S /Transparency /CS /DeviceGray >>",
                 "");
        const std::string bytes = w.build();
        // Both profiles are validated from the same bytes; each pair holds the profile and a
        // pointer to the row's expected map for it.
        for (auto [profile, expected] : {std::pair{kA1, &c.a1}, std::pair{kA2, &c.a2}}) {
            SCOPED_TRACE(vantle::short_code(profile));
            const auto found = graphics_failures(report_for(bytes, profile));
            std::map<std::string, std::string> messages;
            // Only messages are compared here; the object of each finding is checked in the loop
            // below.
            for (const auto& [id, seen] : found) messages[id] = seen.message;
            EXPECT_EQ(messages, *expected) << rules_text(found);
            // Findings on a graphics state name it; the page's missing blending space names the page,
            // and /HTP is found twice (used, and as a dictionary of the file), so it keeps no object.
            for (const auto& [id, seen] : found) {
                if (id == "TRANSPARENCY-GROUP-CS-001" || id == "EXTGSTATE-HTP-001") continue;
                EXPECT_EQ(seen.object, (PdfObjectId{5, 0})) << id;
            }
        }
    }
}

// A graphics state used on many pages through one object is one finding; a direct one in each
// page's resources is one per page.
TEST(Graphics, GraphicsStateExaminedOncePerKey) {
    // Twenty pages each name /G0, the shared indirect object 5, and /G1, a direct dictionary
    // inside that page's own resources; each content stream applies /G0 twice.
    PdfWriter w;
    std::string kids;
    for (int i = 0; i < 20; ++i) {
        // Page objects are 10, 12, ..., 48 and their content streams 11, 13, ..., 49, so none
        // collide with objects 1, 2 or 5.
        const int page = 10 + 2 * i;
        kids += std::to_string(page) + " 0 R ";
        w.object(page, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 1 1] /Contents " + std::to_string(page + 1) +
                           " 0 R /Resources << /ExtGState << /G0 5 0 R /G1 << /TR /Identity >> >> >> >>");
        w.stream(page + 1, "", "/G0 gs /G1 gs /G0 gs 0 0 1 1 re f");
    }
    w.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    w.object(2, "<< /Type /Pages /Kids [" + kids + "] /Count 20 >>");
    w.object(5, "<< /TR2 /Identity >>");
    const Inspected got = inspect(w.build());
    ASSERT_TRUE(got.summary.ok());
    const graphics::GraphicsSummary& s = got.summary.value();
    // One /TR2 entry despite 20 pages and 40 uses of /G0: the shared object is examined once.
    ASSERT_EQ(s.transfer_functions_2.size(), 1u);
    EXPECT_EQ(s.transfer_functions_2[0].object_id, (PdfObjectId{5, 0}));
    // Twenty /TR entries, one per page, because each page holds its own direct /G1 dictionary,
    // which has no object id to carry.
    ASSERT_EQ(s.transfer_functions.size(), 20u);
    EXPECT_FALSE(s.transfer_functions[0].object_id);
}

// Process colorants take no transfer function of their own, spot colorants need one, Default is free.
TEST(Graphics, TypeFiveHalftoneComponents) {
    PdfWriter w = page_with("/ExtGState << /G0 5 0 R >>", "/G0 gs 0 0 1 1 re f");
    w.object(5, "<< /HT 6 0 R >>");
    const std::string screen = "/HalftoneType 1 /Frequency 60 /Angle 0 /SpotFunction /Round";
    // Cyan is a process colorant with its own /TransferFunction (a failure), Magenta has none
    // (fine), Spot1 lacks one (a failure), and Spot2 and Default have one (fine), so two checks
    // fail.
    w.object(6, "<< /Type /Halftone /HalftoneType 5 /Cyan << " + screen + " /TransferFunction /Identity >> /Magenta << " +
                    screen + " >> /Spot1 << " + screen + " >> /Spot2 << " + screen +
                    " /TransferFunction /Identity >> /Default << " + screen + " /TransferFunction /Identity >> >>");
    const std::string bytes = w.build();
    const Inspected got = inspect(bytes);
    ASSERT_TRUE(got.summary.ok());
    const auto& list = got.summary.value().halftone_transfer_functions;
    ASSERT_FALSE(list.empty());
    EXPECT_EQ(list[0].description, "a /Cyan halftone has an invalid /TransferFunction entry");
    // failed_check_count counts failed checks, which in the bounded test below can exceed the
    // number of entries in the list.
    EXPECT_EQ(vantle::failed_check_count(list), 2u);
    // Findings name graphics state 5, the one that put the halftone in use, not halftone 6.
    for (const auto& f : list) EXPECT_EQ(f.object_id, (PdfObjectId{5, 0}));
    // The type 5 halftone itself is a halftone dictionary of an allowed type: no type finding.
    EXPECT_TRUE(got.summary.value().halftone_types.empty());

    const auto a2 = graphics_failures(report_for(bytes, kA2));
    ASSERT_TRUE(a2.count("HALFTONE-TRANSFER-FUNCTION-001")) << rules_text(a2);
    // PDF/A-1b reports none of these halftone rows.
    EXPECT_TRUE(graphics_failures(report_for(bytes, kA1)).empty());
}

// Many graphics states naming one large type 5 halftone: it is examined once, each use adds a
// bounded number of entries, and the failed checks still count every component of every use.
TEST(Graphics, ManyGraphicsStatesNamingOneHalftoneStayBounded) {
    // 1500 graphics states, objects 100 to 1599, all name halftone 6 and soft mask 7; the halftone
    // has 1500 spot components, none with a transfer function.
    constexpr int kStates = 1500, kComponents = 1500;
    std::string states, content, components;
    PdfWriter w;
    for (int i = 0; i < kStates; ++i) {
        states += "/G" + std::to_string(i) + " " + std::to_string(100 + i) + " 0 R ";
        content += "/G" + std::to_string(i) + " gs ";
        w.object(100 + i, "<< /HT 6 0 R /SMask 7 0 R >>");
    }
    // Components are named /Spot0 to /Spot1499, each a type 1 halftone with no /TransferFunction,
    // so each one fails on each use.
    for (int i = 0; i < kComponents; ++i) components += "/Spot" + std::to_string(i) + " << /HalftoneType 1 >> ";
    w.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    w.object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    w.object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 1 1] /Contents 4 0 R /Resources << /ExtGState << " +
                    states + " >> >> >>");
    w.stream(4, "", content + "0 0 1 1 re f");
    w.object(6, "<< /HalftoneType 5 " + components + " >>");
    w.object(7, "<< /Type /Mask /S /Luminosity /G 8 0 R >>");
    w.stream(8, "/Type /XObject /Subtype /Form /BBox [0 0 1 1]", "");
    const Inspected got = inspect(w.build());
    ASSERT_TRUE(got.summary.ok());
    const auto& list = got.summary.value().halftone_transfer_functions;
    // The list holds at most two entries per state, 3000 here, while the failed count below is
    // 1500 times 1500, 2,250,000 checks.
    EXPECT_LE(list.size(), 2u * kStates);
    EXPECT_EQ(vantle::failed_check_count(list), std::uint64_t{kStates} * kComponents);
    EXPECT_EQ(list[0].description, "a /Spot0 halftone has an invalid /TransferFunction entry");
    // Soft masks are recorded per state, not per shared mask: 1500 entries for the one mask object
    // 7.
    EXPECT_EQ(got.summary.value().extgstate_soft_masks.size(), std::size_t{kStates});
}

// A deep chain of transparency groups, the top one drawn again and again: one finding per form.
TEST(Graphics, DeepGroupChainDrawnRepeatedly) {
    // Forms 100 to 139 form a chain: each has a transparency group and draws the next through its
    // own /F, and the last one fills; the page draws form 100 two hundred times.
    constexpr int kDepth = 40, kDraws = 200;
    std::string page_content;
    for (int i = 0; i < kDraws; ++i) page_content += "/F Do ";
    PdfWriter w = page_with("/XObject << /F 100 0 R >>", page_content);
    for (int i = 0; i < kDepth; ++i) {
        // The last form has empty resources and fills a rectangle instead of drawing further.
        const bool last = i + 1 == kDepth;
        w.stream(100 + i,
                 "/Type /XObject /Subtype /Form /BBox [0 0 1 1] /Group << /S /Transparency >> /Resources << " +
                     (last ? std::string() : "/XObject << /F " + std::to_string(101 + i) + " 0 R >>") + " >>",
                 last ? "0 0 1 1 re f" : "/F Do");
    }
    const Inspected got = inspect(w.build());
    ASSERT_TRUE(got.summary.ok());
    const auto& groups = got.summary.value().transparency_groups;
    // Forty findings, one per form, however many times the chain is drawn.
    ASSERT_EQ(groups.size(), std::size_t{kDepth});
    EXPECT_EQ(groups.front().object_id, (PdfObjectId{100, 0}));
    // The page has no group of its own, so it is once reported as transparent without a blending
    // space.
    EXPECT_EQ(got.summary.value().pages_with_transparency_missing_cs.size(), 1u);
}

// A painted image with a soft mask makes the page transparent: PDF/A-1 forbids the mask, PDF/A-2
// wants a blending space unless the output intent provides one.
TEST(Graphics, SoftMaskedImageAndBlendingSpace) {
    // a2_missing_cs is whether PDF/A-2 should report the page's missing blending colour space.
    struct Case {
        const char* name;
        bool output_intent;
        const char* page_group;
        bool a2_missing_cs;
    };
    const Case cases[] = {
        {"no intent, no group", false, "", true},
        {"output intent", true, "", false},
        {"group with /CS", false, "/Group << /S /Transparency /CS /DeviceRGB >>", false},
        {"group without /CS", false, "/Group << /S /Transparency >>", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PdfWriter w = page_with("/XObject << /Im0 5 0 R >>", "/Im0 Do", c.page_group);
        if (c.output_intent) add_output_intent(w);
        // Image 5 has a soft mask, image 6; painting image 5 is what makes the page transparent.
        w.stream(5, "/Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8 "
                    "/SMask 6 0 R",
                 "x");
        w.stream(6, "/Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8",
                 "y");
        const std::string bytes = w.build();
        const auto a2 = graphics_failures(report_for(bytes, kA2));
        EXPECT_EQ(a2.count("TRANSPARENCY-GROUP-CS-001"), c.a2_missing_cs ? 1u : 0u) << rules_text(a2);
        if (c.a2_missing_cs) {
            // The missing blending space is reported on the page, object 3.
            EXPECT_EQ(a2.at("TRANSPARENCY-GROUP-CS-001").object, (PdfObjectId{3, 0}));
        }
        const auto a1 = graphics_failures(report_for(bytes, kA1));
        ASSERT_TRUE(a1.count("XOBJECT-SMASK-001")) << rules_text(a1);
        EXPECT_EQ(a1.at("XOBJECT-SMASK-001").message, "invoked XObject dictionary contains /SMask");
        EXPECT_EQ(a1.at("XOBJECT-SMASK-001").object, (PdfObjectId{5, 0}));
        // A page group of either form is a PDF/A-1 transparency group finding; with no group there
        // is none.
        EXPECT_EQ(a1.count("TRANSPARENCY-GROUP-001"), std::string(c.page_group).empty() ? 0u : 1u);
    }
}

TEST(Graphics, TransparencyGroupsOfFormsAppearancesAndPages) {
    // A form drawn by the page.
    PdfWriter w = page_with("/XObject << /Fm0 5 0 R >>", "/Fm0 Do");
    w.stream(5, "/Type /XObject /Subtype /Form /BBox [0 0 1 1] /Group << /S /Transparency >>", "");
    auto a1 = graphics_failures(report_for(w.build(), kA1));
    ASSERT_TRUE(a1.count("TRANSPARENCY-GROUP-001")) << rules_text(a1);
    EXPECT_EQ(a1.at("TRANSPARENCY-GROUP-001").message, "invoked Form contains a transparency group");
    EXPECT_EQ(a1.at("TRANSPARENCY-GROUP-001").object, (PdfObjectId{5, 0}));

    // An appearance stream counts as a form whatever its /Subtype says; a non-transparency group
    // is no finding.
    PdfWriter a = page_with("", "", "/Annots [6 0 R]");
    // The annotation has a normal appearance 7 and a down appearance 8.
    a.object(6, "<< /Type /Annot /Subtype /Square /Rect [0 0 1 1] /F 4 /AP << /N 7 0 R /D 8 0 R >> >>");
    // Appearance 7 has no /Subtype at all yet is still treated as a form with a transparency
    // group.
    a.stream(7, "/BBox [0 0 1 1] /Group << /S /Transparency >>", "");
    // Appearance 8 is a form whose group has /S /Knockout, not /Transparency, so it gives no
    // finding.
    a.stream(8, "/Subtype /Form /BBox [0 0 1 1] /Group << /S /Knockout >>", "");
    const Inspected got = inspect(a.build());
    ASSERT_TRUE(got.summary.ok());
    const auto& groups = got.summary.value().transparency_groups;
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0].description, "invoked Form contains a transparency group");
    EXPECT_EQ(groups[0].object_id, (PdfObjectId{7, 0}));

    // The page's own group.
    PdfWriter p = page_with("", "", "/Group << /S /Transparency /CS /DeviceRGB >>");
    a1 = graphics_failures(report_for(p.build(), kA1));
    ASSERT_TRUE(a1.count("TRANSPARENCY-GROUP-001")) << rules_text(a1);
    EXPECT_EQ(a1.at("TRANSPARENCY-GROUP-001").message, "page contains a transparency group");
    EXPECT_EQ(a1.at("TRANSPARENCY-GROUP-001").object, (PdfObjectId{3, 0}));
    // The page group names /CS, so PDF/A-2 has a blending space and no missing-space finding.
    EXPECT_FALSE(graphics_failures(report_for(p.build(), kA2)).count("TRANSPARENCY-GROUP-CS-001"));
}

TEST(Graphics, RenderingIntentsOfContentAndImages) {
    // The content sets /Foo, draws two images and then sets /Baz.
    PdfWriter w = page_with("/XObject << /Im0 5 0 R /Im1 6 0 R >>", "/Foo ri /Im0 Do /Im1 Do /Baz ri");
    const std::string image = "/Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray "
                              "/BitsPerComponent 8";
    w.stream(5, image + " /Intent /Bar", "x");
    // /Saturation on the second image gives no finding, so only image 5 appears.
    w.stream(6, image + " /Intent /Saturation", "x");
    const Inspected got = inspect(w.build());
    ASSERT_TRUE(got.summary.ok());
    std::vector<std::string> texts;
    // Content intents come out sorted by name, /Baz before /Foo, not in the order the content sets
    // them.
    for (const auto& f : got.summary.value().rendering_intents) texts.push_back(f.description);
    // The walk's intents in intent order come first, then the images.
    EXPECT_EQ(texts, (std::vector<std::string>{"content in page 1 uses rendering intent /Baz",
                                               "content in page 1 uses rendering intent /Foo",
                                               "invoked image uses rendering intent /Bar"}));
    EXPECT_EQ(got.summary.value().rendering_intents[2].object_id, (PdfObjectId{5, 0}));
}

// Halftone keys are forbidden in every dictionary, used or not.
TEST(Graphics, UnusedDictionariesWithHalftoneKeys) {
    // The page draws nothing and has no resources, so objects 5 and 6 are not in use.
    PdfWriter w = page_with("", "");
    w.object(5, "<< /Type /ExtGState /HTP [1 2] >>");
    // Type 3 is neither 1 nor 5, and the dictionary also has /HalftoneName and a
    // /TransferFunction.
    w.object(6, "<< /Type /Halftone /HalftoneType 3 /HalftoneName (x) /TransferFunction /Identity >>");
    const std::string bytes = w.build();
    const auto a2 = graphics_failures(report_for(bytes, kA2));
    ASSERT_TRUE(a2.count("EXTGSTATE-HTP-001")) << rules_text(a2);
    EXPECT_EQ(a2.at("EXTGSTATE-HTP-001").message, "an ExtGState dictionary contains /HTP");
    EXPECT_EQ(a2.at("EXTGSTATE-HTP-001").object, (PdfObjectId{5, 0}));
    ASSERT_TRUE(a2.count("HALFTONE-TYPE-001"));
    EXPECT_EQ(a2.at("HALFTONE-TYPE-001").message, "a halftone dictionary has /HalftoneType 3 instead of 1 or 5");
    EXPECT_TRUE(a2.count("HALFTONE-NAME-001"));
    // Transfer functions are examined only on halftones in use.
    EXPECT_FALSE(a2.count("HALFTONE-TRANSFER-FUNCTION-001"));
    // None of these halftone rows apply under PDF/A-1b.
    EXPECT_TRUE(graphics_failures(report_for(bytes, kA1)).empty());
}

// The walk's own overprint and inherited-resource findings are reported by this family's rows.
TEST(Graphics, OverprintAndInheritedResourcesRows) {
    PdfWriter w;
    w.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    // The resources sit on the page tree node 2; page 3 has no /Resources, so everything its
    // content names is inherited.
    w.object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 /Resources << /ExtGState << /OP 5 0 R >> "
                "/ColorSpace << /CS0 [/ICCBased 6 0 R] >> >> >>");
    w.object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 1 1] /Contents 4 0 R >>");
    w.stream(4, "", "/CS0 cs /OP gs 0 0 1 1 re f");
    // Overprinting enabled for fill with overprint mode 1, which the finding below pairs with the
    // CMYK ICC space.
    w.object(5, "<< /op true /OPM 1 >>");
    // Same header as icc_rgb_profile, but with the printer class and CMYK colour space signatures;
    // /N 4 below matches the four components.
    std::string cmyk(128, '\0');
    cmyk[8] = 2;
    cmyk.replace(12, 4, "prtr");
    cmyk.replace(16, 4, "CMYK");
    w.stream(6, "/N 4", cmyk);
    const std::string bytes = w.build();
    const auto a2 = graphics_failures(report_for(bytes, kA2));
    ASSERT_TRUE(a2.count("ICCBased-CMYK-OVERPRINT-001")) << rules_text(a2);
    EXPECT_EQ(a2.at("ICCBased-CMYK-OVERPRINT-001").message,
              "page 1 paints ICCBased CMYK with overprint mode 1 and enabled overprinting");
    ASSERT_TRUE(a2.count("CONTENT-RESOURCES-001"));
    // Inherited names are listed in sorted order, CS0 then OP.
    EXPECT_EQ(a2.at("CONTENT-RESOURCES-001").message, "page 1 refers to resources inherited from its page: CS0, OP");
    const auto a1 = graphics_failures(report_for(bytes, kA1));
    // Neither row is reported under PDF/A-1b.
    EXPECT_FALSE(a1.count("ICCBased-CMYK-OVERPRINT-001"));
    EXPECT_FALSE(a1.count("CONTENT-RESOURCES-001"));
}

TEST(Graphics, AlphaText) {
    // Each value and the text alpha_text gives: no trailing zeros, no exponent, and a minus sign
    // kept, so 0.999 prints as 0.999 and 2 as 2.
    const std::pair<double, const char*> cases[] = {
        {0.999, "0.999"}, {0.5, "0.5"}, {0, "0"}, {2, "2"}, {0.1, "0.1"}, {-0.25, "-0.25"},
    };
    for (const auto& [value, text] : cases) EXPECT_EQ(graphics::alpha_text(value), text) << value;
}

// A reference chain deeper than the limit under a graphics state's key ends the run with the
// depth error instead of running on.
TEST(Graphics, DeepReferenceChainEndsWithDepthError) {
    PdfWriter w = page_with("/ExtGState << /G0 5 0 R >>", "/G0 gs");
    w.object(5, "<< /TR 100 0 R >>");
    // Objects 100 to 139 each hold only a reference to the next, so /TR reaches /Identity in 140
    // after 41 indirections, past the limit of 16.
    for (int i = 0; i < 40; ++i) w.object(100 + i, std::to_string(101 + i) + " 0 R");
    w.object(140, "/Identity");
    SafetyLimits limits;
    limits.max_reference_depth = 16;
    vantle::ValidationOptions options;
    options.profile = kA2;
    options.limits = limits;
    auto report = vantle::validate_pdf_bytes(w.build(), options);
    // The run ends with an error instead of a report, and the error text names the limit of 16.
    ASSERT_FALSE(report.ok());
    EXPECT_NE(report.error().to_string().find("16"), std::string::npos) << report.error().to_string();
}

}  // namespace
