/*
 * Reads CMap programs as PostScript tokens, gathers their code spaces and their CID and notdef
 * mappings into a ParsedCmap, and follows usecmap chains through a lookup so that a derived CMap
 * inherits its base's entries. CmapDecoder builds per-length FirstMatchIndex interval indexes over
 * those entries. At each position of a byte string it picks the code space stored first among
 * those that match, then maps the code to a CID; a 256-entry table serves CMaps with only one-byte
 * code spaces. Identity CMaps skip parsing and read big-endian byte pairs. Smaller helpers read
 * WMode, the largest CID and CIDSystemInfo from the same token stream.
 */
#include "vantle/fonts/cmap.hpp"

#include <algorithm>
#include <array>
#include <limits>

#include "vantle/fonts/predefined_cmaps.hpp"

namespace vantle::fonts {
namespace {

// PostScript white space and delimiters (PLRM 3.2.2): '<' and '>' end a token as white space
// does, so <00><FF> is two tokens.
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == '\0'; }
// Bytes that end a run of regular bytes in cmap_tokens; '/' and '%' are included so that "/A/B"
// splits into two names and a comment cuts off the token before it.
bool is_delimiter(char c) {
    switch (c) {
        case '<': case '>': case '[': case ']': case '{': case '}': case '(': case ')': case '/': case '%':
            return true;
        default:
            return false;
    }
}

// -1 marks a byte that is not a hex digit, and for_each_hex_digit rejects the whole token on it.
int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Unsigned only: an empty view is false, so a lone "+" stripped by parse_cmap_integer fails here.
bool all_digits(std::string_view t) {
    return !t.empty() && std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The hex digits of a "<...>" token, white space inside skipped: each digit's value goes to
// `digit`. False when the token is not a hex string or holds another byte.
template <class Digit>
bool for_each_hex_digit(std::string_view token, Digit&& digit) {
    // "<>" passes with no digits at all; each caller rejects a zero digit count itself.
    if (token.size() < 2 || token.front() != '<' || token.back() != '>') return false;
    for (char c : token.substr(1, token.size() - 2)) {
        if (is_space(c)) continue;
        const int h = hex_value(c);
        if (h < 0) return false;
        digit(h);
    }
    return true;
}

// Only these five sections are walked; any other keyword after a count is skipped as ordinary
// tokens.
enum class Section : std::uint8_t { None, CodeSpace, CidChar, CidRange, NotDefChar, NotDefRange };

Section section_of(std::string_view keyword) {
    if (keyword == "begincodespacerange") return Section::CodeSpace;
    if (keyword == "begincidchar") return Section::CidChar;
    if (keyword == "begincidrange") return Section::CidRange;
    if (keyword == "beginnotdefchar") return Section::NotDefChar;
    if (keyword == "beginnotdefrange") return Section::NotDefRange;
    return Section::None;
}

// Code space and single-code entries are pairs (two codes, or code and CID); range entries are
// triples: low code, high code, CID.
std::size_t entry_size(Section s) {
    return (s == Section::CodeSpace || s == Section::CidChar || s == Section::NotDefChar) ? 2 : 3;
}

// Walks every "n begin…" section, handing each entry's tokens to `visit`. A declared count is never
// trusted beyond the tokens present.
template <class Visit>
void for_each_entry(const std::vector<std::string_view>& tokens, Visit&& visit) {
    // Slides one token at a time until it finds an all-digit token followed by a begin keyword;
    // the entries are then taken by position, without checking for the end keyword.
    std::size_t i = 0;
    while (i + 1 < tokens.size()) {
        const Section section = section_of(tokens[i + 1]);
        if (section == Section::None || !all_digits(tokens[i])) {
            ++i;
            continue;
        }
        const std::size_t size = entry_size(section);
        // How many whole entries the remaining tokens can hold; e.g. 7 tokens after "2
        // begincidrange" allow 2 triples.
        const std::size_t remaining = tokens.size() - (i + 2);
        std::size_t count = remaining / size;
        // The declared count, read without overflow: a count longer than the tokens is capped anyway.
        std::uint64_t declared = 0;
        // Stops once the value passes `count`, so a count of 20 digits never overflows; the min
        // below then keeps `count`.
        for (char c : tokens[i]) {
            declared = declared * 10 + static_cast<std::uint64_t>(c - '0');
            if (declared > count) break;
        }
        count = std::min<std::uint64_t>(count, declared);
        std::size_t at = i + 2;
        for (std::size_t e = 0; e < count; ++e, at += size) visit(section, &tokens[at]);
        // Resumes just after the last entry consumed, normally at the end keyword, which is then
        // skipped as an ordinary token.
        i = at;
    }
}

// Plain truncation; every caller checks the value against 0xFFFF first.
std::uint16_t cid16(std::uint32_t v) { return static_cast<std::uint16_t>(v); }

}  // namespace

// The tokens are views into `program`, which must outlive them. Strings, hex strings, "<<", ">>",
// brackets and names each become one token, and comments and white space are dropped.
std::vector<std::string_view> cmap_tokens(std::string_view program) {
    std::vector<std::string_view> out;
    const std::size_t n = program.size();
    std::size_t i = 0;
    while (i < n) {
        const char c = program[i];
        if (is_space(c)) {
            ++i;
            continue;
        }
        if (c == '%') {
            while (i < n && program[i] != '\n' && program[i] != '\r') ++i;
            continue;
        }
        const std::size_t start = i;
        if (c == '(') {
            // A string: balanced parentheses, a backslash escaping the byte after it.
            std::size_t depth = 0;
            while (i < n) {
                const char d = program[i++];
                if (d == '\\') {
                    if (i < n) ++i;
                } else if (d == '(') {
                    ++depth;
                } else if (d == ')' && --depth == 0) {
                    break;
                }
            }
        } else if (c == '<') {
            // "<<" opens a dictionary and is kept as one token, not read as a hex string.
            if (i + 1 < n && program[i + 1] == '<') {
                i += 2;
            } else {
                // A hex string up to its '>' (an unclosed one runs to the end).
                const std::size_t close = program.find('>', i + 1);
                i = close == std::string_view::npos ? n : close + 1;
            }
        } else if (c == '>') {
            // ">>" is one token; a lone '>' outside a hex string becomes its own token.
            i += (i + 1 < n && program[i + 1] == '>') ? 2 : 1;
        } else if (c == '[' || c == ']' || c == '{' || c == '}' || c == ')') {
            ++i;
        } else {
            // A name ('/' or "//" and regular bytes), or any other run of regular bytes.
            if (c == '/') {
                ++i;
                if (i < n && program[i] == '/') ++i;
            }
            while (i < n && !is_space(program[i]) && !is_delimiter(program[i])) ++i;
        }
        out.push_back(program.substr(start, i - start));
    }
    return out;
}

// Returns (byte length, value). Digits past the eighth are still counted so that the token is
// rejected, and odd counts fail: "<8140>" gives (2, 0x8140), "<0 1>" gives (1, 0x01), and "<814>"
// gives none.
std::optional<std::pair<std::uint8_t, std::uint32_t>> parse_cmap_code(std::string_view token) {
    std::uint32_t value = 0;
    std::size_t digits = 0;
    const bool hex = for_each_hex_digit(token, [&](int h) {
        if (++digits <= 8) value = (value << 4) | static_cast<std::uint32_t>(h);
    });
    if (!hex || digits == 0 || digits > 8 || digits % 2 != 0) return std::nullopt;
    return std::pair{static_cast<std::uint8_t>(digits / 2), value};
}

// Accepts an optional '+' and never '-'. The check after each digit keeps the 64-bit value from
// overflowing, because it never exceeds 4294967295 * 10 + 9.
std::optional<std::uint32_t> parse_cmap_integer(std::string_view token) {
    if (!token.empty() && token.front() == '+') token.remove_prefix(1);
    if (!all_digits(token)) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : token) {
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        if (value > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

// Turns each pair of hex digits into one byte; an odd digit count leaves `high` set, so "<414>"
// fails, as does "<>".
std::optional<std::string> parse_cmap_bytes(std::string_view token) {
    std::string out;
    int high = -1;
    const bool hex = for_each_hex_digit(token, [&](int h) {
        if (high < 0) {
            high = h;
        } else {
            out.push_back(static_cast<char>((high << 4) | h));
            high = -1;
        }
    });
    if (!hex || high >= 0 || out.empty()) return std::nullopt;
    return out;
}

// Entries that fail to parse are dropped one by one, but reaching the entry limit fails the whole
// CMap instead of keeping a truncated one. A program that yields no entries also gives none.
std::optional<ParsedCmap> parse_cmap(std::string_view program) {
    const std::vector<std::string_view> tokens = cmap_tokens(program);
    ParsedCmap out;
    bool overflow = false;
    for_each_entry(tokens, [&](Section section, const std::string_view* t) {
        if (overflow) return;
        // Checked before each entry is handled, so the overflow flag is set only when a further
        // entry arrives after the limit is reached.
        if (out.entry_count() >= kMaxCmapEntries) {
            overflow = true;
            return;
        }
        switch (section) {
            case Section::CodeSpace: {
                auto lo = parse_cmap_code(t[0]);
                auto hi = parse_cmap_code(t[1]);
                // Both ends must have the same byte length and be in order; "<00> <FFFF>" is
                // dropped.
                if (lo && hi && lo->first == hi->first && lo->second <= hi->second)
                    out.code_spaces.push_back({lo->first, lo->second, hi->second});
                break;
            }
            case Section::CidChar:
            case Section::NotDefChar: {
                auto code = parse_cmap_code(t[0]);
                auto cid = parse_cmap_integer(t[1]);
                if (!code || !cid || *cid > 0xFFFF) break;
                // Keyed by (length, value), so <41> and <0041> are different codes; a later entry
                // for the same code overwrites an earlier one.
                auto& map = section == Section::CidChar ? out.chars : out.notdef_chars;
                map[*code] = cid16(*cid);
                break;
            }
            case Section::CidRange:
            case Section::NotDefRange: {
                auto lo = parse_cmap_code(t[0]);
                auto hi = parse_cmap_code(t[1]);
                auto cid = parse_cmap_integer(t[2]);
                if (!lo || !hi || !cid || lo->first != hi->first || lo->second > hi->second) break;
                // Computed in 64 bits: <0000> <FFFF> with CID 1 ends at 65536, above 0xFFFF, so
                // the whole range is dropped rather than wrapped.
                const std::uint64_t last = std::uint64_t{*cid} + (hi->second - lo->second);
                if (last > 0xFFFF) break;
                if (section == Section::CidRange)
                    out.ranges.push_back({lo->first, lo->second, hi->second, cid16(*cid)});
                else
                    out.notdef_ranges.push_back({lo->first, lo->second, hi->second, cid16(*cid)});
                break;
            }
            case Section::None:
                break;
        }
    });
    if (overflow || out.entry_count() == 0) return std::nullopt;
    return out;
}

// One two-byte code space over every value, and one range that maps each code to the equal CID.
ParsedCmap identity_parsed_cmap() {
    ParsedCmap out;
    out.code_spaces.push_back({2, 0, 0xFFFF});
    out.ranges.push_back({2, 0, 0xFFFF, 0});
    return out;
}

// The derived CMap takes precedence. Single codes are added with try_emplace, so derived mappings
// win. Base ranges go after the derived ones, so first-match lookup prefers the derived ones. The
// combined size is checked against the entry limit before anything changes.
bool ParsedCmap::inherit(ParsedCmap& derived, const ParsedCmap& base) {
    if (derived.entry_count() + base.entry_count() > kMaxCmapEntries) return false;
    // When the derived CMap has code spaces, the base's are merged in, sorted and deduplicated;
    // select_code's "stored first" preference then follows this sorted order.
    if (!derived.code_spaces.empty()) {
        derived.code_spaces.insert(derived.code_spaces.end(), base.code_spaces.begin(), base.code_spaces.end());
        std::sort(derived.code_spaces.begin(), derived.code_spaces.end());
        derived.code_spaces.erase(std::unique(derived.code_spaces.begin(), derived.code_spaces.end()),
                                  derived.code_spaces.end());
    } else {
        derived.code_spaces = base.code_spaces;
    }
    for (const auto& [k, v] : base.chars) derived.chars.try_emplace(k, v);
    for (const auto& [k, v] : base.notdef_chars) derived.notdef_chars.try_emplace(k, v);
    derived.ranges.insert(derived.ranges.end(), base.ranges.begin(), base.ranges.end());
    derived.notdef_ranges.insert(derived.notdef_ranges.end(), base.notdef_ranges.begin(), base.notdef_ranges.end());
    return true;
}

// Only the first "/Name usecmap" pair counts; the leading slash is removed from the name.
std::optional<std::string> cmap_usecmap_name(std::string_view program) {
    const std::vector<std::string_view> tokens = cmap_tokens(program);
    for (std::size_t i = 1; i < tokens.size(); ++i) {
        if (tokens[i] == "usecmap" && tokens[i - 1].starts_with("/")) return std::string(tokens[i - 1].substr(1));
    }
    return std::nullopt;
}

namespace {

// `following` holds the names of the chain being followed: a name met twice is a cycle, and the
// whole chain then parses to nothing, as does a chain deeper than kMaxCmapChainDepth.
struct ChainWalk {
    const CmapResourceLookup& lookup;
    std::vector<std::string> following;
    bool poisoned = false;

    // Fails the whole chain when it is nested more than kMaxCmapChainDepth deep. A program with no
    // entries of its own still passes on its base's entries, and a base name the lookup does not
    // know leaves this program's own entries alone.
    std::optional<ParsedCmap> parse(std::string_view program, std::size_t depth) {
        if (depth > kMaxCmapChainDepth) {
            poisoned = true;
            return std::nullopt;
        }
        std::optional<ParsedCmap> own = parse_cmap(program);
        const std::optional<std::string> base_name = cmap_usecmap_name(program);
        if (!base_name) return own;
        std::optional<ParsedCmap> base;
        // The Identity names are built in and never go through the lookup or the cycle check.
        if (*base_name == "Identity-H" || *base_name == "Identity-V") {
            base = identity_parsed_cmap();
        } else {
            // `following` holds only names reached through usecmap, not the top program: for
            // X→B→A→B, the second B is found here and fails the chain.
            if (std::find(following.begin(), following.end(), *base_name) != following.end()) {
                poisoned = true;
                return std::nullopt;
            }
            if (std::optional<std::string> resource = lookup(*base_name)) {
                following.push_back(*base_name);
                base = parse(*resource, depth + 1);
                following.pop_back();
            }
        }
        // A failure anywhere deeper fails every level above it, even when this level parsed its
        // own entries.
        if (poisoned) return std::nullopt;
        if (!own) return base;
        if (!base) return own;
        if (!ParsedCmap::inherit(*own, *base)) {
            poisoned = true;
            return std::nullopt;
        }
        return own;
    }
};

}  // namespace

std::optional<ParsedCmap> parse_cmap_with_bases(std::string_view program, const CmapResourceLookup& lookup) {
    // A fresh walk per call, so a failure from one chain never carries into another.
    ChainWalk walk{lookup, {}, false};
    std::optional<ParsedCmap> out = walk.parse(program, 0);
    if (walk.poisoned) return std::nullopt;
    return out;
}

std::optional<ParsedCmap> parse_cmap_with_bases(std::string_view program) {
    // Built once; it resolves base names only from the carried predefined CMaps.
    static const CmapResourceLookup kCarried = [](std::string_view name) { return predefined_cmaps::get(name); };
    return parse_cmap_with_bases(program, kCarried);
}

// Cuts the number line at each start and each end + 1, computed in 64 bits so that an end of
// 0xFFFFFFFF does not wrap. For [10,20] then [15,30], the cuts 10, 15, 21, 31 give intervals
// [10,15) and [15,21) owned by range 0, [21,31) owned by range 1, and [31,…) owned by none.
FirstMatchIndex::FirstMatchIndex(const std::vector<std::pair<std::uint32_t, std::uint32_t>>& ranges) {
    // Elementary intervals: every start and every end + 1 cuts the line.
    for (const auto& [start, end] : ranges) {
        starts_.push_back(start);
        starts_.push_back(std::uint64_t{end} + 1);
    }
    std::sort(starts_.begin(), starts_.end());
    starts_.erase(std::unique(starts_.begin(), starts_.end()), starts_.end());
    // Marks intervals no range covers, including the last interval, which starts past every end.
    constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    owner_.assign(starts_.size(), kNone);
    // Painting in order, each elementary interval keeps its first owner; `next` skips painted
    // intervals (path-halving union-find), so the whole build is near linear.
    std::vector<std::size_t> next(starts_.size() + 1);
    for (std::size_t i = 0; i < next.size(); ++i) next[i] = i;
    auto find_free = [&](std::size_t i) {
        while (next[i] != i) {
            next[i] = next[next[i]];
            i = next[i];
        }
        return i;
    };
    for (std::size_t r = 0; r < ranges.size(); ++r) {
        // Both bounds land exactly on cuts pushed above; [first, stop) are the elementary
        // intervals this range covers.
        const std::size_t first = std::lower_bound(starts_.begin(), starts_.end(), ranges[r].first) - starts_.begin();
        const std::size_t stop =
            std::lower_bound(starts_.begin(), starts_.end(), std::uint64_t{ranges[r].second} + 1) - starts_.begin();
        // Each interval is painted once over the whole build; setting next[i] to i + 1 unlinks it,
        // so later ranges jump past it.
        for (std::size_t i = find_free(first); i < stop; i = find_free(i)) {
            owner_[i] = r;
            next[i] = i + 1;
        }
    }
}

std::optional<std::size_t> FirstMatchIndex::find(std::uint32_t value) const {
    // The cut just above `value` ends the interval that holds it. With the cuts above, 25 gives
    // range 1, 5 (below every cut) gives none, and 40 lands in the unowned last interval and also
    // gives none.
    auto it = std::upper_bound(starts_.begin(), starts_.end(), std::uint64_t{value});
    if (it == starts_.begin()) return std::nullopt;
    const std::size_t owner = owner_[static_cast<std::size_t>(it - starts_.begin()) - 1];
    if (owner == static_cast<std::size_t>(-1)) return std::nullopt;
    return owner;
}

CmapDecoder CmapDecoder::parsed(ParsedCmap cmap) {
    CmapDecoder out{std::move(cmap)};
    // Reads the ParsedCmap just moved into `out`, so the indexes are built over the copy the
    // decoder keeps.
    const ParsedCmap& p = std::get<ParsedCmap>(out.value_);
    // Per code length, the positions of the entries of that length and an index over their spans.
    auto index_of = [](const auto& entries, std::uint8_t length, std::vector<std::size_t>& positions) {
        std::vector<std::pair<std::uint32_t, std::uint32_t>> spans;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            if (entries[i].bytes != length) continue;
            positions.push_back(i);
            spans.emplace_back(entries[i].start, entries[i].end);
        }
        return FirstMatchIndex(spans);
    };
    for (std::uint8_t length = 1; length <= 4; ++length) {
        LengthIndex& index = out.by_length_[length];
        index.space_index = index_of(p.code_spaces, length, index.code_spaces);
        index.range_index = index_of(p.ranges, length, index.ranges);
        index.notdef_index = index_of(p.notdef_ranges, length, index.notdef_ranges);
    }
    const auto& by_length = out.by_length_;
    // Only when every code space is one byte long: each byte's CID is computed once, -1 for bytes
    // outside the code spaces or without a mapping. This runs after the loop because cid_of reads
    // the indexes built there. With no code spaces at all, every byte is -1.
    if (by_length[2].code_spaces.empty() && by_length[3].code_spaces.empty() && by_length[4].code_spaces.empty()) {
        out.single_byte_cids_.assign(256, -1);
        for (std::uint32_t b = 0; b < 256; ++b) {
            if (!by_length[1].space_index.find(b)) continue;
            if (auto cid = out.cid_of(p, 1, b)) out.single_byte_cids_[b] = *cid;
        }
    }
    return out;
}

// Precedence is: exact code, then a CID range, then a notdef code, then a notdef range, and each
// lookup is limited to codes of the same byte length. A range <20>–<7E> starting at CID 1 maps
// 0x41 to 1 + 0x21 = 34; a notdef range gives its one CID to every code in it.
std::optional<std::uint16_t> CmapDecoder::cid_of(const ParsedCmap& cmap, std::uint8_t length, std::uint32_t value) const {
    const std::pair<std::uint8_t, std::uint32_t> key{length, value};
    if (auto it = cmap.chars.find(key); it != cmap.chars.end()) return it->second;
    const LengthIndex& index = by_length_[length];
    if (auto at = index.range_index.find(value)) {
        const CmapCidRange& r = cmap.ranges[index.ranges[*at]];
        return static_cast<std::uint16_t>(r.first_cid + (value - r.start));
    }
    if (auto it = cmap.notdef_chars.find(key); it != cmap.notdef_chars.end()) return it->second;
    if (auto at = index.notdef_index.find(value)) return cmap.notdef_ranges[index.notdef_ranges[*at]].cid;
    return std::nullopt;
}

// The code at `at`: of the code spaces whose length fits and whose range holds the value, the one
// stored first.
std::optional<std::pair<std::uint8_t, std::uint32_t>> CmapDecoder::select_code(std::string_view bytes,
                                                                              std::size_t at) const {
    // Each step extends the code by one more byte, read big-endian, for lengths 1 to 4. The winner
    // is the lowest stored position, not the shortest or longest match. With <00>–<80> stored
    // first and <8140>–<9FFC> second, bytes 81 40 give (2, 0x8140), while 41 40 give (1, 0x41).
    std::optional<std::size_t> best;
    std::pair<std::uint8_t, std::uint32_t> code{};
    std::uint32_t value = 0;
    // Requires `at` < bytes.size(), which both callers' loops keep; otherwise the subtraction
    // would wrap.
    for (std::uint8_t length = 1; length <= 4 && length <= bytes.size() - at; ++length) {
        value = (value << 8) | static_cast<unsigned char>(bytes[at + length - 1]);
        const LengthIndex& index = by_length_[length];
        if (auto found = index.space_index.find(value)) {
            const std::size_t position = index.code_spaces[*found];
            if (!best || position < *best) {
                best = position;
                code = {length, value};
            }
        }
    }
    if (!best) return std::nullopt;
    return code;
}

std::optional<std::vector<std::uint16_t>> CmapDecoder::decode(std::string_view bytes) const {
    std::vector<std::uint16_t> out;
    // Identity: big-endian byte pairs, and an odd trailing byte becomes a CID of its own value, so
    // 30 42 07 gives 0x3042 and 0x07.
    if (is_identity()) {
        out.reserve((bytes.size() + 1) / 2);
        std::size_t i = 0;
        for (; i + 1 < bytes.size(); i += 2)
            out.push_back(static_cast<std::uint16_t>((static_cast<unsigned char>(bytes[i]) << 8) |
                                                     static_cast<unsigned char>(bytes[i + 1])));
        if (i < bytes.size()) out.push_back(static_cast<unsigned char>(bytes[i]));
        return out;
    }
    const ParsedCmap* cmap = parsed_cmap();
    // A decoder with no parsed CMap and no identity cannot decode anything.
    if (!cmap) return std::nullopt;
    if (!single_byte_cids_.empty()) {
        out.reserve(bytes.size());
        for (char c : bytes) {
            const std::int32_t cid = single_byte_cids_[static_cast<unsigned char>(c)];
            // One byte without a CID fails the whole string rather than being skipped.
            if (cid < 0) return std::nullopt;
            out.push_back(static_cast<std::uint16_t>(cid));
        }
        return out;
    }
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto code = select_code(bytes, i);
        // A position no code space matches, or a code without a CID, fails the whole string.
        if (!code) return std::nullopt;
        const auto [length, value] = *code;
        const std::optional<std::uint16_t> cid = cid_of(*cmap, length, value);
        if (!cid) return std::nullopt;
        out.push_back(*cid);
        i += length;
    }
    return out;
}

std::optional<std::vector<std::string>> CmapDecoder::codes(std::string_view bytes) const {
    std::vector<std::string> out;
    if (is_identity()) {
        // Identity codes are two bytes each; unlike decode, an odd trailing byte yields no code.
        for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) out.emplace_back(bytes.substr(i, 2));
        return out;
    }
    const ParsedCmap* cmap = parsed_cmap();
    if (!cmap) return std::nullopt;
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto code = select_code(bytes, i);
        if (!code) return std::nullopt;
        const std::size_t length = code->first;
        out.emplace_back(bytes.substr(i, length));
        i += length;
    }
    return out;
}

