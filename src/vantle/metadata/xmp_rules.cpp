#include "vantle/metadata/xmp_rules.hpp"

#include <cstdio>

#include "vantle/metadata/xml_safety.hpp"
#include "vantle/metadata/xmp_dates.hpp"
#include "vantle/metadata/xmp_rdf.hpp"

namespace vantle {

namespace {

// Characters written as \u{…}: controls, format characters, separators other than the space,
// private use, noncharacters and the common combining marks.
bool escaped_in_debug_text(char32_t c) {
    struct Range {
        char32_t lo, hi;
    };
    static constexpr Range kRanges[] = {
        {0x0000, 0x001F}, {0x007F, 0x00A0}, {0x00AD, 0x00AD},   {0x0300, 0x036F},   {0x0483, 0x0489},
        {0x0591, 0x05BD}, {0x0600, 0x0605}, {0x0610, 0x061A},   {0x061C, 0x061C},   {0x064B, 0x065F},
        {0x06DD, 0x06DD}, {0x070F, 0x070F}, {0x1680, 0x1680},   {0x180E, 0x180E},   {0x1AB0, 0x1AFF},
        {0x1DC0, 0x1DFF}, {0x2000, 0x200F}, {0x2028, 0x202F},   {0x205F, 0x2064},   {0x2066, 0x206F},
        {0x20D0, 0x20F0}, {0x3000, 0x3000}, {0xD800, 0xF8FF},   {0xFDD0, 0xFDEF},   {0xFE00, 0xFE0F},
        {0xFE20, 0xFE2F}, {0xFEFF, 0xFEFF}, {0xFFF9, 0xFFFB},   {0xFFFE, 0xFFFF},   {0xE0000, 0xE0FFF},
        {0xF0000, 0x10FFFF},
    };
    for (const auto& r : kRanges)
        if (c >= r.lo && c <= r.hi) return true;
    return false;
}

bool holds(const std::set<std::uint8_t>& set, std::uint8_t code) { return set.count(code) > 0; }

std::string join(const std::set<std::string>& entries) {
    std::string out;
    for (const auto& e : entries) {
        if (!out.empty()) out += ", ";
        out += e;
    }
    return out;
}

// Emits into the collector and tells whether collection must stop.
class Emitter {
public:
    Emitter(ValidationFailures& failures, bool stop_at_first, std::optional<PdfObjectId> object)
        : failures_(failures), stop_(stop_at_first), object_(object) {}

    bool done() const { return stop_ && !failures_.is_empty(); }

