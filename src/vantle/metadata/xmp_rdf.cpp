/*
 * Checks the rdf:RDF element of an XMP packet against the RDF/XML grammar as XMP uses it, and
 * gives read-only XmpProperty views over its properties. RdfGrammar walks node elements and
 * property elements recursively, keeping the names seen on each node in an RdfNodeState so that
 * duplicates and a misplaced rdf:li or rdf:value are rejected, and it stops with the first error
 * message. An XmpProperty is a tree pointer plus indexes, so the XmlTree must outlive it. value(),
 * struct_node() and array_kind() read a property's shape from its attributes and children, and the
 * property_has_* helpers repeat that logic without building strings. The remaining functions
 * gather properties by name, pick localized text and read the packet header.
 */
#include "vantle/metadata/xmp_rdf.hpp"

#include <cstring>

namespace vantle::metadata {

namespace {

using Error = std::optional<std::string>;
// Evaluates expr once and returns its error from the enclosing function when it is engaged. The
// do/while wrapper makes the macro a single statement, so it works inside the unbraced if/else
// chains below.
#define VANTLE_RDF_TRY(expr)          \
    do {                              \
        if (auto e_ = (expr)) return e_; \
    } while (0)

bool is_rdf(const XmlNode& n, std::string_view local) { return n.ns == xmp_ns::kRdf && n.local == local; }
bool is_rdf(const XmlAttribute& a, std::string_view local) { return a.ns == xmp_ns::kRdf && a.local == local; }
bool is_xml_lang(const XmlAttribute& a) { return a.ns == xmp_ns::kXml && a.local == "lang"; }

// Writers before the 2004 XMP specification put a bare `about` on rdf:Description (the form of
// the 1999 RDF drafts). On a node element it can only mean rdf:about; no other attribute without
// a namespace is read this way.
bool is_unqualified_about(const XmlAttribute& a) { return a.ns.empty() && a.local == "about"; }

// An attribute of a node element that is RDF or XML syntax rather than one of its properties.
bool is_node_syntax_attribute(const XmlAttribute& a) {
    return a.ns == xmp_ns::kRdf || a.ns == xmp_ns::kXml || is_unqualified_about(a);
}

// Any name outside the RDF namespace is Other, and so are RDF names not listed here, such as
// rdf:value, rdf:type, rdf:Bag, rdf:Seq and rdf:Alt. That is why an array element passes as a
// typed node in node_element, and why an rdf:value element passes as a property element.
RdfTerm rdf_name_term(std::string_view ns, std::string_view local) {
    if (ns != xmp_ns::kRdf) return RdfTerm::Other;
    if (local == "li") return RdfTerm::Li;  // by far the most frequent
    if (local == "RDF") return RdfTerm::Rdf;
    if (local == "ID") return RdfTerm::Id;
    if (local == "about") return RdfTerm::About;
    if (local == "parseType") return RdfTerm::ParseType;
    if (local == "resource") return RdfTerm::Resource;
    if (local == "nodeID") return RdfTerm::NodeId;
    if (local == "datatype") return RdfTerm::Datatype;
    if (local == "Description") return RdfTerm::Description;
    if (local == "li") return RdfTerm::Li;
    // Old terms fall to the default branch in node_element and to the unrecognized-attribute
    // branch in empty_property, so they are always rejected.
    if (local == "bagID" || local == "aboutEach" || local == "aboutEachPrefix") return RdfTerm::Old;
    return RdfTerm::Other;
}

// Linear scan that returns the first attribute matching both namespace and local name, or nullptr
// when none does.
const XmlAttribute* find_attribute(const XmlNode& n, std::string_view ns, std::string_view local) {
    for (const auto& a : n.attributes)
        if (a.ns == ns && a.local == local) return &a;
    return nullptr;
}

// Only element nodes in the RDF namespace named exactly Bag, Seq or Alt count as arrays.
std::optional<ArrayKind> array_kind_of(const XmlNode& n) {
    if (n.kind != XmlNodeKind::Element || n.ns != xmp_ns::kRdf) return std::nullopt;
    if (n.local == "Bag") return ArrayKind::Bag;
    if (n.local == "Seq") return ArrayKind::Seq;
    if (n.local == "Alt") return ArrayKind::Alt;
    return std::nullopt;
}

// The single element child of an element (text, comments and PIs aside), if there is exactly one.
std::optional<std::size_t> single_element_child(const XmlTree& t, std::size_t element) {
    // The stored element count rejects early without a scan; the loop then finds the index, and it
    // returns nothing if a second element turns up.
    if (t.nodes[element].element_children != 1) return std::nullopt;
    std::optional<std::size_t> found;
    for (std::size_t c : t.nodes[element].children) {
        if (t.nodes[c].kind != XmlNodeKind::Element) continue;
        if (found) return std::nullopt;
        found = c;
    }
    return found;
}

// Sets where rdf:li is accepted (Array only) and where rdf:value is accepted (Struct only); Schema
// marks a top-level rdf:Description.
enum class RdfCompoundKind : unsigned char { Schema, Struct, Array };

using QualifiedName = std::pair<std::string, std::string>;

// Names seen on one node. children rejects a repeated property or field, qualifiers rejects a
// repeated qualifier, and value_child keeps the state of a nested rdf:value so that
// fixup_qualified_value can compare qualifiers. kind stays unset for a simple value.
struct RdfNodeState {
    std::set<QualifiedName> children;
    std::set<QualifiedName> qualifiers;
    std::unique_ptr<RdfNodeState> value_child;
    std::optional<RdfCompoundKind> kind;
};

// One instance checks one rdf:RDF. top_about_ carries the first non-empty top-level rdf:about
// across all descriptions, so every later non-empty one must match it.
class RdfGrammar {
public:
    explicit RdfGrammar(const XmlTree& tree) : t_(tree) {}

