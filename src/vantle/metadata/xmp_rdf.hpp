// The restricted RDF/XML grammar of XMP, and read access to the properties of a parsed packet.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vantle/metadata/xml_safety.hpp"

namespace vantle::metadata {

namespace xmp_ns {
inline constexpr std::string_view kRdf = "http://www.w3.org/1999/02/22-rdf-syntax-ns#";
inline constexpr std::string_view kXml = "http://www.w3.org/XML/1998/namespace";
inline constexpr std::string_view kMeta = "adobe:ns:meta/";
inline constexpr std::string_view kPdfaId = "http://www.aiim.org/pdfa/ns/id/";
inline constexpr std::string_view kPdfuaId = "http://www.aiim.org/pdfua/ns/id/";
inline constexpr std::string_view kDc = "http://purl.org/dc/elements/1.1/";
inline constexpr std::string_view kDcShort = "http://purl.org/dc/1.1/";
inline constexpr std::string_view kPdf = "http://ns.adobe.com/pdf/1.3/";
inline constexpr std::string_view kXmp = "http://ns.adobe.com/xap/1.0/";
inline constexpr std::string_view kPdfaExtension = "http://www.aiim.org/pdfa/ns/extension/";
inline constexpr std::string_view kPdfaSchema = "http://www.aiim.org/pdfa/ns/schema#";
inline constexpr std::string_view kPdfaProperty = "http://www.aiim.org/pdfa/ns/property#";
inline constexpr std::string_view kPdfaType = "http://www.aiim.org/pdfa/ns/type#";
inline constexpr std::string_view kPdfaField = "http://www.aiim.org/pdfa/ns/field#";
}  // namespace xmp_ns

// The short Dublin Core spelling is recorded under the Dublin Core namespace.
std::string_view normalized_xmp_namespace(std::string_view ns);

enum class RdfTerm : unsigned char { Other, Rdf, Id, About, ParseType, Resource, NodeId, Datatype, Description, Li, Old };
RdfTerm rdf_term(const XmlNode& element);
RdfTerm rdf_attribute_term(const XmlAttribute& attribute);

enum class ArrayKind : unsigned char { Bag, Seq, Alt };

// A property of the packet: a property element, or a property written as an attribute.
struct XmpProperty {
    enum class Kind : unsigned char { Element, Attribute };
    Kind kind = Kind::Element;
    const XmlTree* tree = nullptr;
    std::size_t node = 0;       // the element, or the element carrying the attribute
    std::size_t attribute = 0;  // Attribute: index into the element's attributes

    static XmpProperty element(const XmlTree& t, std::size_t n) { return {Kind::Element, &t, n, 0}; }
    static XmpProperty attr(const XmlTree& t, std::size_t n, std::size_t a) { return {Kind::Attribute, &t, n, a}; }

    std::string_view ns() const;  // normalized (see normalized_xmp_namespace)
    std::string_view prefix() const;
    std::string_view local() const;
    std::optional<std::string> value() const;
    bool is_simple() const;
    std::optional<ArrayKind> array_kind() const;
    std::vector<XmpProperty> array_items() const;
    // The xml:lang attribute of a property element.
    std::optional<std::string> xml_lang() const;
    // The node holding the fields when the property is a struct: the property element itself for
    // rdf:parseType="Resource" or for fields written as its attributes, else its single
    // rdf:Description child.
    std::optional<std::size_t> struct_node() const;
    std::optional<std::string> qualified_value() const;
};

// The rdf:RDF element: first in a depth-first walk from the document node. The packet header is
// the content of the last xpacket processing instruction met before it.
struct XmpRoot {
    std::optional<std::size_t> rdf;
    std::optional<std::string> packet_header;
};
XmpRoot find_xmp_root(const XmlTree& tree);

// Checks the grammar of everything under rdf:RDF; the first violation is returned.
std::optional<std::string> validate_rdf_package(const XmlTree& tree, std::size_t rdf);
// CDATA sections are refused inside rdf:RDF, except inside ignored iX:changes properties.
std::optional<std::string> validate_cdata_usage(const XmlTree& tree, std::size_t rdf);

bool is_ignored_ix_changes_property(const XmlTree& tree, std::size_t element);
bool is_whitespace_text(std::string_view text);

// Property access over a packet that passed the grammar.
std::vector<XmpProperty> top_level_properties(const XmlTree& tree, std::size_t rdf);
std::vector<XmpProperty> xmp_properties(const XmlTree& tree, std::size_t rdf);
std::vector<std::string> property_values(const std::vector<XmpProperty>& properties, std::string_view ns,
                                         std::string_view local);
std::vector<XmpProperty> property_nodes(const std::vector<XmpProperty>& properties, std::string_view ns,
                                        std::string_view local);
bool contains_namespace_property(const std::vector<XmpProperty>& properties, std::string_view ns);
// Attributes (outside the rdf and xml namespaces) and element children of a struct node.
std::vector<XmpProperty> child_properties(const XmlTree& tree, std::size_t struct_node);
// The fields of a struct property, or nothing when the property is not a struct.
std::optional<std::vector<XmpProperty>> structured_xmp_fields(const XmpProperty& property);

std::string normalize_xmp_language(std::string_view language);
std::optional<std::string> localized_text_value(const XmpProperty& property);
// Values of a Seq or Alt array whose items are all simple with a value; nothing otherwise.
std::optional<std::vector<std::string>> ordered_array_values(const XmpProperty& property);
bool lang_alt_without_x_default(const std::vector<XmpProperty>& properties);
bool has_quoted_assignment(std::string_view header, std::string_view name);

std::string ascii_lower(std::string_view s);

}  // namespace vantle::metadata
