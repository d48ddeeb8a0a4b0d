// libFuzzer target: the one-pass XML reader against the pugixml reading it replaced.
//
// The input is XMP bytes in any encoding. Both readings must accept or refuse alike, give the same
// message (the position inside a syntax message aside) and, when they accept, the same tree. A
// disagreement aborts, so it lands in the findings like a crash.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "../tests/cpp/metadata/pugixml_reference.hpp"
#include "vantle/metadata/xml_safety.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (1u << 20)) return 0;
    const std::string text = vantle::metadata::decode_xml(std::string_view(reinterpret_cast<const char*>(data), size));
    const std::string difference = vantle::metadata::reference::disagreement(text);
    if (!difference.empty()) {
        std::fprintf(stderr, "xml reader disagreement: %s\n", difference.c_str());
        std::abort();
    }
    return 0;
}
