// The colour inspection: the colour spaces the content walk selected (device spaces, ICC-based
// profiles, DeviceN and Separation), and every DeviceN array anywhere in the document.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "vantle/color/icc_header.hpp"
#include "vantle/color/summary.hpp"
#include "vantle/content/summary.hpp"
#include "vantle/core/errors.hpp"
#include "vantle/core/limits.hpp"
#include "vantle/pdf/document.hpp"

namespace vantle::color {

struct InspectInput {
    const pdf::Document& document;
    const content::ContentExecutionSummary& content;
    const SafetyLimits& limits;
};

// Fails with ReferenceDepth, IccDecodeLimit, or a decode limit while comparing tint transforms.
PdfResult<IccBasedSummary> inspect(const InspectInput& input);

// Input-profile conformance of an ICC header.
bool conforms_to_pdfa_1_input_profile(const IccHeader& header);
bool conforms_to_pdfa_2_input_profile(const IccHeader& header);

// Compares the pieces of colour spaces (alternate spaces, tint transforms) for equivalence. Each
// pair of objects is compared once; a stream is decoded at most once, charged to the run's decode total,
// and a stream that cannot be decoded equals nothing.
class Equivalence {
public:
    Equivalence(const pdf::Document& document, const SafetyLimits& limits, std::uint64_t already_decoded = 0);
    PdfResult<bool> equivalent(const pdf::ObjectPtr& a, const pdf::ObjectPtr& b);

private:
    struct Impl;
    std::shared_ptr<Impl> impl_;
};

}  // namespace vantle::color
