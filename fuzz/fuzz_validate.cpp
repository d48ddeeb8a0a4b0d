// libFuzzer target over the C++ entry points.
//
// The first input byte picks the run: its value modulo 10 is the profile ordinal (0-8), or 9 for
// "no profile", so the document's own XMP declaration decides; bit 7 chooses the compliance-only
// entry point instead of the full report. The remaining bytes are the PDF.
//
// Limits are tighter than the defaults so that one input costs milliseconds and stays far below
// libFuzzer's memory ceiling; a limit that is hit is an ordinary outcome, not a finding.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "vantle/vantle.hpp"

namespace {

vantle::ValidationOptions options_for(std::uint8_t selector) {
    vantle::ValidationOptions options;
    const int code = selector % 10;
    if (code < 9) options.profile = static_cast<vantle::ValidationProfile>(code);
    auto& limits = options.limits;
    limits.max_input_size = 4u << 20;
    limits.max_decoded_stream_size = 1u << 20;
    limits.max_total_decoded_content_size = 8u << 20;
    limits.max_form_invocations = 500;
    limits.max_object_count = 20000;
    limits.max_reference_depth = 64;
    limits.max_xref_revisions = 64;
    limits.max_table_span = 256;
    limits.max_table_grid_rows = 256;
    limits.max_table_grid_columns = 256;
    limits.max_table_grid_cells = 65536;
    limits.max_unicode_cmap_mappings = 65536;
    return options;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::uint8_t selector = data[0];
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    const auto options = options_for(selector);
    if (selector & 0x80) {
        auto result = vantle::is_pdf_compliant_bytes(bytes, options);
        if (!result.ok()) (void)result.error().to_string();
        return 0;
    }
    auto report = vantle::validate_pdf_bytes(bytes, options);
    if (!report.ok()) {
        (void)report.error().to_string();
        return 0;
    }
    // Render the report the way a caller would, so that dangling or malformed data shows.
    (void)report->to_string();
    (void)report->to_json();
    return 0;
}
