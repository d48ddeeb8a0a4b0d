// Loads small documents built in memory and walks their content, for the content-walk tests.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/pdf_writer.hpp"
#include "vantle/content/executor.hpp"
#include "vantle/pdf/document.hpp"
#include "vantle/pdf/resolve.hpp"

namespace content_test {

// Documents are built with the tests' one PDF writer.
using PdfBuilder = vantle::test::PdfWriter;

// Result of load(). document is null, or pages empty, when a loading step failed.
struct Loaded {
    std::unique_ptr<vantle::pdf::Document> document;
    std::vector<vantle::pdf::PageEntry> pages;
};

// Each failing step is reported with EXPECT so the test continues, and load returns what it had so
// far; callers must check document and pages. The limit on decoded stream size is copied into the
// load options so loading and the later steps share it.
inline Loaded load(const PdfBuilder& builder, const vantle::SafetyLimits& limits = {}) {
    Loaded out;
    vantle::pdf::LoadOptions options;
    options.max_decoded_stream_size = limits.max_decoded_stream_size;
    auto doc = vantle::pdf::Document::load(builder.build(), options);
    EXPECT_TRUE(doc.ok()) << (doc.ok() ? "" : doc.error().message);
    if (!doc.ok()) return out;
    out.document = std::move(doc).value();
    auto catalog = vantle::pdf::resolve_catalog(*out.document, limits);
    EXPECT_TRUE(catalog.ok() && catalog.value().has_value());
    if (!catalog.ok() || !catalog.value()) return out;
    auto pages = vantle::pdf::collect_pages(*out.document, *catalog.value(), limits);
    EXPECT_TRUE(pages.ok());
    if (pages.ok()) out.pages = pages.value();
    return out;
}

// Dereferences loaded.document, so it may be called only after load() produced a document.
inline vantle::PdfResult<vantle::content::ContentExecutionSummary> walk(
    const Loaded& loaded, const vantle::SafetyLimits& limits = {},
    const vantle::content::TaggedTextLanguage& tagged = {}) {
    return vantle::content::execute_content(*loaded.document, loaded.pages, limits, tagged);
}

// One page (object 3) with the given content (object 4) and resources text.
inline PdfBuilder single_page(const std::string& content, const std::string& resources = "<< >>") {
    // The page dictionary names object 2 as parent and object 4 as contents. Object 4 is a stream
    // whose dictionary text is empty.
    PdfBuilder b;
    b.pages({3});
    b.object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] /Resources " + resources + " /Contents 4 0 R >>");
    b.stream(4, "", content);
    return b;
}

}  // namespace content_test
