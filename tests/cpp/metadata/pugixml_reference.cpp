// The XML reading as it was before xml_reader: pugixml's DOM, then separate passes for
// characters, namespaces and the root. Kept as the oracle the reader is compared with.
#include "pugixml_reference.hpp"

#include <pugixml.hpp>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <new>
#include <set>
#include <utility>

namespace vantle::metadata::reference {

namespace {

// Suffix added to pugixml's parse-error description. `without_offset` cuts syntax messages at
// exactly this " at offset " text, so the two must keep the same wording.
std::string offset_text(std::size_t offset) { return " at offset " + std::to_string(offset); }

// What a tree's nodes view: the reader's document (names, values and namespace URIs point into
// its buffer) and the flat attribute and child tables.
struct XmlTreeStorage {
    // Owns the bytes that `tree.text` views. The storage is moved into `tree.storage` at the end
    // of `parse_xml_tree`, which keeps these views valid for as long as the tree holds it.
    std::string text;
    // pugixml's DOM. The builder stores node and attribute names and values as views into it, so
    // it has to outlive every span and view in the tree.
    pugi::xml_document document;
    // Every element's non-declaration attributes, in document order. Each element's attributes
    // form one contiguous run, starting at its `attribute_start` entry.
    std::vector<XmlAttribute> attributes;
    // Child indices grouped by parent, filled by `finish`. It holds one entry per node except the
    // root, since every other node has exactly one parent.
    std::vector<std::size_t> children;
};

// Walks the pugixml DOM depth first and appends nodes to `tree.nodes` in document order, so a
// parent's index is always below its children's. Namespaces are resolved on the way, and `finish`
// then builds the spans. The first failure is kept in `error`, and every build step returns false
// to unwind.
struct TreeBuilder {
    XmlTree& tree;
    const XmlParsingOptions& options;
    XmlTreeStorage& storage;
    // Per node, where its attributes start in storage.attributes (spans are set once the tables
    // stop growing).
    std::vector<std::size_t> attribute_start;
    // Per node, its parent: a compact copy for building the child table.
    std::vector<std::size_t> parent_of;
    // In-scope namespace bindings: prefix ("" = default) -> stack of URIs, innermost last; the
    // declaration log lets an element undo exactly what it declared. Keys and URIs are views
    // into the reader's buffer.
    std::map<std::string_view, std::vector<std::string_view>, std::less<>> bindings;
    // Prefixes in the order they were bound. `unbind_to` pops back to a mark taken when an element
    // starts.
    std::vector<std::string_view> declared;
    // The last resolution, valid until the bindings change: runs of elements with one prefix
    // (array items) resolve without a map search.
    bool cache_valid = false;
    std::string_view cached_prefix;
    std::string_view cached_uri;
    // First failure message only. Later calls to `fail` leave it unchanged.
    std::optional<std::string> error;

    // The `xml` prefix always resolves here before `bindings` is consulted, even if the document
    // declares `xmlns:xml` itself.
    static constexpr std::string_view kXmlNs = "http://www.w3.org/XML/1998/namespace";

    // Returns the innermost URI for a prefix. An unprefixed name with no default binding resolves
    // to an empty view (no namespace). An unknown prefix gives nullopt and is not cached. Example:
    // inside `xmlns:p="u"`, `lookup("p")` gives "u" and `lookup("q")` gives nullopt.
    std::optional<std::string_view> lookup(std::string_view prefix) {
        if (prefix == "xml") return kXmlNs;
        if (cache_valid && cached_prefix == prefix) return cached_uri;
        const auto it = bindings.find(prefix);
        std::optional<std::string_view> found;
        // Map entries remain after their last URI is popped, so an empty stack means the prefix
        // has gone out of scope.
        if (it != bindings.end() && !it->second.empty())
            found = it->second.back();
        else if (prefix.empty())
            found = std::string_view();
        if (found) {
            cache_valid = true;
            cached_prefix = prefix;
            cached_uri = *found;
        }
        return found;
    }

    // Logs each declaration so `unbind_to` can undo it. It drops the cache because the new binding
    // may shadow the cached URI.
    void bind(std::string_view prefix, std::string_view uri) {
        bindings[prefix].push_back(uri);
        declared.push_back(prefix);
        cache_valid = false;
    }

