/*
 * Checks structure-tree rules, first with ResolvedRoleMap resolution and cycle detection on bare
 * maps. Then tagged files are built with TaggedPdf, validated under PDF/UA-1 or a PDF/A level, and
 * the failing structure rule ids compared. The cases cover role-map rows, a missing tree root,
 * element parents, alternative text, form fields, Note ids, heading order and recorded /S names.
 * They also cover trees that are very deep, cyclic or shared. report_of and ids_of default to
 * PDF/UA-1 and rebuild the file on each call.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "common/tagged_pdf.hpp"
#include "vantle/structure/role_map.hpp"

using vantle::ValidationProfile;
using vantle::test::find_failure;
using vantle::test::structure_rule_ids;
using vantle::test::TaggedPdf;
using vantle::test::validate_tagged;
namespace structure = vantle::structure;
using Ids = std::vector<std::string>;

namespace {

// Returns an empty report after a failed EXPECT so the caller's comparisons still run.
vantle::ValidationReport report_of(TaggedPdf& pdf, ValidationProfile profile = ValidationProfile::PdfUa1) {
    auto r = validate_tagged(pdf.build(), profile);
    EXPECT_TRUE(r.ok());
    return r.ok() ? std::move(r).value() : vantle::ValidationReport{};
}

Ids ids_of(TaggedPdf& pdf, ValidationProfile profile = ValidationProfile::PdfUa1) {
    return structure_rule_ids(report_of(pdf, profile));
}

// Writes an array of references, for example {10, 11} gives "[10 0 R 11 0 R ]".
std::string refs(std::initializer_list<int> numbers) {
    std::string out = "[";
    for (int n : numbers) out += std::to_string(n) + " 0 R ";
    return out + "]";
}

}  // namespace

TEST(RoleMap, ResolutionAndCycles) {
    // One role-map case: the map, the step limit and the name looked up. It also holds the
    // expected standard type, absent when the name resolves to none, and whether the map as a
    // whole holds a cycle, whatever name is asked.
    struct Case {
        const char* name;
        std::map<std::string, std::string> map;
        std::size_t step_limit;
        const char* lookup;
        std::optional<std::string_view> resolves_to;
        bool cycle;
    };
    // A standard name resolves to itself, and a chain stops at the first standard name, so X → P →
    // Span gives P. A cycle anywhere sets has_cycle even when the looked-up name avoids it. The
    // limit must exceed the steps taken: A → B → C → P is three steps, resolved with limit 4 and
    // refused with limit 3.
    const Case cases[] = {
        {"custom to standard", {{"MyPara", "P"}}, 100, "MyPara", "P", false},
        {"custom through custom", {{"A", "B"}, {"B", "H1"}}, 100, "A", "H1", false},
        {"to a non-standard end", {{"A", "B"}}, 100, "A", std::nullopt, false},
        {"standard is never remapped", {{"P", "Span"}}, 100, "P", "P", false},
        {"standard mapped to itself", {{"P", "P"}}, 100, "P", "P", false},
        {"two-name cycle", {{"A", "B"}, {"B", "A"}}, 100, "A", std::nullopt, true},
        {"self cycle", {{"A", "A"}}, 100, "A", std::nullopt, true},
        {"chain into a cycle", {{"X", "A"}, {"A", "B"}, {"B", "A"}}, 100, "X", std::nullopt, true},
        {"cycle elsewhere", {{"X", "P"}, {"A", "B"}, {"B", "A"}}, 100, "X", "P", true},
        // A standard name resolves to itself, but a chain through standard names mapped on is
        // followed for cycles, and a name whose chain closes resolves to nothing.
        {"standard names mapped round", {{"P", "Span"}, {"Span", "P"}}, 100, "Span", "Span", true},
        {"cycle through a standard type", {{"A", "P"}, {"P", "A"}}, 100, "A", std::nullopt, true},
        {"the standard type of that cycle", {{"A", "P"}, {"P", "A"}}, 100, "P", "P", true},
        {"chain into a cycle past a standard type", {{"X", "P"}, {"P", "B"}, {"B", "C"}, {"C", "B"}}, 100, "X",
         std::nullopt, true},
        {"standard type mapped on to a dead end", {{"X", "P"}, {"P", "Other"}}, 100, "X", "P", false},
        {"standard type mapped on to another", {{"X", "P"}, {"P", "Span"}}, 100, "X", "P", false},
        {"standard type mapped to itself in a chain", {{"A", "P"}, {"P", "P"}}, 100, "A", "P", false},
        {"standard types mapped to themselves", {{"P", "P"}, {"Span", "Span"}}, 100, "P", "P", false},
        {"unknown name", {{"A", "P"}}, 100, "Other", std::nullopt, false},
        {"steps below the limit", {{"A", "B"}, {"B", "C"}, {"C", "P"}}, 4, "A", "P", false},
        {"steps reach the limit", {{"A", "B"}, {"B", "C"}, {"C", "P"}}, 3, "A", std::nullopt, false},
    };
    // Each case builds its own map, so nothing resolved carries over between cases.
    for (const Case& c : cases) {
        const structure::ResolvedRoleMap map(c.map, c.step_limit);
        EXPECT_EQ(map.resolve(c.lookup), c.resolves_to) << c.name;
        EXPECT_EQ(map.has_cycle(), c.cycle) << c.name;
    }
}

TEST(RoleMap, LongChainsAreSettledOnce) {
    // 100,000 names in one chain: resolved in one pass, whichever name is asked.
    constexpr int kLength = 100000;
    std::map<std::string, std::string> chain;
    // T0 maps to T1 and so on, and T99999 maps to Div, so T0 needs 100,000 steps while T99999
    // needs one.
    for (int i = 0; i < kLength; ++i) chain["T" + std::to_string(i)] = i + 1 == kLength ? "Div" : "T" + std::to_string(i + 1);
    // A limit of one million leaves room for the whole chain.
    const structure::ResolvedRoleMap open(chain, 1000000);
    EXPECT_FALSE(open.has_cycle());
    EXPECT_EQ(open.resolve("T0"), "Div");
    EXPECT_EQ(open.resolve("T99999"), "Div");
    EXPECT_EQ(structure::ResolvedRoleMap(chain, kLength).resolve("T0"), std::nullopt);  // one step too many

    // Pointing the last name back at T0 turns the chain into one cycle, so no name in it resolves.
    chain["T99999"] = "T0";
    const structure::ResolvedRoleMap closed(chain, 1000000);
    EXPECT_TRUE(closed.has_cycle());
    EXPECT_EQ(closed.resolve("T5"), std::nullopt);
}

TEST(RoleMap, Rows) {
    struct Case {
        // One row: the /RoleMap entries, the /S of the single element 10, and the rule ids
        // expected under PDF/UA-1 and PDF/A-1a, in report order.
        const char* name;
        std::string role_map;
        std::string type;
        Ids ua;
        Ids a1;
    };
    const std::string cycle = "PDFUA1-STRUCT-TREE-ROLE-MAP-CYCLE-001";
    const std::string unmapped = "PDFUA1-STRUCT-TREE-ROLE-MAP-001";
    const std::string standard = "PDFUA1-STRUCT-TREE-ROLE-MAP-STANDARD-001";
    // Expected ids come in the order unmapped, cycle, standard remap. A value that is not a name
    // counts as unmapped, and an entry no element uses fails nothing. A standard type mapped to
    // itself passes. An element in a cycle through Figure fails no Figure rule, since its type
    // never resolves.
    const Case cases[] = {
        {"custom mapped to standard", "/MyPara /P", "MyPara", {}, {}},
        {"mapped to non-standard", "/MyPara /Other", "MyPara", {unmapped}, {"PDFA1A-STRUCT-TREE-ROLE-MAP-001"}},
        {"not mapped", "", "MyPara", {unmapped}, {"PDFA1A-STRUCT-TREE-ROLE-MAP-001"}},
        {"standard remapped", "/P /Span", "P", {standard}, {"PDFA1A-STRUCT-TREE-ROLE-MAP-STANDARD-001"}},
        {"standard to itself", "/P /P", "P", {}, {}},
        {"cycle used", "/A /B /B /A", "A", {unmapped, cycle},
         {"PDFA1A-STRUCT-TREE-ROLE-MAP-001", "PDFA1A-STRUCT-TREE-ROLE-MAP-CYCLE-001"}},
        {"cycle through a standard type, custom name used", "/A /P /P /A", "A", {unmapped, cycle, standard},
         {"PDFA1A-STRUCT-TREE-ROLE-MAP-001", "PDFA1A-STRUCT-TREE-ROLE-MAP-CYCLE-001",
          "PDFA1A-STRUCT-TREE-ROLE-MAP-STANDARD-001"}},
        {"cycle through a standard type, standard name used", "/A /P /P /A", "P", {cycle, standard},
         {"PDFA1A-STRUCT-TREE-ROLE-MAP-CYCLE-001", "PDFA1A-STRUCT-TREE-ROLE-MAP-STANDARD-001"}},
        // An element whose type does not resolve meets none of the element rules (here: alternative text).
        {"cycle through Figure, custom name used", "/MyFig /Figure /Figure /MyFig", "MyFig",
         {unmapped, cycle, standard},
         {"PDFA1A-STRUCT-TREE-ROLE-MAP-001", "PDFA1A-STRUCT-TREE-ROLE-MAP-CYCLE-001",
          "PDFA1A-STRUCT-TREE-ROLE-MAP-STANDARD-001"}},
        {"standard types mapped round", "/P /Span /Span /P", "P", {cycle, standard},
         {"PDFA1A-STRUCT-TREE-ROLE-MAP-CYCLE-001", "PDFA1A-STRUCT-TREE-ROLE-MAP-STANDARD-001"}},
        {"unused entry", "/Unused /Other", "P", {}, {}},
        {"value not a name", "/MyPara (P)", "MyPara", {unmapped}, {"PDFA1A-STRUCT-TREE-ROLE-MAP-001"}},
    };
    for (const Case& c : cases) {
        TaggedPdf pdf;
        pdf.root_entries = "/RoleMap << " + c.role_map + " >>";
        pdf.root_kids = "[10 0 R]";
        pdf.element(10, c.type);
        EXPECT_EQ(ids_of(pdf), c.ua) << c.name;
        EXPECT_EQ(ids_of(pdf, ValidationProfile::PdfA1a), c.a1) << c.name;
    }

    // The tree-level rows name the root; PDF/A names no object for a remap when the root is direct.
    vantle::test::PdfWriter direct;
    // Object 1 is rewritten with the structure tree root inside the catalog itself, remapping P to
    // Span, and element 10 names the catalog as its parent.
    direct.minimal_document();
    direct.object(1, "<< /Type /Catalog /Pages 2 0 R /MarkInfo << /Marked true >> "
                     "/StructTreeRoot << /K [10 0 R] /RoleMap << /P /Span >> >> >>");
    direct.object(10, "<< /Type /StructElem /S /P /P 1 0 R >>");
    const std::string bytes = direct.build();
    auto a1 = validate_tagged(bytes, ValidationProfile::PdfA1a);
    ASSERT_TRUE(a1.ok());
    const auto* remap = find_failure(a1.value(), "PDFA1A-STRUCT-TREE-ROLE-MAP-STANDARD-001");
    ASSERT_NE(remap, nullptr);
    // The PDF/A row carries no object id.
    EXPECT_FALSE(remap->object_id);
    auto ua = validate_tagged(bytes, ValidationProfile::PdfUa1);
    ASSERT_TRUE(ua.ok());
    const auto* ua_remap = find_failure(ua.value(), standard);
    ASSERT_NE(ua_remap, nullptr);
    EXPECT_EQ(ua_remap->object_id, (vantle::PdfObjectId{1, 0}));  // the catalog
}

TEST(StructureTree, MissingRootForTheALevels) {
    vantle::test::PdfWriter w;
    w.minimal_document();
    // The minimal document has no structure tree; the suffix match accepts the PDF/A-1a and
    // PDF/A-2a ids alike.
    for (auto profile : {ValidationProfile::PdfA1a, ValidationProfile::PdfA2a}) {
        auto r = validate_tagged(w.build(), profile);
        ASSERT_TRUE(r.ok());
        const Ids ids = structure_rule_ids(r.value());
        EXPECT_NE(std::find_if(ids.begin(), ids.end(), [](const std::string& id) {
                      return id.ends_with("-STRUCT-TREE-ROOT-001");
                  }), ids.end());
    }
}

// One row: the element's type, extra entries written into element 10, and the PDF/UA-1 rule ids
// expected.
TEST(StructureElements, ParentAlternativesAndForms) {
    struct Case {
        const char* name;
        std::string type;
        std::string entries;
        Ids ua;
    };
    const std::string parent = "PDFUA1-STRUCT-ELEMENT-PARENT-001";
    const std::string figure = "PDFUA1-FIGURE-ALTERNATIVE-TEXT-001";
    const std::string formula = "PDFUA1-FORMULA-ALTERNATIVE-TEXT-001";
    const std::string form = "PDFUA1-FORM-CHILDREN-001";
    // /P null counts as no parent. A Figure needs a non-empty /Alt string or any /ActualText
    // string, even an empty one. A Form passes with exactly one OBJR to a widget, in an array or
    // not. Without that, it passes only with a PrintField /Role, given directly, inside an
    // attribute array, or through its class.
    const Case cases[] = {
        {"P with /P", "P", "", {}},
        {"missing /P", "P", "/P null", {parent}},
        {"Figure with /Alt", "Figure", "/Alt (a chart)", {}},
        {"Figure with empty /ActualText", "Figure", "/ActualText ()", {}},
        {"Figure with empty /Alt", "Figure", "/Alt ()", {figure}},
        {"Figure with neither", "Figure", "", {figure}},
        {"Figure with /Alt as a name", "Figure", "/Alt /chart", {figure}},
        {"Formula with /Alt", "Formula", "/Alt (x squared)", {}},
        {"Formula with neither", "Formula", "", {formula}},
        {"Form with one widget", "Form", "/K [20 0 R]", {}},
        {"Form with the widget not in an array", "Form", "/K 20 0 R", {}},
        {"Form with two OBJR", "Form", "/K [20 0 R 20 0 R]", {form}},
        {"Form with a link", "Form", "/K [21 0 R]", {form}},
        {"Form with no kids", "Form", "", {form}},
        {"Form with a Role attribute", "Form", "/A << /O /PrintField /Role /cb >>", {}},
        {"Form with a Role attribute in an array", "Form", "/A [<< /O /Layout >> << /O /PrintField /Role /rb >>]", {}},
        {"Form with a Role of another owner", "Form", "/A << /O /Layout /Role /cb >>", {form}},
        {"Form with a Role by class", "Form", "/C /Fields", {}},
    };
    for (const Case& c : cases) {
        TaggedPdf pdf;
        // Each file gets /Lang and a class map with a PrintField Role under /Fields. OBJR 20
        // points at widget 22 and OBJR 21 at link 23.
        pdf.catalog_entries = "/Lang (en)";
        pdf.root_entries = "/ClassMap << /Fields << /O /PrintField /Role /pb >> >>";
        pdf.root_kids = "[10 0 R]";
        pdf.element(10, c.type, c.entries);
        pdf.object(20, "<< /Type /OBJR /Obj 22 0 R >>");
        pdf.object(21, "<< /Type /OBJR /Obj 23 0 R >>");
        pdf.object(22, "<< /Type /Annot /Subtype /Widget /Rect [0 0 1 1] >>");
        pdf.object(23, "<< /Type /Annot /Subtype /Link /Rect [0 0 1 1] >>");
        EXPECT_EQ(ids_of(pdf), c.ua) << c.name;
    }
}

TEST(StructureElements, FailureCarriesTheElement) {
    // A Figure reached by reference names itself; one written in place names nothing.
    TaggedPdf pdf;
    // Element 10 and a direct Figure dictionary are both kids; both lack alternative text, and one
    // failure covers them.
    pdf.root_kids = "[10 0 R << /S /Figure /P 4 0 R >>]";
    pdf.element(10, "Figure");
    const auto both = report_of(pdf);
    const auto* f = find_failure(both, "PDFUA1-FIGURE-ALTERNATIVE-TEXT-001");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->message, "a Figure structure element has neither a non-empty /Alt nor an /ActualText string");
    EXPECT_FALSE(f->object_id);  // the two records disagree

    TaggedPdf one;
    one.root_kids = "[10 0 R]";
    one.element(10, "Figure");
    const auto one_report = report_of(one);  // kept: the failure below points into it
    const auto* single = find_failure(one_report, "PDFUA1-FIGURE-ALTERNATIVE-TEXT-001");
    ASSERT_NE(single, nullptr);
    EXPECT_EQ(single->object_id, (vantle::PdfObjectId{10, 0}));
}

TEST(StructureElements, NoteIds) {
    const std::string missing = "PDFUA1-NOTE-ID-001";
    const std::string shared = "PDFUA1-NOTE-ID-UNIQUE-001";
    struct Case {
        const char* name;
        std::vector<std::string> notes;  // the entries of each Note
        Ids ua;
        // The count of shared-id checks that fail: the first owner counts once, then each later
        // Note, so two sharing give 2 and three give 3.
        std::uint64_t shared_checks;
    };
    // An empty string or a name counts as a missing /ID.
    const Case cases[] = {
        {"distinct ids", {"/ID (n1)", "/ID (n2)"}, {}, 0},
        {"no id", {"/ID (n1)", ""}, {missing}, 0},
        {"empty id", {"/ID ()"}, {missing}, 0},
        {"id as a name", {"/ID /n1"}, {missing}, 0},
        {"two share", {"/ID (n1)", "/ID (n1)"}, {shared}, 2},
        // The first owner once, then each later Note.
        {"three share", {"/ID (n1)", "/ID (n1)", "/ID (n1)"}, {shared}, 3},
    };
    for (const Case& c : cases) {
        TaggedPdf pdf;
        std::string kids = "[";
        for (std::size_t i = 0; i < c.notes.size(); ++i) {
            pdf.element(10 + static_cast<std::uint32_t>(i), "Note", c.notes[i]);
            // The Notes are objects 10, 11, … listed in order as kids of the root.
            kids += std::to_string(10 + i) + " 0 R ";
        }
        pdf.root_kids = kids + "]";
        const auto report = report_of(pdf);
        EXPECT_EQ(structure_rule_ids(report), c.ua) << c.name;
        if (c.shared_checks) {
            const auto* f = find_failure(report, shared);
            ASSERT_NE(f, nullptr);
            EXPECT_FALSE(f->object_id) << c.name;  // several Notes
        }
    }

    // Validating the counts: the shared-id failures stand for one check per record.
    TaggedPdf three;
    three.root_kids = refs({10, 11, 12});
    for (int i = 0; i < 3; ++i) three.element(10 + i, "Note", "/ID (n1)");
    TaggedPdf none;
    none.root_kids = refs({10, 11, 12});
    for (int i = 0; i < 3; ++i) none.element(10 + i, "Note", "/ID (n" + std::to_string(i) + ")");
    // `none` gives each Note its own id (n0, n1, n2), so the difference is only the shared-id
    // checks: three records sharing n1 add 3.
    EXPECT_EQ(report_of(three).checks.failed - report_of(none).checks.failed, 3u);
}

TEST(StructureElements, Headings) {
    const std::string nesting = "PDFUA1-HEADING-NESTING-001";
    const std::string count = "PDFUA1-HEADING-CHILD-COUNT-001";
    const std::string h_with_hn = "PDFUA1-HEADING-STRUCTURE-001";
    struct Case {
        const char* name;
        std::vector<std::string> types;  // in document order, all kids of one Sect
        Ids ua;
        std::string first_message;
    };
    // The first heading must be H1. Each later level may rise at most one above the one before,
    // while falling any distance. Two H siblings fail the child count, and H mixed with numbered
    // headings fails in either order. The expected message names the first level that skips.
    const Case cases[] = {
        {"in order", {"H1", "H2", "H3", "H2", "H1"}, {}, ""},
        {"skips to H4", {"H1", "H2", "H4"}, {nesting}, "heading level H4 skips an intervening heading level"},
        {"starts at H2", {"H2", "H3"}, {nesting}, "heading level H2 skips an intervening heading level"},
        {"H3 after H1", {"H1", "H3", "H2"}, {nesting}, "heading level H3 skips an intervening heading level"},
        {"only H", {"H", "P"}, {}, ""},
        {"two H siblings", {"H", "H"}, {count}, ""},
        {"H before H1", {"H", "P", "H1"}, {h_with_hn}, ""},
        {"H after H1", {"H1", "H"}, {h_with_hn}, ""},
    };
    for (const Case& c : cases) {
        TaggedPdf pdf;
        pdf.root_kids = "[9 0 R]";
        std::string kids = "[";
        for (std::size_t i = 0; i < c.types.size(); ++i) {
            // The headings are objects 10, 11, …, each with /P pointing at the Sect, object 9.
            pdf.element(10 + static_cast<std::uint32_t>(i), c.types[i], "/P 9 0 R");
            kids += std::to_string(10 + i) + " 0 R ";
        }
        pdf.element(9, "Sect", "/K " + kids + "]");
        const auto report = report_of(pdf);
        EXPECT_EQ(structure_rule_ids(report), c.ua) << c.name;
        if (!c.first_message.empty()) {
            const auto* f = find_failure(report, nesting);
            ASSERT_NE(f, nullptr);
            EXPECT_EQ(f->message, c.first_message) << c.name;
        }
    }

    // The order runs over the whole document, depth first: H1 in one Sect, H3 in the next.
    TaggedPdf across;
    // Both sections are kids of the root; H3 after H1 still skips a level across the section
    // boundary.
    across.root_kids = refs({9, 12});
    across.element(9, "Sect", "/K [10 0 R]").element(10, "H1", "/P 9 0 R");
    across.element(12, "Sect", "/K [13 0 R]").element(13, "H3", "/P 12 0 R");
    EXPECT_EQ(ids_of(across), (Ids{nesting}));

    // Custom types count by what they resolve to.
    TaggedPdf mapped;
    // Title resolves to H1 and Sub to H3, so they skip just as the standard types would.
    mapped.root_entries = "/RoleMap << /Title /H1 /Sub /H3 >>";
    mapped.root_kids = refs({10, 11});
    mapped.element(10, "Title").element(11, "Sub");
    EXPECT_EQ(ids_of(mapped), (Ids{nesting}));
}

TEST(StructureElements, TypeNamesRecorded) {
    // Every /S name is recorded once; those that are not UTF-8 are listed for the name rows of
    // PDF/A-2 and PDF/A-3.
    TaggedPdf pdf;
    // The #xx escapes give Caf#C3#A9 bytes that form valid UTF-8, and Bad#FF a lone 0xFF byte that
    // does not.
    pdf.root_entries = "/RoleMap << /Caf#C3#A9 /P /Bad#FF /P >>";
    // Element 12 is listed twice, yet P is recorded once; both escaped names map to P, so no type
    // counts as unmapped.
    pdf.root_kids = refs({10, 11, 12, 12});
    pdf.element(10, "Caf#C3#A9").element(11, "Bad#FF").element(12, "P");
    const std::string bytes = pdf.build();
    auto a2 = vantle::test::features_of(bytes, ValidationProfile::PdfA2b);
    ASSERT_TRUE(a2.ok());
    const auto& tree = a2.value().structure_tree;
    EXPECT_EQ(tree.structure_types, (std::set<std::string>{"Bad\xFF", "Caf\xC3\xA9", "P"}));
    // Only object 11's name is listed, with its object id.
    ASSERT_EQ(tree.invalid_unicode_structure_types.size(), 1u);
    EXPECT_EQ(tree.invalid_unicode_structure_types[0].description, "a structure element /S name is not valid UTF-8");
    EXPECT_EQ(tree.invalid_unicode_structure_types[0].object_id, (vantle::PdfObjectId{11, 0}));
    EXPECT_FALSE(tree.has_unmapped_type);
    // Under PDF/A-1b and PDF/UA-1 the names are still recorded, but the invalid-UTF-8 list stays
    // empty.
    for (auto profile : {ValidationProfile::PdfA1b, ValidationProfile::PdfUa1}) {
        auto other = vantle::test::features_of(bytes, profile);
        ASSERT_TRUE(other.ok());
        EXPECT_TRUE(other.value().structure_tree.invalid_unicode_structure_types.empty());
        EXPECT_EQ(other.value().structure_tree.structure_types.size(), 3u);
    }
}

TEST(StructureTree, HostileTreesEndBounded) {
    // A chain of elements far deeper than the reference-depth limit ends with that error.
    {
        // Each element's /K points at the next one, 100,000 levels deep. Validation must stop with
        // a ReferenceDepth PDF error instead of walking the whole chain.
        constexpr int kDepth = 100000;
        TaggedPdf pdf;
        pdf.root_kids = "[10 0 R]";
        // Each element as small as it can be, so the file stays within the loader's object limits.
        for (int i = 0; i < kDepth; ++i)
            pdf.object(10 + i, "<< /S /Div " + (i + 1 < kDepth ? "/K " + std::to_string(11 + i) + " 0 R" : "") + " >>");
        auto r = validate_tagged(pdf.build(), ValidationProfile::PdfUa1);
        ASSERT_FALSE(r.ok());
        ASSERT_EQ(r.error().variant, vantle::ValidationError::Variant::Pdf);
        EXPECT_EQ(r.error().pdf.kind, vantle::PdfErrorKind::ReferenceDepth);
    }
    // An element among its own kids.
    {
        TaggedPdf pdf;
        pdf.root_kids = "[10 0 R]";
        // Element 11 lists its own parent, 10, among its kids. Each of the three profiles,
        // PDF/A-1b included, ends with the same ReferenceDepth error.
        pdf.element(10, "Div", "/K [11 0 R]").element(11, "P", "/P 10 0 R /K [10 0 R]");
        for (auto profile : {ValidationProfile::PdfUa1, ValidationProfile::PdfA1a, ValidationProfile::PdfA1b}) {
            auto r = validate_tagged(pdf.build(), profile);
            ASSERT_FALSE(r.ok());
            EXPECT_EQ(r.error().pdf.kind, vantle::PdfErrorKind::ReferenceDepth);
        }
    }
    // A role map of 100,000 keys in one chain, used by an element.
    {
        constexpr int kLength = 100000;
        // Key Ti maps to Ti+1 and the last key to P. Both the head and the tail of the chain
        // resolve, and no structure row fails.
        std::string map;
        for (int i = 0; i < kLength; ++i)
            map += "/T" + std::to_string(i) + (i + 1 == kLength ? " /P " : " /T" + std::to_string(i + 1) + " ");
        TaggedPdf pdf;
        pdf.root_entries = "/RoleMap << " + map + ">>";
        pdf.root_kids = refs({10, 11});
        pdf.element(10, "T0").element(11, "T99999");
        EXPECT_EQ(ids_of(pdf), Ids{});
    }
}

TEST(StructureTree, SharedElementsAreVisitedOnce) {
    // Forty levels, each Div listing the next one twice: walked as a tree that is 2^40 visits;
    // each element is looked at once, and the Figure at the bottom fails once.
    constexpr int kLevels = 40;
    // Each level's /K lists the next element twice, so the number of paths doubles at every level.
    // The check depends on each element being examined once, leaving a single Figure failure for
    // object 50.
    TaggedPdf pdf;
    pdf.root_kids = "[10 0 R]";
    for (int i = 0; i < kLevels; ++i) {
        const std::string next = std::to_string(11 + i) + " 0 R";
        pdf.element(10 + i, "Div", "/K [" + next + " " + next + "]");
    }
    pdf.element(10 + kLevels, "Figure");
    const auto report = report_of(pdf);
    EXPECT_EQ(structure_rule_ids(report), (Ids{"PDFUA1-FIGURE-ALTERNATIVE-TEXT-001"}));

    // What depends on the parent is judged at each listing: an LI under an L and under a Div.
    TaggedPdf li;
    li.root_kids = refs({10, 11});
    // Element 12 is a kid of both the L and the Div; only the listing under the Div fails the LI
    // parent row.
    li.element(10, "L", "/K [12 0 R]").element(11, "Div", "/K [12 0 R]");
    li.element(12, "LI", "/P 10 0 R");
    EXPECT_EQ(ids_of(li), (Ids{"PDFUA1-LI-PARENT-001"}));
    // Listed twice under the same L, it is fine both times; its own Note id is not shared with itself.
    TaggedPdf twice;
    twice.root_kids = refs({10});
    // Element 12 appears twice in the same /K array. One object listed twice is one owner of its
    // /ID, so no shared-id row fails.
    twice.element(10, "Div", "/K [12 0 R 12 0 R]").element(12, "Note", "/ID (n1)");
    EXPECT_EQ(ids_of(twice), Ids{});
}
