// parse_xmp: the bytes of the catalog metadata stream to the XmpMetadata record.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "vantle/core/result.hpp"
#include "vantle/metadata/xmp_metadata.hpp"
#include "vantle/metadata/xmp_rdf.hpp"

namespace vantle::metadata {

// Decodes, parses under the XML limits, checks the RDF grammar and runs the schema inspections.
// The error is the English message that the document summary keeps as `xmp_parse_error`.
// Never throws; every resource it uses is bounded by the input size and the XML limits.
Result<XmpMetadata, std::string> parse_xmp(std::string_view bytes);

// Whether the raw stream bytes look like UTF-8 (no BOM other than the UTF-8 one, no NUL in the
// first two bytes).
bool actual_encoding_is_utf8(std::string_view raw);

// The first top-level property with this namespace and name is written with a lexical prefix
// other than `expected` (an unprefixed property passes).
bool identification_property_has_wrong_prefix(const std::vector<XmpProperty>& top_level, std::string_view ns,
                                              std::string_view local, std::string_view expected);
// 4 = part, 5 = conformance, 6 = amd, 7 = corr: pdfaid properties not written as "pdfaid:".
std::set<IdentificationProperty> inspect_identification_prefixes(const std::vector<XmpProperty>& top_level);
// 3 = part, 4 = amd, 5 = corr: pdfuaid properties not written as "pdfuaid:".
std::set<IdentificationProperty> inspect_pdfua_identification_prefixes(const std::vector<XmpProperty>& top_level);

}  // namespace vantle::metadata
