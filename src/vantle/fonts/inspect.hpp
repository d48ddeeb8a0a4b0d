// The font inspection: the inventory of the fonts the content walk used (which fonts, under which
// key, with which description, embedded or not), the font-dictionary, embedding and CMap checks,
// and the shared, once-per-run decoding of font programs and CMap streams.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "vantle/content/summary.hpp"
#include "vantle/core/errors.hpp"
#include "vantle/core/inspection_need.hpp"
#include "vantle/core/limits.hpp"
#include "vantle/fonts/summary.hpp"
#include "vantle/pdf/document.hpp"
#include "vantle/pdf/resolve.hpp"

namespace vantle::fonts {

// What the inspection reads: the loaded document, the run's limits, the content walk's summary
// (font uses, decoded content bytes so far) and the plan's font-details need.
struct InspectInput {
    const pdf::Document& document;
    const SafetyLimits& limits;
    const content::ContentExecutionSummary& content;
    InspectionNeed font_details = InspectionNeed::Required;
};

// One font of the inventory (a descendant CIDFont is a font of its own).
struct FontRecord {
    pdf::ResourceKey key;
    pdf::ObjectPtr object;  // as the resources gave it (reference or direct dictionary)
    std::optional<PdfObjectId> object_id;
    std::string description;
    std::string subtype;
    bool embedded = false;
    bool visible = false;  // the first recorded use was not in rendering mode 3
    // What was shown with the font, as the content walk recorded it: the bytes of its visible text
    // runs, and every run (visible or not) with its marked-content context. A descendant CIDFont
    // shows nothing of its own; its Type 0 parent carries the text.
    std::string shown_bytes;  // the distinct visible strings, concatenated in order of first showing
    std::set<std::string> visible_strings;
    std::set<std::uint8_t> unique_shown_bytes;
    std::vector<content::FontTextRun> text_runs;
    // The CIDs of a Type 0 font's shown bytes through its CMap. Only the distinct CIDs are kept:
    // the checks ask which glyphs are used, and the set is bounded whatever the page count.
    enum class Cids : std::uint8_t { NotComputed, Unavailable, Decoded };
    Cids rendered_cids = Cids::NotComputed;
    std::set<std::uint16_t> unique_rendered_cids;
};

struct FontInventory {
    std::map<pdf::ResourceKey, FontRecord> fonts;
};

// What reading the embedded programs and the objects fonts share cost: how often FreeType was
// handed a program to learn whether it accepts it, how many program readings were made (Type 1,
// CFF, sfnt), and how many shared objects the glyph and encoding checks read (/CharSet strings,
// CIDFont widths, /Encoding entries) or compared with a program. All grow with the number of such
// objects, never with the number of fonts using them.
struct FontWork {
    std::size_t reader_opens = 0;
    std::size_t programs_read = 0;
    std::size_t shared_readings = 0;
    bool operator==(const FontWork&) const = default;
};

PdfResult<FontEmbeddingSummary> inspect(const InspectInput& input);
// As `inspect`, also handing back the inventory (for tests and for the later font checks) and
// what reading the programs cost.
PdfResult<FontEmbeddingSummary> inspect(const InspectInput& input, FontInventory* inventory,
                                        FontWork* work = nullptr);

// Subset tag: six capitals and a '+'.
bool is_subset_font_name(std::string_view name);
bool is_standard_14_font(std::string_view name);
// A FontFile (Type 1) program's header: "%!PS-AdobeFont" or "%!FontType1" with "eexec", or a PFB
// segment header.
bool accepted_type1_program(std::string_view data);

}  // namespace vantle::fonts
