// What the actions inspection finds: the lists its rows read.
#pragma once

namespace vantle::actions {

struct ActionSummary {};

}  // namespace vantle::actions
