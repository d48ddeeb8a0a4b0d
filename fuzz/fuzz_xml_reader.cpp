// libFuzzer target: the one-pass XML reader against the pugixml reading it replaced.
//
// The input is XMP bytes in any encoding. Both readings must accept or refuse alike, give the same
// message (the position inside a syntax message aside) and, when they accept, the same tree. A
// disagreement aborts, so it lands in the findings like a crash.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "../tests/cpp/metadata/pugixml_reference.hpp"
#include "vantle/metadata/xml_safety.hpp"

namespace {

std::string without_offset(const std::string& message) {
    static const char* kSyntax[] = {"Could not determine tag type", "Error parsing", "Start-end tags mismatch",
                                    "No document element found"};
    for (const char* prefix : kSyntax)
        if (message.rfind(prefix, 0) == 0) return message.substr(0, message.find(" at offset "));
    return message;
}

bool same_trees(const vantle::XmlTree& a, const vantle::XmlTree& b) {
    if (a.text != b.text || a.nodes.size() != b.nodes.size()) return false;
    for (std::size_t i = 0; i < a.nodes.size(); ++i) {
        const auto& x = a.nodes[i];
        const auto& y = b.nodes[i];
        if (x.kind != y.kind || x.ns != y.ns || x.prefix != y.prefix || x.local != y.local || x.value != y.value ||
            x.parent != y.parent || x.source_start != y.source_start ||
            !std::equal(x.children.begin(), x.children.end(), y.children.begin(), y.children.end()) ||
            x.attributes.size() != y.attributes.size())
            return false;
        std::uint32_t elements = 0;
        for (std::size_t c : x.children) elements += a.nodes[c].kind == vantle::XmlNodeKind::Element;
        if (elements != x.element_children) return false;
        bool character_data = false;
        for (std::size_t c : x.children)
            character_data |= a.nodes[c].kind == vantle::XmlNodeKind::Text || a.nodes[c].kind == vantle::XmlNodeKind::Cdata;
        if (character_data != x.character_data) return false;
        for (std::size_t k = 0; k < x.attributes.size(); ++k) {
            const auto& p = x.attributes[k];
            const auto& q = y.attributes[k];
            if (p.ns != q.ns || p.prefix != q.prefix || p.local != q.local || p.value != q.value) return false;
        }
    }
    return true;
}

void disagree(const char* what) {
    std::fprintf(stderr, "xml reader disagreement: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (1u << 20)) return 0;
    const std::string text = vantle::decode_xml(std::string_view(reinterpret_cast<const char*>(data), size));
    auto now = vantle::parse_bounded_xml(text);
    auto before = vantle::reference::parse_bounded_xml(text);
    if (now.ok() != before.ok()) disagree(now.ok() ? "accepted, was refused" : "refused, was accepted");
    if (!now.ok()) {
        if (without_offset(now.error()) != without_offset(before.error())) disagree("messages differ");
    } else if (!same_trees(now.value(), before.value())) {
        disagree("trees differ");
    }
    return 0;
}
