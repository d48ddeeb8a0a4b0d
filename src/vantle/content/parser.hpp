// Our own content-stream parser: turns (balanced, d0/d1-normalised) content into operations of an
// operator and its operand objects. Operand findings are computed while parsing, in textual order,
// so that objects no operator needs can be dropped without losing them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "vantle/content/syntax_limits.hpp"
#include "vantle/pdf/object.hpp"

namespace vantle::content {

struct ContentOperation {
    std::string op;
    // The operands kept: all of them when there are few; for an operation with very many operands
    // the first and the last ones (`operand_count` stays the real number).
    std::vector<pdf::ObjectPtr> operands;
    std::size_t operand_count = 0;
    std::vector<OperandFinding> findings;  // the operand findings, in operand order

    bool all_operands_kept() const { return operands.size() == operand_count; }
    const pdf::Object* last() const { return operands.empty() ? nullptr : operands.back().get(); }
    const pdf::Object* first() const { return operands.empty() ? nullptr : operands.front().get(); }
};

class ContentParser {
public:
    enum class Step { Operation, End, Malformed, TooDeep };

    ContentParser(std::string_view bytes, std::size_t max_nesting) : bytes_(bytes), max_nesting_(max_nesting) {}

    // Reads the next operation into `out`. Trailing operands without an operator are dropped.
    Step next(ContentOperation& out);

private:
    std::string_view bytes_;
    std::size_t pos_ = 0;
    std::size_t max_nesting_;
};

// True when the whole content parses; TooDeep is reported separately because it stops the run.
ContentParser::Step validate_content(std::string_view bytes, std::size_t max_nesting);

}  // namespace vantle::content
