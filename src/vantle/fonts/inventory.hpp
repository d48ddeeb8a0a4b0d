// The inventory of the fonts a document's content used: one record per font (a descendant
// CIDFont is a font of its own) with what was shown with it, and what reading their programs cost.
// The font inspection fills it; the glyph and Unicode checks read it.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "vantle/content/summary.hpp"
#include "vantle/core/object_id.hpp"
#include "vantle/pdf/resolve.hpp"

namespace vantle::fonts {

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

// Subset tag: six capitals and a '+'.
bool is_subset_font_name(std::string_view name);
bool is_standard_14_font(std::string_view name);
// A FontFile (Type 1) program's header: "%!PS-AdobeFont" or "%!FontType1" with "eexec", or a PFB
// segment header.
bool accepted_type1_program(std::string_view data);

}  // namespace vantle::fonts
