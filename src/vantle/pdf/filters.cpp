/*
 * Decodes the five filters the loader applies itself, each step writing into a fresh string
 * through an Output that refuses any byte past the ceiling, so a step ends with StepEnd::Ceiling
 * instead of growing further. decode_bounded chains the steps, feeding each step's output to the
 * next. Before decoding a step it checks the predictor row size with predictor_row_bytes, and
 * after decoding it undoes TIFF or PNG prediction, which never lengthens the data. One byte
 * counter, DecodeOutcome::produced, is shared by every step's Output, so it totals all steps,
 * including one stopped early.
 */
#include "vantle/pdf/filters.hpp"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <limits>

namespace vantle::pdf {

namespace {

using Status = DecodeOutcome::Status;

// What one step ended with. Corrupt data is not a failure of the check: the reader keeps what it
// decoded, so the output so far is what counts; it is only noted.
enum class StepEnd : std::uint8_t { Done, Corrupt, Ceiling };

// Wraps one step's output string. The ceiling bounds that string's size, while `produced_` refers
// to a counter outside it that keeps growing across steps.
class Output {
public:
    Output(std::string& out, std::size_t ceiling, std::size_t& produced)
        : out_(out), ceiling_(ceiling), produced_(produced) {}
    // False when the byte would pass the ceiling.
    bool push(char c) {
        if (out_.size() >= ceiling_) return false;
        out_.push_back(c);
        ++produced_;
        return true;
    }
    bool append(const char* data, std::size_t n) {
        // Compares n with the room left, computed so that the subtraction cannot wrap. For
        // example, ceiling 10 and size 8 leave 2, so appending 3 fails and none of the 3 bytes is
        // written.
        if (n > ceiling_ - std::min(ceiling_, out_.size())) return false;
        out_.append(data, n);
        produced_ += n;
        return true;
    }

private:
    std::string& out_;
    std::size_t ceiling_;
    std::size_t& produced_;
};

// Inflates the whole input with zlib, 64 KiB of output at a time. Each buffer goes to `out` before
// the return code is looked at, so bytes decoded just before an error or the stream end are kept.
StepEnd inflate_step(std::string_view in, Output& out) {
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return StepEnd::Done;
    std::array<char, 65536> buffer{};
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    std::size_t remaining = in.size();
    StepEnd end = StepEnd::Done;
    for (;;) {
        // zlib counts input in uInt, so an input longer than that is fed in slices of at most its
        // maximum; a new slice goes in only after the previous one is used up.
        if (z.avail_in == 0 && remaining > 0) {
            const std::size_t chunk = std::min<std::size_t>(remaining, std::numeric_limits<uInt>::max());
            z.avail_in = static_cast<uInt>(chunk);
            remaining -= chunk;
        }
        z.next_out = reinterpret_cast<Bytef*>(buffer.data());
        z.avail_out = static_cast<uInt>(buffer.size());
        const int rc = inflate(&z, Z_NO_FLUSH);
        const std::size_t got = buffer.size() - z.avail_out;
        if (!out.append(buffer.data(), got)) {
            end = StepEnd::Ceiling;
            break;
        }
        if (rc != Z_OK) {  // end of data, corrupt data, or no progress possible (data cut short)
            // Z_STREAM_END and Z_BUF_ERROR end the step as Done; only the other codes mark the
            // data corrupt.
            if (rc != Z_STREAM_END && rc != Z_BUF_ERROR) end = StepEnd::Corrupt;
            break;
        }
        // With all input consumed and nothing produced, another call cannot make progress.
        if (got == 0 && z.avail_in == 0 && remaining == 0) break;
    }
    inflateEnd(&z);
    return end;
}

// Decodes LZW with codes read most significant bit first. Each table entry stores its last byte
// (`suffix`), the entry it extends (`prefix`), its first byte (`head`) and its length, so strings
// are rebuilt by walking back instead of being stored.
StepEnd lzw_step(std::string_view in, std::int64_t early_change, Output& out) {
    constexpr int kClear = 256, kEnd = 257, kMaxCodes = 4096;
    std::vector<std::uint16_t> prefix(kMaxCodes), length(kMaxCodes);
    std::vector<unsigned char> suffix(kMaxCodes), head(kMaxCodes);
    for (int i = 0; i < 256; ++i) {
        suffix[i] = head[i] = static_cast<unsigned char>(i);
        length[i] = 1;
    }
    // With EarlyChange set to any non-zero value, the width grows one code earlier: with shift 1,
    // 9 bits become 10 once `next` reaches 511 instead of 512.
    const int shift = early_change == 0 ? 0 : 1;
    int next = 258, width = 9, previous = -1;
    std::uint32_t bits = 0;
    int held = 0;
    std::size_t pos = 0;
    std::array<char, kMaxCodes> word{};
    // Rebuilds a code's string back to front into `word`. Lengths are capped at kMaxCodes, so the
    // string always fits the 4096-byte buffer.
    auto emit = [&](int code) {
        const int n = length[code];
        for (int c = code, i = n - 1; i >= 0; --i) {
            word[static_cast<std::size_t>(i)] = static_cast<char>(suffix[c]);
            c = prefix[c];
        }
        return out.append(word.data(), static_cast<std::size_t>(n));
    };
    for (;;) {
        // Tops up the bit buffer a byte at a time. Fewer bits than a code (at most 12) remain
        // before each byte, so at most 19 bits are live, and the stale high bits of the 32-bit
        // buffer are masked off.
        while (held < width && pos < in.size()) {
            bits = (bits << 8) | static_cast<unsigned char>(in[pos++]);
            held += 8;
        }
        // Leftover bits shorter than a code are padding, so running out of input ends the step as
        // Done.
        if (held < width) return StepEnd::Done;
        const int code = static_cast<int>((bits >> (held - width)) & ((1u << width) - 1));
        held -= width;
        if (code == kClear) {
            next = 258;
            width = 9;
            previous = -1;
            continue;
        }
        if (code == kEnd) return StepEnd::Done;
        if (previous < 0) {
            // At the start or after a clear there is no previous string to extend, so only a
            // literal byte code is valid here.
            if (code > 255) return StepEnd::Corrupt;
            if (!emit(code)) return StepEnd::Ceiling;
            previous = code;
            continue;
        }
        int first;
        if (code < next) {
            if (!emit(code)) return StepEnd::Ceiling;
            first = head[code];
        } else if (code == next && next < kMaxCodes) {
            first = head[previous];
            if (!emit(previous) || !out.push(static_cast<char>(first))) return StepEnd::Ceiling;
        } else {
            return StepEnd::Corrupt;
        }
        // Once all 4096 codes are in use, no entry is added, but decoding carries on with the full
        // table.
        if (next < kMaxCodes) {
            prefix[next] = static_cast<std::uint16_t>(previous);
            suffix[next] = static_cast<unsigned char>(first);
            head[next] = head[previous];
            length[next] = static_cast<std::uint16_t>(std::min(length[previous] + 1, kMaxCodes));
            ++next;
        }
        // The width stops at 12 bits even while `next` stays at the table's end.
        if (next + shift >= (1 << width) && width < 12) ++width;
        previous = code;
    }
}

bool is_space(unsigned char c) { return c == 0 || c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; }

// Decodes ASCII85 in groups of five characters, base 85 with '!' as zero, into four big-endian
// bytes. White space is ignored anywhere and '~' ends the data.
StepEnd ascii85_step(std::string_view in, Output& out) {
    StepEnd end = StepEnd::Done;
    std::uint64_t group = 0;
    int count = 0;
    for (unsigned char c : in) {
        if (is_space(c)) continue;
        if (c == '~') break;
        // 'z' stands for four zero bytes only at a group boundary; elsewhere it falls outside
        // '!'..'u' and marks the data corrupt.
        if (c == 'z' && count == 0) {
            if (!out.append("\0\0\0\0", 4)) return StepEnd::Ceiling;
            continue;
        }
        if (c < '!' || c > 'u') {
            end = StepEnd::Corrupt;
            break;
        }
        group = group * 85 + (c - '!');
        if (++count == 5) {
            const char bytes[4] = {static_cast<char>(group >> 24), static_cast<char>(group >> 16),
                                   static_cast<char>(group >> 8), static_cast<char>(group)};
            if (!out.append(bytes, 4)) return StepEnd::Ceiling;
            group = 0;
            count = 0;
        }
    }
    // A final partial group of k characters is padded with 'u' (84) to five and yields k - 1
    // bytes. For example, 3 characters give 2 bytes, and a lone character gives none. This also
    // runs after a corrupt byte or '~' ended the loop.
    if (count > 1) {
        for (int i = count; i < 5; ++i) group = group * 85 + 84;
        const char bytes[4] = {static_cast<char>(group >> 24), static_cast<char>(group >> 16),
                               static_cast<char>(group >> 8), static_cast<char>(group)};
        if (!out.append(bytes, static_cast<std::size_t>(count - 1))) return StepEnd::Ceiling;
    }
    return end;
}

int hex_value(unsigned char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Pairs hex digits into bytes, high digit first, skipping white space and stopping at '>'.
StepEnd ascii_hex_step(std::string_view in, Output& out) {
    StepEnd end = StepEnd::Done;
    int high = -1;
    for (unsigned char c : in) {
        if (is_space(c)) continue;
        if (c == '>') break;
        const int v = hex_value(c);
        if (v < 0) {
            end = StepEnd::Corrupt;
            break;
        }
        if (high < 0) {
            high = v;
        } else {
            if (!out.push(static_cast<char>(high * 16 + v))) return StepEnd::Ceiling;
            high = -1;
        }
    }
    // An odd final digit is completed with 0, so "A" gives 0xA0.
    if (high >= 0 && !out.push(static_cast<char>(high * 16))) return StepEnd::Ceiling;
    return end;
}

// Reads run-length records. A length byte n below 128 copies the next n + 1 bytes, and n above 128
// repeats the next byte 257 - n times (129 gives 128 copies, 255 gives 2). The value 128 ends the
// data.
StepEnd run_length_step(std::string_view in, Output& out) {
    std::size_t pos = 0;
    while (pos < in.size()) {
        const auto n = static_cast<unsigned char>(in[pos++]);
        if (n == 128) break;
        if (n < 128) {
            // A literal run cut short by the end of input copies what remains instead of failing.
            const std::size_t take = std::min<std::size_t>(n + 1u, in.size() - pos);
            if (!out.append(in.data() + pos, take)) return StepEnd::Ceiling;
            pos += take;
        } else {
            // A repeat length with no byte after it ends the data without marking it corrupt.
            if (pos >= in.size()) break;
            const char c = in[pos++];
            for (int i = 0; i < 257 - n; ++i)
                if (!out.push(c)) return StepEnd::Ceiling;
        }
    }
    return StepEnd::Done;
}

bool valid_bits(std::int64_t bits) { return bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 16; }

// Undoes the PNG predictors, row by row; a row with an unknown tag ends the data.
std::string undo_png(std::string_view in, std::size_t row, std::size_t pixel_bytes) {
    std::string out;
    // Reserves room for whole rows only, with the tag byte of each row dropped: 25 input bytes
    // with 4-byte rows hold 5 rows, so 20 bytes come out.
    out.reserve(in.size() / (row + 1) * row);
    // The row above the first row counts as all zeros, as do pixels left of the row start.
    std::string previous(row, '\0');
    std::string current(row, '\0');
    // Only complete rows (tag plus `row` bytes) are decoded; a trailing partial row is dropped.
    for (std::size_t at = 0; at + row + 1 <= in.size(); at += row + 1) {
        const auto tag = static_cast<unsigned char>(in[at]);
        if (tag > 4) break;
        for (std::size_t i = 0; i < row; ++i) {
            const int raw = static_cast<unsigned char>(in[at + 1 + i]);
            // Neighbours are taken one whole pixel back (`pixel_bytes`), from the already decoded
            // row, not from the raw bytes.
            const int left = i >= pixel_bytes ? static_cast<unsigned char>(current[i - pixel_bytes]) : 0;
            const int up = static_cast<unsigned char>(previous[i]);
            const int up_left = i >= pixel_bytes ? static_cast<unsigned char>(previous[i - pixel_bytes]) : 0;
            int add = 0;
            switch (tag) {
                case 1: add = left; break;
                case 2: add = up; break;
                case 3: add = (left + up) / 2; break;
                case 4: {
                    // Paeth picks the neighbour closest to left + up - up_left, with ties going to
                    // left, then up. For example, left 10, up 20 and up_left 15 give p 15, pa 5,
                    // pb 5 and pc 0, so up_left is picked.
                    const int p = left + up - up_left;
                    const int pa = std::abs(p - left), pb = std::abs(p - up), pc = std::abs(p - up_left);
                    add = (pa <= pb && pa <= pc) ? left : (pb <= pc ? up : up_left);
                    break;
                }
                default: break;
            }
            // Sums wrap modulo 256.
            current[i] = static_cast<char>((raw + add) & 0xFF);
        }
        out += current;
        // The decoded row becomes the previous one; the old previous buffer is fully overwritten
        // by the next row.
        std::swap(previous, current);
    }
    return out;
}

// Undoes the TIFF predictor 2: each sample is stored as the difference to the same component of
// the pixel before it in the row.
std::string undo_tiff(std::string_view in, std::size_t row, std::size_t colors, std::size_t bits, std::size_t columns) {
    // Keeps only whole rows. `row` is at least 1 because predictor_row_bytes accepted the
    // parameters, so the division is defined.
    std::string out(in.substr(0, in.size() / row * row));
    // Samples are kept modulo 2^bits, so sums wrap within one sample.
    const std::uint32_t mask = bits == 16 ? 0xFFFFu : (1u << bits) - 1;
    auto get = [&](std::size_t base, std::size_t sample) -> std::uint32_t {
        const std::size_t bit = sample * bits;
        if (bits == 16) {
            return (static_cast<std::uint32_t>(static_cast<unsigned char>(out[base + bit / 8])) << 8) |
                   static_cast<unsigned char>(out[base + bit / 8 + 1]);
        }
        const auto byte = static_cast<unsigned char>(out[base + bit / 8]);
        // Samples below 8 bits are packed from the high end of each byte: with 4 bits, sample 1
        // sits at bit 4 and shifts by 0, which gives the low nibble.
        return (byte >> (8 - bits - bit % 8)) & mask;
    };
    auto set = [&](std::size_t base, std::size_t sample, std::uint32_t v) {
        const std::size_t bit = sample * bits;
        v &= mask;
        if (bits == 16) {
            out[base + bit / 8] = static_cast<char>(v >> 8);
            out[base + bit / 8 + 1] = static_cast<char>(v);
            return;
        }
        const std::size_t s = 8 - bits - bit % 8;
        auto byte = static_cast<unsigned char>(out[base + bit / 8]);
        byte = static_cast<unsigned char>((byte & ~(mask << s)) | (v << s));
        out[base + bit / 8] = static_cast<char>(byte);
    };
    const std::size_t samples = colors * columns;
    for (std::size_t base = 0; base + row <= out.size(); base += row)
        for (std::size_t s = colors; s < samples; ++s) set(base, s, get(base, s) + get(base, s - colors));
    return out;
}

}  // namespace

std::optional<FilterStep::Kind> loading_filter_kind(std::string_view name) {
    using K = FilterStep::Kind;
    if (name == "FlateDecode" || name == "Fl") return K::Flate;
    if (name == "LZWDecode" || name == "LZW") return K::Lzw;
    if (name == "ASCII85Decode" || name == "A85") return K::Ascii85;
    if (name == "ASCIIHexDecode" || name == "AHx") return K::AsciiHex;
    if (name == "RunLengthDecode" || name == "RL") return K::RunLength;
    return std::nullopt;
}

std::optional<std::size_t> predictor_row_bytes(const FilterStep& step, std::size_t ceiling) {
    // Colors, columns and bit depth are checked first, so zero or negative values never reach the
    // unsigned arithmetic below.
    if (step.colors < 1 || step.columns < 1 || !valid_bits(step.bits_per_component)) return std::nullopt;
    // A row holds at least `colors` and `columns` bits; beyond that, the product in 128 bits cannot
    // overflow while the ceiling is below 2^40.
    const std::uint64_t cap = static_cast<std::uint64_t>(std::min<std::size_t>(ceiling, std::size_t{1} << 40)) * 8;
    if (static_cast<std::uint64_t>(step.colors) > cap || static_cast<std::uint64_t>(step.columns) > cap)
        return std::nullopt;
    const unsigned __int128 row_bits = static_cast<unsigned __int128>(step.colors) *
                                       static_cast<unsigned __int128>(step.bits_per_component) *
                                       static_cast<unsigned __int128>(step.columns);
    // Rounds bits up to whole bytes: 3 colors × 8 bits × 100 columns is 2400 bits, or 300 bytes,
    // and 1 × 1 × 10 is 10 bits, or 2 bytes.
    const unsigned __int128 row = (row_bits + 7) / 8;
    // A row longer than the ceiling is refused; a row of exactly the ceiling is accepted.
    if (row > ceiling) return std::nullopt;
    return static_cast<std::size_t>(row);
}

DecodeOutcome decode_bounded(std::string_view data, const std::vector<FilterStep>& steps, std::size_t ceiling) {
    DecodeOutcome outcome;
    // `input` always holds the data about to be decoded: the original bytes first, then each
    // step's output.
    std::string input(data);
    for (const FilterStep& step : steps) {
        // The row buffers come first: refuse a row wider than the ceiling before decoding anything.
        std::optional<std::size_t> row;
        // Only Flate and LZW carry predictors, and Predictor 1 means none.
        const bool predicted = (step.kind == FilterStep::Kind::Flate || step.kind == FilterStep::Kind::Lzw) &&
                               step.predictor != 1;
        if (predicted) {
            // Predictor 2 is TIFF, and 10 to 15 are PNG predictors, all handled alike because each
            // PNG row names its own predictor in its tag byte. Any other value stops here with the
            // bytes from before this step.
            if (step.predictor != 2 && (step.predictor < 10 || step.predictor > 15)) {
                outcome.status = Status::Unsupported;
                outcome.bytes = std::move(input);
                return outcome;
            }
            row = predictor_row_bytes(step, ceiling);
            if (!row) {
                // The refusal is split in two: when the parameters are within range, the row
                // failed only against the ceiling.
                const bool sane = step.colors >= 1 && step.columns >= 1 && valid_bits(step.bits_per_component);
                outcome.status = sane ? Status::CeilingExceeded : Status::Unsupported;
                outcome.bytes = std::move(input);
                return outcome;
            }
        }
        std::string output;
        Output out(output, ceiling, outcome.produced);
        StepEnd end = StepEnd::Done;
        switch (step.kind) {
            case FilterStep::Kind::Flate: end = inflate_step(input, out); break;
            case FilterStep::Kind::Lzw: end = lzw_step(input, step.early_change, out); break;
            case FilterStep::Kind::Ascii85: end = ascii85_step(input, out); break;
            case FilterStep::Kind::AsciiHex: end = ascii_hex_step(input, out); break;
            case FilterStep::Kind::RunLength: end = run_length_step(input, out); break;
        }
        // A step that hit the ceiling leaves `bytes` empty; only `produced` tells how far it got.
        if (end == StepEnd::Ceiling) {
            outcome.status = Status::CeilingExceeded;
            return outcome;
        }
        if (end == StepEnd::Corrupt) outcome.corrupt = true;
        // Undoing a predictor never lengthens the data, so the result stays within the ceiling
        // too.
        if (row) {
            const auto colors = static_cast<std::size_t>(step.colors);
            const auto bits = static_cast<std::size_t>(step.bits_per_component);
            if (step.predictor == 2) {
                output = undo_tiff(output, *row, colors, bits, static_cast<std::size_t>(step.columns));
            } else {
                // PNG neighbours lie one whole pixel back, at least one byte: 1 color of 4 bits
                // gives 1 byte, and 3 colors of 16 bits give 6.
                output = undo_png(output, *row, std::max<std::size_t>(1, (colors * bits + 7) / 8));
            }
        }
        input = std::move(output);
    }
    outcome.bytes = std::move(input);
    return outcome;
}

}  // namespace vantle::pdf
