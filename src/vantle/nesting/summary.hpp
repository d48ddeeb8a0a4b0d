// What the structure element nesting inspection finds: the lists its rows read.
#pragma once

namespace vantle::nesting {

struct NestingSummary {};

}  // namespace vantle::nesting
