// What the stream dictionaries and syntax of streams inspection finds: the lists its rows read.
#pragma once

#include <string>
#include <vector>

#include "vantle/core/object_id.hpp"

namespace vantle::stream_safety {

// A stream whose data lives outside the file: the keys that say so, in the order F, FFilter,
// FDecodeParms.
struct StreamFailure {
    PdfObjectId object_id;
    std::vector<std::string> keys;
};

struct StreamSafetySummary {
    std::vector<StreamFailure> external_stream_entries;
    std::vector<PdfObjectId> lzw_filters;
    std::vector<PdfObjectId> invalid_filters_pdfa2;
    std::vector<PdfObjectId> xref_streams;
    std::vector<PdfObjectId> invalid_lengths;
    std::vector<PdfObjectId> invalid_eol_markers;
    std::vector<PdfObjectId> invalid_signature_byte_ranges;
    std::vector<PdfObjectId> invalid_signature_certificates;
    std::vector<PdfObjectId> invalid_signature_signer_counts;
    // Some cross-reference section of the file is a cross-reference stream.
    bool has_xref_stream = false;
    // The scanner's raw-syntax flags, as the rows report them.
    bool has_odd_hex_string = false;
    bool has_non_hex_character = false;
    bool has_invalid_xref_subsection_spacing = false;
    bool has_invalid_xref_eol = false;
    bool has_invalid_indirect_object_syntax = false;
};

}  // namespace vantle::stream_safety
