// Content walk throughput: the executor over every page of a document, in MB of decoded content
// per second. For each file given, the median (minimum) of N runs of:
//
//   decode+walk  execute_content with an empty content cache (the streams inflated as part of it)
//   walk         the same with the cache filled by a first run, so that only the tokenizing,
//                parsing and interpreting of the operators are timed
//
//   cmake -S . -B build/bench/tools -G Ninja -DVANTLE_BUILD_TOOLS=ON -DVANTLE_BUILD_PYTHON=OFF \
//         -DCMAKE_BUILD_TYPE=Release
//   cmake --build build/bench/tools --target content_walk_bench
//   build/bench/tools/content_walk_bench [--runs N] FILE...
//
// One line of JSON per file on standard output (benchmarks/run.py reads them).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "vantle/content/executor.hpp"
#include "vantle/core/limits.hpp"
#include "vantle/pdf/document.hpp"
#include "vantle/pdf/resolve.hpp"

namespace {

double seconds_since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

int bench(const char* path, int runs) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto loaded = vantle::pdf::Document::load(bytes, vantle::pdf::LoadOptions{});
    if (!loaded.ok()) {
        std::fprintf(stderr, "%s: the PDF did not load\n", path);
        return 1;
    }
    const vantle::pdf::Document& document = *loaded.value();
    const vantle::SafetyLimits limits;
    auto catalog = vantle::pdf::resolve_catalog(document, limits);
    if (!catalog.ok() || !catalog.value()) {
        std::fprintf(stderr, "%s: no catalog\n", path);
        return 1;
    }
    auto pages = vantle::pdf::collect_pages(document, *catalog.value(), limits);
    if (!pages.ok()) {
        std::fprintf(stderr, "%s: no pages\n", path);
        return 1;
    }
    const vantle::content::TaggedTextLanguage no_tagged_language;

    std::vector<double> cold, warm;
    std::uint64_t decoded = 0;
    vantle::content::ContentCache filled;
    for (int r = 0; r < runs; ++r) {
        vantle::content::ContentCache cache;
        auto t0 = std::chrono::steady_clock::now();
        auto summary = vantle::content::execute_content(document, pages.value(), limits, no_tagged_language, cache);
        cold.push_back(seconds_since(t0));
        if (!summary.ok()) {
            std::fprintf(stderr, "%s: the content walk failed\n", path);
            return 1;
        }
        decoded = summary.value().decoded_content_bytes;
        if (r == 0) filled = cache;
    }
    for (int r = 0; r < runs; ++r) {
        vantle::content::ContentCache cache = filled;
        auto t0 = std::chrono::steady_clock::now();
        auto summary = vantle::content::execute_content(document, pages.value(), limits, no_tagged_language, cache);
        warm.push_back(seconds_since(t0));
    }
    const double mb = static_cast<double>(decoded) / 1e6;
    std::printf(
        "{\"file\": \"%s\", \"decoded_mb\": %.3f, \"decode_walk_s\": %.6f, \"decode_walk_min_s\": %.6f, "
        "\"walk_s\": %.6f, \"walk_min_s\": %.6f, \"walk_mb_per_s\": %.1f, \"decode_walk_mb_per_s\": %.1f}\n",
        path, mb, median(cold), *std::min_element(cold.begin(), cold.end()), median(warm),
        *std::min_element(warm.begin(), warm.end()), mb / median(warm), mb / median(cold));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 7;
    int status = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--runs" && i + 1 < argc) {
            runs = std::max(1, std::atoi(argv[++i]));
            continue;
        }
        status |= bench(argv[i], runs);
    }
    return status;
}