    // Each top-level description gets a fresh state, so a property repeated in two separate
    // rdf:Description elements is not reported as a duplicate.
    Error package(std::size_t rdf) {
        return for_each_element(rdf, [&](std::size_t child) -> Error {
            RdfNodeState state;
            state.kind = RdfCompoundKind::Schema;
            return node_element(child, state, true);
        });
    }

private:
    const XmlTree& t_;
    std::optional<std::string> top_about_;

    // Element children go to f in order, and the first error stops the walk. Non-whitespace text
    // or CDATA between elements is an error, while comments and processing instructions are
    // skipped.
    template <class F>
    Error for_each_element(std::size_t parent, F&& f) {
        for (std::size_t c : t_.nodes[parent].children) {
            const XmlNode& n = t_.nodes[c];
            switch (n.kind) {
                case XmlNodeKind::Element:
                    VANTLE_RDF_TRY(f(c));
                    break;
                case XmlNodeKind::Text:
                case XmlNodeKind::Cdata:
                    if (!is_whitespace_text(n.value)) return std::string("expected RDF element");
                    break;
                default:
                    break;
            }
        }
        return std::nullopt;
    }

    // rdf:li is not recorded, so an array may hold any number of items. Any other name is stored
    // once: two dc:title elements under the same node give "declared more than once". Attributes
    // and child elements share this set, so an attribute and an element with the same name also
    // collide.
    static Error add_child(RdfNodeState& s, std::string_view ns, std::string_view local) {
        if (ns.empty()) return "property \"" + std::string(local) + "\" has no XML namespace";
        if (ns == xmp_ns::kRdf && local == "li") {
            if (s.kind != RdfCompoundKind::Array) return std::string("misplaced rdf:li element");
            return std::nullopt;
        }
        if (ns == xmp_ns::kRdf && local == "value" && s.kind != RdfCompoundKind::Struct)
            return std::string("misplaced rdf:value element");
        if (!s.children.emplace(std::string(ns), std::string(local)).second)
            return "XMP property {" + std::string(ns) + "}" + std::string(local) + " is declared more than once";
        return std::nullopt;
    }

    // Qualifiers need a namespace and may not repeat; for example, a second xml:lang on the same
    // value is rejected.
    static Error add_qualifier(RdfNodeState& s, std::string_view ns, std::string_view local) {
        if (ns.empty()) return std::string("qualifier has no XML namespace");
        if (!s.qualifiers.emplace(std::string(ns), std::string(local)).second)
            return "duplicate qualifier {" + std::string(ns) + "}" + std::string(local);
        return std::nullopt;
    }

    // The qualifiers carried by a struct's rdf:value may repeat neither the struct's own
    // qualifiers nor its other fields.
    static Error fixup_qualified_value(const RdfNodeState& s) {
        if (s.kind != RdfCompoundKind::Struct) return std::nullopt;
        const QualifiedName value_name{std::string(xmp_ns::kRdf), "value"};
        // Nothing is compared unless the struct both named an rdf:value field and kept that
        // field's state.
        if (!s.children.count(value_name) || !s.value_child) return std::nullopt;
        const auto& carried = s.value_child->qualifiers;
        for (const auto& q : s.qualifiers)
            if (carried.count(q)) return std::string("duplicate qualifier on rdf:value property");
        for (const auto& f : s.children)
            if (f != value_name && carried.count(f)) return std::string("duplicate field and qualifier on rdf:value property");
        return std::nullopt;
    }

    // Accepts rdf:Description or a typed node, with typed nodes allowed only below the top level.
    // At most one of rdf:ID, rdf:about (qualified or bare) and rdf:nodeID may appear. Every other
    // non-RDF attribute is a property of the node and is added to the same state as the child
    // elements.
    Error node_element(std::size_t element, RdfNodeState& state, bool top_level) {
        const XmlNode& e = t_.nodes[element];
        const RdfTerm term = rdf_term(e);
        if (term != RdfTerm::Description && term != RdfTerm::Other)
            return std::string("node element must be rdf:Description or a typed node");
        if (top_level && term == RdfTerm::Other) return std::string("top-level typed RDF node is not allowed");
        int identifiers = 0;
        const std::string_view* about = nullptr;
        for (const auto& a : e.attributes) {
            switch (is_unqualified_about(a) ? RdfTerm::About : rdf_attribute_term(a)) {
                case RdfTerm::Id:
                case RdfTerm::About:
                case RdfTerm::NodeId:
                    if (++identifiers > 1) return std::string("mutually exclusive rdf:about, rdf:ID, or rdf:nodeID attributes");
                    // Both rdf:about and the bare form have the local name "about"; rdf:ID and
                    // rdf:nodeID never set the about value.
                    if (a.local == "about") about = &a.value;
                    break;
                case RdfTerm::Other:
                    VANTLE_RDF_TRY(add_child(state, a.ns, a.local));
                    break;
                default:
                    return std::string("invalid RDF node-element attribute");
            }
        }
        // An empty rdf:about names the same resource as any other value, as in Adobe's XMP
        // toolkit; only distinct non-empty values conflict.
        if (top_level && about && !about->empty()) {
            if (!top_about_)
                top_about_ = std::string(*about);
            else if (*top_about_ != *about)
                return std::string("mismatched top-level rdf:about values");
        }
        return property_element_list(element, state, top_level);
    }

