/*
 * Reads raw CFF font programs and wraps FreeType faces of them to give glyph widths and glyph
 * lookups. The free functions parse the binary pieces: INDEX structures, DICT operand encodings
 * and reals, FDSelect tables and the width at the head of a charstring. cff_cid_layout combines
 * them to find a CID font's CharStrings, FDArray and FDSelect. CffCidWidths turns that layout into
 * per-glyph widths, caching each glyph's Font DICT and each Private DICT it reads.
 * CachedCffProgram parses the program through FreeType once, on the first parsed() call, for glyph
 * names, CID maps and the built-in encoding. It also memoises both kinds of width per glyph.
 */
#include "vantle/fonts/cff.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_CID_H

#include <charconv>
#include <cmath>
#include <limits>
#include <utility>

#include "vantle/core/utf8.hpp"

namespace vantle::fonts {
namespace {

// Big-endian unsigned value of n bytes at pos, with no bounds check, so callers verify the range
// first; for example bytes 01 02 with n = 2 give 258.
std::uint32_t be(std::string_view b, std::size_t pos, std::size_t n) {
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < n; ++i) v = (v << 8) | static_cast<unsigned char>(b[pos + i]);
    return v;
}

// Packed nibbles of a real are a short decimal text; longer ones are junk.
constexpr std::size_t kMaxRealBytes = 32;

}  // namespace

// An INDEX is a 2-byte count, a 1-byte offset size and count + 1 offsets, then the data; offsets
// count from 1 at the first data byte. For example, count 2, offset size 1 and offsets 1, 4, 6
// give elements [data, data+3) and [data+3, data+5), and end = data+5. An empty INDEX is just its
// 2 count bytes.
std::optional<CffIndex> cff_index(std::string_view bytes, std::size_t pos) {
    // Checking pos against the size first keeps the subtraction from wrapping.
    if (pos > bytes.size() || bytes.size() - pos < 2) return std::nullopt;
    const std::uint32_t count = be(bytes, pos, 2);
    CffIndex index;
    if (count == 0) {
        index.end = pos + 2;
        return index;
    }
    if (bytes.size() - pos < 3) return std::nullopt;
    const std::size_t off_size = static_cast<unsigned char>(bytes[pos + 2]);
    if (off_size < 1 || off_size > 4) return std::nullopt;
    const std::size_t offsets = pos + 3;
    // The offset array must be inside the program before anything is allocated for it.
    const std::size_t array_size = (static_cast<std::size_t>(count) + 1) * off_size;
    if (bytes.size() - offsets < array_size) return std::nullopt;
    const std::size_t data = offsets + array_size;
    index.elements.reserve(count);
    std::uint32_t previous = be(bytes, offsets, off_size);
    // Offsets are 1-based, so a zero first offset cannot name a start inside the data.
    if (previous < 1) return std::nullopt;
    for (std::uint32_t i = 1; i <= count; ++i) {
        const std::uint32_t off = be(bytes, offsets + i * off_size, off_size);
        // Offsets must not decrease, which keeps every element's length non-negative.
        if (off < previous) return std::nullopt;
        // off - 1 is the element's end relative to data, so this keeps every end, and through the
        // order check every start, inside the program.
        if (off - 1 > bytes.size() - data) return std::nullopt;
        index.elements.emplace_back(data + previous - 1, data + off - 1);
        previous = off;
    }
    // One past the last element's data, where the structure that follows the INDEX begins.
    index.end = data + previous - 1;
    return index;
}

// Decodes one integer or fixed operand and returns it with the bytes it used. Bytes 32–246 are b0
// - 139 (139 gives 0), 28 is a 16-bit signed value, 29 a 32-bit one, and 255 a 16.16 fixed value:
// 255 00 01 80 00 gives 98304 / 65536 = 1.5. Byte 30 and bytes below 28 or equal to 31 give no
// number, and so do truncated forms.
std::optional<std::pair<double, std::size_t>> cff_number(std::string_view b) {
    if (b.empty()) return std::nullopt;
    const int b0 = static_cast<unsigned char>(b[0]);
    if (b0 >= 32 && b0 <= 246) return std::pair<double, std::size_t>(b0 - 139, 1);
    if (b0 >= 247 && b0 <= 254) {
        if (b.size() < 2) return std::nullopt;
        const int b1 = static_cast<unsigned char>(b[1]);
        // For example, 248 10 gives 1 × 256 + 10 + 108 = 374, and 252 10 gives -1 × 256 - 10 - 108
        // = -374.
        const int v = b0 <= 250 ? (b0 - 247) * 256 + b1 + 108 : -(b0 - 251) * 256 - b1 - 108;
        return std::pair<double, std::size_t>(v, 2);
    }
    if (b0 == 28) {
        if (b.size() < 3) return std::nullopt;
        return std::pair<double, std::size_t>(static_cast<std::int16_t>(be(b, 1, 2)), 3);
    }
    if (b0 == 29 || b0 == 255) {
        if (b.size() < 5) return std::nullopt;
        const auto v = static_cast<std::int32_t>(be(b, 1, 4));
        return std::pair<double, std::size_t>(b0 == 29 ? v : v / 65536.0, 5);
    }
    return std::nullopt;
}

