// Shared declarations of the _vantle extension module: one registration function per area,
// the type objects other areas need, and the few helpers that cross areas.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "vantle/core/errors.hpp"
#include "vantle/core/limits.hpp"
#include "vantle/report/report.hpp"

namespace vantle::python {

// Owning reference to a Python object; releases it on scope exit unless released.
class Ref {
public:
    Ref() = default;
    explicit Ref(PyObject* o) : o_(o) {}
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    Ref(Ref&& other) noexcept : o_(other.release()) {}
    Ref& operator=(Ref&& other) noexcept {
        if (this != &other) {
            Py_XDECREF(o_);
            o_ = other.release();
        }
        return *this;
    }
    ~Ref() { Py_XDECREF(o_); }

    PyObject* get() const { return o_; }
    PyObject* release() {
        PyObject* o = o_;
        o_ = nullptr;
        return o;
    }
    explicit operator bool() const { return o_ != nullptr; }

private:
    PyObject* o_ = nullptr;
};

// Each area adds its members to the module; 0 on success, -1 with a Python exception set.
// The module file calls them in this order, which is the order the members are registered in.
int register_errors(PyObject* module);
int register_limits(PyObject* module);
int register_results(PyObject* module);
int register_functions(PyObject* module);

// Raises the Python exception that corresponds to a native validation error and returns nullptr.
// This is the only place that decides which exception a native error becomes. `path`, the file a
// path entry point was given (nullptr for bytes), is named by the exception.
PyObject* raise_validation_error(const ValidationError& error, const std::string* path = nullptr);

// SafetyLimits: type check and access to the wrapped record.
bool is_safety_limits(PyObject* object);
const SafetyLimits& safety_limits_of(PyObject* object);

// Result objects built from finished native records (new references, nullptr on failure).
PyObject* wrap_report(ValidationReport&& report);

// Looks up an attribute of vantle._enums, importing it on every call (new reference).
PyObject* enums_attribute(const char* name);

// A text as a quoted, escaped literal: double quotes, backslash escapes for the quotation mark,
// the backslash, \t \r \n \0, and \u{hex} for other non-printable characters.
std::string quoted(std::string_view utf8);

// Builds a Python str from UTF-8 bytes, replacing invalid sequences.
PyObject* text_to_python(std::string_view utf8);

}  // namespace vantle::python
