// The one translator of C++ exceptions into Python exceptions, and the guard every entry the
// interpreter calls goes through: an allocation that fails while building a result becomes
// MemoryError, anything else RuntimeError, and the process never ends on an exception that escaped.
#pragma once

#include <exception>
#include <type_traits>

#include "binding.hpp"

namespace vantle::python {

// Sets the Python exception for a C++ exception (the interpreter lock held).
void set_native_exception(std::exception_ptr error) noexcept;

template <class R>
constexpr R failure_value() {
    if constexpr (std::is_pointer_v<R>)
        return nullptr;
    else
        return static_cast<R>(-1);
}

template <auto F>
struct Guarded;

template <class R, class... A, R (*F)(A...)>
struct Guarded<F> {
    static R call(A... args) noexcept {
        try {
            return F(args...);
        } catch (...) {
            set_native_exception(std::current_exception());
            if constexpr (!std::is_void_v<R>) return failure_value<R>();
        }
    }
};

// `guarded<f>` is `f` behind the translator: what a method table, a getter or a type slot names.
template <auto F>
inline constexpr auto guarded = &Guarded<F>::call;

}  // namespace vantle::python