// Reads a real: after byte 30, each nibble becomes a character of decimal text until nibble f ends
// it, and the count returned includes the 30. For example, 30 1a 5f gives "1.5" and 3 bytes. Text
// that does not parse, or parses to an infinity, becomes 0 rather than a failure. With no
// terminator within kMaxRealBytes bytes there is no value at all.
std::optional<std::pair<double, std::size_t>> cff_real(std::string_view b) {
    if (b.empty() || b[0] != 30) return std::nullopt;
    std::string text;
    for (std::size_t i = 1; i < b.size() && i <= kMaxRealBytes; ++i) {
        const auto byte = static_cast<unsigned char>(b[i]);
        for (int nibble : {byte >> 4, byte & 0x0f}) {
            if (nibble == 0x0f) {
                double value = 0;
                const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
                // from_chars must use the whole text; a reserved nibble's '?' stops it early, so
                // the value is 0.
                if (ec != std::errc() || end != text.data() + text.size()) value = 0;
                if (!std::isfinite(value)) value = 0;
                return std::pair<double, std::size_t>(value, i + 1);
            }
            if (nibble <= 9) text += static_cast<char>('0' + nibble);
            else if (nibble == 0x0a) text += '.';
            else if (nibble == 0x0b) text += 'e';
            else if (nibble == 0x0c) text += "e-";
            else if (nibble == 0x0e) text += '-';
            else text += '?';  // 0x0d is reserved: the value is junk
        }
    }
    return std::nullopt;
}

// Operands pile up until an operator byte, which becomes the key they are stored under. Escape
// byte 12 followed by b gives key 1200 + b, so 12 7 is 1207. A later operator with the same key
// replaces the earlier operands. A malformed operand or a lone escape byte ends the parse and
// keeps what was read, and operands with no operator after them are dropped.
CffDict cff_dict(std::string_view bytes) {
    CffDict dict;
    std::vector<double> operands;
    std::size_t pos = 0;
    // Every step consumes at least one byte.
    while (pos < bytes.size()) {
        const int b0 = static_cast<unsigned char>(bytes[pos]);
        if (b0 == 30) {
            auto real = cff_real(bytes.substr(pos));
            if (!real) break;
            operands.push_back(real->first);
            pos += real->second;
            continue;
        }
        // Bytes 28, 29 and 32 up to 255 start numbers; everything else left here is an operator.
        if (b0 == 28 || b0 == 29 || b0 >= 32) {
            auto number = cff_number(bytes.substr(pos));
            if (!number) break;
            operands.push_back(number->first);
            pos += number->second;
            continue;
        }
        std::uint16_t key = static_cast<std::uint16_t>(b0);
        if (b0 == 12) {
            if (pos + 1 >= bytes.size()) break;
            key = static_cast<std::uint16_t>(1200 + static_cast<unsigned char>(bytes[pos + 1]));
            pos += 2;
        } else {
            pos += 1;
        }
        // The moved-from vector is cleared so the next operator starts with no operands.
        dict[key] = std::move(operands);
        operands.clear();
    }
    return dict;
}

// Returns the first operand of key as an offset. NaN gives 0 and a negative value gives none.
// Values from 9.2e18 up are clamped before the cast, since converting a double beyond the
// integer's range is undefined. The clamped value, like any offset past the end, then fails the
// range checks of cff_index.
std::optional<std::uint64_t> cff_dict_offset(const CffDict& dict, std::uint16_t key) {
    auto it = dict.find(key);
    if (it == dict.end() || it->second.empty()) return std::nullopt;
    const double v = it->second.front();
    if (std::isnan(v)) return 0;
    if (v < 0) return std::nullopt;
    if (v >= 9.2e18) return static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    return static_cast<std::uint64_t>(v);
}

