// What the ICC-based colour spaces, output intents and device colour inspection finds: the lists its rows read.
#pragma once

namespace vantle::color {

struct IccBasedSummary {};

}  // namespace vantle::color
