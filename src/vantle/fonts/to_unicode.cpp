/*
 * Reads the bfchar and bfrange sections of a ToUnicode CMap into entries without expanding ranges,
 * and answers lookups of codes against them. Parsing charges every mapping to a Budget and adds
 * one Entry per pair or range. Each entry becomes a Piece in the Group for its code length, or two
 * pieces when a long range crosses a leading part. settle must run after the last add: it indexes
 * each group so the latest entry owns every code it covers, then reads each owned code's value
 * once to reject bad UTF-16 and to set the reserved, PUA and code-count results. find, value and
 * maps_pua depend on that index.
 */
#include "vantle/fonts/to_unicode.hpp"

#include <algorithm>
#include <limits>
#include <numeric>

#include "vantle/fonts/cmap.hpp"

namespace vantle::fonts {
namespace {

// Serves both as a piece's open upper end and as the count reported when the running total would
// wrap.
constexpr std::uint64_t kSaturated = std::numeric_limits<std::uint64_t>::max();
// A bfrange spans at most this many codes after its first: its last two bytes may vary.
constexpr std::uint64_t kMaxRangeSpan = 65535;
// The bytes of a code or value read as one number: the last eight.
constexpr std::size_t kNumberBytes = 8;

// Reads the bytes at i and i+1 as one big-endian 16-bit unit, so the caller must keep i + 1 inside
// `bytes`.
std::uint32_t unit_at(std::string_view bytes, std::size_t i) {
    return (static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])) << 8) |
           static_cast<unsigned char>(bytes[i + 1]);
}

// Earlier bytes shift out past eight, so callers pass at most the last eight; "\x01\x02" gives
// 0x0102.
std::uint64_t big_endian(std::string_view bytes) {
    std::uint64_t value = 0;
    for (char c : bytes) value = (value << 8) | static_cast<unsigned char>(c);
    return value;
}

// hi - lo over the whole length (lo <= hi, equal lengths); none when more than kMaxRangeSpan.
std::optional<std::uint64_t> range_span(std::string_view lo, std::string_view hi) {
    // Works byte by byte as base-256 digits, so codes longer than eight bytes never need a
    // full-width number: lo "\x00\xFF" and hi "\x01\x00" give 1 after the first byte, then 256 -
    // 255 = 1.
    std::uint64_t difference = 0;
    for (std::size_t i = 0; i < lo.size(); ++i) {
        // Past 65535, one more step gives at least 65536 * 256 - 255, so the result can only stay
        // too large.
        if (difference > kMaxRangeSpan) return std::nullopt;  // another byte only multiplies it
        const int d = static_cast<int>(static_cast<unsigned char>(hi[i])) - static_cast<unsigned char>(lo[i]);
        difference = difference * 256;
        if (d < 0 && difference < static_cast<std::uint64_t>(-d)) return std::nullopt;  // lo > hi was checked
        difference = d < 0 ? difference - static_cast<std::uint64_t>(-d) : difference + static_cast<std::uint64_t>(d);
    }
    if (difference > kMaxRangeSpan) return std::nullopt;
    return difference;
}

// Adds `j` to the big-endian number `bytes`, keeping its length (a carry out of the first byte is
// dropped).
void add_big_endian(std::string& bytes, std::uint64_t j) {
    // Adds the low byte of j at each position and carries the rest leftward, stopping once nothing
    // is left: "\x00\xFF" + 1 gives "\x01\x00".
    for (std::size_t i = bytes.size(); i-- > 0 && j != 0;) {
        const std::uint64_t sum = static_cast<unsigned char>(bytes[i]) + (j & 0xFF);
        bytes[i] = static_cast<char>(sum & 0xFF);
        j = (j >> 8) + (sum >> 8);
    }
}

// Holds one running total for a whole parse, so the limit applies to all sections of a program
// together.
class Budget {
public:
    explicit Budget(std::uint64_t limit) : limit_(limit) {}
    // Raises the total by `mappings`; the limit error when it goes past the limit.
    PdfResult<Unit> charge(std::uint64_t mappings) {
        // Checks before adding so the total cannot wrap; the reported count is then the saturated
        // maximum.
        if (mappings > kSaturated - total_) return PdfError::unicode_cmap_mapping_limit(kSaturated, limit_);
        total_ += mappings;
        // A total equal to the limit is still accepted; the first mapping past it fails, and the
        // reported count includes it.
        if (total_ > limit_) return PdfError::unicode_cmap_mapping_limit(total_, limit_);
        return Unit{};
    }
    std::uint64_t total() const { return total_; }

private:
    std::uint64_t limit_;
    std::uint64_t total_ = 0;
};

