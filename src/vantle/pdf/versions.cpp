#include "vantle/pdf/versions.hpp"

// qpdf's headers warn unless told which PointerHolder interface the code uses; none here.
#define POINTERHOLDER_TRANSITION 4
#include <qpdf/QPDF.hh>
#include <zlib.h>

namespace vantle::pdf {

// The versions of the libraries this process runs with, which are the ones it was linked against.
ReaderLibraryVersions reader_library_versions() {
    return {QPDF::QPDFVersion(), zlibVersion()};
}

}  // namespace vantle::pdf
