#include "vantle/xobjects/jpeg2000.hpp"

#include <algorithm>

namespace vantle::xobjects {

namespace {

std::uint32_t be16(std::string_view b, std::size_t at) {
    return (std::uint32_t{static_cast<unsigned char>(b[at])} << 8) | static_cast<unsigned char>(b[at + 1]);
}

std::uint32_t be32(std::string_view b, std::size_t at) { return (be16(b, at) << 16) | be16(b, at + 2); }

std::uint32_t depth(unsigned char stored) { return (stored & 127u) + 1; }

// Offsets within the SIZ segment, counted from its marker (ISO 15444-1 A.5.1): the marker (2),
// Lsiz (2), Rsiz (2), eight 32-bit sizes and offsets, then Csiz and three bytes per component.
constexpr std::size_t kSizCsiz = 38;
constexpr std::size_t kSizFirstComponent = 40;

void image_header(std::string_view content, Jpeg2000Facts& facts) {
    if (content.size() < 11) return;
    // The channel count of the image header is the image's own; a codestream read later does not
    // replace it.
    facts.channels = be16(content, 8);
    facts.bit_depths.push_back(depth(static_cast<unsigned char>(content[10])));
}

void color_specification(std::string_view content, Jpeg2000Facts& facts) {
    if (content.size() < 3) return;
    const auto method = static_cast<std::uint8_t>(content[0]);
    facts.color_methods.push_back(method);
    if (content[2] == 1) ++facts.approx_one_specs;
    if (content.size() >= 7 && method == 1) facts.enumerated_space = be32(content, 3);
}

enum class Level : std::uint8_t { Top, InsideHeader };

// One box sequence. Only the top level descends, and only into jp2h, so the walk is at most two
// levels deep whatever the file nests.
void walk_boxes(std::string_view bytes, Level level, Jpeg2000Facts& facts) {
    std::size_t at = 0;
    while (bytes.size() - at >= 8) {
        const std::size_t left = bytes.size() - at;
        // ISO 15444-1 I.4: a length of 1 is followed by the 64-bit length (XLBox), and a length
        // of 0 makes the box run to the end of the data; both are ordinary box forms.
        std::uint64_t length = be32(bytes, at);
        std::size_t header = 8;
        if (length == 1) {
            if (left < 16) return;
            length = (std::uint64_t{be32(bytes, at + 8)} << 32) | be32(bytes, at + 12);
            header = 16;
        } else if (length == 0) {
            length = left;
        }
        if (length < header || length > left) return;
        const std::string_view type = bytes.substr(at + 4, 4);
        const std::string_view content = bytes.substr(at + header, static_cast<std::size_t>(length) - header);
        if (type == "ihdr")
            image_header(content, facts);
        else if (type == "colr")
            color_specification(content, facts);
        else if (level == Level::Top && type == "jp2h")
            walk_boxes(content, Level::InsideHeader, facts);
        else if (level == Level::Top && type == "jp2c")
            parse_codestream(content, facts);
        at += length;
    }
}

}  // namespace

void parse_codestream(std::string_view bytes, Jpeg2000Facts& facts) {
    std::size_t marker = std::string_view::npos;
    for (std::size_t i = 0; i + 1 < bytes.size(); ++i) {
        if (static_cast<unsigned char>(bytes[i]) == 0xFF && static_cast<unsigned char>(bytes[i + 1]) == 0x51) {
            marker = i;
            break;
        }
    }
    if (marker == std::string_view::npos || bytes.size() - marker < 4) return;
    const std::size_t length = be16(bytes, marker + 2);  // Lsiz: the segment after the marker
    if (length > bytes.size() - marker - 2 || length < 2 || length - 2 < 36) return;
    const std::string_view segment = bytes.substr(marker, 2 + length);
    const std::uint32_t components = be16(segment, kSizCsiz);
    if (kSizFirstComponent + 3 * std::size_t{components} > segment.size()) return;
    if (!facts.channels) facts.channels = components;
    for (std::uint32_t i = 0; i < components; ++i)
        facts.bit_depths.push_back(depth(static_cast<unsigned char>(segment[kSizFirstComponent + 3 * i])));
}

void parse_jp2_boxes(std::string_view bytes, Jpeg2000Facts& facts) { walk_boxes(bytes, Level::Top, facts); }

Jpeg2000Facts jpeg2000_facts(std::string_view bytes) {
    Jpeg2000Facts facts;
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF && static_cast<unsigned char>(bytes[1]) == 0x4F)
        parse_codestream(bytes, facts);
    else
        parse_jp2_boxes(bytes, facts);
    return facts;
}

Jpeg2000Verdict judge(const Jpeg2000Facts& facts) {
    Jpeg2000Verdict v;
    if (facts.channels && *facts.channels != 1 && *facts.channels != 3 && *facts.channels != 4)
        v.bad_channels = facts.channels;
    v.bad_color_specs = facts.color_methods.size() >= 2 && facts.approx_one_specs != 1;
    v.bad_color_method = std::any_of(facts.color_methods.begin(), facts.color_methods.end(),
                                     [](std::uint8_t m) { return m < 1 || m > 3; });
    v.cie_jab = facts.enumerated_space == 19u;
    const auto& d = facts.bit_depths;
    v.bad_bit_depth = std::any_of(d.begin(), d.end(), [](std::uint32_t x) { return x < 1 || x > 38; }) ||
                      std::adjacent_find(d.begin(), d.end(), std::not_equal_to<>()) != d.end();
    return v;
}

}  // namespace vantle::xobjects