    // Returns true when the collection must stop.
    bool emit(std::string_view rule_id, std::string message) {
        failures_.push(failure(std::string(rule_id), std::move(message), object_, FailureCategory::Metadata));
        return done();
    }

private:
    ValidationFailures& failures_;
    bool stop_;
    std::optional<PdfObjectId> object_;
};

enum class Profiles : unsigned char { PdfA, PdfA23 };

bool applies(Profiles p, ValidationProfile profile) {
    return p == Profiles::PdfA ? is_pdfa(profile) : is_pdfa23(profile);
}

// A finding that a numbered test of the packet inspections failed.
struct TestRow {
    std::uint8_t test;
    std::string_view rule_id;
    std::string_view message;
};

constexpr TestRow kExtensionTestRows[] = {
    {1, "PDFA1B-XMP-EXTENSION-FIELDS-001", "an XMP extension-schema object contains a field not defined by PDF/A-1"},
    {2, "PDFA1B-XMP-EXTENSION-CONTAINER-001", "pdfaExtension:schemas must use the pdfaExtension prefix and an rdf:Bag"},
    {3, "PDFA1B-XMP-EXTENSION-SCHEMA-NAME-001", "an extension schema definition has an invalid pdfaSchema:schema field"},
    {4, "PDFA1B-XMP-EXTENSION-SCHEMA-NAMESPACE-001",
     "an extension schema definition has an invalid pdfaSchema:namespaceURI field"},
    {5, "PDFA1B-XMP-EXTENSION-SCHEMA-PREFIX-001", "an extension schema definition has an invalid pdfaSchema:prefix field"},
    {6, "PDFA1B-XMP-EXTENSION-SCHEMA-PROPERTIES-001", "an extension schema definition has an invalid property sequence"},
    {7, "PDFA1B-XMP-EXTENSION-SCHEMA-VALUE-TYPES-001",
     "an extension schema definition has an invalid value-type sequence"},
    {8, "PDFA1B-XMP-EXTENSION-PROPERTY-NAME-001", "an extension-schema property has an invalid pdfaProperty:name field"},
    {9, "PDFA1B-XMP-EXTENSION-PROPERTY-VALUE-TYPE-001",
     "an extension-schema property has an invalid or undefined value type"},
    {10, "PDFA1B-XMP-EXTENSION-PROPERTY-CATEGORY-001", "an extension-schema property has an invalid category"},
    {11, "PDFA1B-XMP-EXTENSION-PROPERTY-DESCRIPTION-001", "an extension-schema property has an invalid description"},
    {12, "PDFA1B-XMP-EXTENSION-VALUE-TYPE-NAME-001", "an extension-schema value type has an invalid pdfaType:type field"},
    {13, "PDFA1B-XMP-EXTENSION-VALUE-TYPE-NAMESPACE-001", "an extension-schema value type has an invalid namespace URI"},
    {14, "PDFA1B-XMP-EXTENSION-VALUE-TYPE-PREFIX-001", "an extension-schema value type has an invalid prefix field"},
    {15, "PDFA1B-XMP-EXTENSION-VALUE-TYPE-DESCRIPTION-001", "an extension-schema value type has an invalid description"},
    {16, "PDFA1B-XMP-EXTENSION-VALUE-TYPE-FIELDS-001", "an extension-schema value type has an invalid field sequence"},
    {17, "PDFA1B-XMP-EXTENSION-FIELD-NAME-001", "an extension-schema field has an invalid name"},
    {18, "PDFA1B-XMP-EXTENSION-FIELD-VALUE-TYPE-001", "an extension-schema field has an invalid or undefined value type"},
    {19, "PDFA1B-XMP-EXTENSION-FIELD-DESCRIPTION-001", "an extension-schema field has an invalid description"},
};

struct PrefixRow {
    std::uint8_t test;
    Profiles profiles;
    std::string_view rule_id;
    std::string_view message;
};

constexpr PrefixRow kPdfaPrefixRows[] = {
    {4, Profiles::PdfA, "PDFA1B-ID-PART-PREFIX-001",
     "the PDF/A identification part property uses a lexical prefix other than pdfaid"},
    {5, Profiles::PdfA, "PDFA1B-ID-CONFORMANCE-PREFIX-001",
     "the PDF/A identification conformance property uses a lexical prefix other than pdfaid"},
    {6, Profiles::PdfA, "PDFA1B-ID-AMD-PREFIX-001",
     "the PDF/A identification amd property uses a lexical prefix other than pdfaid"},
    {7, Profiles::PdfA23, "PDFA1B-ID-CORR-PREFIX-001",
     "the PDF/A identification corr property uses a lexical prefix other than pdfaid"},
};

constexpr TestRow kPdfuaPrefixRows[] = {
    {3, "PDFUA1-ID-PART-PREFIX-001",
     "the PDF/UA identification part property uses a lexical prefix other than pdfuaid"},
    {4, "PDFUA1-ID-AMD-PREFIX-001",
     "the PDF/UA identification amd property uses a lexical prefix other than pdfuaid"},
    {5, "PDFUA1-ID-CORR-PREFIX-001",
     "the PDF/UA identification corr property uses a lexical prefix other than pdfuaid"},
};

struct InfoTextRow {
    std::string_view key;
    std::vector<std::string> XmpMetadata::*values;
    std::string_view xmp_name;
    std::string_view rule_id;
};

std::string not_equivalent(std::string_view key, const std::string& info_value, std::string_view xmp_name,
                           const std::vector<std::string>& values) {
    return "Info " + std::string(key) + " " + debug_quoted(info_value) + " is not equivalent to " +
           std::string(xmp_name) + " " + debug_list(values);
}

// compare_field for one date key: true when the Info and XMP dates name the same instant.
bool dates_agree(const std::string& info_value, const std::vector<std::string>& values) {
    if (values.size() != 1) return false;
    const auto info_date = ParsedDate::from_pdf(info_value);
    if (!info_date) return false;
    const auto xmp_date = ParsedDate::from_xmp(values.front());
    if (!xmp_date) return false;
    return dates_equivalent(*info_date, *xmp_date);
}

}  // namespace

std::string debug_quoted(std::string_view text) {
    std::string out = "\"";
    for (char32_t c : utf8_to_utf32(text)) {
        switch (c) {
            case U'"': out += "\\\""; continue;
            case U'\\': out += "\\\\"; continue;
            case U'\t': out += "\\t"; continue;
            case U'\r': out += "\\r"; continue;
            case U'\n': out += "\\n"; continue;
            case U'\0': out += "\\0"; continue;
            default: break;
        }
        if (escaped_in_debug_text(c)) {
            char buf[16];
            std::snprintf(buf, sizeof buf, "\\u{%x}", static_cast<unsigned>(c));
            out += buf;
        } else {
            append_utf8(out, c);
        }
    }
    out += "\"";
    return out;
}

std::string debug_list(const std::vector<std::string>& values) {
    std::string out = "[";
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i) out += ", ";
        out += debug_quoted(values[i]);
    }
    out += "]";
    return out;
}

