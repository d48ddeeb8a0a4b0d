#include "vantle/metadata/xml_safety.hpp"

#include <pugixml.hpp>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <new>
#include <set>
#include <utility>

namespace vantle {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

unsigned char byte_at(std::string_view s, std::size_t i) { return static_cast<unsigned char>(s[i]); }


// Windows-1252 for 0x80..0x9F; the five undefined bytes read as a space.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0020, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x0020, 0x017D, 0x0020, 0x0020, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x0020, 0x017E, 0x0178,
};

void push_cp1252_as_utf8(std::string& out, unsigned char b) {
    if (b >= 0x80 && b <= 0x9F)
        append_utf8(out, kCp1252High[b - 0x80]);
    else
        append_utf8(out, b);
}

std::string repair_latin1_utf8(std::string_view s) {
    std::string out;
    out.reserve(s.size() + s.size() / 4);
    std::size_t i = 0;
    while (i < s.size()) {
        const std::size_t len = utf8_sequence_length(s, i);
        if (len == 0) {
            push_cp1252_as_utf8(out, byte_at(s, i));
            ++i;
        } else {
            out.append(s.substr(i, len));
            i += len;
        }
    }
    return out;
}

std::string decode_utf32(std::string_view s, bool big_endian) {
    std::string out;
    out.reserve(s.size() / 4 + 4);
    std::size_t i = 0;
    for (; i + 4 <= s.size(); i += 4) {
        std::uint32_t u = 0;
        for (int k = 0; k < 4; ++k) {
            const unsigned char b = byte_at(s, i + (big_endian ? k : 3 - k));
            u = (u << 8) | b;
        }
        if ((u >= 0xD800 && u <= 0xDFFF) || u > 0x10FFFF) u = kReplacement;
        append_utf8(out, static_cast<char32_t>(u));
    }
    if (i < s.size()) append_utf8(out, kReplacement);
    return out;
}

std::string decode_utf16_lossy(std::string_view s, bool big_endian) {
    std::vector<char16_t> units;
    units.reserve(s.size() / 2 + 1);
    std::size_t i = 0;
    for (; i + 2 <= s.size(); i += 2) {
        const unsigned char a = byte_at(s, i), b = byte_at(s, i + 1);
        units.push_back(static_cast<char16_t>(big_endian ? (a << 8) | b : (b << 8) | a));
    }
    if (i < s.size()) units.push_back(0xFFFD);
    std::string out;
    out.reserve(units.size() * 2);
    for (std::size_t k = 0; k < units.size(); ++k) {
        const char16_t u = units[k];
        if (u >= 0xD800 && u <= 0xDBFF && k + 1 < units.size() && units[k + 1] >= 0xDC00 && units[k + 1] <= 0xDFFF) {
            append_utf8(out, 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (units[k + 1] - 0xDC00));
            ++k;
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            append_utf8(out, kReplacement);
        } else {
            append_utf8(out, u);
        }
    }
    return out;
}

// Eight bytes at `i` (which must leave room for them), for word-at-a-time scans of ASCII text.
std::uint64_t word_at(std::string_view s, std::size_t i) {
    std::uint64_t w;
    std::memcpy(&w, s.data() + i, sizeof w);
    return w;
}
constexpr std::uint64_t kHighBits = 0x8080808080808080ull;
// Whether all eight bytes are ASCII from 0x20 to 0x7F (no false positives).
bool printable_ascii_word(std::uint64_t w) {
    return ((w | (w - 0x2020202020202020ull)) & kHighBits) == 0;
}

bool starts_at(std::string_view s, std::size_t i, std::string_view what) { return s.substr(i, what.size()) == what; }

bool is_ascii_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// End of a tag that starts at `start` ('<'): one past the first '>' outside quotes, or npos.
std::size_t tag_end(std::string_view text, std::size_t start) {
    char quote = 0;
    for (std::size_t k = start + 1; k < text.size(); ++k) {
        const char c = text[k];
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '>') {
            return k + 1;
        }
    }
    return std::string_view::npos;
}

bool tag_is_self_closing(std::string_view text, std::size_t start, std::size_t end) {
    std::size_t k = end - 1;  // the '>'
    while (k > start + 1) {
        --k;
        if (!is_ascii_space(text[k]) && text[k] != '\f' && text[k] != '\v') return text[k] == '/';
    }
    return false;
}