    // Only at the top level is an iX:changes element with nothing but xml:lang attributes skipped;
    // deeper down it is read like any other property.
    Error property_element_list(std::size_t parent, RdfNodeState& state, bool top_level) {
        return for_each_element(parent, [&](std::size_t child) -> Error {
            if (top_level && is_ignored_ix_changes_property(t_, child)) return std::nullopt;
            return property_element(child, state);
        });
    }

    // The property's name is added to the parent before its content is checked. The content's own
    // state goes into own, which is kept only when the element is rdf:value. Any parseType other
    // than Resource ends the walk with an error.
    Error property_element(std::size_t element, RdfNodeState& parent) {
        const XmlNode& e = t_.nodes[element];
        const RdfTerm term = rdf_term(e);
        if (term != RdfTerm::Other && term != RdfTerm::Li) return std::string("invalid RDF property-element name");
        VANTLE_RDF_TRY(add_child(parent, e.ns, e.local));
        RdfNodeState own;
        if (const XmlAttribute* parse_type = find_attribute(e, xmp_ns::kRdf, "parseType")) {
            if (parse_type->value == "Resource") {
                VANTLE_RDF_TRY(parse_type_resource(element, own));
            } else if (parse_type->value == "Literal") {
                return std::string("rdf:parseType Literal is not allowed in XMP");
            } else if (parse_type->value == "Collection") {
                return std::string("rdf:parseType Collection is not allowed in XMP");
            } else {
                return std::string("unsupported rdf:parseType value");
            }
        } else {
            // Content of white space alone is no content: a pretty-printed property element
            // (attributes, then a line break before the end tag) reads as its self-closing form.
            const bool has_elements = e.element_children > 0;
            // The text scan runs only when there are no element children and the node reports
            // character data. For example, <dc:format>\n  </dc:format> goes to empty_property.
            const bool has_text = !has_elements && e.character_data && has_non_whitespace_text(element);
            if (!has_elements && !has_text)
                VANTLE_RDF_TRY(empty_property(element, own));
            else if (!has_elements)
                VANTLE_RDF_TRY(literal_property(element, own));
            else
                VANTLE_RDF_TRY(resource_property(element, own));
        }
        // The rdf:value state is moved into the parent so that fixup_qualified_value can compare
        // its qualifiers; for every other property, own is dropped here.
        if (is_rdf(e, "value")) parent.value_child = std::make_unique<RdfNodeState>(std::move(own));
        return std::nullopt;
    }

    bool has_non_whitespace_text(std::size_t element) const {
        for (std::size_t c : t_.nodes[element].children) {
            const XmlNode& n = t_.nodes[c];
            if ((n.kind == XmlNodeKind::Text || n.kind == XmlNodeKind::Cdata) && !is_whitespace_text(n.value)) return true;
        }
        return false;
    }

    // A literal may carry only xml:lang, which becomes a qualifier, plus rdf:ID and rdf:datatype,
    // which carry nothing; any other attribute is an error.
    Error literal_property(std::size_t element, RdfNodeState& own) {
        const XmlNode& e = t_.nodes[element];
        for (const auto& a : e.attributes) {
            if (is_xml_lang(a)) {
                VANTLE_RDF_TRY(add_qualifier(own, a.ns, a.local));
            } else if (!(is_rdf(a, "ID") || is_rdf(a, "datatype"))) {
                return std::string("invalid literal-property attribute");
            }
        }
        if (e.element_children > 0) return std::string("invalid child of literal RDF property");
        return std::nullopt;
    }

