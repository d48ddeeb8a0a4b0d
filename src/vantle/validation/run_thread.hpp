// Threads with a stack of a chosen size, for runs whose nesting limit needs more stack than the
// calling thread has left.
#pragma once

#include <pthread.h>

#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include "vantle/core/errors.hpp"
#include "vantle/core/limits.hpp"

namespace vantle {

// Nested content (forms, patterns, glyph procedures, appearances) and the structure tree are
// walked recursively, bounded by max_reference_depth; this is the stack a run with these limits
// needs (address space is reserved; pages are used only as deep as the walk goes).
std::size_t run_stack_size(const SafetyLimits& limits);

// Bytes of stack left below the caller's frame on the calling thread (0 when it cannot be told).
std::size_t stack_left();

// One body run on a thread of its own with a stack of a chosen size.
class StackThread {
public:
    // Starts `body` on a new thread; nullptr when the system will not create one (address-space or
    // thread limits). Never aborts the process.
    static std::unique_ptr<StackThread> start(std::size_t stack_size, std::function<void()> body);

    StackThread(const StackThread&) = delete;
    StackThread& operator=(const StackThread&) = delete;
    ~StackThread();  // waits for the body, dropping what it threw

    // Waits for the body; rethrows on this thread whatever the body threw.
    void join();

private:
    explicit StackThread(std::function<void()> body) : body_(std::move(body)) {}
    static void* trampoline(void* self);

    std::function<void()> body_;
    std::exception_ptr error_;
    pthread_t thread_{};
    bool joined_ = false;
};

// Runs `body` here when this thread has the stack the limits need, else on a thread with that
// stack. When no such thread can be had the run cannot honour its depth limit, and ends with
// DepthStackLimit instead of overflowing this thread's stack.
template <class T>
ValidationResult<T> run_with_stack(const SafetyLimits& limits, const std::function<ValidationResult<T>()>& body) {
    const std::size_t needed = run_stack_size(limits);
    if (stack_left() >= needed) return body();
    std::optional<ValidationResult<T>> result;
    auto thread = StackThread::start(needed, [&] { result.emplace(body()); });
    if (!thread) return ValidationError(PdfError::depth_stack_limit(limits.max_reference_depth));
    thread->join();
    return std::move(*result);
}

}  // namespace vantle
