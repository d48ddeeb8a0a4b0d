#include "vantle/metadata/xml_reader.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "vantle/core/utf8.hpp"

namespace vantle::metadata {

namespace {

constexpr std::size_t npos = static_cast<std::size_t>(-1);

// Byte classes. Names are pugixml's: letters, '_', ':' and every byte from 0x80 start one; digits,
// '-' and '.' may follow. White space is the four XML blanks.
enum : unsigned char {
    kNameStart = 1,
    kNameChar = 2,
    kSpace = 4,
};

constexpr std::array<unsigned char, 256> make_classes() {
    std::array<unsigned char, 256> t{};
    for (int c = 0; c < 256; ++c) {
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        unsigned char v = 0;
        if (letter || c == '_' || c == ':' || c >= 0x80) v |= kNameStart | kNameChar;
        if ((c >= '0' && c <= '9') || c == '-' || c == '.') v |= kNameChar;
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') v |= kSpace;
        t[static_cast<std::size_t>(c)] = v;
    }
    return t;
}
constexpr std::array<unsigned char, 256> kClass = make_classes();

// The first position from i whose byte is not printable ASCII (0x20 to 0x7F) or is one of the
// `stops`: sixteen bytes at a time where SSE2 is there (every x86-64), one at a time otherwise.
template <char... Stops>
std::size_t skip_printable(const char* s, std::size_t i, std::size_t n) {
#if defined(__SSE2__)
    const __m128i below = _mm_set1_epi8(0x20);
    while (i + 16 <= n) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        // Signed compare: bytes from 0x80 are negative, so they count as below 0x20.
        __m128i stop = _mm_cmplt_epi8(v, below);
        ((stop = _mm_or_si128(stop, _mm_cmpeq_epi8(v, _mm_set1_epi8(Stops)))), ...);
        const int mask = _mm_movemask_epi8(stop);
        if (mask != 0) return i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
        i += 16;
    }
#endif
    while (i < n) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x20 || c >= 0x80 || ((c == static_cast<unsigned char>(Stops)) || ...)) return i;
        ++i;
    }
    return n;
}

// pugixml's parse errors, with its wording.
enum class Syntax : unsigned char {
    UnrecognizedTag,
    BadPi,
    BadComment,
    BadCdata,
    BadStartElement,
    BadAttribute,
    BadEndElement,
    EndElementMismatch,
    NoDocumentElement,
};

const char* describe(Syntax s) {
    switch (s) {
        case Syntax::UnrecognizedTag: return "Could not determine tag type";
        case Syntax::BadPi: return "Error parsing document declaration/processing instruction";
        case Syntax::BadComment: return "Error parsing comment";
        case Syntax::BadCdata: return "Error parsing CDATA section";
        case Syntax::BadStartElement: return "Error parsing start element tag";
        case Syntax::BadAttribute: return "Error parsing element attribute";
        case Syntax::BadEndElement: return "Error parsing end element tag";
        case Syntax::EndElementMismatch: return "Start-end tags mismatch";
        case Syntax::NoDocumentElement: return "No document element found";
    }
    return "Unknown error";
}

// What the nodes view: the text, decoded values that differ from it, and the flat attribute and
// child tables. Shared and never modified once the tree is built.
struct Storage {
    std::string text;
    std::unique_ptr<char[]> decoded;  // sized to the text: decoded values never outgrow their source
    std::size_t decoded_used = 0;
    std::vector<XmlAttribute> attributes;
    std::vector<std::size_t> children;
};

struct RawAttribute {
    std::string_view name;
    std::string_view value;
};