    // Takes exactly one nested node element and no other text. A nested rdf:Bag, rdf:Seq or
    // rdf:Alt makes an array; anything else makes a struct, and a typed node also adds an rdf:type
    // qualifier. The nested node is then read into the same state as fields or items.
    Error resource_property(std::size_t element, RdfNodeState& own) {
        const XmlNode& e = t_.nodes[element];
        bool lang = false;
        for (const auto& a : e.attributes) {
            if (is_xml_lang(a))
                lang = true;
            else if (!is_rdf(a, "ID"))
                return std::string("invalid resource-property attribute");
        }
        static constexpr std::string_view exactly_one = "resource property must contain exactly one RDF node element";
        std::optional<std::size_t> nested;
        for (std::size_t c : e.children) {
            const XmlNode& n = t_.nodes[c];
            if (n.kind == XmlNodeKind::Element) {
                if (nested) return std::string(exactly_one);
                nested = c;
            } else if ((n.kind == XmlNodeKind::Text || n.kind == XmlNodeKind::Cdata) && !is_whitespace_text(n.value)) {
                return std::string(exactly_one);
            }
        }
        if (!nested) return std::string(exactly_one);
        const XmlNode& node = t_.nodes[*nested];
        const bool array = array_kind_of(node).has_value();
        own.kind = array ? RdfCompoundKind::Array : RdfCompoundKind::Struct;
        if (lang) VANTLE_RDF_TRY(add_qualifier(own, xmp_ns::kXml, "lang"));
        if (!array && rdf_term(node) == RdfTerm::Other) VANTLE_RDF_TRY(add_qualifier(own, xmp_ns::kRdf, "type"));
        VANTLE_RDF_TRY(node_element(*nested, own, false));
        return fixup_qualified_value(own);
    }

    // The first pass sorts the attributes. rdf:resource, rdf:nodeID and rdf:value exclude each
    // other, rdf:ID is ignored, any other listed RDF term is an error, and any remaining attribute
    // outside the RDF namespace other than xml:lang marks the property as having fields.
    Error empty_property(std::size_t element, RdfNodeState& own) {
        const XmlNode& e = t_.nodes[element];
        bool resource = false, node_id = false, value = false, fields = false;
        for (const auto& a : e.attributes) {
            const RdfTerm term = rdf_attribute_term(a);
            if (term == RdfTerm::Resource) {
                if (node_id) return std::string("conflicting rdf:resource and rdf:nodeID");
                if (value) return std::string("conflicting rdf:value and rdf:resource");
                resource = true;
            } else if (term == RdfTerm::NodeId) {
                if (resource) return std::string("conflicting rdf:resource and rdf:nodeID");
                if (value) return std::string("conflicting rdf:resource, rdf:nodeID, or rdf:value");
                node_id = true;
            } else if (is_rdf(a, "value")) {
                if (resource) return std::string("conflicting rdf:value and rdf:resource");
                if (node_id) return std::string("conflicting rdf:resource, rdf:nodeID, or rdf:value");
                value = true;
            } else if (term == RdfTerm::Id) {
                // allowed, carries nothing
            } else if (term != RdfTerm::Other) {
                return std::string("unrecognized empty-property attribute");
            } else if (!is_xml_lang(a) && a.ns != xmp_ns::kRdf) {
                fields = true;
            }
        }
        for (std::size_t c : e.children) {
            const XmlNode& n = t_.nodes[c];
            if (n.kind == XmlNodeKind::Element ||
                ((n.kind == XmlNodeKind::Text || n.kind == XmlNodeKind::Cdata) && !is_whitespace_text(n.value)))
                return std::string("nested content is not allowed on an empty RDF property");
        }
        // Fields without rdf:resource make a struct. For example, <ex:p ex:a="1" xml:lang="en"/>
        // gives the field ex:a and the qualifier xml:lang, while rdf:type and rdf:value are
        // skipped.
        if (fields && !resource) {
            own.kind = RdfCompoundKind::Struct;
            for (const auto& a : e.attributes) {
                if (rdf_attribute_term(a) != RdfTerm::Other || is_rdf(a, "value")) continue;
                if (is_xml_lang(a))
                    VANTLE_RDF_TRY(add_qualifier(own, a.ns, a.local));
                else if (a.ns != xmp_ns::kRdf)
                    VANTLE_RDF_TRY(add_child(own, a.ns, a.local));
            }
            return std::nullopt;
        }
        // Otherwise the property is a simple value, and each remaining attribute becomes a
        // qualifier. For example, <ex:p rdf:resource="u" ex:q="1"/> gives the qualifiers
        // rdf:resource and ex:q. An attribute without a namespace ends in the "qualifier has no
        // XML namespace" error.
        if (resource) VANTLE_RDF_TRY(add_qualifier(own, xmp_ns::kRdf, "resource"));
        for (const auto& a : e.attributes) {
            if (rdf_attribute_term(a) != RdfTerm::Other || is_rdf(a, "value")) continue;
            VANTLE_RDF_TRY(add_qualifier(own, a.ns, a.local));
        }
        return std::nullopt;
    }

