// ToUnicode CMaps: the reader that expands bfchar and bfrange sections into code-to-Unicode
// mappings under the run's mapping budget, and the tests on the Unicode values they give.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <optional>
#include <string>
#include <string_view>

#include "vantle/core/errors.hpp"

namespace vantle::fonts {

// ISO 32000-1 9.10.3: a bfrange or bfchar destination string is at most 512 bytes. A longer one is
// an invalid entry, which makes the CMap malformed; it would otherwise let one range of 65,536
// codes ask for gigabytes.
inline constexpr std::size_t kMaxUnicodeDestinationBytes = 512;
// The mapping budget counts memory, not only entries: a mapping costs one unit for every started
// 64 bytes of its code and value, so ordinary mappings (a few bytes each) cost one.
inline constexpr std::size_t kUnicodeMappingUnitBytes = 64;

struct UnicodeCmap {
    // Code bytes as written in the CMap -> Unicode value as UTF-16BE bytes. Never empty; every
    // value is valid UTF-16.
    std::map<std::string, std::string> mappings;
    // Some value holds the unit 0x0000, 0xFEFF or 0xFFFE.
    bool has_reserved_values = false;
    // The codes for which maps_pua holds, filled by parse (most CMaps have none).
    std::set<std::string, std::less<>> pua_codes;

    // None when the CMap is malformed; the error UnicodeCmapMappingLimit when it expands past
    // `mapping_limit` units of the budget.
    static PdfResult<std::optional<UnicodeCmap>> parse(std::string_view program, std::uint64_t mapping_limit);

    // The code has a mapping whose value holds a Private Use Area character.
    bool maps_pua(std::string_view code) const;
};

// Non-empty, even length, and valid UTF-16BE (no unpaired surrogate).
bool valid_unicode_bytes(std::string_view bytes);

// The budget units one mapping of these sizes costs.
std::uint64_t unicode_mapping_cost(std::size_t code_bytes, std::size_t value_bytes);

}  // namespace vantle::fonts
