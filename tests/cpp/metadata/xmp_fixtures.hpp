// Small XMP packets for the metadata tests.
#pragma once

#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "vantle/metadata/xmp_parser.hpp"

namespace vantle::metadata::testing {

// Each declaration begins with a space, so description() can paste the whole block straight after
// rdf:about="" with no separator; the priv prefix is bound to an example namespace that the tests
// use for non-standard properties.
inline constexpr std::string_view kNamespaces =
    R"( xmlns:dc="http://purl.org/dc/elements/1.1/")"
    R"( xmlns:pdf="http://ns.adobe.com/pdf/1.3/")"
    R"( xmlns:xmp="http://ns.adobe.com/xap/1.0/")"
    R"( xmlns:pdfaid="http://www.aiim.org/pdfa/ns/id/")"
    R"( xmlns:pdfuaid="http://www.aiim.org/pdfua/ns/id/")"
    R"( xmlns:exif="http://ns.adobe.com/exif/1.0/")"
    R"( xmlns:tiff="http://ns.adobe.com/tiff/1.0/")"
    R"( xmlns:xmpRights="http://ns.adobe.com/xap/1.0/rights/")"
    R"( xmlns:xmpTPg="http://ns.adobe.com/xap/1.0/t/pg/")"
    R"( xmlns:stDim="http://ns.adobe.com/xap/1.0/sType/Dimensions#")"
    R"( xmlns:crs="http://ns.adobe.com/camera-raw-settings/1.0/")"
    R"( xmlns:priv="http://example.com/priv/")"
    R"( xmlns:pdfaExtension="http://www.aiim.org/pdfa/ns/extension/")"
    R"( xmlns:pdfaSchema="http://www.aiim.org/pdfa/ns/schema#")"
    R"( xmlns:pdfaProperty="http://www.aiim.org/pdfa/ns/property#")"
    R"( xmlns:pdfaType="http://www.aiim.org/pdfa/ns/type#")"
    R"( xmlns:pdfaField="http://www.aiim.org/pdfa/ns/field#")";

// A full packet around the given rdf:RDF content.
inline std::string packet(std::string_view rdf_content, std::string_view header = R"(begin="" id="W5M0MpCehiHzreSzNTczkc9d")") {
    // The header text goes in verbatim between "<?xpacket " and "?>", so header tests can pass any
    // attribute spelling; the trailer is always end="w".
    return "<?xpacket " + std::string(header) +
           "?>\n<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">" +
           std::string(rdf_content) + "</rdf:RDF>\n</x:xmpmeta>\n<?xpacket end=\"w\"?>";
}

// One top-level rdf:Description carrying the usual namespace declarations.
inline std::string description(std::string_view properties, std::string_view attributes = "") {
    // The attributes follow the namespace block after one space even when empty, so the default
    // form ends the start tag with " >".
    return "<rdf:Description rdf:about=\"\"" + std::string(kNamespaces) + " " + std::string(attributes) + ">" +
           std::string(properties) + "</rdf:Description>";
}

// Shortcut for the common case of one description holding the given properties inside a full
// packet.
inline std::string with_properties(std::string_view properties, std::string_view attributes = "") {
    return packet(description(properties, attributes));
}

// A parse failure is recorded as a non-fatal failure with the parser's message, and a default
// XmpMetadata comes back so the calling test still runs its later checks.
inline XmpMetadata parse_ok(const std::string& bytes) {
    auto r = parse_xmp(bytes);
    EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error());
    return r.ok() ? r.value() : XmpMetadata{};
}

// Returns an empty string when parsing unexpectedly succeeds, so an EXPECT_EQ against an expected
// message fails as well.
inline std::string parse_error(const std::string& bytes) {
    auto r = parse_xmp(bytes);
    EXPECT_FALSE(r.ok());
    return r.ok() ? std::string() : r.error();
}

// The items are pasted raw inside rdf:Alt, so callers control the xml:lang attributes and an empty
// string gives an empty Alt.
inline std::string lang_alt(std::string_view name, std::string_view items) {
    return "<" + std::string(name) + "><rdf:Alt>" + std::string(items) + "</rdf:Alt></" + std::string(name) + ">";
}

}  // namespace vantle::metadata::testing