    // Only xml:lang is read from the element's own attributes here; its children are read as
    // fields of a struct, and iX:changes is not skipped because top_level is false.
    Error parse_type_resource(std::size_t element, RdfNodeState& own) {
        own.kind = RdfCompoundKind::Struct;
        for (const auto& a : t_.nodes[element].attributes)
            if (is_xml_lang(a)) VANTLE_RDF_TRY(add_qualifier(own, a.ns, a.local));
        VANTLE_RDF_TRY(property_element_list(element, own, false));
        return fixup_qualified_value(own);
    }
};

// The next "<![CDATA[" from `from`. '[' is rare in packets, '<' is everywhere: search for the former.
std::size_t find_cdata(std::string_view text, std::size_t from) {
    while (from < text.size()) {
        const void* p = std::memchr(text.data() + from, '[', text.size() - from);
        if (!p) return std::string_view::npos;
        const std::size_t bracket = static_cast<std::size_t>(static_cast<const char*>(p) - text.data());
        // Requiring bracket >= 2 leaves room for "<!" before the '['. compare clamps its length at
        // the end, so a marker cut short by the end of the text does not match. For example, in
        // "a<![CDATA[x" the first '[' is at index 3 and the function returns 1.
        if (bracket >= 2 && text.compare(bracket - 2, 9, "<![CDATA[") == 0) return bracket - 2;
        from = bracket + 1;
    }
    return std::string_view::npos;
}

// The ranges cover ASCII whitespace controls, 0x1C to 0x1F, the space, and the Unicode space, line
// and paragraph separators, but leave out the no-break spaces 0x00A0, 0x2007 and 0x202F.
bool is_java_whitespace(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x20) || c == 0x1680 || (c >= 0x2000 && c <= 0x2006) ||
           (c >= 0x2008 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x205F || c == 0x3000;
}

}  // namespace

// Only the bytes A to Z change, so the bytes of multibyte UTF-8 sequences pass through untouched.
std::string ascii_lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// Maps kDcShort to kDc and returns every other namespace unchanged, so lookups by kDc also find
// properties written under kDcShort.
std::string_view normalized_xmp_namespace(std::string_view ns) {
    return ns == xmp_ns::kDcShort ? xmp_ns::kDc : ns;
}

RdfTerm rdf_term(const XmlNode& element) { return rdf_name_term(element.ns, element.local); }
RdfTerm rdf_attribute_term(const XmlAttribute& attribute) { return rdf_name_term(attribute.ns, attribute.local); }

// Empty text counts as whitespace. Decoding starts at the first non-ASCII byte, and the ASCII
// prefix before it has already been checked.
bool is_whitespace_text(std::string_view text) {
    // ASCII needs no decoding; the rest goes through the code-point test.
    std::size_t i = 0;
    for (; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) break;
        if (!is_java_whitespace(c)) return false;
    }
    if (i == text.size()) return true;
    for (char32_t c : utf8_to_utf32(text.substr(i)))
        if (!is_java_whitespace(c)) return false;
    return true;
}

// Matching is by the prefix "iX", not by namespace. Any attribute other than xml:lang stops the
// element from being ignored, and its children are not examined.
bool is_ignored_ix_changes_property(const XmlTree& tree, std::size_t element) {
    const XmlNode& n = tree.nodes[element];
    if (n.kind != XmlNodeKind::Element || n.prefix != "iX" || n.local != "changes") return false;
    for (const auto& a : n.attributes)
        if (!is_xml_lang(a)) return false;
    return true;
}

// Node 0 is skipped. A later xpacket instruction replaces an earlier one, and anything after the
// first rdf:RDF is never reached; without rdf:RDF, root.rdf stays empty.
XmpRoot find_xmp_root(const XmlTree& tree) {
    XmpRoot root;
    // Nodes are stored in document order, so a forward scan is the depth-first walk.
    for (std::size_t i = 1; i < tree.nodes.size(); ++i) {
        const XmlNode& n = tree.nodes[i];
        if (n.kind == XmlNodeKind::ProcessingInstruction && n.local == "xpacket") {
            root.packet_header = std::string(n.value);
        } else if (n.kind == XmlNodeKind::Element && is_rdf(n, "RDF")) {
            root.rdf = i;
            return root;
        }
    }
    return root;
}

std::optional<std::string> validate_rdf_package(const XmlTree& tree, std::size_t rdf) {
    // Each call builds a new RdfGrammar, so the top-level about value starts empty every time.
    return RdfGrammar(tree).package(rdf);
}

// Any "<![CDATA[" in the raw text between the start and end of rdf:RDF is an error, unless it lies
// inside an ignored iX:changes element that is a direct child of a top-level rdf:Description.
std::optional<std::string> validate_cdata_usage(const XmlTree& tree, std::size_t rdf) {
    const std::string_view text = tree.text;
    const std::size_t start = tree.nodes[rdf].source_start;
    static constexpr std::string_view kCdata = "<![CDATA[";
    // Without a CDATA section after the start there is nothing to place: skip the range scans.
    std::size_t pos = find_cdata(text, start);
    if (pos == std::string_view::npos) return std::nullopt;
    const std::size_t end = tree.element_source_end(rdf);
    std::vector<std::pair<std::size_t, std::size_t>> exempt;
    for (std::size_t d : tree.nodes[rdf].children) {
        if (!is_rdf(tree.nodes[d], "Description")) continue;
        for (std::size_t p : tree.nodes[d].children)
            if (is_ignored_ix_changes_property(tree, p))
                exempt.emplace_back(tree.nodes[p].source_start, tree.element_source_end(p));
    }
    // The exempt ranges are disjoint and in document order, as are the positions found.
    std::size_t range = 0;
    for (; pos != std::string_view::npos && pos < end;
         pos = find_cdata(text, pos + kCdata.size())) {
        while (range < exempt.size() && exempt[range].second <= pos) ++range;
        const bool exempted = range < exempt.size() && pos >= exempt[range].first;
        if (!exempted) return std::string("CDATA nodes are not accepted by the XMP 2004 RDF parser");
    }
    return std::nullopt;
}

