// What the XObjects and images inspection finds: the lists its rows read.
#pragma once

namespace vantle::xobjects {

struct XObjectSummary {};

}  // namespace vantle::xobjects
