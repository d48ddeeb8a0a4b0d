/*
 * Checks XMP properties and PDF/A extension schemas against value-type rules and reports the names
 * or tests that fail. Predefined schemas come from two static tables, parsed once from
 * "Name=type;..." text into namespace-to-property-type maps; set A is consulted only when
 * pdfa_2_or_3 is set, and set B always. Type strings are first reduced by xmp_type_key to a
 * lowercase key, resolve_type maps the key to a ResolvedType, and resolved_type_matches checks a
 * property against it, recursing into arrays and structs. Extension schemas are read from
 * top-level pdfaExtension:schemas elements: declared_extension_type_keys must gather all type
 * names before a definition is inspected or turned into ExtensionSchemaDefinitions, which the two
 * extension inspections then use for lookup.
 */
#include "vantle/metadata/xmp_schemas.hpp"

#include <pugixml.hpp>

#include <new>

#include "vantle/metadata/xmp_dates.hpp"

namespace vantle::metadata {

namespace {

// "{namespace}local", as the property lists name a property. Built by appending: GCC's
// -Wrestrict misreads the chain of operator+ this replaces.
std::string braced_name(std::string_view ns, std::string_view local) {
    // Two extra characters for the braces, so the appends below never reallocate; for example ns
    // "a" and local "b" give "{a}b".
    std::string name;
    name.reserve(ns.size() + local.size() + 2);
    name.append("{").append(ns).append("}").append(local);
    return name;
}

}  // namespace


namespace {

struct SchemaLine {
    std::string_view ns;
    std::string_view entries;
};

struct StructureLine {
    std::string_view key;
    std::string_view ns;
    std::string_view fields;
};

#include "vantle/metadata/xmp_schema_tables.inc"

using NameTypeMap = std::map<std::string, std::string, std::less<>>;
using T = ExtensionSchemaTest;

// Splits "Name=type;Name=type" into a map (first entry of a name wins).
NameTypeMap parse_entries(std::string_view entries) {
    // Example: "Title=Text;Count=Integer" gives {Count: Integer, Title: Text}; a trailing ';'
    // leaves an empty view and the loop simply ends.
    NameTypeMap out;
    while (!entries.empty()) {
        const std::size_t semi = entries.find(';');
        const std::string_view item = entries.substr(0, semi);
        const std::size_t eq = item.find('=');
        // emplace keeps the first type given for a name and ignores later duplicates.
        out.emplace(std::string(item.substr(0, eq)), std::string(item.substr(eq + 1)));
        // The last item has no ';' after it, and find returned npos, so stop here rather than
        // remove_prefix past the end.
        if (semi == std::string_view::npos) break;
        entries.remove_prefix(semi + 1);
    }
    return out;
}

// Predefined property types keyed by namespace URI, then property name; the transparent comparator
// lets string_view lookups avoid building a std::string.
struct SchemaSet {
    std::map<std::string, NameTypeMap, std::less<>> by_namespace;
};

template <std::size_t N>
SchemaSet build_set(const SchemaLine (&lines)[N]) {
    SchemaSet set;
    for (const auto& line : lines) {
        // Several lines may name the same namespace: their entries merge into one map, and for a
        // name given twice the earlier line's type is kept.
        auto& target = set.by_namespace[std::string(line.ns)];
        for (auto& [name, type] : parse_entries(line.entries)) target.emplace(name, type);
    }
    return set;
}

// Function-local statics: each table is parsed once, on first use, and lives for the rest of the
// program, so views returned into it stay valid.
const SchemaSet& set_a() {
    static const SchemaSet s = build_set(kPredefinedSetA);
    return s;
}
const SchemaSet& set_b() {
    static const SchemaSet s = build_set(kPredefinedSetB);
    return s;
}

struct Structure {
    std::string ns;
    NameTypeMap fields;
};

// Looks up a built-in structured type by its reduced key; the returned pointer points into a
// static map and is never invalidated, or is null when the key names no structure.
const Structure* structured_xmp_type(std::string_view key) {
    static const std::map<std::string, Structure, std::less<>> structures = [] {
        std::map<std::string, Structure, std::less<>> m;
        for (const auto& line : kStructures) m.emplace(std::string(line.key), Structure{std::string(line.ns), parse_entries(line.fields)});
        return m;
    }();
    const auto it = structures.find(key);
    return it == structures.end() ? nullptr : &it->second;
}

// substr clamps to the string's length, so a string shorter than the prefix just compares unequal.
bool starts_with(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }
bool ends_with(std::string_view s, std::string_view p) { return s.size() >= p.size() && s.substr(s.size() - p.size()) == p; }

bool is_mimetype(std::string_view v) {
    // Requires a non-empty part on each side of the first slash: "/jpeg" and "image/" both fail.
    const std::size_t slash = v.find('/');
    if (slash == std::string_view::npos || slash == 0 || slash + 1 >= v.size()) return false;
    // '/' is not in the allowed set, so a second slash fails the scan; "image/svg+xml" passes,
    // "a/b/c" does not.
    for (std::size_t i = 0; i < v.size(); ++i) {
        if (i == slash) continue;
        const char c = v[i];
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
                        c == '-' || c == '.' || c == '_';
        if (!ok) return false;
    }
    return true;
}

bool is_gps_coordinate(std::string_view v) {
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    // Exactly nine characters, two digits, a comma, two digits, '.' or ',', two digits and a
    // compass letter: "41,24.21N" passes, "41,24.2N" is too short.
    return v.size() == 9 && digit(v[0]) && digit(v[1]) && v[2] == ',' && digit(v[3]) && digit(v[4]) &&
           (v[5] == '.' || v[5] == ',') && digit(v[6]) && digit(v[7]) &&
           (v[8] == 'N' || v[8] == 'S' || v[8] == 'E' || v[8] == 'W');
}

// A struct, array or valueless property never satisfies a simple-value test.
bool simple_value_satisfies(const XmpProperty& p, bool (*test)(std::string_view)) {
    if (!p.is_simple()) return false;
    const auto v = p.value();
    return v && test(*v);
}

template <class FieldMap>
bool struct_matches(const XmpProperty& p, std::string_view ns, const FieldMap& fields,
                    const ExtensionTypes* extension_types) {
    // A property that is not a struct fails; a struct with no members passes, since fields are
    // checked only as they appear and none is required.
    const auto members = structured_xmp_fields(p);
    if (!members) return false;
    for (const auto& f : *members) {
        // Every member must be in the struct's own namespace and named in its field map, and its
        // value must match that field's declared type, recursing through value_type_matches.
        if (f.ns() != ns) return false;
        const auto it = fields.find(typename FieldMap::key_type(f.local()));
        if (it == fields.end()) return false;
        if (!value_type_matches(f, it->second, extension_types)) return false;
    }
    return true;
}

// Kept in reduced form (lowercase, no "choice"), the same form xmp_type_key produces, so keys
// compare directly.
const std::set<std::string_view>& base_type_keys() {
    static const std::set<std::string_view> keys = {
        "agentname", "any", "boolean", "cfapattern", "colorant", "date", "devicesettings",
        "dimensions", "flash", "gpscoordinate", "integer", "job", "lang alt", "locale",
        "mimetype", "oecf/sfr", "propername", "rational", "real", "renditionclass", "resourceevent",
        "resourceref", "text", "thumbnail", "uri", "url", "version", "xpath",
    };
    return keys;
}

// Returns a copy of the first field with this namespace and local name; later duplicates are not
// seen.
std::optional<XmpProperty> field_of(const std::vector<XmpProperty>& fields, std::string_view ns, std::string_view name) {
    for (const auto& f : fields)
        if (f.ns() == ns && f.local() == name) return f;
    return std::nullopt;
}

std::optional<std::string> field_value(const std::vector<XmpProperty>& fields, std::string_view ns, std::string_view name) {
    const auto f = field_of(fields, ns, name);
    return f ? f->value() : std::nullopt;
}

// A property that is not a struct reads as having no fields, so any required field lookups on it
// then fail.
std::vector<XmpProperty> fields_or_empty(const XmpProperty& p) {
    auto fields = structured_xmp_fields(p);
    return fields ? std::move(*fields) : std::vector<XmpProperty>{};
}

// True as soon as one field is in another namespace or has a name outside the allowed list; an
// empty field list has none undefined.
bool has_undefined_fields(const std::vector<XmpProperty>& fields, std::string_view ns,
                          std::initializer_list<std::string_view> allowed) {
    for (const auto& f : fields) {
        if (f.ns() != ns) return true;
        bool known = false;
        for (auto a : allowed) known = known || f.local() == a;
        if (!known) return true;
    }
    return false;
}

bool required_simple_field_has_prefix(const std::vector<XmpProperty>& fields, std::string_view ns,
                                      std::string_view name, std::string_view prefix) {
    // Fails when the field is absent, is not a simple value, or was written with a different
    // prefix.
    const auto f = field_of(fields, ns, name);
    return f && f->is_simple() && f->prefix() == prefix;
}

// A description array: an rdf:Seq written with the expected prefix whose items are all structs.
bool is_struct_sequence(const XmpProperty& p, std::string_view prefix, bool unprefixed_allowed) {
    // An empty Seq passes, since only its items are checked.
    if (p.array_kind() != ArrayKind::Seq) return false;
    if (p.prefix() != prefix && !(unprefixed_allowed && p.prefix().empty())) return false;
    for (const auto& item : p.array_items())
        if (!structured_xmp_fields(item)) return false;
    return true;
}

// Only element-form pdfaExtension:schemas properties count; copies are returned so callers can
// iterate them freely.
std::vector<XmpProperty> schema_containers(const std::vector<XmpProperty>& top_level) {
    std::vector<XmpProperty> out;
    for (const auto& p : top_level)
        if (p.kind == XmpProperty::Kind::Element && p.ns() == xmp_ns::kPdfaExtension && p.local() == "schemas")
            out.push_back(p);
    return out;
}

void inspect_schema_definition(const XmpProperty& item, const std::set<std::string>& declared,
                               std::set<ExtensionSchemaTest>& failed) {
    using namespace xmp_ns;
    // Failures go into a set, so each test is reported once however many definitions or entries
    // fail it.
    const auto fields = fields_or_empty(item);
    if (has_undefined_fields(fields, kPdfaSchema, {"schema", "namespaceURI", "prefix", "property", "valueType"}))
        failed.insert(T::UndefinedField);
    if (!required_simple_field_has_prefix(fields, kPdfaSchema, "schema", "pdfaSchema")) failed.insert(T::SchemaName);
    if (!required_simple_field_has_prefix(fields, kPdfaSchema, "namespaceURI", "pdfaSchema")) failed.insert(T::SchemaNamespace);
    if (!required_simple_field_has_prefix(fields, kPdfaSchema, "prefix", "pdfaSchema")) failed.insert(T::SchemaPrefix);

    // The property list may be written without a prefix (unprefixed_allowed is true), unlike the
    // value-type and field lists below.
    if (const auto properties = field_of(fields, kPdfaSchema, "property")) {
        if (!is_struct_sequence(*properties, "pdfaSchema", true)) failed.insert(T::SchemaProperties);
        // Entries are still inspected when the list's own shape has failed, so entry-level
        // failures are reported alongside it.
        for (const auto& entry : properties->array_items()) {
            const auto pf = fields_or_empty(entry);
            if (has_undefined_fields(pf, kPdfaProperty, {"name", "valueType", "category", "description"}))
                failed.insert(T::UndefinedField);
            if (!required_simple_field_has_prefix(pf, kPdfaProperty, "name", "pdfaProperty")) failed.insert(T::PropertyName);
            const auto type = field_value(pf, kPdfaProperty, "valueType");
            // The type must be present, correctly prefixed and known, either built-in or declared
            // by some schema in the packet.
            if (!required_simple_field_has_prefix(pf, kPdfaProperty, "valueType", "pdfaProperty") || !type ||
                !xmp_type_is_known(*type, declared))
                failed.insert(T::PropertyValueType);
            const auto category = field_value(pf, kPdfaProperty, "category");
            if (!required_simple_field_has_prefix(pf, kPdfaProperty, "category", "pdfaProperty") || !category ||
                (*category != "internal" && *category != "external"))
                failed.insert(T::PropertyCategory);
            if (!required_simple_field_has_prefix(pf, kPdfaProperty, "description", "pdfaProperty")) failed.insert(T::PropertyDescription);
        }
    }

    if (const auto types = field_of(fields, kPdfaSchema, "valueType")) {
        if (!is_struct_sequence(*types, "pdfaSchema", false)) failed.insert(T::SchemaValueTypes);
        for (const auto& entry : types->array_items()) {
            const auto tf = fields_or_empty(entry);
            if (has_undefined_fields(tf, kPdfaType, {"type", "namespaceURI", "prefix", "description", "field"}))
                failed.insert(T::UndefinedField);
            if (!required_simple_field_has_prefix(tf, kPdfaType, "type", "pdfaType")) failed.insert(T::ValueTypeName);
            if (!required_simple_field_has_prefix(tf, kPdfaType, "namespaceURI", "pdfaType")) failed.insert(T::ValueTypeNamespace);
            if (!required_simple_field_has_prefix(tf, kPdfaType, "prefix", "pdfaType")) failed.insert(T::ValueTypePrefix);
            if (!required_simple_field_has_prefix(tf, kPdfaType, "description", "pdfaType")) failed.insert(T::ValueTypeDescription);
            const auto field_list = field_of(tf, kPdfaType, "field");
            // A value type without a field list is left as is, with no failure recorded.
            if (!field_list) continue;
            if (!is_struct_sequence(*field_list, "pdfaType", false)) failed.insert(T::ValueTypeFields);
            for (const auto& field : field_list->array_items()) {
                const auto ff = fields_or_empty(field);
                if (has_undefined_fields(ff, kPdfaField, {"name", "valueType", "description"})) failed.insert(T::UndefinedField);
                if (!required_simple_field_has_prefix(ff, kPdfaField, "name", "pdfaField")) failed.insert(T::FieldName);
                const auto type = field_value(ff, kPdfaField, "valueType");
                if (!required_simple_field_has_prefix(ff, kPdfaField, "valueType", "pdfaField") || !type ||
                    !xmp_type_is_known(*type, declared))
                    failed.insert(T::FieldValueType);
                if (!required_simple_field_has_prefix(ff, kPdfaField, "description", "pdfaField")) failed.insert(T::FieldDescription);
            }
        }
    }
}

}  // namespace

std::string xmp_type_key(std::string_view type) {
    // Example: "Integer Closed Choice" lowercases, loses its trailing "closed choice" and is
    // trimmed to "integer".
    const std::string lowered = ascii_lower(type);
    std::string s;
    s.reserve(lowered.size());
    for (std::size_t pos = 0; pos < lowered.size();) {
        // Removes every "choice " with its space wherever it occurs, before the trailing forms are
        // handled.
        if (lowered.compare(pos, 7, "choice ") == 0) {
            pos += 7;
        } else {
            s.push_back(lowered[pos++]);
        }
    }
    // Longer endings are tested first so that "open choice" and "closed choice" are removed whole
    // rather than leaving "open " or "closed ".
    if (ends_with(s, "choice")) {
        if (ends_with(s, "open choice"))
            s.resize(s.size() - 11);
        else if (ends_with(s, "closed choice"))
            s.resize(s.size() - 13);
        else
            s.resize(s.size() - 6);
    }
    // Trims ASCII space and control characters from both ends.
    std::size_t b = 0, e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= 0x20) ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= 0x20) --e;
    s = s.substr(b, e - b);
    // A type that reduces to nothing counts as text.
    if (s.empty()) return "text";
    // Returned before the array rule so that "lang alt" does not become "lang alt text".
    if (ends_with(s, "lang alt")) return s;
    // A bare array word gets text items: "Bag" becomes "bag text", "bag propername" is left as is.
    if (ends_with(s, "bag") || ends_with(s, "seq") || ends_with(s, "alt")) s += " text";
    return s;
}

