// The font inspection's entry point.
#include "vantle/fonts/inspect.hpp"

#include <algorithm>

#include "vantle/fonts/scanner.hpp"

namespace vantle::fonts {

using detail::Scanner;

// The one-argument form hands back only the summary: it passes no inventory, and the default
// argument passes no work.
PdfResult<FontEmbeddingSummary> inspect(const InspectInput& input) { return inspect(input, nullptr); }

PdfResult<FontEmbeddingSummary> inspect(const InspectInput& input, FontInventory* inventory, FontWork* work) {
    Scanner scanner(input.document, input.limits, input.content.decoded_content_bytes);
    // With font details NotApplicable no font is recorded, so the inventory stays empty and only
    // the embedded-CMap scan below runs.
    if (input.font_details != InspectionNeed::NotApplicable) {
        for (const content::FontUse& use : input.content.fonts) {
            VANTLE_CHECK(scanner.record_font(use.key, use.object, use.description, use.rendering_mode));
            scanner.record_shown_text(use);
        }
        // Runs only after every use is recorded, because decoding CIDs and inspecting glyphs read
        // each record's shown text.
        VANTLE_CHECK(scanner.decode_rendered_cids());
        VANTLE_CHECK(inspect_rendered_glyphs(scanner, scanner.inventory, scanner.summary));
    }
    VANTLE_CHECK(scanner.scan_embedded_cmaps());
    if (input.font_details != InspectionNeed::NotApplicable) {
        VANTLE_CHECK(scanner.inspect_unicode());
        scanner.finish();
    }
    if (inventory) *inventory = std::move(scanner.inventory);
    if (work) *work = scanner.work();
    return std::move(scanner.summary);
}

}  // namespace vantle::fonts