// Whether the attribute just added repeats the (namespace, local name) of an earlier one of the
// element: small sets compare directly, large ones go through an ordered set so that an element
// with very many attributes stays n log n.
bool repeats_attribute(const std::vector<XmlAttribute>& all, std::size_t first,
                       std::set<std::pair<std::string_view, std::string_view>>& seen) {
    constexpr std::size_t kLinear = 16;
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

std::pair<std::string_view, std::string_view> split_qname(std::string_view qname) {
    const std::size_t colon = qname.find(':');
    if (colon == std::string_view::npos) return {{}, qname};
    return {qname.substr(0, colon), qname.substr(colon + 1)};
}

bool is_namespace_declaration(std::string_view name) {
    return name.size() >= 5 && name.compare(0, 5, "xmlns") == 0 && (name.size() == 5 || name[5] == ':');
}

class Reader {
public:
    Reader(Storage& storage, XmlTree& tree, XmlReadMode mode, const XmlParsingOptions& options)
        : st_(storage), tree_(tree), t_(storage.text), s_(storage.text.data()), n_(storage.text.size()),
          optimistic_(mode == XmlReadMode::Optimistic), options_(options) {}

    // True when the tree is complete; otherwise error() (empty when the optimistic reading gave up).
    bool read();
    std::string error() const { return error_; }

private:
    Storage& st_;
    XmlTree& tree_;
    std::string_view t_;
    const char* s_;
    std::size_t n_;
    bool optimistic_;
    const XmlParsingOptions& options_;
    std::size_t i_ = 0;

    std::string error_;
    bool failed_ = false;
    std::optional<std::string> semantic_error_;

    struct Open {
        std::size_t node;
        std::string_view qname;
        std::size_t binding_mark;
        std::size_t child_base;
    };
    std::vector<Open> open_;
    // Children of the open elements, innermost last: an element's children are the top of the
    // stack when it closes. What remains at the end belongs to the document.
    std::vector<std::size_t> child_stack_;
    // Spans are set once the tables stop growing: (node, first, count) into the tables.
    struct Range {
        std::size_t node;
        std::size_t first;
        std::size_t count;
    };
    std::vector<Range> attribute_ranges_;
    std::vector<Range> child_ranges_;
    std::vector<RawAttribute> raw_;
    std::set<std::pair<std::string_view, std::string_view>> seen_;

    // Namespace bindings: a stack of (prefix, URI, the prefix's previous binding) and the innermost
    // binding per prefix. The last resolution is kept: runs of elements with one prefix (array
    // items) resolve without a search.
    struct Binding {
        std::string_view prefix;
        std::string_view uri;
        std::size_t previous;
    };
    std::vector<Binding> bindings_;
    std::unordered_map<std::string_view, std::size_t> innermost_;
    bool cache_valid_ = false;
    std::string_view cached_prefix_;
    std::string_view cached_uri_;

    // What the checks that the optimistic reading stands in for would count.
    std::size_t preflight_nodes_ = 1;
    std::size_t document_elements_ = 0;

    unsigned char at(std::size_t i) const { return i < n_ ? static_cast<unsigned char>(s_[i]) : 0; }
    bool is(std::size_t i, unsigned char cls) const { return (kClass[at(i)] & cls) != 0; }
    void skip_space() {
        while (i_ < n_ && (kClass[static_cast<unsigned char>(s_[i_])] & kSpace)) ++i_;
    }

    bool syntax(Syntax what, std::size_t offset) {
        failed_ = true;
        if (!optimistic_) {
            // pugixml reports positions on the text's last byte, never past it.
            if (n_ > 0 && offset >= n_) offset = n_ - 1;
            error_ = std::string(describe(what)) + " at offset " + std::to_string(offset);
        }
        return false;
    }
    // The optimistic reading met something one of the separate checks must judge.
    bool give_up() {
        failed_ = true;
        error_.clear();
        return false;
    }
    // A namespace or attribute problem: the first one is the message unless a syntax error
    // follows anywhere in the text.
    bool semantic(std::string message) {
        if (optimistic_) return give_up();
        if (!semantic_error_) semantic_error_ = std::move(message);
        return true;
    }
    // The same, for a step that cannot go on.
    bool refuse(std::string message) {
        semantic(std::move(message));
        return false;
    }

    // Optimistic reading: every character of [from, to) must be an XML Char.
    bool chars_ok(std::size_t from, std::size_t to) const {
        return first_non_xml_char(t_.substr(from, to - from)) == std::string_view::npos;
    }
    // One character from 0x80 at i: its length when it is an XML Char, else 0.
    std::size_t high_char(std::size_t i) const {
        char32_t cp = 0;
        const std::size_t len = utf8_sequence_length(t_, i, &cp);
        return len != 0 && is_xml_code_point(cp) ? len : 0;
    }
    bool name_ok(std::string_view name) const {
        for (char c : name)
            if (static_cast<unsigned char>(c) >= 0x80)
                return chars_ok(static_cast<std::size_t>(name.data() - s_),
                                static_cast<std::size_t>(name.data() - s_) + name.size());
        return true;
    }

    // Decoded values are built in the storage's buffer (see Value).
    void put(const char* p, std::size_t len) {
        std::memcpy(st_.decoded.get() + st_.decoded_used, p, len);
        st_.decoded_used += len;
    }

    struct Value;
    void replace(Value& v, std::size_t at, std::string_view with, std::size_t resume);
    std::string_view value_until(Value& v, std::size_t end);
    std::size_t reference(Value& v, std::size_t i);
    std::size_t past_high_byte(std::size_t i) const;
    std::size_t escape(std::size_t amp, char* out, std::size_t& written);
    bool strict_reference_ok(std::size_t amp) const;
    std::string_view eol_value(std::size_t from, std::size_t to);

    bool text_run();
    bool markup();
    bool start_tag(std::size_t lt);
    bool end_tag();
    bool question(std::size_t lt);
    bool exclamation(std::size_t lt);
    bool attribute_value(char quote, std::string_view& value);

    XmlNode* add_node(XmlNodeKind kind, std::size_t source_start);
    void close_children(std::size_t node, std::size_t base);
    std::size_t parent() const { return open_.empty() ? 0 : open_.back().node; }
    std::optional<std::string_view> lookup(std::string_view prefix);
    void bind(std::string_view prefix, std::string_view uri);
    void unbind_to(std::size_t mark);
    struct Names {
        std::string_view ns, prefix, local;
    };
    bool resolve_names(std::string_view qname, Names& names);
    bool open_element(std::size_t lt, std::string_view qname, bool self_closing);
    void finish();
};

// A new node under the innermost open element (or the document); null once the reading has
// failed, after which only the syntax is still followed and nothing more is kept.
XmlNode* Reader::add_node(XmlNodeKind kind, std::size_t source_start) {
    if (!optimistic_ && tree_.nodes.size() > options_.node_limit)
        semantic("XML node count exceeds " + std::to_string(options_.node_limit));
    if (semantic_error_) return nullptr;
    if (kind == XmlNodeKind::Element)
        ++tree_.nodes[parent()].element_children;
    else if (kind == XmlNodeKind::Text || kind == XmlNodeKind::Cdata)
        tree_.nodes[parent()].character_data = true;
    XmlNode& node = tree_.nodes.emplace_back();
    node.kind = kind;
    node.source_start = source_start;
    node.parent = parent();
    child_stack_.push_back(tree_.nodes.size() - 1);
    return &node;
}

void Reader::close_children(std::size_t node, std::size_t base) {
    const std::size_t count = child_stack_.size() - base;
    if (count > 0) {
        child_ranges_.push_back(Range{node, st_.children.size(), count});
        st_.children.insert(st_.children.end(), child_stack_.begin() + static_cast<std::ptrdiff_t>(base),
                            child_stack_.end());
        child_stack_.resize(base);
    }
}

std::optional<std::string_view> Reader::lookup(std::string_view prefix) {
    static constexpr std::string_view kXmlNs = "http://www.w3.org/XML/1998/namespace";
    if (prefix == "xml") return kXmlNs;
    if (cache_valid_ && cached_prefix_ == prefix) return cached_uri_;
    std::optional<std::string_view> found;
    const auto it = innermost_.find(prefix);
    if (it != innermost_.end() && it->second != npos)
        found = bindings_[it->second].uri;
    else if (prefix.empty())
        found = std::string_view();
    if (found) {
        cache_valid_ = true;
        cached_prefix_ = prefix;
        cached_uri_ = *found;
    }
    return found;
}

void Reader::bind(std::string_view prefix, std::string_view uri) {
    auto [it, inserted] = innermost_.try_emplace(prefix, npos);
    bindings_.push_back(Binding{prefix, uri, it->second});
    it->second = bindings_.size() - 1;
    cache_valid_ = false;
}

void Reader::unbind_to(std::size_t mark) {
    if (bindings_.size() > mark) cache_valid_ = false;
    while (bindings_.size() > mark) {
        innermost_[bindings_.back().prefix] = bindings_.back().previous;
        bindings_.pop_back();
    }
}

// The names of the element whose start tag ended, resolved as the tree builder always took them:
// namespace declarations first, then the element's name, then its other attributes (appended to
// the attribute table). False at the first problem, which semantic() has recorded.
bool Reader::resolve_names(std::string_view qname, Names& names) {
    for (const RawAttribute& a : raw_) {
        if (!is_namespace_declaration(a.name)) continue;
        if (a.name.size() == 5) {
            bind({}, a.value);
            continue;
        }
        const std::string_view prefix = a.name.substr(6);
        if (prefix.empty() || a.value.empty()) return refuse("invalid namespace declaration " + std::string(a.name));
        bind(prefix, a.value);
    }
    const auto [prefix, local] = split_qname(qname);
    if (local.empty()) return refuse("invalid element name " + std::string(qname));
    const auto ns = lookup(prefix);
    if (!ns) return refuse("unknown namespace prefix '" + std::string(prefix) + "'");
    names.ns = *ns;
    names.prefix = prefix;
    names.local = local;
    const std::size_t first_attribute = st_.attributes.size();
    seen_.clear();
    for (const RawAttribute& a : raw_) {
        if (is_namespace_declaration(a.name)) continue;
        const auto [aprefix, alocal] = split_qname(a.name);
        if (alocal.empty()) return refuse("invalid attribute name " + std::string(a.name));
        std::string_view ans;
        if (!aprefix.empty()) {
            const auto resolved = lookup(aprefix);
            if (!resolved) return refuse("unknown namespace prefix '" + std::string(aprefix) + "'");
            ans = *resolved;
        }
        st_.attributes.push_back(XmlAttribute{ans, aprefix, alocal, a.value});
        if (repeats_attribute(st_.attributes, first_attribute, seen_))
            return refuse("duplicate attribute " + std::string(a.name));
    }
    return true;
}

bool Reader::open_element(std::size_t lt, std::string_view qname, bool self_closing) {
    ++preflight_nodes_;
    // Without the preflight in front (a direct call), the limits still hold.
    if (!optimistic_ && open_.size() + (self_closing ? 0 : 1) > options_.depth_limit)
        semantic("XML nesting depth exceeds " + std::to_string(options_.depth_limit));
    if (open_.empty()) ++document_elements_;
    const std::size_t mark = bindings_.size();
    const std::size_t first_attribute = st_.attributes.size();
    Names names;
    // After a first problem only the syntax is still followed: names are no longer resolved.
    if (!semantic_error_ && !resolve_names(qname, names) && failed_) return false;
    const std::size_t index = tree_.nodes.size();
    if (XmlNode* added = add_node(XmlNodeKind::Element, lt)) {
        added->ns = names.ns;
        added->prefix = names.prefix;
        added->local = names.local;
        if (st_.attributes.size() > first_attribute)
            attribute_ranges_.push_back(Range{index, first_attribute, st_.attributes.size() - first_attribute});
    }
    if (self_closing)
        unbind_to(mark);
    else
        open_.push_back(Open{index, qname, mark, child_stack_.size()});
    return true;
}

// A reference at `amp` as pugixml decodes it: the number of bytes consumed, or 0 when the '&' is
// kept as a plain character. The decoded bytes go to `out`.
std::size_t Reader::escape(std::size_t amp, char* out, std::size_t& written) {
    std::size_t k = amp + 1;
    auto literal = [&](std::string_view name, char value) -> std::size_t {
        if (t_.compare(k, name.size(), name) != 0) return 0;
        out[0] = value;
        written = 1;
        return 1 + name.size();
    };
    switch (at(k)) {
        case '#': {
            std::uint32_t code = 0;
            const bool hex = at(k + 1) == 'x';
            k += hex ? 2 : 1;
            if (at(k) == ';') return 0;
            for (;; ++k) {
                const unsigned char c = at(k);
                if (c >= '0' && c <= '9')
                    code = code * (hex ? 16u : 10u) + (c - '0');
                else if (hex && ((c | ' ') >= 'a' && (c | ' ') <= 'f'))
                    code = code * 16u + ((c | ' ') - 'a' + 10u);
                else if (c == ';')
                    break;
                else
                    return 0;
            }
            // pugixml's writer: one to four bytes by size, without range checks.
            unsigned char* o = reinterpret_cast<unsigned char*>(out);
            if (code < 0x80) {
                o[0] = static_cast<unsigned char>(code);
                written = 1;
            } else if (code < 0x800) {
                o[0] = static_cast<unsigned char>(0xC0 | (code >> 6));
                o[1] = static_cast<unsigned char>(0x80 | (code & 0x3F));
                written = 2;
            } else if (code < 0x10000) {
                o[0] = static_cast<unsigned char>(0xE0 | (code >> 12));
                o[1] = static_cast<unsigned char>(0x80 | ((code >> 6) & 0x3F));
                o[2] = static_cast<unsigned char>(0x80 | (code & 0x3F));
                written = 3;
            } else {
                o[0] = static_cast<unsigned char>(0xF0 | (code >> 18));
                o[1] = static_cast<unsigned char>(0x80 | ((code >> 12) & 0x3F));
                o[2] = static_cast<unsigned char>(0x80 | ((code >> 6) & 0x3F));
                o[3] = static_cast<unsigned char>(0x80 | (code & 0x3F));
                written = 4;
            }
            return k + 1 - amp;
        }
        case 'a':
            if (at(k + 1) == 'm') return literal("amp;", '&');
            return literal("apos;", '\'');
        case 'g': return literal("gt;", '>');
        case 'l': return literal("lt;", '<');
        case 'q': return literal("quot;", '"');
        default: return 0;
    }
}

// The reference rule of check_xml_characters: its ';' at most 16 bytes after the '&', and a name
// classify_reference allows.
bool Reader::strict_reference_ok(std::size_t amp) const {
    const std::size_t window = std::min<std::size_t>(n_ - amp - 1, 16);
    const void* semi = std::memchr(s_ + amp + 1, ';', window);
    if (!semi) return false;
    const std::size_t length = static_cast<std::size_t>(static_cast<const char*>(semi) - (s_ + amp + 1));
    return classify_reference(t_.substr(amp + 1, length)) == ReferenceClass::Allowed;
}

// A value as it is built: nothing is copied while it equals its source; at the first change the
// source read so far goes to the decoding buffer, followed by the replacement.
struct Reader::Value {
    std::size_t mark;                // where the source begins
    std::size_t copied;              // source bytes before this are in the buffer (once decoding)
    std::size_t start = npos;        // where the decoded value begins in the buffer
};

void Reader::replace(Value& v, std::size_t at, std::string_view with, std::size_t resume) {
    if (v.start == npos) v.start = st_.decoded_used;
    put(s_ + v.copied, at - v.copied);
    put(with.data(), with.size());
    v.copied = resume;
}

std::string_view Reader::value_until(Value& v, std::size_t end) {
    if (v.start == npos) return t_.substr(v.mark, end - v.mark);
    put(s_ + v.copied, end - v.copied);
    return std::string_view(st_.decoded.get() + v.start, st_.decoded_used - v.start);
}

// A '&' at i inside a value: decoded when pugixml decodes it, kept as written otherwise. Returns
// the position to go on from, or npos when the optimistic reading gives up.
std::size_t Reader::reference(Value& v, std::size_t i) {
    if (optimistic_ && !strict_reference_ok(i)) return npos;
    char buf[4];
    std::size_t written = 0;
    const std::size_t used = escape(i, buf, written);
    if (used == 0) return i + 1;
    replace(v, i, std::string_view(buf, written), i + used);
    return i + used;
}

// A byte from 0x80 at i: the position after its character, or npos when the optimistic reading
// finds it is no XML Char.
std::size_t Reader::past_high_byte(std::size_t i) const {
    if (!optimistic_) return i + 1;
    const std::size_t len = high_char(i);
    return len == 0 ? npos : i + len;
}

// Comment and CDATA content: CR LF and lone CR become LF.
std::string_view Reader::eol_value(std::size_t from, std::size_t to) {
    Value v{from, from};
    for (std::size_t i = from; i < to;) {
        const char* p = static_cast<const char*>(std::memchr(s_ + i, '\r', to - i));
        if (!p) break;
        const std::size_t cr = static_cast<std::size_t>(p - s_);
        i = cr + 1 < to && s_[cr + 1] == '\n' ? cr + 2 : cr + 1;
        replace(v, cr, "\n", i);
    }
    return value_until(v, to);
}

// Character data from i_ to the next '<' or the end of the text. Outside the root element it is
// not kept (and a clean packet has only white space there).
bool Reader::text_run() {
    ++preflight_nodes_;
    const std::size_t mark = i_;
    if (open_.empty()) {
        const char* p = static_cast<const char*>(std::memchr(s_ + i_, '<', n_ - i_));
        i_ = p ? static_cast<std::size_t>(p - s_) : n_;
        if (optimistic_)
            for (std::size_t k = mark; k < i_; ++k)
                if (!(kClass[static_cast<unsigned char>(s_[k])] & kSpace)) return give_up();
        return true;
    }
    Value v{mark, mark};
    std::size_t i = i_;
    for (;;) {
        i = skip_printable<'<', '&'>(s_, i, n_);
        if (i >= n_ || s_[i] == '<') break;
        const unsigned char c = static_cast<unsigned char>(s_[i]);
        if (c == '\n' || c == '\t') {
            ++i;
        } else if (c >= 0x80) {
            i = past_high_byte(i);
        } else if (c == '\r') {
            const std::size_t resume = i + 1 < n_ && s_[i + 1] == '\n' ? i + 2 : i + 1;
            replace(v, i, "\n", resume);
            i = resume;
        } else if (c == '&') {
            i = reference(v, i);
        } else {
            // A control character: the character check refuses it before any checked reading.
            i = optimistic_ ? npos : i + 1;
        }
        if (i == npos) return give_up();
    }
    const std::string_view value = value_until(v, i);
    if (XmlNode* node = add_node(XmlNodeKind::Text, mark)) node->value = value;
    i_ = i;
    return true;
}

// An attribute value from i_ (just past the opening quote) to the closing quote, with white space
// converted to spaces and references decoded.
bool Reader::attribute_value(char quote, std::string_view& value) {
    Value v{i_, i_};
    std::size_t i = i_;
    for (;;) {
        i = skip_printable<'<', '&', '"', '\''>(s_, i, n_);
        if (i >= n_) return syntax(Syntax::BadAttribute, v.mark);
        const char c = s_[i];
        if (c == quote) break;
        if (c == '\r') {
            const std::size_t resume = i + 1 < n_ && s_[i + 1] == '\n' ? i + 2 : i + 1;
            replace(v, i, " ", resume);
            i = resume;
        } else if (c == '\n' || c == '\t') {
            replace(v, i, " ", i + 1);
            ++i;
        } else if (c == '&') {
            i = reference(v, i);
        } else if (static_cast<unsigned char>(c) >= 0x80) {
            i = past_high_byte(i);
        } else if (c == '"' || c == '\'') {
            ++i;  // the other quote
        } else {
            // '<' (the character check reads markup inside attribute values as markup) or a
            // control character: the checks judge those.
            i = optimistic_ ? npos : i + 1;
        }
        if (i == npos) return give_up();
    }
    value = value_until(v, i);
    i_ = i + 1;
    return true;
}

bool Reader::start_tag(std::size_t lt) {
    const std::size_t name_begin = i_;
    while (is(i_, kNameChar)) ++i_;
    const std::string_view qname = t_.substr(name_begin, i_ - name_begin);
    if (optimistic_ && !name_ok(qname)) return give_up();
    if (i_ >= n_) return syntax(Syntax::BadStartElement, i_);
    const char ch = s_[i_++];
    raw_.clear();
    bool self_closing = false;
    if (ch == '>') {
    } else if (kClass[static_cast<unsigned char>(ch)] & kSpace) {
        for (;;) {
            skip_space();
            const unsigned char c = at(i_);
            if (kClass[c] & kNameStart) {
                const std::size_t abegin = i_;
                while (is(i_, kNameChar)) ++i_;
                const std::string_view aname = t_.substr(abegin, i_ - abegin);
                if (optimistic_ && !name_ok(aname)) return give_up();
                unsigned char after = at(i_);
                if (i_ < n_) ++i_;
                if (kClass[after] & kSpace) {
                    skip_space();
                    after = at(i_);
                    if (i_ < n_) ++i_;
                }
                if (after != '=') return syntax(Syntax::BadAttribute, i_);
                skip_space();
                const char quote = static_cast<char>(at(i_));
                if (quote != '"' && quote != '\'') return syntax(Syntax::BadAttribute, i_);
                ++i_;
                std::string_view value;
                if (!attribute_value(quote, value)) return false;
                if (is(i_, kNameStart)) return syntax(Syntax::BadAttribute, i_);
                raw_.push_back(RawAttribute{aname, value});
            } else if (c == '/') {
                ++i_;
                if (at(i_) != '>') return syntax(Syntax::BadStartElement, i_);
                ++i_;
                self_closing = true;
                break;
            } else if (c == '>') {
                ++i_;
                break;
            } else {
                return syntax(Syntax::BadStartElement, i_);
            }
        }
    } else if (ch == '/') {
        if (at(i_) != '>') return syntax(Syntax::BadStartElement, i_);
        ++i_;
        self_closing = true;
    } else {
        return syntax(Syntax::BadStartElement, i_);
    }
    if (optimistic_) {
        if (!open_.empty() || document_elements_ == 0) {
        } else {
            return give_up();  // a second root element
        }
        if (!self_closing && open_.size() + 1 > options_.depth_limit) return give_up();
    }
    return open_element(lt, qname, self_closing);
}

bool Reader::end_tag() {
    const std::size_t mark = i_;
    if (open_.empty()) return syntax(Syntax::EndElementMismatch, mark);
    const std::string_view name = open_.back().qname;
    std::size_t k = 0;
    while (is(i_, kNameChar)) {
        if (k >= name.size() || s_[i_] != name[k]) return syntax(Syntax::EndElementMismatch, mark);
        ++i_;
        ++k;
    }
    if (k < name.size()) return syntax(i_ >= n_ ? Syntax::BadEndElement : Syntax::EndElementMismatch, mark);
    unbind_to(open_.back().binding_mark);
    if (!semantic_error_) close_children(open_.back().node, open_.back().child_base);
    open_.pop_back();
    skip_space();
    if (i_ >= n_ || s_[i_] != '>') return syntax(Syntax::BadEndElement, i_);
    ++i_;
    return true;
}

// "<?" at lt: the XML declaration (skipped) or a processing instruction.
bool Reader::question(std::size_t lt) {
    ++i_;
    const std::size_t target_begin = i_;
    if (!is(i_, kNameStart)) return syntax(Syntax::BadPi, i_);
    while (is(i_, kNameChar)) ++i_;
    if (i_ >= n_) return syntax(Syntax::BadPi, i_);
    const std::string_view target = t_.substr(target_begin, i_ - target_begin);
    if (optimistic_ && !name_ok(target)) return give_up();
    // The preflight does not count the declaration, spelled its way.
    if (!(t_.compare(lt, 6, "<?xml ") == 0 || t_.compare(lt, 6, "<?xml?") == 0)) ++preflight_nodes_;
    const bool declaration = target.size() == 3 && (target[0] | ' ') == 'x' && (target[1] | ' ') == 'm' &&
                             (target[2] | ' ') == 'l';
    if (declaration) {
        const std::size_t end = t_.find("?>", i_);
        if (end == std::string_view::npos) return syntax(Syntax::BadPi, n_);
        if (optimistic_ && !chars_ok(i_, end)) return give_up();
        i_ = end + 2;
        return true;
    }
    const char ch = s_[i_++];
    std::string_view value;
    if (ch == '?') {
        if (at(i_) != '>') return syntax(Syntax::BadPi, i_);
        ++i_;
    } else if (kClass[static_cast<unsigned char>(ch)] & kSpace) {
        skip_space();
        const std::size_t end = t_.find("?>", i_);
        if (end == std::string_view::npos) return syntax(Syntax::BadPi, n_);
        if (optimistic_ && !chars_ok(i_, end)) return give_up();
        value = t_.substr(i_, end - i_);
        i_ = end + 2;
    } else {
        return syntax(Syntax::BadPi, i_);
    }
    if (XmlNode* node = add_node(XmlNodeKind::ProcessingInstruction, lt)) {
        node->local = target;
        node->value = value;
    }
    return true;
}

// "<!" at lt: a comment or a CDATA section. Anything else (a DOCTYPE) is refused: the preflight
// refuses it before any reading.
bool Reader::exclamation(std::size_t lt) {
    ++i_;
    XmlNodeKind kind;
    std::string_view value;
    if (at(i_) == '-') {
        ++i_;
        if (at(i_) != '-') return syntax(Syntax::BadComment, i_);
        ++i_;
        const std::size_t end = t_.find("-->", i_);
        if (end == std::string_view::npos) return syntax(Syntax::BadComment, i_);
        if (optimistic_ && !chars_ok(i_, end)) return give_up();
        kind = XmlNodeKind::Comment;
        value = eol_value(i_, end);
        i_ = end + 3;
    } else if (at(i_) == '[') {
        static constexpr std::string_view kOpen = "CDATA[";
        for (std::size_t k = 0; k < kOpen.size(); ++k)
            if (at(i_ + 1 + k) != static_cast<unsigned char>(kOpen[k])) return syntax(Syntax::BadCdata, i_ + 1 + k);
        i_ += 1 + kOpen.size();
        const std::size_t end = t_.find("]]>", i_);
        if (end == std::string_view::npos) return syntax(Syntax::BadCdata, i_);
        // Outside the root a CDATA section is content the root checks refuse.
        if (optimistic_ && (open_.empty() || !chars_ok(i_, end))) return give_up();
        kind = XmlNodeKind::Cdata;
        value = eol_value(i_, end);
        i_ = end + 3;
    } else {
        if (optimistic_) return give_up();
        failed_ = true;
        error_ = "DTD and XML declarations other than comments or CDATA are disabled";
        return false;
    }
    ++preflight_nodes_;
    if (XmlNode* node = add_node(kind, lt)) node->value = value;
    return true;
}

// After a '<' at i_ - 1.
bool Reader::markup() {
    const std::size_t lt = i_ - 1;
    const unsigned char c = at(i_);
    if (kClass[c] & kNameStart) return start_tag(lt);
    if (c == '/') {
        ++i_;
        return end_tag();
    }
    if (c == '?') return question(lt);
    if (c == '!') return exclamation(lt);
    return syntax(Syntax::UnrecognizedTag, i_);
}

// Points the nodes at their attributes and children once the flat tables stop growing.
void Reader::finish() {
    close_children(0, 0);
    const XmlAttribute* attributes = st_.attributes.data();
    for (const Range& r : attribute_ranges_)
        tree_.nodes[r.node].attributes = std::span<const XmlAttribute>(attributes + r.first, r.count);
    const std::size_t* children = st_.children.data();
    for (const Range& r : child_ranges_)
        tree_.nodes[r.node].children = std::span<const std::size_t>(children + r.first, r.count);
}

bool Reader::read() {
    if (n_ == 0) return syntax(Syntax::NoDocumentElement, 0);
    // pugixml skips a byte order mark; the root checks then refuse it as content.
    if (n_ >= 3 && t_.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        if (optimistic_) return give_up();
        i_ = 3;
    }
    // A node takes at least two and a half bytes ("<a/>x" is two), and the node limit caps the
    // count for every text: the node table never moves once reserved.
    const std::size_t bound = std::min(n_ / 2, options_.node_limit) + 2;
    tree_.nodes.reserve(bound);
    child_stack_.reserve(64);
    st_.children.reserve(bound);
    tree_.nodes.emplace_back();
    while (i_ < n_) {
        if (optimistic_ && preflight_nodes_ > options_.node_limit) return give_up();
        if (s_[i_] == '<') {
            ++i_;
            if (!markup()) return false;
        } else if (!text_run()) {
            return false;
        }
    }
    if (optimistic_ && preflight_nodes_ > options_.node_limit) return give_up();
    if (!open_.empty()) return syntax(Syntax::EndElementMismatch, n_);
    if (document_elements_ == 0) return syntax(Syntax::NoDocumentElement, n_);
    if (semantic_error_) {
        failed_ = true;
        error_ = *semantic_error_;
        return false;
    }
    finish();
    return true;
}

}  // namespace