bool predefined_xmp2004_namespace(std::string_view ns, bool pdfa_2_or_3) {
    // Set A answers only for PDF/A-2 or -3; set B is consulted in every case.
    if (pdfa_2_or_3 && set_a().by_namespace.count(ns)) return true;
    return set_b().by_namespace.count(ns) > 0;
}

std::optional<std::string_view> predefined_xmp2004_type(std::string_view ns, std::string_view name, bool pdfa_2_or_3) {
    auto lookup = [&](const SchemaSet& set) -> std::optional<std::string_view> {
        const auto it = set.by_namespace.find(ns);
        if (it == set.by_namespace.end()) return std::nullopt;
        const auto t = it->second.find(name);
        if (t == it->second.end()) return std::nullopt;
        return std::string_view(t->second);
    };
    // When set A applies it is searched first; a namespace found there but lacking the name still
    // falls through to set B.
    if (pdfa_2_or_3)
        if (auto t = lookup(set_a())) return t;
    return lookup(set_b());
}

bool xpath_compiles(std::string_view expression) {
    // The compiler bounds its own nesting depth and reports deeper queries as errors; the library
    // is built with exceptions, so its errors are caught here and never leave the module.
    try {
        // A string_view need not be null-terminated, so it is copied before c_str is passed to the
        // query.
        const std::string text(expression);
        pugi::xpath_query query(text.c_str());
        // The parse result converts to true only when the expression compiled.
        return static_cast<bool>(query.result());
    } catch (const pugi::xpath_exception&) {
        return false;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

namespace {

// What a reduced type key asks for. It depends on the key and the declared types only, so an
// array resolves its item type once for all of its items.
struct ResolvedType {
    // Which of the fields below are meaningful depends on the kind: extension for the two
    // Extension kinds, structure for Struct, array and item_key for Array.
    enum class Kind : unsigned char {
        ExtensionSimple, ExtensionStruct, Any, Array, LangAlt, Struct,
        Integer, Real, Boolean, Date, MimeType, GpsCoordinate, XPath, Simple,
    };
    Kind kind = Kind::Simple;
    const ExtensionTypeDefinition* extension = nullptr;
    const Structure* structure = nullptr;
    ArrayKind array = ArrayKind::Bag;
    std::string item_key;  // Array: the item type, reduced
};

// Takes a key already reduced by xmp_type_key; the order of tests sets precedence, so a type
// declared in the packet's extension schemas shadows "any", the array forms, built-in structs and
// the simple kinds of the same name.
ResolvedType resolve_type(const std::string& key, const ExtensionTypes* extension_types) {
    using Kind = ResolvedType::Kind;
    ResolvedType r;
    if (extension_types) {
        const auto it = extension_types->find(key);
        if (it != extension_types->end()) {
            r.extension = &it->second;
            r.kind = it->second.structured ? Kind::ExtensionStruct : Kind::ExtensionSimple;
            return r;
        }
    }
    if (key == "any") {
        r.kind = Kind::Any;
        return r;
    }
    // An array key is its array word plus the item type: "seq date" gives a Seq whose items are
    // checked as "date".
    for (auto [word, kind] : {std::pair{std::string_view("bag "), ArrayKind::Bag},
                              std::pair{std::string_view("seq "), ArrayKind::Seq},
                              std::pair{std::string_view("alt "), ArrayKind::Alt}}) {
        if (!starts_with(key, word)) continue;
        r.kind = Kind::Array;
        r.array = kind;
        // The item part is reduced again, so "bag seq integer" resolves to a Bag whose items
        // resolve to Seq of integer on demand.
        r.item_key = xmp_type_key(std::string_view(key).substr(word.size()));
        return r;
    }
    if (key == "lang alt") {
        r.kind = Kind::LangAlt;
        return r;
    }
    if (const Structure* s = structured_xmp_type(key)) {
        r.kind = Kind::Struct;
        r.structure = s;
        return r;
    }
    static const std::pair<std::string_view, Kind> kSimpleKinds[] = {
        {"integer", Kind::Integer}, {"real", Kind::Real},         {"boolean", Kind::Boolean},
        {"date", Kind::Date},       {"mimetype", Kind::MimeType}, {"gpscoordinate", Kind::GpsCoordinate},
        {"xpath", Kind::XPath},
    };
    for (const auto& [name, kind] : kSimpleKinds)
        if (key == name) {
            r.kind = kind;
            return r;
        }
    // Any other key, "text" and "uri" included, asks only for a simple value.
    r.kind = Kind::Simple;
    return r;
}

bool resolved_type_matches(const XmpProperty& p, const ResolvedType& type, const ExtensionTypes* extension_types) {
    using Kind = ResolvedType::Kind;
    switch (type.kind) {
        case Kind::ExtensionSimple:
            return p.is_simple();
        case Kind::ExtensionStruct:
            // An extension struct is checked against its declared namespace and field types,
            // passing the same extension types on so nested extension fields resolve too.
            return struct_matches(p, type.extension->ns, type.extension->fields, extension_types);
        case Kind::Any:
            return true;
        case Kind::Array: {
            if (p.array_kind() != type.array) return false;
            const auto items = p.array_items();
            // An empty array of the right kind passes without resolving the item type.
            if (items.empty()) return true;
            // Resolved once here and reused for every item.
            const ResolvedType item_type = resolve_type(type.item_key, extension_types);
            for (const auto& item : items)
                if (!resolved_type_matches(item, item_type, extension_types)) return false;
            return true;
        }
        case Kind::LangAlt: {
            if (p.array_kind() != ArrayKind::Alt) return false;
            const auto items = p.array_items();
            if (items.empty()) return true;
            // A non-empty Alt passes if at least one item carries xml:lang.
            for (const auto& item : items)
                if (item.xml_lang()) return true;
            return false;
        }
        case Kind::Struct:
            return struct_matches(p, type.structure->ns, type.structure->fields, extension_types);
        case Kind::Integer:
            // Integer and Real differ only in the flag passed to signed_decimal.
            return simple_value_satisfies(p, [](std::string_view v) { return signed_decimal(v, false); });
        case Kind::Real:
            return simple_value_satisfies(p, [](std::string_view v) { return signed_decimal(v, true); });
        case Kind::Boolean:
            return simple_value_satisfies(p, [](std::string_view v) { return v == "True" || v == "False"; });
        case Kind::Date:
            return simple_value_satisfies(p, [](std::string_view v) { return ParsedDate::from_xmp(v).has_value(); });
        case Kind::MimeType:
            return simple_value_satisfies(p, is_mimetype);
        case Kind::GpsCoordinate:
            return simple_value_satisfies(p, is_gps_coordinate);
        case Kind::XPath:
            return simple_value_satisfies(p, xpath_compiles);
        case Kind::Simple:
            break;
    }
    // Reached only through Kind::Simple, as every other case returns.
    return p.is_simple();
}

}  // namespace

bool value_type_matches(const XmpProperty& p, std::string_view type, const ExtensionTypes* extension_types) {
    // Reduces the raw type string first, so "Integer Closed Choice" and "integer" are checked
    // alike.
    return resolved_type_matches(p, resolve_type(xmp_type_key(type), extension_types), extension_types);
}

// Lists, as "{namespace}local", properties in a predefined namespace whose name that namespace
// does not define.
std::set<std::string> inspect_predefined_xmp_properties(const std::vector<XmpProperty>& properties, bool pdfa_2_or_3) {
    std::set<std::string> out;
    for (const auto& p : properties)
        if (predefined_xmp2004_namespace(p.ns(), pdfa_2_or_3) && !predefined_xmp2004_type(p.ns(), p.local(), pdfa_2_or_3))
            out.insert(braced_name(p.ns(), p.local()));
    return out;
}

// Each failing property is listed once: "(undefined)" when its namespace lacks the name, otherwise
// with the table's type in parentheses; extension types are not consulted, so only built-in kinds
// apply.
std::set<std::string> inspect_predefined_xmp_value_types(const std::vector<XmpProperty>& properties, bool pdfa_2_or_3) {
    std::set<std::string> out;
    for (const auto& p : properties) {
        if (!predefined_xmp2004_namespace(p.ns(), pdfa_2_or_3)) continue;
        const std::string name = braced_name(p.ns(), p.local());
        const auto type = predefined_xmp2004_type(p.ns(), p.local(), pdfa_2_or_3);
        if (!type)
            out.insert(name + " (undefined)");
        else if (!value_type_matches(p, *type, nullptr))
            out.insert(name + " (" + std::string(*type) + ")");
    }
    return out;
}

bool xmp_type_is_known(std::string_view type, const std::set<std::string>& declared_type_keys) {
    // Array words are peeled repeatedly, so "bag seq date" reduces to "date" and a bare "Bag"
    // ("bag text") reduces to "text".
    std::string key = xmp_type_key(type);
    for (bool stripped = true; stripped;) {
        stripped = false;
        for (std::string_view word : {"bag ", "seq ", "alt "}) {
            if (starts_with(key, word)) {
                key.erase(0, word.size());
                stripped = true;
            }
        }
    }
    return base_type_keys().count(key) > 0 || declared_type_keys.count(key) > 0;
}

// Collected from every container before any schema is inspected, so a type declared in one schema
// counts as known in any other.
std::set<std::string> declared_extension_type_keys(const std::vector<XmpProperty>& top_level) {
    std::set<std::string> keys;
    for (const auto& container : schema_containers(top_level))
        for (const auto& schema : container.array_items()) {
            const auto fields = fields_or_empty(schema);
            const auto types = field_of(fields, xmp_ns::kPdfaSchema, "valueType");
            if (!types) continue;
            for (const auto& entry : types->array_items())
                if (auto name = field_value(fields_or_empty(entry), xmp_ns::kPdfaType, "type"))
                    keys.insert(xmp_type_key(*name));
        }
    return keys;
}

std::set<ExtensionSchemaTest> inspect_extension_schemas(const std::vector<XmpProperty>& top_level) {
    std::set<ExtensionSchemaTest> failed;
    const auto declared = declared_extension_type_keys(top_level);
    for (const auto& container : schema_containers(top_level)) {
        // Each container must be an rdf:Bag written with the pdfaExtension prefix; one failure is
        // recorded however many containers fail.
        if (container.array_kind() != ArrayKind::Bag || container.prefix() != "pdfaExtension") failed.insert(T::Container);
        for (const auto& schema : container.array_items()) inspect_schema_definition(schema, declared, failed);
    }
    return failed;
}

ExtensionSchemaDefinitions extension_schema_property_definitions(const std::vector<XmpProperty>& top_level) {
    using namespace xmp_ns;
    ExtensionSchemaDefinitions defs;
    const auto declared = declared_extension_type_keys(top_level);
    for (const auto& container : schema_containers(top_level)) {
        for (const auto& schema : container.array_items()) {
            const auto fields = fields_or_empty(schema);
            const auto schema_ns = field_value(fields, kPdfaSchema, "namespaceURI");
            // A schema without a namespace URI contributes neither types nor properties.
            if (!schema_ns) continue;

            ExtensionTypes types;
            if (const auto type_list = field_of(fields, kPdfaSchema, "valueType")) {
                for (const auto& entry : type_list->array_items()) {
                    const auto tf = fields_or_empty(entry);
                    const auto name = field_value(tf, kPdfaType, "type");
                    if (!name) continue;
                    ExtensionTypeDefinition def;
                    if (const auto field_list = field_of(tf, kPdfaType, "field")) {
                        for (const auto& field : field_list->array_items()) {
                            const auto ff = fields_or_empty(field);
                            auto fname = field_value(ff, kPdfaField, "name");
                            auto ftype = field_value(ff, kPdfaField, "valueType");
                            if (fname && ftype) def.fields.emplace(std::move(*fname), std::move(*ftype));
                        }
                    }
                    // A type with at least one named and typed field is a struct and keeps its
                    // namespace; otherwise it is matched as a simple value.
                    def.structured = !def.fields.empty();
                    if (def.structured) def.ns = field_value(tf, kPdfaType, "namespaceURI").value_or("");
                    // Keyed by reduced name; a later type in the same schema with the same key
                    // replaces the earlier one.
                    types.insert_or_assign(xmp_type_key(*name), std::move(def));
                }
            }
            // A later schema with the same namespace replaces this namespace's whole type map.
            defs.types.insert_or_assign(*schema_ns, std::move(types));

            std::map<std::string, std::string> declared_properties;
            if (const auto property_list = field_of(fields, kPdfaSchema, "property")) {
                for (const auto& entry : property_list->array_items()) {
                    const auto pf = fields_or_empty(entry);
                    auto name = field_value(pf, kPdfaProperty, "name");
                    auto type = field_value(pf, kPdfaProperty, "valueType");
                    // Properties whose type is neither built-in nor declared are dropped here, so
                    // they later report as undefined; within one schema the first declaration of a
                    // name wins.
                    if (name && type && xmp_type_is_known(*type, declared))
                        declared_properties.emplace(std::move(*name), std::move(*type));
                }
            }
            // Entries from an earlier schema with the same namespace are removed first, so the
            // last schema for a namespace defines its properties.
            for (auto it = defs.properties.begin(); it != defs.properties.end();)
                it = it->first.first == *schema_ns ? defs.properties.erase(it) : std::next(it);
            for (auto& [name, type] : declared_properties) defs.properties.emplace(std::pair{*schema_ns, name}, type);
        }
    }
    return defs;
}

// Lists, as "{namespace}local", properties outside the predefined namespaces that no extension
// schema declares.
std::set<std::string> inspect_undefined_extension_xmp_properties(const std::vector<XmpProperty>& properties,
                                                                 const ExtensionSchemaDefinitions& definitions,
                                                                 bool pdfa_2_or_3) {
    std::set<std::string> out;
    for (const auto& p : properties) {
        if (predefined_xmp2004_namespace(p.ns(), pdfa_2_or_3)) continue;
        // Definitions are keyed by (namespace, local name), so the same local name in two
        // namespaces is two entries.
        if (!definitions.properties.count({std::string(p.ns()), std::string(p.local())})) {
            out.insert(braced_name(p.ns(), p.local()));
        }
    }
    return out;
}

std::set<std::string> inspect_extension_xmp_value_types(const std::vector<XmpProperty>& properties,
                                                        const ExtensionSchemaDefinitions& definitions,
                                                        bool pdfa_2_or_3) {
    std::set<std::string> out;
    for (const auto& p : properties) {
        if (predefined_xmp2004_namespace(p.ns(), pdfa_2_or_3)) continue;
        const std::string ns(p.ns());
        const std::string name = braced_name(ns, p.local());
        const auto declared = definitions.properties.find({ns, std::string(p.local())});
        if (declared == definitions.properties.end()) {
            // Undeclared names are reported here too, with the suffix distinguishing them from
            // type mismatches.
            out.insert(name + " (undefined)");
            continue;
        }
        const auto types = definitions.types.find(ns);
        // Types declared under the property's own namespace are used for resolution; without them
        // only built-in kinds apply.
        const ExtensionTypes* ext = types == definitions.types.end() ? nullptr : &types->second;
        if (!value_type_matches(p, declared->second, ext)) out.insert(name + " (" + declared->second + ")");
    }
    return out;
}

}  // namespace vantle::metadata