    // Pops in reverse order of binding, so a prefix redeclared deeper in the tree gets back its
    // outer URI. The cache is dropped only when something is actually removed.
    void unbind_to(std::size_t mark) {
        if (declared.size() > mark) cache_valid = false;
        while (declared.size() > mark) {
            bindings[declared.back()].pop_back();
            declared.pop_back();
        }
    }

    // Splits at the first colon: "a:b:c" gives prefix "a" and local "b:c". A name without a colon,
    // or with a leading colon, gets an empty prefix. "a:" gives an empty local name, which callers
    // refuse.
    static std::pair<std::string_view, std::string_view> split(std::string_view qname) {
        const std::size_t colon = qname.find(':');
        if (colon == std::string_view::npos) return {{}, qname};
        return {qname.substr(0, colon), qname.substr(colon + 1)};
    }

    // The three vectors grow together, so index i refers to the same node in each. Leaves pass the
    // current attribute count, which gives them an empty attribute run.
    std::size_t add(const XmlNode& node, std::size_t parent, std::size_t first_attribute) {
        tree.nodes.push_back(node);
        tree.nodes.back().parent = parent;
        attribute_start.push_back(first_attribute);
        parent_of.push_back(parent);
        return tree.nodes.size() - 1;
    }

    // Moves pugixml's debug offset of the node back by the length of its opening markup. The
    // callers pass 1 for "<", 2 for "<?", 4 for "<!--" and 9 for "<![CDATA[". An unknown
    // (negative) offset becomes 0, and a result that would fall below 0 is clamped to 0.
    static std::size_t start_of(const pugi::xml_node& n, std::size_t back) {
        const std::ptrdiff_t off = n.offset_debug();
        if (off < 0) return 0;
        return static_cast<std::size_t>(off) >= back ? static_cast<std::size_t>(off) - back : 0;
    }

    // Returns false so a caller can write `return fail(...)`.
    bool fail(std::string message) {
        if (!error) error = std::move(message);
        return false;
    }

    // Elements add themselves through `build_element`. Text, CDATA, comments and processing
    // instructions become leaves of `parent`. A DOCTYPE refuses the whole document, and any other
    // node kind is skipped.
    bool build_children(const pugi::xml_node& source, std::size_t parent, std::size_t depth) {
        for (pugi::xml_node child = source.first_child(); child; child = child.next_sibling()) {
            // The root is included in the count and the check runs before each child. With a limit
            // of 100000, reading stops when another child arrives while 100001 nodes are stored.
            if (tree.nodes.size() > options.node_limit)
                return fail("XML node count exceeds " + std::to_string(options.node_limit));
            XmlNode node;
            switch (child.type()) {
                case pugi::node_element:
                    // The top level is reached with depth 0, so the root element is at depth 1.
                    if (!build_element(child, parent, depth + 1)) return false;
                    continue;
                case pugi::node_pcdata:
                    node.kind = XmlNodeKind::Text;
                    node.value = child.value();
                    node.source_start = start_of(child, 0);
                    break;
                case pugi::node_cdata:
                    node.kind = XmlNodeKind::Cdata;
                    node.value = child.value();
                    node.source_start = start_of(child, 9);
                    break;
                case pugi::node_comment:
                    node.kind = XmlNodeKind::Comment;
                    node.value = child.value();
                    node.source_start = start_of(child, 4);
                    break;
                case pugi::node_pi:
                    node.kind = XmlNodeKind::ProcessingInstruction;
                    node.local = child.name();
                    node.value = child.value();
                    node.source_start = start_of(child, 2);
                    break;
                case pugi::node_doctype:
                    return fail("DTD and XML declarations other than comments or CDATA are disabled");
                default:
                    continue;
            }
            add(node, parent, storage.attributes.size());
        }
        return true;
    }

    // Matches only "xmlns" and "xmlns:..."; a name such as "xmlnsfoo" is an ordinary attribute.
    static bool is_declaration(std::string_view name) {
        return name.size() >= 5 && name.compare(0, 5, "xmlns") == 0 && (name.size() == 5 || name[5] == ':');
    }

    // Whether the attribute just added repeats the (namespace, local name) of an earlier one of
    // the element. Small sets compare directly; large ones go through an ordered set so that an
    // element with very many attributes stays n log n.
    struct DuplicateCheck {
        // Index in the shared attribute table where this element's attributes begin.
        std::size_t first;
        std::set<std::pair<std::string_view, std::string_view>> seen;
        // Up to 16 attributes are compared linearly. At the 17th, the set is filled once with the
        // earlier ones, and from then on each call inserts only the new pair.
        static constexpr std::size_t kLinear = 16;

