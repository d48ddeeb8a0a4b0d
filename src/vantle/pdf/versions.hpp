// The versions of the libraries under the reader adapter, for `vantle --version` and bug reports:
// only this layer includes them.
#pragma once

#include <string>

namespace vantle::pdf {

struct ReaderLibraryVersions {
    std::string qpdf;  // "11.3.0"
    std::string zlib;  // "1.2.13"
};

ReaderLibraryVersions reader_library_versions();

}  // namespace vantle::pdf
