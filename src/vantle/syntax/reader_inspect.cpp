#include "vantle/pdf/document.hpp"
#include "vantle/syntax/raw_scan.hpp"
#include "vantle/syntax/value_limits.hpp"

namespace vantle::syntax {

SyntaxSummary inspect(std::string_view bytes, const RawScanIndex& index, const pdf::Document& document,
                      const SafetyLimits& limits) {
    SyntaxSummary summary = inspect_raw_syntax(bytes, index, limits);
    // The reader also sees objects the byte scan cannot (those inside object streams); its values
    // go through the same limits. Hex-string flags stay byte-level facts.
    std::vector<const pdf::Object*> stack;
    for (const PdfObjectId id : document.object_ids()) {
        const pdf::Object* object = document.object(id);
        if (!object) continue;
        RawValueFindings f;
        collect_reader_value_findings(*object, f, stack);
        f.odd_hex_string = false;
        f.non_hex_character = false;
        record_value_findings(f, id, summary);
    }
    finish_object_limits(summary.object_limits);
    return summary;
}

}  // namespace vantle::syntax
