// PdfDocument: the normalised summary of a loaded document that every report carries.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "vantle/color/output_intents.hpp"
#include "vantle/core/object_id.hpp"
#include "vantle/metadata/info_dictionary.hpp"
#include "vantle/metadata/xmp_metadata.hpp"

namespace vantle {

// Every flag starts false, so a default-built value reports no metadata entry at all.
struct CatalogMetadataStream {
    bool present = false;
    bool is_stream = false;
    bool type_is_metadata = false;
    bool subtype_is_xml = false;
    bool has_filter = false;
};

// Both counts start at zero for a document with no fonts.
struct FontSummary {
    std::uint64_t total = 0;
    std::uint64_t embedded = 0;
};

// Values the document may lack are std::optional, and the rest default to false, zero or empty. A
// default-built summary therefore describes an empty, unencrypted document with no catalog.
struct PdfDocument {
    std::string version;
    bool encrypted = false;
    std::optional<std::uint64_t> encryption_permissions;
    std::optional<PdfObjectId> encryption_dictionary_object;
    bool encrypted_content_unavailable = false;
    std::optional<PdfObjectId> catalog_reference;
    bool catalog_present = false;
    std::uint64_t page_count = 0;
    std::vector<std::string> trailer_keys;
    std::optional<std::vector<std::string>> trailer_id;
    metadata::DocumentMetadata info;
    std::optional<PdfObjectId> info_object;
    std::optional<metadata::XmpMetadata> xmp;
    std::optional<PdfObjectId> xmp_object;
    std::optional<std::string> xmp_parse_error;
    CatalogMetadataStream catalog_metadata;
    color::OutputIntentsSummary output_intents_summary;
    FontSummary fonts;
    std::uint64_t object_count = 0;

    // Forwards to metadata::info_value on the info member and returns its pointer as is.
    const std::string* info_value(std::string_view key) const { return metadata::info_value(info, key); }
};

}  // namespace vantle