// Format 0 is one Font DICT byte per glyph after the format byte. Format 3 is a range count, then
// ranges of first glyph and FD byte, then a sentinel glyph. For example, ranges (0, fd 0) and (10,
// fd 1) with sentinel 20 give fd 1 for glyph 12 and nothing for glyph 25. Any other format gives
// nothing.
std::optional<std::uint32_t> cff_fd_select(std::string_view bytes, std::size_t pos, std::uint32_t glyph) {
    if (pos >= bytes.size()) return std::nullopt;
    const int format = static_cast<unsigned char>(bytes[pos]);
    if (format == 0) {
        // pos < size is known here, so the subtraction cannot wrap; the check needs a byte for the
        // glyph.
        if (bytes.size() - pos - 1 <= glyph) return std::nullopt;
        return static_cast<unsigned char>(bytes[pos + 1 + glyph]);
    }
    if (format != 3 || bytes.size() - pos < 3) return std::nullopt;
    const std::uint32_t ranges = be(bytes, pos + 1, 2);
    if (ranges == 0) return std::nullopt;
    // Ranges of 3 bytes and a 2-byte sentinel, all inside the program.
    const std::size_t first = pos + 3;
    if ((bytes.size() - first) < static_cast<std::size_t>(ranges) * 3 + 2) return std::nullopt;
    for (std::uint32_t i = 0; i < ranges; ++i) {
        const std::size_t at = first + i * 3;
        const std::uint32_t start = be(bytes, at, 2);
        // The next range's first glyph, or the sentinel after the last range, ends this range; the
        // size check above covers the sentinel read.
        const std::uint32_t next = be(bytes, at + 3, 2);
        if (start <= glyph && glyph < next) return static_cast<unsigned char>(bytes[at + 2]);
    }
    return std::nullopt;
}

// Collects the leading operands up to the first byte that is not a number, which is taken as the
// operator. For endchar (14), exactly one operand is a width. For any other operator, an odd count
// means the first operand is one. A width is added to nominal_width; otherwise default_width is
// used. For example, -20 10 30 then rmoveto has three operands, so the width is nominal_width -
// 20. Running out of bytes before an operator gives no width.
std::optional<double> cff_charstring_width(std::string_view cs, double nominal_width, double default_width) {
    std::vector<double> numbers;
    std::size_t pos = 0;
    while (pos < cs.size()) {
        auto number = cff_number(cs.substr(pos));
        if (!number) break;
        numbers.push_back(number->first);
        pos += number->second;
    }
    if (pos >= cs.size()) return std::nullopt;
    const int op = static_cast<unsigned char>(cs[pos]);
    if (op == 14) return numbers.size() == 1 ? nominal_width + numbers.front() : default_width;
    return numbers.size() % 2 == 1 ? nominal_width + numbers.front() : default_width;
}

// Parses the first entry of the Top DICT INDEX, which follows the Name INDEX.
std::optional<CffDict> cff_top_dict(std::string_view program) {
    // The header size byte is not consulted: the Name INDEX follows the 4-byte header.
    auto names = cff_index(program, 4);
    if (!names) return std::nullopt;
    auto tops = cff_index(program, names->end);
    if (!tops || tops->elements.empty()) return std::nullopt;
    return cff_dict(tops->element(program, 0));
}

// The first FontMatrix entry is the scale from font units to text space. It is 0.001 when the
// program or the entry is absent, as in a standard [0.001 0 0 0.001 0 0].
double cff_font_matrix_scale(std::string_view program) {
    auto top = cff_top_dict(program);
    if (top) {
        auto it = top->find(1207);
        if (it != top->end() && !it->second.empty()) return it->second.front();
    }
    return 0.001;
}

// All three offsets must be present and CharStrings and FDArray must parse as INDEXes. The
// FDSelect offset is only stored; fd_of and width check it later.
std::optional<CffCidLayout> cff_cid_layout(std::string_view program) {
    auto top = cff_top_dict(program);
    if (!top) return std::nullopt;
    auto charstrings_at = cff_dict_offset(*top, 17);
    auto fd_array_at = cff_dict_offset(*top, 1236);
    auto fd_select_at = cff_dict_offset(*top, 1237);
    if (!charstrings_at || !fd_array_at || !fd_select_at) return std::nullopt;
    auto charstrings = cff_index(program, *charstrings_at);
    auto fd_array = cff_index(program, *fd_array_at);
    if (!charstrings || !fd_array) return std::nullopt;
    CffCidLayout layout{std::move(*charstrings), std::move(*fd_array), *fd_select_at, 0.001};
    if (auto it = top->find(1207); it != top->end() && !it->second.empty()) layout.font_matrix_scale = it->second.front();
    return layout;
}

