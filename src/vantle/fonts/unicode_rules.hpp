// The Unicode mapping rules of the accessible levels: which fonts need no ToUnicode CMap, whether
// the codes a font renders map to valid Unicode, reserved values in ToUnicode CMaps, and text
// mapped to the Private Use Area without /ActualText.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string_view>
#include <utility>

#include "vantle/core/errors.hpp"
#include "vantle/core/limits.hpp"
#include "vantle/core/object_id.hpp"
#include "vantle/encodings/font_encodings.hpp"
#include "vantle/fonts/cmap.hpp"
#include "vantle/fonts/glyphs.hpp"
#include "vantle/fonts/inventory.hpp"
#include "vantle/fonts/summary.hpp"
#include "vantle/fonts/type1_program.hpp"
#include "vantle/pdf/document.hpp"

namespace vantle::fonts {

// What the Unicode checks borrow from the font inspection, so that a stream is decoded, charged to
// the run's total and parsed once whichever check reads it first.
class FontResources {
public:
    virtual ~FontResources() = default;
    // A font-related stream's bytes (decoded, or as stored when its filters fail).
    virtual PdfResult<std::string_view> font_stream_bytes(const pdf::Stream& stream) = 0;
    // The decoder of a Type 0 font's /Encoding entry as found.
    virtual PdfResult<std::shared_ptr<const CmapDecoder>> cmap_decoder(const pdf::Object* encoding) = 0;
    // The facts of an embedded Type 1 program (FontFile).
    virtual PdfResult<const Type1Program*> type1_program(const pdf::Stream& stream) = 0;
    virtual PdfResult<std::optional<CidSystemInfo>> cid_system_info(const pdf::Dictionary& dict) const = 0;
    // A simple font's /Encoding, read once per encoding object.
    virtual PdfResult<const encodings::SimpleFontEncoding*> font_encoding(const pdf::Dictionary& font) = 0;
    // What is worked out once per shared object (/CharSet names and verdicts).
    virtual GlyphMemo& glyph_memo() = 0;
};

struct UnicodeRulesInput {
    const pdf::Document& document;
    const SafetyLimits& limits;
    const FontInventory& inventory;
    FontResources& resources;
};

// Runs the rendered-mapping, value and Private Use Area checks in that order, appending to the
// summary's Unicode lists (and the filtered PDF/A-2/3 mapping list).
PdfResult<Unit> inspect_unicode_rules(const UnicodeRulesInput& input, FontEmbeddingSummary& summary);

// (page, MCID) pairs whose text a structure element replaces by its /ActualText.
using ActualTextCoverage = std::set<std::pair<PdfObjectId, std::int64_t>>;
ActualTextCoverage actual_text_mcid_coverage(const pdf::Document& document, std::size_t max_depth);

}  // namespace vantle::fonts
