// The implementation limits inside inline-image dictionaries, which the ordinary content no longer
// holds once the images are cut out of it.
#pragma once

#include <optional>
#include <string_view>

#include "vantle/content/summary.hpp"
#include "vantle/content/tokenizer.hpp"
#include "vantle/core/object_id.hpp"

namespace vantle::content {

// The same limits inside the inline-image dictionaries, which the ordinary content no longer
// holds: the raw-syntax scan and the operand checks of their values, reported with `context`
// (the content's context followed by "/inline image") and the content stream's object id.
// `max_nesting` bounds the arrays and dictionaries read as values; deeper ones end that walk.
void inspect_inline_image_limits(const InlineImageTokenization& images, std::string_view context,
                                 std::optional<PdfObjectId> object_id, std::size_t max_nesting,
                                 ContentExecutionSummary& summary);

}  // namespace vantle::content