// Identity names need no resource. A predefined CMap is parsed along with its usecmap bases, and
// any failure along the chain makes the decoder unavailable.
CmapDecoder cmap_decoder_for_name(std::string_view name) {
    if (name == "Identity-H" || name == "Identity-V") return CmapDecoder::identity();
    std::optional<std::string> resource = predefined_cmaps::get(name);
    if (!resource) return CmapDecoder::unavailable();
    std::optional<ParsedCmap> parsed = parse_cmap_with_bases(*resource);
    return parsed ? CmapDecoder::parsed(std::move(*parsed)) : CmapDecoder::unavailable();
}

// A program that only names an Identity base and has no mapping sections is decoded as identity
// directly; code space sections alone do not count as mappings.
CmapDecoder cmap_decoder_for_program(std::string_view program) {
    const std::vector<std::string_view> tokens = cmap_tokens(program);
    bool identity_base = false;
    bool has_mappings = false;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const std::string_view t = tokens[i];
        if ((t == "/Identity-H" || t == "/Identity-V") && i + 1 < tokens.size() && tokens[i + 1] == "usecmap")
            identity_base = true;
        if (t == "begincidchar" || t == "begincidrange" || t == "beginnotdefchar" || t == "beginnotdefrange")
            has_mappings = true;
    }
    if (identity_base && !has_mappings) return CmapDecoder::identity();
    std::optional<ParsedCmap> parsed = parse_cmap_with_bases(program);
    return parsed ? CmapDecoder::parsed(std::move(*parsed)) : CmapDecoder::unavailable();
}

