// The XML reader behind parse_xml_tree: one pass over the text that builds the namespace-resolved
// tree directly.
//
// Its syntax is pugixml's, flag for flag (CDATA, escapes, attribute white space converted, line
// ends normalised, processing instructions, comments, white-space text kept): the library parsed
// packets before this reader existed, and what it accepted is what stored verdicts rest on.
// Namespaces, duplicate attributes and the root checks follow, in the order the separate passes
// had: a syntax error anywhere outranks a namespace error earlier in the text.
#pragma once

#include <string>

#include "vantle/metadata/xml_safety.hpp"

namespace vantle::metadata {

enum class XmlReadMode : unsigned char {
    // The text has passed preflight_xml_depth and check_xml_characters: report the first problem.
    Checked,
    // Nothing is known of the text. The reader also does the work of those two checks and of the
    // root checks, and gives up at the first thing that any of them, or the checked reading,
    // would refuse; the caller then runs the checks one by one for the exact message. Clean
    // packets, nearly all of them, are read in one pass.
    Optimistic,
};

struct XmlReadResult {
    std::optional<XmlTree> tree;
    std::string error;  // Checked: the message; Optimistic: empty when the reader gave up
    std::string text;   // the text, handed back when there is no tree
};

XmlReadResult read_xml(std::string text, XmlReadMode mode, const XmlParsingOptions& options);

// Parses the text under the limits: refuses invalid characters, unknown entities, unbound
// prefixes, duplicate attributes and more than one root element. The error is a message.
Result<XmlTree, std::string> parse_xml_tree(std::string text, const XmlParsingOptions& options);

// The whole pipeline for one packet: one optimistic pass, else preflight, parse, on failure
// repair controls and retry.
Result<XmlTree, std::string> parse_bounded_xml(std::string text);

}  // namespace vantle::metadata