// Both element and attribute namespaces are normalized, so ns() never returns kDcShort.
std::string_view XmpProperty::ns() const {
    const XmlNode& n = tree->nodes[node];
    return normalized_xmp_namespace(kind == Kind::Element ? n.ns : n.attributes[attribute].ns);
}

std::string_view XmpProperty::prefix() const {
    const XmlNode& n = tree->nodes[node];
    return kind == Kind::Element ? n.prefix : n.attributes[attribute].prefix;
}

std::string_view XmpProperty::local() const {
    const XmlNode& n = tree->nodes[node];
    return kind == Kind::Element ? n.local : n.attributes[attribute].local;
}

// Gives the node holding a struct's fields. That is the property element itself under parseType
// Resource, or a single child rdf:Description. It is also the element itself in the empty form,
// when there is no element child, no rdf:resource, and some attribute outside the RDF and XML
// namespaces. Any other parseType, or a single child that is an array, gives nothing.
std::optional<std::size_t> XmpProperty::struct_node() const {
    if (kind != Kind::Element) return std::nullopt;
    const XmlNode& n = tree->nodes[node];
    if (const XmlAttribute* pt = find_attribute(n, xmp_ns::kRdf, "parseType")) {
        if (pt->value == "Resource") return node;
        return std::nullopt;
    }
    const auto child = single_element_child(*tree, node);
    if (child && is_rdf(tree->nodes[*child], "Description")) return child;
    // The empty-element form: fields written as attributes of the property element itself.
    if (!child && !find_attribute(n, xmp_ns::kRdf, "resource")) {
        for (const auto& a : n.attributes)
            if (a.ns != xmp_ns::kRdf && a.ns != xmp_ns::kXml) return node;
    }
    return std::nullopt;
}

// A child rdf:value element wins and is read through value(), so it may itself be qualified. An
// rdf:value attribute counts here only on a nested rdf:Description; on the property element
// itself, value() reads it next. For example, <ex:p><rdf:Description rdf:value="5"
// xml:lang="en"/></ex:p> gives "5".
std::optional<std::string> XmpProperty::qualified_value() const {
    const auto s = struct_node();
    if (!s) return std::nullopt;
    const XmlNode& n = tree->nodes[*s];
    for (std::size_t c : n.children)
        if (is_rdf(tree->nodes[c], "value")) return XmpProperty::element(*tree, c).value();
    if (*s != node)
        if (const XmlAttribute* v = find_attribute(n, xmp_ns::kRdf, "value")) return std::string(v->value);
    return std::nullopt;
}

// Order of precedence: attribute value, qualified value, rdf:value attribute, rdf:resource, then
// text content when there are no element children. Arrays and structs without rdf:value give
// nothing; for example, <ex:p rdf:resource="u"/> gives "u".
std::optional<std::string> XmpProperty::value() const {
    const XmlNode& n = tree->nodes[node];
    if (kind == Kind::Attribute) return std::string(n.attributes[attribute].value);
    if (auto q = qualified_value()) return q;
    if (const XmlAttribute* v = find_attribute(n, xmp_ns::kRdf, "value")) return std::string(v->value);
    if (const XmlAttribute* r = find_attribute(n, xmp_ns::kRdf, "resource")) return std::string(r->value);
    if (!tree->has_element_children(node)) return tree->text_content(node);
    return std::nullopt;
}

namespace {

// Declared ahead because the two helpers below call each other.
bool property_has_value(const XmpProperty& p);

// Whether qualified_value() would give a value, without building it.
bool property_has_qualified_value(const XmpProperty& p, std::optional<std::size_t> s) {
    if (!s) return false;
    const XmlTree& tree = *p.tree;
    const XmlNode& n = tree.nodes[*s];
    for (std::size_t c : n.children)
        if (is_rdf(tree.nodes[c], "value")) return property_has_value(XmpProperty::element(tree, c));
    return *s != p.node && find_attribute(n, xmp_ns::kRdf, "value") != nullptr;
}

// Whether value() would give a value, without building it.
bool property_has_value(const XmpProperty& p) {
    // Follows the order of value(): an attribute always has a value, and an element with children
    // has one only through rdf:value or rdf:resource.
    if (p.kind == XmpProperty::Kind::Attribute) return true;
    if (property_has_qualified_value(p, p.struct_node())) return true;
    const XmlNode& n = p.tree->nodes[p.node];
    if (find_attribute(n, xmp_ns::kRdf, "value") || find_attribute(n, xmp_ns::kRdf, "resource")) return true;
    return !p.tree->has_element_children(p.node);
}

}  // namespace