std::optional<std::int64_t> cmap_content_wmode(std::string_view program) {
    const std::vector<std::string_view> tokens = cmap_tokens(program);
    for (std::size_t i = 0; i + 1 < tokens.size(); ++i) {
        // Only the first /WMode counts: a non-integer value after it gives none instead of a
        // search for a later one.
        if (tokens[i] != "/WMode") continue;
        std::string_view v = tokens[i + 1];
        bool negative = false;
        if (!v.empty() && (v.front() == '-' || v.front() == '+')) {
            negative = v.front() == '-';
            v.remove_prefix(1);
        }
        // At most 18 digits, so the value always fits an int64 without overflow.
        if (!all_digits(v) || v.size() > 18) return std::nullopt;
        std::int64_t value = 0;
        for (char c : v) value = value * 10 + (c - '0');
        return negative ? -value : value;
    }
    return std::nullopt;
}

// Unlike parse_cmap, this keeps CIDs above 0xFFFF and has no entry limit; a range's last CID is
// clamped to the uint32 maximum. A single-code entry counts only when its code parses.
std::optional<std::uint32_t> cmap_maximal_cid(std::string_view program) {
    const std::vector<std::string_view> tokens = cmap_tokens(program);
    std::optional<std::uint32_t> best;
    auto note = [&](std::uint32_t cid) {
        if (!best || cid > *best) best = cid;
    };
    for_each_entry(tokens, [&](Section section, const std::string_view* t) {
        switch (section) {
            case Section::CidChar:
            case Section::NotDefChar:
                if (parse_cmap_code(t[0])) {
                    if (auto cid = parse_cmap_integer(t[1])) note(*cid);
                }
                break;
            case Section::CidRange:
            case Section::NotDefRange: {
                auto lo = parse_cmap_code(t[0]);
                auto hi = parse_cmap_code(t[1]);
                auto cid = parse_cmap_integer(t[2]);
                if (!lo || !hi || !cid || lo->first != hi->first || lo->second > hi->second) break;
                const std::uint64_t last = std::uint64_t{*cid} + (hi->second - lo->second);
                note(static_cast<std::uint32_t>(std::min<std::uint64_t>(last, std::numeric_limits<std::uint32_t>::max())));
                break;
            }
            default:
                break;
        }
    });
    return best;
}

