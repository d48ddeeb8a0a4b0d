// Our own content-stream parser: turns (balanced, d0/d1-normalised) content into operations of an
// operator and its operands. Operand findings are computed while parsing, in textual order, so
// that values no operator needs can be dropped without losing them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vantle/content/syntax_limits.hpp"
#include "vantle/pdf/object.hpp"

namespace vantle::content {

// One operand as the operators read it. Numbers, booleans, names and strings are held by value;
// an array by the bytes it shows (its strings, and those of the arrays inside it, in order: all
// that a text-showing operator reads of an array); a dictionary (a marked-content property list)
// is built as an object. Most operands are numbers, so an operation allocates nothing for them.
struct ContentOperand {
    pdf::ObjectType type = pdf::ObjectType::Null;
    bool boolean = false;
    std::int64_t integer = 0;
    double real = 0;
    std::string text;            // Name: the decoded name; String: its bytes; Array: the bytes it shows
    pdf::ObjectPtr dictionary;   // Dictionary

    bool is_name() const { return type == pdf::ObjectType::Name; }
    bool is_string() const { return type == pdf::ObjectType::String; }
    bool is_array() const { return type == pdf::ObjectType::Array; }
    bool is_dictionary() const { return type == pdf::ObjectType::Dictionary; }
    const std::string* as_name() const { return is_name() ? &text : nullptr; }
    const std::string* as_string() const { return is_string() ? &text : nullptr; }
    std::optional<std::int64_t> as_integer() const {
        return type == pdf::ObjectType::Integer ? std::optional(integer) : std::nullopt;
    }
    std::optional<double> as_real() const { return type == pdf::ObjectType::Real ? std::optional(real) : std::nullopt; }
    const pdf::Dictionary* as_dictionary() const { return is_dictionary() ? dictionary->as_dictionary() : nullptr; }
    bool name_is(std::string_view n) const { return is_name() && text == n; }
};

struct ContentOperation {
    std::string op;
    // The operands kept: all of them when there are few; for an operation with very many operands
    // the first and the last ones (`operand_count` stays the real number).
    std::vector<ContentOperand> operands;
    std::size_t operand_count = 0;
    std::vector<OperandFinding> findings;  // the operand findings, in operand order

    bool all_operands_kept() const { return operands.size() == operand_count; }
    const ContentOperand* last() const { return operands.empty() ? nullptr : &operands.back(); }
    const ContentOperand* first() const { return operands.empty() ? nullptr : &operands.front(); }
};

class ContentParser {
public:
    enum class Step { Operation, End, Malformed, TooDeep };

    ContentParser(std::string_view bytes, std::size_t max_nesting) : bytes_(bytes), max_nesting_(max_nesting) {}

    // Reads the next operation into `out`. Trailing operands without an operator are dropped.
    // Damage is skipped, not fatal: a ']' or '>>' that closes nothing and a dictionary that is
    // none are dropped, and an operator inside an open array or dictionary drops what is open and
    // is read with the operands before it. Malformed only says an operand was left open at the end.
    Step next(ContentOperation& out);

private:
    // An open array or dictionary. Arrays outside any dictionary keep only the bytes they show
    // (in the parser's `shown_`, shared by the nested ones); those inside a dictionary are built as
    // objects, like the dictionary.
    struct Frame {
        enum class Kind : std::uint8_t { Dictionary, Array, ShownArray } kind = Kind::Array;
        std::vector<pdf::ObjectPtr> items;  // Dictionary and Array
        std::size_t kept = 0;               // ShownArray: the elements kept
    };

    std::string_view bytes_;
    std::size_t pos_ = 0;
    std::size_t max_nesting_;
    std::vector<Frame> frames_;  // kept between operations for their storage
    std::string shown_;
};

// True when the whole content parses; TooDeep is reported separately because it stops the run.
ContentParser::Step validate_content(std::string_view bytes, std::size_t max_nesting);

}  // namespace vantle::content
