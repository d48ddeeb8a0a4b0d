// What the natural-language declarations inspection finds: the lists its rows read.
#pragma once

namespace vantle::language {

struct LanguageSummary {};

}  // namespace vantle::language
