// The content walk: every page's content streams and everything they reach (form XObjects, image
// masks and alternates, tiling and shading patterns, Type 3 glyph procedures, annotation
// appearance streams), interpreted once per document into a ContentExecutionSummary.
#pragma once

#include <atomic>
#include <cstdint>
#include <set>
#include <utility>
#include <vector>

#include "vantle/content/decode.hpp"
#include "vantle/content/parser.hpp"
#include "vantle/content/summary.hpp"
#include "vantle/core/errors.hpp"
#include "vantle/core/limits.hpp"
#include "vantle/core/profile.hpp"
#include "vantle/pdf/document.hpp"
#include "vantle/pdf/resolve.hpp"

namespace vantle::content {

// Walks every page in order; the summary is the same for every profile. `cache` is the run's decoded-content cache; pass the
// one the compliance-only pre-check filled so that no stream is decoded or counted twice: the
// bytes of the streams already cached start the running total (`decoded_content_bytes`).
PdfResult<ContentExecutionSummary> execute_content(const pdf::Document& document,
                                                   const std::vector<pdf::PageEntry>& pages,
                                                   const SafetyLimits& limits,
                                                   const TaggedTextLanguage& tagged_text_language,
                                                   ContentCache& cache, const std::atomic<bool>* cancel = nullptr);
// As above with a cache of its own.
PdfResult<ContentExecutionSummary> execute_content(const pdf::Document& document,
                                                   const std::vector<pdf::PageEntry>& pages,
                                                   const SafetyLimits& limits,
                                                   const TaggedTextLanguage& tagged_text_language);

// A walk tokenizes a content stream at every execution, so repeating content multiplies work the
// decode limits bound only once. The work of a run is counted in units: one per byte tokenized,
// `kOperationWork` per operation executed and `kOperandWork` per operand it parsed, and for an
// operation that records something (one with a handler), `kRecordWork` and the length of the
// context it keys its records by (and of the font description a `q` copies). Bytes alone would not do: a byte costs very different work
// depending on the operators around it (a pattern painted every 40 bytes costs ten times what
// text does). Weighted so, a unit costs about the same time whatever the content.
//
// Over all executions a run may spend `kContentWorkFactor` units per byte it may decode
// (`max_total_decoded_content_size`) plus one more stream of the largest size: an ordinary
// document walks most of its content once per page at 2 to 4 units a byte, and repeated glyph
// procedures and patterns are reused rather than walked again, so it stays far below; a document
// that repeats megabytes of content thousands of times ends here, within seconds.
inline constexpr std::uint64_t kContentWorkFactor = 3;
inline constexpr std::uint64_t kOperationWork = 16;
inline constexpr std::uint64_t kOperandWork = 4;
inline constexpr std::uint64_t kRecordWork = 64;
std::uint64_t content_work_budget(const SafetyLimits& limits);
// The records of a walk (findings, text runs, colour-space and graphics-state uses) hold one entry
// per distinct use, which repetition does not grow; what distinct uses hold is bounded by half of
// `max_total_decoded_content_size` plus one stream's `max_decoded_stream_size`, so that records
// and decoded content together stay near what the decode limits allow.
inline constexpr std::uint64_t kContentRecordDivisor = 2;
std::uint64_t content_record_budget(const SafetyLimits& limits);

// The error a cancelled walk ends with.
PdfError walk_cancelled();

// The shown bytes of a text-showing operation: every string operand, and every string inside an
// array operand at any depth, concatenated in order.
std::string shown_text_bytes(const std::vector<ContentOperand>& operands);

}  // namespace vantle::content