// Skips a comment, CDATA section or processing instruction at i; npos when unterminated, i when
// nothing of the kind starts there.
std::size_t skip_special(std::string_view text, std::size_t i) {
    // All three start with "<!" or "<?": most tags are ruled out by their second character.
    if (i + 1 >= text.size() || text[i] != '<' || (text[i + 1] != '!' && text[i + 1] != '?')) return i;
    auto past = [&](std::size_t from, std::string_view term) {
        const std::size_t j = text.find(term, from);
        return j == std::string_view::npos ? j : j + term.size();
    };
    if (starts_at(text, i, "<!--")) return past(i + 4, "-->");
    if (starts_at(text, i, "<![CDATA[")) return past(i + 9, "]]>");
    if (starts_at(text, i, "<?")) return past(i + 2, "?>");
    return i;
}

bool is_xml_char(char32_t c) {
    if (c < 0x20) return c == 0x9 || c == 0xA || c == 0xD;
    if (c >= 0xD800 && c <= 0xDFFF) return false;
    return c != 0xFFFE && c != 0xFFFF && c <= 0x10FFFF;
}

std::string offset_text(std::size_t offset) { return " at offset " + std::to_string(offset); }

// What an XML 1.0 parser without a DTD refuses and pugixml lets through: characters outside the
// Char production, and references to undefined entities or to invalid characters.
std::optional<std::string> check_xml_characters(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        if (i + 8 <= text.size() && printable_ascii_word(word_at(text, i))) {
            i += 8;
            continue;
        }
        const unsigned char b = static_cast<unsigned char>(text[i]);
        if (b >= 0x20 && b < 0x80) {  // printable ASCII: one byte, always a Char
            ++i;
            continue;
        }
        char32_t cp = 0;
        const std::size_t len = utf8_sequence_length(text, i, &cp);
        if (len == 0 || !is_xml_char(cp)) {
            char buf[64];
            std::snprintf(buf, sizeof buf, "invalid XML character U+%04X", len == 0 ? 0xFFFDu : unsigned(cp));
            return std::string(buf) + offset_text(i);
        }
        i += len;
    }
    i = 0;
    // Only '<' and '&' matter here: jump from one to the next ('&' is rare, so its next position
    // is kept until the scan passes it).
    std::size_t next_amp = text.find('&');
    while (i < text.size()) {
        if (next_amp != std::string_view::npos && next_amp < i) next_amp = text.find('&', i);
        const std::size_t next_lt = text.find('<', i);
        i = std::min(next_lt, next_amp);
        if (i == std::string_view::npos) break;
        if (text[i] == '<') {
            const std::size_t next = skip_special(text, i);
            if (next == std::string_view::npos) return "unterminated XML construct" + offset_text(i);
            i = next == i ? i + 1 : next;
            continue;
        }
        const std::size_t semi = text.find(';', i + 1);
        if (semi == std::string_view::npos || semi - i > 16) return "malformed entity reference" + offset_text(i);
        const std::string_view name = text.substr(i + 1, semi - i - 1);
        if (name == "lt" || name == "gt" || name == "amp" || name == "quot" || name == "apos") {
            i = semi + 1;
            continue;
        }
        if (name.size() >= 2 && name[0] == '#') {
            const bool hex = name[1] == 'x';
            const std::string_view digits = name.substr(hex ? 2 : 1);
            bool ok = !digits.empty();
            std::uint32_t value = 0;
            for (char c : digits) {
                int d = -1;
                if (c >= '0' && c <= '9') d = c - '0';
                else if (hex && c >= 'a' && c <= 'f') d = c - 'a' + 10;
                else if (hex && c >= 'A' && c <= 'F') d = c - 'A' + 10;
                if (d < 0) {
                    ok = false;
                    break;
                }
                value = value * (hex ? 16 : 10) + static_cast<std::uint32_t>(d);
                if (value > 0x10FFFF) {
                    ok = false;
                    break;
                }
            }
            if (!ok || !is_xml_char(value)) return "invalid character reference" + offset_text(i);
            i = semi + 1;
            continue;
        }
        return "undefined entity reference" + offset_text(i);
    }
    return std::nullopt;
}

