/*
 * Turns the facts recorded in a parsed XmpMetadata into PDF/A and PDF/UA findings, and formats
 * values for the messages of those findings. Each table row pairs a rule id, profile set, category
 * and message with a checker function. The checker gets the RowInput and a RowContext, whose
 * selector says which table entry, test or property the row means. A checker returns no Finding
 * when the rule holds or when the data it needs is absent. The four row tables are gathered into
 * kGroups, and the three public functions at the end only pass through to it.
 */
#include "vantle/metadata/xmp_rules.hpp"

#include <cstdio>

#include "vantle/metadata/xml_safety.hpp"
#include "vantle/metadata/xmp_dates.hpp"
#include "vantle/metadata/xmp_rdf.hpp"

namespace vantle::metadata {

namespace {

// Characters written as \u{…}: controls, format characters, separators other than the space,
// private use, noncharacters and the common combining marks.
bool escaped_in_debug_text(char32_t c) {
    // A closed range of code points: both lo and hi are included.
    struct Range {
        char32_t lo, hi;
    };
    // Ranges must have lo <= hi and are searched one by one, so their order does not matter. The
    // space (0x20) is not listed, so it prints as itself, while 0x00A0 falls in the second range.
    static constexpr Range kRanges[] = {
        {0x0000, 0x001F}, {0x007F, 0x00A0}, {0x00AD, 0x00AD},   {0x0300, 0x036F},   {0x0483, 0x0489},
        {0x0591, 0x05BD}, {0x0600, 0x0605}, {0x0610, 0x061A},   {0x061C, 0x061C},   {0x064B, 0x065F},
        {0x06DD, 0x06DD}, {0x070F, 0x070F}, {0x1680, 0x1680},   {0x180E, 0x180E},   {0x1AB0, 0x1AFF},
        {0x1DC0, 0x1DFF}, {0x2000, 0x200F}, {0x2028, 0x202F},   {0x205F, 0x2064},   {0x2066, 0x206F},
        {0x20D0, 0x20F0}, {0x3000, 0x3000}, {0xD800, 0xF8FF},   {0xFDD0, 0xFDEF},   {0xFE00, 0xFE0F},
        {0xFE20, 0xFE2F}, {0xFEFF, 0xFEFF}, {0xFFF9, 0xFFFB},   {0xFFFE, 0xFFFF},   {0xE0000, 0xE0FFF},
        {0xF0000, 0x10FFFF},
    };
    // The scan stops at the first range that holds c. A character in none of the ranges is printed
    // as itself.
    for (const auto& r : kRanges)
        if (c >= r.lo && c <= r.hi) return true;
    return false;
}

}  // namespace

// Wraps text in double quotes and escapes it so that hidden or ambiguous characters show up in
// messages. For example, the text a"b followed by a tab becomes "a\"b\t". The input is decoded
// from UTF-8 first, so the escapes apply per code point, not per byte.
std::string debug_quoted(std::string_view text) {
    std::string out = "\"";
    for (char32_t c : utf8_to_utf32(text)) {
        switch (c) {
            // These named escapes are checked before the range table. NUL therefore prints as \0
            // and tab as \t, even though both also lie in the first range.
            case U'"': out += "\\\""; continue;
            case U'\\': out += "\\\\"; continue;
            case U'\t': out += "\\t"; continue;
            case U'\r': out += "\\r"; continue;
            case U'\n': out += "\\n"; continue;
            case U'\0': out += "\\0"; continue;
            default: break;
        }
        // Anything not given a named escape above falls through to the range table.
        if (escaped_in_debug_text(c)) {
            char buf[16];
            std::snprintf(buf, sizeof buf, "\\u{%x}", static_cast<unsigned>(c));
            out += buf;
        } else {
            // Code points that need no escape are encoded back to UTF-8 unchanged.
            append_utf8(out, c);
        }
    }
    out += "\"";
    return out;
}

// Prints values as a bracketed list of quoted strings. For example, {"a", "b"} becomes ["a", "b"],
// and an empty vector becomes [].
std::string debug_list(const std::vector<std::string>& values) {
    std::string out = "[";
    for (std::size_t i = 0; i < values.size(); ++i) {
        // The separator goes before every element except the first, so the list has no trailing
        // comma.
        if (i) out += ", ";
        out += debug_quoted(values[i]);
    }
    out += "]";
    return out;
}

namespace {

using In = RowInput;
using R = Row<In>;
using Ctx = RowContext;
using Found = std::optional<Finding>;
using std::nullopt;
namespace P = profiles;
namespace C = clauses;
using Stage = InspectionStage;
// Every row in this file reports under the metadata failure category.
constexpr auto kMetadata = FailureCategory::Metadata;

// Joins set entries with ", ". A std::set iterates in sorted order, so the names in a message come
// out sorted and without duplicates, e.g. {"b", "a"} gives "a, b". An empty set gives an empty
// string.
std::string join(const std::set<std::string>& entries) {
    std::string out;
    for (const auto& e : entries) {
        if (!out.empty()) out += ", ";
        out += e;
    }
    return out;
}

// A row about the packet: found when XMP is present and the condition holds, on the metadata stream.
template <bool (*Condition)(const XmpMetadata&, ValidationProfile)>
Found packet(const In& in, const Ctx& c) {
    // Missing XMP never triggers a packet row, because the condition runs only on parsed metadata.
    // The condition also receives the active profile, though the conditions in kXmp ignore it.
    if (!in.xmp || !Condition(*in.xmp, c.profile)) return nullopt;
    return Finding{in.xmp_object, {}, 1};
}

// A row listing property names: the names joined into the message.
template <std::set<std::string> XmpMetadata::*Names>
Found names(const In& in, const Ctx&) {
    // The member pointer picks which name set of XmpMetadata to report. An empty set means the
    // rule holds. Otherwise the joined names are the one message argument, which fills the row's
    // "{}".
    if (!in.xmp || (in.xmp->*Names).empty()) return nullopt;
    return Finding{in.xmp_object, {join(in.xmp->*Names)}, 1};
}

// The row's selector is the numeric value of an ExtensionSchemaTest, which the extension-row macro
// stores. A finding is raised only when that test is in the packet's failed set.
Found extension_test(const In& in, const Ctx& c) {
    if (!in.xmp || !in.xmp->extension_schema_failed_tests.count(static_cast<ExtensionSchemaTest>(c.selector)))
        return nullopt;
    return Finding{in.xmp_object, {}, 1};
}

// Works like extension_test for identification prefixes. The member pointer chooses the PDF/A or
// the PDF/UA set of failed tests, and the selector names the IdentificationProperty.
template <std::set<IdentificationProperty> XmpMetadata::*Failed>
Found prefix_test(const In& in, const Ctx& c) {
    if (!in.xmp || !(in.xmp->*Failed).count(static_cast<IdentificationProperty>(c.selector))) return nullopt;
    return Finding{in.xmp_object, {}, 1};
}

// Builds the mismatch message. For key "Keywords", Info value "a b", name "pdf:Keywords" and
// values {"a", "c"}, the message is: Info Keywords "a b" is not equivalent to pdf:Keywords ["a",
// "c"].
std::string not_equivalent(std::string_view key, const std::string& info_value, std::string_view xmp_name,
                           const std::vector<std::string>& values) {
    return "Info " + std::string(key) + " " + debug_quoted(info_value) + " is not equivalent to " +
           std::string(xmp_name) + " " + debug_list(values);
}

// compare_field for one date key: true when the Info and XMP dates name the same instant.
bool dates_agree(const std::string& info_value, const std::vector<std::string>& values) {
    // Only a single XMP value can agree. Zero values or several values always count as
    // disagreement.
    if (values.size() != 1) return false;
    // An Info date in PDF date syntax that cannot be parsed counts as disagreement, so it is
    // reported instead of passed.
    const auto info_date = ParsedDate::from_pdf(info_value);
    if (!info_date) return false;
    // The XMP side is parsed with the XMP date syntax. A parse failure here also counts as
    // disagreement.
    const auto xmp_date = ParsedDate::from_xmp(values.front());
    if (!xmp_date) return false;
    // Parsed dates are compared by dates_equivalent, not as text. Two spellings of the same
    // instant therefore agree.
    return dates_equivalent(*info_date, *xmp_date);
}

// The Info text entries and the XMP values they must equal.
struct InfoText {
    // The Info dictionary key, looked up through info_value.
    std::string_view key;
    // Member pointer to the XMP values that the Info entry must match.
    std::vector<std::string> XmpMetadata::*values;
    // XMP property name used in messages. It is empty for Author, since info_author writes its own
    // message.
    std::string_view xmp_name;
};

// Row order is part of the contract: the selectors 0 to 7 in kInfoConsistency index this array
// directly, with no bounds check. Reordering entries here without updating those selectors would
// compare the wrong properties.
constexpr InfoText kInfoTexts[] = {
    {"Title", &XmpMetadata::title_x_default, "dc:title['x-default']"},
    {"Author", &XmpMetadata::creators, ""},
    {"Subject", &XmpMetadata::description_x_default, "dc:description['x-default']"},
    {"Keywords", &XmpMetadata::keywords, "pdf:Keywords"},
    {"Creator", &XmpMetadata::creator_tools, "xmp:CreatorTool"},
    {"Producer", &XmpMetadata::producers, "pdf:Producer"},
    {"CreationDate", &XmpMetadata::create_dates, "xmp:CreateDate"},
    {"ModDate", &XmpMetadata::modify_dates, "xmp:ModifyDate"},
};

// Compares one Info text entry with its XMP values as exact strings. A missing Info key raises
// nothing. Otherwise the XMP side must hold exactly one value equal byte for byte to the Info
// string.
Found info_text(const In& in, const Ctx& c) {
    // A static empty vector gives a reference that stays valid when there is no XMP. In that case
    // a present Info entry is reported with an empty list [].
    static const std::vector<std::string> kNone;
    const InfoText& row = kInfoTexts[c.selector];
    const std::string* info = info_value(in.info, row.key);
    if (!info) return nullopt;
    // The member pointer from the table row selects which XmpMetadata vector to compare against.
    const std::vector<std::string>& values = in.xmp ? in.xmp->*row.values : kNone;
    if (values.size() == 1 && values.front() == *info) return nullopt;
    return Finding{in.info_object, {not_equivalent(row.key, *info, row.xmp_name, values)}, 1};
}

// Author needs more than the generic text check: dc:creator must come from exactly one container
// and have exactly one entry that equals Info /Author.
Found info_author(const In& in, const Ctx& c) {
    const InfoText& row = kInfoTexts[c.selector];
    const std::string* info = info_value(in.info, row.key);
    if (!info) return nullopt;
    const XmpMetadata* x = in.xmp;
    // Both counts are checked. One matching creator string is not enough if
    // creator_container_count is not 1.
    if (x && x->creator_container_count == 1 && x->creators.size() == 1 && x->creators.front() == *info) return nullopt;
    // The message shows Some([...]) with the creator list when XMP exists, and None when it does
    // not, so the two failure kinds can be told apart.
    return Finding{in.info_object,
                   {"Info Author " + debug_quoted(*info) + " does not equal the sole dc:creator entry " +
                    (x ? "Some(" + debug_list(x->creators) + ")" : std::string("None"))},
                   1};
}

// Dates are compared as instants; a date whose XMP value is already flagged as malformed is not
// compared again.
Found info_date(const In& in, const Ctx& c) {
    // The selector indexes kInfoTexts, and only the CreationDate and ModDate entries are meant to
    // use this checker.
    const InfoText& row = kInfoTexts[c.selector];
    // Unlike info_text, missing XMP raises no date finding at all.
    if (!in.xmp) return nullopt;
    const std::vector<std::string>& values = in.xmp->*row.values;
    const std::string flagged = "{" + std::string(xmp_ns::kXmp) + "}" +
                                std::string(row.key == "CreationDate" ? "CreateDate" : "ModifyDate") + " (date)";
    // No XMP date value, or an already-flagged one, means there is nothing to compare.
    if (values.empty() || in.xmp->invalid_predefined_xmp_value_types.count(flagged)) return nullopt;
    const std::string* info = info_value(in.info, row.key);
    // A missing Info date is no finding. An Info date that agrees as an instant is also no
    // finding.
    if (!info || dates_agree(*info, values)) return nullopt;
    return Finding{in.info_object, {not_equivalent(row.key, *info, row.xmp_name, values)}, 1};
}

// The clauses of the extension schema container schemas, which the numbered tests check.
constexpr Clauses kContainerSchemas = C::pdfa("6.7.8", "6.6.2.3.3");

// Rows about the packet and its property definitions. Most rows read facts that were set on
// XmpMetadata earlier, so their checkers only test a flag or a name set.
constexpr R kXmp[] = {
    check_row<In>("PDFA1B-XMP-PACKET-BYTES-001", P::kAllPdfA, kMetadata,
                  packet<[](const XmpMetadata& x, ValidationProfile) { return x.packet_header_has_bytes; }>,
                  "the XMP packet header contains the forbidden bytes attribute")
        .about("The XMP packet header has no bytes attribute.", C::pdfa("6.7.5", "6.6.2.1")),
    check_row<In>("PDFA1B-XMP-PACKET-ENCODING-001", P::kAllPdfA, kMetadata,
                  packet<[](const XmpMetadata& x, ValidationProfile) { return x.packet_header_has_encoding; }>,
                  "the XMP packet header contains the forbidden encoding attribute")
        .about("The XMP packet header has no encoding attribute.", C::pdfa("6.7.5", "6.6.2.1")),
    check_row<In>("PDFA1B-XMP-ENCODING-001", P::kPdfA23, kMetadata,
                  packet<[](const XmpMetadata& x, ValidationProfile) { return !x.actual_encoding_is_utf8; }>,
                  "the XMP package must be encoded as UTF-8")
        .about("The XMP packet is encoded as UTF-8.", C::pdfa23("6.6.2.1")),
    check_row<In>("PDFA1B-XMP-PREDEFINED-PROPERTY-001", P::kAllPdfA, kMetadata,
                  names<&XmpMetadata::invalid_predefined_xmp_properties>,
                  "XMP uses undefined predefined-schema properties: {}")
        .about("Every property in the namespace of a predefined XMP schema is one that schema defines.",
               C::pdfa("6.7.2", "6.6.2.3.1")),
    check_row<In>("PDFA1B-XMP-PREDEFINED-VALUE-TYPE-001", P::kAllPdfA, kMetadata,
                  names<&XmpMetadata::invalid_predefined_xmp_value_types>,
                  "XMP predefined-schema properties use incompatible value shapes: {}")
        .about("Every property of a predefined XMP schema has a value of the type the schema gives it.",
               C::pdfa("6.7.2", "6.6.2.3.1")),
    check_row<In>("PDFA1B-XMP-EXTENSION-PROPERTY-DEFINITION-001", P::kAllPdfA, kMetadata,
                  names<&XmpMetadata::undefined_extension_xmp_properties>,
                  "XMP extension properties are absent from the current extension schemas: {}")
        .about("Every property outside the predefined schemas is declared by an extension schema embedded in the "
               "packet.",
               C::pdfa("6.7.8", "6.6.2.3.2")),
    check_row<In>("PDFA1B-XMP-PROPERTY-DEFINITION-001", P::kPdfA23, kMetadata,
                  packet<[](const XmpMetadata& x, ValidationProfile) {
                      // Raised on the PDF/A-2/3 profiles when either the predefined or the
                      // extension name set is non-empty. It repeats both earlier checks as one
                      // finding without listing names.
                      return !x.invalid_predefined_xmp_properties.empty() ||
                             !x.undefined_extension_xmp_properties.empty();
                  }>,
                  "XMP contains a property not defined by a predefined or declared extension schema")
        .about("Every XMP property is defined by a predefined schema or by an embedded extension schema.",
               C::pdfa23("6.6.2.3.1")),
    check_row<In>("PDFA1B-XMP-EXTENSION-PROPERTY-VALUE-SHAPE-001", P::kAllPdfA, kMetadata,
                  names<&XmpMetadata::invalid_extension_xmp_value_types>,
                  "XMP extension properties use incompatible declared value shapes: {}")
        .about("Every extension property has a value of the type its extension schema declares.",
               C::pdfa("6.7.8", "6.6.2.3.2")),
#define VANTLE_EXTENSION_ROW(id, test, message) \
    check_row<In>(id, P::kAllPdfA, kMetadata, extension_test, message, static_cast<std::uint32_t>(ExtensionSchemaTest::test))
    VANTLE_EXTENSION_ROW("PDFA1B-XMP-EXTENSION-FIELDS-001", UndefinedField,
                         "an XMP extension-schema object contains a field not defined by PDF/A-1")
        .about("Extension schema descriptions use only the fields the extension container schemas define.",
               kContainerSchemas),
    VANTLE_EXTENSION_ROW("PDFA1B-XMP-EXTENSION-CONTAINER-001", Container,
                         "pdfaExtension:schemas must use the pdfaExtension prefix and an rdf:Bag")
        .about("Extension schemas are listed in a pdfaExtension:schemas property written as an rdf:Bag.",
               kContainerSchemas),
    VANTLE_EXTENSION_ROW("PDFA1B-XMP-EXTENSION-SCHEMA-NAME-001", SchemaName,
                         "an extension schema definition has an invalid pdfaSchema:schema field")
        .about("Each extension schema description has a text pdfaSchema:schema field.", kContainerSchemas),
    VANTLE_EXTENSION_ROW("PDFA1B-XMP-EXTENSION-SCHEMA-NAMESPACE-001", SchemaNamespace,
                         "an extension schema definition has an invalid pdfaSchema:namespaceURI field")
        .about("Each extension schema description gives its namespace in a valid pdfaSchema:namespaceURI field.",
               kContainerSchemas),
    VANTLE_EXTENSION_ROW("PDFA1B-XMP-EXTENSION-SCHEMA-PREFIX-001", SchemaPrefix,
                         "an extension schema definition has an invalid pdfaSchema:prefix field")
        .about("Each extension schema description gives its prefix in a valid pdfaSchema:prefix field.",
               kContainerSchemas),
    VANTLE_EXTENSION_ROW("PDFA1B-XMP-EXTENSION-SCHEMA-PROPERTIES-001", SchemaProperties,
                         "an extension schema definition has an invalid property sequence")
        .about("An extension schema's pdfaSchema:property field, when present, is a sequence of property descriptions.",
               kContainerSchemas),
    VANTLE_EXTENSION_ROW("PDFA1B-XMP-EXTENSION-SCHEMA-VALUE-TYPES-001", SchemaValueTypes,
                         "an extension schema definition has an invalid value-type sequence")
        .about("An extension schema's pdfaSchema:valueType field, when present, is a sequence of value type "
               "descriptions.",
               kContainerSchemas),
    VANTLE_EXTENSION_ROW("PDFA1B-XMP-EXTENSION-PROPERTY-NAME-001", PropertyName,
                         "an extension-schema property has an invalid pdfaProperty:name field")
        .about("Each extension property description names its property in a text pdfaProperty:name field.",
               kContainerSchemas),
    VANTLE_EXTENSION_ROW("PDFA1B-XMP-EXTENSION-PROPERTY-VALUE-TYPE-001", PropertyValueType,
                         "an extension-schema property has an invalid or undefined value type")
        .about("Each extension property description gives a known or declared type in pdfaProperty:valueType.",
               kContainerSchemas),
    VANTLE_EXTENSION_ROW("PDFA1B-XMP-EXTENSION-PROPERTY-CATEGORY-001", PropertyCategory,
                         "an extension-schema property has an invalid category")
        .about("Each extension property description has a pdfaProperty:category of internal or external.",
               kContainerSchemas),
    VANTLE_EXTENSION_ROW("PDFA1B-XMP-EXTENSION-PROPERTY-DESCRIPTION-001", PropertyDescription,
                         "an extension-schema property has an invalid description")
        .about("Each extension property description has a text pdfaProperty:description field.", kContainerSchemas),
    VANTLE_EXTENSION_ROW("PDFA1B-XMP-EXTENSION-VALUE-TYPE-NAME-001", ValueTypeName,
                         "an extension-schema value type has an invalid pdfaType:type field")
        .about("Each extension value type description names its type in a text pdfaType:type field.",
               kContainerSchemas),
    VANTLE_EXTENSION_ROW("PDFA1B-XMP-EXTENSION-VALUE-TYPE-NAMESPACE-001", ValueTypeNamespace,
                         "an extension-schema value type has an invalid namespace URI")
        .about("Each extension value type description gives its namespace in a valid pdfaType:namespaceURI field.",
               kContainerSchemas),
    VANTLE_EXTENSION_ROW("PDFA1B-XMP-EXTENSION-VALUE-TYPE-PREFIX-001", ValueTypePrefix,
                         "an extension-schema value type has an invalid prefix field")
        .about("Each extension value type description gives its prefix in a text pdfaType:prefix field.",
               kContainerSchemas),
    VANTLE_EXTENSION_ROW("PDFA1B-XMP-EXTENSION-VALUE-TYPE-DESCRIPTION-001", ValueTypeDescription,
                         "an extension-schema value type has an invalid description")
        .about("Each extension value type description has a text pdfaType:description field.", kContainerSchemas),
    VANTLE_EXTENSION_ROW("PDFA1B-XMP-EXTENSION-VALUE-TYPE-FIELDS-001", ValueTypeFields,
                         "an extension-schema value type has an invalid field sequence")
        .about("An extension value type's pdfaType:field, when present, is a sequence of field descriptions.",
               kContainerSchemas),
    VANTLE_EXTENSION_ROW("PDFA1B-XMP-EXTENSION-FIELD-NAME-001", FieldName,
                         "an extension-schema field has an invalid name")
        .about("Each extension field description names its field in a text pdfaField:name field.", kContainerSchemas),
    VANTLE_EXTENSION_ROW("PDFA1B-XMP-EXTENSION-FIELD-VALUE-TYPE-001", FieldValueType,
                         "an extension-schema field has an invalid or undefined value type")
        .about("Each extension field description gives a known or declared type in pdfaField:valueType.",
               kContainerSchemas),
    VANTLE_EXTENSION_ROW("PDFA1B-XMP-EXTENSION-FIELD-DESCRIPTION-001", FieldDescription,
                         "an extension-schema field has an invalid description")
        .about("Each extension field description has a text pdfaField:description field.", kContainerSchemas),
#undef VANTLE_EXTENSION_ROW
};

// Identification-prefix checker bound to the PDF/A set of failed prefix tests.
constexpr auto kPdfaPrefix = prefix_test<&XmpMetadata::identification_prefix_failed_tests>;
// The same checker, bound to the separate PDF/UA set of failed prefix tests.
constexpr auto kPdfuaPrefix = prefix_test<&XmpMetadata::pdfua_identification_prefix_failed_tests>;
// Converts a property to the numeric selector that prefix_test casts back.
constexpr std::uint32_t selector(IdentificationProperty p) { return static_cast<std::uint32_t>(p); }
using IP = IdentificationProperty;

// PDF/A identification rows. The corr prefix row applies only to the PDF/A-2/3 profiles.
constexpr R kIdentification[] = {
    check_row<In>("PDFA1B-ID-PART-PREFIX-001", P::kAllPdfA, kMetadata, kPdfaPrefix,
                  "the PDF/A identification part property uses a lexical prefix other than pdfaid", selector(IP::Part))
        .about("The pdfaid:part property is written with the pdfaid prefix.", C::pdfa("6.7.11", "6.6.4")),
    check_row<In>("PDFA1B-ID-CONFORMANCE-PREFIX-001", P::kAllPdfA, kMetadata, kPdfaPrefix,
                  "the PDF/A identification conformance property uses a lexical prefix other than pdfaid",
                  selector(IP::Conformance))
        .about("The pdfaid:conformance property is written with the pdfaid prefix.", C::pdfa("6.7.11", "6.6.4")),
    check_row<In>("PDFA1B-ID-AMD-PREFIX-001", P::kAllPdfA, kMetadata, kPdfaPrefix,
                  "the PDF/A identification amd property uses a lexical prefix other than pdfaid", selector(IP::Amd))
        .about("The pdfaid:amd property, when present, is written with the pdfaid prefix.", C::pdfa("6.7.11", "6.6.4")),
    check_row<In>("PDFA1B-ID-CORR-PREFIX-001", P::kPdfA23, kMetadata, kPdfaPrefix,
                  "the PDF/A identification corr property uses a lexical prefix other than pdfaid", selector(IP::Corr))
        .about("The pdfaid:corr property, when present, is written with the pdfaid prefix.", C::pdfa23("6.6.4")),
    check_row<In>("PDFA1B-ID-SCHEMA-001", P::kAllPdfA, kMetadata,
                  [](const In& in, const Ctx&) -> Found {
                      // Missing XMP and XMP without the identification schema are reported alike,
                      // on the metadata object.
                      if (in.xmp && in.xmp->pdfa_identification_present) return nullopt;
                      return Finding{in.xmp_object, {}, 1};
                  },
                  "XMP does not contain the PDF/A Identification schema")
        .about("The XMP carries the PDF/A identification schema.", C::pdfa("6.7.11", "6.6.4")),
};

// Info-to-XMP consistency rows for PDF/A-1 only. Each selector is the index of its entry in
// kInfoTexts.
constexpr R kInfoConsistency[] = {
    check_row<In>("PDFA1B-INFO-TITLE-001", P::kPdfA1, kMetadata, info_text, "{}", 0)
        .about("The Info /Title, when present, equals the default entry of the XMP dc:title.", C::pdfa1("6.7.3")),
    check_row<In>("PDFA1B-INFO-AUTHOR-001", P::kPdfA1, kMetadata, info_author, "{}", 1)
        .about("The Info /Author, when present, equals the single entry of the XMP dc:creator.", C::pdfa1("6.7.3")),
    check_row<In>("PDFA1B-INFO-SUBJECT-001", P::kPdfA1, kMetadata, info_text, "{}", 2)
        .about("The Info /Subject, when present, equals the default entry of the XMP dc:description.",
               C::pdfa1("6.7.3")),
    check_row<In>("PDFA1B-INFO-KEYWORDS-001", P::kPdfA1, kMetadata, info_text, "{}", 3)
        .about("The Info /Keywords, when present, equals the XMP pdf:Keywords.", C::pdfa1("6.7.3")),
    check_row<In>("PDFA1B-INFO-CREATOR-001", P::kPdfA1, kMetadata, info_text, "{}", 4)
        .about("The Info /Creator, when present, equals the XMP xmp:CreatorTool.", C::pdfa1("6.7.3")),
    check_row<In>("PDFA1B-INFO-PRODUCER-001", P::kPdfA1, kMetadata, info_text, "{}", 5)
        .about("The Info /Producer, when present, equals the XMP pdf:Producer.", C::pdfa1("6.7.3")),
    check_row<In>("PDFA1B-INFO-CREATIONDATE-001", P::kPdfA1, kMetadata, info_date, "{}", 6)
        .about("The Info /CreationDate, when present, names the same instant as the XMP xmp:CreateDate.",
               C::pdfa1("6.7.3")),
    check_row<In>("PDFA1B-INFO-MODDATE-001", P::kPdfA1, kMetadata, info_date, "{}", 7)
        .about("The Info /ModDate, when present, names the same instant as the XMP xmp:ModifyDate.", C::pdfa1("6.7.3")),
};

// PDF/UA-1 identification rows: presence of the schema, the part value, and the prefixes.
constexpr R kPdfUaIdentification[] = {
    check_row<In>("PDFUA1-ID-SCHEMA-001", P::kPdfUa1, kMetadata,
                  [](const In& in, const Ctx&) -> Found {
                      if (in.xmp && in.xmp->pdfua_identification_present) return nullopt;
                      return Finding{in.xmp_object, {}, 1};
                  },
                  "XMP does not contain the PDF/UA Identification schema")
        .about("The XMP carries the PDF/UA identification schema.", C::pdfua1("5")),
    check_row<In>("PDFUA1-ID-PART-001", P::kPdfUa1, kMetadata,
                  [](const In& in, const Ctx&) -> Found {
                      // With no XMP the part row still fires, with its own message, because there
                      // is no part to check.
                      if (!in.xmp) return Finding{in.xmp_object, {"XMP has no pdfuaid:part declaration"}, 1};
                      const auto& parts = in.xmp->pdfua_parts;
                      // Exactly one part whose integer value is 1 passes. For example, {"1"}
                      // passes, while {"1", "1"}, {"2"} and {} all fail and list the values found.
                      if (parts.size() == 1 && xmp_integer_value(parts.front()) == 1) return nullopt;
                      return Finding{in.xmp_object,
                                     {"XMP declares PDF/UA part values " + debug_list(parts) +
                                      ", expected exactly one value 1"},
                                     1};
                  },
                  "{}")
        .about("The XMP declares exactly one pdfuaid:part, equal to 1.", C::pdfua1("5")),
    check_row<In>("PDFUA1-ID-PART-PREFIX-001", P::kPdfUa1, kMetadata, kPdfuaPrefix,
                  "the PDF/UA identification part property uses a lexical prefix other than pdfuaid", selector(IP::Part))
        .about("The pdfuaid:part property is written with the pdfuaid prefix.", C::pdfua1("5")),
    check_row<In>("PDFUA1-ID-AMD-PREFIX-001", P::kPdfUa1, kMetadata, kPdfuaPrefix,
                  "the PDF/UA identification amd property uses a lexical prefix other than pdfuaid", selector(IP::Amd))
        .about("The pdfuaid:amd property, when present, is written with the pdfuaid prefix.", C::pdfua1("5")),
    check_row<In>("PDFUA1-ID-CORR-PREFIX-001", P::kPdfUa1, kMetadata, kPdfuaPrefix,
                  "the PDF/UA identification corr property uses a lexical prefix other than pdfuaid", selector(IP::Corr))
        .about("The pdfuaid:corr property, when present, is written with the pdfuaid prefix.", C::pdfua1("5")),
};

// The group count is one past Group::PdfUaIdentification. The four tables are listed in order, and
// all run at the document-features stage with preflight enabled.
constexpr RowGroups<In, Group, static_cast<std::size_t>(Group::PdfUaIdentification) + 1> kGroups{{
    {Stage::DocumentFeatures, kXmp, Preflight::Yes},
    {Stage::DocumentFeatures, kIdentification, Preflight::Yes},
    {Stage::DocumentFeatures, kInfoConsistency, Preflight::Yes},
    {Stage::DocumentFeatures, kPdfUaIdentification, Preflight::Yes},
}};

}  // namespace

// Forwards to kGroups, which runs the rows of the chosen group on input and sends the results to
// sink.
void collect(Group group, const RowInput& input, RowSink& sink) { kGroups.collect(group, input, sink); }
// Returns the declaration that kGroups holds for the group.
GroupDeclaration declaration(Group group) { return kGroups.declaration(group); }
// Appends the rule rows of every group in kGroups to out.
void rule_rows(std::vector<RowRule>& out) { kGroups.rule_rows(out); }

}  // namespace vantle::metadata
