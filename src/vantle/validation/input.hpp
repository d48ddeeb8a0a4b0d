// Reading the input file of a path entry point.
#pragma once

#include <string>

#include "vantle/core/errors.hpp"
#include "vantle/core/limits.hpp"

namespace vantle {

// The bytes of the regular file at `path`, at most `max_input_size` of them. Anything else at that
// path (a directory, a FIFO, a device, a socket) is refused before it is opened, so an endless or
// blocking source never holds a run. The buffer grows with the bytes that actually arrive, one
// bounded read at a time, and the run's cancel flag is looked at between reads.
ValidationResult<std::string> read_input(const std::string& path, const ValidationOptions& options);

}  // namespace vantle