XmlReadResult read_xml(std::string text, XmlReadMode mode, const XmlParsingOptions& options) {
    XmlReadResult result;
    auto storage = std::make_shared<Storage>();
    storage->text = std::move(text);
    storage->decoded = std::make_unique_for_overwrite<char[]>(storage->text.size() + 1);
    XmlTree tree;
    Reader reader(*storage, tree, mode, options);
    if (!reader.read()) {
        result.error = reader.error();
        result.text = std::move(storage->text);
        return result;
    }
    tree.text = storage->text;
    tree.storage = std::move(storage);
    result.tree = std::move(tree);
    return result;
}

Result<XmlTree, std::string> parse_xml_tree(std::string text, const XmlParsingOptions& options) {
    if (auto problem = check_xml_characters(text)) return *problem;
    XmlReadResult read = read_xml(std::move(text), XmlReadMode::Checked, options);
    if (!read.tree) return std::move(read.error);
    if (auto problem = check_document_root(*read.tree)) return *problem;
    return std::move(*read.tree);
}

Result<XmlTree, std::string> parse_bounded_xml(std::string text) {
    const XmlParsingOptions options = bounded_parsing_options();
    // One pass reads a clean packet whole; anything it is not sure of goes through the checks in
    // their order, which decides the message.
    XmlReadResult fast = read_xml(std::move(text), XmlReadMode::Optimistic, options);
    if (fast.tree) return std::move(*fast.tree);
    text = std::move(fast.text);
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

}  // namespace vantle::metadata
