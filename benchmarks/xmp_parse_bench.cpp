// Parsing an XMP packet against decoding the stream that holds it: a 1 MiB packet (a dc:subject
// bag), Flate-compressed as a writer would store it. Prints the median of each over 21 runs.
//
//   cmake -S . -B build/bench -G Ninja -DVANTLE_BUILD_TOOLS=ON -DCMAKE_BUILD_TYPE=Release
//   cmake --build build/bench --target xmp_parse_bench && build/bench/xmp_parse_bench
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>
#include <zlib.h>

#include "vantle/metadata/xmp_parser.hpp"

namespace {

std::string packet(std::size_t target) {
    std::string items;
    for (int i = 0; items.size() < target; ++i) items += "<rdf:li>keyword number " + std::to_string(i) + "</rdf:li>\n";
    return "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
           "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
           "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
           "xmlns:pdfaid=\"http://www.aiim.org/pdfa/ns/id/\"><pdfaid:part>2</pdfaid:part>"
           "<pdfaid:conformance>B</pdfaid:conformance><dc:subject><rdf:Bag>\n" +
           items + "</rdf:Bag></dc:subject></rdf:Description></rdf:RDF></x:xmpmeta>\n<?xpacket end=\"w\"?>";
}

template <class F>
double median_ms(F&& f) {
    std::vector<double> times;
    for (int i = 0; i < 21; ++i) {
        auto t0 = std::chrono::steady_clock::now();
        f();
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

}  // namespace

int main() {
    const std::string xml = packet(1 << 20);
    std::vector<unsigned char> compressed(compressBound(xml.size()));
    uLongf clen = compressed.size();
    compress2(compressed.data(), &clen, reinterpret_cast<const Bytef*>(xml.data()), xml.size(), Z_DEFAULT_COMPRESSION);
    compressed.resize(clen);

    std::string out(xml.size(), '\0');
    const double decode = median_ms([&] {
        uLongf n = out.size();
        uncompress(reinterpret_cast<Bytef*>(out.data()), &n, compressed.data(), compressed.size());
    });
    std::size_t subjects = 0;
    const double parse = median_ms([&] {
        auto r = vantle::parse_xmp(xml);
        subjects = r.ok() ? 1 : 0;
    });
    std::printf("packet %zu bytes (Flate %zu bytes)\n", xml.size(), compressed.size());
    std::printf("decode (inflate) median %.3f ms\n", decode);
    std::printf("parse_xmp median        %.3f ms (%s)\n", parse, subjects ? "parsed" : "refused");
    std::printf("parse / decode          %.2f\n", parse / decode);
    return 0;
}
