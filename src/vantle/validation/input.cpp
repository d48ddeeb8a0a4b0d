#include "vantle/validation/input.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include "vantle/vantle.hpp"

namespace vantle {

namespace {

// One read asks for at most this much: small enough that a cancel request is seen within a
// moment on slow storage, large enough that the system-call count does not matter.
constexpr std::size_t kReadChunk = std::size_t{1} << 20;

ValidationError not_a_regular_file(const struct stat& st) {
    if (S_ISDIR(st.st_mode)) return ValidationError::input_io_errno(EISDIR);
    return ValidationError::input_io(EINVAL, "not a regular file");
}

}  // namespace

ValidationResult<std::string> read_input(const std::string& path, const ValidationOptions& options) {
    const SafetyLimits& limits = options.limits;
    if (path.find('\0') != std::string::npos) {
        return ValidationError::input_io(EINVAL, "file name contained an unexpected NUL byte");
    }
    // Opening a FIFO for reading waits for a writer, and a device may never end: look first.
    struct stat named {};
    if (::stat(path.c_str(), &named) != 0) return ValidationError::input_io_errno(errno);
    if (!S_ISREG(named.st_mode)) return not_a_regular_file(named);
    // O_NONBLOCK: should the path have been replaced by a FIFO since, the open still returns at once.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return ValidationError::input_io_errno(errno);
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0) return ValidationError::input_io_errno(errno);
    if (!S_ISREG(st.st_mode)) return not_a_regular_file(st);
    const auto size = static_cast<std::uint64_t>(st.st_size);
    if (size > limits.max_input_size) return ValidationError(PdfError::input_too_large(size, limits.max_input_size));

    // Read at most limit + 1 bytes: a file that grew past the limit while we read is still refused.
    const std::uint64_t cap = limits.max_input_size == UINT64_MAX ? UINT64_MAX : limits.max_input_size + 1;
    // The buffer doubles as bytes arrive instead of taking the announced size at once (a sparse or
    // lying file must not claim memory it never delivers), and stops growing at the announced size
    // plus the one byte that shows a file that grew, so an ordinary file ends in a buffer of its size.
    const std::uint64_t announced = std::min(size == UINT64_MAX ? size : size + 1, cap);
    std::string data;
    std::size_t filled = 0;
    while (filled < cap) {
        if (cancel_requested(options)) return ValidationError(PdfError::cancelled());
        if (filled == data.size()) {
            std::uint64_t grow = std::max<std::uint64_t>(std::uint64_t{data.size()} * 2, kReadChunk);
            if (filled < announced) grow = std::min(grow, announced);
            data.resize(static_cast<std::size_t>(std::min(grow, cap)));
        }
        const std::size_t want = std::min(data.size() - filled, kReadChunk);
        const ssize_t n = ::read(fd, data.data() + filled, want);
        if (n < 0) {
            if (errno == EINTR) continue;  // the cancel flag is looked at first
            return ValidationError::input_io_errno(errno);
        }
        if (n == 0) break;
        filled += static_cast<std::size_t>(n);
    }
    data.resize(filled);
    if (filled > limits.max_input_size) {
        return ValidationError(PdfError::input_too_large(filled, limits.max_input_size));
    }
    return data;
}

ValidationResult<std::string> read_file(const std::string& path, const SafetyLimits& limits) {
    ValidationOptions options;
    options.limits = limits;
    return read_input(path, options);
}

}  // namespace vantle
