// Predefined XMP schemas with their value types, value-shape checks, and PDF/A extension schemas.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vantle/metadata/xmp_metadata.hpp"
#include "vantle/metadata/xmp_rdf.hpp"

namespace vantle::metadata {

struct ExtensionTypeDefinition {
    bool structured = false;                    // false: any simple value matches
    std::string ns;                             // Structured: the value type's namespace URI
    std::map<std::string, std::string> fields;  // Structured: field name -> value-type text
};

// Value types declared for one schema namespace, keyed by xmp_type_key of their names.
using ExtensionTypes = std::map<std::string, ExtensionTypeDefinition>;

struct ExtensionSchemaDefinitions {
    std::map<std::pair<std::string, std::string>, std::string> properties;  // (namespace, name) -> type text
    std::map<std::string, ExtensionTypes> types;                            // namespace -> its value types
};

// Normalized form of a value-type text ("Bag ProperName" -> "bag propername", "Closed Choice of
// Text" -> "text").
std::string xmp_type_key(std::string_view type);

// Whether the namespace belongs to a predefined schema; `pdfa_2_or_3` adds the later schemas.
bool predefined_xmp2004_namespace(std::string_view ns, bool pdfa_2_or_3);
// The type text of a predefined property, as written in the table.
std::optional<std::string_view> predefined_xmp2004_type(std::string_view ns, std::string_view name, bool pdfa_2_or_3);

// Whether the property has the shape the type requires; `extension_types` (the declared types of
// the property's namespace) decide for the type names they define.
bool value_type_matches(const XmpProperty& property, std::string_view type, const ExtensionTypes* extension_types);

// Whether a text compiles as an XPath expression.
bool xpath_compiles(std::string_view expression);

// Entries "{ns}name" of properties in predefined namespaces that the schema does not define.
std::set<std::string> inspect_predefined_xmp_properties(const std::vector<XmpProperty>& properties, bool pdfa_2_or_3);
// Entries "{ns}name (type)" of predefined properties of the wrong shape, "{ns}name (undefined)"
// of undefined ones.
std::set<std::string> inspect_predefined_xmp_value_types(const std::vector<XmpProperty>& properties, bool pdfa_2_or_3);

// Whether a type is a base type or a declared one (`declared_type_keys`), after stripping leading
// bag/seq/alt words.
bool xmp_type_is_known(std::string_view type, const std::set<std::string>& declared_type_keys);
// Keys of every value-type name declared in the packet's extension schemas.
std::set<std::string> declared_extension_type_keys(const std::vector<XmpProperty>& top_level);

// Failed test numbers (1..19) of the extension schema container and its declarations.
std::set<ExtensionSchemaTest> inspect_extension_schemas(const std::vector<XmpProperty>& top_level);
ExtensionSchemaDefinitions extension_schema_property_definitions(const std::vector<XmpProperty>& top_level);
std::set<std::string> inspect_undefined_extension_xmp_properties(const std::vector<XmpProperty>& properties,
                                                                 const ExtensionSchemaDefinitions& definitions,
                                                                 bool pdfa_2_or_3);
std::set<std::string> inspect_extension_xmp_value_types(const std::vector<XmpProperty>& properties,
                                                        const ExtensionSchemaDefinitions& definitions,
                                                        bool pdfa_2_or_3);

}  // namespace vantle::metadata
