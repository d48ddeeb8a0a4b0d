// UTF-8 helpers shared by every module that turns bytes into text.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vantle {

// Appends the UTF-8 encoding of a code point (no validation: callers pass scalar values).
inline void append_utf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// One step of UTF-8 decoding at `i`: a well-formed sequence (no overlong forms, no surrogates,
// nothing above U+10FFFF) with its code point, or the maximal ill-formed subpart to replace by one
// U+FFFD (the rule Unicode recommends, and what lossy decoders elsewhere do).
struct Utf8Step {
    std::size_t length = 0;  // bytes consumed (at least 1 while i < size)
    bool valid = false;
    char32_t code_point = 0;
};

inline Utf8Step utf8_step(std::string_view s, std::size_t i) {
    if (i >= s.size()) return {};
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) return {1, true, c};
    std::size_t len = 0;
    char32_t cp = 0;
    unsigned char lo = 0x80, hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
        len = 2;
        cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        len = 3;
        cp = c & 0x0F;
        if (c == 0xE0) lo = 0xA0;  // overlong
        if (c == 0xED) hi = 0x9F;  // surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
        len = 4;
        cp = c & 0x07;
        if (c == 0xF0) lo = 0x90;  // overlong
        if (c == 0xF4) hi = 0x8F;  // above U+10FFFF
    } else {
        return {1, false, 0};
    }
    for (std::size_t k = 1; k < len; ++k) {
        if (i + k >= s.size()) return {k, false, 0};
        const auto d = static_cast<unsigned char>(s[i + k]);
        if (d < (k == 1 ? lo : 0x80) || d > (k == 1 ? hi : 0xBF)) return {k, false, 0};
        cp = (cp << 6) | (d & 0x3F);
    }
    return {len, true, cp};
}

// Length of the well-formed UTF-8 sequence at `i`, or 0 when the bytes there are not one. Stores
// the code point in `out` when given.
inline std::size_t utf8_sequence_length(std::string_view s, std::size_t i, char32_t* out = nullptr) {
    const Utf8Step step = utf8_step(s, i);
    if (!step.valid) return 0;
    if (out) *out = step.code_point;
    return step.length;
}

// True when every byte belongs to a well-formed sequence. Plain ASCII is skipped sixteen bytes at
// a time where SSE2 is there, eight otherwise: most text that reaches this check is ASCII.
inline bool is_valid_utf8(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
#if defined(__SSE2__)
        if (i + 16 <= s.size() &&
            _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s.data() + i))) == 0) {
            i += 16;
            continue;
        }
#endif
        if (i + 8 <= s.size()) {
            unsigned char any_high = 0;
            for (std::size_t k = 0; k < 8; ++k) any_high |= static_cast<unsigned char>(s[i + k]);
            if ((any_high & 0x80) == 0) {
                i += 8;
                continue;
            }
        }
        const std::size_t len = utf8_sequence_length(s, i);
        if (len == 0) return false;
        i += len;
    }
    return true;
}

// Text with every ill-formed subpart replaced by U+FFFD.
inline std::string utf8_lossy(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        const Utf8Step step = utf8_step(s, i);
        if (step.valid) {
            out.append(s.data() + i, step.length);
        } else {
            out += "\xEF\xBF\xBD";
        }
        i += step.length;
    }
    return out;
}

}  // namespace vantle
