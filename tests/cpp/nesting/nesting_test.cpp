/*
 * Checks the PDF/UA rules on where TOC, TOCI, L, LI and LBody elements may sit and what they may
 * contain. run builds one tagged document per Nest case, validates it under PdfUa1 and returns the
 * report. Each case compares structure_rule_ids of that report with its expected ids as an ordered
 * vector. Later tests check the message and object each failure names, and that a PDF/A profile
 * reports none of these rules.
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

// One parent element (10) under the root with the given kids (11, 12, ...); a kid written as an
// integer is an MCID. The role map maps /MyTOC to TOC and /MyItem to TOCI; /Custom is not mapped.
struct Nest {
    const char* name;
    std::string parent;
    std::vector<std::string> kids;
    // Rule ids expected under PdfUa1; an empty vector means none.
    Ids ua;
};

vantle::ValidationReport run(const Nest& c) {
    TaggedPdf pdf;
    pdf.root_entries = "/RoleMap << /MyTOC /TOC /MyItem /TOCI >>";
    pdf.root_kids = "[10 0 R]";
    std::string kids = "[";
    // MCID kids take no object number, so for kids {"0", "P"} the P becomes object 11.
    std::uint32_t n = 11;
    for (const std::string& k : c.kids) {
        if (!k.empty() && k[0] >= '0' && k[0] <= '9') {
            kids += k + " ";
            continue;
        }
        // Each kid points back to parent 10 through /P.
        pdf.element(n, k, "/P 10 0 R");
        kids += std::to_string(n++) + " 0 R ";
    }
    // For kids {"TOCI", "P"} the parent's /K reads "[11 0 R 12 0 R ]".
    pdf.element(10, c.parent, "/K " + kids + "]");
    auto r = validate_tagged(pdf.build(), ValidationProfile::PdfUa1);
    EXPECT_TRUE(r.ok());
    // A failed validation yields an empty report, so the case then fails on its ids.
    return r.ok() ? std::move(r).value() : vantle::ValidationReport{};
}

}  // namespace

TEST(Nesting, ListsAndTablesOfContents) {
    const std::string toci_parent = "PDFUA1-TOCI-PARENT-001";
    const std::string li_parent = "PDFUA1-LI-PARENT-001";
    const std::string lbody_parent = "PDFUA1-LBODY-PARENT-001";
    const std::string toc_kids = "PDFUA1-TOC-KIDS-001";
    const std::string toc_caption = "PDFUA1-TOC-CAPTION-001";
    const std::string l_caption = "PDFUA1-L-CAPTION-001";
    const std::string l_kids = "PDFUA1-L-KIDS-001";
    const std::string li_kids = "PDFUA1-LI-KIDS-001";
    const std::string unmapped = "PDFUA1-STRUCT-TREE-ROLE-MAP-001";
    // An element spelled MyItem is not checked by the TOCI parent rule, yet a MyTOC parent and a
    // MyItem kid are both accepted as TOC and TOCI. An unmapped kid fails the kid rule as well as
    // the role-map rule. Every LI parent here sits under the root, so each such case reports
    // li_parent.
    const Nest cases[] = {
        // Tables of contents.
        {"TOC with caption first", "TOC", {"Caption", "TOCI", "TOCI"}, {}},
        {"TOC with caption later", "TOC", {"TOCI", "Caption"}, {toc_caption}},
        {"TOC with a P", "TOC", {"TOCI", "P"}, {toc_kids}},
        {"TOC nested in TOC", "TOC", {"TOC", "TOCI"}, {}},
        {"TOC with an MCID", "TOC", {"0"}, {}},
        {"TOC with an unmapped kid", "TOC", {"Custom"}, {unmapped, toc_kids}},
        {"TOCI under a Div", "Div", {"TOCI"}, {toci_parent}},
        {"mapped TOCI under a Div", "Div", {"MyItem"}, {}},  // the parent rule reads the /S as written
        {"TOCI under a mapped TOC", "MyTOC", {"TOCI"}, {}},
        {"mapped TOCI under a TOC", "TOC", {"MyItem"}, {}},
        // Lists.
        {"L with items and caption first", "L", {"Caption", "LI", "LI"}, {}},
        {"L with caption last", "L", {"LI", "LI", "Caption"}, {l_caption}},
        {"L with a P", "L", {"LI", "P"}, {l_kids}},
        {"L with a nested L", "L", {"LI", "L"}, {}},
        {"L with an unmapped kid", "L", {"Custom"}, {l_kids, unmapped}},
        {"L with only MCIDs", "L", {"0", "1"}, {}},
        {"LI under a Div", "Div", {"LI"}, {li_parent}},
        {"LI with label and bodies", "LI", {"Lbl", "LBody", "LBody"}, {li_parent}},  // the LI is under the root
        {"LBody under a Div", "Div", {"LBody"}, {lbody_parent}},
        {"LI with only MCIDs", "LI", {"0"}, {li_parent}},
        {"LI with a P", "LI", {"P"}, {li_kids, li_parent}},
    };
    for (const Nest& c : cases) EXPECT_EQ(structure_rule_ids(run(c)), c.ua) << c.name;
}

TEST(Nesting, WellFormedListPassesAndFailuresNameTheElement) {
    // Root > L > LI > [Lbl, LBody]: nothing to report.
    TaggedPdf pdf;
    pdf.root_kids = "[10 0 R]";
    pdf.element(10, "L", "/K [11 0 R]").element(11, "LI", "/P 10 0 R /K [12 0 R 13 0 R]");
    pdf.element(12, "Lbl", "/P 11 0 R").element(13, "LBody", "/P 11 0 R");
    auto good = validate_tagged(pdf.build(), ValidationProfile::PdfUa1);
    ASSERT_TRUE(good.ok());
    EXPECT_EQ(structure_rule_ids(good.value()), Ids{});

    // A P inside a TOC is reported once, on the P; an LI directly under the root has no parent type.
    const auto report = run({"", "TOC", {"TOCI", "P"}, {}});
    const auto* kids = find_failure(report, "PDFUA1-TOC-KIDS-001");
    ASSERT_NE(kids, nullptr);
    EXPECT_EQ(kids->message, "a TOC structure element contains a child other than TOC, TOCI, or Caption");
    EXPECT_EQ(kids->object_id, (vantle::PdfObjectId{12, 0}));
    const auto li = run({"", "LI", {"Lbl"}, {}});
    const auto* parent = find_failure(li, "PDFUA1-LI-PARENT-001");
    ASSERT_NE(parent, nullptr);
    EXPECT_EQ(parent->message, "an LI structure element is not contained in an L structure element");
    // The LI is parent element 10 itself, placed directly under the root.
    EXPECT_EQ(parent->object_id, (vantle::PdfObjectId{10, 0}));
}

TEST(Nesting, OnlyPdfUaReportsNesting) {
    const auto ids = [](ValidationProfile profile) {
        TaggedPdf pdf;
        pdf.root_kids = "[10 0 R]";
        pdf.element(10, "LI");
        auto r = validate_tagged(pdf.build(), profile);
        EXPECT_TRUE(r.ok());
        return structure_rule_ids(r.value());
    };
    // The same misplaced LI fails under PdfUa1 and reports nothing under PdfA2a.
    EXPECT_EQ(ids(ValidationProfile::PdfUa1), (Ids{"PDFUA1-LI-PARENT-001"}));
    EXPECT_EQ(ids(ValidationProfile::PdfA2a), Ids{});
}
