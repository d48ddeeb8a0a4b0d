// Page boundaries, /PresSteps and the catalog, permission, signature-reference and form entries
// PDF/A-2 and PDF/A-3 forbid.
#include "vantle/catalog/inspect.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/pdf_writer.hpp"
#include "vantle/validation/preparation.hpp"
#include "vantle/vantle.hpp"

namespace {

using vantle::PdfErrorKind;
using vantle::RuleFailures;
using vantle::SafetyLimits;
using vantle::test::PdfWriter;
namespace catalog = vantle::catalog;

// Result of run: summary collects the findings of both inspection steps, and error holds the error
// of the step that failed; it stays empty when both steps succeed.
struct Inspected {
    catalog::CatalogRestrictionSummary summary;
    std::optional<vantle::PdfError> error;
};

// Both steps of the walk over the document written.
Inspected run(const PdfWriter& w) {
    Inspected out;
    const SafetyLimits limits;
    const std::string bytes = w.build();  // the preparation reads it in place
    auto prepared = vantle::prepare_for_validation(bytes, limits);
    EXPECT_TRUE(prepared.ok());
    // If preparation fails, the EXPECT above has already marked the test as failed. Returning the
    // empty result keeps callers from reading a document that does not exist.
    if (!prepared.ok()) return out;
    const vantle::ValidationPreparation& prep = prepared.value();
    // Both steps read the same input: the prepared document, the catalog dictionary with its
    // object id, the page list found during preparation, and the limits that preparation used.
    const catalog::CatalogInput in{*prep.document, *prep.catalog->dictionary, prep.catalog->object_id, *prep.pages,
                                   limits};
    // Pages go first, and a failing page walk returns before the catalog entries are read. So the
    // parent-cycle test sees the page error alone.
    auto pages_done = catalog::inspect_pages(in, out.summary);
    if (!pages_done.ok()) {
        out.error = pages_done.error();
        return out;
    }
    auto entries = catalog::inspect_catalog_entries(in, out.summary);
    // A catalog error is stored next to the page findings, which stay in summary.
    if (!entries.ok()) out.error = entries.error();
    return out;
}

// Catalog (1) with `catalog_extra`, the page tree (2) with `pages_extra`, pages from 3 on.
Inspected inspect(PdfWriter& w, const std::string& catalog_extra, const std::vector<std::string>& pages,
                  const std::string& pages_extra = "") {
    // Pages are numbered from 3 in list order, and Kids follows that order. For two pages, kids
    // becomes "3 0 R 4 0 R " and /Count is 2.
    std::string kids;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        kids += std::to_string(3 + i) + " 0 R ";
        w.object(static_cast<std::uint32_t>(3 + i), "<< /Type /Page /Parent 2 0 R " + pages[i] + " >>");
    }
    w.object(1, "<< /Type /Catalog /Pages 2 0 R " + catalog_extra + " >>");
    w.object(2, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages.size()) + " " + pages_extra + " >>");
    return run(w);
}

// Descriptions keep their list order, so comparing the result with a vector checks the order of
// the findings as well as their text.
std::vector<std::string> messages(const RuleFailures& list) {
    std::vector<std::string> out;
    for (const auto& f : list) out.push_back(f.description);
    return out;
}

