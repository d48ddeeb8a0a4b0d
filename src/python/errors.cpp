// The exception classes and the translation of native validation errors into them.
#include "binding.hpp"

namespace vantle::python {

namespace {

PyObject* validation_error_type = nullptr;
PyObject* parse_error_type = nullptr;
PyObject* safety_limit_error_type = nullptr;
PyObject* profile_error_type = nullptr;

int add_exception(PyObject* module, const char* qualified_name, const char* attribute, PyObject* base,
                  PyObject** slot) {
    PyObject* type = PyErr_NewException(qualified_name, base, nullptr);
    if (type == nullptr) return -1;
    Py_INCREF(type);
    if (PyModule_AddObject(module, attribute, type) < 0) {
        Py_DECREF(type);
        Py_DECREF(type);
        return -1;
    }
    *slot = type;  // keeps the extra reference for the life of the process
    return 0;
}

// Sets `type(message)`; for operating-system errors also records the error number, without
// changing the text str() shows.
void set_error(PyObject* type, const std::string& message, int os_errno = 0) {
    Ref text(text_to_python(message));
    if (!text) return;
    Ref exception(PyObject_CallOneArg(type, text.get()));
    if (!exception) return;
    if (os_errno != 0) {
        Ref number(PyLong_FromLong(os_errno));
        if (!number || PyObject_SetAttrString(exception.get(), "errno", number.get()) < 0) return;
    }
    PyErr_SetObject(type, exception.get());
}

}  // namespace

int register_errors(PyObject* module) {
    if (add_exception(module, "_vantle.ValidationError", "ValidationError", PyExc_Exception,
                      &validation_error_type) < 0)
        return -1;
    if (add_exception(module, "_vantle.ParseError", "ParseError", validation_error_type, &parse_error_type) < 0)
        return -1;
    if (add_exception(module, "_vantle.SafetyLimitError", "SafetyLimitError", validation_error_type,
                      &safety_limit_error_type) < 0)
        return -1;
    if (add_exception(module, "_vantle.ProfileError", "ProfileError", validation_error_type,
                      &profile_error_type) < 0)
        return -1;
    return 0;
}

PyObject* raise_validation_error(const ValidationError& error) {
    switch (error.kind()) {
        case ValidationErrorKind::InputIo:
            // The operating system's own text, without the "could not read input" envelope.
            set_error(error.is_not_found() ? PyExc_FileNotFoundError : PyExc_OSError, error.io_message,
                      error.os_errno);
            return nullptr;
        case ValidationErrorKind::Profile:
            set_error(profile_error_type, error.to_string());
            return nullptr;
        case ValidationErrorKind::SafetyLimit:
            set_error(safety_limit_error_type, error.to_string());
            return nullptr;
        case ValidationErrorKind::Parser:
            set_error(parse_error_type, error.to_string());
            return nullptr;
    }
    set_error(validation_error_type, error.to_string());
    return nullptr;
}

}  // namespace vantle::python
