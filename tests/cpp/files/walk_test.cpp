// The walk of the EmbeddedFiles name tree, optional-content configurations and the object-table
// scan, on documents loaded the way a validation run loads them.
#include "vantle/files/inspect.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/pdf_writer.hpp"
#include "vantle/validation/preparation.hpp"

namespace {

using vantle::PdfErrorKind;
using vantle::RuleFailures;
using vantle::SafetyLimits;
using vantle::test::PdfWriter;
namespace files = vantle::files;

// Holds what one walk produced: the summary filled by both halves, the EF failures from the
// name-tree half, and the error that stopped the walk, if any.
struct Walked {
    files::FileSummary summary;
    RuleFailures with_embedded_files;
    std::optional<vantle::PdfError> error;
};

// All eight demand flags are on, so every check in both halves runs.
files::FileDemand everything() {
    return {true, true, true, true, true, true, true, true};
}

// Runs both halves of the walk, under `limits`, over a document whose catalog (1) has
// `catalog_extra`.
Walked walk(PdfWriter& w, const std::string& catalog_extra, files::FileDemand demand = everything(),
            const files::EmbeddedPdfCheck* check = nullptr, SafetyLimits limits = {}) {
    // Objects 1 to 3 are always written here, so tests supply only catalog extras and objects from
    // 10 on. Rewriting them also lets a writer be walked more than once.
    w.object(1, "<< /Type /Catalog /Pages 2 0 R " + catalog_extra + " >>");
    w.object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    w.object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>");
    Walked out;
    const std::string bytes = w.build();  // the preparation reads it in place
    // Preparation runs under default limits, so only the inspection below sees the test's limits.
    // This is how max_object_count can stop the walk without stopping the load.
    auto prepared = vantle::prepare_for_validation(bytes, SafetyLimits{});
    EXPECT_TRUE(prepared.ok());
    if (!prepared.ok()) return out;
    const vantle::ValidationPreparation& prep = prepared.value();
    // The input refers into prep and bytes, both of which stay alive until walk returns.
    const files::FileInput in{*prep.document, *prep.catalog->dictionary, *prep.pages, limits, demand, check};
    // The name-tree and optional-content half runs first. An error there returns before the
    // embedded streams are inspected.
    auto first = files::inspect_names_and_optional_content(in, out.summary, out.with_embedded_files);
    if (!first.ok()) {
        out.error = first.error();
        return out;
    }
    auto second = files::inspect_embedded_files(in, out.summary);
    if (!second.ok()) out.error = second.error();
    return out;
}

// Keeps only the descriptions so a whole list can be compared with one EXPECT_EQ.
std::vector<std::string> messages(const RuleFailures& list) {
    std::vector<std::string> out;
    for (const auto& f : list) out.push_back(f.description);
    return out;
}

// ---------------------------------------------------------------------------------------------
// Name trees

TEST(NameTree, ValuesAreTheOddItemsAndATrailingKeyIsIgnored) {
    PdfWriter w;
    // Name arrays alternate key and value. The trailing (b) has no value, so object 11 is the only
    // specification found.
    w.object(10, "<< /Names [(a) 11 0 R (b)] >>");
    w.object(11, "<< /Type /Filespec /F (a) /UF (a) /EF << /F 12 0 R >> >>");
    w.stream(12, "", "x");
    const Walked r = walk(w, "/Names << /EmbeddedFiles 10 0 R >>");
    ASSERT_FALSE(r.error);
    ASSERT_EQ(r.with_embedded_files.size(), 1u);
    EXPECT_EQ(r.with_embedded_files[0].description,
              "file specification in the EmbeddedFiles name tree contains an EF entry");
    EXPECT_EQ(r.with_embedded_files[0].object_id, (vantle::PdfObjectId{11, 0}));
    EXPECT_TRUE(r.summary.contains_embedded_files_name);
}

TEST(NameTree, CatalogNamesFlag) {
    struct Case {
        const char* names;
        bool expected;
    };
    // Only a dictionary under /EmbeddedFiles sets the flag, even an empty one. A null value, a
    // /Names that resolves to a stream, and no /Names all leave it false.
    const Case cases[] = {
        {"/Names << /EmbeddedFiles null >>", false},
        {"/Names << /EmbeddedFiles << /Names [] >> >>", true},
        {"/Names 10 0 R", false},  // a stream, not a dictionary
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.names);
        PdfWriter w;
        w.stream(10, "/EmbeddedFiles << /Names [] >>", "");
        EXPECT_EQ(walk(w, c.names).summary.contains_embedded_files_name, c.expected);
    }
}

