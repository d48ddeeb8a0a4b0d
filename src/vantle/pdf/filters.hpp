// Bounded decoders for the filters the reader applies by itself while loading (object streams and
// cross-reference streams), so that their size can be known before the reader allocates anything.
// Nothing here ever holds more than the ceiling it is given.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantle::pdf {

struct FilterStep {
    enum class Kind : std::uint8_t { Flate, Lzw, Ascii85, AsciiHex, RunLength };
    Kind kind = Kind::Flate;
    // /DecodeParms of Flate and LZW.
    std::int64_t predictor = 1;
    std::int64_t colors = 1;
    std::int64_t bits_per_component = 8;
    std::int64_t columns = 1;
    std::int64_t early_change = 1;
};

// The filter for a /Filter name as the reader spells it (abbreviations included); nothing for a
// filter the reader does not apply while loading.
std::optional<FilterStep::Kind> loading_filter_kind(std::string_view name);

// Bytes in one predictor row (without the PNG tag byte), or nothing when the parameters are out of
// range or the row would not fit in `ceiling` bytes. A decoder allocates a row or two before it
// reads any data, so rows are bounded by the ceiling before anything is allocated.
std::optional<std::size_t> predictor_row_bytes(const FilterStep& step, std::size_t ceiling);

struct DecodeOutcome {
    enum class Status : std::uint8_t {
        Complete,         // every step ran; `bytes` holds the result (possibly cut short by corrupt data)
        CeilingExceeded,  // some step's output passed the ceiling, or a predictor row would not fit it
        Unsupported,      // a predictor this decoder cannot undo; `bytes` holds the output before it
    };
    Status status = Status::Complete;
    std::string bytes;
    std::size_t produced = 0;  // bytes written by all steps together, also when stopped early
    // Some step stopped at data it cannot read (Flate data that is not Flate, a byte outside the
    // ASCII85 or hexadecimal alphabet, an LZW code beyond its table), which the reader reports as a
    // decoding error; `bytes` still holds what came before. Data that merely ends early is not corrupt.
    bool corrupt = false;
};

// Runs `data` through the steps in order. Each step's output stays within `ceiling` bytes; corrupt
// data ends a step with what it produced so far, as the reader keeps what it could decode.
DecodeOutcome decode_bounded(std::string_view data, const std::vector<FilterStep>& steps, std::size_t ceiling);

}  // namespace vantle::pdf
