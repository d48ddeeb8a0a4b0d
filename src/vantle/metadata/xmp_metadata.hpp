// The XMP record kept in the document summary. Data only: parse_xmp fills it.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace vantle::metadata {

// The tests of the extension-schema container and its definitions; each failed test is one rule.
enum class ExtensionSchemaTest : std::uint8_t {
    // Values start at 1 and run consecutively, so Container is 2 and FieldDescription is 19.
    UndefinedField = 1,
    Container,
    SchemaName,
    SchemaNamespace,
    SchemaPrefix,
    SchemaProperties,
    SchemaValueTypes,
    PropertyName,
    PropertyValueType,
    PropertyCategory,
    PropertyDescription,
    ValueTypeName,
    ValueTypeNamespace,
    ValueTypePrefix,
    ValueTypeDescription,
    ValueTypeFields,
    FieldName,
    FieldValueType,
    FieldDescription,
};

// The identification properties whose lexical prefix is checked.
enum class IdentificationProperty : std::uint8_t { Part, Conformance, Amd, Corr };

// parse_xmp fills this record; when the packet has no rdf:RDF element, every field keeps its
// default except actual_encoding_is_utf8.
struct XmpMetadata {
    // Every pdfaid:part value in document order; pdfa_part holds only the first, or nothing when
    // there are none.
    std::vector<std::string> pdfa_parts;
    std::optional<std::string> pdfa_part;
    std::vector<std::string> pdfa_conformances;
    std::optional<std::string> pdfa_conformance;
    // Set when any property in the pdfaid namespace is present, whatever its name.
    bool pdfa_identification_present = false;
    bool pdfua_identification_present = false;
    std::vector<std::string> pdfua_parts;
    // True for any dc:title element, even when none yields a localized value for title_x_default.
    bool dc_title_present = false;
    std::vector<std::string> title_x_default;
    std::vector<std::string> creators;
    // Counts every dc:creator element, including ones that add nothing to creators because they
    // are not Seq or Alt arrays of simple values.
    std::size_t creator_container_count = 0;
    std::vector<std::string> description_x_default;
    std::vector<std::string> keywords;
    std::vector<std::string> creator_tools;
    std::vector<std::string> producers;
    std::vector<std::string> create_dates;
    std::vector<std::string> modify_dates;
    // Both header flags come from the xpacket processing instruction and stay false when none
    // precedes rdf:RDF.
    bool packet_header_has_bytes = false;
    bool packet_header_has_encoding = false;
    bool actual_encoding_is_utf8 = false;
    // Holds the failed extension-schema tests as a set, so each test appears at most once.
    std::set<ExtensionSchemaTest> extension_schema_failed_tests;
    std::set<std::string> invalid_predefined_xmp_properties;
    std::set<std::string> invalid_predefined_xmp_value_types;
    std::set<std::string> undefined_extension_xmp_properties;
    std::set<std::string> invalid_extension_xmp_value_types;
    std::set<IdentificationProperty> identification_prefix_failed_tests;
    std::set<IdentificationProperty> pdfua_identification_prefix_failed_tests;
    bool lang_alt_without_x_default = false;
};

}  // namespace vantle::metadata
