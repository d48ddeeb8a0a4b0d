// The pugixml-based reading the XML reader replaced, as a test oracle.
#pragma once

#include <string>

#include "vantle/metadata/xml_safety.hpp"

namespace vantle::reference {

Result<XmlTree, std::string> parse_xml_tree(std::string text, const XmlParsingOptions& options);
Result<XmlTree, std::string> parse_bounded_xml(std::string text);

}  // namespace vantle::reference