// Needs all three keys. Registry and Ordering must be parenthesised strings, kept raw with no
// escape processing. A key whose value fails to parse stays unset, so a later occurrence of the
// same key can still fill it.
std::optional<CidSystemInfo> cmap_bytes_system_info(std::string_view program) {
    const std::vector<std::string_view> tokens = cmap_tokens(program);
    std::optional<std::int64_t> supplement;
    std::optional<std::string> registry;
    std::optional<std::string> ordering;
    auto parenthesised = [](std::string_view t) -> std::optional<std::string> {
        if (t.size() < 2 || t.front() != '(' || t.back() != ')') return std::nullopt;
        return std::string(t.substr(1, t.size() - 2));
    };
    for (std::size_t i = 0; i + 1 < tokens.size(); ++i) {
        if (!supplement && tokens[i] == "/Supplement") {
            if (auto v = parse_cmap_integer(tokens[i + 1])) supplement = *v;
        } else if (!registry && tokens[i] == "/Registry") {
            registry = parenthesised(tokens[i + 1]);
        } else if (!ordering && tokens[i] == "/Ordering") {
            ordering = parenthesised(tokens[i + 1]);
        }
    }
    if (!supplement || !registry || !ordering) return std::nullopt;
    return CidSystemInfo{*registry, *ordering, supplement};
}

