/*
 * Turns the raw bytes of an XMP packet into an XmpMetadata record: decode them, parse them as
 * bounded XML, find the first rdf:RDF, check where CDATA appears and whether the RDF grammar
 * holds, then fill the record from property views over the tree. parse_xmp wraps this work so that
 * memory exhaustion and other standard exceptions come back as error strings instead of escaping.
 * The pdfaid and pdfuaid prefix checks look only at the first top-level property of each name.
 */
#include "vantle/metadata/xmp_parser.hpp"

#include <new>

#include "vantle/metadata/xml_reader.hpp"
#include "vantle/metadata/xmp_schemas.hpp"

namespace vantle::metadata {

namespace {

// Error strings from XML parsing, CDATA placement and the RDF grammar all leave through the same
// error side of Result.
Result<XmpMetadata, std::string> parse_xmp_unguarded(std::string_view bytes) {
    auto parsed = parse_bounded_xml(decode_xml(bytes));
    if (!parsed.ok()) return std::move(parsed).error();
    const XmlTree& tree = parsed.value();

    XmpMetadata md;
    // The encoding is a fact of the bytes, whatever the packet holds.
    md.actual_encoding_is_utf8 = actual_encoding_is_utf8(bytes);
    const XmpRoot root = find_xmp_root(tree);
    // Without rdf:RDF the record carries only the encoding flag; the packet header flags are not
    // read even if an xpacket instruction was found.
    if (!root.rdf) return md;
    const std::size_t rdf = *root.rdf;
    // CDATA placement is checked before the grammar, so a packet that fails both reports the CDATA
    // message.
    if (auto failure = validate_cdata_usage(tree, rdf)) return *failure;
    if (auto failure = validate_rdf_package(tree, rdf)) return *failure;

    // top_level keeps the extension-schema container, while properties drops it; the
    // extension-schema and prefix inspections take the former and the value extraction the latter.
    const auto top_level = top_level_properties(tree, rdf);
    const auto properties = xmp_properties(tree, rdf);
    using namespace xmp_ns;

    md.pdfa_parts = property_values(properties, kPdfaId, "part");
    // True when any pdfaid:part value is exactly "2" or "3"; a value such as "2 " or "02" does not
    // count.
    bool pdfa_2_or_3 = false;
    for (const auto& part : md.pdfa_parts) pdfa_2_or_3 = pdfa_2_or_3 || part == "2" || part == "3";

    md.extension_schema_failed_tests = inspect_extension_schemas(top_level);
    md.invalid_predefined_xmp_properties = inspect_predefined_xmp_properties(properties, pdfa_2_or_3);
    md.invalid_predefined_xmp_value_types = inspect_predefined_xmp_value_types(properties, pdfa_2_or_3);
    const auto definitions = extension_schema_property_definitions(top_level);
    md.undefined_extension_xmp_properties =
        inspect_undefined_extension_xmp_properties(properties, definitions, pdfa_2_or_3);
    md.invalid_extension_xmp_value_types = inspect_extension_xmp_value_types(properties, definitions, pdfa_2_or_3);
    md.identification_prefix_failed_tests = inspect_identification_prefixes(top_level);
    md.pdfua_identification_prefix_failed_tests = inspect_pdfua_identification_prefixes(top_level);
    md.lang_alt_without_x_default = lang_alt_without_x_default(properties);

    // Only the first value is kept as the single part; the full list stays in pdfa_parts.
    if (!md.pdfa_parts.empty()) md.pdfa_part = md.pdfa_parts.front();
    md.pdfa_conformances = property_values(properties, kPdfaId, "conformance");
    if (!md.pdfa_conformances.empty()) md.pdfa_conformance = md.pdfa_conformances.front();
    md.pdfa_identification_present = contains_namespace_property(properties, kPdfaId);
    md.pdfua_identification_present = contains_namespace_property(properties, kPdfuaId);
    md.pdfua_parts = property_values(properties, kPdfuaId, "part");

    const auto titles = property_nodes(properties, kDc, "title");
    md.dc_title_present = !titles.empty();
    for (const auto& title : titles)
        if (auto v = localized_text_value(title)) md.title_x_default.push_back(std::move(*v));
    const auto creators = property_nodes(properties, kDc, "creator");
    md.creator_container_count = creators.size();
    // Each creator array's items are appended in order, so two dc:creator elements give one
    // concatenated list.
    for (const auto& creator : creators)
        if (auto values = ordered_array_values(creator))
            md.creators.insert(md.creators.end(), values->begin(), values->end());
    for (const auto& description : property_nodes(properties, kDc, "description"))
        if (auto v = localized_text_value(description)) md.description_x_default.push_back(std::move(*v));
    md.keywords = property_values(properties, kPdf, "Keywords");
    md.creator_tools = property_values(properties, kXmp, "CreatorTool");
    md.producers = property_values(properties, kPdf, "Producer");
    md.create_dates = property_values(properties, kXmp, "CreateDate");
    md.modify_dates = property_values(properties, kXmp, "ModifyDate");
    // The header is the text of the last xpacket instruction seen before rdf:RDF.
    if (root.packet_header) {
        md.packet_header_has_bytes = has_quoted_assignment(*root.packet_header, "bytes");
        md.packet_header_has_encoding = has_quoted_assignment(*root.packet_header, "encoding");
    }
    return md;
}

}  // namespace

// std::bad_alloc must be caught before std::exception, because it derives from it and would
// otherwise get the generic message.
Result<XmpMetadata, std::string> parse_xmp(std::string_view bytes) {
    try {
        return parse_xmp_unguarded(bytes);
    } catch (const std::bad_alloc&) {
        return std::string("out of memory while reading the XMP packet");
    } catch (const std::exception& e) {
        // Nothing here throws by design; a library surprise still ends as a parse error.
        return std::string("XMP packet could not be read: ") + e.what();
    }
}

// Only the first byte, or the second when the first is ASCII, is examined. For example, "<?" gives
// true, "<\0" gives false, 0xEF gives true, 0xFE or 0xFF gives false, and input shorter than two
// bytes gives true.
bool actual_encoding_is_utf8(std::string_view raw) {
    if (raw.size() < 2) return true;
    const unsigned char first = static_cast<unsigned char>(raw[0]);
    if (first == 0x00) return false;
    if (first >= 0x80) return first == 0xEF;
    return raw[1] != '\0';
}

// Returns on the first property that matches the namespace and name, so a later duplicate with a
// wrong prefix is never examined; an empty prefix counts as correct.
bool identification_property_has_wrong_prefix(const std::vector<XmpProperty>& top_level, std::string_view ns,
                                              std::string_view local, std::string_view expected) {
    for (const auto& p : top_level) {
        if (p.ns() != ns || p.local() != local) continue;
        return !p.prefix().empty() && p.prefix() != expected;
    }
    return false;
}

std::set<IdentificationProperty> inspect_identification_prefixes(const std::vector<XmpProperty>& top_level) {
    using I = IdentificationProperty;
    std::set<I> failed;
    // Each entry pairs a pdfaid local name with the code recorded when its prefix is wrong.
    const std::pair<std::string_view, I> tests[] = {
        {"part", I::Part}, {"conformance", I::Conformance}, {"amd", I::Amd}, {"corr", I::Corr}};
    for (const auto& [name, code] : tests)
        if (identification_property_has_wrong_prefix(top_level, xmp_ns::kPdfaId, name, "pdfaid")) failed.insert(code);
    return failed;
}

std::set<IdentificationProperty> inspect_pdfua_identification_prefixes(const std::vector<XmpProperty>& top_level) {
    using I = IdentificationProperty;
    std::set<I> failed;
    // The pdfuaid set has no conformance entry, so a pdfuaid:conformance property is never
    // prefix-checked here.
    const std::pair<std::string_view, I> tests[] = {{"part", I::Part}, {"amd", I::Amd}, {"corr", I::Corr}};
    for (const auto& [name, code] : tests)
        if (identification_property_has_wrong_prefix(top_level, xmp_ns::kPdfuaId, name, "pdfuaid")) failed.insert(code);
    return failed;
}

}  // namespace vantle::metadata
