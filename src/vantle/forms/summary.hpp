// What the interactive forms inspection finds: the lists its rows read.
#pragma once

namespace vantle::forms {

struct FormSummary {};

}  // namespace vantle::forms
