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

std::optional<std::string> icc_profile_defect(std::string_view bytes) {
    constexpr std::size_t kHeader = 128;
    if (bytes.size() < kHeader)
        return "is " + std::to_string(bytes.size()) + " bytes long, shorter than the 128-byte profile header";
    std::uint32_t declared = 0;
    for (std::size_t i = 0; i < 4; ++i) declared = (declared << 8) | static_cast<unsigned char>(bytes[i]);
    if (bytes.substr(36, 4) != "acsp") return std::string("lacks the 'acsp' profile file signature");
    // Bytes after the declared end are tolerated (stream padding); a profile cut short is not.
    if (declared < kHeader || declared > bytes.size())
        return "declares a size of " + std::to_string(declared) + " bytes but holds " + std::to_string(bytes.size());
    return std::nullopt;
}

}  // namespace vantle::color