bool XmpProperty::is_simple() const {
    if (kind == Kind::Attribute) return true;
    // A leaf without attributes (most array items) is a plain literal: no struct, no rdf:value.
    const XmlNode& n = tree->nodes[node];
    // For example, <rdf:li>Alice</rdf:li> is simple, while <rdf:li><rdf:Seq>…</rdf:Seq></rdf:li>
    // reaches the last line, has no struct node, has element children, and is not simple.
    if (n.attributes.empty() && n.element_children == 0) return true;
    // A struct carrying rdf:value is a simple value with qualifiers.
    const auto s = struct_node();
    if (s && property_has_qualified_value(*this, s)) return true;
    // What is left has a value exactly when it has no element children (value() falls back to
    // the text content then).
    return !s && !tree->has_element_children(node);
}

// Requires exactly one element child, and that child must be rdf:Bag, rdf:Seq or rdf:Alt;
// attribute properties are never arrays.
std::optional<ArrayKind> XmpProperty::array_kind() const {
    if (kind != Kind::Element) return std::nullopt;
    const auto child = single_element_child(*tree, node);
    if (!child) return std::nullopt;
    return array_kind_of(tree->nodes[*child]);
}

// Only rdf:li children become items, in order; other children of the array are skipped, and a
// non-array gives an empty list.
std::vector<XmpProperty> XmpProperty::array_items() const {
    std::vector<XmpProperty> items;
    if (!array_kind()) return items;
    const auto array = single_element_child(*tree, node);
    items.reserve(tree->nodes[*array].children.size());
    for (std::size_t c : tree->nodes[*array].children)
        if (is_rdf(tree->nodes[c], "li")) items.push_back(XmpProperty::element(*tree, c));
    return items;
}

// Reads xml:lang on this element only; a language set on an enclosing element is not inherited.
std::optional<std::string> XmpProperty::xml_lang() const {
    if (kind != Kind::Element) return std::nullopt;
    if (const XmlAttribute* a = find_attribute(tree->nodes[node], xmp_ns::kXml, "lang")) return std::string(a->value);
    return std::nullopt;
}

// On rdf:Description, RDF, XML and bare about attributes are syntax. On a parseType Resource
// element or an empty-form property, only RDF and XML attributes are. Attribute fields come before
// element fields in the result.
std::vector<XmpProperty> child_properties(const XmlTree& tree, std::size_t struct_node) {
    std::vector<XmpProperty> out;
    const XmlNode& n = tree.nodes[struct_node];
    const bool node_element = is_rdf(n, "Description");
    for (std::size_t i = 0; i < n.attributes.size(); ++i) {
        const XmlAttribute& a = n.attributes[i];
        const bool identifier = node_element ? is_node_syntax_attribute(a) : (a.ns == xmp_ns::kRdf || a.ns == xmp_ns::kXml);
        if (!identifier) out.push_back(XmpProperty::attr(tree, struct_node, i));
    }
    for (std::size_t c : n.children)
        if (tree.nodes[c].kind == XmlNodeKind::Element) out.push_back(XmpProperty::element(tree, c));
    return out;
}

std::optional<std::vector<XmpProperty>> structured_xmp_fields(const XmpProperty& property) {
    const auto s = property.struct_node();
    if (!s) return std::nullopt;
    return child_properties(*property.tree, *s);
}

// Only rdf:Description children of rdf:RDF are read. Within each description, attribute properties
// come before element properties, and ignored iX:changes elements are left out.
std::vector<XmpProperty> top_level_properties(const XmlTree& tree, std::size_t rdf) {
    std::vector<XmpProperty> out;
    for (std::size_t d : tree.nodes[rdf].children) {
        const XmlNode& desc = tree.nodes[d];
        if (!is_rdf(desc, "Description")) continue;
        for (std::size_t i = 0; i < desc.attributes.size(); ++i)
            if (!is_node_syntax_attribute(desc.attributes[i])) out.push_back(XmpProperty::attr(tree, d, i));
        for (std::size_t c : desc.children)
            if (tree.nodes[c].kind == XmlNodeKind::Element && !is_ignored_ix_changes_property(tree, c))
                out.push_back(XmpProperty::element(tree, c));
    }
    return out;
}

// Drops the pdfaExtension:schemas container, which top_level_properties keeps and parse_xmp passes
// to the extension-schema inspections.
std::vector<XmpProperty> xmp_properties(const XmlTree& tree, std::size_t rdf) {
    std::vector<XmpProperty> out;
    for (const auto& p : top_level_properties(tree, rdf))
        if (!(p.ns() == xmp_ns::kPdfaExtension && p.local() == "schemas")) out.push_back(p);
    return out;
}

// Returns every match in document order and skips matches without a value; the namespace is
// compared after normalization.
std::vector<std::string> property_values(const std::vector<XmpProperty>& properties, std::string_view ns,
                                         std::string_view local) {
    std::vector<std::string> out;
    for (const auto& p : properties)
        if (p.ns() == ns && p.local() == local)
            if (auto v = p.value()) out.push_back(std::move(*v));
    return out;
}

// Only element properties are returned, since attribute properties cannot hold arrays or structs.
std::vector<XmpProperty> property_nodes(const std::vector<XmpProperty>& properties, std::string_view ns,
                                        std::string_view local) {
    std::vector<XmpProperty> out;
    for (const auto& p : properties)
        if (p.kind == XmpProperty::Kind::Element && p.ns() == ns && p.local() == local) out.push_back(p);
    return out;
}

