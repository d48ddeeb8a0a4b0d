// The one-pass XML reader against the reading it replaced (pugixml's DOM and separate passes):
// the same trees for what both accept, the same refusals, and the same messages except for the
// position inside a syntax error.
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pugixml_reference.hpp"
#include "vantle/metadata/xml_reader.hpp"
#include "vantle/metadata/xml_safety.hpp"

namespace vantle::metadata {
namespace {

using reference::disagreement;
using reference::printable;

const char* const kSeeds[] = {
    "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
    "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\" x:xmptk=\"Tool 1.0\">\n"
    " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
    "  <rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\"\n"
    "    xmlns:pdf=\"http://ns.adobe.com/pdf/1.3/\" pdf:Producer=\"A &amp; B\">\n"
    "   <dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">T&#233;st &lt;1&gt;</rdf:li></rdf:Alt></dc:title>\n"
    "   <dc:creator><rdf:Seq><rdf:li>Ann</rdf:li><rdf:li>Bob</rdf:li></rdf:Seq></dc:creator>\n"
    "  </rdf:Description>\n"
    " </rdf:RDF>\n"
    "</x:xmpmeta>\n"
    "<?xpacket end=\"w\"?>",
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<!-- a\r\ncomment -->\r\n"
    "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>"
    "<rdf:Description xmlns='http://default/' rdf:about='u' a='1&#x9;2\t3\r\n4&#10;'><p>x\ry\r\nz</p>"
    "<q><![CDATA[a<b>\r\n]]>tail</q><iX:changes xmlns:iX='http://ns.adobe.com/iX/1.0/'/></rdf:Description>"
    "</rdf:RDF></x:xmpmeta><?pi data ?>  ",
    "<a xmlns:p=\"u\" xmlns:q=\"v\"><p:b p:c=\"1\" q:c=\"2\"><b xmlns=\"\"/></p:b></a>",
    "<a><?pi?><?pi  x ?><!----></a>",
    "<a \xC3\xA9=\"\xE2\x82\xAC\"/>",
    "<a xmlns:p=\"u\" xmlns:q=\"u\"><p:b p:c=\"1\" q:c=\"2\"/></a>",
    "<a><b xmlns=\"\"/><c:d xmlns:c=\"\"/></a>",
    "<a>&bogus;&#0;&#xD800;&amp</a>",
    "\xEF\xBB\xBF<a/>",
    "<!DOCTYPE a [<!ENTITY e \"x\">]><a>&e;</a>",
    "<a b=\"<!--\"/><!-- -->",
    "<a>text</a>trailing",
    "<a/><b/>",
    "<a>\x01</a>",
    "<a b='\x01'>&#x1;</a>",
    "<?XML version='1.0'?><a/><?xml-stylesheet href='s'?>",
    "<a:b:c xmlns:a='u'/>",
    "<a>\xEF\xBF\xBE</a>",
};

// The first seeds are clean packets.
constexpr std::size_t kCleanSeeds = 5;

const char* const kTokens[] = {"<", ">", "&", ";", "\"", "'", "/", "=", "\r", "\n", "\t", " ", "\r\n", "<!--",
                               "-->", "<![CDATA[", "]]>", "<?", "?>", "<?xml ", "&amp;", "&#x41;", "&#1;",
                               "&lt", "xmlns:z=\"\"", "xmlns=\"v\"", "z:", ":", "\xEF\xBB\xBF", "\xC3", "\xFF",
                               "</a>", "<a>", "<rdf:li>", "</rdf:li>", "<!DOCTYPE", "\x7F", "\x0B"};

TEST(XmlReader, SeedsAgreeWithTheReferenceReading) {
    for (const char* seed : kSeeds) EXPECT_EQ(disagreement(seed), "") << printable(seed);
}

TEST(XmlReader, MutatedPacketsAgreeWithTheReferenceReading) {
    std::mt19937 rng(20261213);
    auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); };
    int failures = 0;
    for (int round = 0; round < 30000 && failures < 5; ++round) {
        // Half the rounds change one thing in a clean packet, so that many mutants still read.
        const bool light = round % 2 == 0;
        std::string text = kSeeds[light ? pick(kCleanSeeds) : pick(std::size(kSeeds))];
        const std::size_t edits = light ? 1 : 1 + pick(4);
        for (std::size_t e = 0; e < edits; ++e) {
            const std::size_t pos = text.empty() ? 0 : pick(text.size() + 1);
            switch (pick(4)) {
                case 0: text.insert(pos, kTokens[pick(std::size(kTokens))]); break;
                case 1:
                    if (!text.empty()) text.erase(std::min(pos, text.size() - 1), 1 + pick(6));
                    break;
                case 2:
                    if (pos < text.size()) text[pos] = static_cast<char>(pick(256));
                    break;
                default:
                    if (!text.empty()) {
                        const std::size_t from = pick(text.size());
                        text.insert(pos, text.substr(from, 1 + pick(24)));
                    }
            }
        }
        const std::string d = disagreement(text);
        if (!d.empty()) {
            ++failures;
            ADD_FAILURE() << d << "\n  input: " << printable(text);
        }
    }
}

TEST(XmlReader, OptimisticReadingGivesUpWhereTheChecksDecide) {
    // Each of these reads as XML, but one of the separate checks refuses it: the one-pass reading
    // must not take it.
    const char* const refused[] = {
        "\xEF\xBB\xBF<a/>",          // a byte order mark left in the text
        "<a>&#1;</a>",               // a reference to a control character
        "<a b='x<y'/>",              // markup-like text in an attribute value
        "<a/> x",                    // text after the root
        "<a/><![CDATA[x]]>",         // CDATA outside the root
    };
    for (const char* text : refused) {
        const XmlReadResult r = read_xml(text, XmlReadMode::Optimistic, bounded_parsing_options());
        EXPECT_FALSE(r.tree) << printable(text);
        EXPECT_EQ(r.text, text);
    }
    const XmlReadResult clean = read_xml("<a b='1'>x</a>", XmlReadMode::Optimistic, bounded_parsing_options());
    ASSERT_TRUE(clean.tree);
    EXPECT_EQ(clean.tree->nodes.size(), 3u);
}

TEST(XmlReader, LimitsHoldOnBothReadings) {
    std::string deep;
    for (int i = 0; i < 129; ++i) deep += "<a>";
    for (int i = 0; i < 129; ++i) deep += "</a>";
    EXPECT_EQ(parse_bounded_xml(deep).error(), "XML nesting depth exceeds 128");
    std::string wide = "<a>";
    for (int i = 0; i < 60000; ++i) wide += "<b/>x";
    wide += "</a>";
    EXPECT_EQ(parse_bounded_xml(wide).error(), "XML node count exceeds 100000");
    // A direct checked reading without the preflight still stops at the limits.
    auto direct = parse_xml_tree(wide, bounded_parsing_options());
    EXPECT_EQ(direct.error(), "XML node count exceeds 100000");
}

}  // namespace
}  // namespace vantle::metadata
