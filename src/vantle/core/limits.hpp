// Resource limits of one validation run, and the run's options.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>

#include "vantle/core/profile.hpp"

namespace vantle {

struct SafetyLimits {
    static constexpr std::uint64_t kDefaultMaxInputSize = 268435456;            // 256 MiB
    static constexpr std::uint64_t kDefaultMaxDecodedStreamSize = 33554432;     // 32 MiB
    static constexpr std::uint64_t kDefaultMaxTotalDecodedContentSize = 268435456;
    static constexpr std::uint64_t kDefaultMaxFormInvocations = 10000;
    static constexpr std::uint64_t kDefaultMaxObjectCount = 1000000;
    static constexpr std::uint64_t kDefaultMaxReferenceDepth = 256;
    static constexpr std::uint64_t kDefaultMaxXrefRevisions = 1024;
    static constexpr std::uint64_t kDefaultMaxTableSpan = 1024;
    static constexpr std::uint64_t kDefaultMaxTableGridRows = 1024;
    static constexpr std::uint64_t kDefaultMaxTableGridColumns = 1024;
    static constexpr std::uint64_t kDefaultMaxTableGridCells = 1000000;
    static constexpr std::uint64_t kDefaultMaxUnicodeCmapMappings = 1000000;

    std::uint64_t max_input_size = kDefaultMaxInputSize;
    std::size_t max_decoded_stream_size = kDefaultMaxDecodedStreamSize;
    std::size_t max_total_decoded_content_size = kDefaultMaxTotalDecodedContentSize;
    std::size_t max_form_invocations = kDefaultMaxFormInvocations;
    std::size_t max_object_count = kDefaultMaxObjectCount;
    std::size_t max_reference_depth = kDefaultMaxReferenceDepth;
    std::size_t max_xref_revisions = kDefaultMaxXrefRevisions;
    std::size_t max_table_span = kDefaultMaxTableSpan;
    std::size_t max_table_grid_rows = kDefaultMaxTableGridRows;
    std::size_t max_table_grid_columns = kDefaultMaxTableGridColumns;
    std::size_t max_table_grid_cells = kDefaultMaxTableGridCells;
    std::size_t max_unicode_cmap_mappings = kDefaultMaxUnicodeCmapMappings;

    static SafetyLimits unlimited();
};

struct ValidationOptions {
    std::optional<ValidationProfile> profile;  // absent: the document's own declaration decides
    SafetyLimits limits;
    // Optional: once the pointee is true, the run ends at its next check with PdfError::cancelled().
    // The Python binding sets it when a signal handler raised while the run worked.
    const std::atomic<bool>* cancel = nullptr;
};

// Whether the caller asked the run to stop. Checked between reads, stages and pages: cheap enough
// for any loop whose single step may take long.
inline bool cancel_requested(const ValidationOptions& options) {
    return options.cancel != nullptr && options.cancel->load(std::memory_order_relaxed);
}

struct ComplianceResult {
    bool is_compliant = false;
    ValidationProfile profile = ValidationProfile::PdfA1b;
};

}  // namespace vantle
