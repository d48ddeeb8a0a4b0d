/*
 * Decodes a cross-reference stream's data and lists the object numbers its entries mark in use.
 * xref_stream_objects checks /W, inflates the data through inflate_bounded when the filter is
 * FlateDecode, and undoes PNG predictors with undo_png_predictor. It then walks fixed-width rows
 * across the /Index or /Size subsections, folding in-use numbers into runs with add_number. Each
 * failure yields nullopt, and the ceiling bounds how many decoded bytes are accepted.
 */
#include "vantle/syntax/xref_stream.hpp"

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace vantle::syntax {

namespace {

constexpr std::uint64_t kU64Max = std::numeric_limits<std::uint64_t>::max();

// Gives the integer only when it lies in 0..max; a null pointer, a non-integer or an out-of-range
// value gives nothing.
std::optional<std::size_t> small_non_negative(const RawValue* v, std::size_t max) {
    const RawInteger* i = v ? v->as_integer() : nullptr;
    if (!i || *i < 0 || *i > static_cast<RawInteger>(max)) return std::nullopt;
    return static_cast<std::size_t>(*i);
}

// The single element of a one-element array, or the value itself.
const RawValue* single(const RawValue* v) {
    if (!v) return nullptr;
    // A one-element array unwraps; a longer or empty array gives null, so the caller refuses a
    // chain of filters.
    if (const auto* a = v->as_array()) return a->size() == 1 ? &(*a)[0] : nullptr;
    return v;
}

void add_number(std::vector<ObjectNumberRange>& runs, std::uint64_t number) {
    if (number == 0 || number == kU64Max) return;  // object 0 heads the free list
    // Consecutive numbers extend the last run: adding 3, 4, 5, 7 gives [3,6) and [7,8). Excluding
    // the maximum above keeps number + 1 from wrapping.
    if (!runs.empty() && runs.back().second == number) {
        ++runs.back().second;
    } else {
        runs.emplace_back(number, number + 1);
    }
}

}  // namespace

std::optional<std::string> inflate_bounded(std::string_view data, std::size_t ceiling, std::size_t& produced_total) {
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK) return std::nullopt;
    std::string out;
    char buffer[65536];
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    std::size_t remaining_in = data.size();
    int rc = Z_OK;
    bool ok = true;
    while (rc != Z_STREAM_END) {
        if (zs.avail_in == 0 && remaining_in > 0) {
            // zlib's avail_in is a uInt, so larger input is fed in pieces no bigger than that type
            // can hold, each time the previous piece is used up.
            const std::size_t chunk = std::min<std::size_t>(remaining_in, std::numeric_limits<uInt>::max());
            zs.avail_in = static_cast<uInt>(chunk);
            remaining_in -= chunk;
        }
        zs.next_out = reinterpret_cast<Bytef*>(buffer);
        zs.avail_out = sizeof buffer;
        rc = inflate(&zs, Z_NO_FLUSH);
        const std::size_t produced = sizeof buffer - zs.avail_out;
        // Room left is the ceiling minus the output so far, clamped at zero so the subtraction
        // cannot wrap. Example: ceiling 100000 with 65536 bytes held leaves 34464, so a 40000-byte
        // step fails and is not appended.
        if (produced > ceiling - std::min(ceiling, out.size())) {
            ok = false;
            break;
        }
        out.append(buffer, produced);
        if (rc == Z_STREAM_END) break;
        if (rc != Z_OK) {
            // Truncated data keeps what was inflated; anything else is corrupt.
            ok = rc == Z_BUF_ERROR && zs.avail_in == 0 && remaining_in == 0;
            break;
        }
    }
    // inflateEnd runs on every path after a successful init, and produced_total reports the bytes
    // kept even when nothing is returned.
    inflateEnd(&zs);
    produced_total = out.size();
    if (!ok) return std::nullopt;
    return out;
}

std::optional<std::string> undo_png_predictor(std::string_view data, std::size_t columns) {
    // Zero columns is refused, since every row would carry no data.
    if (columns == 0) return std::nullopt;
    // Each encoded row is one filter-type byte followed by `columns` data bytes; the loop
    // condition drops a trailing partial row.
    const std::size_t stride = columns + 1;
    std::string out;
    out.reserve(data.size() / stride * columns);
    // The row above the first is taken as all zeros, which the Up, Average and Paeth filters rely
    // on.
    std::string previous(columns, '\0');
    for (std::size_t row = 0; row + stride <= data.size(); row += stride) {
        const auto filter = static_cast<unsigned char>(data[row]);
        std::string current(data.substr(row + 1, columns));
        for (std::size_t i = 0; i < columns; ++i) {
            const int left = i > 0 ? static_cast<unsigned char>(current[i - 1]) : 0;
            const int up = static_cast<unsigned char>(previous[i]);
            const int up_left = i > 0 ? static_cast<unsigned char>(previous[i - 1]) : 0;
            int add = 0;
            // Filter types 0 to 4 are None, Sub, Up, Average and Paeth; any other type makes the
            // whole decode fail.
            switch (filter) {
                case 0: break;
                case 1: add = left; break;
                case 2: add = up; break;
                case 3: add = (left + up) / 2; break;
                case 4: {
                    const int p = left + up - up_left;
                    const int pa = std::abs(p - left);
                    const int pb = std::abs(p - up);
                    const int pc = std::abs(p - up_left);
                    // Paeth picks the neighbour closest to left + up - up_left, preferring left,
                    // then up, on ties.
                    add = (pa <= pb && pa <= pc) ? left : (pb <= pc ? up : up_left);
                    break;
                }
                default: return std::nullopt;
            }
            // Addition wraps modulo 256: with Up, a byte 0x05 below 0xFE decodes to 0x03.
            current[i] = static_cast<char>((static_cast<unsigned char>(current[i]) + add) & 0xFF);
        }
        out += current;
        previous = std::move(current);
    }
    return out;
}