void collect_xmp_failures(const PdfDocument& document, ValidationProfile profile, ValidationFailures& failures,
                          bool stop_at_first) {
    if (!is_pdfa(profile) || !document.xmp) return;
    const XmpMetadata& x = *document.xmp;
    Emitter out(failures, stop_at_first, document.xmp_object);
    if (out.done()) return;
    const bool pdfa23 = is_pdfa23(profile);

    struct Row {
        bool condition;
        std::string_view rule_id;
        std::string message;
    };
    const Row rows[] = {
        {x.packet_header_has_bytes, "PDFA1B-XMP-PACKET-BYTES-001",
         "the XMP packet header contains the forbidden bytes attribute"},
        {x.packet_header_has_encoding, "PDFA1B-XMP-PACKET-ENCODING-001",
         "the XMP packet header contains the forbidden encoding attribute"},
        {pdfa23 && !x.actual_encoding_is_utf8, "PDFA1B-XMP-ENCODING-001", "the XMP package must be encoded as UTF-8"},
        {!x.invalid_predefined_xmp_properties.empty(), "PDFA1B-XMP-PREDEFINED-PROPERTY-001",
         "XMP uses undefined predefined-schema properties: " + join(x.invalid_predefined_xmp_properties)},
        {!x.invalid_predefined_xmp_value_types.empty(), "PDFA1B-XMP-PREDEFINED-VALUE-TYPE-001",
         "XMP predefined-schema properties use incompatible value shapes: " + join(x.invalid_predefined_xmp_value_types)},
        {!x.undefined_extension_xmp_properties.empty(), "PDFA1B-XMP-EXTENSION-PROPERTY-DEFINITION-001",
         "XMP extension properties are absent from the current extension schemas: " +
             join(x.undefined_extension_xmp_properties)},
        {pdfa23 && (!x.invalid_predefined_xmp_properties.empty() || !x.undefined_extension_xmp_properties.empty()),
         "PDFA1B-XMP-PROPERTY-DEFINITION-001",
         "XMP contains a property not defined by a predefined or declared extension schema"},
        {!x.invalid_extension_xmp_value_types.empty(), "PDFA1B-XMP-EXTENSION-PROPERTY-VALUE-SHAPE-001",
         "XMP extension properties use incompatible declared value shapes: " + join(x.invalid_extension_xmp_value_types)},
    };
    for (const auto& row : rows)
        if (row.condition && out.emit(row.rule_id, row.message)) return;
    for (const auto& row : kExtensionTestRows)
        if (holds(x.extension_schema_failed_tests, row.test) && out.emit(row.rule_id, std::string(row.message))) return;
}

void collect_identification_failures(const PdfDocument& document, ValidationProfile profile,
                                     ValidationFailures& failures, bool stop_at_first) {
    if (!is_pdfa(profile)) return;
    Emitter out(failures, stop_at_first, document.xmp_object);
    if (out.done()) return;
    if (document.xmp) {
        for (const auto& row : kPdfaPrefixRows)
            if (applies(row.profiles, profile) && holds(document.xmp->identification_prefix_failed_tests, row.test) &&
                out.emit(row.rule_id, std::string(row.message)))
                return;
    }
    if (!document.xmp || !document.xmp->pdfa_identification_present)
        out.emit("PDFA1B-ID-SCHEMA-001", "XMP does not contain the PDF/A Identification schema");
}

