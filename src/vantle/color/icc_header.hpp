// The few facts of an ICC profile header that the rules read. Data only.
#pragma once

#include <cstdint>
#include <string>

namespace vantle::color {

struct IccHeader {
    std::string device_class;  // four-character signature, e.g. "mntr"
    std::string color_space;   // four-character signature, e.g. "RGB "
    std::uint8_t version_major = 0;
    std::uint8_t version_minor = 0;
};

}  // namespace vantle::color

#include <optional>
#include <string_view>

namespace vantle::color {

// Header bytes 8-19; none when fewer than 20 bytes are present.
std::optional<IccHeader> parse_icc_header(std::string_view bytes);

// Why the bytes cannot be an ICC profile, as a phrase after "ICC ... profile", or none. A profile
// starts with a 128-byte header whose first field is the profile's size and whose bytes 36-39 are
// the signature 'acsp' (ICC.1 7.2); the few header fields the rules read mean nothing without them.
std::optional<std::string> icc_profile_defect(std::string_view bytes);

}  // namespace vantle::color
