/*
 * Declares the document-level check rows for PDF/A and PDF/UA profiles. Each row pairs a rule id
 * and a profile set with a predicate over RowInput, a message template whose {} slots take the
 * finding's arguments, and an .about requirement with its clauses. A predicate returns nullopt
 * when the rule holds, or a Finding with a location, message arguments and a count. Rows are
 * gathered into arrays, and kGroups ties each array to the inspection stage whose results it reads
 * and to whether it runs in preflight. Some rule ids appear in several rows with different profile
 * sets, so each part gets its own variant of the check.
 */
#include "vantle/document/rows.hpp"

#include <string>

#include "vantle/metadata/xmp_dates.hpp"
#include "vantle/metadata/xmp_rules.hpp"

namespace vantle::document {
namespace {

using In = RowInput;
using R = Row<In>;
using Ctx = RowContext;
using std::nullopt;
using Found = std::optional<Finding>;
namespace P = profiles;
namespace C = clauses;
using Stage = InspectionStage;
// Shorthands for the failure category each check_row reports under.
constexpr auto kConformance = FailureCategory::Conformance;
constexpr auto kMetadata = FailureCategory::Metadata;

// Picks the more specific object when known and falls back to the second. Rows use this to point
// at a dictionary's own object, or else at the catalog.
std::optional<PdfObjectId> either(std::optional<PdfObjectId> a, std::optional<PdfObjectId> b) { return a ? a : b; }

// All four flags must hold, so a catalog without /Metadata (present false) fails just as a
// non-stream or a wrongly typed stream does.
bool metadata_structure_ok(const CatalogMetadataStream& m) {
    return m.present && m.is_stream && m.type_is_metadata && m.subtype_is_xml;
}

// The identifier that must exist depends on the part and on linearization.
bool trailer_id_present(const In& in, ValidationProfile profile) {
    // PDF/A-1 accepts a trailer ID of any content, taken from the header summary's last trailer or
    // the document's trailer when not linearized. Other profiles need a non-empty ID from one
    // specific trailer.
    const syntax::HeaderSummary& h = in.header;
    if (is_pdfa1(profile)) {
        return h.is_linearized ? h.has_first_linearized_trailer_id
                               : (h.last_trailer_id.has_value() || in.document.trailer_id.has_value());
    }
    // For a linearized file only the first-page trailer's ID counts, and otherwise only the last
    // trailer's. An empty ID array fails even though it is present.
    const auto& id = h.is_linearized ? h.first_linearized_trailer_id : h.last_trailer_id;
    return id.has_value() && !id->empty();
}

// A non-linearized file, or one with no last-trailer ID, never fails this check. A linearized file
// fails when its first-page ID is missing or differs from the last one.
Found linearized_ids_differ(const In& in, const Ctx&) {
    const syntax::HeaderSummary& h = in.header;
    return finding_if(h.is_linearized && h.last_trailer_id &&
                (!h.first_linearized_trailer_id || *h.first_linearized_trailer_id != *h.last_trailer_id));
}

// pdfaid:conformance: the letters each level accepts; PDF/A-1b also takes level a's "A".
Found conformance_finding(const In& in, const Ctx& c) {
    const PdfDocument& d = in.document;
    // Without XMP or a pdfaid identification block the row stays silent.
    if (!d.xmp || !d.xmp->pdfa_identification_present) return nullopt;
    const std::vector<std::string>& values = d.xmp->pdfa_conformances;
    // Upper-cases the profile's level letter: for 'b', 'b' - 'a' + 'A' gives 'B'.
    const char letter = static_cast<char>(conformance_letter(c.profile) - 'a' + 'A');
    bool ok = false;
    // Only a single declared value can pass, so an empty list or a repeated letter such as {"B",
    // "B"} fails.
    if (values.size() == 1) {
        ok = values[0] == std::string(1, letter) || (c.profile == ValidationProfile::PdfA1b && values[0] == "A");
    }
    if (ok) return nullopt;
    // The arguments fill the message's two slots, for example the declared list and "one B".
    return Finding{d.xmp_object, {metadata::debug_list(values), std::string("one ") + letter}, 1};
}

Found mark_info_finding(const In& in, const Ctx&) {
    const structure::DocumentFeatureSummary& f = in.features;
    // Fails unless /MarkInfo is a dictionary whose /Marked is exactly true. An absent or false
    // /Marked fails alike.
    return finding_if(!(f.mark_info_is_dictionary && f.marked == true), either(f.mark_info_object_id, f.catalog_id));
}

// Object-level limit rows read the raw-syntax lists; PDF/A-1 and PDF/A-2/3 differ in some lists.
template <std::vector<PdfObjectId> syntax::ObjectLimitsSummary::*List>
Found object_limit(const In& in, const Ctx&) {
    // objects_finding turns the chosen object-limit list into a finding or nullopt. The member
    // pointer selects which list a row checks.
    return objects_finding(in.object_limits.*List);
}

template <RuleFailures content::ContentExecutionSummary::*List>
const RuleFailures* content_list(const In& in, const Ctx&) {
    // Hands list_row the content walk's failures for the chosen rule, by address and without
    // copying.
    return &(in.content.*List);
}

// PDF/A-2 and -3 apply the real range to content as to objects: the content walk's reals join the
// object-level row, which names an object when every finding is in that one object.
Found real_range_pdfa_2(const In& in, const Ctx&) {
    const auto& objects = in.object_limits.out_of_range_reals_pdfa_2;
    const RuleFailures& content = in.content.out_of_range_reals_pdfa_2;
    // With no content findings this row behaves like the plain object-limit rows.
    if (content.empty()) return objects_finding(objects);
    // `only` keeps an object only while every content finding and every object-level id name that
    // same object. For example, content in 12 and objects {12} keep 12, while objects {12, 15}
    // clear it.
    std::optional<PdfObjectId> only = content.front().object_id;
    for (const RuleFailure& f : content)
        if (f.object_id != only) only.reset();
    for (PdfObjectId id : objects)
        if (id != only) only.reset();
    // The count adds object-level ids to the content walk's failed checks, so one finding reports
    // both sources.
    return Finding{only, {}, objects.size() + failed_check_count(content)};
}

Found real_minimum(const In& in, const Ctx&) {
    const auto& objects = in.object_limits.underflow_reals_pdfa_2;
    const auto& content = in.content.underflow_reals_pdfa_2;
    // An underflowing real exists only when either list is non-empty.
    if (objects.empty() && content.empty()) return nullopt;
    // The location prefers the first object-level id over the first content finding's object.
    return Finding{!objects.empty() ? std::optional(objects.front()) : content.front().object_id, {},
                   objects.size() + failed_check_count(content)};
}

using OL = syntax::ObjectLimitsSummary;
using CS = content::ContentExecutionSummary;

// The rules stated by more than one row.
constexpr Requirement kHeaderRule{"The file begins with a PDF header of the form %PDF-n.m.", C::pdfa("6.1.2", "6.1.2")};
// These requirements are shared by the PDF/A-1 and PDF/A-2/3 variants of a row, so both variants
// present the same rule text and clauses.
constexpr Requirement kIntegerRangeRule{
    "Every integer lies between -2,147,483,648 and 2,147,483,647.",
    C::pdfa("6.1.12", "6.1.13")};
constexpr Requirement kRealRangeRule{
    "Every real number stays within the magnitude the part allows: 32,767 in PDF/A-1, about 3.4e38 from PDF/A-2.",
    C::pdfa("6.1.12", "6.1.13")};
constexpr Requirement kStringLengthRule{
    "Every string is at most 65,535 bytes long in PDF/A-1 and at most 32,767 bytes from PDF/A-2.",
    C::pdfa("6.1.12", "6.1.13")};
constexpr Requirement kNameLengthRule{"Every name is at most 127 bytes long.", C::pdfa("6.1.12", "6.1.13")};

// Applies to every PDF/A profile and fails whenever the document is encrypted.
constexpr R kEncryption[] = {
    check_row<In>("PDFA1B-ENCRYPTION-001", P::kAllPdfA, kConformance,
                  [](const In& in, const Ctx&) { return finding_if(in.document.encrypted); },
                  "PDF/A-1b does not permit encryption")
        .about("The document is not encrypted: its trailer has no /Encrypt entry.", C::pdfa("6.1.3", "6.1.3")),
};

// The two HEADER-001 rows cover different profile sets and read different header flags. The
// binary-comment and post-EOF checks apply to all parts.
constexpr R kHeader[] = {
    check_row<In>("PDFA1B-HEADER-001", P::kPdfA1, kConformance,
                  [](const In& in, const Ctx&) { return finding_if(!in.header.has_valid_header); },
                  "the file must start with a PDF header in the form %PDF-n.m")
        .about(kHeaderRule),
    check_row<In>("PDFA1B-HEADER-001", P::kPdfA23, kConformance,
                  [](const In& in, const Ctx&) { return finding_if(!in.header.has_valid_pdfa23_header); },
                  "the file must start with a PDF header in the form %PDF-n.m")
        .about(kHeaderRule),
    check_row<In>("PDFA1B-HEADER-BINARY-COMMENT-001", P::kAllPdfA, kConformance,
                  [](const In& in, const Ctx&) { return finding_if(!in.header.has_binary_comment); },
                  "the PDF header must be immediately followed by a comment with four bytes above 127")
        .about("The header line is followed by a comment of at least four bytes above 127.", C::pdfa("6.1.2", "6.1.2")),
    check_row<In>("PDFA1B-POST-EOF-DATA-001", P::kAllPdfA, kConformance,
                  [](const In& in, const Ctx&) { return finding_if(in.header.has_post_eof_data); },
                  "data follows the last %%EOF marker")
        .about("Nothing but an end-of-line marker follows the last %%EOF marker.", C::pdfa("6.1.3", "6.1.3")),
};

// The ID rows read only the header summary and the loaded document, so they run in preflight.
constexpr R kTrailerId[] = {
    check_row<In>("PDFA1B-TRAILER-ID-001", P::kAllPdfA, kConformance,
                  [](const In& in, const Ctx& c) { return finding_if(!trailer_id_present(in, c.profile)); },
                  "the applicable document trailer does not contain an ID entry")
        .about("The file trailer, the first page's in a linearized file, has an /ID entry.", C::pdfa("6.1.3", "6.1.3")),
    check_row<In>("PDFA1B-LINEARIZED-TRAILER-ID-001", P::kPdfA1, kConformance, linearized_ids_differ,
                  "the first-page and last trailer ID values differ in a linearized PDF")
        .about("In a linearized file the first-page trailer's /ID equals the last trailer's /ID.", C::pdfa1("6.1.3")),
};

constexpr R kCatalog[] = {
    check_row<In>("PDFA1B-CATALOG-001", P::kAllPdfA, kConformance,
                  [](const In& in, const Ctx&) {
                      // The location is the trailer's /Root reference, since no catalog object may
                      // exist.
                      return finding_if(!in.document.catalog_present, in.document.catalog_reference);
                  },
                  "document trailer does not resolve to a Catalog dictionary")
        .about("The trailer's /Root resolves to the document catalog dictionary.", C::pdfa("6.1.1", "6.1.1")),
};

// Every metadata row points at the XMP object, even when the stream itself is malformed.
constexpr R kMetadataStream[] = {
    check_row<In>("PDFA1B-METADATA-STRUCTURE-001", P::kAllPdfA, kMetadata,
                  [](const In& in, const Ctx&) {
                      return finding_if(!metadata_structure_ok(in.document.catalog_metadata), in.document.xmp_object);
                  },
                  "catalog Metadata must resolve to a stream with /Type /Metadata and /Subtype /XML")
        .about("The catalog /Metadata is a stream with /Type /Metadata and /Subtype /XML.",
               C::pdfa("6.7.2", "6.6.2.1")),
    // ISO 19005-1 6.7.2 forbids a filtered metadata stream; ISO 19005-2 and -3 dropped the
    // restriction, so a compressed packet there is decoded and checked like any other.
    check_row<In>("PDFA1B-METADATA-FILTER-001", P::kPdfA1, kMetadata,
                  [](const In& in, const Ctx&) {
                      const CatalogMetadataStream& m = in.document.catalog_metadata;
                      // Only an actual stream with /Filter fails; a missing or non-stream
                      // /Metadata is left to the structure row.
                      return finding_if(m.is_stream && m.has_filter, in.document.xmp_object);
                  },
                  "the catalog metadata stream dictionary contains a Filter key")
        .about("The catalog metadata stream is not filtered: its dictionary has no /Filter.", C::pdfa1("6.7.2")),
    check_row<In>("PDFA1B-XMP-001", P::kAllPdfA, kMetadata,
                  [](const In& in, const Ctx&) -> Found {
                      // The parser's message becomes the {} argument of the message template.
                      if (!in.document.xmp_parse_error) return nullopt;
                      return Finding{in.document.xmp_object, {*in.document.xmp_parse_error}, 1};
                  },
                  "XMP metadata cannot be parsed: {}")
        .about("The catalog metadata stream holds an XMP packet that can be parsed.", C::pdfa("6.7.9", "6.6.2.1")),
};

constexpr R kDeclaredIdentification[] = {
    check_row<In>("PDFA1B-ID-PART-001", P::kAllPdfA, kMetadata,
                  [](const In& in, const Ctx& c) -> Found {
                      const PdfDocument& d = in.document;
                      // Without XMP or an identification block the part row stays silent.
                      if (!d.xmp || !d.xmp->pdfa_identification_present) return nullopt;
                      const auto& parts = d.xmp->pdfa_parts;
                      const int part = pdfa_part(c.profile);
                      // xmp_integer_value compares the declared text as a number against
                      // pdfa_part, and exactly one value must match.
                      if (parts.size() == 1 && metadata::xmp_integer_value(parts[0]) == part) return nullopt;
                      // The arguments give the declared list and the expected part, as in "{1, 2}"
                      // and "2".
                      return Finding{d.xmp_object, {metadata::debug_list(parts), std::to_string(part)}, 1};
                  },
                  "XMP declares PDF/A part values {}, expected exactly one value {}")
        .about("The XMP declares exactly one pdfaid:part, the part of the profile.", C::pdfa("6.7.11", "6.6.4")),
    check_row<In>("PDFA1B-ID-CONFORMANCE-001", P::kAllPdfA - P::kLevelA, kMetadata, conformance_finding,
                  "XMP declares PDF/A conformance values {}, expected exactly {}")
        .about("The XMP declares exactly one pdfaid:conformance, the letter of the profile's level.",
               C::pdfa("6.7.11", "6.6.4")),
    check_row<In>("PDFA1A-ID-CONFORMANCE-001", P::kLevelA, kMetadata, conformance_finding,
                  "XMP declares PDF/A conformance values {}, expected exactly {}")
        .about("The XMP declares exactly one pdfaid:conformance, the letter of the profile's level.",
               C::pdfa("6.7.11", "6.6.4")),
};

// Level A profiles only. The predicate is shared with the PDF/UA tagging row, which reports under
// its own id.
constexpr R kTaggedDocument[] = {
    check_row<In>("PDFA1A-TAGGED-DOCUMENT-001", P::kLevelA, kConformance, mark_info_finding,
                  "the document catalog MarkInfo dictionary must contain boolean /Marked true")
        .about("The catalog's /MarkInfo dictionary has /Marked true.", C::pdfa("6.8.2.2", "6.7.2.2")),
};

// Embedded files found by the catalog walk and through actions.
constexpr R kEmbeddedFiles[] = {
    list_row<In>("PDFA1B-FILE-SPEC-EMBEDDED-FILE-001", P::kPdfA1,
                 [](const In& in, const Ctx&) { return &in.file_specs_with_embedded_files; })
        .about("No file specification embeds a file with an /EF entry.", C::pdfa1("6.1.11")),
};

// Object-level and content-stream rows share rule ids. Reals from content have a separate row only
// for PDF/A-1, because the PDF/A-2/3 row real_range_pdfa_2 already merges content reals into its
// single finding.
constexpr R kObjectLimits[] = {
    check_row<In>("PDFA1B-INTEGER-RANGE-001", P::kAllPdfA, kConformance, object_limit<&OL::out_of_range_integers>,
                  "an integer is outside the inclusive PDF/A-1 range")
        .about(kIntegerRangeRule),
    check_row<In>("PDFA1B-REAL-RANGE-001", P::kPdfA1, kConformance, object_limit<&OL::out_of_range_reals>,
                  "a real number is outside the inclusive PDF/A range")
        .about(kRealRangeRule),
    check_row<In>("PDFA1B-REAL-RANGE-001", P::kPdfA23, kConformance, real_range_pdfa_2,
                  "a real number is outside the inclusive PDF/A range")
        .about(kRealRangeRule),
    check_row<In>("PDFA1B-STRING-LENGTH-001", P::kPdfA1, kConformance, object_limit<&OL::overlong_strings>,
                  "a string exceeds the PDF/A string-length limit")
        .about(kStringLengthRule),
    check_row<In>("PDFA1B-STRING-LENGTH-001", P::kPdfA23, kConformance, object_limit<&OL::overlong_strings_pdfa_2>,
                  "a string exceeds the PDF/A string-length limit")
        .about(kStringLengthRule),
    check_row<In>("PDFA1B-NAME-LENGTH-001", P::kAllPdfA, kConformance, object_limit<&OL::overlong_names>,
                  "a name exceeds the 127-byte PDF/A-1 limit")
        .about(kNameLengthRule),
    check_row<In>("PDFA1B-ARRAY-LENGTH-001", P::kPdfA1, kConformance, object_limit<&OL::oversized_arrays>,
                  "an array exceeds the 8,191-entry PDF/A-1 limit")
        .about("Every array holds at most 8,191 elements.", C::pdfa1("6.1.12")),
    check_row<In>("PDFA1B-DICTIONARY-LENGTH-001", P::kPdfA1, kConformance, object_limit<&OL::oversized_dictionaries>,
                  "a dictionary exceeds the 4,095-entry PDF/A-1 limit")
        .about("Every dictionary holds at most 4,095 entries.", C::pdfa1("6.1.12")),
    // The same limits for values found inside content streams.
    list_row<In>("PDFA1B-INTEGER-RANGE-001", P::kAllPdfA, content_list<&CS::out_of_range_integers>)
        .about(kIntegerRangeRule),
    list_row<In>("PDFA1B-REAL-RANGE-001", P::kPdfA1, content_list<&CS::out_of_range_reals>)
        .about(kRealRangeRule),
    list_row<In>("PDFA1B-STRING-LENGTH-001", P::kPdfA1, content_list<&CS::overlong_strings>)
        .about(kStringLengthRule),
    list_row<In>("PDFA1B-STRING-LENGTH-001", P::kPdfA23, content_list<&CS::overlong_strings_pdfa_2>)
        .about(kStringLengthRule),
    list_row<In>("PDFA1B-NAME-LENGTH-001", P::kAllPdfA, content_list<&CS::overlong_names>)
        .about(kNameLengthRule),
    check_row<In>("PDFA1B-REAL-MINIMUM-001", P::kPdfA23, kConformance, real_minimum,
                  "a real number is nonzero but closer to zero than the PDF/A-2/3 minimum")
        .about("A nonzero real number is at least about 1.175e-38 in magnitude.", C::pdfa23("6.1.13")),
    check_row<In>("PDFA1B-INDIRECT-OBJECT-COUNT-001", P::kAllPdfA, kConformance,
                  [](const In& in, const Ctx&) { return finding_if(in.object_limits.too_many_indirect_objects); },
                  "the document exceeds the 8,388,607 indirect-object PDF/A-1 limit")
        .about("The file has at most 8,388,607 indirect objects.", C::pdfa("6.1.12", "6.1.13")),
};

// Reuses the PDF/A-2/3 header flag for the %PDF-1.n form the message describes.
constexpr R kPdfUaHeader[] = {
    check_row<In>("PDFUA1-HEADER-001", P::kPdfUa1, kConformance,
                  [](const In& in, const Ctx&) { return finding_if(!in.header.has_valid_pdfa23_header); },
                  "the file header must match %PDF-1.n with n between 0 and 7")
        .about("The file begins with a header %PDF-1.n, n from 0 to 7.", C::pdfua1("6.2")),
};

constexpr R kPdfUaEncryption[] = {
    check_row<In>("PDFUA1-ENCRYPTION-P-001", P::kPdfUa1, kConformance,
                  [](const In& in, const Ctx&) {
                      const PdfDocument& d = in.document;
                      // 512u is 1 << 9, the tenth bit counting from one. An absent /P counts as
                      // unset, so an encrypted file without /P fails, while an unencrypted file
                      // never does.
                      const bool bit10 = d.encryption_permissions && (*d.encryption_permissions & 512u);
                      return finding_if(d.encrypted && !bit10, d.encryption_dictionary_object);
                  },
                  "an encrypted document must contain an encryption-dictionary /P entry with bit 10 set")
        .about("An encrypted document's /P permissions set bit 10, so assistive technology may read its content.",
               C::pdfua1("7.16")),
};

constexpr R kPdfUaMetadata[] = {
    check_row<In>("PDFUA1-METADATA-STRUCTURE-001", P::kPdfUa1, kMetadata,
                  [](const In& in, const Ctx&) {
                      // Same test as the PDF/A structure row, reported under the PDF/UA id and
                      // clause.
                      return finding_if(!metadata_structure_ok(in.document.catalog_metadata), in.document.xmp_object);
                  },
                  "the document catalog Metadata entry must resolve to a stream with /Type /Metadata and /Subtype "
                  "/XML")
        .about("The catalog /Metadata is a stream with /Type /Metadata and /Subtype /XML.", C::pdfua1("7.1")),
    check_row<In>("PDFUA1-METADATA-TITLE-001", P::kPdfUa1, kMetadata,
                  [](const In& in, const Ctx&) {
                      const PdfDocument& d = in.document;
                      // Fails when there is no XMP at all as well as when dc:title is absent.
                      return finding_if(!d.xmp || !d.xmp->dc_title_present, d.xmp_object);
                  },
                  "the catalog Metadata stream must contain a dc:title entry")
        .about("The catalog metadata gives the document's title in dc:title.", C::pdfua1("7.1")),
};

constexpr R kPdfUaViewerPreferences[] = {
    check_row<In>("PDFUA1-VIEWER-PREFERENCES-001", P::kPdfUa1, kConformance,
                  [](const In& in, const Ctx&) {
                      const structure::DocumentFeatureSummary& f = in.features;
                      // Fails unless /ViewerPreferences is a dictionary with /DisplayDocTitle
                      // exactly true. The location falls back to the catalog.
                      return finding_if(!(f.viewer_preferences_is_dictionary && f.display_doc_title == true),
                                  either(f.viewer_preferences_object_id, f.catalog_id));
                  },
                  "the document catalog ViewerPreferences dictionary must contain boolean /DisplayDocTitle true")
        .about("The catalog's /ViewerPreferences has /DisplayDocTitle true.", C::pdfua1("7.1")),
};

constexpr R kPdfUaTagging[] = {
    check_row<In>("PDFUA1-TAGGED-DOCUMENT-001", P::kPdfUa1, kConformance, mark_info_finding,
                  "the document catalog MarkInfo dictionary must contain boolean /Marked true")
        .about("The catalog's /MarkInfo dictionary has /Marked true.", C::pdfua1("7.1")),
    check_row<In>("PDFUA1-SUSPECTS-001", P::kPdfUa1, kConformance,
                  [](const In& in, const Ctx&) {
                      const structure::DocumentFeatureSummary& f = in.features;
                      // Only an explicit true fails; an absent or false /Suspects passes.
                      return finding_if(f.suspects == true, either(f.mark_info_object_id, f.catalog_id));
                  },
                  "the document catalog MarkInfo dictionary must not contain boolean /Suspects true")
        .about("The catalog's /MarkInfo does not set /Suspects true.", C::pdfua1("7.1")),
    check_row<In>("PDFUA1-STRUCT-TREE-ROOT-001", P::kPdfUa1, kConformance,
                  [](const In& in, const Ctx&) {
                      const structure::DocumentFeatureSummary& f = in.features;
                      // Points at the /StructTreeRoot object when one is known, otherwise at the
                      // catalog.
                      return finding_if(!f.struct_tree_root_present,
                                        either(f.struct_tree_root_object_id, f.catalog_id));
                  },
                  "the document catalog must contain a StructTreeRoot entry describing the logical structure "
                  "hierarchy")
        .about("The catalog has a /StructTreeRoot.", C::pdfua1("7.1")),
};

// Each group with the stage after which what it reads is complete. The preflight groups read only
// the prepared document; the embedded-file row waits for the actions walk's file specifications;
// the object limits read the content walk's findings and are collected with the stream rows.
constexpr RowGroups<In, Group, static_cast<std::size_t>(Group::PdfUaTagging) + 1> kGroups{{
    {Stage::DocumentFeatures, kEncryption, Preflight::Yes},
    {Stage::DocumentFeatures, kHeader, Preflight::Yes},
    {Stage::DocumentFeatures, kTrailerId, Preflight::Yes},
    {Stage::DocumentFeatures, kCatalog, Preflight::Yes},
    {Stage::DocumentFeatures, kMetadataStream, Preflight::Yes},
    {Stage::DocumentFeatures, kDeclaredIdentification, Preflight::Yes},
    {Stage::DocumentFeatures, kTaggedDocument},
    {Stage::AfterInteractiveFeatures, kEmbeddedFiles},
    {Stage::StreamSafety, kObjectLimits},
    {Stage::DocumentFeatures, kPdfUaHeader, Preflight::Yes},
    {Stage::DocumentFeatures, kPdfUaEncryption, Preflight::Yes},
    {Stage::DocumentFeatures, kPdfUaMetadata, Preflight::Yes},
    {Stage::DocumentFeatures, kPdfUaViewerPreferences},
    {Stage::DocumentFeatures, kPdfUaTagging},
}};

}  // namespace

// All three entry points forward to kGroups. Its length is Group::PdfUaTagging + 1 and it lists
// fourteen entries, so a new group needs its own entry and a length that still covers it.
void collect(Group group, const RowInput& input, RowSink& sink) { kGroups.collect(group, input, sink); }
GroupDeclaration declaration(Group group) { return kGroups.declaration(group); }
void rule_rows(std::vector<RowRule>& out) { kGroups.rule_rows(out); }

}  // namespace vantle::document
