// Just enough of a JPEG 2000 file to judge it for archiving: the channel count, the colour
// specifications and the component bit depths, from the JP2 boxes or the codestream header.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace vantle::xobjects {

struct Jpeg2000Facts {
    std::optional<std::uint32_t> channels;
    std::vector<std::uint8_t> color_methods;       // one per colour specification box
    std::uint32_t approx_one_specs = 0;             // colour specifications with APPROX = 1
    std::optional<std::uint32_t> enumerated_space;  // the last enumerated colour space seen
    std::vector<std::uint32_t> bit_depths;
};

// The SIZ segment of a codestream: the channel count (Csiz) and one bit depth per component.
// Nothing is taken from a segment that is cut short.
void parse_codestream(std::string_view bytes, Jpeg2000Facts& facts);

// A JP2 box sequence. Boxes are walked one after another, never recursively: the content of a
// jp2h box is walked one level deep, and a jp2c box is read as a codestream. Extended and
// to-end lengths are not read; the walk stops there, or at a box that runs past the data.
void parse_jp2_boxes(std::string_view bytes, Jpeg2000Facts& facts);

// A bare codestream (it begins with the SOC marker FF 4F) or a JP2 file.
Jpeg2000Facts jpeg2000_facts(std::string_view bytes);

// What the rules find in the facts; each is a message when the rule fails.
struct Jpeg2000Verdict {
    std::optional<std::uint32_t> bad_channels;
    bool bad_color_specs = false;
    bool bad_color_method = false;
    bool cie_jab = false;
    bool bad_bit_depth = false;
};
Jpeg2000Verdict judge(const Jpeg2000Facts& facts);

}  // namespace vantle::xobjects