        // Compares namespace URI and local name, not the prefix. So `p:c` and `q:c` repeat each
        // other when both prefixes are bound to the same URI.
        bool repeats(const std::vector<XmlAttribute>& all) {
            const std::size_t count = all.size() - first;
            const XmlAttribute& added = all.back();
            if (count <= kLinear) {
                for (std::size_t i = first; i + 1 < all.size(); ++i)
                    if (all[i].local == added.local && all[i].ns == added.ns) return true;
                return false;
            }
            if (seen.empty())
                for (std::size_t i = first; i + 1 < all.size(); ++i) seen.emplace(all[i].ns, all[i].local);
            return !seen.emplace(added.ns, added.local).second;
        }
    };

    // The first pass binds every declaration on the element, so its own name and attributes see
    // them whatever the attribute order. The bindings are undone only after the children are
    // built.
    bool build_element(const pugi::xml_node& source, std::size_t parent, std::size_t depth) {
        if (depth > options.depth_limit) return fail("XML nesting depth exceeds " + std::to_string(options.depth_limit));
        const std::size_t mark = declared.size();
        for (pugi::xml_attribute a = source.first_attribute(); a; a = a.next_attribute()) {
            const std::string_view name = a.name();
            if (!is_declaration(name)) continue;
            // A bare `xmlns` may be empty, which clears the default namespace.
            if (name.size() == 5) {
                bind("", a.value());
            } else {
                const std::string_view prefix = name.substr(6);
                // A prefixed declaration with an empty value, such as `xmlns:c=""`, is refused.
                if (prefix.empty() || *a.value() == '\0')
                    return fail("invalid namespace declaration " + std::string(name));
                bind(prefix, a.value());
            }
        }
        XmlNode node;
        node.kind = XmlNodeKind::Element;
        const std::string_view qname = source.name();
        const auto [prefix, local] = split(qname);
        if (local.empty()) return fail("invalid element name " + std::string(qname));
        const auto ns = lookup(prefix);
        if (!ns) return fail("unknown namespace prefix '" + std::string(prefix) + "'");
        node.ns = *ns;
        node.prefix = prefix;
        node.local = local;
        // Steps back over the "<" in front of the element name.
        node.source_start = start_of(source, 1);
        const std::size_t first_attribute = storage.attributes.size();
        DuplicateCheck duplicates{first_attribute, {}};
        for (pugi::xml_attribute a = source.first_attribute(); a; a = a.next_attribute()) {
            const std::string_view name = a.name();
            if (is_declaration(name)) continue;
            const auto [aprefix, alocal] = split(name);
            if (alocal.empty()) return fail("invalid attribute name " + std::string(name));
            std::string_view ans;
            // An unprefixed attribute keeps an empty namespace; it does not take the default
            // namespace the way an element name does.
            if (!aprefix.empty()) {
                const auto resolved = lookup(aprefix);
                if (!resolved) return fail("unknown namespace prefix '" + std::string(aprefix) + "'");
                ans = *resolved;
            }
            storage.attributes.push_back(XmlAttribute{ans, aprefix, alocal, a.value()});
            // Runs after the push, because `repeats` compares the table's last entry with the
            // earlier ones.
            if (duplicates.repeats(storage.attributes)) return fail("duplicate attribute " + std::string(name));
        }
        // The element is added after its attributes and before its children, which keeps attribute
        // runs consecutive and indices in document order.
        const std::size_t index = add(node, parent, first_attribute);
        const bool ok = build_children(source, index, depth);
        // Runs after the children so their lookups still see this element's declarations.
        unbind_to(mark);
        return ok;
    }

