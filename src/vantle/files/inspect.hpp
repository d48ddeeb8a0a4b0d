// The walk behind the file and optional-content rows: the EmbeddedFiles name tree, optional-content
// configurations, associated files and the object-table scan for embedded-file specifications.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

#include "vantle/core/errors.hpp"
#include "vantle/core/failure.hpp"
#include "vantle/core/limits.hpp"
#include "vantle/files/summary.hpp"
#include "vantle/pdf/document.hpp"
#include "vantle/pdf/resolve.hpp"

namespace vantle::files {

// Embedded documents may hold embedded documents of their own; beyond this many levels below the
// outer document an attachment is not validated, and counts as not shown to be PDF/A.
inline constexpr std::size_t kMaxEmbeddedDocumentDepth = 4;

// Decoded bytes spent on embedded documents: the embedded-file streams and the runs that validate
// them, at every level. One budget is shared by an outer run and everything embedded in it, so
// nested attachments cannot each start again from a fresh total.
struct EmbeddedBudget {
    std::uint64_t limit = 0;
    std::uint64_t used = 0;

    std::uint64_t remaining() const { return used < limit ? limit - used : 0; }
    // Adds `bytes`; fails with WorkBudgetLimit once the total passes the limit.
    PdfResult<Unit> charge(std::uint64_t bytes);
};

// How an embedded document is validated. The validation layer owns the entry points and hands
// this in; `is_pdfa` answers whether the bytes are a PDF/A-1b or PDF/A-2b document (compliance-only
// mode), and its errors stop the outer run.
struct EmbeddedPdfCheck {
    EmbeddedBudget* budget = nullptr;
    std::function<PdfResult<bool>(std::string_view bytes)> is_pdfa;
};

// Which optional parts of the walk the profile asks for.
struct FileDemand {
    bool name_tree_file_specs = false;  // name-tree specifications that embed a file
    bool file_names = false;            // /F and /UF as non-empty strings
    bool scan = false;                  // the object-table scan for embedded-file specifications
    bool streams = false;               // /F and /UF both present; the embedded streams
    bool embedded_pdfa = false;         // embedded files are PDF/A-1 or PDF/A-2 documents
    bool associated = false;            // /AF associations, /AFRelationship, MIME types
    bool optional_content = false;      // configuration names and /AS
    bool optional_content_order = false;  // duplicate names, complete /Order
};

struct FileInput {
    const pdf::Document& document;
    const pdf::Dictionary& catalog;
    std::span<const pdf::PageEntry> pages;
    const SafetyLimits& limits;
    FileDemand demand;
    const EmbeddedPdfCheck* embedded = nullptr;  // none: embedded documents are not validated
};

// The /Names dictionary with its EmbeddedFiles name tree, then optional content. Name-tree
// specifications with /EF go to `with_embedded_files`.
PdfResult<Unit> inspect_names_and_optional_content(const FileInput& in, FileSummary& summary,
                                                   RuleFailures& with_embedded_files);

// Associated files, then the scan of the object table for embedded-file specifications.
PdfResult<Unit> inspect_embedded_files(const FileInput& in, FileSummary& summary);

// A MIME type: type "/" subtype, both non-empty runs of letters, digits and + - . _
bool is_mime_type(std::string_view bytes);

}  // namespace vantle::files