std::optional<std::vector<ObjectNumberRange>> xref_stream_objects(const RawValue& dict, std::string_view data,
                                                                  std::size_t ceiling, std::size_t& decoded) {
    decoded = 0;
    // Widths.
    const RawValue* w = dict.get("W");
    const RawArray* widths = w ? w->as_array() : nullptr;
    // /W needs at least three entries and extras are ignored. Each width is 0 to 8 bytes, so one
    // field fits in a 64-bit integer.
    if (!widths || widths->size() < 3) return std::nullopt;
    std::size_t width[3];
    for (int i = 0; i < 3; ++i) {
        const auto v = small_non_negative(&(*widths)[i], 8);
        if (!v) return std::nullopt;
        width[i] = *v;
    }
    const std::size_t row = width[0] + width[1] + width[2];
    // An all-zero /W would give rows of no bytes and a division by zero below.
    if (row == 0) return std::nullopt;

    // Data.
    std::string rows;
    const RawValue* filter = single(dict.get("Filter"));
    // This tests the Filter key itself: a Filter that single rejects, such as a two-filter array,
    // takes the else branch and is refused there.
    if (!dict.get("Filter")) {
        decoded = data.size();
        if (data.size() > ceiling) return std::nullopt;
        rows.assign(data);
    } else {
        const RawName* name = filter ? filter->as_name() : nullptr;
        // Only FlateDecode or its abbreviation Fl is decoded.
        if (!name || (name->bytes != "FlateDecode" && name->bytes != "Fl")) return std::nullopt;
        auto inflated = inflate_bounded(data, ceiling, decoded);
        if (!inflated) return std::nullopt;
        rows = std::move(*inflated);
    }
    if (const RawValue* parms = single(dict.get("DecodeParms"))) {
        const RawValue* predictor_value = parms->get("Predictor");
        // A missing /Predictor means 1 (none); a present but invalid one becomes 0, which is
        // refused below.
        const std::size_t predictor = predictor_value ? small_non_negative(predictor_value, 1000).value_or(0) : 1;
        // Values 10 and above select the PNG predictors; 2 and any other value below 10 except 1
        // are refused.
        if (predictor >= 10) {
            const RawValue* columns_value = parms->get("Columns");
            // The row buffer is allocated before any row is read: a row wider than the ceiling
            // is refused first.
            const std::size_t columns =
                columns_value ? small_non_negative(columns_value, std::min<std::size_t>(ceiling, 1 << 20)).value_or(0) : 1;
            const RawValue* colors = parms->get("Colors");
            const RawValue* bits = parms->get("BitsPerComponent");
            // Present /Colors and /BitsPerComponent must be 1 and 8, the only layout
            // undo_png_predictor handles; absent ones are accepted.
            if ((colors && small_non_negative(colors, 64) != 1u) || (bits && small_non_negative(bits, 64) != 8u))
                return std::nullopt;
            auto undone = undo_png_predictor(rows, columns);
            if (!undone) return std::nullopt;
            rows = std::move(*undone);
        } else if (predictor != 1) {
            return std::nullopt;
        }
    }

    // Subsections.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> sections;
    const RawValue* index = dict.get("Index");
    // /Index holds first-and-count pairs. A trailing unpaired value is ignored, and pairs with a
    // non-integer, a negative first or a non-positive count are skipped.
    if (const RawArray* pairs = index ? index->as_array() : nullptr) {
        for (std::size_t i = 0; i + 1 < pairs->size(); i += 2) {
            const RawInteger* first = (*pairs)[i].as_integer();
            const RawInteger* count = (*pairs)[i + 1].as_integer();
            if (!first || !count || *first < 0 || *count <= 0) continue;
            const auto clamp = [](RawInteger v) {
                return v > static_cast<RawInteger>(kU64Max) ? kU64Max : static_cast<std::uint64_t>(v);
            };
            sections.emplace_back(clamp(*first), clamp(*count));
        }
    } else if (const auto size = dict.integer_entry("Size"); size && *size > 0) {
        sections.emplace_back(0, *size > static_cast<RawInteger>(kU64Max) ? kU64Max : static_cast<std::uint64_t>(*size));
    }

    std::vector<ObjectNumberRange> runs;
    // One cursor r consumes rows in order across all subsections and stops when the decoded data
    // runs out; a final partial row is never read.
    const std::size_t available = rows.size() / row;
    std::size_t r = 0;
    for (const auto& [first, count] : sections) {
        for (std::uint64_t k = 0; k < count && r < available; ++k, ++r) {
            // A zero-width type field means every entry is type 1.
            std::uint64_t type = 1;
            if (width[0] > 0) {
                type = 0;
                // The field is big-endian: bytes 0x00 0x02 read as type 2.
                for (std::size_t b = 0; b < width[0]; ++b)
                    type = (type << 8) | static_cast<unsigned char>(rows[r * row + b]);
            }
            // Types 1 and 2 are in use; the bound on first keeps first + k from wrapping.
            if ((type == 1 || type == 2) && first <= kU64Max - k) add_number(runs, first + k);
        }
        if (r >= available) break;
    }
    return runs;
}

}  // namespace vantle::syntax
