#include "vantle/fonts/to_unicode.hpp"

#include <limits>
#include <vector>

#include "vantle/fonts/cmap.hpp"

namespace vantle::fonts {
namespace {

constexpr std::uint64_t kSaturated = std::numeric_limits<std::uint64_t>::max();

std::uint32_t unit_at(std::string_view bytes, std::size_t i) {
    return (static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])) << 8) |
           static_cast<unsigned char>(bytes[i + 1]);
}

// Big-endian value of at most four bytes (the code side of a range; longer codes are compared
// bytewise and cannot span more than 65,536 codes unless their leading bytes agree).
std::optional<std::uint64_t> range_span(const std::string& lo, const std::string& hi) {
    // hi - lo over the whole length; more than 65535 (or any difference above the low four bytes)
    // is reported as none.
    std::uint64_t difference = 0;
    for (std::size_t i = 0; i < lo.size(); ++i) {
        const int d = static_cast<int>(static_cast<unsigned char>(hi[i])) - static_cast<unsigned char>(lo[i]);
        if (difference > (std::uint64_t{1} << 40)) return std::nullopt;  // already far beyond 65535
        difference = difference * 256;
        if (d < 0 && difference < static_cast<std::uint64_t>(-d)) return std::nullopt;  // lo > hi was checked
        difference = d < 0 ? difference - static_cast<std::uint64_t>(-d) : difference + static_cast<std::uint64_t>(d);
    }
    return difference;
}

// Adds `j` to the big-endian number `bytes`, keeping its length (a carry out of the first byte is
// dropped).
void add_big_endian(std::string& bytes, std::uint64_t j) {
    for (std::size_t i = bytes.size(); i-- > 0 && j != 0;) {
        const std::uint64_t sum = static_cast<unsigned char>(bytes[i]) + (j & 0xFF);
        bytes[i] = static_cast<char>(sum & 0xFF);
        j = (j >> 8) + (sum >> 8);
    }
}

class Budget {
public:
    explicit Budget(std::uint64_t limit) : limit_(limit) {}
    // Raises the total by `units`; the limit error when it goes past the limit.
    PdfResult<Unit> charge(std::uint64_t units) {
        if (units > kSaturated - total_) return PdfError::unicode_cmap_mapping_limit(kSaturated, limit_);
        total_ += units;
        if (total_ > limit_) return PdfError::unicode_cmap_mapping_limit(total_, limit_);
        return Unit{};
    }

private:
    std::uint64_t limit_;
    std::uint64_t total_ = 0;
};

std::optional<std::string> destination(std::string_view token) {
    std::optional<std::string> bytes = parse_cmap_bytes(token);
    if (bytes && bytes->size() > kMaxUnicodeDestinationBytes) return std::nullopt;
    return bytes;
}

bool is_pua(std::uint32_t c) {
    return (c >= 0xE000 && c <= 0xF8FF) || (c >= 0xF0000 && c <= 0xFFFFD) || (c >= 0x100000 && c <= 0x10FFFD);
}

}  // namespace

std::uint64_t unicode_mapping_cost(std::size_t code_bytes, std::size_t value_bytes) {
    const std::uint64_t bytes = static_cast<std::uint64_t>(code_bytes) + value_bytes;
    return bytes == 0 ? 1 : 1 + (bytes - 1) / kUnicodeMappingUnitBytes;
}

bool valid_unicode_bytes(std::string_view bytes) {
    if (bytes.empty() || bytes.size() % 2 != 0) return false;
    for (std::size_t i = 0; i < bytes.size(); i += 2) {
        const std::uint32_t u = unit_at(bytes, i);
        if (u >= 0xDC00 && u <= 0xDFFF) return false;
        if (u >= 0xD800 && u <= 0xDBFF) {
            if (i + 2 >= bytes.size()) return false;
            const std::uint32_t low = unit_at(bytes, i + 2);
            if (low < 0xDC00 || low > 0xDFFF) return false;
            i += 2;
        }
    }
    return true;
}

PdfResult<std::optional<UnicodeCmap>> UnicodeCmap::parse(std::string_view program, std::uint64_t mapping_limit) {
    using Out = std::optional<UnicodeCmap>;
    const std::vector<std::string_view> tokens = cmap_tokens(program);
    UnicodeCmap cmap;
    Budget budget(mapping_limit);
    std::size_t i = 0;
    while (i < tokens.size()) {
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
                if (at + 2 > tokens.size()) return Out();
                std::optional<std::string> source = parse_cmap_bytes(tokens[at]);
                std::optional<std::string> value = destination(tokens[at + 1]);
                if (!source || !value) return Out();
                VANTLE_CHECK(budget.charge(unicode_mapping_cost(source->size(), value->size())));
                cmap.mappings.insert_or_assign(std::move(*source), std::move(*value));
                at += 2;
                continue;
            }
            if (at + 3 > tokens.size()) return Out();
            std::optional<std::string> lo = parse_cmap_bytes(tokens[at]);
            std::optional<std::string> hi = parse_cmap_bytes(tokens[at + 1]);
            std::optional<std::string> value = destination(tokens[at + 2]);
            if (!lo || !hi || !value || lo->size() != hi->size() || *lo > *hi) return Out();
            const std::optional<std::uint64_t> span = range_span(*lo, *hi);
            if (!span || *span > 65535) return Out();
            // The whole range is charged before any of it is expanded.
            const std::uint64_t per_mapping = unicode_mapping_cost(lo->size(), value->size());
            VANTLE_CHECK(budget.charge((*span + 1) * per_mapping));
            for (std::uint64_t j = 0; j <= *span; ++j) {
                std::string code = *lo;
                add_big_endian(code, j);
                std::string unicode = *value;
                add_big_endian(unicode, j);
                cmap.mappings.insert_or_assign(std::move(code), std::move(unicode));
            }
            at += 3;
        }
        i = at;
    }
    if (cmap.mappings.empty()) return Out();
    for (const auto& [code, value] : cmap.mappings) {
        if (!valid_unicode_bytes(value)) return Out();
        for (std::size_t k = 0; k + 1 < value.size(); k += 2) {
            const std::uint32_t u = unit_at(value, k);
            if (u == 0x0000 || u == 0xFEFF || u == 0xFFFE) cmap.has_reserved_values = true;
        }
        if (cmap.maps_pua(code)) cmap.pua_codes.insert(code);
    }
    return Out(std::move(cmap));
}

bool UnicodeCmap::maps_pua(std::string_view code) const {
    auto it = mappings.find(std::string(code));
    if (it == mappings.end()) return false;
    const std::string& v = it->second;
    if (!valid_unicode_bytes(v)) return false;
    for (std::size_t i = 0; i + 1 < v.size(); i += 2) {
        std::uint32_t c = unit_at(v, i);
        if (c >= 0xD800 && c <= 0xDBFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (unit_at(v, i + 2) - 0xDC00);
            i += 2;
        }
        if (is_pua(c)) return true;
    }
    return false;
}

}  // namespace vantle::fonts
