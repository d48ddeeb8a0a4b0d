// The pugixml-based reading the XML reader replaced, as a test oracle.
#pragma once

#include <string>

#include "vantle/metadata/xml_reader.hpp"
#include "vantle/metadata/xml_safety.hpp"

namespace vantle::metadata::reference {

Result<XmlTree, std::string> parse_xml_tree(std::string text, const XmlParsingOptions& options);
Result<XmlTree, std::string> parse_bounded_xml(std::string text);

// Empty when the XML reader and this reading agree on the text (verdict, message apart from the
// position inside a syntax message, and the tree node for node); otherwise what differs.
std::string disagreement(const std::string& text);

// The text with bytes outside printable ASCII written as \xNN.
std::string printable(std::string_view text);

}  // namespace vantle::metadata::reference