    // Points every node at its attributes and children in the flat tables. Nodes are stored in
    // document order, so appending each node to its parent's list keeps children in order.
    void finish() {
        // A counting sort of nodes by parent. Example: parents [-,0,1,1] give counts [0,1,2,0,0],
        // which become starts [0,1,3,3,3] and children [1,2,3]. Node 1 therefore owns entries 1
        // and 2.
        const std::size_t n = tree.nodes.size();
        std::vector<std::size_t> child_start(n + 1, 0);
        // Counts each node under its parent's slot shifted by one, skipping the root.
        for (std::size_t i = 1; i < n; ++i) ++child_start[parent_of[i] + 1];
        for (std::size_t i = 0; i < n; ++i) child_start[i + 1] += child_start[i];
        // The root is the only node without a parent, so there are n-1 entries.
        storage.children.assign(n > 0 ? n - 1 : 0, 0);
        // Next free slot per parent. Walking i upward keeps each parent's children in document
        // order.
        std::vector<std::size_t> fill(child_start.begin(), child_start.end() - 1);
        for (std::size_t i = 1; i < n; ++i) storage.children[fill[parent_of[i]]++] = i;
        // Pointers are taken only now, once the tables have stopped growing, so the spans cannot
        // dangle through reallocation.
        const XmlAttribute* attributes = storage.attributes.data();
        const std::size_t* children = storage.children.data();
        for (std::size_t i = 0; i < n; ++i) {
            XmlNode& node = tree.nodes[i];
            // A node's attribute run ends where the next node's begins, because the runs are
            // consecutive.
            const std::size_t attribute_end = i + 1 < n ? attribute_start[i + 1] : storage.attributes.size();
            node.attributes = std::span<const XmlAttribute>(attributes + attribute_start[i], attribute_end - attribute_start[i]);
            node.children = std::span<const std::size_t>(children + child_start[i], child_start[i + 1] - child_start[i]);
        }
    }
};

}  // namespace

// Checks the raw characters, builds the tree from pugixml's DOM, then checks the root. Any
// `bad_alloc` during building becomes an error message.
Result<XmlTree, std::string> parse_xml_tree(std::string text, const XmlParsingOptions& options) {
    if (auto problem = check_xml_characters(text)) return *problem;
    XmlTree tree;
    try {
        auto storage = std::make_shared<XmlTreeStorage>();
        storage->text = std::move(text);
        tree.text = storage->text;
        // Keeps CDATA, processing instructions, comments and whitespace-only text as nodes and
        // expands escapes. Line ends are normalised to "\n", and whitespace characters in
        // attribute values are turned into spaces.
        const unsigned flags = pugi::parse_cdata | pugi::parse_escapes | pugi::parse_wconv_attribute | pugi::parse_eol |
                               pugi::parse_pi | pugi::parse_comments | pugi::parse_ws_pcdata;
        const pugi::xml_parse_result parsed =
            storage->document.load_buffer(storage->text.data(), storage->text.size(), flags, pugi::encoding_utf8);
        // pugixml's description plus the offset suffix that `without_offset` may strip.
        if (!parsed) return std::string(parsed.description()) + offset_text(static_cast<std::size_t>(parsed.offset));
        // Every node starts with '<' or is text ending at one, so this bounds the node count.
        const std::size_t estimate = std::min<std::size_t>(2 * static_cast<std::size_t>(std::count(
                                                                   tree.text.begin(), tree.text.end(), '<')) + 2,
                                                           options.node_limit + 2);
        tree.nodes.reserve(estimate);
        // Index 0 is the document root. It gets matching entries in `attribute_start` (0) and
        // `parent_of` (itself).
        tree.nodes.push_back(XmlNode{});
        // Aggregate initialisation in member order. The cache starts invalid and no error is set.
        TreeBuilder builder{tree, options, *storage, {}, {}, {}, {}, false, {}, {}, std::nullopt};
        builder.attribute_start.reserve(estimate);
        builder.attribute_start.push_back(0);
        builder.parent_of.reserve(estimate);
        builder.parent_of.push_back(0);
        // The document's top-level nodes become children of root 0, at depth 0.
        if (!builder.build_children(storage->document, 0, 0)) return *builder.error;
        builder.finish();
        // Handed to the tree only after `finish`, so its spans and views stay backed by this
        // storage.
        tree.storage = std::move(storage);
    } catch (const std::bad_alloc&) {
        return std::string("out of memory while parsing XML");
    }
    if (auto problem = check_document_root(tree)) return *problem;
    return tree;
}

// The depth is preflighted before parsing. If the first parse fails, the text is repaired once
// with `repair_xml_controls` and preflighted again. The second attempt's error replaces the first.
// A successful tree is depth-validated before it is returned.
Result<XmlTree, std::string> parse_bounded_xml(std::string text) {
    const XmlParsingOptions options = bounded_parsing_options();
    if (auto failure = preflight_xml_depth(text)) return *failure;
    auto first = reference::parse_xml_tree(text, options);
    if (!first.ok()) {
        std::string repaired = repair_xml_controls(text);
        if (auto failure = preflight_xml_depth(repaired)) return *failure;
        first = reference::parse_xml_tree(std::move(repaired), options);
        if (!first.ok()) return std::move(first).error();
    }
    if (auto failure = validate_xml_depth(first.value())) return *failure;
    return first;
}

// The backslash is escaped too, so the output cannot be misread: "a\b" becomes "a\x5Cb" and byte
// 0xC3 becomes "\xC3".
std::string printable(std::string_view s) {
    std::string out;
    for (unsigned char c : s) {
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            out.push_back(static_cast<char>(c));
        } else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", c);
            out += buf;
        }
    }
    return out;
}

