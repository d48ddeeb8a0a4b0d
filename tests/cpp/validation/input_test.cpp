// Reading the input file, cancelling a run, and the thread with a larger stack.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>

#include "vantle/validation/input.hpp"
#include "vantle/validation/run_thread.hpp"
#include "vantle/vantle.hpp"

namespace {

using namespace vantle;

// Makes a fresh directory under /tmp for one test and removes it with everything in it when the
// object goes out of scope.
class TempDir {
public:
    TempDir() {
        char pattern[] = "/tmp/vantle_input_XXXXXX";
        // mkdtemp replaces the six X characters in the pattern in place, so the pattern has to be
        // a writable array and not a string literal.
        path_ = ::mkdtemp(pattern);
    }
    ~TempDir() { std::filesystem::remove_all(path_); }
    // Writes the bytes in binary mode, so zero bytes and newlines are kept as they are, and
    // returns the full path to pass to read_file.
    std::string file(const std::string& name, const std::string& bytes) const {
        const std::string p = path_ + "/" + name;
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// A document the reader loads: one empty page, a classic cross-reference table.
std::string minimal_pdf() {
    // Each object's offset is recorded before its text is appended, so the cross-reference entry
    // points at the start of "N 0 obj".
    std::string out = "%PDF-1.4\n";
    const char* bodies[] = {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 9 9] >>"};
    std::size_t offsets[3];
    for (int i = 0; i < 3; ++i) {
        offsets[i] = out.size();
        out += std::to_string(i + 1) + " 0 obj\n" + bodies[i] + "\nendobj\n";
    }
    const std::size_t xref = out.size();
    // The subsection "0 4" covers the free entry for object 0 plus the three objects, which
    // matches /Size 4 in the trailer.
    out += "xref\n0 4\n0000000000 65535 f \n";
    for (std::size_t offset : offsets) {
        char line[21];
        // A cross-reference entry must be exactly 20 bytes: 10 offset digits, a space, 5
        // generation digits, a space, 'n', a space and '\n'. The buffer of 21 also holds the
        // terminating NUL.
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
        out += line;
    }
    out += "trailer\n<< /Size 4 /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return out;
}

TEST(ReadInput, ReadsARegularFileWhole) {
    TempDir dir;
    // 3 << 20 is 3,145,728 bytes.
    std::string bytes(3 << 20, 'x');  // several reads, several buffer growths
    // A zero byte in the middle must come back in place, so the reader cannot stop at a NUL.
    bytes[12345] = '\0';
    auto read = read_file(dir.file("a.pdf", bytes), SafetyLimits{});
    ASSERT_TRUE(read.ok());
    EXPECT_EQ(read.value(), bytes);
    auto empty = read_file(dir.file("e.pdf", ""), SafetyLimits{});
    ASSERT_TRUE(empty.ok());
    EXPECT_EQ(empty.value(), "");
}

TEST(ReadInput, FilesThatAreNotRegularAreRefusedWithoutOpening) {
    TempDir dir;
    const std::string fifo = dir.path() + "/pipe.pdf";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const struct {
        std::string path;
        int os_errno;
        const char* text;
    } cases[] = {
        {fifo, EINVAL, "could not read input: not a regular file"},  // no writer: opening it would wait
        {"/dev/zero", EINVAL, "could not read input: not a regular file"},
        {dir.path(), EISDIR, nullptr},
    };
    for (const auto& c : cases) {
        // With unlimited limits, the refusal can only come from the kind of file and not from its
        // size.
        auto read = read_file(c.path, SafetyLimits::unlimited());
        ASSERT_FALSE(read.ok()) << c.path;
        EXPECT_EQ(read.error().kind(), ValidationErrorKind::InputIo) << c.path;
        EXPECT_EQ(read.error().os_errno, c.os_errno) << c.path;
        if (c.text) {
            EXPECT_EQ(read.error().to_string(), c.text);
        }
    }
}

TEST(ReadInput, SparseFileOverTheLimitIsRefusedUnread) {
    TempDir dir;
    const std::string path = dir.file("sparse.pdf", "%PDF-1.4\n");
    // truncate extends the file to 5 << 30 = 5,368,709,120 bytes without writing them. This is the
    // size the expected message compares with the default 268,435,456-byte limit.
    ASSERT_EQ(::truncate(path.c_str(), off_t{5} << 30), 0);
    auto read = read_file(path, SafetyLimits{});
    ASSERT_FALSE(read.ok());
    EXPECT_EQ(read.error().to_string(), "input is 5368709120 bytes, exceeding the 268435456-byte limit");
}

TEST(Cancel, AFlagSetBeforehandEndsEveryEntryPoint) {
    TempDir dir;
    const std::string pdf = minimal_pdf();
    const std::string path = dir.file("m.pdf", pdf);
    std::atomic<bool> cancel{false};
    ValidationOptions options;
    options.profile = ValidationProfile::PdfA1b;
    options.cancel = &cancel;
    ASSERT_TRUE(validate_pdf_bytes(pdf, options).ok());  // the flag alone changes nothing
    // The same options object is used again, so each entry point below has to read the flag when
    // it is called.
    cancel = true;
    EXPECT_TRUE(validate_pdf(path, options).error().is_cancelled());
    EXPECT_TRUE(validate_pdf_bytes(pdf, options).error().is_cancelled());
    EXPECT_TRUE(is_pdf_compliant(path, options).error().is_cancelled());
    auto lazy = is_pdf_compliant_bytes(pdf, options);
    // The compliance-only mode may answer from its preflight before any stage runs.
    EXPECT_TRUE(!lazy.ok() ? lazy.error().is_cancelled() : !lazy.value().is_compliant);
}

TEST(StackThread, RunsTheBodyAndCarriesItsException) {
    int ran = 0;
    // 4 << 20 asks for a 4 MiB stack. The body writes through a reference, so join must come
    // before the check.
    auto thread = StackThread::start(std::size_t{4} << 20, [&] { ran = 1; });
    ASSERT_TRUE(thread);
    thread->join();
    EXPECT_EQ(ran, 1);
    auto throwing = StackThread::start(std::size_t{4} << 20, [] { throw std::runtime_error("from the thread"); });
    ASSERT_TRUE(throwing);
    // join rethrows the exception that was raised on the thread, with its type kept.
    EXPECT_THROW(throwing->join(), std::runtime_error);
}

TEST(StackThread, DeepLimitsMoveTheRunAndItsExceptions) {
    SafetyLimits deep;
    deep.max_reference_depth = 100000;  // more stack than this thread has
    ASSERT_GT(run_stack_size(deep), stack_left());
    const auto caller = std::this_thread::get_id();
    auto result = run_with_stack<bool>(deep, [&]() -> ValidationResult<bool> {
        // A body that reports a different thread and at least 700 << 20 bytes (700 MiB) of stack
        // shows that the deep limits moved the run.
        return std::this_thread::get_id() != caller && stack_left() >= std::size_t{700} << 20;
    });
    ASSERT_TRUE(result.ok());
    EXPECT_TRUE(result.value());
    // What the body throws there is thrown here, for the caller (the binding) to translate.
    EXPECT_THROW(run_with_stack<int>(deep, []() -> ValidationResult<int> { throw std::bad_alloc(); }),
                 std::bad_alloc);
    // The default limits stay on the calling thread.
    auto here = run_with_stack<bool>(SafetyLimits{}, [&]() -> ValidationResult<bool> {
        return std::this_thread::get_id() == caller;
    });
    EXPECT_TRUE(here.value());
}

TEST(StackThread, AStackThatCannotBeReservedGivesNoThread) {
    // ~size_t{0} >> 1 is the largest size with the top bit clear. Reserving that much stack fails,
    // and start returns an empty result instead of throwing.
    EXPECT_FALSE(StackThread::start(~std::size_t{0} >> 1, [] {}));
}

}  // namespace