// First offset of something other than white space, comments and processing instructions
// before `start` or from `end` on.
std::optional<std::size_t> content_outside(std::string_view text, std::size_t start, std::size_t end) {
    auto scan = [&](std::size_t from, std::size_t to) -> std::optional<std::size_t> {
        std::size_t i = from;
        while (i < to) {
            if (is_ascii_space(text[i])) {
                ++i;
                continue;
            }
            if (starts_at(text, i, "<!--") || starts_at(text, i, "<?")) {
                const std::size_t next = skip_special(text, i);
                if (next == std::string_view::npos || next > to) return i;
                i = next;
                continue;
            }
            return i;
        }
        return std::nullopt;
    };
    if (auto before = scan(0, std::min(start, text.size()))) return before;
    return scan(std::min(end, text.size()), text.size());
}

// What a tree's nodes view: the reader's document (names, values and namespace URIs point into
// its buffer) and the flat attribute and child tables.
struct XmlTreeStorage {
    pugi::xml_document document;
    std::vector<XmlAttribute> attributes;
    std::vector<std::size_t> children;
};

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
    std::vector<std::string_view> declared;
    // The last resolution, valid until the bindings change: runs of elements with one prefix
    // (array items) resolve without a map search.
    bool cache_valid = false;
    std::string_view cached_prefix;
    std::string_view cached_uri;
    std::optional<std::string> error;

    static constexpr std::string_view kXmlNs = "http://www.w3.org/XML/1998/namespace";

    std::optional<std::string_view> lookup(std::string_view prefix) {
        if (prefix == "xml") return kXmlNs;
        if (cache_valid && cached_prefix == prefix) return cached_uri;
        const auto it = bindings.find(prefix);
        std::optional<std::string_view> found;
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

    void bind(std::string_view prefix, std::string_view uri) {
        bindings[prefix].push_back(uri);
        declared.push_back(prefix);
        cache_valid = false;
    }

    void unbind_to(std::size_t mark) {
        if (declared.size() > mark) cache_valid = false;
        while (declared.size() > mark) {
            bindings[declared.back()].pop_back();
            declared.pop_back();
        }
    }

    static std::pair<std::string_view, std::string_view> split(std::string_view qname) {
        const std::size_t colon = qname.find(':');
        if (colon == std::string_view::npos) return {{}, qname};
        return {qname.substr(0, colon), qname.substr(colon + 1)};
    }

    std::size_t add(const XmlNode& node, std::size_t parent, std::size_t first_attribute) {
        tree.nodes.push_back(node);
        tree.nodes.back().parent = parent;
        attribute_start.push_back(first_attribute);
        parent_of.push_back(parent);
        return tree.nodes.size() - 1;
    }

    static std::size_t start_of(const pugi::xml_node& n, std::size_t back) {
        const std::ptrdiff_t off = n.offset_debug();
        if (off < 0) return 0;
        return static_cast<std::size_t>(off) >= back ? static_cast<std::size_t>(off) - back : 0;
    }

    bool fail(std::string message) {
        if (!error) error = std::move(message);
        return false;
    }

    bool build_children(const pugi::xml_node& source, std::size_t parent, std::size_t depth) {
        for (pugi::xml_node child = source.first_child(); child; child = child.next_sibling()) {
            if (tree.nodes.size() > options.node_limit)
                return fail("XML node count exceeds " + std::to_string(options.node_limit));
            XmlNode node;
            switch (child.type()) {
                case pugi::node_element:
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
                    if (!options.allow_dtd) return fail("DTD and XML declarations other than comments or CDATA are disabled");
                    continue;
                default:
                    continue;
            }
            add(node, parent, storage.attributes.size());
        }
        return true;
    }

    static bool is_declaration(std::string_view name) {
        return name.size() >= 5 && name.compare(0, 5, "xmlns") == 0 && (name.size() == 5 || name[5] == ':');
    }

    // Whether the attribute just added repeats the (namespace, local name) of an earlier one of
    // the element. Small sets compare directly; large ones go through an ordered set so that an
    // element with very many attributes stays n log n.
    struct DuplicateCheck {
        std::size_t first;
        std::set<std::pair<std::string_view, std::string_view>> seen;
        static constexpr std::size_t kLinear = 16;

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

    bool build_element(const pugi::xml_node& source, std::size_t parent, std::size_t depth) {
        if (depth > options.depth_limit) return fail("XML nesting depth exceeds " + std::to_string(options.depth_limit));
        const std::size_t mark = declared.size();
        for (pugi::xml_attribute a = source.first_attribute(); a; a = a.next_attribute()) {
            const std::string_view name = a.name();
            if (!is_declaration(name)) continue;
            if (name.size() == 5) {
                bind("", a.value());
            } else {
                const std::string_view prefix = name.substr(6);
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
        node.source_start = start_of(source, 1);
        const std::size_t first_attribute = storage.attributes.size();
        DuplicateCheck duplicates{first_attribute, {}};
        for (pugi::xml_attribute a = source.first_attribute(); a; a = a.next_attribute()) {
            const std::string_view name = a.name();
            if (is_declaration(name)) continue;
            const auto [aprefix, alocal] = split(name);
            if (alocal.empty()) return fail("invalid attribute name " + std::string(name));
            std::string_view ans;
            if (!aprefix.empty()) {
                const auto resolved = lookup(aprefix);
                if (!resolved) return fail("unknown namespace prefix '" + std::string(aprefix) + "'");
                ans = *resolved;
            }
            storage.attributes.push_back(XmlAttribute{ans, aprefix, alocal, a.value()});
            if (duplicates.repeats(storage.attributes)) return fail("duplicate attribute " + std::string(name));
        }
        const std::size_t index = add(node, parent, first_attribute);
        const bool ok = build_children(source, index, depth);
        unbind_to(mark);
        return ok;
    }

    // Points every node at its attributes and children in the flat tables. Nodes are stored in
    // document order, so appending each node to its parent's list keeps children in order.
    void finish() {
        const std::size_t n = tree.nodes.size();
        std::vector<std::size_t> child_start(n + 1, 0);
        for (std::size_t i = 1; i < n; ++i) ++child_start[parent_of[i] + 1];
        for (std::size_t i = 0; i < n; ++i) child_start[i + 1] += child_start[i];
        storage.children.assign(n > 0 ? n - 1 : 0, 0);
        std::vector<std::size_t> fill(child_start.begin(), child_start.end() - 1);
        for (std::size_t i = 1; i < n; ++i) storage.children[fill[parent_of[i]]++] = i;
        const XmlAttribute* attributes = storage.attributes.data();
        const std::size_t* children = storage.children.data();
        for (std::size_t i = 0; i < n; ++i) {
            XmlNode& node = tree.nodes[i];
            const std::size_t attribute_end = i + 1 < n ? attribute_start[i + 1] : storage.attributes.size();
            node.attributes = std::span<const XmlAttribute>(attributes + attribute_start[i], attribute_end - attribute_start[i]);
            node.children = std::span<const std::size_t>(children + child_start[i], child_start[i + 1] - child_start[i]);
        }
    }
};

}  // namespace

XmlParsingOptions bounded_parsing_options() { return XmlParsingOptions{}; }


std::u32string utf8_to_utf32(std::string_view text) {
    std::u32string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        char32_t cp = 0;
        const std::size_t len = utf8_sequence_length(text, i, &cp);
        if (len == 0) {
            out.push_back(kReplacement);
            ++i;
        } else {
            out.push_back(cp);
            i += len;
        }
    }
    return out;
}

std::string decode_xml(std::string_view b) {
    const std::size_t n = b.size();
    auto u = [&](std::size_t i) { return byte_at(b, i); };
    if (n >= 4 && u(0) == 0 && u(1) == 0 && u(2) == 0xFE && u(3) == 0xFF) return decode_utf32(b.substr(4), true);
    if (n >= 4 && u(0) == 0 && u(1) == 0 && u(2) == 0) return decode_utf32(b, true);
    if (n >= 4 && u(0) == 0xFF && u(1) == 0xFE && u(2) == 0 && u(3) == 0) return decode_utf32(b.substr(4), false);
    if (n >= 4 && u(0) != 0 && u(1) == 0 && u(2) == 0) return decode_utf32(b, false);
    if (n >= 2 && u(0) == 0xFE && u(1) == 0xFF) return decode_utf16_lossy(b.substr(2), true);
    if (n >= 2 && u(0) == 0 && u(1) != 0) return decode_utf16_lossy(b, true);
    if (n >= 2 && u(0) == 0xFF && u(1) == 0xFE) return decode_utf16_lossy(b.substr(2), false);
    if (n >= 2 && u(0) != 0 && u(1) == 0) return decode_utf16_lossy(b, false);
    std::string_view body = b;
    if (n >= 3 && u(0) == 0xEF && u(1) == 0xBB && u(2) == 0xBF) body = b.substr(3);
    if (is_valid_utf8(body)) return std::string(body);
    return repair_xml_controls(repair_latin1_utf8(body));
}

std::string repair_xml_controls(std::string_view text) {
    auto is_control = [](std::uint32_t v) { return v <= 8 || v == 11 || v == 12 || (v >= 14 && v <= 31) || v == 127; };
    auto hex_value = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '&' && i + 1 < text.size() && text[i + 1] == '#') {
            const bool hex = i + 2 < text.size() && text[i + 2] == 'x';
            std::size_t k = i + (hex ? 3 : 2);
            const std::size_t max_digits = hex ? 4 : 5;
            std::uint32_t value = 0;
            std::size_t digits = 0;
            while (k < text.size() && digits < max_digits) {
                const int d = hex ? hex_value(text[k]) : (text[k] >= '0' && text[k] <= '9' ? text[k] - '0' : -1);
                if (d < 0) break;
                value = value * (hex ? 16 : 10) + static_cast<std::uint32_t>(d);
                ++digits;
                ++k;
            }
            if (digits > 0 && k < text.size() && text[k] == ';' && is_control(value)) {
                out.push_back(' ');
                i = k + 1;
                continue;
            }
        }
        const unsigned char b = static_cast<unsigned char>(c);
        if (b == '\t' || b == '\n' || b == '\r')
            out.push_back(c);
        else if (b < 0x20 || b == 0x7F)
            out.push_back(' ');
        else
            out.push_back(c);
        ++i;
    }
    return out;
}

