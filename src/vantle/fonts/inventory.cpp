// The name tests the inventory and the font checks share.
#include "vantle/fonts/inventory.hpp"

#include <algorithm>
#include <array>

namespace vantle::fonts {

bool is_subset_font_name(std::string_view name) {
    // Needs at least seven characters with '+' at index 6, and all six before it must be capitals:
    // "ABCDEF+Arial" passes, while "ABCDE+Arial" and "abcdef+Arial" fail.
    if (name.size() < 7 || name[6] != '+') return false;
    return std::all_of(name.begin(), name.begin() + 6, [](char c) { return c >= 'A' && c <= 'Z'; });
}

bool is_standard_14_font(std::string_view name) {
    static constexpr std::string_view kStandard14[] = {
        "Times-Roman",     "Times-Bold",     "Times-Italic",  "Times-BoldItalic",     "Helvetica",
        "Helvetica-Bold",  "Helvetica-Oblique", "Helvetica-BoldOblique", "Courier", "Courier-Bold",
        "Courier-Oblique", "Courier-BoldOblique", "Symbol", "ZapfDingbats"};
    // An exact, case-sensitive match against the fourteen names, so a subset-tagged
    // "ABCDEF+Helvetica" does not match.
    return std::find(std::begin(kStandard14), std::end(kStandard14), name) != std::end(kStandard14);
}

bool accepted_type1_program(std::string_view data) {
    // Both headers the Type 1 format allows ("%!PS-AdobeFont-1.0" and "%!FontType1-1.0").
    if (data.size() > 13 && (data.starts_with("%!PS-AdobeFont") || data.starts_with("%!FontType1")) &&
        data.find("eexec") != std::string_view::npos)
        return true;
    // Otherwise the data is taken as PFB. It must start with the 0x80 0x01 segment header, and a
    // 0x80 0x02 segment marker must appear somewhere after it. A text header needs more than 13
    // bytes and "eexec".
    return data.size() >= 2 && static_cast<unsigned char>(data[0]) == 0x80 && data[1] == 0x01 &&
           data.find("\x80\x02") != std::string_view::npos;
}

}  // namespace vantle::fonts
