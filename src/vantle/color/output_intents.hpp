// What loading records of the catalog's /OutputIntents, for the output-intent rows and the report.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "vantle/color/icc_header.hpp"
#include "vantle/core/object_id.hpp"

namespace vantle::color {

struct OutputIntentSummary {
    std::optional<PdfObjectId> object_id;
    bool is_dictionary_based = false;
    bool subtype_present = false;
    std::optional<std::string> subtype;
    bool dest_output_profile_present = false;
    bool dest_output_profile_ref_present = false;
    std::optional<PdfObjectId> dest_output_profile_id;
    bool dest_output_profile_is_stream = false;
    std::optional<IccHeader> dest_output_profile_header;
    std::optional<std::string> dest_output_profile_defect;  // why the header is no ICC profile's
    std::optional<std::string> dest_output_profile_decode_error;
};

struct OutputIntentsSummary {
    bool present = false;
    bool is_array = false;
    std::vector<OutputIntentSummary> entries;
};

}  // namespace vantle::color
