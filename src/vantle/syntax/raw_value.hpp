// Values as written in the file, and the small bounded parser that reads them from raw bytes.
// The object reader normalises what it parses; the byte-level rules need what was actually written
// (hex digits, literal lengths, integers beyond 64 bits), so the scanner keeps its own parser.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "vantle/core/byte_classes.hpp"

namespace vantle::syntax {

// Wide enough that any literal up to the 64-bit range is exact; longer ones saturate.
using RawInteger = __int128;

inline constexpr RawInteger kRawIntegerMax = static_cast<RawInteger>(~static_cast<unsigned __int128>(0) >> 1);
inline constexpr RawInteger kRawIntegerMin = -kRawIntegerMax - 1;

struct RawValue;
struct RawValueFindings;

struct RawName {
    std::string bytes;  // after "/", #xx escapes decoded
};

struct RawString {
    std::string bytes;  // decoded bytes
    std::size_t decoded_length = 0;
    bool is_hex = false;             // written as <...>
    std::size_t hex_count = 0;       // non-white-space characters between < and >
    bool contains_only_hex = true;   // every such character is a hexadecimal digit
};

struct RawReference {
    std::uint64_t number = 0;
    std::uint64_t generation = 0;
};

struct RawOther {};

using RawArray = std::vector<RawValue>;
using RawDictionary = std::vector<std::pair<std::string, RawValue>>;

struct RawValue {
    enum class Kind : std::uint8_t { Null, Boolean, Integer, Real, Name, String, Array, Dictionary, Reference, Other };

    std::variant<std::monostate, bool, RawInteger, double, RawName, RawString, RawArray, RawDictionary, RawReference,
                 RawOther>
        value;

    RawValue() = default;
    template <class T>
        requires(!std::is_same_v<std::decay_t<T>, RawValue>)
    RawValue(T&& v) : value(std::forward<T>(v)) {}  // NOLINT: any alternative converts
    RawValue(const RawValue&) = default;
    RawValue(RawValue&&) noexcept = default;
    RawValue& operator=(const RawValue&) = default;
    RawValue& operator=(RawValue&&) noexcept = default;
    // Dismantles nested containers with an explicit stack: a value nested a million levels deep
    // must not overflow the call stack when it is dropped.
    ~RawValue();

    Kind kind() const { return static_cast<Kind>(value.index()); }
    bool is_dictionary() const { return kind() == Kind::Dictionary; }
    const RawInteger* as_integer() const { return std::get_if<RawInteger>(&value); }
    const double* as_real() const { return std::get_if<double>(&value); }
    const RawName* as_name() const { return std::get_if<RawName>(&value); }
    const RawString* as_string() const { return std::get_if<RawString>(&value); }
    const RawArray* as_array() const { return std::get_if<RawArray>(&value); }
    const RawDictionary* as_dictionary() const { return std::get_if<RawDictionary>(&value); }
    const RawReference* as_reference() const { return std::get_if<RawReference>(&value); }

    // Dictionary lookup: the last pair with this key, or nullptr (also when this is no dictionary).
    const RawValue* get(std::string_view key) const;
    // The entry as an integer, or nothing.
    std::optional<RawInteger> integer_entry(std::string_view key) const;
    bool name_entry_is(std::string_view key, std::string_view name) const;
};

// Byte classes of PDF syntax.
inline bool is_white_space(unsigned char c) { return pdf_byte_class(c) == PdfByteClass::WhiteSpace; }
inline bool is_eol_byte(unsigned char c) { return c == '\r' || c == '\n'; }
inline bool is_horizontal_space(unsigned char c) { return c == 0 || c == '\t' || c == '\f' || c == ' '; }
inline bool is_delimiter(unsigned char c) { return pdf_byte_class(c) == PdfByteClass::Delimiter; }
inline bool is_regular(unsigned char c) { return pdf_byte_class(c) == PdfByteClass::Regular; }
inline bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }
int hex_digit_value(unsigned char c);  // -1 when not a hexadecimal digit

// Reads values from `bytes` starting at `position`, never past `limit`. Nesting deeper than
// `maximum_depth` or more than `maximum_nodes` values in one call makes that call fail; the parser
// is iterative, so neither a hostile depth nor a large configured limit can exhaust the stack.
class RawParser {
public:
    RawParser(std::string_view bytes, std::size_t position, std::size_t maximum_depth, std::size_t maximum_nodes,
              std::size_t limit = std::string_view::npos);

    std::string_view bytes;
    std::size_t position = 0;
    std::size_t maximum_depth = 0;
    std::size_t maximum_nodes = 0;
    std::size_t nodes = 0;
    std::size_t limit = 0;  // first position the parser may not read
    // When set, parse_value records the implementation-limit and hex-string findings of every
    // value it parses here (only when the whole value parses), as collect_value_findings would.
    RawValueFindings* findings = nullptr;
    // When false, containers inside the top-level value are counted but not filled: they come
    // back empty, for a caller that reads only the top level (a stream's /Length) and the findings.
    bool keep_nested = true;
    // When set, a top-level dictionary keeps only the entry with this key (with keep_nested off,
    // a caller reading one entry then builds nothing else).
    std::optional<std::string_view> kept_top_level_key;

    void skip_space_and_comments();
    // One complete value; nothing when the bytes do not form one within the limits. The node count
    // restarts with every call.
    std::optional<RawValue> parse_value();
    std::optional<RawValue> parse_name();
    std::optional<RawValue> parse_array();
    std::optional<RawValue> parse_dictionary();
    std::optional<RawValue> parse_hex_string();
    std::optional<RawValue> parse_literal_string();
    // After white space and comments: the keyword, bounded by a delimiter, white space or the limit.
    // Advances past it and returns true when present; otherwise leaves the position unchanged.
    bool consume_keyword(std::string_view keyword);

private:
    bool at_end() const { return position >= limit; }
    unsigned char peek(std::size_t ahead = 0) const {
        return position + ahead < limit ? static_cast<unsigned char>(bytes[position + ahead]) : 0;
    }
    // A scalar value or the opening of a container (returned as an empty Array/Dictionary with
    // `opened` set). Containers are filled by parse_value's explicit stack.
    std::optional<RawValue> parse_scalar_or_open(bool& opened);
    std::optional<RawValue> parse_number();
    bool count_node();
};

}  // namespace vantle::syntax
