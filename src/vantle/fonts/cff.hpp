// Compact Font Format programs (FontFile3 /Type1C and /CIDFontType0C): our own bounded reader of
// the structures whose details decide a verdict (INDEX, DICT, FDSelect, the width prefix of a
// charstring), and the per-program view the glyph checks read (names, built-in encoding, CIDs,
// widths), the latter built with FreeType.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vantle::fonts {

// ---- Own reader (Adobe Technical Notes #5176 and #5177) ----

struct CffIndex {
    std::vector<std::pair<std::size_t, std::size_t>> elements;  // [begin, end) in the program
    std::size_t end = 0;                                         // first byte after the INDEX
    std::string_view element(std::string_view bytes, std::size_t i) const {
        return bytes.substr(elements[i].first, elements[i].second - elements[i].first);
    }
};
std::optional<CffIndex> cff_index(std::string_view bytes, std::size_t pos);

// Operator key -> operands; two-byte operators (12 x) are 1200 + x. Real operands (byte 30) are
// decoded from their packed nibbles.
using CffDict = std::map<std::uint16_t, std::vector<double>>;
CffDict cff_dict(std::string_view bytes);

// One integer or 16.16 fixed operand: (value, bytes used).
std::optional<std::pair<double, std::size_t>> cff_number(std::string_view bytes);
// A real operand starting at its 30 byte: (value, bytes used).
std::optional<std::pair<double, std::size_t>> cff_real(std::string_view bytes);

std::optional<std::uint64_t> cff_dict_offset(const CffDict& dict, std::uint16_t key);
std::optional<std::uint32_t> cff_fd_select(std::string_view bytes, std::size_t pos, std::uint32_t glyph);
// The width a Type 2 charstring declares before its first operator, without evaluating it.
std::optional<double> cff_charstring_width(std::string_view charstring, double nominal_width, double default_width);

// The Top DICT of the first font: none when the header, Name INDEX or Top DICT INDEX is damaged.
std::optional<CffDict> cff_top_dict(std::string_view program);
// FontMatrix[0] of the Top DICT, 0.001 when absent.
double cff_font_matrix_scale(std::string_view program);
// Where a CID-keyed program keeps what its widths need, read once per program.
struct CffCidLayout {
    CffIndex charstrings;
    CffIndex fd_array;
    std::uint64_t fd_select_at = 0;
    double font_matrix_scale = 0.001;
};
std::optional<CffCidLayout> cff_cid_layout(std::string_view program);

// The widths of a CID-keyed program's glyphs, in text space thousandths. What they need is read
// once per program: the layout, each Font DICT and its Private DICT (once per FD, their reading
// together within the program's size), and an FDSelect of ranges as a table of glyphs.
class CffCidWidths {
public:
    explicit CffCidWidths(std::string_view program);
    std::optional<double> width(std::uint32_t glyph);
    std::size_t private_dicts_read() const { return private_dicts_read_; }
    std::size_t fd_select_steps() const { return fd_select_steps_; }

private:
    std::optional<std::uint32_t> fd_of(std::uint32_t glyph);
    // nominalWidthX and defaultWidthX of a Font DICT's Private DICT.
    struct PrivateWidths {
        double nominal = 0;
        double default_width = 0;
    };
    std::optional<PrivateWidths> private_widths(std::uint32_t fd);

    std::string_view program_;
    std::optional<CffCidLayout> layout_;
    std::vector<std::optional<std::optional<PrivateWidths>>> fds_;  // per FD: not read, or what it gave
    std::map<std::pair<std::size_t, std::size_t>, PrivateWidths> privates_;  // by (offset, size)
    bool ranges_read_ = false;
    std::vector<std::int16_t> fd_by_glyph_;  // an FDSelect of ranges: each glyph's FD, -1 for none
    std::size_t private_budget_ = 0;
    std::size_t private_dicts_read_ = 0;
    std::size_t fd_select_steps_ = 0;
};
std::optional<double> cff_cid_glyph_width(std::string_view program, std::uint32_t glyph);

// ---- Program view ----

struct ParsedCffProgram {
    bool cid_keyed = false;
    std::vector<std::optional<std::string>> glyph_names;  // by glyph id (name-keyed programs)
    std::vector<std::optional<std::uint16_t>> glyph_by_byte = std::vector<std::optional<std::uint16_t>>(256);
    std::unordered_map<std::string, std::uint16_t> glyph_by_name;
    std::unordered_map<std::uint16_t, std::uint16_t> glyph_by_cid;
    double font_matrix_scale = 0.001;
};

class CffFace;  // FreeType's view of the program, kept open for widths

// One program, shared by every font embedding the same stream object.
class CachedCffProgram {
public:
    CachedCffProgram(void* library, std::string_view bytes);
    ~CachedCffProgram();
    CachedCffProgram(const CachedCffProgram&) = delete;
    CachedCffProgram& operator=(const CachedCffProgram&) = delete;

    std::string_view bytes() const { return bytes_; }
    // Computed on first use; none when the reader cannot open the program or it has 65536 glyphs.
    const ParsedCffProgram* parsed();
    // The width of a glyph of a name-keyed program in glyph units, through FreeType's
    // charstring evaluator; remembered per glyph.
    std::optional<double> type1_glyph_width(std::uint16_t glyph);
    // The width of a glyph of a CID-keyed program (own prefix scan), remembered per glyph.
    std::optional<double> cid_glyph_width(std::uint16_t glyph);

private:
    void* library_;
    std::string_view bytes_;
    bool parsed_done_ = false;
    std::optional<ParsedCffProgram> parsed_;
    std::unique_ptr<CffFace> face_;
    std::unordered_map<std::uint16_t, std::optional<double>> type1_widths_;
    std::unordered_map<std::uint16_t, std::optional<double>> cid_widths_;
    std::unique_ptr<CffCidWidths> cid_reader_;
};

}  // namespace vantle::fonts
