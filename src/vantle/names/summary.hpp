// What the name objects as UTF-8 inspection finds: the lists its rows read.
#pragma once

namespace vantle::names {

struct UnicodeNameSummary {};

}  // namespace vantle::names
