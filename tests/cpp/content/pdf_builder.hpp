// Builds small PDF files in memory for content-walk tests, and loads them.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "vantle/content/executor.hpp"
#include "vantle/pdf/document.hpp"
#include "vantle/pdf/resolve.hpp"

namespace content_test {

// Holds object bodies keyed by object number. Because the map is ordered, bytes() writes the
// objects in ascending order and builds their cross-reference table.
class PdfBuilder {
public:
    // Object `number` with a plain body ("<< /Type /Page ... >>").
    PdfBuilder& object(int number, std::string body) {
        // A later call with the same number replaces the earlier body.
        objects_[number] = std::move(body);
        return *this;
    }
    // Object `number` as a stream: the dictionary entries without << >> and /Length, and the data.
    PdfBuilder& stream(int number, const std::string& dict_entries, const std::string& data) {
        // /Length is the size of data alone; the newlines around the data belong to the stream and
        // endstream keywords.
        objects_[number] = "<< " + dict_entries + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data +
                           "\nendstream";
        return *this;
    }
    // Catalog as object 1 and a /Pages node as object 2 whose kids are the given page objects.
    PdfBuilder& pages(const std::vector<int>& kids, const std::string& extra_pages_entries = "") {
        std::string k;
        for (int id : kids) k += std::to_string(id) + " 0 R ";
        // Objects 1 and 2 are always written here, replacing any earlier bodies with those
        // numbers.
        object(1, "<< /Type /Catalog /Pages 2 0 R >>");
        // extra_pages_entries goes inside the /Pages dictionary, for example resources the pages
        // inherit.
        object(2, "<< /Type /Pages /Kids [" + k + "] /Count " + std::to_string(kids.size()) + " " +
                      extra_pages_entries + " >>");
        return *this;
    }
    std::string bytes() const {
        // The second line is a comment of high-byte characters, which marks the file as binary in
        // the usual PDF way.
        std::string out = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";
        std::map<int, std::size_t> offsets;
        int max_id = 0;
        for (const auto& [n, body] : objects_) {
            // The offset is taken before the "n 0 obj" header, which is where the xref entry must
            // point.
            offsets[n] = out.size();
            out += std::to_string(n) + " 0 obj\n" + body + "\nendobj\n";
            max_id = std::max(max_id, n);
        }
        const std::size_t xref = out.size();
        // One subsection covers objects 0 to max_id; entry 0 is the head of the free list.
        out += "xref\n0 " + std::to_string(max_id + 1) + "\n0000000000 65535 f \n";
        for (int n = 1; n <= max_id; ++n) {
            char line[32];
            auto it = offsets.find(n);
            // Numbers that were never set get free entries, so each line's position still matches
            // its object number.
            if (it == offsets.end()) std::snprintf(line, sizeof line, "0000000000 65535 f \n");
            else std::snprintf(line, sizeof line, "%010zu 00000 n \n", it->second);
            out += line;
        }
        // /Size is one more than the highest object number, matching the number of xref entries.
        out += "trailer\n<< /Size " + std::to_string(max_id + 1) + " /Root 1 0 R >>\nstartxref\n" +
               std::to_string(xref) + "\n%%EOF\n";
        return out;
    }

private:
    std::map<int, std::string> objects_;
};

struct Loaded {
    std::unique_ptr<vantle::pdf::Document> document;
    std::vector<vantle::pdf::PageEntry> pages;
};

// Only the per-stream decode limit reaches the loader; the catalog and page-tree steps get the
// full limits. After any failure the partly filled result is returned, and its document may be
// null.
inline Loaded load(const PdfBuilder& builder, const vantle::SafetyLimits& limits = {}) {
    Loaded out;
    vantle::pdf::LoadOptions options;
    options.max_decoded_stream_size = limits.max_decoded_stream_size;
    auto doc = vantle::pdf::Document::load(builder.bytes(), options);
    EXPECT_TRUE(doc.ok()) << (doc.ok() ? "" : doc.error().message);
    if (!doc.ok()) return out;
    out.document = std::move(doc).value();
    auto catalog = vantle::pdf::resolve_catalog(*out.document, limits);
    // Success here also needs the catalog to be present, not just a result without error.
    EXPECT_TRUE(catalog.ok() && catalog.value().has_value());
    if (!catalog.ok() || !catalog.value()) return out;
    auto pages = vantle::pdf::collect_pages(*out.document, *catalog.value(), limits);
    EXPECT_TRUE(pages.ok());
    if (pages.ok()) out.pages = pages.value();
    return out;
}

inline vantle::PdfResult<vantle::content::ContentExecutionSummary> walk(
    const Loaded& loaded, const vantle::SafetyLimits& limits = {},
    const vantle::content::TaggedTextLanguage& tagged = {}) {
    // No cache is passed, so each call decodes its streams afresh.
    return vantle::content::execute_content(*loaded.document, loaded.pages, limits, tagged);
}

// One page (object 3) with the given content (object 4) and resources text.
inline PdfBuilder single_page(const std::string& content, const std::string& resources = "<< >>") {
    PdfBuilder b;
    b.pages({3});
    // Every page built this way gets the same fixed 10 by 10 MediaBox.
    b.object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] /Resources " + resources + " /Contents 4 0 R >>");
    b.stream(4, "", content);
    return b;
}

}  // namespace content_test