std::optional<std::string> preflight_xml_depth(std::string_view text) {
    const XmlParsingOptions limits = bounded_parsing_options();
    std::size_t depth = 0;
    std::size_t nodes = 1;  // the document node
    bool pending_text = false;
    auto count_node = [&]() -> bool { return ++nodes <= limits.node_limit; };
    const std::string too_many = "XML node count exceeds " + std::to_string(limits.node_limit);
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] != '<') {
            const std::size_t next = text.find('<', i);
            pending_text = true;
            i = next == std::string_view::npos ? text.size() : next;
            continue;
        }
        if (pending_text) {
            pending_text = false;
            if (!count_node()) return too_many;
        }
        const std::size_t special = skip_special(text, i);
        if (special == std::string_view::npos) return std::string("unterminated XML construct");
        if (special != i) {
            const bool declaration = starts_at(text, i, "<?xml ") || starts_at(text, i, "<?xml?");
            if (!declaration && !count_node()) return too_many;
            i = special;
            continue;
        }
        if (i + 1 < text.size() && text[i + 1] == '!') return std::string("DTD and XML declarations other than comments or CDATA are disabled");
        const std::size_t end = tag_end(text, i);
        if (end == std::string_view::npos) return std::string("unterminated XML tag");
        if (i + 1 < text.size() && text[i + 1] == '/') {
            if (depth > 0) --depth;
        } else {
            if (!count_node()) return too_many;
            if (!tag_is_self_closing(text, i, end)) {
                ++depth;
                if (depth > limits.depth_limit) return "XML nesting depth exceeds " + std::to_string(limits.depth_limit);
            }
        }
        i = end;
    }
    if (pending_text && !count_node()) return too_many;
    return std::nullopt;
}

