// The document-level rules: header, encryption, trailer identifier, catalog, metadata stream,
// declared part and conformance, implementation limits, the PDF/A-1 embedded-file ban and the
// PDF/UA document flags. They read summaries only: the document summary, the raw-syntax facts,
// the catalog features and the limit findings of the content walk.
#pragma once

#include <string_view>
#include <vector>

#include "vantle/content/summary.hpp"
#include "vantle/core/rows.hpp"
#include "vantle/report/pdf_document.hpp"
#include "vantle/structure/document_features.hpp"
#include "vantle/syntax/raw_scan.hpp"

namespace vantle::document {

struct RowInput {
    const PdfDocument& document;
    const syntax::HeaderSummary& header;
    const syntax::ObjectLimitsSummary& object_limits;
    const structure::DocumentFeatureSummary& features;
    const content::ContentExecutionSummary& content;
    // Every file specification that embeds a file: the catalog walk's, then the actions walk's.
    const RuleFailures& file_specs_with_embedded_files;
};

// The groups of rows, as the driver's order places them.
enum class Group : std::uint8_t {
    Encryption,
    Header,
    TrailerId,
    Catalog,
    MetadataStream,
    DeclaredIdentification,  // pdfaid:part and pdfaid:conformance values
    TaggedDocument,
    EmbeddedFiles,
    ObjectLimits,
    PdfUaHeader,
    PdfUaEncryption,
    PdfUaMetadata,
    PdfUaViewerPreferences,
    PdfUaTagging,  // marked, suspects, structure tree root
};

void collect(Group group, const RowInput& input, RowSink& sink);
// The stage and preflight flag the group declares.
GroupDeclaration declaration(Group group);
// Every row, for the rule catalogue.
void rule_rows(std::vector<RowRule>& out);

}  // namespace vantle::document
