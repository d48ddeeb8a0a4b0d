#include "vantle/content/inline_image_limits.hpp"

#include <vector>

#include "vantle/content/parser.hpp"
#include "vantle/content/syntax_limits.hpp"

namespace vantle::content {

void inspect_inline_image_limits(const InlineImageTokenization& images, std::string_view context,
                                 std::optional<PdfObjectId> object_id, std::size_t max_nesting,
                                 ContentExecutionSummary& summary) {
    for (const InlineImage& image : images.images) {
        const std::string_view dictionary =
            images.input.substr(image.dictionary_start, image.dictionary_end - image.dictionary_start);
        inspect_content_syntax_limits(dictionary, context, object_id, summary);
        // The values as objects, as operands are read. Each step consumes input, and a nesting
        // beyond the limit only ends this dictionary's walk.
        std::vector<OperandFinding> findings;
        ContentParser parser(dictionary, max_nesting);
        ContentOperation op;
        ContentParser::Step step;
        do {
            step = parser.next(op);
            findings.insert(findings.end(), op.findings.begin(), op.findings.end());
        } while (step == ContentParser::Step::Operation);
        emit_operand_findings(findings, context, object_id, summary);
    }
}

}  // namespace vantle::content
