// The floor the object reader sets: qpdf alone reading every object of a file, then freeing them,
// with nothing of ours on top. This is the one program outside the reader adapter that includes
// qpdf's headers, because what it measures is qpdf itself. For each file given, the median of N
// runs of:
//
//   parse   open the bytes in memory (warnings suppressed) and make qpdf read every object
//   free    destroy the QPDF object, and with it every object it read
//
// and the heap the first run holds once every object is read (malloc's count of bytes in use),
// beside the file's size.
//
//   cmake -S . -B build/bench/tools -G Ninja -DVANTLE_BUILD_TOOLS=ON -DVANTLE_BUILD_PYTHON=OFF -DCMAKE_BUILD_TYPE=Release
//   cmake --build build/bench/tools --target reader_floor_bench
//   build/bench/tools/reader_floor_bench [--runs N] FILE...
//
// One line of JSON per file on standard output.
#define POINTERHOLDER_TRANSITION 4
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

// Bytes malloc has handed out and not taken back, mapped chunks included.
std::size_t heap_in_use() {
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

// The path as a JSON string body: quotes, backslashes and control bytes escaped.
std::string json_text(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
            out += escaped;
        } else {
            out += c;
        }
    }
    return out;
}

double median_ms(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 20;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--runs" && i + 1 < argc) runs = std::max(1, std::atoi(argv[++i]));
        else files.push_back(arg);
    }
    for (const std::string& path : files) {
        std::ifstream in(path, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<double> parse, release;
        std::size_t held = 0;
        std::size_t objects = 0;
        for (int r = 0; r < runs; ++r) {
            const std::size_t before = heap_in_use();
            const auto t0 = std::chrono::steady_clock::now();
            auto q = std::make_unique<QPDF>();
            try {
                q->setSuppressWarnings(true);
                q->processMemoryFile(path.c_str(), bytes.data(), bytes.size());
                auto all = q->getAllObjects();
                objects = all.size();
                for (auto& o : all) (void)o.getTypeCode();
            } catch (const std::exception& e) {
                std::fprintf(stderr, "%s: %s\n", path.c_str(), e.what());
            }
            const auto t1 = std::chrono::steady_clock::now();
            if (r == 0) held = heap_in_use() - before;
            q.reset();
            const auto t2 = std::chrono::steady_clock::now();
            parse.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
            release.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count());
        }
        std::printf("{\"file\": \"%s\", \"bytes\": %zu, \"objects\": %zu, \"parse_ms\": %.3f, \"free_ms\": %.3f, "
                    "\"heap_kib\": %zu}\n",
                    json_text(path).c_str(), bytes.size(), objects, median_ms(parse), median_ms(release), held / 1024);
    }
    return 0;
}