TEST(PageBoundaries, Sizes) {
    struct Case {
        const char* page;
        bool invalid;
    };
    // A box is expected to be invalid when a side is below 3 or above 14400, when it is not a
    // four-number array, or when it is a reference to an oversized box. Reversed corners, a
    // non-number element and a missing box all pass. The /ArtBox case shows that boxes other than
    // /MediaBox are checked too.
    const Case cases[] = {
        {"/MediaBox [0 0 612 792]", false},   {"/MediaBox [0 0 2 792]", true},
        {"/MediaBox [0 0 14400 14400]", false}, {"/MediaBox [0 0 14401 10]", true},
        {"/MediaBox [612 792 0 0]", false},   {"/MediaBox [0 0 3 3]", false},
        {"/MediaBox [0 0 2.99 100]", true},   {"/MediaBox [0 0 612]", true},
        {"/MediaBox 5", true},                {"/MediaBox [0 0 (a) 792]", false},
        {"/MediaBox 10 0 R", true},           {"", false},
        {"/MediaBox [0 0 612 792] /ArtBox [0 0 1 1]", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        PdfWriter w;
        // Object 10 is the target of the "/MediaBox 10 0 R" case. Its width of 100000 is above
        // 14400, and that case expects one invalid boundary.
        w.object(10, "[0 0 100000 10]");
        const Inspected r = inspect(w, "", {c.page});
        // In every case a bad box becomes a finding, not an error that stops the walk.
        ASSERT_FALSE(r.error);
        EXPECT_EQ(r.summary.invalid_page_boundaries.size(), c.invalid ? 1u : 0u);
    }
}

TEST(PageBoundaries, InheritedFromThePageTreeAndNamedByPage) {
    PdfWriter w;
    // The /CropBox sits on page tree node 2, so both pages inherit it. Each page gets its own
    // finding, numbered from 1 in Kids order.
    const Inspected r = inspect(w, "", {"/MediaBox [0 0 612 792]", "/MediaBox [0 0 612 792]"}, "/CropBox [0 0 1 1]");
    ASSERT_FALSE(r.error);
    EXPECT_EQ(messages(r.summary.invalid_page_boundaries),
              (std::vector<std::string>{"page 1 has an invalid /CropBox size", "page 2 has an invalid /CropBox size"}));
    // The finding names the page that inherits the box, object 4, not node 2 that holds it.
    EXPECT_EQ(r.summary.invalid_page_boundaries[1].object_id, (vantle::PdfObjectId{4, 0}));
}

TEST(PageBoundaries, AParentCycleStopsTheRun) {
    // The page's /Parent is not the node that lists it: its boxes are searched in a loop above.
    PdfWriter w;
    w.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    w.object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    w.object(3, "<< /Type /Page /Parent 10 0 R >>");
    w.object(10, "<< /Type /Pages /Parent 11 0 R >>");
    w.object(11, "<< /Type /Pages /Parent 10 0 R >>");
    const Inspected r = run(w);
    // The loop ends as a ReferenceDepth error from inspect_pages, so the catalog entries are never
    // inspected.
    ASSERT_TRUE(r.error);
    EXPECT_EQ(r.error->kind, PdfErrorKind::ReferenceDepth);
}

struct EntryCase {
    const char* catalog;
    std::vector<std::string> expected;  // every message recorded, list by list
};

// The six lists are read in a fixed order, so an expected vector must list its messages in that
// order too; this is why kPerms comes before kDigest.
std::vector<std::string> all_messages(const catalog::CatalogRestrictionSummary& s) {
    std::vector<std::string> out;
    for (const RuleFailures* list :
         {&s.catalog_with_requirements, &s.catalog_with_alternate_presentations, &s.catalog_with_needs_rendering,
          &s.permissions_with_invalid_keys, &s.signature_refs_with_digest_keys, &s.acro_forms_with_xfa})
        for (const auto& f : *list) out.push_back(f.description);
    return out;
}

TEST(CatalogEntries, ForbiddenEntries) {
    const std::string kNeeds = "document catalog contains a non-false /NeedsRendering value";
    const std::string kPerms = "permissions dictionary contains a key other than /UR3 or /DocMDP";
    const std::string kDigest = "signature reference contains a forbidden digest key in the presence of DocMDP";
    // A null /Requirements or /XFA and an empty /Perms expect no finding, so null values count as
    // absent. /NeedsRendering fails for any value other than false, including 0.
    const EntryCase cases[] = {
        {"", {}},
        {"/Requirements []", {"document catalog contains /Requirements"}},
        {"/Requirements null", {}},
        {"/Names << /AlternatePresentations << >> >>", {"document name dictionary contains /AlternatePresentations"}},
        {"/NeedsRendering false", {}},
        {"/NeedsRendering true", {kNeeds}},
        {"/NeedsRendering 0", {kNeeds}},
        {"/NeedsRendering 12 0 R", {kNeeds}},  // a reference fails whatever it points to
        // Object 13 is a signature whose reference has a digest key: present under DocMDP only.
        {"/Perms << /DocMDP 13 0 R /UR3 13 0 R >>", {kDigest}},
        {"/Perms << /DocMDP 13 0 R /Foo 1 >>", {kPerms, kDigest}},
        {"/Perms << >>", {}},
        {"/Perms << /DocMDP 13 0 R >>", {kDigest}},
        {"/Perms << /UR3 13 0 R >>", {}},
        {"/AcroForm << /Fields [] /XFA null >>", {}},
        {"/AcroForm << /Fields [] /XFA 13 0 R >>", {"the catalog AcroForm contains /XFA"}},
    };
    for (const EntryCase& c : cases) {
        SCOPED_TRACE(c.catalog);
        PdfWriter w;
        w.object(12, "false");
        w.object(13, "<< /Type /Sig /Reference [<< /Type /SigRef /DigestMethod /MD5 >>] >>");
        const Inspected r = inspect(w, c.catalog, {"/MediaBox [0 0 612 792]"});
        ASSERT_FALSE(r.error);
        EXPECT_EQ(all_messages(r.summary), c.expected);
    }
}

TEST(CatalogEntries, ObjectsOfTheFindings) {
    PdfWriter w;
    // Here /Perms is reached through object 12, which holds a key other than /UR3 or /DocMDP.
    // Object 13 is written but nothing in the catalog reaches it.
    w.object(12, "<< /Foo 1 >>");
    w.object(13, "<< /Type /Sig /Reference [<< /DigestValue <00> >> << /DigestLocation [0 1] >>] >>");
    const Inspected r = inspect(w, "/Perms 12 0 R /Requirements [] ", {"/MediaBox [0 0 612 792]"});
    ASSERT_FALSE(r.error);
    ASSERT_EQ(r.summary.permissions_with_invalid_keys.size(), 1u);
    // The permissions finding names object 12, where the offending key lies; the /Requirements
    // finding names the catalog, object 1.
    EXPECT_EQ(r.summary.permissions_with_invalid_keys[0].object_id, (vantle::PdfObjectId{12, 0}));
    EXPECT_EQ(r.summary.catalog_with_requirements[0].object_id, (vantle::PdfObjectId{1, 0}));
    EXPECT_TRUE(r.summary.signature_refs_with_digest_keys.empty());  // no DocMDP in /Perms

    PdfWriter mdp;
    // With /DocMDP naming object 13, both references of that signature carry digest keys:
    // /DigestValue in the first and /DigestLocation in the second.
    mdp.object(12, "<< /DocMDP 13 0 R >>");
    mdp.object(13, "<< /Type /Sig /Reference [<< /DigestValue <00> >> << /DigestLocation [0 1] >>] >>");
    const Inspected s = inspect(mdp, "/Perms 12 0 R", {"/MediaBox [0 0 612 792]"});
    // The two references produce a single failure entry for the signature object, and that entry
    // holds two failed checks.
    ASSERT_EQ(s.summary.signature_refs_with_digest_keys.size(), 1u);
    EXPECT_EQ(vantle::failed_check_count(s.summary.signature_refs_with_digest_keys), 2u);  // once per reference
    EXPECT_EQ(s.summary.signature_refs_with_digest_keys[0].object_id, (vantle::PdfObjectId{13, 0}));
}

// Through the rows: two pages with /PresSteps are one failure, named by the first, without object;
// PDF/A-1 has none of these rules.
TEST(CatalogRows, AggregatedUnderPdfA2Only) {
    PdfWriter w;
    w.object(1, "<< /Type /Catalog /Pages 2 0 R /NeedsRendering true >>");
    w.object(2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>");
    w.object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /PresSteps << >> >>");
    w.object(4, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /PresSteps << >> >>");
    const std::string bytes = w.build();
    // The whole validation runs from the raw bytes. Rule ids carry the profile in their prefix, so
    // PDF/A-2b findings begin with PDFA2B.
    vantle::ValidationOptions options;
    options.profile = vantle::ValidationProfile::PdfA2b;
    auto report = vantle::validate_pdf_bytes(bytes, options);
    ASSERT_TRUE(report.ok());
    const vantle::ValidationFailure* pres = nullptr;
    bool needs = false;
    for (const auto& f : report.value().failures) {
        // pres keeps the last match; its message below shows that the single failure is named
        // after page 1.
        if (f.rule_id == "PDFA2B-PRES-STEPS-001") pres = &f;
        needs = needs || (f.rule_id == "PDFA2B-CATALOG-NEEDS-RENDERING-001" && f.object_id == vantle::PdfObjectId{1, 0});
    }
    ASSERT_NE(pres, nullptr);
    EXPECT_EQ(pres->message, "page 1 contains /PresSteps");
    EXPECT_EQ(pres->object_id, std::nullopt);
    EXPECT_TRUE(needs);

    // The same bytes under PDF/A-1b must produce neither rule id with the PDFA1B prefix.
    options.profile = vantle::ValidationProfile::PdfA1b;
    auto pdfa1 = vantle::validate_pdf_bytes(bytes, options);
    ASSERT_TRUE(pdfa1.ok());
    for (const auto& f : pdfa1.value().failures) {
        EXPECT_NE(f.rule_id, "PDFA1B-PRES-STEPS-001");
        EXPECT_NE(f.rule_id, "PDFA1B-CATALOG-NEEDS-RENDERING-001");
    }
}

}  // namespace
