// Turning untrusted XMP bytes into a bounded, namespace-resolved XML tree.
//
// This module decodes the bytes to UTF-8, refuses DTDs and over-deep or over-large documents,
// checks characters and references, and reads the text (xml_reader) into a namespace-resolved,
// read-only tree.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vantle/core/utf8.hpp"
#include "vantle/core/result.hpp"

namespace vantle::metadata {

// Deepest element nesting accepted in an XMP packet.
inline constexpr std::size_t kMaxXmlDepth = 128;
// Largest number of nodes (elements, text runs, comments, processing instructions) accepted.
inline constexpr std::size_t kMaxXmlNodes = 100000;

// DTDs are never processed: a DOCTYPE is refused.
struct XmlParsingOptions {
    std::size_t node_limit = kMaxXmlNodes;
    std::size_t depth_limit = kMaxXmlDepth;
};

XmlParsingOptions bounded_parsing_options();

// Bytes of any Unicode encoding (UTF-8/16/32, with or without BOM) to UTF-8 text. Invalid UTF-8 is
// repaired by reading stray bytes as Windows-1252, and control characters are then blanked.
std::string decode_xml(std::string_view bytes);

// Blanks control characters, raw or as numeric character references, that XML does not allow.
std::string repair_xml_controls(std::string_view text);

// A byte scan of the text before parsing: refuses DTDs, unterminated markup, nesting deeper than
// the limit and more nodes than the limit. Returns the failure message, if any.
std::optional<std::string> preflight_xml_depth(std::string_view text);

// The Char production of XML 1.0.
bool is_xml_code_point(char32_t c);
// Offset of the first character of the text outside that production (or of the first byte of
// ill-formed UTF-8); npos when there is none.
std::size_t first_non_xml_char(std::string_view text);

// A reference "&name;" by its name: one of the five predefined entities or a character reference
// to an XML Char; a character reference to anything else; a name no DTD-less document defines.
enum class ReferenceClass : unsigned char { Allowed, InvalidCharacter, Undefined };
ReferenceClass classify_reference(std::string_view name);

// What an XML 1.0 parser without a DTD refuses and the reading syntax lets through: characters
// outside the Char production, and references to undefined entities or to invalid characters.
std::optional<std::string> check_xml_characters(std::string_view text);

// First offset of something other than white space, comments and processing instructions before
// `start` or from `end` on (the root element's source range).
std::optional<std::size_t> content_outside_root(std::string_view text, std::size_t start, std::size_t end);

enum class XmlNodeKind : unsigned char { Document, Element, Text, Cdata, Comment, ProcessingInstruction };

// Names and texts are views into storage the owning XmlTree keeps alive (the text, values that
// decoding changed, or static text for the xml namespace); a tree may be copied or moved freely.
struct XmlAttribute {
    std::string_view ns;      // resolved namespace URI; empty when the attribute has no prefix
    std::string_view prefix;  // as written in the source
    std::string_view local;
    std::string_view value;
};

struct XmlNode {
    XmlNodeKind kind = XmlNodeKind::Document;
    // Whether a child is text or CDATA.
    bool character_data = false;
    // How many of the children are elements: lets the RDF checks skip the children of leaves
    // (most array items) without touching them.
    std::uint32_t element_children = 0;
    std::string_view ns;      // Element: resolved namespace URI (empty: none)
    std::string_view prefix;  // Element: the prefix as written
    std::string_view local;   // Element: local name; ProcessingInstruction: target
    std::string_view value;   // Text, Cdata, Comment: content; ProcessingInstruction: its data
    std::span<const XmlAttribute> attributes;  // namespace declarations excluded
    std::span<const std::size_t> children;
    std::size_t parent = static_cast<std::size_t>(-1);
    std::size_t source_start = 0;  // byte offset of the node's first character ('<' for markup)
};

// A parsed document: nodes[0] is the document node; the text is the exact text that was parsed,
// so that source offsets index into it.
struct XmlTree {
    std::string_view text;
    std::vector<XmlNode> nodes;
    // Owns the text and what the nodes view (decoded values, the attribute and child tables); shared
    // and never modified, so copies of the tree stay valid.
    std::shared_ptr<const void> storage;

    const XmlNode& node(std::size_t i) const { return nodes[i]; }
    // Text and CDATA content of an element's direct children, concatenated.
    std::string text_content(std::size_t element) const;
    bool has_element_children(std::size_t element) const;
    // End offset (one past the closing '>') of an element that starts at `source_start`.
    std::size_t element_source_end(std::size_t element) const;
};


// Exactly one root element, and nothing but white space, comments and processing instructions
// around it.
std::optional<std::string> check_document_root(const XmlTree& tree);

// Depth guard on a parsed tree (elements among a node and its ancestors).
std::optional<std::string> validate_xml_depth(const XmlTree& tree);


// Decodes valid UTF-8 (as produced by decode_xml) into code points.
std::u32string utf8_to_utf32(std::string_view text);

}  // namespace vantle::metadata