// Parses the layout once, and allows Private DICT parsing up to the program's size in total. fds_
// gets one cache slot per Font DICT; without a layout it stays empty and width returns nothing.
CffCidWidths::CffCidWidths(std::string_view program)
    : program_(program), layout_(cff_cid_layout(program)), private_budget_(program.size()) {
    if (layout_) fds_.resize(layout_->fd_array.elements.size());
}

// Needs layout_, which width checks first. Formats other than 3 are looked up per call through
// cff_fd_select. Format 3 is expanded on the first call into fd_by_glyph_, and later calls only
// index it.
std::optional<std::uint32_t> CffCidWidths::fd_of(std::uint32_t glyph) {
    const std::size_t at = static_cast<std::size_t>(layout_->fd_select_at);
    if (at >= program_.size()) return std::nullopt;
    if (program_[at] != 3) {
        ++fd_select_steps_;
        return cff_fd_select(program_, at, glyph);
    }
    // Ranges: the glyph belongs to the first range holding it. Worked out for every glyph at once,
    // each glyph assigned once, instead of a walk over the ranges per glyph.
    if (!ranges_read_) {
        ranges_read_ = true;
        const std::size_t glyphs = layout_->charstrings.elements.size();
        fd_by_glyph_.assign(glyphs, -1);
        // A missing or truncated range table returns here with ranges_read_ already set and every
        // entry -1, so this and all later calls find no Font DICT.
        const std::size_t ranges = program_.size() - at >= 3 ? be(program_, at + 1, 2) : 0;
        const std::size_t first = at + 3;
        if (ranges == 0 || program_.size() - first < ranges * 3 + 2) return std::nullopt;
        // A "next free glyph" forest with path compression. Assigning g links it to g + 1, so
        // later ranges skip glyphs an earlier range took, and the first range holding a glyph
        // wins, as in cff_fd_select. The extra slot at glyphs points to itself and ends every
        // walk. For example, with 5 glyphs and ranges [0,3) then [1,5), the first assigns 0–2 and
        // the second starts at next_unassigned(1) = 3.
        std::vector<std::uint32_t> unassigned(glyphs + 1);  // the first unassigned glyph at or after each
        for (std::size_t g = 0; g <= glyphs; ++g) unassigned[g] = static_cast<std::uint32_t>(g);
        auto next_unassigned = [&](std::uint32_t g) {
            std::uint32_t root = g;
            while (unassigned[root] != root) root = unassigned[root];
            while (unassigned[g] != root) g = std::exchange(unassigned[g], root);
            return root;
        };
        for (std::size_t i = 0; i < ranges; ++i) {
            ++fd_select_steps_;
            const std::size_t range = first + i * 3;
            const std::uint32_t start = be(program_, range, 2);
            // The end is clamped to the glyph count, so ranges past the charstrings are cut, and
            // start ≥ stop skips the range, which also keeps next_unassigned inside the array.
            const std::uint32_t stop = std::min<std::uint32_t>(be(program_, range + 3, 2), glyphs);
            // The unsigned FD byte is widened to int16 so -1 can still mark a glyph no range
            // covers.
            const auto fd = static_cast<std::int16_t>(static_cast<unsigned char>(program_[range + 2]));
            for (std::uint32_t g = start < stop ? next_unassigned(start) : stop; g < stop; g = next_unassigned(g)) {
                ++fd_select_steps_;
                fd_by_glyph_[g] = fd;
                unassigned[g] = g + 1;
            }
        }
    }
    if (glyph >= fd_by_glyph_.size() || fd_by_glyph_[glyph] < 0) return std::nullopt;
    return static_cast<std::uint32_t>(fd_by_glyph_[glyph]);
}

