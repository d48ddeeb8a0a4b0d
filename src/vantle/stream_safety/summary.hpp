// What the stream dictionaries and syntax of streams inspection finds: the lists its rows read.
#pragma once

namespace vantle::stream_safety {

struct StreamSafetySummary {};

}  // namespace vantle::stream_safety
