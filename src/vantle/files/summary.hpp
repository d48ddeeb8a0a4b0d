// What the name trees, embedded and associated files, optional content and file specifications inspection finds: the lists its rows read.
#pragma once

namespace vantle::files {

struct FileSummary {};

}  // namespace vantle::files