std::string XmlTree::text_content(std::size_t element) const {
    std::string out;
    for (std::size_t c : nodes[element].children) {
        const XmlNode& n = nodes[c];
        if (n.kind == XmlNodeKind::Text || n.kind == XmlNodeKind::Cdata) out += n.value;
    }
    return out;
}

bool XmlTree::has_element_children(std::size_t element) const {
    for (std::size_t c : nodes[element].children)
        if (nodes[c].kind == XmlNodeKind::Element) return true;
    return false;
}

std::size_t XmlTree::element_source_end(std::size_t element) const {
    const std::string_view t = text;
    std::size_t i = nodes[element].source_start;
    if (i >= t.size() || t[i] != '<') return t.size();
    std::size_t end = tag_end(t, i);
    if (end == std::string_view::npos) return t.size();
    if (tag_is_self_closing(t, i, end)) return end;
    std::size_t depth = 1;
    i = end;
    while (i < t.size()) {
        if (t[i] != '<') {
            const std::size_t next = t.find('<', i);
            if (next == std::string_view::npos) break;
            i = next;
            continue;
        }
        const std::size_t special = skip_special(t, i);
        if (special == std::string_view::npos) break;
        if (special != i) {
            i = special;
            continue;
        }
        end = tag_end(t, i);
        if (end == std::string_view::npos) break;
        if (i + 1 < t.size() && t[i + 1] == '/') {
            if (--depth == 0) return end;
        } else if (!tag_is_self_closing(t, i, end)) {
            ++depth;
        }
        i = end;
    }
    return t.size();
}

