#include "vantle/color/icc_header.hpp"

namespace vantle::color {

namespace {
// Each byte as the character of the same value, so any signature byte shows as something.
std::string latin1(std::string_view b) {
    std::string s;
    for (unsigned char c : b) {
        if (c < 0x80) {
            s.push_back(static_cast<char>(c));
        } else {
            s.push_back(static_cast<char>(0xC0 | (c >> 6)));
            s.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return s;
}
}  // namespace

std::optional<IccHeader> parse_icc_header(std::string_view bytes) {
    if (bytes.size() < 20) return std::nullopt;
    IccHeader h;
    h.version_major = static_cast<std::uint8_t>(bytes[8]);
    h.version_minor = static_cast<std::uint8_t>(static_cast<unsigned char>(bytes[9]) >> 4);
    h.device_class = latin1(bytes.substr(12, 4));
    h.color_space = latin1(bytes.substr(16, 4));
    return h;
}

}  // namespace vantle::color
