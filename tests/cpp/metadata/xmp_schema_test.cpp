// Predefined properties and value types; extension schemas.
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "vantle/metadata/xmp_schemas.hpp"
#include "xmp_fixtures.hpp"

namespace vantle::metadata {
namespace {

using testing::parse_ok;
using testing::with_properties;

const std::string kXmpNs = "http://ns.adobe.com/xap/1.0/";
const std::string kDcNs = "http://purl.org/dc/elements/1.1/";
const std::string kPriv = "http://example.com/priv/";

// Every packet in these tests starts with this pdfaid:part element, and the part number decides
// which schemas count as predefined, so part 1 and part 2 packets can judge the same property
// differently.
std::string part(int n) { return "<pdfaid:part>" + std::to_string(n) + "</pdfaid:part>"; }

// xmp_type_key lower-cases and trims a type name and rewrites a few forms, as the pairs show. A
// bare "bag" gains the item type "text", "Open Choice" and the empty string both become "text",
// and "Closed Choice of Text" loses "Choice" to give "closed of text". These keys are what
// predefined findings print in parentheses.
TEST(XmpTypeKey, Normalization) {
    const std::pair<const char*, const char*> cases[] = {
        {"Text", "text"},           {"Bag ProperName", "bag propername"}, {"bag", "bag text"},
        {"Lang Alt", "lang alt"},   {"Open Choice", "text"},              {"  Integer ", "integer"},
        {"Closed Choice of Text", "closed of text"}, {"", "text"},       {"MIMEType", "mimetype"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(xmp_type_key(in), out) << in;
}

// Each case adds its properties to a part 1 packet and expects at most one entry, spelled
// "{namespace}name (type key)". A well-formed date with an out-of-range month and day passes,
// while a word fails. "+1" is an integer but "1.0" is not, and only "True" is a boolean. A GPS
// coordinate with one degree digit fails. An Alt with an untagged item fails, while an empty Alt
// passes. Structures are judged field by field, whether written with parseType Resource, as a
// nested rdf:Description or as attributes.
TEST(XmpPredefined, ValueShapes) {
    struct Case {
        const char* name;
        std::string properties;
        std::string entry;  // empty: no finding
    };
    const std::vector<Case> cases = {
        {"clamped date", "<xmp:CreateDate>2024-13-45</xmp:CreateDate>", ""},
        {"word as date", "<xmp:CreateDate>yesterday</xmp:CreateDate>", "{" + kXmpNs + "}CreateDate (date)"},
        {"signed integer", "<tiff:Orientation>+1</tiff:Orientation>", ""},
        {"real as integer", "<tiff:Orientation>1.0</tiff:Orientation>",
         "{http://ns.adobe.com/tiff/1.0/}Orientation (integer)"},
        {"rational text", "<exif:ExposureTime>1/250</exif:ExposureTime>", ""},
        {"lower-case boolean", "<xmpRights:Marked>true</xmpRights:Marked>",
         "{http://ns.adobe.com/xap/1.0/rights/}Marked (boolean)"},
        {"boolean", "<xmpRights:Marked>True</xmpRights:Marked>", ""},
        {"gps coordinate", "<exif:GPSLatitude>48,51.30N</exif:GPSLatitude>", ""},
        {"one-digit degrees", "<exif:GPSLatitude>8,51.30N</exif:GPSLatitude>",
         "{http://ns.adobe.com/exif/1.0/}GPSLatitude (gpscoordinate)"},
        {"creator as text", "<dc:creator>Ann</dc:creator>", "{" + kDcNs + "}creator (seq propername)"},
        {"creator as bag", "<dc:creator><rdf:Bag><rdf:li>Ann</rdf:li></rdf:Bag></dc:creator>",
         "{" + kDcNs + "}creator (seq propername)"},
        {"untagged alt", "<dc:title><rdf:Alt><rdf:li>T</rdf:li></rdf:Alt></dc:title>", "{" + kDcNs + "}title (lang alt)"},
        {"empty alt", "<dc:title><rdf:Alt/></dc:title>", ""},
        {"mime type", "<dc:format>application/pdf</dc:format>", ""},
        {"mime type without slash", "<dc:format>application</dc:format>", "{" + kDcNs + "}format (mimetype)"},
        {"struct", R"(<xmpTPg:MaxPageSize rdf:parseType="Resource"><stDim:w>1.5</stDim:w><stDim:unit>mm</stDim:unit></xmpTPg:MaxPageSize>)",
         ""},
        {"struct with foreign field", R"(<xmpTPg:MaxPageSize rdf:parseType="Resource"><priv:w>1</priv:w></xmpTPg:MaxPageSize>)",
         "{http://ns.adobe.com/xap/1.0/t/pg/}MaxPageSize (dimensions)"},
        {"struct field of wrong type", R"(<xmpTPg:MaxPageSize><rdf:Description stDim:w="wide"/></xmpTPg:MaxPageSize>)",
         "{http://ns.adobe.com/xap/1.0/t/pg/}MaxPageSize (dimensions)"},
        {"struct as attributes", R"(<exif:Flash exif:Fired="False" exif:Mode="2"/>)", ""},
        {"struct as attributes, bad field", R"(<exif:Flash exif:Fired="no"/>)",
         "{http://ns.adobe.com/exif/1.0/}Flash (flash)"},
        {"text as struct", "<xmpTPg:MaxPageSize>A4</xmpTPg:MaxPageSize>",
         "{http://ns.adobe.com/xap/1.0/t/pg/}MaxPageSize (dimensions)"},
        {"integer array", "<tiff:BitsPerSample><rdf:Seq><rdf:li>8</rdf:li><rdf:li>x</rdf:li></rdf:Seq></tiff:BitsPerSample>",
         "{http://ns.adobe.com/tiff/1.0/}BitsPerSample (seq integer)"},
        {"private namespace", "<priv:anything>1</priv:anything>", ""},
        {"qualified text items",
         "<xmp:Identifier><rdf:Bag><rdf:li><rdf:Description><rdf:value>v</rdf:value><priv:Scheme>s</priv:Scheme>"
         "</rdf:Description></rdf:li></rdf:Bag></xmp:Identifier>",
         ""},
    };
    for (const auto& c : cases) {
        const auto md = parse_ok(with_properties(part(1) + c.properties));
        // An empty entry stands for no finding, so it maps to an empty set rather than to a set
        // holding an empty string.
        const std::set<std::string> expected = c.entry.empty() ? std::set<std::string>{} : std::set<std::string>{c.entry};
        EXPECT_EQ(md.invalid_predefined_xmp_value_types, expected) << c.name;
        // Every name here is either predefined for part 1 or outside the predefined namespaces, so
        // none may count as an unknown predefined property; only the value shape is judged.
        EXPECT_TRUE(md.invalid_predefined_xmp_properties.empty()) << c.name;
    }
}

// xmp:Label under part 1 is reported both as an unknown predefined property and with the type key
// "undefined", and under part 2 it passes.
TEST(XmpPredefined, LaterSchemasFollowTheDeclaredPart) {
    const std::string label = "<xmp:Label>red</xmp:Label>";
    auto md = parse_ok(with_properties(part(1) + label));
    EXPECT_EQ(md.invalid_predefined_xmp_properties, std::set<std::string>{"{" + kXmpNs + "}Label"});
    EXPECT_EQ(md.invalid_predefined_xmp_value_types, std::set<std::string>{"{" + kXmpNs + "}Label (undefined)"});
    md = parse_ok(with_properties(part(2) + label));
    EXPECT_TRUE(md.invalid_predefined_xmp_properties.empty());
    EXPECT_TRUE(md.invalid_predefined_xmp_value_types.empty());
    // camera-raw-settings is predefined for a packet declaring part 3, whatever profile validates it.
    md = parse_ok(with_properties(part(3) + "<crs:Exposure>1.5</crs:Exposure>"));
    EXPECT_TRUE(md.invalid_predefined_xmp_properties.empty());
    EXPECT_TRUE(md.undefined_extension_xmp_properties.empty());
    // Under part 1 no schema predefines the crs property, and no extension schema declares it, so
    // it is reported as an undefined extension property.
    md = parse_ok(with_properties(part(1) + "<crs:Exposure>1.5</crs:Exposure>"));
    EXPECT_EQ(md.undefined_extension_xmp_properties,
              std::set<std::string>{"{http://ns.adobe.com/camera-raw-settings/1.0/}Exposure"});
}

// xpath_compiles accepts both location paths and comparison expressions, and rejects the empty
// string, an unclosed predicate and a 100000-deep run of parentheses around one literal.
TEST(XmpPredefined, XPathCompileCheck) {
    EXPECT_TRUE(xpath_compiles("/a/b[1]"));
    EXPECT_TRUE(xpath_compiles("count(//x) > 2"));
    EXPECT_FALSE(xpath_compiles("/a/["));
    EXPECT_FALSE(xpath_compiles(""));
    EXPECT_FALSE(xpath_compiles(std::string(100000, '(') + "1" + std::string(100000, ')')));
}

// An extension schema container with one schema for the private namespace.
std::string extension(std::string_view schema_fields, std::string_view container_kind = "rdf:Bag",
                      std::string_view container_prefix = "pdfaExtension") {
    // extension wraps one resource-typed rdf:li in a schemas array. container_kind and
    // container_prefix let a case swap in a Seq, or an ext prefix bound to the same namespace; the
    // cases below expect both of these to give failed test 2.
    return "<" + std::string(container_prefix) + ":schemas><" + std::string(container_kind) +
           "><rdf:li rdf:parseType=\"Resource\">" + std::string(schema_fields) + "</rdf:li></" +
           std::string(container_kind) + "></" + std::string(container_prefix) + ":schemas>";
}

// schema_head supplies the schema name, namespaceURI and prefix "priv". Its default namespace
// equals kPriv, which is why the expected keys below start with it.
std::string schema_head(std::string_view ns = "http://example.com/priv/") {
    return "<pdfaSchema:schema>Private</pdfaSchema:schema><pdfaSchema:namespaceURI>" + std::string(ns) +
           "</pdfaSchema:namespaceURI><pdfaSchema:prefix>priv</pdfaSchema:prefix>";
}

// property_decl writes a property entry with all four fields. The category defaults to lower-case
// "internal"; the "capitalized category" case passes "Internal" to make the schema fail.
std::string property_decl(std::string_view name, std::string_view type, std::string_view category = "internal") {
    return "<rdf:li rdf:parseType=\"Resource\"><pdfaProperty:name>" + std::string(name) +
           "</pdfaProperty:name><pdfaProperty:valueType>" + std::string(type) +
           "</pdfaProperty:valueType><pdfaProperty:category>" + std::string(category) +
           "</pdfaProperty:category><pdfaProperty:description>d</pdfaProperty:description></rdf:li>";
}

// properties always wraps entries in an rdf:Seq, so the "property list as Bag" case writes its Bag
// by hand to get a failure.
std::string properties(std::string_view items) {
    return "<pdfaSchema:property><rdf:Seq>" + std::string(items) + "</rdf:Seq></pdfaSchema:property>";
}

// value_type declares one custom type in its own namespace with prefix t. Values of a structured
// type must therefore bind that namespace for their fields, as the "declared structured type" case
// does inline.
std::string value_type(std::string_view name, std::string_view fields) {
    std::string s = "<pdfaSchema:valueType><rdf:Seq><rdf:li rdf:parseType=\"Resource\"><pdfaType:type>" +
                    std::string(name) +
                    "</pdfaType:type><pdfaType:namespaceURI>http://example.com/priv/t#</pdfaType:namespaceURI>"
                    "<pdfaType:prefix>t</pdfaType:prefix><pdfaType:description>d</pdfaType:description>";
    // With no fields the pdfaType:field entry is left out, giving a simple type; "declared simple
    // custom type" accepts the value "any".
    if (!fields.empty()) s += "<pdfaType:field><rdf:Seq>" + std::string(fields) + "</rdf:Seq></pdfaType:field>";
    return s + "</rdf:li></rdf:Seq></pdfaSchema:valueType>";
}

std::string field_decl(std::string_view name, std::string_view type) {
    return "<rdf:li rdf:parseType=\"Resource\"><pdfaField:name>" + std::string(name) + "</pdfaField:name><pdfaField:valueType>" +
           std::string(type) + "</pdfaField:valueType><pdfaField:description>d</pdfaField:description></rdf:li>";
}

// Each case follows a part 2 header and checks three sets at once: failed extension-schema tests,
// properties no schema declares, and values that do not match their declared type. Unlike
// predefined findings, extension value-type entries keep the declared type as written, such as
// "(Integer)" or "(MyType)".
TEST(XmpExtension, DeclaredPropertiesAndShapes) {
    struct Case {
        const char* name;
        std::string body;
        std::set<std::uint8_t> tests;
        std::set<std::string> undefined;
        std::set<std::string> shapes;
    };
    const std::string p = "{" + kPriv + "}";
    // "Seq MyType" with no valueType entry fails a schema test, and it also leaves its property
    // undefined with the type "undefined". A declared structured type checks each field against
    // that field's type, so "x" in an Integer field is reported against the property.
    const std::vector<Case> cases = {
        {"declared and valid", extension(schema_head() + properties(property_decl("n", "Integer"))) + "<priv:n>12</priv:n>",
         {}, {}, {}},
        {"declared integer with letters", extension(schema_head() + properties(property_decl("n", "Integer"))) + "<priv:n>12a</priv:n>",
         {}, {}, {p + "n (Integer)"}},
        {"undeclared", "<priv:n>1</priv:n>", {}, {p + "n"}, {p + "n (undefined)"}},
        {"bag of base type", extension(schema_head() + properties(property_decl("n", "Bag ProperName"))) +
                                 "<priv:n><rdf:Bag><rdf:li>A</rdf:li></rdf:Bag></priv:n>",
         {}, {}, {}},
        {"undeclared custom type", extension(schema_head() + properties(property_decl("n", "Seq MyType"))) + "<priv:n>1</priv:n>",
         {9}, {p + "n"}, {p + "n (undefined)"}},
        {"declared simple custom type",
         extension(schema_head() + properties(property_decl("n", "MyType")) + value_type("MyType", "")) + "<priv:n>any</priv:n>",
         {}, {}, {}},
        {"declared structured type",
         extension(schema_head() + properties(property_decl("n", "MyType")) +
                   value_type("MyType", field_decl("w", "Integer"))) +
             R"(<priv:n rdf:parseType="Resource"><t:w xmlns:t="http://example.com/priv/t#">x</t:w></priv:n>)",
         {}, {}, {p + "n (MyType)"}},
        {"capitalized category", extension(schema_head() + properties(property_decl("n", "Text", "Internal"))),
         {10}, {}, {}},
        {"container as Seq", extension(schema_head(), "rdf:Seq"), {2}, {}, {}},
        {"container with another prefix",
         extension(schema_head(), "rdf:Bag", "ext") ,
         {2}, {}, {}},
        {"schema missing fields", extension("<pdfaSchema:other>x</pdfaSchema:other>"), {1, 3, 4, 5}, {}, {}},
        {"property list as Bag",
         extension(schema_head() + "<pdfaSchema:property><rdf:Bag>" + property_decl("n", "Text") +
                   "</rdf:Bag></pdfaSchema:property>"),
         {6}, {}, {}},
        {"field without type", extension(schema_head() + value_type("T", "<rdf:li rdf:parseType=\"Resource\"><pdfaField:name>w</pdfaField:name><pdfaField:description>d</pdfaField:description></rdf:li>")),
         {18}, {}, {}},
    };
    for (const auto& c : cases) {
        std::string body = c.body;
        // The second container spelling needs its prefix bound.
        const std::string attrs = "xmlns:ext=\"http://www.aiim.org/pdfa/ns/extension/\"";
        // Each body follows part(2), so only the extension schema decides which priv properties
        // are defined. The ext binding is passed for every case.
        const auto md = parse_ok(with_properties(part(2) + body, attrs));
        std::set<ExtensionSchemaTest> expected;
        for (std::uint8_t t : c.tests) expected.insert(static_cast<ExtensionSchemaTest>(t));
        EXPECT_EQ(md.extension_schema_failed_tests, expected) << c.name;
        EXPECT_EQ(md.undefined_extension_xmp_properties, c.undefined) << c.name;
        EXPECT_EQ(md.invalid_extension_xmp_value_types, c.shapes) << c.name;
    }
}

// Two schemas for one namespace do not merge. Only b, from the second schema, is defined, so a is
// reported as undefined, and the repeated namespace is not itself a failed schema test.
TEST(XmpExtension, LaterSchemaOfTheSameNamespaceReplacesTheEarlier) {
    const std::string body =
        "<pdfaExtension:schemas><rdf:Bag>"
        "<rdf:li rdf:parseType=\"Resource\">" + schema_head() + properties(property_decl("a", "Text")) + "</rdf:li>"
        "<rdf:li rdf:parseType=\"Resource\">" + schema_head() + properties(property_decl("b", "Text")) + "</rdf:li>"
        "</rdf:Bag></pdfaExtension:schemas><priv:a>1</priv:a><priv:b>2</priv:b>";
    const auto md = parse_ok(with_properties(part(2) + body));
    EXPECT_EQ(md.undefined_extension_xmp_properties, std::set<std::string>{"{" + kPriv + "}a"});
    EXPECT_TRUE(md.extension_schema_failed_tests.empty());
}

// Built-in types are known with or without an array prefix and with an empty declared set. A
// custom item type is known only through the declared set, whose lower-case "mytype" still matches
// "Seq MyType".
TEST(XmpExtension, KnownTypes) {
    const std::set<std::string> declared = {"mytype"};
    EXPECT_TRUE(xmp_type_is_known("Bag ProperName", {}));
    EXPECT_TRUE(xmp_type_is_known("Lang Alt", {}));
    EXPECT_TRUE(xmp_type_is_known("Seq MyType", declared));
    EXPECT_FALSE(xmp_type_is_known("Seq MyType", {}));
    EXPECT_FALSE(xmp_type_is_known("Whatever", {}));
}

}  // namespace
}  // namespace vantle::metadata