// The Basic Multilingual Plane private area plus planes 15 and 16, each without its last two code
// points.
bool is_pua(std::uint32_t c) {
    return (c >= 0xE000 && c <= 0xF8FF) || (c >= 0xF0000 && c <= 0xFFFFD) || (c >= 0x100000 && c <= 0x10FFFD);
}

// A trailing odd byte is ignored, so callers that care about odd lengths check them first.
UnicodeCmap::Units read_units(std::string_view bytes) {
    UnicodeCmap::Units units;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) units.feed(unit_at(bytes, i));
    return units;
}

}  // namespace

void UnicodeCmap::Units::feed(std::uint32_t unit) {
    // Flagged at any position, including inside a surrogate pair's context, and independent of
    // validity.
    if (unit == 0x0000 || unit == 0xFEFF || unit == 0xFFFE) reserved = true;
    // Zero can stand for no pending surrogate because every high surrogate is at least 0xD800.
    if (pending != 0) {
        if (unit >= 0xDC00 && unit <= 0xDFFF) {
            // D83D followed by DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            const std::uint32_t c = 0x10000 + ((std::uint32_t{pending} - 0xD800) << 10) + (unit - 0xDC00);
            pua = pua || is_pua(c);
            pending = 0;
            return;
        }
        // The current unit is not dropped: it falls through and is read as a fresh unit below.
        valid = false;  // a high surrogate without its low one
        pending = 0;
    }
    if (unit >= 0xD800 && unit <= 0xDBFF) {
        pending = static_cast<std::uint16_t>(unit);
    } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
        valid = false;  // a low surrogate alone
    } else {
        pua = pua || is_pua(unit);
    }
}

bool valid_unicode_bytes(std::string_view bytes) {
    return !bytes.empty() && bytes.size() % 2 == 0 && read_units(bytes).complete();
}

// Cuts the numbers at every piece's lo and hi + 1, so each interval between cuts lies wholly
// inside or wholly outside each piece. Pieces [0..10] then [5..7] give starts {0,5,8,11}. The
// later piece owns interval 1, the earlier one owns intervals 0 and 2, and 11 onward stays
// unowned.
void UnicodeCmap::Group::index() {
    starts.clear();
    for (const Piece& p : pieces) {
        starts.push_back(p.lo);
        if (p.hi != kSaturated) starts.push_back(p.hi + 1);
    }
    std::sort(starts.begin(), starts.end());
    starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
    owner.assign(starts.size(), kNoOwner);
    // The latest piece paints first and keeps what it covers; `next` skips painted intervals
    // (path-halving union-find), so the whole painting is near linear.
    std::vector<std::size_t> next(starts.size() + 1);
    // One extra slot lets find_free step past the last interval and return starts.size() as the
    // stop.
    std::iota(next.begin(), next.end(), std::size_t{0});
    auto find_free = [&](std::size_t i) {
        while (next[i] != i) {
            next[i] = next[next[i]];
            i = next[i];
        }
        return i;
    };
    // Pieces sit in entry order within a group, so walking backward paints the latest mapping
    // first and earlier ones only fill gaps.
    for (std::size_t r = pieces.size(); r-- > 0;) {
        const Piece& p = pieces[r];
        const std::size_t first = std::lower_bound(starts.begin(), starts.end(), p.lo) - starts.begin();
        const std::size_t stop = p.hi == kSaturated
                                     ? starts.size()
                                     : std::lower_bound(starts.begin(), starts.end(), p.hi + 1) - starts.begin();
        for (std::size_t i = find_free(first); i < stop; i = find_free(i)) {
            owner[i] = static_cast<std::uint32_t>(r);
            next[i] = i + 1;
        }
    }
}

std::optional<std::uint32_t> UnicodeCmap::Group::find(std::uint64_t code) const {
    // The interval holding `code` begins at the last start not above it; a code below every start
    // has none.
    auto it = std::upper_bound(starts.begin(), starts.end(), code);
    if (it == starts.begin()) return std::nullopt;
    const std::uint32_t piece = owner[static_cast<std::size_t>(it - starts.begin()) - 1];
    if (piece == kNoOwner) return std::nullopt;
    return piece;
}

UnicodeCmap::Group* UnicodeCmap::group_for(std::string_view code) {
    // Short codes share one group per length, which the array indexes directly; this non-const
    // form creates a long group on first use.
    if (code.size() <= kNumberBytes) return &short_groups_[code.size()];
    return &long_groups_[{code.size(), std::string(code.substr(0, code.size() - kNumberBytes))}];
}