bool contains_namespace_property(const std::vector<XmpProperty>& properties, std::string_view ns) {
    for (const auto& p : properties)
        if (p.ns() == ns) return true;
    return false;
}

// "x-default" is returned as written. Otherwise spaces are removed, '_' becomes '-', the second
// subtag is uppercased and all others lowercased; for example, "en_us" becomes "en-US".
std::string normalize_xmp_language(std::string_view language) {
    if (language == "x-default") return std::string(language);
    std::string cleaned;
    for (char c : language) {
        if (c == ' ') continue;
        cleaned.push_back(c == '_' ? '-' : c);
    }
    std::string out;
    std::size_t subtag = 0;
    for (char c : cleaned) {
        if (c == '-') {
            ++subtag;
            out.push_back(c);
        } else if (subtag == 1 && c >= 'a' && c <= 'z') {
            out.push_back(static_cast<char>(c - 'a' + 'A'));
        } else if (subtag != 1 && c >= 'A' && c <= 'Z') {
            out.push_back(static_cast<char>(c - 'A' + 'a'));
        } else {
            out.push_back(c);
        }
    }
    return out;
}

// Needs an rdf:Alt whose items are all simple and carry xml:lang; if any item fails, there is no
// value at all. The choice is the first x-default item, else the first language starting with 'x',
// else the first item.
std::optional<std::string> localized_text_value(const XmpProperty& property) {
    if (property.array_kind() != ArrayKind::Alt) return std::nullopt;
    const auto items = property.array_items();
    if (items.empty()) return std::nullopt;
    std::vector<std::string> languages;
    for (const auto& item : items) {
        auto lang = item.xml_lang();
        if (!item.is_simple() || !lang) return std::nullopt;
        languages.push_back(normalize_xmp_language(*lang));
    }
    std::size_t chosen = 0;
    bool found = false;
    for (std::size_t i = 0; i < items.size() && !found; ++i)
        if (languages[i] == "x-default") chosen = i, found = true;
    for (std::size_t i = 0; i < items.size() && !found; ++i)
        if (!languages[i].empty() && languages[i][0] == 'x') chosen = i, found = true;
    return items[chosen].value();
}

// Bag arrays give nothing. An empty Seq or Alt gives an engaged empty list, and one non-simple or
// valueless item voids the whole result.
std::optional<std::vector<std::string>> ordered_array_values(const XmpProperty& property) {
    const auto kind = property.array_kind();
    if (kind != ArrayKind::Seq && kind != ArrayKind::Alt) return std::nullopt;
    std::vector<std::string> values;
    for (const auto& item : property.array_items()) {
        if (!item.is_simple()) return std::nullopt;
        auto v = item.value();
        if (!v) return std::nullopt;
        values.push_back(std::move(*v));
    }
    return values;
}

// Counts arrays of any kind, not just Alt. An array with fewer than two items is passed over, and
// a single item without xml:lang also clears it. array_kind() being set guarantees the single
// array child exists.
bool lang_alt_without_x_default(const std::vector<XmpProperty>& properties) {
    for (const auto& p : properties) {
        if (!p.array_kind()) continue;
        // The items are the rdf:li children of the single array element; walked in place.
        const XmlTree& tree = *p.tree;
        const auto& children = tree.nodes[*single_element_child(tree, p.node)].children;
        std::size_t count = 0;
        for (std::size_t c : children)
            if (is_rdf(tree.nodes[c], "li") && ++count >= 2) break;
        if (count < 2) continue;
        bool all_tagged = true, has_default = false;
        for (std::size_t c : children) {
            if (!is_rdf(tree.nodes[c], "li")) continue;
            const XmlAttribute* lang = find_attribute(tree.nodes[c], xmp_ns::kXml, "lang");
            if (!lang) {
                all_tagged = false;
                break;
            }
            if (normalize_xmp_language(lang->value) == "x-default") has_default = true;
        }
        if (all_tagged && !has_default) return true;
    }
    return false;
}

// Looks for name, optional whitespace, '=', optional whitespace, then a quote, and accepts when
// the same quote character appears later in the header. For example, begin="x" bytes='12' gives
// true for "bytes", while a header ending in bytes=' gives false.
bool has_quoted_assignment(std::string_view header, std::string_view name) {
    if (name.empty()) return false;
    auto is_space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; };
    const std::size_t last_double = header.rfind('"'), last_single = header.rfind('\'');
    for (std::size_t pos = header.find(name); pos != std::string_view::npos; pos = header.find(name, pos + 1)) {
        std::size_t j = pos + name.size();
        while (j < header.size() && is_space(header[j])) ++j;
        if (j >= header.size() || header[j] != '=') continue;
        ++j;
        while (j < header.size() && is_space(header[j])) ++j;
        if (j >= header.size() || (header[j] != '"' && header[j] != '\'')) continue;
        const std::size_t last = header[j] == '"' ? last_double : last_single;
        if (last != std::string_view::npos && last > j) return true;
    }
    return false;
}

}  // namespace vantle::metadata
