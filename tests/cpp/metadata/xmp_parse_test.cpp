// Decoding, XML limits and the RDF grammar of parse_xmp.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "vantle/metadata/xml_safety.hpp"
#include "xmp_fixtures.hpp"

namespace vantle::metadata {
namespace {

using testing::description;
using testing::packet;
using testing::parse_error;
using testing::parse_ok;
using testing::kNamespaces;
using testing::with_properties;

// Builds depth nested <a> elements with the leaf in the innermost one; nested(128) opens exactly
// 128 levels, nested(129) one more.
std::string nested(std::size_t depth, std::string_view leaf = "") {
    std::string s;
    for (std::size_t i = 0; i < depth; ++i) s += "<a>";
    s += leaf;
    for (std::size_t i = 0; i < depth; ++i) s += "</a>";
    return s;
}

// Widens each input byte by appending a zero byte, which is UTF-16LE only for ASCII input; the
// optional FF FE prefix is the little-endian byte order mark.
std::string utf16le(std::string_view ascii, bool bom) {
    std::string out = bom ? std::string("\xFF\xFE", 2) : std::string();
    for (char c : ascii) {
        out.push_back(c);
        out.push_back('\0');
    }
    return out;
}

// pdf:Producer and xmp:CreatorTool are given as attributes of rdf:Description, so this also checks
// that attribute-form properties land in the same fields as element-form ones.
TEST(XmpParse, ExtractsIdentificationAndInfoMirrors) {
    const auto md = parse_ok(with_properties(
        R"(<pdfaid:part>2</pdfaid:part><pdfaid:conformance>B</pdfaid:conformance>)"
        R"(<dc:title><rdf:Alt><rdf:li xml:lang="x-default">Report</rdf:li></rdf:Alt></dc:title>)"
        R"(<dc:creator><rdf:Seq><rdf:li>Ann</rdf:li><rdf:li>Bob</rdf:li></rdf:Seq></dc:creator>)"
        R"(<xmp:CreateDate>2024-01-02T03:04:05Z</xmp:CreateDate>)",
        R"(pdf:Producer="vantle" xmp:CreatorTool="tool")"));
    // pdfa_parts collects every declared part value, while pdfa_part holds the single one; with
    // one declaration both show "2".
    EXPECT_EQ(md.pdfa_parts, std::vector<std::string>{"2"});
    EXPECT_EQ(md.pdfa_part, "2");
    EXPECT_EQ(md.pdfa_conformance, "B");
    EXPECT_TRUE(md.pdfa_identification_present);
    EXPECT_FALSE(md.pdfua_identification_present);
    EXPECT_TRUE(md.dc_title_present);
    EXPECT_EQ(md.title_x_default, std::vector<std::string>{"Report"});
    EXPECT_EQ(md.creators, (std::vector<std::string>{"Ann", "Bob"}));
    // One dc:creator element holding one rdf:Seq gives a container count of 1 while its two items
    // both go into creators.
    EXPECT_EQ(md.creator_container_count, 1u);
    EXPECT_EQ(md.producers, std::vector<std::string>{"vantle"});
    EXPECT_EQ(md.creator_tools, std::vector<std::string>{"tool"});
    EXPECT_EQ(md.create_dates, std::vector<std::string>{"2024-01-02T03:04:05Z"});
    EXPECT_TRUE(md.actual_encoding_is_utf8);
    // The streamed text dereferences begin() but is only evaluated when the assertion fails, that
    // is when the set is non-empty, so the iterator is always valid there.
    EXPECT_TRUE(md.invalid_predefined_xmp_value_types.empty()) << *md.invalid_predefined_xmp_value_types.begin();
}

// The header carries bytes="12", yet without an rdf:RDF element the record stays default and even
// packet_header_has_bytes is false.
TEST(XmpParse, PacketWithoutRdfIsAnEmptyRecord) {
    const auto md = parse_ok("<?xpacket begin=\"\" bytes=\"12\"?><x:xmpmeta xmlns:x=\"adobe:ns:meta/\"/>");
    EXPECT_TRUE(md.pdfa_parts.empty());
    EXPECT_FALSE(md.pdfa_identification_present);
    EXPECT_FALSE(md.packet_header_has_bytes);
    EXPECT_FALSE(md.dc_title_present);
}

TEST(XmpParse, DepthLimit) {
    // 128 levels is the accepted maximum; 129 fails with this exact message.
    EXPECT_TRUE(parse_xmp(nested(128)).ok());
    EXPECT_EQ(parse_error(nested(129)), "XML nesting depth exceeds 128");
    // Self-closing tags, with or without a space before the slash, add no depth.
    EXPECT_TRUE(parse_xmp(nested(127, "<b/><c />")).ok());
    // The leaf <b>x</b> inside 128 levels opens a 129th level, unlike the self-closing leaves
    // above.
    EXPECT_EQ(parse_error(nested(128, "<b>x</b>")), "XML nesting depth exceeds 128");
}

// Each hostile input must be refused with a non-empty message; an empty expected string accepts
// any message.
TEST(XmpParse, HostileDocumentsEndInMessages) {
    // One million four-byte "<a/>" elements, hence the 4,000,000-byte reserve; with the root this
    // is far above the 100000-node limit named in the message.
    const std::string million = "<r>" + [] {
        std::string s;
        s.reserve(4000000);
        for (int i = 0; i < 1000000; ++i) s += "<a/>";
        return s;
    }() + "</r>";
    struct Case {
        const char* name;
        std::string bytes;
        std::string expected;  // empty: any message
    };
    const std::vector<Case> cases = {
        {"doctype", "<!DOCTYPE x [<!ENTITY e \"boom\">]><x>&e;</x>",
         "DTD and XML declarations other than comments or CDATA are disabled"},
        {"entity after root start", "<x><!ENTITY e \"a\"></x>",
         "DTD and XML declarations other than comments or CDATA are disabled"},
        {"undefined entity", "<x>&e;</x>", ""},
        {"unterminated comment", "<x><!-- no end</x>", "unterminated XML construct"},
        {"unterminated tag", "<x a='>'", "unterminated XML tag"},
        {"million elements", million, "XML node count exceeds 100000"},
        {"truncated packet", packet(description("<dc:format>a/b</dc:format>")).substr(0, 200), ""},
        {"bytes after the trailer", packet("") + "garbage", ""},
        {"unknown prefix", "<x><q:y/></x>", "unknown namespace prefix 'q'"},
        {"duplicate expanded attribute", R"(<x xmlns:a="u" xmlns:b="u" a:k="1" b:k="2"/>)", ""},
        {"two roots", "<x/><y/>", ""},
        {"empty", "", ""},
        {"utf-32 noise", std::string("\0\0\0<\0\0\0x", 8), ""},
    };
    // ASSERT ends the test at the first input that is accepted, since r.error() is only read on
    // failure.
    for (const auto& c : cases) {
        const auto r = parse_xmp(c.bytes);
        ASSERT_FALSE(r.ok()) << c.name;
        EXPECT_FALSE(r.error().empty()) << c.name;
        if (!c.expected.empty()) {
            EXPECT_EQ(r.error(), c.expected) << c.name;
        }
    }
}

// Each of the 50000 elements declares a fresh prefix and one property in it, so each v property is
// counted once and the result has exactly 50000 undefined extension properties.
TEST(XmpParse, WideDocumentsParse) {
    // Many namespace declarations on one element, each used once.
    std::string attributes;
    for (int i = 0; i < 50000; ++i) {
        const std::string n = std::to_string(i);
        attributes += " xmlns:p" + n + "=\"http://example.com/" + n + "/\" p" + n + ":v=\"1\"";
    }
    auto md = parse_ok(packet("<rdf:Description rdf:about=\"\"" + attributes + "/>"));
    EXPECT_EQ(md.undefined_extension_xmp_properties.size(), 50000u);
    // Many ignored iX:changes properties, each holding a CDATA section.
    std::string descriptions;
    // 20000 descriptions each hold an iX:changes property with CDATA inside; CDATA elsewhere in
    // RDF is refused, and here none of them are reported as undefined properties.
    for (int i = 0; i < 20000; ++i)
        descriptions += R"(<rdf:Description rdf:about=""><iX:changes xmlns:iX="http://ns.adobe.com/iX/1.0/">)"
                        R"(<![CDATA[x]]></iX:changes></rdf:Description>)";
    md = parse_ok(packet(descriptions));
    EXPECT_TRUE(md.undefined_extension_xmp_properties.empty());
}

TEST(XmpParse, ControlCharactersAreRepaired) {
    // A reference to U+0001 becomes a space; references to TAB and to a letter stay.
    auto md = parse_ok(with_properties("<pdf:Keywords>a&#1;b&#x9;c&#65;</pdf:Keywords>"));
    // "a&#1;b&#x9;c&#65;" becomes "a b\tcA": only the U+0001 reference turns into a space.
    EXPECT_EQ(md.keywords, std::vector<std::string>{"a b\tcA"});
    // Raw control characters in otherwise valid UTF-8.
    md = parse_ok(with_properties("<pdf:Keywords>a\x01" "b\x0B" "c</pdf:Keywords>"));
    // Both raw bytes, 0x01 and vertical tab 0x0B, become spaces.
    EXPECT_EQ(md.keywords, std::vector<std::string>{"a b c"});
    // A reference too long to be repaired still fails.
    EXPECT_FALSE(parse_xmp(with_properties("<pdf:Keywords>&#0000001;</pdf:Keywords>")).ok());
}

// The code page the test names decides the expected text for bytes that are not valid UTF-8.
TEST(XmpParse, InvalidUtf8IsReadAsWindows1252) {
    // Here \x93 and \x94 become curly quotes and \xE9 becomes é, while \x81 becomes a space, which
    // is why three spaces sit between the closing quote and "caf" in the expected value.
    auto md = parse_ok(with_properties("<pdf:Keywords>\x93quoted\x94 \x81 caf\xE9</pdf:Keywords>"));
    EXPECT_EQ(md.keywords, std::vector<std::string>{"\u201Cquoted\u201D   caf\u00E9"});
    // Overlong and surrogate encodings are not copied as text.
    md = parse_ok(with_properties("<pdf:Keywords>\xC0\xAF|\xED\xA0\x80</pdf:Keywords>"));
    // Each byte of the overlong pair and of the surrogate triple is mapped on its own, giving one
    // code point per byte rather than a decoded character.
    EXPECT_EQ(md.keywords, std::vector<std::string>{"\u00C0\u00AF|\u00ED\u00A0\u20AC"});
}

TEST(XmpParse, Utf16AndUtf32Packets) {
    const std::string text = with_properties("<pdf:Keywords>k</pdf:Keywords>");
    // With the FF FE mark the packet decodes as UTF-16LE and actual_encoding_is_utf8 is false.
    auto md = parse_ok(utf16le(text, true));
    EXPECT_EQ(md.keywords, std::vector<std::string>{"k"});
    EXPECT_FALSE(md.actual_encoding_is_utf8);
    // Without a byte order mark the same UTF-16LE bytes still parse, so the encoding is also
    // detected from the pattern of zero bytes.
    md = parse_ok(utf16le(text, false));
    EXPECT_EQ(md.keywords, std::vector<std::string>{"k"});
    // UTF-16 with an unpaired surrogate: replaced, still parsed.
    std::string odd = utf16le(with_properties("<pdf:Keywords>X</pdf:Keywords>"), true);
    // "X\0" is the UTF-16LE code unit for X; it is replaced by 00 D8, the little-endian form of
    // 0xD800, a high surrogate with no low surrogate after it.
    const auto x = odd.find(std::string("X\0", 2));
    odd.replace(x, 2, std::string("\x00\xD8", 2));
    md = parse_ok(odd);
    // The lone surrogate decodes to U+FFFD and the packet still parses.
    EXPECT_EQ(md.keywords, std::vector<std::string>{"\uFFFD"});
    // An odd trailing byte becomes U+FFFD after the root element: not XML any more.
    odd.push_back(' ');
    // The extra byte gives the input an odd length.
    EXPECT_FALSE(parse_xmp(odd).ok());
    std::string utf32;
    // Three zero bytes before each ASCII byte give big-endian UTF-32 with no byte order mark.
    for (char c : text) utf32 += std::string{'\0', '\0', '\0', c};
    md = parse_ok(utf32);
    EXPECT_EQ(md.keywords, std::vector<std::string>{"k"});
    EXPECT_FALSE(md.actual_encoding_is_utf8);
}

TEST(XmpParse, EncodingSniffOnRawBytes) {
    // A plain '<' and the EF BB BF mark count as UTF-8; both UTF-16 marks and a zero byte on
    // either side of '<' do not.
    EXPECT_TRUE(actual_encoding_is_utf8("<"));
    EXPECT_TRUE(actual_encoding_is_utf8("\xEF\xBB\xBF<"));
    EXPECT_FALSE(actual_encoding_is_utf8(std::string("\xFE\xFF", 2)));
    EXPECT_FALSE(actual_encoding_is_utf8(std::string("\xFF\xFE", 2)));
    EXPECT_FALSE(actual_encoding_is_utf8(std::string("<\0", 2)));
    EXPECT_FALSE(actual_encoding_is_utf8(std::string("\0<", 2)));
}

// bytes and encoding count only with a quoted value, single or double quotes, and spaces around
// '=' are allowed; the unquoted bytes=1234 is not counted.
TEST(XmpParse, PacketHeaderAssignments) {
    struct Case {
        const char* header;
        bool bytes, encoding;
    };
    const Case cases[] = {
        {R"(begin="" id="W5M0MpCehiHzreSzNTczkc9d")", false, false},
        {R"(begin="" bytes="1234")", true, false},
        {R"(begin="" bytes = '1234')", true, false},
        {R"(begin="" bytes=1234)", false, false},
        {R"(begin="" encoding="UTF-8")", false, true},
        {R"(begin="" bytes="1" encoding='UTF-8')", true, true},
    };
    for (const auto& c : cases) {
        const auto md = parse_ok(packet(description(""), c.header));
        EXPECT_EQ(md.packet_header_has_bytes, c.bytes) << c.header;
        EXPECT_EQ(md.packet_header_has_encoding, c.encoding) << c.header;
    }
}

// Each case is wrapped by packet() alone, so rdf is the whole content of rdf:RDF and must fail
// with exactly the given message.
TEST(XmpParse, GrammarViolations) {
    struct Case {
        const char* name;
        std::string rdf;
        std::string message;
    };
    // Declared on the element itself because the typed-node case is not built with description()
    // and so lacks the shared namespace block.
    const std::string dc = R"(xmlns:dc="http://purl.org/dc/elements/1.1/")";
    const std::vector<Case> cases = {
        {"typed top-level node", R"(<dc:thing )" + dc + "/>", "top-level typed RDF node is not allowed"},
        {"rdf name as node", "<rdf:li/>", "node element must be rdf:Description or a typed node"},
        {"text in rdf:RDF", "text", "expected RDF element"},
        {"about and ID", R"(<rdf:Description rdf:about="" rdf:ID="a"/>)",
         "mutually exclusive rdf:about, rdf:ID, or rdf:nodeID attributes"},
        {"resource on node", R"(<rdf:Description rdf:resource="a"/>)", "invalid RDF node-element attribute"},
        {"mismatched about", R"(<rdf:Description rdf:about="a"/><rdf:Description rdf:about="b"/>)",
         "mismatched top-level rdf:about values"},
        {"unprefixed property attribute", R"(<rdf:Description rdf:about="" plain="1"/>)",
         "property \"plain\" has no XML namespace"},
        {"duplicate property", description("<dc:title>a</dc:title><dc:title>b</dc:title>"),
         "XMP property {http://purl.org/dc/elements/1.1/}title is declared more than once"},
        {"duplicate attribute and element", description("<dc:format>a/b</dc:format>", R"(dc:format="c/d")"),
         "XMP property {http://purl.org/dc/elements/1.1/}format is declared more than once"},
        {"rdf:li at top level", description("<rdf:li>x</rdf:li>"), "misplaced rdf:li element"},
        {"rdf:value at top level", description("<rdf:value>x</rdf:value>"), "misplaced rdf:value element"},
        {"rdf:Description as property", description("<rdf:Description/>"), "invalid RDF property-element name"},
        {"parseType Literal", description(R"(<dc:x rdf:parseType="Literal"/>)"),
         "rdf:parseType Literal is not allowed in XMP"},
        {"parseType Collection", description(R"(<dc:x rdf:parseType="Collection"/>)"),
         "rdf:parseType Collection is not allowed in XMP"},
        {"parseType other", description(R"(<dc:x rdf:parseType="Other"/>)"), "unsupported rdf:parseType value"},
        {"literal with resource", description(R"(<dc:x rdf:resource="u">t</dc:x>)"),
         "invalid literal-property attribute"},
        {"resource property attribute", description(R"(<dc:x rdf:about="u"><rdf:Bag/></dc:x>)"),
         "invalid resource-property attribute"},
        {"two nodes", description("<dc:x><rdf:Bag/><rdf:Seq/></dc:x>"),
         "resource property must contain exactly one RDF node element"},
        {"node and text", description("<dc:x>t<rdf:Bag/></dc:x>"),
         "resource property must contain exactly one RDF node element"},
        {"resource and nodeID", description(R"(<dc:x rdf:resource="u" rdf:nodeID="n"/>)"),
         "conflicting rdf:resource and rdf:nodeID"},
        {"value and resource", description(R"(<dc:x rdf:value="v" rdf:resource="u"/>)"),
         "conflicting rdf:value and rdf:resource"},
        {"nodeID and value", description(R"(<dc:x rdf:nodeID="n" rdf:value="v"/>)"),
         "conflicting rdf:resource, rdf:nodeID, or rdf:value"},
        {"about on empty property", description(R"(<dc:x rdf:about="n"/>)"), "unrecognized empty-property attribute"},
        {"unprefixed qualifier", description(R"(<dc:x rdf:resource="u" q="1"/>)"), "qualifier has no XML namespace"},
        {"li in struct", description("<dc:x><rdf:Description><rdf:li>a</rdf:li></rdf:Description></dc:x>"),
         "misplaced rdf:li element"},
        {"rdf:value in array", description("<dc:x><rdf:Bag><rdf:value>a</rdf:value></rdf:Bag></dc:x>"),
         "misplaced rdf:value element"},
        {"qualified value with clashing field",
         description(R"(<dc:x><rdf:Description><rdf:value xml:lang="en">v</rdf:value>)"
                     R"(<xml:lang>en</xml:lang></rdf:Description></dc:x>)"),
         "duplicate field and qualifier on rdf:value property"},
        {"qualified value with repeated qualifier",
         description(R"(<dc:x xml:lang="de"><rdf:Description><rdf:value xml:lang="en">v</rdf:value>)"
                     R"(</rdf:Description></dc:x>)"),
         "duplicate qualifier on rdf:value property"},
        {"cdata in rdf", description("<dc:format><![CDATA[a/b]]></dc:format>"),
         "CDATA nodes are not accepted by the XMP 2004 RDF parser"},
    };
    // parse_error returns an empty string on success, so an accepted case fails the comparison
    // instead of passing silently.
    for (const auto& c : cases) EXPECT_EQ(parse_error(packet(c.rdf)), c.message) << c.name;
}

TEST(XmpParse, AcceptedShapes) {
    // Equal empty rdf:about values, the same property in two descriptions, iX:changes with CDATA.
    const auto md = parse_ok(packet(description("<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">A</rdf:li></rdf:Alt></dc:title>") +
                                    description("<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">B</rdf:li></rdf:Alt></dc:title>"
                                                "<iX:changes xmlns:iX=\"http://ns.adobe.com/iX/1.0/\"><![CDATA[x]]></iX:changes>")));
    // The same property in two descriptions is not a duplicate; the x-default values are kept in
    // document order, A then B.
    EXPECT_EQ(md.title_x_default, (std::vector<std::string>{"A", "B"}));
    // An empty rdf:about agrees with any other value.
    parse_ok(packet(R"(<rdf:Description rdf:about=""/><rdf:Description rdf:about="uuid:1"/>)"
                    R"(<rdf:Description rdf:about=""/><rdf:Description rdf:about="uuid:1"/>)"));
    // Qualified values, parseType Resource structs, empty structs and comments are fine.
    parse_ok(with_properties(
        R"(<dc:source><rdf:Description><rdf:value>v</rdf:value><priv:q>1</priv:q></rdf:Description></dc:source>)"
        R"(<xmpTPg:MaxPageSize rdf:parseType="Resource"><stDim:w>1</stDim:w><!-- c --></xmpTPg:MaxPageSize>)"
        R"(<priv:empty priv:a="1" xml:lang="en"/><priv:ref rdf:resource="http://x" priv:q="1"/>)"));
}

// Writers before 2004 put a bare `about` on rdf:Description. On a node element it reads as
// rdf:about, with every rule rdf:about has; anywhere else, and for any other name, an attribute
// without a namespace is still refused.
TEST(XmpParse, UnqualifiedAboutOnNodeElement) {
    // kNamespaces starts with a space, so it can follow the attributes directly inside node().
    const std::string ns(kNamespaces);
    // Builds a top-level rdf:Description with only the given attributes, the bare about among
    // them, plus the shared namespace block.
    const auto node = [&](std::string_view attributes, std::string_view properties = "") {
        return "<rdf:Description " + std::string(attributes) + ns + ">" + std::string(properties) + "</rdf:Description>";
    };
    struct Case {
        const char* name;
        std::string rdf;
        std::string message;  // empty: parses
    };
    const std::vector<Case> cases = {
        {"empty about", node(R"(about="" pdfaid:part="1")", "<pdfaid:conformance>B</pdfaid:conformance>"), ""},
        {"uuid about, twice", node(R"(about="uuid:1")") + node(R"(rdf:about="uuid:1")"), ""},
        {"mismatched with rdf:about", node(R"(about="uuid:1")") + node(R"(rdf:about="uuid:2")"),
         "mismatched top-level rdf:about values"},
        {"with rdf:about", node(R"(about="" rdf:about="")"),
         "mutually exclusive rdf:about, rdf:ID, or rdf:nodeID attributes"},
        {"with rdf:ID", node(R"(about="" rdf:ID="a")"),
         "mutually exclusive rdf:about, rdf:ID, or rdf:nodeID attributes"},
        {"nested node element", node(R"(about="")", R"(<dc:source><rdf:Description about=""><priv:q>1</priv:q></rdf:Description></dc:source>)"), ""},
        {"other bare attribute", node(R"(about="" plain="1")"), "property \"plain\" has no XML namespace"},
        {"on a property element", node(R"(rdf:about="")", R"(<dc:x rdf:resource="u" about="v"/>)"),
         "qualifier has no XML namespace"},
    };
    // SCOPED_TRACE labels every failure in the iteration, including those raised inside parse_ok
    // and parse_error.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.message.empty()) {
            const XmpMetadata md = parse_ok(packet(c.rdf));
            // An accepted bare about is not reported as a predefined or extension property, so it
            // is not read as a property attribute.
            EXPECT_TRUE(md.invalid_predefined_xmp_properties.empty());
            EXPECT_TRUE(md.undefined_extension_xmp_properties.empty());
        } else {
            EXPECT_EQ(parse_error(packet(c.rdf)), c.message);
        }
    }
    // The attribute form and the element form of the identification properties both fill the PDF/A
    // fields next to a bare about.
    const XmpMetadata md = parse_ok(packet(node(R"(about="" pdfaid:part="1")", "<pdfaid:conformance>B</pdfaid:conformance>")));
    EXPECT_EQ(md.pdfa_parts, (std::vector<std::string>{"1"}));
    EXPECT_EQ(md.pdfa_conformances, (std::vector<std::string>{"B"}));
}

// Content of white space alone is no content: a property element written with a line break
// before its end tag reads as its self-closing form, in the grammar and in the schema checks.
TEST(XmpParse, WhitespaceOnlyPropertyIsEmpty) {
    // Declared on the property element because the shared namespace block has neither xmpMM nor
    // stRef.
    const std::string mm = R"(xmlns:xmpMM="http://ns.adobe.com/xap/1.0/mm/" )"
                           R"(xmlns:stRef="http://ns.adobe.com/xap/1.0/sType/ResourceRef#")";
    // The "/" sentinel selects the self-closing form; any other content is written between start
    // and end tags, with the two stRef attributes present either way.
    const auto derived = [&](std::string_view content) {
        return "<xmpMM:DerivedFrom " + mm + R"( stRef:instanceID="uuid:1" stRef:documentID="uuid:2")" +
               (content == "/" ? std::string("/>") : ">" + std::string(content) + "</xmpMM:DerivedFrom>");
    };
    struct Case {
        std::string self_closing;
        std::string written;
        std::string message;  // empty: both parse
    };
    const std::vector<Case> cases = {
        {derived("/"), derived("\n  "), ""},
        {derived("/"), derived("\t<!-- c -->\r\n"), ""},
        {R"(<dc:source rdf:resource="http://x"/>)", "<dc:source rdf:resource=\"http://x\">\n</dc:source>", ""},
        {R"(<dc:x rdf:resource="u" rdf:nodeID="n"/>)", R"(<dc:x rdf:resource="u" rdf:nodeID="n"> </dc:x>)",
         "conflicting rdf:resource and rdf:nodeID"},
        {R"(<priv:d rdf:datatype="t"/>)", "<priv:d rdf:datatype=\"t\">\n</priv:d>",
         "unrecognized empty-property attribute"},
    };
    // Each self-closing form and its written form must either fail with the same message or give
    // equal schema findings.
    for (const Case& c : cases) {
        const std::string a = with_properties(c.self_closing);
        const std::string b = with_properties(c.written);
        if (!c.message.empty()) {
            EXPECT_EQ(parse_error(a), c.message) << c.written;
            EXPECT_EQ(parse_error(b), c.message) << c.written;
            continue;
        }
        const XmpMetadata x = parse_ok(a);
        const XmpMetadata y = parse_ok(b);
        EXPECT_EQ(x.invalid_predefined_xmp_properties, y.invalid_predefined_xmp_properties) << c.written;
        EXPECT_EQ(x.invalid_predefined_xmp_value_types, y.invalid_predefined_xmp_value_types) << c.written;
        EXPECT_EQ(x.undefined_extension_xmp_properties, y.undefined_extension_xmp_properties) << c.written;
    }
    // Text that is not white space keeps the literal form, which refuses property attributes.
    EXPECT_EQ(parse_error(with_properties(derived("\n x\n"))), "invalid literal-property attribute");
    // A literal of white space alone is still read as its text.
    EXPECT_EQ(parse_ok(with_properties("<pdfaid:part> </pdfaid:part>")).pdfa_parts, (std::vector<std::string>{" "}));
}

TEST(XmpParse, LocalizedTextSelection) {
    struct Case {
        const char* items;
        std::vector<std::string> expected;
        bool flagged;
    };
    // With x-default present it is chosen; without it, two items give one value and set the flag
    // (E in the second case, P in the third), a single item is taken unflagged, and an untagged
    // item or an empty Alt gives nothing.
    const Case cases[] = {
        {R"(<rdf:li xml:lang="en-us">E</rdf:li><rdf:li xml:lang="x-default">D</rdf:li>)", {"D"}, false},
        {R"(<rdf:li xml:lang="en-us">E</rdf:li><rdf:li xml:lang="de">G</rdf:li>)", {"E"}, true},
        {R"(<rdf:li xml:lang="de">G</rdf:li><rdf:li xml:lang="x-private">P</rdf:li>)", {"P"}, true},
        {R"(<rdf:li xml:lang="de">G</rdf:li>)", {"G"}, false},
        {R"(<rdf:li>untagged</rdf:li>)", {}, false},
        {"", {}, false},
    };
    for (const auto& c : cases) {
        const auto md = parse_ok(with_properties(testing::lang_alt("dc:title", c.items)));
        EXPECT_EQ(md.title_x_default, c.expected) << c.items;
        EXPECT_EQ(md.lang_alt_without_x_default, c.flagged) << c.items;
        // dc_title_present holds even when no value is selected, as in the untagged and empty
        // cases.
        EXPECT_TRUE(md.dc_title_present);
    }
    // Underscore becomes a hyphen and the two-letter region is upper-cased, while other subtags
    // are lower-cased: "EN-gb-Oxford" gives "en-GB-oxford"; x-default stays as it is.
    EXPECT_EQ(normalize_xmp_language("en_us"), "en-US");
    EXPECT_EQ(normalize_xmp_language("EN-gb-Oxford"), "en-GB-oxford");
    EXPECT_EQ(normalize_xmp_language("x-default"), "x-default");
}

// The second creator uses a different Dublin Core namespace URI, yet both count as creator
// containers and their items join in order, A then B.
TEST(XmpParse, CreatorsAndShortDublinCore) {
    auto md = parse_ok(with_properties(
        R"(<dc:creator><rdf:Seq><rdf:li>A</rdf:li></rdf:Seq></dc:creator>)"
        R"(<dcs:creator xmlns:dcs="http://purl.org/dc/1.1/"><rdf:Seq><rdf:li>B</rdf:li></rdf:Seq></dcs:creator>)"));
    EXPECT_EQ(md.creator_container_count, 2u);
    EXPECT_EQ(md.creators, (std::vector<std::string>{"A", "B"}));
    // A Bag gives no values but still counts as a container.
    md = parse_ok(with_properties(R"(<dc:creator><rdf:Bag><rdf:li>A</rdf:li></rdf:Bag></dc:creator>)"));
    EXPECT_EQ(md.creator_container_count, 1u);
    EXPECT_TRUE(md.creators.empty());
}

}  // namespace
}  // namespace vantle::metadata