const UnicodeCmap::Group* UnicodeCmap::group_for(std::string_view code) const {
    // An empty code matches nothing here, even if a mapping was stored under length zero.
    if (code.empty()) return nullptr;
    if (code.size() <= kNumberBytes) return &short_groups_[code.size()];
    auto it = long_groups_.find({code.size(), std::string(code.substr(0, code.size() - kNumberBytes))});
    return it == long_groups_.end() ? nullptr : &it->second;
}

// One entry for the codes lo..hi (span = hi - lo), each mapping to `value` plus its offset.
void UnicodeCmap::add(std::string_view lo, std::string_view hi, std::string value, std::uint64_t span) {
    const std::uint32_t index = static_cast<std::uint32_t>(entries_.size());
    Entry entry;
    // An odd destination leaves tail_bytes at zero, so units_of returns this invalid head and
    // settle rejects the whole CMap.
    if (value.size() % 2 != 0) {
        entry.head.valid = false;
    } else {
        entry.tail_bytes = std::min(value.size(), kNumberBytes);
        const std::size_t head_bytes = value.size() - entry.tail_bytes;
        entry.tail = big_endian(std::string_view(value).substr(head_bytes));
        entry.head = read_units(std::string_view(value).substr(0, head_bytes));
        entry.carried_head = entry.head;
        const std::uint64_t tail_max =
            entry.tail_bytes == kNumberBytes ? kSaturated : (std::uint64_t{1} << (8 * entry.tail_bytes)) - 1;
        // The tail has at least two bytes and a span is at most 65535, so a range carries into the
        // head at most once; one precomputed carried head covers every code of the entry.
        if (head_bytes > 0 && span > tail_max - entry.tail) {
            std::string head = value.substr(0, head_bytes);
            add_big_endian(head, 1);
            entry.carried_head = read_units(head);
        }
    }
    entry.value = std::move(value);
    entries_.push_back(std::move(entry));

    const std::size_t length = lo.size();
    const std::size_t lead = length > kNumberBytes ? length - kNumberBytes : 0;
    const std::uint64_t low = big_endian(lo.substr(lead));
    const std::uint64_t high = big_endian(hi.substr(lead));
    if (lo.substr(0, lead) == hi.substr(0, lead)) {
        group_for(lo)->pieces.push_back({low, high, index, 0});
        return;
    }
    // Beyond eight bytes a range can cross into the next leading part: two pieces.
    group_for(lo)->pieces.push_back({low, kSaturated, index, 0});
    group_for(hi)->pieces.push_back({0, high, index, static_cast<std::uint32_t>(kSaturated - low + 1)});
}

// Computes the units of the destination plus j without building the string: the carry picks which
// head to start from, then the tail is fed as 16-bit units, most significant first.
UnicodeCmap::Units UnicodeCmap::units_of(const Entry& entry, std::uint64_t j) const {
    if (entry.tail_bytes == 0) return entry.head;  // an odd-length value: never valid
    std::uint64_t tail = entry.tail + j;
    bool carry = false;
    if (entry.tail_bytes == kNumberBytes) {
        // A full eight-byte tail carries exactly when the addition wraps.
        carry = tail < entry.tail;
    } else {
        const std::uint64_t max = (std::uint64_t{1} << (8 * entry.tail_bytes)) - 1;
        carry = tail > max;
        tail &= max;
    }
    Units units = carry ? entry.carried_head : entry.head;
    for (std::size_t k = entry.tail_bytes / 2; k-- > 0;) units.feed(static_cast<std::uint32_t>((tail >> (16 * k)) & 0xFFFF));
    return units;
}

std::optional<std::pair<const UnicodeCmap::Entry*, std::uint64_t>> UnicodeCmap::find(std::string_view code) const {
    const Group* group = group_for(code);
    if (!group) return std::nullopt;
    const std::size_t lead = code.size() > kNumberBytes ? code.size() - kNumberBytes : 0;
    const std::uint64_t number = big_endian(code.substr(lead));
    const std::optional<std::uint32_t> at = group->find(number);
    if (!at) return std::nullopt;
    const Piece& piece = group->pieces[*at];
    return std::pair{&entries_[piece.entry], piece.first + (number - piece.lo)};
}