// Needs fd < fds_.size(), which width checks. Operator 18 in the Font DICT gives the Private
// DICT's size, then its offset. A (offset, size) span already read is reused, so Font DICTs
// sharing one Private DICT cost its bytes only once. Otherwise the span is parsed only if the
// budget still covers its size. For example, in a 10000-byte program, three distinct 4000-byte
// spans leave the budget at 6000, then 2000, so the third Font DICT gets no widths. Absent keys
// read as 0.
std::optional<CffCidWidths::PrivateWidths> CffCidWidths::private_widths(std::uint32_t fd) {
    if (fds_[fd]) return *fds_[fd];
    std::optional<PrivateWidths> out;
    const CffDict font_dict = cff_dict(layout_->fd_array.element(program_, fd));
    auto private_entry = font_dict.find(18);
    if (private_entry != font_dict.end() && private_entry->second.size() >= 2) {
        const double size = private_entry->second[0];
        const double offset = private_entry->second[1];
        // Font DICTs may all name one large Private DICT, or overlapping ones: what is parsed for
        // all of them together stays within the program's size.
        if (size >= 0 && offset >= 0 && offset + size <= static_cast<double>(program_.size())) {
            const std::pair<std::size_t, std::size_t> span(static_cast<std::size_t>(offset),
                                                           static_cast<std::size_t>(size));
            if (auto known = privates_.find(span); known != privates_.end()) {
                out = known->second;
            } else if (span.second <= private_budget_) {
                private_budget_ -= span.second;
                ++private_dicts_read_;
                const CffDict private_dict = cff_dict(program_.substr(span.first, span.second));
                auto value = [&](std::uint16_t key) {
                    auto it = private_dict.find(key);
                    return it == private_dict.end() || it->second.empty() ? 0.0 : it->second.front();
                };
                out = PrivateWidths{value(21), value(20)};
                privates_.emplace(span, *out);
            }
        }
    }
    fds_[fd] = out;
    return out;
}

// Maps glyph to Font DICT to Private DICT widths to charstring width, then scales by the
// FontMatrix and 1000 into thousandths of text space. For example, a charstring width of 1024 with
// a 1/2048 matrix gives 500. Any failed step gives no width.
std::optional<double> CffCidWidths::width(std::uint32_t glyph) {
    if (!layout_ || glyph >= layout_->charstrings.elements.size() || layout_->fd_select_at > program_.size())
        return std::nullopt;
    auto fd = fd_of(glyph);
    if (!fd || *fd >= fds_.size()) return std::nullopt;
    auto widths = private_widths(*fd);
    if (!widths) return std::nullopt;
    auto width = cff_charstring_width(layout_->charstrings.element(program_, glyph), widths->nominal,
                                      widths->default_width);
    if (!width) return std::nullopt;
    return *width * layout_->font_matrix_scale * 1000.0;
}

// Builds a new reader for each call, so nothing is cached between glyphs; CachedCffProgram keeps
// one reader instead.
std::optional<double> cff_cid_glyph_width(std::string_view program, std::uint32_t glyph) {
    return CffCidWidths(program).width(glyph);
}

// ---- Program view ----

class CffFace {
public:
    // Owns an FT_Face opened over the caller's bytes. FreeType reads a memory face in place, so
    // the bytes must outlive this object. Empty bytes, sizes beyond FT_Long and open failures all
    // leave the face null.
    CffFace(FT_Library library, std::string_view bytes) {
        if (!library || bytes.empty() || bytes.size() > static_cast<std::size_t>(std::numeric_limits<FT_Long>::max()))
            return;
        if (FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(bytes.data()),
                               static_cast<FT_Long>(bytes.size()), 0, &face_) != 0)
            face_ = nullptr;
    }
    ~CffFace() {
        if (face_) FT_Done_Face(face_);
    }
    // Copying would make two owners call FT_Done_Face on one face.
    CffFace(const CffFace&) = delete;
    CffFace& operator=(const CffFace&) = delete;
    FT_Face get() const { return face_; }

private:
    FT_Face face_ = nullptr;
};

// Only stores the library and a view of the bytes; nothing is parsed until parsed() or a width is
// asked for.
CachedCffProgram::CachedCffProgram(void* library, std::string_view bytes) : library_(library), bytes_(bytes) {}
CachedCffProgram::~CachedCffProgram() = default;

