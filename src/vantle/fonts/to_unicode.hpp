// ToUnicode CMaps: the reader of bfchar and bfrange sections under the run's mapping limit, and the
// tests on the Unicode values they give.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vantle/core/errors.hpp"

namespace vantle::fonts {

// A CMap is kept as its entries, never expanded: a bfrange of 65,536 codes is one entry holding its
// destination once, and a code's value is computed when it is asked for. So what a CMap holds grows
// with its program's bytes, which the decoded-size limits already bound, and the mapping limit
// counts mappings only (one per bfchar pair, hi - lo + 1 per bfrange), as ISO 32000-1 9.10.3 and
// the limit's message count them.
class UnicodeCmap {
public:
    // None when the CMap is malformed; the error UnicodeCmapMappingLimit, with the count reached,
    // when its bfchar pairs and bfrange sizes add up to more than `mapping_limit`.
    static PdfResult<std::optional<UnicodeCmap>> parse(std::string_view program, std::uint64_t mapping_limit);

    // The code has a mapping (every mapping's value is valid UTF-16).
    bool contains(std::string_view code) const;
    // The code's value as UTF-16BE bytes, or none.
    std::optional<std::string> value(std::string_view code) const;
    // The code has a mapping whose value holds a Private Use Area character.
    bool maps_pua(std::string_view code) const;

    // Some value holds the unit 0x0000, 0xFEFF or 0xFFFE.
    bool has_reserved_values() const { return reserved_; }
    // Some value holds a Private Use Area character.
    bool has_pua_values() const { return pua_; }
    // The mappings as the limit counts them (a pair given twice counts twice).
    std::uint64_t mapping_count() const { return mapping_count_; }
    // The distinct codes that have a mapping.
    std::uint64_t code_count() const { return code_count_; }

    // What a value's UTF-16 units say, read unit by unit.
    struct Units {
        bool valid = true;          // no lone surrogate so far
        bool reserved = false;      // a unit 0x0000, 0xFEFF or 0xFFFE
        bool pua = false;           // a Private Use Area character
        std::uint16_t pending = 0;  // a high surrogate waiting for its low one, or 0
        void feed(std::uint32_t unit);
        bool complete() const { return valid && pending == 0; }
    };

private:
    // One bfchar pair or bfrange, in program order. Its value for the j-th code is the destination
    // read as one big-endian number plus j, at the destination's length. The last (up to eight)
    // bytes are the tail that the addition changes; the bytes before them, the head, change only
    // by a carry out of the tail, so the head is read once (and once more with the carry).
    struct Entry {
        std::string value;
        std::uint64_t tail = 0;
        std::size_t tail_bytes = 0;
        Units head;
        Units carried_head;  // the head plus one, read only when some code of the entry carries
    };
    // A run of codes of one group owned by an entry: codes lo..hi, the first one at offset `first`
    // of the entry's range.
    struct Piece {
        std::uint64_t lo = 0;
        std::uint64_t hi = 0;
        std::uint32_t entry = 0;
        std::uint32_t first = 0;
    };
    // The codes of one length (and, beyond eight bytes, one leading part), as big-endian numbers
    // of their last eight bytes. After parsing, `starts` cuts the numbers into intervals and
    // `owner` names the piece, of the latest entry, that maps each one.
    struct Group {
        std::vector<Piece> pieces;
        std::vector<std::uint64_t> starts;
        std::vector<std::uint32_t> owner;
        void index();
        std::optional<std::uint32_t> find(std::uint64_t code) const;
    };
    static constexpr std::uint32_t kNoOwner = static_cast<std::uint32_t>(-1);

    Group* group_for(std::string_view code);
    const Group* group_for(std::string_view code) const;
    void add(std::string_view lo, std::string_view hi, std::string value, std::uint64_t span);
    Units units_of(const Entry& entry, std::uint64_t j) const;
    // The entry and offset that map `code`, or none.
    std::optional<std::pair<const Entry*, std::uint64_t>> find(std::string_view code) const;
    // Reads every mapped code's value once: false when one is not valid UTF-16.
    bool settle();

    std::vector<Entry> entries_;
    std::array<Group, 9> short_groups_;                    // codes of 1-8 bytes, by length
    std::map<std::pair<std::size_t, std::string>, Group> long_groups_;  // longer codes, by length and leading part
    bool reserved_ = false;
    bool pua_ = false;
    std::uint64_t mapping_count_ = 0;
    std::uint64_t code_count_ = 0;
};

// Non-empty, even length, and valid UTF-16BE (no unpaired surrogate).
bool valid_unicode_bytes(std::string_view bytes);

}  // namespace vantle::fonts