namespace {

// The syntax messages name a position the two readings may place a byte apart.
std::string without_offset(const std::string& message) {
    // pugixml syntax messages whose offset the two readings may place differently; all other
    // messages are compared whole.
    static const char* kSyntax[] = {"Could not determine tag type", "Error parsing", "Start-end tags mismatch",
                                    "No document element found"};
    for (const char* prefix : kSyntax)
        if (message.rfind(prefix, 0) == 0) return message.substr(0, message.find(" at offset "));
    return message;
}

// Returns the first difference found, or an empty string if there is none. The element-child count
// and character-data flag are recomputed from `a`'s own children and checked only on `a`'s nodes.
std::string compare_trees(const XmlTree& a, const XmlTree& b) {
    if (a.text != b.text) return "texts differ";
    if (a.nodes.size() != b.nodes.size())
        return "node counts " + std::to_string(a.nodes.size()) + " and " + std::to_string(b.nodes.size());
    for (std::size_t i = 0; i < a.nodes.size(); ++i) {
        const XmlNode& x = a.nodes[i];
        const XmlNode& y = b.nodes[i];
        const std::string at = "node " + std::to_string(i) + ": ";
        if (x.kind != y.kind) return at + "kind";
        if (x.ns != y.ns || x.prefix != y.prefix || x.local != y.local) return at + "name";
        if (x.value != y.value) return at + "value '" + printable(x.value) + "' and '" + printable(y.value) + "'";
        if (x.parent != y.parent) return at + "parent";
        if (x.source_start != y.source_start)
            return at + "source start " + std::to_string(x.source_start) + " and " + std::to_string(y.source_start);
        // Children are compared as index lists, which works because both trees number their nodes
        // in document order.
        if (!std::equal(x.children.begin(), x.children.end(), y.children.begin(), y.children.end()))
            return at + "children";
        if (x.attributes.size() != y.attributes.size()) return at + "attribute count";
        std::uint32_t elements = 0;
        for (std::size_t c : x.children) elements += a.nodes[c].kind == XmlNodeKind::Element;
        if (x.element_children != elements) return at + "element child count";
        bool character_data = false;
        for (std::size_t c : x.children)
            character_data |= a.nodes[c].kind == XmlNodeKind::Text || a.nodes[c].kind == XmlNodeKind::Cdata;
        if (x.character_data != character_data) return at + "character data flag";
        for (std::size_t k = 0; k < x.attributes.size(); ++k) {
            const XmlAttribute& p = x.attributes[k];
            const XmlAttribute& q = y.attributes[k];
            if (p.ns != q.ns || p.prefix != q.prefix || p.local != q.local || p.value != q.value)
                return at + "attribute " + std::to_string(k);
        }
    }
    return {};
}

}  // namespace

// Both readings are run on the same text. If exactly one accepts, that is the difference. If both
// refuse, their messages are compared without syntax offsets. If both accept, the trees are
// compared node by node.
std::string disagreement(const std::string& text) {
    auto now = vantle::metadata::parse_bounded_xml(text);
    auto before = reference::parse_bounded_xml(text);
    if (now.ok() != before.ok())
        return now.ok() ? "accepted, was refused: " + before.error() : "refused (" + now.error() + "), was accepted";
    if (!now.ok()) {
        if (without_offset(now.error()) != without_offset(before.error()))
            return "message '" + now.error() + "', was '" + before.error() + "'";
        return {};
    }
    return compare_trees(now.value(), before.value());
}

}  // namespace vantle::metadata::reference