// An exact, case-sensitive match against the 61 listed names, Identity-H and Identity-V among
// them.
bool is_pdfa_2_3_predefined_cmap(std::string_view name) {
    static constexpr std::array<std::string_view, 61> kTable118 = {
        "GB-EUC-H",     "GB-EUC-V",     "GBpc-EUC-H",     "GBpc-EUC-V",      "GBK-EUC-H",      "GBK-EUC-V",
        "GBKp-EUC-H",   "GBKp-EUC-V",   "GBK2K-H",        "GBK2K-V",         "UniGB-UCS2-H",   "UniGB-UCS2-V",
        "UniGB-UTF16-H", "UniGB-UTF16-V", "B5pc-H",       "B5pc-V",          "HKscs-B5-H",     "HKscs-B5-V",
        "ETen-B5-H",    "ETen-B5-V",    "ETenms-B5-H",    "ETenms-B5-V",     "CNS-EUC-H",      "CNS-EUC-V",
        "UniCNS-UCS2-H", "UniCNS-UCS2-V", "UniCNS-UTF16-H", "UniCNS-UTF16-V", "83pv-RKSJ-H",   "90ms-RKSJ-H",
        "90ms-RKSJ-V",  "90msp-RKSJ-H", "90msp-RKSJ-V",   "90pv-RKSJ-H",     "Add-RKSJ-H",     "Add-RKSJ-V",
        "EUC-H",        "EUC-V",        "Ext-RKSJ-H",     "Ext-RKSJ-V",      "H",              "V",
        "UniJIS-UCS2-H", "UniJIS-UCS2-V", "UniJIS-UCS2-HW-H", "UniJIS-UCS2-HW-V", "UniJIS-UTF16-H", "UniJIS-UTF16-V",
        "KSC-EUC-H",    "KSC-EUC-V",    "KSCms-UHC-H",    "KSCms-UHC-V",     "KSCms-UHC-HW-H", "KSCms-UHC-HW-V",
        "KSCpc-EUC-H",  "UniKS-UCS2-H", "UniKS-UCS2-V",   "UniKS-UTF16-H",   "UniKS-UTF16-V",  "Identity-H",
        "Identity-V",
    };
    return std::find(kTable118.begin(), kTable118.end(), name) != kTable118.end();
}

}  // namespace vantle::fonts
