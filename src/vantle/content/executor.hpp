// The content walk: every page's content streams and everything they reach (form XObjects, image
// masks and alternates, tiling and shading patterns, Type 3 glyph procedures, annotation
// appearance streams), interpreted once per document into a ContentExecutionSummary.
#pragma once

#include <cstdint>
#include <set>
#include <utility>
#include <vector>

#include "vantle/content/decode.hpp"
#include "vantle/content/summary.hpp"
#include "vantle/core/errors.hpp"
#include "vantle/core/limits.hpp"
#include "vantle/core/profile.hpp"
#include "vantle/pdf/document.hpp"
#include "vantle/pdf/resolve.hpp"

namespace vantle::content {

// ((page object id), MCID) pairs whose structure element carries a language.
using TaggedTextLanguage = std::set<std::pair<PdfObjectId, std::int64_t>>;

// Walks every page in order. The summary is the same for every profile (the profile is accepted so
// the driver can call every inspection alike). `cache` is the run's decoded-content cache; pass the
// one the compliance-only pre-check filled so that no stream is decoded or counted twice: the
// bytes of the streams already cached start the running total (`decoded_content_bytes`).
PdfResult<ContentExecutionSummary> execute_content(const pdf::Document& document,
                                                   const std::vector<pdf::PageEntry>& pages,
                                                   const SafetyLimits& limits, ValidationProfile profile,
                                                   const TaggedTextLanguage& tagged_text_language,
                                                   ContentCache& cache);
// As above with a cache of its own.
PdfResult<ContentExecutionSummary> execute_content(const pdf::Document& document,
                                                   const std::vector<pdf::PageEntry>& pages,
                                                   const SafetyLimits& limits, ValidationProfile profile,
                                                   const TaggedTextLanguage& tagged_text_language);

// The shown bytes of a text-showing operation: every string operand, and every string inside an
// array operand at any depth, concatenated in order.
std::string shown_text_bytes(const std::vector<pdf::ObjectPtr>& operands);

}  // namespace vantle::content
