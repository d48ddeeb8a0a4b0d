#include "vantle/validation/run_thread.hpp"

#include <algorithm>
#include <cstdint>

namespace vantle {

namespace {

// With the default limits the calling thread's stack is enough and nothing is spawned.
constexpr std::size_t kStackMargin = std::size_t{2} << 20;    // everything but the nested walks
constexpr std::size_t kStackPerLevel = std::size_t{8} << 10;  // a nested run uses about 2.5 KiB
constexpr std::size_t kMaxStack = std::size_t{1} << 30;

}  // namespace

std::size_t run_stack_size(const SafetyLimits& limits) {
    const std::size_t levels =
        std::min<std::size_t>(limits.max_reference_depth, (kMaxStack - kStackMargin) / kStackPerLevel);
    return kStackMargin + levels * kStackPerLevel;
}

std::size_t stack_left() {
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) != 0) return 0;
    void* low = nullptr;
    std::size_t size = 0;
    const bool known = pthread_attr_getstack(&attr, &low, &size) == 0;
    pthread_attr_destroy(&attr);
    if (!known) return 0;
    // The frame's own address, not a local's: under AddressSanitizer's use-after-return checks a
    // local may live on a heap-allocated fake stack.
    const auto sp = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
    const auto bottom = reinterpret_cast<std::uintptr_t>(low);
    return sp > bottom ? sp - bottom : 0;
}

void* StackThread::trampoline(void* self) {
    auto* run = static_cast<StackThread*>(self);
    try {
        run->body_();
    } catch (...) {
        // Carried to the joining thread: an exception must not end a thread that has no handler.
        run->error_ = std::current_exception();
    }
    return nullptr;
}

std::unique_ptr<StackThread> StackThread::start(std::size_t stack_size, std::function<void()> body) {
    std::unique_ptr<StackThread> run(new StackThread(std::move(body)));
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0) return nullptr;
    pthread_t thread;
    const bool started = pthread_attr_setstacksize(&attr, stack_size) == 0 &&
                         pthread_create(&thread, &attr, &StackThread::trampoline, run.get()) == 0;
    pthread_attr_destroy(&attr);
    if (!started) return nullptr;
    run->thread_ = thread;
    return run;
}

void StackThread::join() {
    if (joined_) return;
    pthread_join(thread_, nullptr);
    joined_ = true;
    if (error_) {
        std::exception_ptr error = std::move(error_);
        error_ = nullptr;
        std::rethrow_exception(error);
    }
}

StackThread::~StackThread() {
    if (!joined_) pthread_join(thread_, nullptr);
}

}  // namespace vantle
