/*
 * Fuzzes the raw syntax layer with a fixed-seed generator: each round copies one of three seed
 * files, applies one to four random edits, then runs the index scan, the syntax inspection and the
 * repair step in turn, rescanning the repaired bytes when repair reports a change. The scan may
 * fail only with TooManyObjects, and nothing else may go wrong.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "common/pdf_writer.hpp"
#include "vantle/syntax/raw_scan.hpp"

namespace vantle::syntax {
namespace {

// Damaged copies of small files (bytes flipped, cut, duplicated, syntax characters inserted) go
// through every entry point; none may crash, hang or fail with anything but the object limit.
TEST(Mutation, DamagedFilesNeverBreakTheScanner) {
    const std::string seeds[] = {
        test::simple_pdf(),
        test::xref_stream_only(40, 1, "/Prev 9 /ID [<01> <0203>]"),
        "JNK" + test::simple_pdf("/ID [<A1B> <4E6G>] /Prev 0"),
    };
    const std::string inserts[] = {"(", ")", "<", ">", "<<", ">>", "[", "]", "%", "\n", "\r", " ", "obj", "endobj",
                                   "stream\n", "endstream", "xref\n", "trailer", "startxref\n", "%%EOF", "1 0 obj",
                                   "/Prev 0", "99999999999999999999999", "-", "."};
    // A fixed seed makes any failing round reproducible.
    std::mt19937 rng(12345);
    SafetyLimits limits;
    limits.max_object_count = 5000;
    for (int round = 0; round < 3000; ++round) {
        std::string bytes = seeds[round % 3];
        const int edits = 1 + static_cast<int>(rng() % 4);
        // The empty check keeps the modulo below from dividing by zero once earlier edits have
        // erased or truncated everything.
        for (int e = 0; e < edits && !bytes.empty(); ++e) {
            const std::size_t at = rng() % bytes.size();
            // Flip one byte, erase up to 16 bytes (std::string clamps at the end), insert a syntax
            // token, or truncate at the chosen position.
            switch (rng() % 4) {
                case 0: bytes[at] = static_cast<char>(rng() & 0xFF); break;
                case 1: bytes.erase(at, 1 + rng() % 16); break;
                case 2: bytes.insert(at, inserts[rng() % std::size(inserts)]); break;
                case 3: bytes.resize(at); break;
            }
        }
        auto index = scan_raw_index(bytes, limits);
        if (!index.ok()) {
            ASSERT_EQ(index.error().kind, PdfErrorKind::TooManyObjects);
            continue;
        }
        const SyntaxSummary summary = inspect_raw_syntax(bytes, *index, limits);
        (void)summary;
        const RepairedBytes repaired = repair_for_reader(bytes);
        // When repair reports no change, its byte buffer must stay empty rather than hold a copy
        // of the input.
        if (!repaired.changed) {
            ASSERT_TRUE(repaired.bytes.empty());
            continue;
        }
        auto again = scan_raw_index(repaired.bytes, limits);
        (void)again;
    }
}

}  // namespace
}  // namespace vantle::syntax
