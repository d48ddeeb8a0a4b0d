// The exception classes and the translation of native validation errors into them.
#include <new>

#include "guard.hpp"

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

// What to do about a profile error; it stays outside the message, whose text is fixed.
const char* profile_hint(const ValidationError& error) {
    if (error.variant == ValidationError::Variant::InvalidProfileDeclaration &&
        error.declaration == kBothClaimsDeclaration)
        return "the document claims PDF/A and PDF/UA: vantle.validate_claims() returns a report for each claim, "
               "or pass profile= to validate one of them";
    if (error.variant == ValidationError::Variant::MissingProfileDeclaration)
        return "pass profile= to choose the profile to validate against, e.g. profile=\"2b\"";
    return "pass profile= to validate against a profile of your choice, e.g. profile=\"2b\"";
}

// Why the document names no profile, as a word code can compare instead of the message's text:
// "missing" (no identification schema), "both_claims" (PDF/A and PDF/UA together, each of which
// can be validated on its own), "invalid" (a declaration that names no supported profile).
const char* profile_reason(const ValidationError& error) {
    if (error.variant == ValidationError::Variant::MissingProfileDeclaration) return "missing";
    if (error.variant == ValidationError::Variant::InvalidProfileDeclaration &&
        error.declaration == kBothClaimsDeclaration)
        return "both_claims";
    return "invalid";
}

// The path as Python names files: decoded as os.fsdecode does.
Ref path_to_python(const std::string& path) {
    return Ref(PyUnicode_DecodeFSDefaultAndSize(path.data(), static_cast<Py_ssize_t>(path.size())));
}

int add_note(PyObject* exception, const std::string& note) {
    Ref text(text_to_python(note));
    if (!text) return -1;
    Ref added(PyObject_CallMethod(exception, "add_note", "O", text.get()));
    return added ? 0 : -1;
}

// An operating-system error as Python's own I/O raises it: OSError(errno, text, filename), so that
// str() ends with the file's name and `strerror` is the error's own text.
void set_os_error(PyObject* type, const std::string& message, int os_errno, const std::string* path) {
    Ref text(text_to_python(message));
    if (!text) return;
    Ref exception;
    if (path != nullptr) {
        Ref filename(path_to_python(*path));
        if (!filename) return;
        exception = Ref(PyObject_CallFunction(type, "iOO", os_errno, text.get(), filename.get()));
    } else {
        exception = Ref(PyObject_CallOneArg(type, text.get()));
        if (exception && os_errno != 0) {
            Ref number(PyLong_FromLong(os_errno));
            if (!number || PyObject_SetAttrString(exception.get(), "errno", number.get()) < 0) return;
        }
    }
    if (!exception) return;
    PyErr_SetObject(type, exception.get());
}

// Sets `type(message)`, whose text stays as given: a file's name goes to `filename` and to a note
// that tracebacks show, a hint to `hint` and to a note after it.
void set_error(PyObject* type, const std::string& message, const std::string* path, const char* hint = nullptr,
               const char* reason = nullptr) {
    Ref text(text_to_python(message));
    if (!text) return;
    Ref exception(PyObject_CallOneArg(type, text.get()));
    if (!exception) return;
    if (path != nullptr) {
        Ref filename(path_to_python(*path));
        if (!filename || PyObject_SetAttrString(exception.get(), "filename", filename.get()) < 0) return;
        Ref shown(PyObject_Repr(filename.get()));
        const char* utf8 = shown ? PyUnicode_AsUTF8(shown.get()) : nullptr;
        if (utf8 == nullptr || add_note(exception.get(), std::string("file: ") + utf8) < 0) return;
    }
    if (hint != nullptr) {
        Ref hint_text(text_to_python(hint));
        if (!hint_text || PyObject_SetAttrString(exception.get(), "hint", hint_text.get()) < 0) return;
        if (add_note(exception.get(), std::string("hint: ") + hint) < 0) return;
    }
    if (reason != nullptr) {
        Ref reason_text(text_to_python(reason));
        if (!reason_text || PyObject_SetAttrString(exception.get(), "reason", reason_text.get()) < 0) return;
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
    // Errors from bytes name no file and errors that need no hint carry none: the class defaults.
    if (PyObject_SetAttrString(validation_error_type, "filename", Py_None) < 0) return -1;
    if (PyObject_SetAttrString(profile_error_type, "hint", Py_None) < 0) return -1;
    if (PyObject_SetAttrString(profile_error_type, "reason", Py_None) < 0) return -1;
    return 0;
}

void set_native_exception(std::exception_ptr error) noexcept {
    try {
        std::rethrow_exception(error);
    } catch (const std::bad_alloc&) {
        PyErr_NoMemory();
    } catch (const std::exception& e) {
        PyErr_Format(PyExc_RuntimeError, "internal error in the validator: %s", e.what());
    } catch (...) {
        PyErr_SetString(PyExc_RuntimeError, "internal error in the validator: unknown exception");
    }
}

PyObject* raise_validation_error(const ValidationError& error, const std::string* path) {
    switch (error.kind()) {
        case ValidationErrorKind::InputIo:
            // The operating system's own text, without the "could not read input" envelope.
            set_os_error(error.is_not_found() ? PyExc_FileNotFoundError : PyExc_OSError, error.io_message,
                         error.os_errno, path);
            return nullptr;
        case ValidationErrorKind::Profile:
            set_error(profile_error_type, error.to_string(), path, profile_hint(error), profile_reason(error));
            return nullptr;
        case ValidationErrorKind::SafetyLimit:
            set_error(safety_limit_error_type, error.to_string(), path);
            return nullptr;
        case ValidationErrorKind::Parser:
            set_error(parse_error_type, error.to_string(), path);
            return nullptr;
    }
    set_error(validation_error_type, error.to_string(), path);
    return nullptr;
}

}  // namespace vantle::python
