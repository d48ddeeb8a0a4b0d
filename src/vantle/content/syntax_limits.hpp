// PDF/A implementation limits met inside content streams: the raw-syntax scan (literal string
// lengths, hexadecimal strings, name lengths, denormal reals), the operand checks and both of
// them over inline-image dictionaries.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vantle/content/summary.hpp"
#include "vantle/content/tokenizer.hpp"
#include "vantle/core/object_id.hpp"
#include "vantle/pdf/object.hpp"

namespace vantle::content {

// Scans the ordinary content (inline images already removed) and appends to the summary.
void inspect_content_syntax_limits(std::string_view bytes, std::string_view context,
                                   std::optional<PdfObjectId> object_id, ContentExecutionSummary& summary);

// The same scan, and in the same pass the balance test (strings and hexadecimal strings closed,
// dictionaries and arrays balanced): the findings are appended only when the content is
// balanced, and the result is whether it is.
bool inspect_balanced_content_syntax_limits(std::string_view bytes, std::string_view context,
                                            std::optional<PdfObjectId> object_id, ContentExecutionSummary& summary);

// An operand finding waiting for its context: the lists it goes to and the text after the context.
struct OperandFinding {
    enum List : std::uint8_t { Integers = 1, Reals = 2, Strings = 4, StringsPdfa2 = 8, RealsPdfa2 = 16 };
    std::uint8_t lists = 0;
    std::string suffix;  // " contains integer value 2147483648 outside the PDF/A range"
};

// The findings of one scalar operand (integer, real or string); nothing for other kinds.
void scalar_operand_findings(const pdf::Object& value, std::vector<OperandFinding>& out);
void integer_operand_findings(std::int64_t value, std::vector<OperandFinding>& out);
void real_operand_findings(double value, std::vector<OperandFinding>& out);
void string_operand_findings(std::size_t size, std::vector<OperandFinding>& out);
// The findings of one operand, recursing into arrays and dictionary values (not into streams).
void operand_findings(const pdf::Object& value, std::vector<OperandFinding>& out);
void emit_operand_findings(const std::vector<OperandFinding>& findings, std::string_view context,
                           std::optional<PdfObjectId> object_id, ContentExecutionSummary& summary);
void collect_content_object_limit_findings(const pdf::Object& value, std::string_view context,
                                           std::optional<PdfObjectId> object_id, ContentExecutionSummary& summary);

// Plain decimal with the shortest digits that read back to the same number, never exponent form.
std::string format_plain_double(double value);
std::string format_plain_float(float value);

}  // namespace vantle::content
