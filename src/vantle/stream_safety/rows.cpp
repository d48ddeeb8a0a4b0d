/*
 * Declares the stream-safety rule rows and the single group that holds them. Each row pairs a rule
 * id, the profiles it applies to, a conformance category, a finder that reads the
 * `StreamSafetySummary` (and, for the hex-string rules, the content tokenizer's flags) and a
 * message, then a description with its clause references. Finders either turn a summary list or
 * flag into a finding, or build one by hand when the text or count needs more. `kGroups` ties the
 * group to its inspection stage and rows, and the three public functions only forward to it.
 */
#include "vantle/stream_safety/rows.hpp"

#include <algorithm>
#include <optional>
#include <string>

namespace vantle::stream_safety {
namespace {

using In = RowInput;
using R = Row<In>;
using Ctx = RowContext;
using Found = std::optional<Finding>;
namespace P = profiles;
namespace C = clauses;
using Stage = InspectionStage;
constexpr auto kConformance = FailureCategory::Conformance;
using S = StreamSafetySummary;

// One finder for every row backed by a list of object ids: the pointer-to-member picks which
// summary list is read, so adding such a row needs no new function.
template <std::vector<PdfObjectId> S::*List>
Found objects(const In& in, const Ctx&) {
    return objects_finding(in.summary.*List);
}

// The same for rows backed by a single bool of the summary.
template <bool S::*Flag>
Found flag(const In& in, const Ctx&) {
    return finding_if(in.summary.*Flag);
}

// The finding's text names each stream and its external keys. For example, entries for object 12 0
// with F and FFilter, and object 7 0 with FDecodeParms, give "stream object 12 0 contains F,
// FFilter; stream object 7 0 contains FDecodeParms".
Found external_data(const In& in, const Ctx&) {
    const auto& entries = in.summary.external_stream_entries;
    if (entries.empty()) return std::nullopt;
    std::string text;
    for (const StreamFailure& entry : entries) {
        if (!text.empty()) text += "; ";
        text += "stream object " + std::to_string(entry.object_id.object_number) + " " +
                std::to_string(entry.object_id.generation) + " contains ";
        for (std::size_t i = 0; i < entry.keys.size(); ++i) text += (i ? ", " : "") + entry.keys[i];
    }
    // The check count is the number of offending streams. An object id is attached only when
    // exactly one stream is involved, so a finding over several streams names none.
    Finding f{std::nullopt, {text}, entries.size()};
    if (entries.size() == 1) f.object_id = entries.front().object_id;
    return f;
}

Found xref_stream(const In& in, const Ctx&) {
    const auto& ids = in.summary.xref_streams;
    // Either source is enough: the flag can be set with no stream ids recorded, and the finding
    // still fires.
    if (!in.summary.has_xref_stream && ids.empty()) return std::nullopt;
    Finding f;
    if (ids.size() == 1) f.object_id = ids.front();
    // At least one check, so a finding raised by the flag alone, with an empty list, still counts
    // as one.
    f.checks = std::max<std::size_t>(ids.size(), 1);
    return f;
}

constexpr R kStreamSafety[] = {
    check_row<In>("PDFA1B-STREAM-EXTERNAL-DATA-001", P::kAllPdfA, kConformance, external_data, "{}")
        .about("No stream takes its data from an external file: no /F, /FFilter or /FDecodeParms.",
               C::pdfa("6.1.7", "6.1.7.1")),
    check_row<In>("PDFA1B-STREAM-LZW-001", P::kPdfA1, kConformance, objects<&S::lzw_filters>,
                  "a parsed stream declares the forbidden LZWDecode filter")
        .about("No stream uses the LZWDecode filter.", C::pdfa1("6.1.10")),
    check_row<In>("PDFA1B-STREAM-FILTER-001", P::kPdfA23, kConformance, objects<&S::invalid_filters_pdfa2>,
                  "a parsed stream declares a filter that PDF/A-2 and PDF/A-3 do not permit, including LZWDecode")
        .about("Streams use only the standard filters of ISO 32000-1 other than LZWDecode.", C::pdfa23("6.1.7.2")),
    check_row<In>("PDFA1B-SIGNATURE-BYTERANGE-001", P::kPdfA23, kConformance,
                  objects<&S::invalid_signature_byte_ranges>,
                  "a signature /ByteRange does not cover the complete PDF except for its signature contents")
        .about("A signature's /ByteRange covers the whole file except the signature's /Contents.", C::pdfa23("6.4.3")),
    check_row<In>("PDFA1B-SIGNATURE-CERTIFICATE-001", P::kPdfA23, kConformance,
                  objects<&S::invalid_signature_certificates>,
                  "a parsed PKCS#7 signature does not contain a signing certificate")
        .about("A PKCS#7 signature carries the signer's certificate.", C::pdfa23("6.4.3")),
    check_row<In>("PDFA1B-SIGNATURE-SIGNER-COUNT-001", P::kPdfA23, kConformance,
                  objects<&S::invalid_signature_signer_counts>,
                  "a parsed PKCS#7 signature does not contain exactly one signer")
        .about("A PKCS#7 signature has exactly one signer.", C::pdfa23("6.4.3")),
    check_row<In>("PDFA1B-XREF-STREAM-001", P::kPdfA1, kConformance, xref_stream,
                  "the document contains an xref stream")
        .about("The file has no cross-reference streams.", C::pdfa1("6.1.4")),
    check_row<In>("PDFA1B-HEX-STRING-LENGTH-001", P::kAllPdfA, kConformance,
                  [](const In& in, const Ctx&) {
                      // The hex-string rules cover both the raw file syntax (summary flags) and
                      // content streams (tokenizer flags); either one raises the finding.
                      return finding_if(in.summary.has_odd_hex_string || in.content_has_odd_hex_string);
                  },
                  "a hexadecimal string contains an odd number of non-whitespace characters")
        .about("Every hexadecimal string has an even number of digits.", C::pdfa("6.1.6", "6.1.6")),
    check_row<In>("PDFA1B-HEX-STRING-CHARACTERS-001", P::kAllPdfA, kConformance,
                  [](const In& in, const Ctx&) {
                      return finding_if(in.summary.has_non_hex_character || in.content_has_non_hex_character);
                  },
                  "a hexadecimal string contains a non-hexadecimal character")
        .about("Hexadecimal strings hold only hexadecimal digits and white space.", C::pdfa("6.1.6", "6.1.6")),
    check_row<In>("PDFA1B-XREF-SUBSECTION-SPACING-001", P::kPdfA1, kConformance,
                  flag<&S::has_invalid_xref_subsection_spacing>,
                  "an xref subsection header does not separate its numbers with one SPACE character")
        .about("The two numbers of a cross-reference subsection header are separated by a single space.",
               C::pdfa1("6.1.4")),
    check_row<In>("PDFA1B-XREF-EOL-001", P::kAllPdfA, kConformance, flag<&S::has_invalid_xref_eol>,
                  "the xref keyword is not followed by exactly one EOL marker")
        .about("The xref keyword is followed by exactly one end-of-line marker.", C::pdfa("6.1.4", "6.1.4")),
    check_row<In>("PDFA1B-INDIRECT-OBJECT-SYNTAX-001", P::kAllPdfA, kConformance,
                  flag<&S::has_invalid_indirect_object_syntax>,
                  "an indirect object header or endobj keyword has invalid PDF/A-1 spacing")
        .about("Indirect object headers and endobj keywords follow PDF/A's spacing and end-of-line rules.",
               C::pdfa("6.1.8", "6.1.9")),
    check_row<In>("PDFA1B-STREAM-LENGTH-001", P::kAllPdfA, kConformance, objects<&S::invalid_lengths>,
                  "a stream /Length does not match its raw content length")
        .about("A stream's /Length equals the number of bytes between stream and endstream.",
               C::pdfa("6.1.7", "6.1.7.1")),
    check_row<In>("PDFA1B-STREAM-EOL-001", P::kAllPdfA, kConformance, objects<&S::invalid_eol_markers>,
                  "a stream has invalid EOL markers around stream data")
        .about("The stream keyword is followed by an end-of-line marker and endstream preceded by one.",
               C::pdfa("6.1.7", "6.1.7.1")),
};

// The bound is the last enumerator plus one, so each `Group` value indexes its own entry. A group
// added after `StreamSafety` needs this bound raised and an entry of its own.
constexpr RowGroups<In, Group, static_cast<std::size_t>(Group::StreamSafety) + 1> kGroups{{
    {Stage::StreamSafety, kStreamSafety},
}};

}  // namespace

// Runs the rows of the given group against the input and hands their findings to the sink.
void collect(Group group, const RowInput& input, RowSink& sink) { kGroups.collect(group, input, sink); }
GroupDeclaration declaration(Group group) { return kGroups.declaration(group); }
// Appends every row of every group, regardless of profile, for the rule catalogue.
void rule_rows(std::vector<RowRule>& out) { kGroups.rule_rows(out); }

}  // namespace vantle::stream_safety