// Runs once: parsed_done_ is set before any work, so a rejected program returns nullptr on every
// later call without a retry. SFNT-wrapped faces and glyph counts that do not fit 16 bits are
// rejected, since glyph ids are stored as uint16_t. A CID-keyed face fills glyph_by_cid; any other
// face fills names from FreeType's glyph names.
const ParsedCffProgram* CachedCffProgram::parsed() {
    if (parsed_done_) return parsed_ ? &*parsed_ : nullptr;
    parsed_done_ = true;
    face_ = std::make_unique<CffFace>(static_cast<FT_Library>(library_), bytes_);
    FT_Face face = face_->get();
    if (!face || FT_IS_SFNT(face) || face->num_glyphs < 0 || face->num_glyphs >= 65536) return nullptr;
    ParsedCffProgram out;
    FT_Bool cid_keyed = 0;
    out.cid_keyed = FT_Get_CID_Is_Internally_CID_Keyed(face, &cid_keyed) == 0 && cid_keyed;
    const auto count = static_cast<std::uint32_t>(face->num_glyphs);
    if (!out.cid_keyed) out.glyph_names.resize(count);
    for (std::uint32_t gid = 0; gid < count; ++gid) {
        if (out.cid_keyed) {
            FT_UInt cid = 0;
            // CIDs above 0xFFFF are skipped because the map keys are 16-bit.
            if (FT_Get_CID_From_Glyph_Index(face, gid, &cid) == 0 && cid <= 0xFFFF)
                out.glyph_by_cid.emplace(static_cast<std::uint16_t>(cid), static_cast<std::uint16_t>(gid));
            continue;
        }
        // The buffer starts zeroed so a name FreeType leaves unset reads as empty. Empty names and
        // names that are not valid UTF-8 are left out of both name tables.
        char name[256] = {};
        if (FT_HAS_GLYPH_NAMES(face) && FT_Get_Glyph_Name(face, gid, name, sizeof name) == 0 && name[0] != '\0' &&
            is_valid_utf8(name)) {
            out.glyph_names[gid] = std::string(name);
            out.glyph_by_name.emplace(name, static_cast<std::uint16_t>(gid));
        }
    }
    // The built-in encoding (standard, expert or custom) is the Adobe charmap FreeType makes.
    for (int i = 0; i < face->num_charmaps; ++i) {
        const FT_Encoding encoding = face->charmaps[i]->encoding;
        if (encoding != FT_ENCODING_ADOBE_STANDARD && encoding != FT_ENCODING_ADOBE_EXPERT &&
            encoding != FT_ENCODING_ADOBE_CUSTOM)
            continue;
        // Only the first Adobe charmap is used; if it cannot be selected, the program gets no byte
        // encoding. Glyph 0 counts as unmapped.
        if (FT_Set_Charmap(face, face->charmaps[i]) != 0) break;
        for (std::uint32_t code = 0; code < 256; ++code) {
            const FT_UInt gid = FT_Get_Char_Index(face, code);
            if (gid != 0 && gid < count) out.glyph_by_byte[code] = static_cast<std::uint16_t>(gid);
        }
        break;
    }
    // The scale comes from the raw Top DICT, not from FreeType.
    out.font_matrix_scale = cff_font_matrix_scale(bytes_);
    parsed_ = std::move(out);
    return &*parsed_;
}

// Returns the unscaled horizontal advance in font units, memoised per glyph, including glyphs with
// no width. parsed() must have accepted the program before the face is used. Advances outside
// 0–65535 count as no width.
std::optional<double> CachedCffProgram::type1_glyph_width(std::uint16_t glyph) {
    if (auto it = type1_widths_.find(glyph); it != type1_widths_.end()) return it->second;
    std::optional<double> width;
    if (parsed() && face_ && face_->get()) {
        FT_Face face = face_->get();
        if (glyph < face->num_glyphs &&
            FT_Load_Glyph(face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) == 0) {
            const FT_Pos advance = face->glyph->metrics.horiAdvance;
            if (advance >= 0 && advance <= 65535) width = static_cast<double>(advance);
        }
    }
    type1_widths_.emplace(glyph, width);
    return width;
}

// The CID reader is built on first use and then shared by every glyph, so its Font DICT, range and
// Private DICT caches persist; results are memoised per glyph as well.
std::optional<double> CachedCffProgram::cid_glyph_width(std::uint16_t glyph) {
    if (auto it = cid_widths_.find(glyph); it != cid_widths_.end()) return it->second;
    if (!cid_reader_) cid_reader_ = std::make_unique<CffCidWidths>(bytes_);
    const std::optional<double> width = cid_reader_->width(glyph);
    cid_widths_.emplace(glyph, width);
    return width;
}

}  // namespace vantle::fonts
