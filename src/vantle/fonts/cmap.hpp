// CMaps of composite fonts: the tokeniser shared with the ToUnicode reader, the CID CMap parser,
// `usecmap` chains into the carried predefined resources, and the decoder that splits shown bytes
// into codes and CIDs.
#pragma once

#include <cstddef>
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace vantle::fonts {

// A CMap program is hostile input: the entries kept from one program (and from its whole usecmap
// chain) are capped, so a crafted count or a long chain cannot allocate without limit. The largest
// carried resource keeps a few thousand entries.
inline constexpr std::size_t kMaxCmapEntries = 1u << 18;
// usecmap chains deeper than this parse to nothing (the carried resources nest at most twice).
inline constexpr std::size_t kMaxCmapChainDepth = 16;

struct CmapCodeSpace {
    std::uint8_t bytes = 0;
    std::uint32_t start = 0;
    std::uint32_t end = 0;
    friend auto operator<=>(const CmapCodeSpace&, const CmapCodeSpace&) = default;
};

struct CmapCidRange {
    std::uint8_t bytes = 0;
    std::uint32_t start = 0;
    std::uint32_t end = 0;
    std::uint16_t first_cid = 0;
};

struct CmapNotDefRange {
    std::uint8_t bytes = 0;
    std::uint32_t start = 0;
    std::uint32_t end = 0;
    std::uint16_t cid = 0;
};

struct ParsedCmap {
    std::vector<CmapCodeSpace> code_spaces;
    std::vector<CmapCidRange> ranges;
    std::vector<CmapNotDefRange> notdef_ranges;
    std::map<std::pair<std::uint8_t, std::uint32_t>, std::uint16_t> chars;
    std::map<std::pair<std::uint8_t, std::uint32_t>, std::uint16_t> notdef_chars;

    std::size_t entry_count() const {
        return code_spaces.size() + ranges.size() + notdef_ranges.size() + chars.size() + notdef_chars.size();
    }
    // Adds `base` under `derived` (the derived entries keep precedence). False when the result
    // would pass kMaxCmapEntries.
    static bool inherit(ParsedCmap& derived, const ParsedCmap& base);
};

// PostScript tokens: white space and the delimiters < > [ ] { } ( ) / % end a token, comments run
// from '%' to the line end. A hex string "<...>", a string "(...)" (balanced, with escapes), "<<",
// ">>", "[", "]", "{" and "}" are tokens of their own, a name keeps its '/'. So <01><0041> is two
// tokens, as Ghostscript writes them. Every CMap reader (encoding CMaps, ToUnicode CMaps, the
// facts read from a program, a Type 1 program's clear text) splits with it.
std::vector<std::string_view> cmap_tokens(std::string_view program);

// "<" hex ">" with 2, 4, 6 or 8 digits (white space inside skipped): (code length, value).
std::optional<std::pair<std::uint8_t, std::uint32_t>> parse_cmap_code(std::string_view token);
// Decimal digits with an optional "+", up to 2^32 - 1.
std::optional<std::uint32_t> parse_cmap_integer(std::string_view token);
// "<" an even, non-zero number of hex digits ">" (white space inside skipped): the bytes.
std::optional<std::string> parse_cmap_bytes(std::string_view token);

// The program alone (no base); none when it holds no code space and no mapping, or too many entries.
std::optional<ParsedCmap> parse_cmap(std::string_view program);
// The program with its usecmap chain followed into the carried resources (or into `lookup`).
std::optional<ParsedCmap> parse_cmap_with_bases(std::string_view program);
using CmapResourceLookup = std::function<std::optional<std::string>(std::string_view)>;
std::optional<ParsedCmap> parse_cmap_with_bases(std::string_view program, const CmapResourceLookup& lookup);
ParsedCmap identity_parsed_cmap();

// Which of a list of ranges (in their order) first contains a value, in logarithmic time: ranges
// may overlap and the earliest wins, as a linear search would decide. Built in O(n log n), so a
// CMap with many ranges costs nothing per shown code.
class FirstMatchIndex {
public:
    FirstMatchIndex() = default;
    // `ranges`: inclusive (start, end) pairs, start <= end.
    explicit FirstMatchIndex(const std::vector<std::pair<std::uint32_t, std::uint32_t>>& ranges);
    // The position in `ranges` of the first range containing `value`.
    std::optional<std::size_t> find(std::uint32_t value) const;

private:
    std::vector<std::uint64_t> starts_;  // elementary interval starts, ascending
    std::vector<std::size_t> owner_;     // the winning range of each elementary interval, or npos
};

// How a font's shown bytes become CIDs.
class CmapDecoder {
public:
    struct IdentityBytes {};
    struct Unavailable {};

    static CmapDecoder identity() { return CmapDecoder(IdentityBytes{}); }
    static CmapDecoder unavailable() { return CmapDecoder(Unavailable{}); }
    static CmapDecoder parsed(ParsedCmap cmap);

    bool is_identity() const { return std::holds_alternative<IdentityBytes>(value_); }
    bool is_unavailable() const { return std::holds_alternative<Unavailable>(value_); }
    const ParsedCmap* parsed_cmap() const { return std::get_if<ParsedCmap>(&value_); }

    // The CIDs of `bytes`; none when a code matches no code space or has no CID.
    std::optional<std::vector<std::uint16_t>> decode(std::string_view bytes) const;
    // The codes of `bytes`; none when a code matches no code space.
    std::optional<std::vector<std::string>> codes(std::string_view bytes) const;

private:
    explicit CmapDecoder(std::variant<IdentityBytes, Unavailable, ParsedCmap> v) : value_(std::move(v)) {}
    std::variant<IdentityBytes, Unavailable, ParsedCmap> value_;
    // Per code length (1-4): the positions of that length's ranges in the parsed lists, and the
    // first-match index over them.
    struct LengthIndex {
        std::vector<std::size_t> code_spaces, ranges, notdef_ranges;
        FirstMatchIndex space_index, range_index, notdef_index;
    };
    std::optional<std::pair<std::uint8_t, std::uint32_t>> select_code(std::string_view bytes, std::size_t at) const;
    // The CID of a selected code, or none.
    std::optional<std::uint16_t> cid_of(const ParsedCmap& cmap, std::uint8_t length, std::uint32_t value) const;
    std::array<LengthIndex, 5> by_length_{};
    // When every code space is one byte long (OneByteIdentityH and the like), each byte decodes
    // alone: its CID, or a negative value when it matches no code space or has no CID.
    std::vector<std::int32_t> single_byte_cids_;
};

// Decoder for a CMap name: Identity-H/V, else the carried resource of that name.
CmapDecoder cmap_decoder_for_name(std::string_view name);
// Decoder for an embedded CMap program (already decoded).
CmapDecoder cmap_decoder_for_program(std::string_view program);

// Facts read from a program.
std::optional<std::string> cmap_usecmap_name(std::string_view program);
std::optional<std::int64_t> cmap_content_wmode(std::string_view program);
std::optional<std::uint32_t> cmap_maximal_cid(std::string_view program);

struct CidSystemInfo {
    std::string registry;
    std::string ordering;
    std::optional<std::int64_t> supplement;
};
std::optional<CidSystemInfo> cmap_bytes_system_info(std::string_view program);

// The names of ISO 32000-1:2008 Table 118 (the predefined CMaps a PDF/A-2, -3 or PDF/UA-1 file may
// name without embedding).
bool is_pdfa_2_3_predefined_cmap(std::string_view name);

}  // namespace vantle::fonts