TEST(NameTree, ANodeAmongItsOwnKidsIsACycle) {
    PdfWriter w;
    // Nodes 10 and 11 list each other as kids. The walk must stop with ReferenceDepth instead of
    // looping.
    w.object(10, "<< /Kids [11 0 R] >>");
    w.object(11, "<< /Kids [10 0 R] >>");
    const Walked r = walk(w, "/Names << /EmbeddedFiles 10 0 R >>");
    ASSERT_TRUE(r.error);
    EXPECT_EQ(r.error->kind, PdfErrorKind::ReferenceDepth);
}

// Every node of a chain lists the next one twice: 2^60 paths, one visit per node, and the leaf's
// specification counted once.
TEST(NameTree, SharedKidsAreWalkedOnce) {
    PdfWriter w;
    // Each node lists the next twice. Without remembering visited nodes, the 60 levels would give
    // 2^60 paths.
    const int kLevels = 60;
    for (int i = 0; i < kLevels; ++i) {
        const std::string next = std::to_string(11 + i) + " 0 R";
        w.object(10 + i, "<< /Kids [" + next + " " + next + "] >>");
    }
    w.object(10 + kLevels, "<< /Names [(a) 200 0 R] >>");
    w.object(200, "<< /Type /Filespec /F (a) /UF () /EF << /F 201 0 R >> >>");
    w.stream(201, "", "x");
    // The copy is taken before walk writes the catalog and pages, so the bounded run starts from
    // the same objects.
    PdfWriter copy = w;
    const Walked r = walk(w, "/Names << /EmbeddedFiles 10 0 R >>");
    ASSERT_FALSE(r.error);
    EXPECT_EQ(r.with_embedded_files.size(), 1u);
    // The empty /UF of object 200 is reported once, although the tree reaches it along every path.
    EXPECT_EQ(r.summary.file_specs_missing_or_empty_f_or_uf.size(), 1u);  // from the scan, once

    // The node counter still bounds the walk.
    SafetyLimits few;
    // Node 10's chain of 61 nodes is more than 20, so the counter ends the walk with
    // TooManyObjects.
    few.max_object_count = 20;
    const Walked bounded = walk(copy, "/Names << /EmbeddedFiles 10 0 R >>", everything(), nullptr, few);
    ASSERT_TRUE(bounded.error);
    EXPECT_EQ(bounded.error->kind, PdfErrorKind::TooManyObjects);
}

// ---------------------------------------------------------------------------------------------
// Optional content

struct OptionalContentCase {
    const char* name;
    std::string properties;
    // Each expected message list defaults to empty, so cases name only the lists that should fail.
    std::vector<std::string> missing_names = {}, duplicates = {}, orders = {}, as_entries = {};
};

TEST(OptionalContent, Configurations) {
    // Configuration 0 is /D and the /Configs entries follow from 1. An absent /Order is not
    // checked. A name that is not a string counts as missing. Messages quote duplicate names with
    // quotes, backslashes and tabs escaped.
    const OptionalContentCase cases[] = {
        {"named, complete order", "<< /OCGs [5 0 R 6 0 R] /D << /Name (Base) /Order [5 0 R [6 0 R]] >> >>"},
        {"order omits a group",
         "<< /OCGs [5 0 R 6 0 R 7 0 R] /D << /Name (Base) /Order [5 0 R [6 0 R]] >> >>",
         {},
         {},
         {"optional-content configuration 0 /Order omits an OCG"}},
        {"no order is not checked", "<< /OCGs [5 0 R] /D << /Name (Base) >> >>"},
        {"no name, with /AS",
         "<< /D << /AS [] >> >>",
         {"optional-content configuration 0 has no nonempty /Name"},
         {},
         {},
         {"optional-content configuration 0 contains /AS"}},
        {"empty and non-string names",
         "<< /D << /Name () >> /Configs [<< /Name /Base >> << /Name (Other) >>] >>",
         {"optional-content configuration 0 has no nonempty /Name",
          "optional-content configuration 1 has no nonempty /Name"}},
        {"duplicate name, quoted",
         "<< /D << /Name (Base) >> /Configs [<< /Name (Base) >>] >>",
         {},
         {"optional-content configuration 1 duplicates /Name \"Base\""}},
        {"quotes and controls escaped",
         "<< /D << /Name (a\"b\\\\c\\t) >> /Configs [<< /Name (a\"b\\\\c\\t) >>] >>",
         {},
         {"optional-content configuration 1 duplicates /Name \"a\\\"b\\\\c\\t\""}},
        // e acute and e grave in PDFDocEncoding: different names, though neither is UTF-8.
        {"single-byte names stay distinct", "<< /D << /Name (\\351) >> /Configs [<< /Name (\\350) >>] >>"},
    };
    for (const OptionalContentCase& c : cases) {
        SCOPED_TRACE(c.name);
        PdfWriter w;
        const Walked r = walk(w, "/OCProperties " + c.properties);
        ASSERT_FALSE(r.error);
        // Every case has /OCProperties, so the flag must be set even when nothing fails.
        EXPECT_TRUE(r.summary.contains_optional_content);
        EXPECT_EQ(messages(r.summary.optional_content_missing_names), c.missing_names);
        EXPECT_EQ(messages(r.summary.optional_content_duplicate_names), c.duplicates);
        EXPECT_EQ(messages(r.summary.optional_content_invalid_orders), c.orders);
        EXPECT_EQ(messages(r.summary.optional_content_as_entries), c.as_entries);
    }
}

