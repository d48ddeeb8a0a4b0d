// What the inspection of name trees, embedded and associated files, optional content and file
// specifications finds: the lists its rows read.
#pragma once

namespace vantle::files {

struct FileSummary {};

}  // namespace vantle::files