void validate_info_consistency(const PdfDocument& document, ValidationFailures& failures, bool stop_at_first) {
    Emitter out(failures, stop_at_first, document.info_object);
    if (out.done()) return;
    static const std::vector<std::string> kNone;
    const XmpMetadata* x = document.xmp ? &*document.xmp : nullptr;
    const InfoTextRow text_rows[] = {
        {"Title", &XmpMetadata::title_x_default, "dc:title['x-default']", "PDFA1B-INFO-TITLE-001"},
        {"Author", &XmpMetadata::creators, "", "PDFA1B-INFO-AUTHOR-001"},
        {"Subject", &XmpMetadata::description_x_default, "dc:description['x-default']", "PDFA1B-INFO-SUBJECT-001"},
        {"Keywords", &XmpMetadata::keywords, "pdf:Keywords", "PDFA1B-INFO-KEYWORDS-001"},
        {"Creator", &XmpMetadata::creator_tools, "xmp:CreatorTool", "PDFA1B-INFO-CREATOR-001"},
        {"Producer", &XmpMetadata::producers, "pdf:Producer", "PDFA1B-INFO-PRODUCER-001"},
    };
    for (const auto& row : text_rows) {
        const std::string* info = document.info_value(row.key);
        if (!info) continue;
        const std::vector<std::string>& values = x ? x->*row.values : kNone;
        if (row.key == "Author") {
            const bool pass = x && x->creator_container_count == 1 && values.size() == 1 && values.front() == *info;
            if (!pass && out.emit(row.rule_id, "Info Author " + debug_quoted(*info) +
                                                   " does not equal the sole dc:creator entry " +
                                                   (x ? "Some(" + debug_list(values) + ")" : std::string("None"))))
                return;
            continue;
        }
        const bool pass = values.size() == 1 && values.front() == *info;
        if (!pass && out.emit(row.rule_id, not_equivalent(row.key, *info, row.xmp_name, values))) return;
    }
    if (!x) return;
    const std::string basic(xmp_ns::kXmp);
    const InfoTextRow date_rows[] = {
        {"CreationDate", &XmpMetadata::create_dates, "xmp:CreateDate", "PDFA1B-INFO-CREATIONDATE-001"},
        {"ModDate", &XmpMetadata::modify_dates, "xmp:ModifyDate", "PDFA1B-INFO-MODDATE-001"},
    };
    const std::string flagged[] = {"{" + basic + "}CreateDate (date)", "{" + basic + "}ModifyDate (date)"};
    for (std::size_t i = 0; i < 2; ++i) {
        const auto& row = date_rows[i];
        const std::vector<std::string>& values = x->*row.values;
        if (values.empty() || x->invalid_predefined_xmp_value_types.count(flagged[i])) continue;
        const std::string* info = document.info_value(row.key);
        if (!info) continue;
        if (!dates_agree(*info, values) && out.emit(row.rule_id, not_equivalent(row.key, *info, row.xmp_name, values)))
            return;
    }
}

void collect_info_consistency_failures(const PdfDocument& document, ValidationProfile profile,
                                       ValidationFailures& failures, bool stop_at_first) {
    if (!is_pdfa1(profile)) return;
    validate_info_consistency(document, failures, stop_at_first);
}

void collect_pdfua_identification_failures(const PdfDocument& document, ValidationFailures& failures,
                                           bool stop_at_first) {
    Emitter out(failures, stop_at_first, document.xmp_object);
    if (out.done()) return;
    const XmpMetadata* x = document.xmp ? &*document.xmp : nullptr;
    if ((!x || !x->pdfua_identification_present) &&
        out.emit("PDFUA1-ID-SCHEMA-001", "XMP does not contain the PDF/UA Identification schema"))
        return;
    if (!x) {
        out.emit("PDFUA1-ID-PART-001", "XMP has no pdfuaid:part declaration");
        return;
    }
    const bool part_ok = x->pdfua_parts.size() == 1 && xmp_integer_value(x->pdfua_parts.front()) == 1;
    if (!part_ok && out.emit("PDFUA1-ID-PART-001", "XMP declares PDF/UA part values " + debug_list(x->pdfua_parts) +
                                                        ", expected exactly one value 1"))
        return;
    for (const auto& row : kPdfuaPrefixRows)
        if (holds(x->pdfua_identification_prefix_failed_tests, row.test) && out.emit(row.rule_id, std::string(row.message)))
            return;
}

}  // namespace vantle
