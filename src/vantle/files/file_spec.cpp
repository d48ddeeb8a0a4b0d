#include "vantle/files/file_spec.hpp"

#include <string>

#include "vantle/pdf/resolve.hpp"

namespace vantle::files {

PdfResult<std::optional<RuleFailure>> inspect_file_spec(const pdf::Document& document, const pdf::Object* value,
                                                         const SafetyLimits& limits, std::string_view label) {
    if (!value) return std::optional<RuleFailure>();
    const std::optional<PdfObjectId> id = value->as_reference();
    VANTLE_TRY(const pdf::Object* resolved, pdf::resolve_optional(&document, value, limits.max_reference_depth));
    const pdf::Dictionary* dict = resolved ? resolved->dictionary_of() : nullptr;
    if (!dict) return std::optional<RuleFailure>();
    const pdf::Object* ef = dict->get("EF");
    if (!ef || ef->is_null()) return std::optional<RuleFailure>();
    std::string text(label);
    text += " contains an EF entry";
    return std::optional<RuleFailure>(RuleFailure(std::move(text), id));
}

}  // namespace vantle::files