Result<XmlTree, std::string> parse_xml_tree(std::string text, const XmlParsingOptions& options) {
    if (auto problem = check_xml_characters(text)) return *problem;
    XmlTree tree;
    tree.text = std::move(text);
    try {
        auto storage = std::make_shared<XmlTreeStorage>();
        const unsigned flags = pugi::parse_cdata | pugi::parse_escapes | pugi::parse_wconv_attribute | pugi::parse_eol |
                               pugi::parse_pi | pugi::parse_comments | pugi::parse_ws_pcdata;
        const pugi::xml_parse_result parsed =
            storage->document.load_buffer(tree.text.data(), tree.text.size(), flags, pugi::encoding_utf8);
        if (!parsed) return std::string(parsed.description()) + offset_text(static_cast<std::size_t>(parsed.offset));
        // Every node starts with '<' or is text ending at one, so this bounds the node count.
        const std::size_t estimate = std::min<std::size_t>(2 * static_cast<std::size_t>(std::count(
                                                                   tree.text.begin(), tree.text.end(), '<')) + 2,
                                                           options.node_limit + 2);
        tree.nodes.reserve(estimate);
        tree.nodes.push_back(XmlNode{});
        TreeBuilder builder{tree, options, *storage, {}, {}, {}, {}, false, {}, {}, std::nullopt};
        builder.attribute_start.reserve(estimate);
        builder.attribute_start.push_back(0);
        builder.parent_of.reserve(estimate);
        builder.parent_of.push_back(0);
        if (!builder.build_children(storage->document, 0, 0)) return *builder.error;
        builder.finish();
        tree.storage = std::move(storage);
    } catch (const std::bad_alloc&) {
        return std::string("out of memory while parsing XML");
    }
    std::optional<std::size_t> root;
    for (std::size_t c : tree.nodes[0].children) {
        if (tree.nodes[c].kind != XmlNodeKind::Element) continue;
        if (root) return std::string("more than one root element");
        root = c;
    }
    if (!root) return std::string("no root element");
    // The reader drops text outside the root element; XML does not allow it.
    if (auto stray = content_outside(tree.text, tree.nodes[*root].source_start, tree.element_source_end(*root)))
        return "unexpected content outside the root element" + offset_text(*stray);
    return tree;
}

std::optional<std::string> validate_xml_depth(const XmlTree& tree) {
    // Nodes are stored in document order, parents before children.
    // A depth is stored only up to one past the limit, so 16 bits hold it.
    static_assert(kMaxXmlDepth < 0xFFFF);
    std::vector<std::uint16_t> depth(tree.nodes.size(), 0);
    for (std::size_t i = 1; i < tree.nodes.size(); ++i) {
        const XmlNode& n = tree.nodes[i];
        depth[i] = static_cast<std::uint16_t>(depth[n.parent] + (n.kind == XmlNodeKind::Element ? 1 : 0));
        if (depth[i] > kMaxXmlDepth) return "XML nesting depth exceeds " + std::to_string(kMaxXmlDepth);
    }
    return std::nullopt;
}

Result<XmlTree, std::string> parse_bounded_xml(std::string text) {
    const XmlParsingOptions options = bounded_parsing_options();
    if (auto failure = preflight_xml_depth(text)) return *failure;
    auto first = parse_xml_tree(text, options);
    if (!first.ok()) {
        std::string repaired = repair_xml_controls(text);
        if (auto failure = preflight_xml_depth(repaired)) return *failure;
        first = parse_xml_tree(std::move(repaired), options);
        if (!first.ok()) return std::move(first).error();
    }
    if (auto failure = validate_xml_depth(first.value())) return *failure;
    return first;
}

}  // namespace vantle
