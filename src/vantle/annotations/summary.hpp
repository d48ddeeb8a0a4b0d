// What the annotations inspection finds: the lists its rows read.
#pragma once

namespace vantle::annotations {

struct AnnotationSummary {};

}  // namespace vantle::annotations
