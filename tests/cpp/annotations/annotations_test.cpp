/*
 * Exercises annotation validation: the PDF/A rules on subtype, flags, opacity, colour and
 * appearance dictionaries, the PDF/UA tagging and description rules, and the parent-tree index
 * that maps /StructParent keys to structure elements. Whole-document cases go through annotated or
 * tagged into report_for and keep only the failures whose rule ids match a family. The parent-tree
 * cases build objects in memory with Tree and query annotations::ParentTreeIndex::find directly.
 * Those cases fix the index's rules: kids are searched in order and the first entry wins,
 * unreadable branches are skipped and counted, and going past max_object_count ends the run.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "common/pdf_writer.hpp"
#include "common/validate.hpp"
#include "vantle/annotations/inspect.hpp"
#include "vantle/annotations/lookup.hpp"
#include "vantle/vantle.hpp"

namespace {

using vantle::PdfObjectId;
using vantle::PdfResult;
using vantle::SafetyLimits;
using vantle::ValidationProfile;
using vantle::test::PdfWriter;
using vantle::test::find_failure;
using vantle::test::report_for;
namespace pdf = vantle::pdf;
namespace annotations = vantle::annotations;

constexpr auto k1b = ValidationProfile::PdfA1b;
constexpr auto k2b = ValidationProfile::PdfA2b;
constexpr auto kUa = ValidationProfile::PdfUa1;

// One page (3) with the annotations given as objects 10, 11, …; object 5 is an appearance stream.
// `catalog_extra` and `page_extra` go inside the catalog and page dictionaries.
PdfWriter annotated(const std::vector<std::string>& annots, const std::string& catalog_extra = "",
                    const std::string& page_extra = "") {
    // The annotations get objects 10, 11, … and are listed in /Annots in the order given, so the
    // first one is reported as "annotation 0 on page 1".
    PdfWriter w;
    w.object(1, "<< /Type /Catalog /Pages 2 0 R " + catalog_extra + " >>");
    w.object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    std::string refs;
    for (std::size_t i = 0; i < annots.size(); ++i) {
        const auto n = static_cast<std::uint32_t>(10 + i);
        w.object(n, annots[i]);
        refs += std::to_string(n) + " 0 R ";
    }
    // The page is written after the loop because /Annots needs the references collected there.
    w.object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Annots [" + refs + "] " + page_extra + " >>");
    w.stream(5, "/Type /XObject /Subtype /Form /BBox [0 0 10 10]", "");
    // Returns the writer rather than built bytes, so callers can add objects (an output-intent
    // profile, structure elements) or write the catalog again before build.
    return w;
}

// Annotation dictionaries and the PDF/A rules they fail (local ids, after the profile's renaming).
TEST(AnnotationRows, SubtypesFlagsOpacityAndAppearancesByProfile) {
    // Most cases include a normal appearance stream, so a single other rule is the one under test.
    const std::string ap = " /AP << /N 5 0 R >>";
    struct Case {
        const char* what;
        std::string annotation;
        ValidationProfile profile;
        std::vector<std::string> fails;
    };
    // /F is the annotation flag bit set from the PDF standard: Hidden 2, Print 4, NoZoom 8,
    // NoRotate 16, NoView 32, ToggleNoView 256. So 260 (Print+ToggleNoView) passes 1b but fails
    // 2b, 28 (Print+NoZoom+NoRotate) passes, 6 (Print+Hidden) fails both, and 36 (Print+NoView)
    // fails 2b. A zero-area /Rect needs no /AP, but [0 0 0 10], with width 0 and height 10, does.
    // A /CA of 0.9999999 passes 1b, 0.5 fails it, and a string /CA raises nothing.
    const Case cases[] = {
        {"printable square", "<< /Subtype /Square /Rect [0 0 10 10] /F 4" + ap + " >>", k1b, {}},
        {"print and ToggleNoView 1b", "<< /Subtype /Square /Rect [0 0 10 10] /F 260" + ap + " >>", k1b, {}},
        {"print and ToggleNoView 2b", "<< /Subtype /Square /Rect [0 0 10 10] /F 260" + ap + " >>", k2b,
         {"PDFA2B-ANNOTATION-FLAGS-001"}},
        {"print, no zoom, no rotate", "<< /Subtype /Square /Rect [0 0 10 10] /F 28" + ap + " >>", k2b, {}},
        {"hidden", "<< /Subtype /Square /Rect [0 0 10 10] /F 6" + ap + " >>", k1b, {"PDFA1B-ANNOTATION-FLAGS-001"}},
        {"hidden 2b", "<< /Subtype /Square /Rect [0 0 10 10] /F 6" + ap + " >>", k2b, {"PDFA2B-ANNOTATION-FLAGS-001"}},
        {"no view", "<< /Subtype /Square /Rect [0 0 10 10] /F 36" + ap + " >>", k2b, {"PDFA2B-ANNOTATION-FLAGS-001"}},
        {"popup without /F", "<< /Subtype /Popup /Rect [0 0 10 10] >>", k1b, {"PDFA1B-ANNOTATION-FLAGS-001"}},
        {"popup without /F 2b", "<< /Subtype /Popup /Rect [0 0 10 10] >>", k2b, {}},
        {"square without /F", "<< /Subtype /Square /Rect [0 0 10 10]" + ap + " >>", k2b,
         {"PDFA2B-ANNOTATION-FLAGS-PRESENT-001"}},
        {"opacity near 1", "<< /Subtype /Square /Rect [0 0 10 10] /F 4 /CA 0.9999999" + ap + " >>", k1b, {}},
        {"opacity 0.5", "<< /Subtype /Square /Rect [0 0 10 10] /F 4 /CA 0.5" + ap + " >>", k1b,
         {"PDFA1B-ANNOTATION-OPACITY-001"}},
        {"opacity 0.5 2b", "<< /Subtype /Square /Rect [0 0 10 10] /F 4 /CA 0.5" + ap + " >>", k2b, {}},
        {"opacity string", "<< /Subtype /Square /Rect [0 0 10 10] /F 4 /CA (x)" + ap + " >>", k1b, {}},
        {"link without /AP", "<< /Subtype /Link /Rect [0 0 10 10] /F 4 >>", k2b, {}},
        {"empty rect without /AP", "<< /Subtype /Square /Rect [0 0 0 0] /F 4 >>", k2b, {}},
        {"line rect without /AP", "<< /Subtype /Square /Rect [0 0 0 10] /F 4 >>", k2b,
         {"PDFA2B-ANNOTATION-AP-REQUIRED-001"}},
        {"/AP with /D", "<< /Subtype /Square /Rect [0 0 10 10] /F 4 /AP << /N 5 0 R /D 5 0 R >> >>", k1b,
         {"PDFA1B-ANNOTATION-AP-ENTRIES-001"}},
        {"/N a dictionary", "<< /Subtype /Square /Rect [0 0 10 10] /F 4 /AP << /N << /On 5 0 R >> >> >>", k1b,
         {"PDFA1B-ANNOTATION-NORMAL-APPEARANCE-001"}},
        {"check box", "<< /Subtype /Widget /FT /Btn /Rect [0 0 10 10] /F 4 /AP << /N << /On 5 0 R /Off 5 0 R >> >> >>",
         k1b, {}},
        {"check box /N a stream", "<< /Subtype /Widget /FT /Btn /Rect [0 0 10 10] /F 4 /AP << /N 5 0 R >> >>", k1b,
         {"PDFA1B-WIDGET-BUTTON-APPEARANCE-001"}},
        {"push button /N a stream",
         "<< /Subtype /Widget /FT /Btn /Ff 65536 /Rect [0 0 10 10] /F 4 /AP << /N 5 0 R >> >>", k1b,
         {"PDFA1B-WIDGET-BUTTON-APPEARANCE-001"}},
        {"check box /N without streams", "<< /Subtype /Widget /FT /Btn /Rect [0 0 10 10] /F 4 /AP << /N << /On 3 >> >> >>",
         k2b, {"PDFA2B-WIDGET-BUTTON-APPEARANCE-001"}},
        {"text widget /N a dictionary",
         "<< /Subtype /Widget /FT /Tx /Rect [0 0 10 10] /F 4 /AP << /N << /On 5 0 R >> >> >>", k1b,
         {"PDFA1B-ANNOTATION-NORMAL-APPEARANCE-001"}},
        {"file attachment 1b", "<< /Subtype /FileAttachment /Rect [0 0 10 10] /F 4" + ap + " >>", k1b,
         {"PDFA1B-ANNOTATION-SUBTYPE-001"}},
        {"file attachment 2b", "<< /Subtype /FileAttachment /Rect [0 0 10 10] /F 4" + ap + " >>", k2b, {}},
        {"3D", "<< /Subtype /3D /Rect [0 0 10 10] /F 4" + ap + " >>", k2b, {"PDFA2B-ANNOTATION-SUBTYPE-001"}},
        {"movie", "<< /Subtype /Movie /Rect [0 0 10 10] /F 4" + ap + " >>", k1b, {"PDFA1B-ANNOTATION-SUBTYPE-001"}},
        {"no subtype", "<< /Rect [0 0 10 10] /F 4" + ap + " >>", k1b, {"PDFA1B-ANNOTATION-SUBTYPE-001"}},
        {"colour without output intent", "<< /Subtype /Square /Rect [0 0 10 10] /F 4 /IC [1 0 0]" + ap + " >>", k1b,
         {"PDFA1B-ANNOTATION-COLOR-001"}},
        {"colour 2b", "<< /Subtype /Square /Rect [0 0 10 10] /F 4 /C [1 0 0]" + ap + " >>", k2b, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto report = report_for(annotated({c.annotation}).build(), c.profile);
        std::vector<std::string> annotation_rules;
        for (const auto& f : report.failures) {
            // Keeps ids containing ANNOTATION or WIDGET-BUTTON; the second pattern lets the button
            // appearance rule in, since its ids lack ANNOTATION.
            if (f.rule_id.find("ANNOTATION") != std::string::npos || f.rule_id.find("WIDGET-BUTTON") != std::string::npos)
                annotation_rules.push_back(f.rule_id);
        }
        EXPECT_EQ(annotation_rules, c.fails);
    }
}

// Annotation 10 appears on page 1 and again as the second entry on page 2. The /Sound subtype
// fails PDF/A-1b once, labelled from its first place, page 1, index 0.
TEST(AnnotationRows, MessagesNameTheAnnotationAndSharedAnnotationsCountOnce) {
    PdfWriter w;
    w.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    w.object(2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>");
    w.object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Annots [10 0 R] >>");
    w.object(4, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Annots [11 0 R 10 0 R] >>");
    w.object(10, "<< /Subtype /Sound /Rect [0 0 10 10] /F 4 /AP << /N 5 0 R >> >>");
    w.object(11, "<< /Subtype /Link /Rect [0 0 10 10] /F 4 >>");
    w.stream(5, "/Type /XObject /Subtype /Form /BBox [0 0 10 10]", "");
    const auto report = report_for(w.build(), k1b);
    const auto* f = find_failure(report, "PDFA1B-ANNOTATION-SUBTYPE-001");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->message, "annotation 0 on page 1 has a missing or forbidden /Subtype");
    // A second inspection, labelled with page 2, would have taken the object id away.
    EXPECT_EQ(f->object_id, (PdfObjectId{10, 0}));
}

// Under PDF/A-1 an annotation colour needs an output intent whose profile fits it: the RGB colour
// [1 0 0] passes with an RGB monitor profile and fails with a CMYK one.
TEST(AnnotationRows, ColourFollowsTheOutputIntentUnderPdfA1) {
    auto with_intent = [](const std::string& space) {
        // A 128-byte ICC header, zero except for the version byte, the device class at offset 12
        // and the colour space signature at offset 16.
        std::string icc(128, '\0');
        icc[8] = 2;
        icc.replace(12, 4, "mntr");
        icc.replace(16, 4, space);
        PdfWriter w = annotated({"<< /Subtype /Square /Rect [0 0 10 10] /F 4 /C [1 0 0] /AP << /N 5 0 R >> >>"},
                                "/OutputIntents [<< /Type /OutputIntent /S /GTS_PDFA1 /DestOutputProfile 6 0 R >>]");
        // /N is 3 for RGB and 4 for CMYK, so the stream agrees with the header's colour space.
        w.stream(6, "/N " + std::string(space == "RGB " ? "3" : "4"), icc);
        return w.build();
    };
    EXPECT_EQ(find_failure(report_for(with_intent("RGB "), k1b), "PDFA1B-ANNOTATION-COLOR-001"), nullptr);
    EXPECT_NE(find_failure(report_for(with_intent("CMYK"), k1b), "PDFA1B-ANNOTATION-COLOR-001"), nullptr);
}

// A tagged document: the structure tree's parent tree maps /StructParent 0 to element 20.
std::string tagged(const std::string& annotation, const std::string& element_type, const std::string& element_extra,
                   const std::string& page_extra = "/Tabs /S") {
    // /Lang and /MarkInfo mark the document as tagged. The /Tabs /S default keeps the page-tabs
    // rule quiet except in the one case that passes an empty page_extra.
    PdfWriter w = annotated({annotation},
                            "/Lang (en) /MarkInfo << /Marked true >> /StructTreeRoot 21 0 R", page_extra);
    w.object(20, "<< /Type /StructElem /S /" + element_type + " /P 21 0 R " + element_extra + " >>");
    // The parent tree is a single /Nums leaf mapping key 0 to element 20. The role map sends
    // MyLink to Link, which the role-map case relies on.
    w.object(21, "<< /Type /StructTreeRoot /K [20 0 R] /ParentTree << /Nums [0 20 0 R] >> /RoleMap << /MyLink /Link >> >>");
    return w.build();
}

TEST(AnnotationRows, PdfUaTaggingAndDescriptions) {
    struct Case {
        const char* what;
        std::string pdf;
        std::vector<std::string> fails;
    };
    // Both carry /StructParent 0, so they resolve to element 20, whose type each case chooses.
    const std::string link = "<< /Subtype /Link /Rect [10 10 20 20] /StructParent 0 ";
    const std::string square = "<< /Subtype /Square /Rect [10 10 20 20] /StructParent 0 ";
    // Against the 200×200 box, [300 300 310 310] lies wholly outside and needs nothing. [200 150
    // 260 210] only touches the edge at x=200 and counts as outside. [190 190 210 210] overlaps by
    // 10×10, so it must be tagged and described. Hidden (/F 2) annotations are exempt too, and a
    // PrinterMark passes only when it has no /StructParent.
    const Case cases[] = {
        {"tagged link with contents", tagged(link + "/Contents (Home) >>", "Link", ""), {}},
        {"link through the role map", tagged(link + "/Contents (Home) >>", "MyLink", ""), {}},
        {"link under a P", tagged(link + "/Contents (Home) >>", "P", ""), {"PDFUA1-LINK-LINK-TAG-001"}},
        {"link without contents", tagged(link + ">>", "Link", ""), {"PDFUA1-LINK-CONTENTS-001"}},
        {"untagged link", tagged("<< /Subtype /Link /Rect [10 10 20 20] >>", "Link", ""),
         {"PDFUA1-LINK-CONTENTS-001", "PDFUA1-LINK-LINK-TAG-001"}},
        {"annot with alt", tagged(square + ">>", "Annot", "/Alt (A box)"), {}},
        {"annot without contents or alt", tagged(square + ">>", "Annot", ""), {"PDFUA1-ANNOTATION-CONTENTS-ALT-001"}},
        {"square under a Figure", tagged(square + "/Contents (Box) >>", "Figure", ""),
         {"PDFUA1-ANNOTATION-ANNOT-TAG-001"}},
        {"hidden annotation", tagged("<< /Subtype /Square /Rect [10 10 20 20] /F 2 >>", "Annot", ""), {}},
        {"wholly outside the crop box", tagged("<< /Subtype /Square /Rect [300 300 310 310] >>", "Annot", ""), {}},
        {"beside the page, touching its edge", tagged("<< /Subtype /Square /Rect [200 150 260 210] >>", "Annot", ""), {}},
        // Partly on the page is on the page: it is seen, so it must be tagged.
        {"partly outside the crop box", tagged("<< /Subtype /Square /Rect [190 190 210 210] >>", "Annot", ""),
         {"PDFUA1-ANNOTATION-ANNOT-TAG-001", "PDFUA1-ANNOTATION-CONTENTS-ALT-001"}},
        {"trap network", tagged("<< /Subtype /TrapNet /Rect [10 10 20 20] /StructParent 0 /Contents (x) >>", "Annot", ""),
         {"PDFUA1-TRAPNET-ANNOTATION-001"}},
        {"printer mark in the structure", tagged("<< /Subtype /PrinterMark /Rect [10 10 20 20] /StructParent 0 >>",
                                                 "Annot", ""),
         {"PDFUA1-PRINTER-MARK-ARTIFACT-001"}},
        {"printer mark as artifact", tagged("<< /Subtype /PrinterMark /Rect [10 10 20 20] >>", "Annot", ""), {}},
        {"page without /Tabs", tagged(square + "/Contents (Box) >>", "Annot", "", ""), {"PDFUA1-PAGE-TABS-001"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto report = report_for(c.pdf, kUa);
        std::vector<std::string> rules;
        for (const auto& f : report.failures) {
            // The five prefixes keep unrelated PDF/UA rows out of the exact comparison.
            for (const char* id : {"PDFUA1-LINK", "PDFUA1-ANNOTATION", "PDFUA1-TRAPNET", "PDFUA1-PRINTER", "PDFUA1-PAGE-TABS"})
                if (f.rule_id.starts_with(id)) rules.push_back(f.rule_id);
        }
        EXPECT_EQ(rules, c.fails);
    }
}

// A /Contents with no structure and no catalog /Lang fails the contents-language rule; adding
// /Lang to the catalog clears it.
TEST(AnnotationRows, ContentsLanguageOnlyWithoutCatalogLang) {
    PdfWriter w = annotated({"<< /Subtype /Square /Rect [10 10 20 20] /Contents (Box) >>"}, "", "/Tabs /S");
    const auto without = report_for(w.build(), kUa);
    const auto* f = find_failure(without, "PDFUA1-ANNOTATION-CONTENTS-LANGUAGE-001");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->message, "annotation 0 on page 1 has /Contents without a tagged-structure or catalog /Lang");
    // Writes the catalog again with /Lang (en), then validates the same writer a second time.
    w.object(1, "<< /Type /Catalog /Pages 2 0 R /Lang (en) >>");
    EXPECT_EQ(find_failure(report_for(w.build(), kUa), "PDFUA1-ANNOTATION-CONTENTS-LANGUAGE-001"), nullptr);
}

// ---- the parent tree, read in memory

std::unique_ptr<pdf::Document> document_of(std::vector<std::pair<PdfObjectId, pdf::ObjectPtr>> objects) {
    return pdf::Document::from_objects(std::move(objects), pdf::Dictionary{});
}

pdf::ObjectPtr dict(std::vector<std::pair<std::string, pdf::ObjectPtr>> entries) {
    pdf::Dictionary d;
    d.entries = std::move(entries);
    return pdf::make_dictionary(std::move(d));
}

// Generation-0 references and integer numbers, to keep the tree literals short.
pdf::ObjectPtr ref(std::uint32_t n) { return pdf::make_reference({n, 0}); }
pdf::ObjectPtr num(std::int64_t v) { return pdf::make_integer(v); }

// Catalog 1 → StructTreeRoot 2 → ParentTree 3; the tree nodes from object 4 on.
struct Tree {
    std::vector<std::pair<PdfObjectId, pdf::ObjectPtr>> objects;
    // Every Tree starts with catalog 1 and StructTreeRoot 2; each test supplies the parent tree
    // itself as node 3 and its nodes from 4.
    Tree() {
        objects.push_back({{1, 0}, dict({{"StructTreeRoot", ref(2)}})});
        objects.push_back({{2, 0}, dict({{"ParentTree", ref(3)}})});
    }
    // Set by lookup and kept here, because the objects find returns point into it.
    std::unique_ptr<pdf::Document> document;
    // Returns *this so node calls chain.
    Tree& node(std::uint32_t n, pdf::ObjectPtr value) {
        objects.push_back({{n, 0}, std::move(value)});
        return *this;
    }
};

// Looks `key` up in a fresh index over the tree; the document stays with the tree.
PdfResult<const pdf::Object*> lookup(Tree& tree, std::int64_t key, const SafetyLimits& limits = {}) {
    // The document and index are built anew for each call, so nodes added since the last lookup
    // are seen and nothing is carried over between keys.
    tree.document = document_of(tree.objects);
    annotations::ParentTreeIndex index;
    return index.find(*tree.document, tree.document->object({1, 0})->as_dictionary(), key, limits);
}

// Node 3 lists kid 4, kid 5, then kid 4 again. Key 2 is in both 4 ("b") and 5 ("c"), and the
// answer is "b", so the kids are searched in order. Node 4's /Limits [5 5] would exclude keys 1
// and 2, yet both are found. Node 5's trailing 3 has no value after it, and key 3 is not found.
TEST(ParentTree, KidsAreSearchedInOrderAndTheFirstEntryWins) {
    Tree t;
    t.node(3, dict({{"Kids", pdf::make_array({ref(4), ref(5), ref(4)})}}))
        .node(4, dict({{"Nums", pdf::make_array({num(1), pdf::make_string("a"), num(2), pdf::make_string("b")})},
                       {"Limits", pdf::make_array({num(5), num(5)})}}))  // wrong limits are not trusted
        .node(5, dict({{"Nums", pdf::make_array({num(2), pdf::make_string("c"), num(3)})}}));
    for (auto [key, expected] : std::vector<std::pair<std::int64_t, const char*>>{{1, "a"}, {2, "b"}, {3, nullptr}}) {
        auto found = lookup(t, key);
        ASSERT_TRUE(found.ok());
        if (!expected) {
            EXPECT_EQ(found.value(), nullptr);
        } else {
            ASSERT_NE(found.value(), nullptr);
            EXPECT_EQ(*found.value()->as_string(), expected);
        }
    }
}

// A branch that cannot be read (a kid leading back to an ancestor, nesting below the depth limit,
// a reference that cannot be followed) is left out and counted; the other branches answer as
// usual and a key only the broken branch could hold is not found. Nothing ends the run.
TEST(ParentTree, UnreadableBranchesAreLeftOut) {
    struct Case {
        const char* what;
        std::function<void(Tree&)> build;
        std::vector<std::pair<std::int64_t, const char*>> lookups;  // key and the string found, or none
    };
    auto leaf = [](std::int64_t key, const char* value) {
        return dict({{"Nums", pdf::make_array({num(key), pdf::make_string(value)})}});
    };
    SafetyLimits shallow;
    shallow.max_reference_depth = 16;
    // In the depth case, nodes 4 to 40 nest 37 levels below node 3, past the limit of 16, so key 1
    // in 40 is lost while key 2 in 100 is found. In the last case, kid 4 is a reference to 50,
    // which chains through references to 80; that branch is the one left out, so key 4 is not
    // found while key 3 in node 5 is.
    const Case cases[] = {
        {"a kid leading back to the root, after the entries",
         [&](Tree& t) {
             t.node(3, dict({{"Kids", pdf::make_array({ref(4), ref(5)})}}))
                 .node(4, leaf(0, "a"))
                 .node(5, dict({{"Kids", pdf::make_array({ref(3)})}}));
         },
         {{0, "a"}, {1, nullptr}}},
        {"a kid leading back to its parent, before the entries",
         [&](Tree& t) {
             t.node(3, dict({{"Kids", pdf::make_array({ref(4), ref(6)})}}))
                 .node(4, dict({{"Kids", pdf::make_array({ref(5)})}}))
                 .node(5, dict({{"Kids", pdf::make_array({ref(4)})}}))
                 .node(6, leaf(7, "b"));
         },
         {{7, "b"}}},
        {"a branch nested below the depth limit",
         [&](Tree& t) {
             t.node(3, dict({{"Kids", pdf::make_array({ref(4), ref(100)})}}));
             for (std::uint32_t n = 4; n < 40; ++n) t.node(n, dict({{"Kids", pdf::make_array({ref(n + 1)})}}));
             t.node(40, leaf(1, "deep")).node(100, leaf(2, "shallow"));
         },
         {{1, nullptr}, {2, "shallow"}}},
        {"a kid that is a reference to a reference chain",
         [&](Tree& t) {
             t.node(3, dict({{"Kids", pdf::make_array({ref(4), ref(5)})}})).node(4, ref(50)).node(5, leaf(3, "c"));
             for (std::uint32_t n = 50; n < 80; ++n) t.node(n, ref(n + 1));
             t.node(80, leaf(4, "far"));
         },
         {{3, "c"}, {4, nullptr}}},
    };
    for (const Case& c : cases) {
        Tree t;
        c.build(t);
        for (auto [key, expected] : c.lookups) {
            // A fresh document and index for each key make unreadable_branches count one lookup's
            // walk, and every case expects exactly one broken branch.
            t.document = document_of(t.objects);
            annotations::ParentTreeIndex index;
            auto found = index.find(*t.document, t.document->object({1, 0})->as_dictionary(), key, shallow);
            // ADD_FAILURE and continue, so an error fails this case but the remaining keys still
            // run.
            if (!found.ok()) {
                ADD_FAILURE() << c.what << ": " << found.error().to_string();
                continue;
            }
            EXPECT_EQ(index.unreadable_branches(), 1u) << c.what;
            if (!expected) {
                EXPECT_EQ(found.value(), nullptr) << c.what << " key " << key;
            } else {
                ASSERT_NE(found.value(), nullptr) << c.what << " key " << key;
                EXPECT_EQ(*found.value()->as_string(), expected) << c.what;
            }
        }
    }
}

// The node count stays a limit of the run: more nodes than objects allowed is an error, not a
// branch to leave out.
TEST(ParentTree, TooManyNodesEndTheRun) {
    // Fifty empty kid nodes alone exceed max_object_count 20, so the lookup returns TooManyObjects
    // instead of leaving branches out.
    Tree wide;
    pdf::Array kids;
    for (std::uint32_t n = 4; n < 54; ++n) {
        kids.push_back(ref(n));
        wide.node(n, dict({}));
    }
    wide.node(3, dict({{"Kids", pdf::make_array(kids)}}));
    SafetyLimits few;
    few.max_object_count = 20;
    // Key 0 is in no node; the run ends before that matters.
    auto r = lookup(wide, 0, few);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().kind, vantle::PdfErrorKind::TooManyObjects);
}

// A whole document whose parent tree has a cycle in a branch: validated, and the annotation whose
// key is in a readable branch finds its element.
TEST(ParentTree, ACycleInTheTreeDoesNotStopValidation) {
    // Node 24 points back to 22, which forms the cycle. Key 0 in node 23 still resolves to element
    // 20, so neither link rule is reported.
    PdfWriter w = annotated({"<< /Subtype /Link /Rect [10 10 20 20] /StructParent 0 /Contents (Home) >>"},
                            "/Lang (en) /MarkInfo << /Marked true >> /StructTreeRoot 21 0 R", "/Tabs /S");
    w.object(20, "<< /Type /StructElem /S /Link /P 21 0 R >>");
    w.object(21, "<< /Type /StructTreeRoot /K [20 0 R] /ParentTree 22 0 R >>");
    w.object(22, "<< /Kids [23 0 R 24 0 R] >>");
    w.object(23, "<< /Nums [0 20 0 R] >>");
    w.object(24, "<< /Kids [22 0 R] >>");
    const auto report = report_for(w.build(), kUa);
    EXPECT_EQ(find_failure(report, "PDFUA1-LINK-LINK-TAG-001"), nullptr);
    EXPECT_EQ(find_failure(report, "PDFUA1-LINK-CONTENTS-001"), nullptr);
}

// 100,000 tagged annotations over a parent tree of as many entries: one walk of the tree, one
// lookup per annotation.
TEST(AnnotationBounds, ManyAnnotationsOverALargeParentTree) {
    // The 100,000 links are direct dictionaries in array object 4, and every parent-tree key i
    // maps to element 20. Each link is therefore tagged, but none has /Contents.
    const int n = 100000;
    std::string annots, nums;
    // Reserves about 64 and 16 bytes per entry, so the strings do not regrow during the loop.
    annots.reserve(n * 64);
    nums.reserve(n * 16);
    for (int i = 0; i < n; ++i) {
        annots += "<< /Subtype /Link /StructParent " + std::to_string(i) + " >>\n";
        nums += std::to_string(i) + " 20 0 R ";
    }
    PdfWriter w;
    w.object(1, "<< /Type /Catalog /Pages 2 0 R /Lang (en) /StructTreeRoot 21 0 R /MarkInfo << /Marked true >> >>");
    w.object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    w.object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Tabs /S /Annots 4 0 R >>");
    w.object(4, "[" + annots + "]");
    w.object(20, "<< /Type /StructElem /S /Link /P 21 0 R >>");
    w.object(21, "<< /Type /StructTreeRoot /K [20 0 R] /ParentTree 22 0 R >>");
    w.object(22, "<< /Nums [" + nums + "] >>");
    const auto report = report_for(w.build(), kUa);
    // Every key resolves, so no tag failure is reported; the contents failure is labelled with the
    // first annotation, 0.
    EXPECT_EQ(find_failure(report, "PDFUA1-LINK-LINK-TAG-001"), nullptr);
    const auto* contents = find_failure(report, "PDFUA1-LINK-CONTENTS-001");
    ASSERT_NE(contents, nullptr);
    EXPECT_EQ(contents->message,
              "annotation 0 on page 1 does not include a non-empty /Contents alternate description");
}

}  // namespace
