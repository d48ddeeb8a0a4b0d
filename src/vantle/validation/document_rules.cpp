/*
 * Each function checks one document-wide requirement against summaries built earlier (PdfDocument,
 * syntax::HeaderSummary, DocumentFeatureSummary, InspectionSummary) and appends what it finds to
 * the shared ValidationFailures. The profile argument picks between the PDF/A-1 form of a rule and
 * the form for later parts, through is_pdfa1, pdfa_part and conformance_letter. Rule ids here keep
 * PDFA1B-/PDFA1A- prefixes whatever the profile; remap_local_rule_id in the driver rewrites them
 * for the report. A failure points at the offending object when its id is known, falls back to the
 * catalog where either() is used, and otherwise carries no object.
 */
#include "vantle/validation/document_rules.hpp"

#include "vantle/metadata/xmp_dates.hpp"
#include "vantle/metadata/xmp_rules.hpp"
#include "vantle/validation/inspections.hpp"

namespace vantle {

namespace {

constexpr auto kConformance = FailureCategory::Conformance;
constexpr auto kMetadata = FailureCategory::Metadata;

// Returns the first id when present, else the second, so a failure names the specific dictionary
// when it is an indirect object and the catalog otherwise.
std::optional<PdfObjectId> either(std::optional<PdfObjectId> a, std::optional<PdfObjectId> b) { return a ? a : b; }

}  // namespace

void validate_encryption(const PdfDocument& document, ValidationFailures& failures) {
    if (document.encrypted) {
        failures.push(failure("PDFA1B-ENCRYPTION-001", "PDF/A-1b does not permit encryption", std::nullopt, kConformance));
    }
}

void validate_header(ValidationProfile profile, const syntax::HeaderSummary& header, ValidationFailures& failures) {
    // PDF/A-1 is judged by has_valid_header; every other profile by the separate
    // has_valid_pdfa23_header flag from the raw scan.
    const bool valid = is_pdfa1(profile) ? header.has_valid_header : header.has_valid_pdfa23_header;
    if (!valid) {
        failures.push(failure("PDFA1B-HEADER-001", "the file must start with a PDF header in the form %PDF-n.m",
                              std::nullopt, kConformance));
    }
    if (!header.has_binary_comment) {
        failures.push(failure("PDFA1B-HEADER-BINARY-COMMENT-001",
                              "the PDF header must be immediately followed by a comment with four bytes above 127",
                              std::nullopt, kConformance));
    }
    if (header.has_post_eof_data) {
        failures.push(failure("PDFA1B-POST-EOF-DATA-001", "data follows the last %%EOF marker", std::nullopt,
                              kConformance));
    }
}

void validate_trailer_id(ValidationProfile profile, const PdfDocument& document, const syntax::HeaderSummary& header,
                         ValidationFailures& failures) {
    // Assigned on both branches below before it is read.
    bool ok;
    // PDF/A-1: a linearized file needs its first-page trailer ID; otherwise an ID in the last
    // scanned trailer or in the parsed document trailer is enough.
    if (is_pdfa1(profile)) {
        ok = header.is_linearized ? header.has_first_linearized_trailer_id
                                  : (header.last_trailer_id.has_value() || document.trailer_id.has_value());
    } else {
        // Later parts take the first linearized trailer or the last trailer and also reject an ID
        // that is present but empty.
        const auto& id = header.is_linearized ? header.first_linearized_trailer_id : header.last_trailer_id;
        ok = id.has_value() && !id->empty();
    }
    if (!ok) {
        failures.push(failure("PDFA1B-TRAILER-ID-001", "the applicable document trailer does not contain an ID entry",
                              std::nullopt, kConformance));
    }
    // PDF/A-1 linearized files with a last-trailer ID also fail when the first ID is missing or
    // differs; a missing first ID then raises both this and TRAILER-ID-001.
    if (is_pdfa1(profile) && header.is_linearized && header.last_trailer_id &&
        (!header.first_linearized_trailer_id || *header.first_linearized_trailer_id != *header.last_trailer_id)) {
        failures.push(failure("PDFA1B-LINEARIZED-TRAILER-ID-001",
                              "the first-page and last trailer ID values differ in a linearized PDF", std::nullopt,
                              kConformance));
    }
}

void validate_catalog(const PdfDocument& document, ValidationFailures& failures) {
    if (!document.catalog_present) {
        failures.push(failure("PDFA1B-CATALOG-001", "document trailer does not resolve to a Catalog dictionary",
                              document.catalog_reference, kConformance));
    }
}

namespace {
// All four flags must hold; the PDF/A and PDF/UA metadata rules share this test.
bool metadata_structure_ok(const CatalogMetadataStream& m) {
    return m.present && m.is_stream && m.type_is_metadata && m.subtype_is_xml;
}
}  // namespace

void validate_metadata_stream(const PdfDocument& document, ValidationFailures& failures) {
    const auto& m = document.catalog_metadata;
    if (!metadata_structure_ok(m)) {
        failures.push(failure("PDFA1B-METADATA-STRUCTURE-001",
                              "catalog Metadata must resolve to a stream with /Type /Metadata and /Subtype /XML",
                              document.xmp_object, kMetadata));
    }
    // Filter is only checked when the object is a stream, so a non-stream Metadata entry reports
    // the structure failure alone.
    if (m.is_stream && m.has_filter) {
        failures.push(failure("PDFA1B-METADATA-FILTER-001",
                              "the catalog metadata stream dictionary contains a Filter key", document.xmp_object,
                              kMetadata));
    }
    // The parser's message is appended so the report says why the XMP was rejected.
    if (document.xmp_parse_error) {
        failures.push(failure("PDFA1B-XMP-001", "XMP metadata cannot be parsed: " + *document.xmp_parse_error,
                              document.xmp_object, kMetadata));
    }
}

void validate_declared_identification(ValidationProfile profile, const PdfDocument& document,
                                      ValidationFailures& failures) {
    // Without XMP or without a PDF/A identification block this function adds nothing.
    if (!document.xmp || !document.xmp->pdfa_identification_present) return;
    const XmpMetadata& xmp = *document.xmp;
    const int part = pdfa_part(profile);
    // Exactly one part value is required; two values that both equal the part still fail, and a
    // single value fails unless xmp_integer_value gives the profile's part number.
    const bool part_ok = xmp.pdfa_parts.size() == 1 && xmp_integer_value(xmp.pdfa_parts[0]) == part;
    if (!part_ok) {
        failures.push(failure("PDFA1B-ID-PART-001",
                              "XMP declares PDF/A part values " + debug_list(xmp.pdfa_parts) +
                                  ", expected exactly one value " + std::to_string(part),
                              document.xmp_object, kMetadata));
    }
    std::string rule = "PDFA1B-ID-CONFORMANCE-001";
    std::string expected_text;
    std::vector<std::string> accepted;
    // Only letter 'a' changes the rule id. For PDF/A-1 with letter 'b', "A" is also accepted,
    // although the message says "one B".
    switch (conformance_letter(profile)) {
        case 'a':
            rule = "PDFA1A-ID-CONFORMANCE-001";
            accepted = {"A"};
            expected_text = "one A";
            break;
        case 'u':
            accepted = {"U"};
            expected_text = "one U";
            break;
        default:
            accepted = is_pdfa1(profile) ? std::vector<std::string>{"A", "B"} : std::vector<std::string>{"B"};
            expected_text = "one B";
    }
    bool conformance_ok = false;
    // Exactly one conformance value, compared case-sensitively, so "b" matches neither "B" nor
    // "A".
    if (xmp.pdfa_conformances.size() == 1) {
        for (const auto& a : accepted) conformance_ok |= xmp.pdfa_conformances[0] == a;
    }
    if (!conformance_ok) {
        failures.push(failure(rule,
                              "XMP declares PDF/A conformance values " + debug_list(xmp.pdfa_conformances) +
                                  ", expected exactly " + expected_text,
                              document.xmp_object, kMetadata));
    }
}

void validate_mark_info(const DocumentFeatureSummary& f, ValidationFailures& failures, std::string_view rule_id) {
    // Passes only when MarkInfo is a dictionary and Marked compares equal to true; any other
    // outcome fails.
    if (f.mark_info_is_dictionary && f.marked == true) return;
    failures.push(failure(std::string(rule_id),
                          "the document catalog MarkInfo dictionary must contain boolean /Marked true",
                          either(f.mark_info_object_id, f.catalog_id), kConformance));
}

void validate_suspects(const DocumentFeatureSummary& f, ValidationFailures& failures) {
    // Reports only when Suspects compares equal to true; an absent Suspects entry passes.
    if (f.suspects == true) {
        failures.push(failure("PDFUA1-SUSPECTS-001",
                              "the document catalog MarkInfo dictionary must not contain boolean /Suspects true",
                              either(f.mark_info_object_id, f.catalog_id), kConformance));
    }
}

void validate_struct_tree_root_presence(const DocumentFeatureSummary& f, ValidationFailures& failures) {
    if (!f.struct_tree_root_present) {
        failures.push(failure(
            "PDFUA1-STRUCT-TREE-ROOT-001",
            "the document catalog must contain a StructTreeRoot entry describing the logical structure hierarchy",
            either(f.struct_tree_root_object_id, f.catalog_id), kConformance));
    }
}

void validate_pdfa1_embedded_files(ValidationProfile profile, const RuleFailures& from_features,
                                   const RuleFailures& from_actions, ValidationFailures& failures) {
    if (!is_pdfa1(profile)) return;
    // The two lists are joined so aggregate_failures sees them as one set under a single rule id.
    RuleFailures all = from_features;
    all.insert(all.end(), from_actions.begin(), from_actions.end());
    failures.aggregate_failures(all, "PDFA1B-FILE-SPEC-EMBEDDED-FILE-001");
}

void validate_object_limits(ValidationProfile profile, const InspectionSummary& inspections,
                            ValidationFailures& failures) {
    const auto& limits = inspections.object_limits;
    const bool a1 = is_pdfa1(profile);
    // One row per limit; a null list switches the row off for the profile, which is how the array
    // and dictionary limits apply to PDF/A-1 only.
    struct Row {
        const char* rule;
        const std::vector<PdfObjectId>* list;
        const char* message;
    };
    const Row rows[] = {
        {"PDFA1B-INTEGER-RANGE-001", &limits.out_of_range_integers, "an integer is outside the inclusive PDF/A-1 range"},
        {"PDFA1B-REAL-RANGE-001", a1 ? &limits.out_of_range_reals : &limits.out_of_range_reals_pdfa_2,
         "a real number is outside the inclusive PDF/A range"},
        {"PDFA1B-STRING-LENGTH-001", a1 ? &limits.overlong_strings : &limits.overlong_strings_pdfa_2,
         "a string exceeds the PDF/A string-length limit"},
        {"PDFA1B-NAME-LENGTH-001", &limits.overlong_names, "a name exceeds the 127-byte PDF/A-1 limit"},
        {"PDFA1B-ARRAY-LENGTH-001", a1 ? &limits.oversized_arrays : nullptr,
         "an array exceeds the 8,191-entry PDF/A-1 limit"},
        {"PDFA1B-DICTIONARY-LENGTH-001", a1 ? &limits.oversized_dictionaries : nullptr,
         "a dictionary exceeds the 4,095-entry PDF/A-1 limit"},
    };
    for (const Row& row : rows) {
        // One failure per non-empty row, with an object id only when there is exactly one
        // offender: three out-of-range integers give one failure with no id and add_checks(3).
        if (!row.list || row.list->empty()) continue;
        std::optional<PdfObjectId> id;
        if (row.list->size() == 1) id = row.list->front();
        failures.entries.push_back(failure(row.rule, row.message, id, kConformance));
        failures.add_checks(row.list->size());
    }
    // The same limits for values found inside content streams.
    const auto& content = inspections.content;
    // For content streams, reals are checked only under PDF/A-1 and strings use the list matching
    // the profile.
    failures.aggregate_failures(content.out_of_range_integers, "PDFA1B-INTEGER-RANGE-001");
    if (a1) {
        failures.aggregate_failures(content.out_of_range_reals, "PDFA1B-REAL-RANGE-001");
        failures.aggregate_failures(content.overlong_strings, "PDFA1B-STRING-LENGTH-001");
    } else {
        failures.aggregate_failures(content.overlong_strings_pdfa_2, "PDFA1B-STRING-LENGTH-001");
    }
    failures.aggregate_failures(content.overlong_names, "PDFA1B-NAME-LENGTH-001");
    // The underflow minimum applies only outside PDF/A-1; both lists produce a single failure,
    // whose id is the first object-level entry or else the first content entry's object_id.
    if (!a1 && (!limits.underflow_reals_pdfa_2.empty() || !content.underflow_reals_pdfa_2.empty())) {
        std::optional<PdfObjectId> id = !limits.underflow_reals_pdfa_2.empty()
                                            ? std::optional(limits.underflow_reals_pdfa_2.front())
                                            : content.underflow_reals_pdfa_2.front().object_id;
        failures.entries.push_back(failure("PDFA1B-REAL-MINIMUM-001",
                                           "a real number is nonzero but closer to zero than the PDF/A-2/3 minimum",
                                           id, kConformance));
        // The failed-check count is the sum of both lists, e.g. 2 object-level plus 3 content
        // entries add 5.
        failures.add_checks(limits.underflow_reals_pdfa_2.size() + content.underflow_reals_pdfa_2.size());
    }
    if (limits.too_many_indirect_objects) {
        failures.push(failure("PDFA1B-INDIRECT-OBJECT-COUNT-001",
                              "the document exceeds the 8,388,607 indirect-object PDF/A-1 limit", std::nullopt,
                              kConformance));
    }
}

void validate_pdfua_header(const syntax::HeaderSummary& header, ValidationFailures& failures) {
    if (!header.has_valid_pdfa23_header) {
        failures.push(failure("PDFUA1-HEADER-001", "the file header must match %PDF-1.n with n between 0 and 7",
                              std::nullopt, kConformance));
    }
}

void validate_pdfua_encryption(const PdfDocument& document, ValidationFailures& failures) {
    if (!document.encrypted) return;
    // Bit 10 of /P, counted from 1, is value 512; a missing /P entry fails like a clear bit.
    if (document.encryption_permissions && (*document.encryption_permissions & 512u)) return;
    failures.push(failure("PDFUA1-ENCRYPTION-P-001",
                          "an encrypted document must contain an encryption-dictionary /P entry with bit 10 set",
                          document.encryption_dictionary_object, kConformance));
}

void validate_pdfua_metadata(const PdfDocument& document, ValidationFailures& failures) {
    if (!metadata_structure_ok(document.catalog_metadata)) {
        failures.push(failure(
            "PDFUA1-METADATA-STRUCTURE-001",
            "the document catalog Metadata entry must resolve to a stream with /Type /Metadata and /Subtype /XML",
            document.xmp_object, kMetadata));
    }
    // A missing or unparsed XMP counts as a missing dc:title.
    if (!document.xmp || !document.xmp->dc_title_present) {
        failures.push(failure("PDFUA1-METADATA-TITLE-001", "the catalog Metadata stream must contain a dc:title entry",
                              document.xmp_object, kMetadata));
    }
}

void validate_pdfua_viewer_preferences(const DocumentFeatureSummary& f, ValidationFailures& failures) {
    // Passes only when ViewerPreferences is a dictionary and DisplayDocTitle compares equal to
    // true.
    if (f.viewer_preferences_is_dictionary && f.display_doc_title == true) return;
    failures.push(failure("PDFUA1-VIEWER-PREFERENCES-001",
                          "the document catalog ViewerPreferences dictionary must contain boolean /DisplayDocTitle true",
                          either(f.viewer_preferences_object_id, f.catalog_id), kConformance));
}

}  // namespace vantle