TEST(OptionalContent, DuplicatesAndOrderOnlyWhenAsked) {
    // With only optional_content demanded, the duplicate and order checks are off.
    files::FileDemand names_only{};
    names_only.optional_content = true;
    PdfWriter w;
    // The duplicate "Base" and the empty /Order, which omits group 5, would fail with full demand
    // but must report nothing here.
    const Walked r = walk(w, "/OCProperties << /OCGs [5 0 R] /D << /Name (Base) /Order [] >> /Configs [<< /Name (Base) >>] >>",
                          names_only);
    EXPECT_TRUE(r.summary.optional_content_duplicate_names.empty());
    EXPECT_TRUE(r.summary.optional_content_invalid_orders.empty());
}

// ---------------------------------------------------------------------------------------------
// Embedded streams

TEST(EmbeddedStreams, EachStreamIsValidatedOnce) {
    PdfWriter w;
    // Stream 20 is reached three times: 11 /F, 11 /UF and 12 /F.
    w.object(11, "<< /F (a) /UF (a) /EF << /F 20 0 R /UF 20 0 R >> >>");
    w.object(12, "<< /F (b) /UF (b) /EF << /F 20 0 R >> >>");
    w.stream(20, "/Subtype /application#2Fpdf", "%PDF-1.4 not really");
    int calls = 0;
    files::EmbeddedBudget budget{1 << 20};
    // The check answers "not PDF/A" and counts its calls. The result is computed once per stream
    // but reported for each reference, and the budget is charged once with the stream's length.
    const files::EmbeddedPdfCheck check{&budget, [&](std::string_view) -> vantle::PdfResult<bool> {
                                            ++calls;
                                            return false;
                                        }};
    const Walked r = walk(w, "", everything(), &check);
    ASSERT_FALSE(r.error);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(r.summary.embedded_files_not_pdfa.size(), 3u);  // 11 /F, 11 /UF, 12 /F
    EXPECT_EQ(budget.used, std::string("%PDF-1.4 not really").size());
}

TEST(EmbeddedStreams, WhatNeedsNoValidation) {
    PdfWriter w;
    w.object(11, "<< /F (a) /UF (a) /EF << /F 20 0 R /UF 21 0 R >> >>");
    // "%PDF" is too short to be checked, and object 21 is not a stream. Both are reported as not
    // PDF/A without calling the check, even though the check would return true.
    w.stream(20, "", "%PDF");                          // too short
    w.object(21, "<< /Not /AStream >>");              // not a stream
    int calls = 0;
    files::EmbeddedBudget budget{1 << 20};
    const files::EmbeddedPdfCheck check{&budget, [&](std::string_view) -> vantle::PdfResult<bool> {
                                            ++calls;
                                            return true;
                                        }};
    const Walked r = walk(w, "", everything(), &check);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(messages(r.summary.embedded_files_not_pdfa),
              (std::vector<std::string>{"embedded-file stream /F is not a valid PDF/A-1 or PDF/A-2 document",
                                        "embedded-file stream /UF is not a valid PDF/A-1 or PDF/A-2 document"}));
}

TEST(MimeType, NamesAsBytes) {
    struct Case {
        const char* bytes;
        bool expected;
    };
    // A MIME type needs exactly one slash with non-empty parts on both sides and no spaces. Dots,
    // underscores, hyphens and plus signs are accepted.
    const Case cases[] = {
        {"application/pdf", true}, {"text/plain", true},  {"image/svg+xml", true}, {"a.b/c_d-e", true},
        {"pdf", false},           {"application/", false}, {"/pdf", false},        {"a/b/c", false},
        {"text plain", false},    {"text/pla in", false},  {"", false},            {"/", false},
    };
    for (const Case& c : cases) EXPECT_EQ(files::is_mime_type(c.bytes), c.expected) << c.bytes;
}

}  // namespace
