// The metadata rule rows: XMP packet and properties, identification schemas and prefixes, and the
// PDF/A-1 Info/XMP consistency.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vantle/core/rows.hpp"
#include "vantle/metadata/info_dictionary.hpp"
#include "vantle/metadata/xmp_metadata.hpp"

namespace vantle::metadata {

// A text in double quotes with backslash escapes (\" \\ \t \r \n \0, \u{…} for characters that do
// not print), and a list of such texts in brackets: ["a", "b"], [] when empty.
std::string debug_quoted(std::string_view text);
std::string debug_list(const std::vector<std::string>& values);


struct RowInput {
    const XmpMetadata* xmp;  // absent without a parsed packet
    std::optional<PdfObjectId> xmp_object;
    const DocumentMetadata& info;
    std::optional<PdfObjectId> info_object;
};

enum class Group : std::uint8_t {
    Xmp,                   // packet header, encoding, predefined and extension properties
    Identification,        // PDF/A identification prefixes, then the schema's presence
    InfoConsistency,       // PDF/A-1 Info entries against their XMP equivalents
    PdfUaIdentification,   // PDF/UA schema, pdfuaid:part, prefixes
};

void collect(Group group, const RowInput& input, RowSink& sink);
// The stage and preflight flag the group declares.
GroupDeclaration declaration(Group group);
// Every row, for the rule catalogue.
void rule_rows(std::vector<RowRule>& out);

}  // namespace vantle::metadata
