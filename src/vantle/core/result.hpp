// A value or an error, without exceptions: every module boundary returns one of these.
#pragma once

#include <cassert>
#include <utility>
#include <variant>

namespace vantle {

// Wrapping an error in Err selects the error alternative explicitly, which matters when T and E
// could both be built from the same value.
template <class E>
struct Err {
    E error;
};

template <class E>
Err<std::decay_t<E>> make_err(E&& e) {
    return Err<std::decay_t<E>>{std::forward<E>(e)};
}

template <class T, class E>
class [[nodiscard]] Result {
public:
    Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}
    Result(E error) : v_(std::in_place_index<1>, std::move(error)) {}
    template <class E2>
    Result(Err<E2> e) : v_(std::in_place_index<1>, E(std::move(e.error))) {}

    bool ok() const { return v_.index() == 0; }
    explicit operator bool() const { return ok(); }

    // The accessors assert the alternative only in debug builds; without the assert, std::get on
    // the wrong alternative throws std::bad_variant_access.
    T& value() & { assert(ok()); return std::get<0>(v_); }
    const T& value() const& { assert(ok()); return std::get<0>(v_); }
    // The rvalue overloads move out of the variant, so the Result must not be read again
    // afterwards.
    T&& value() && { assert(ok()); return std::get<0>(std::move(v_)); }
    E& error() & { assert(!ok()); return std::get<1>(v_); }
    const E& error() const& { assert(!ok()); return std::get<1>(v_); }
    E&& error() && { assert(!ok()); return std::get<1>(std::move(v_)); }

    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

private:
    std::variant<T, E> v_;
};

// Result with no value.
struct Unit {};

}  // namespace vantle

// Propagate an error from an expression returning Result; yields the value otherwise.
#define VANTLE_CONCAT_INNER(a, b) a##b
#define VANTLE_CONCAT(a, b) VANTLE_CONCAT_INNER(a, b)
#define VANTLE_TRY_IMPL(tmp, decl, expr)        \
    auto tmp = (expr);                          \
    if (!tmp.ok()) return std::move(tmp).error(); \
    decl = std::move(tmp).value()
// __LINE__ makes the temporary's name unique per line, so two uses on one line clash. The inner
// error is returned as it is, so the caller's Result must be constructible from that error type.
#define VANTLE_TRY(decl, expr) VANTLE_TRY_IMPL(VANTLE_CONCAT(vantle_try_, __LINE__), decl, expr)
// The do/while(0) wrapper makes the macro act as one statement, even after an unbraced if.
#define VANTLE_CHECK(expr)                                    \
    do {                                                      \
        auto vantle_chk_ = (expr);                            \
        if (!vantle_chk_.ok()) return std::move(vantle_chk_).error(); \
    } while (0)
