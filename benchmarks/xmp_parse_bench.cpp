// Parsing an XMP packet against decoding the stream that holds it, for two 1 MiB packets:
//
//   ancestors  a Photoshop-style photoshop:DocumentAncestors bag of document ids, the way real
//              packets grow to megabytes (17,000 items; Flate keeps about a third of it)
//   keywords   a dc:subject bag of short keywords (28,000 items): the most nodes per byte a
//              plausible packet has, and text Flate shrinks to a fifteenth
//
// Each packet is stored Flate-compressed in a small PDF. The figures are the median and the
// minimum of 41 runs of: inflating it with zlib alone, decoding it through the reader as a
// validation does (Document::decode_stream), and parse_xmp on the decoded bytes.
//
//   cmake -S . -B build/bench -G Ninja -DVANTLE_BUILD_TOOLS=ON -DCMAKE_BUILD_TYPE=Release
//   cmake --build build/bench --target xmp_parse_bench && build/bench/xmp_parse_bench
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <vector>
#include <zlib.h>

#include "vantle/metadata/xmp_parser.hpp"
#include "vantle/pdf/document.hpp"

namespace {

std::string packet(const std::string& schema, const std::string& property, const std::string& items) {
    return "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
           "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
           "<rdf:Description rdf:about=\"\" " +
           schema +
           " xmlns:pdfaid=\"http://www.aiim.org/pdfa/ns/id/\"><pdfaid:part>2</pdfaid:part>"
           "<pdfaid:conformance>B</pdfaid:conformance><" +
           property + "><rdf:Bag>\n" + items + "</rdf:Bag></" + property +
           "></rdf:Description></rdf:RDF></x:xmpmeta>\n<?xpacket end=\"w\"?>";
}

std::string ancestors_packet(std::size_t target) {
    std::mt19937_64 rng(1);
    std::string items;
    char buf[96];
    while (items.size() < target) {
        const unsigned long long a = rng(), b = rng();
        std::snprintf(buf, sizeof buf, "    <rdf:li>xmp.did:%08llx-%04llx-%04llx-%04llx-%012llx</rdf:li>\n", a >> 32,
                      (a >> 16) & 0xffff, a & 0xffff, b >> 48, b & 0xffffffffffffull);
        items += buf;
    }
    return packet("xmlns:photoshop=\"http://ns.adobe.com/photoshop/1.0/\"", "photoshop:DocumentAncestors", items);
}

std::string keywords_packet(std::size_t target) {
    std::string items;
    for (int i = 0; items.size() < target; ++i) items += "<rdf:li>keyword number " + std::to_string(i) + "</rdf:li>\n";
    return packet("xmlns:dc=\"http://purl.org/dc/elements/1.1/\"", "dc:subject", items);
}

std::string deflate(const std::string& data) {
    std::vector<unsigned char> out(compressBound(data.size()));
    uLongf len = out.size();
    compress2(out.data(), &len, reinterpret_cast<const Bytef*>(data.data()), data.size(), Z_DEFAULT_COMPRESSION);
    return std::string(reinterpret_cast<const char*>(out.data()), len);
}

// A one-page PDF whose catalog's /Metadata is the compressed packet (object 2).
std::string pdf_with_metadata(const std::string& compressed) {
    std::string pdf = "%PDF-1.7\n";
    std::vector<std::size_t> offsets;
    auto object = [&](const std::string& body) {
        offsets.push_back(pdf.size());
        pdf += std::to_string(offsets.size()) + " 0 obj\n" + body + "\nendobj\n";
    };
    object("<< /Type /Catalog /Pages 3 0 R /Metadata 2 0 R >>");
    object("<< /Type /Metadata /Subtype /XML /Filter /FlateDecode /Length " + std::to_string(compressed.size()) +
           " >>\nstream\n" + compressed + "\nendstream");
    object("<< /Type /Pages /Kids [4 0 R] /Count 1 >>");
    object("<< /Type /Page /Parent 3 0 R /MediaBox [0 0 612 792] >>");
    const std::size_t xref = pdf.size();
    pdf += "xref\n0 " + std::to_string(offsets.size() + 1) + "\n0000000000 65535 f \n";
    for (std::size_t off : offsets) {
        char line[24];
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", off);
        pdf += line;
    }
    pdf += "trailer\n<< /Size " + std::to_string(offsets.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}

struct Timing {
    double median = 0, minimum = 0;
};

template <class F>
Timing time_ms(F&& f) {
    std::vector<double> times;
    for (int i = 0; i < 41; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        f();
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    std::sort(times.begin(), times.end());
    return {times[times.size() / 2], times.front()};
}

bool run(const char* name, const std::string& xml) {
    const std::string compressed = deflate(xml);
    const std::string pdf = pdf_with_metadata(compressed);
    auto loaded = vantle::pdf::Document::load(pdf, vantle::pdf::LoadOptions{});
    if (!loaded.ok()) {
        std::printf("%s: the PDF did not load\n", name);
        return false;
    }
    const auto& document = *loaded.value();
    const vantle::pdf::Object* object = document.object(vantle::PdfObjectId{2, 0});
    const auto* stream = object ? std::get_if<vantle::pdf::Stream>(&object->value) : nullptr;
    if (!stream) {
        std::printf("%s: no metadata stream\n", name);
        return false;
    }

    std::string out(xml.size(), '\0');
    bool ok = true;
    const Timing inflate = time_ms([&] {
        uLongf n = out.size();
        ok = uncompress(reinterpret_cast<Bytef*>(out.data()), &n, reinterpret_cast<const Bytef*>(compressed.data()),
                        compressed.size()) == Z_OK && ok;
    });
    const Timing decode = time_ms([&] {
        auto decoded = document.decode_stream(*stream, 64u << 20);
        ok = decoded.ok() && decoded.value().size() == xml.size() && ok;
    });
    const Timing parse = time_ms([&] { ok = vantle::metadata::parse_xmp(xml).ok() && ok; });
    std::printf("%-9s %7zu bytes, Flate %6zu | inflate %6.3f (%6.3f) | decode_stream %6.3f (%6.3f) | "
                "parse_xmp %6.3f (%6.3f) | parse/decode %.2f\n",
                name, xml.size(), compressed.size(), inflate.median, inflate.minimum, decode.median, decode.minimum,
                parse.median, parse.minimum, parse.median / decode.median);
    return ok;
}

}  // namespace

int main() {
    std::printf("milliseconds, median (minimum) of 41 runs\n");
    const bool ok = run("ancestors", ancestors_packet(1 << 20)) & run("keywords", keywords_packet(1 << 20));
    if (!ok) std::printf("a decode or a parse failed\n");
    return ok ? 0 : 1;
}