bool UnicodeCmap::settle() {
    auto settle_group = [&](Group& group) {
        group.index();
        for (std::size_t i = 0; i < group.starts.size(); ++i) {
            if (group.owner[i] == kNoOwner) continue;
            const Piece& piece = group.pieces[group.owner[i]];
            // The last interval has no next start, so it runs to its piece's end, which may be the
            // saturated maximum.
            const std::uint64_t last = i + 1 < group.starts.size() ? group.starts[i + 1] - 1 : piece.hi;
            const Entry& entry = entries_[piece.entry];
            // The loop stops on equality before incrementing, so a run ending at the 64-bit
            // maximum does not wrap. Each owned code lies in some charged range, so this walk is
            // bounded by the mapping limit.
            for (std::uint64_t code = group.starts[i];; ++code) {
                const Units units = units_of(entry, piece.first + (code - piece.lo));
                if (!units.complete()) return false;
                reserved_ = reserved_ || units.reserved;
                pua_ = pua_ || units.pua;
                // Overlapping entries give each code one owner, so a code mapped twice is counted
                // once here.
                ++code_count_;
                if (code == last) break;
            }
        }
        return true;
    };
    for (Group& group : short_groups_)
        if (!settle_group(group)) return false;
    for (auto& [key, group] : long_groups_)
        if (!settle_group(group)) return false;
    return true;
}

PdfResult<std::optional<UnicodeCmap>> UnicodeCmap::parse(std::string_view program, std::uint64_t mapping_limit) {
    using Out = std::optional<UnicodeCmap>;
    const std::vector<std::string_view> tokens = cmap_tokens(program);
    UnicodeCmap cmap;
    Budget budget(mapping_limit);
    std::size_t i = 0;
    while (i < tokens.size()) {
        // The token before a begin keyword is read as the entry count; any other token is skipped
        // alone.
        const bool chars = i + 1 < tokens.size() && tokens[i + 1] == "beginbfchar";
        const bool ranges = i + 1 < tokens.size() && tokens[i + 1] == "beginbfrange";
        const std::optional<std::uint32_t> count = (chars || ranges) ? parse_cmap_integer(tokens[i]) : std::nullopt;
        if (!count) {
            ++i;
            continue;
        }
        std::size_t at = i + 2;
        // Every entry consumes tokens, so a declared count larger than the program ends at the
        // first missing token: the loop is bounded by the tokens present.
        for (std::uint32_t n = 0; n < *count; ++n) {
            if (chars) {
                // Running out of tokens mid-section makes the CMap malformed rather than an error.
                if (at + 2 > tokens.size()) return Out();
                std::optional<std::string> source = parse_cmap_bytes(tokens[at]);
                std::optional<std::string> value = parse_cmap_bytes(tokens[at + 1]);
                if (!source || !value) return Out();
                VANTLE_CHECK(budget.charge(1));
                cmap.add(*source, *source, std::move(*value), 0);
                at += 2;
                continue;
            }
            if (at + 3 > tokens.size()) return Out();
            std::optional<std::string> lo = parse_cmap_bytes(tokens[at]);
            std::optional<std::string> hi = parse_cmap_bytes(tokens[at + 1]);
            std::optional<std::string> value = parse_cmap_bytes(tokens[at + 2]);
            // For equal lengths, byte-string order matches numeric order, which range_span relies
            // on.
            if (!lo || !hi || !value || lo->size() != hi->size() || *lo > *hi) return Out();
            const std::optional<std::uint64_t> span = range_span(*lo, *hi);
            if (!span) return Out();
            // Every code of the range counts: <20> to <22> charges three.
            VANTLE_CHECK(budget.charge(*span + 1));
            cmap.add(*lo, *hi, std::move(*value), *span);
            at += 3;
        }
        i = at;
    }
    // A program with no mappings at all is treated as malformed, like one whose values fail
    // settle.
    if (cmap.entries_.empty() || !cmap.settle()) return Out();
    // The budget counts repeated mappings, unlike code_count_.
    cmap.mapping_count_ = budget.total();
    return Out(std::move(cmap));
}

bool UnicodeCmap::contains(std::string_view code) const { return find(code).has_value(); }

// For a bfrange <20> <22> <0041>, code <22> is at offset 2 and yields "\x00\x43"; a carry past the
// first byte is dropped.
std::optional<std::string> UnicodeCmap::value(std::string_view code) const {
    const auto found = find(code);
    if (!found) return std::nullopt;
    std::string out = found->first->value;
    add_big_endian(out, found->second);
    return out;
}

bool UnicodeCmap::maps_pua(std::string_view code) const {
    // Skips the lookup when settle saw no private character in any value.
    if (!pua_) return false;
    const auto found = find(code);
    if (!found) return false;
    const Units units = units_of(*found->first, found->second);
    return units.complete() && units.pua;
}

}  // namespace vantle::fonts
