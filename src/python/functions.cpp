// The four entry points: argument conversion, the run without the interpreter lock, and results.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>

#include "guard.hpp"
#include "vantle/pdf/versions.hpp"
#include "vantle/validation/driver.hpp"
#include "vantle/validation/rule_catalogue.hpp"
#include "vantle/validation/run_thread.hpp"
#include "vantle/vantle.hpp"

namespace vantle::python {

namespace {

// Profile argument: None, a str, or a vantle.ValidationProfile member (its `value` is parsed).
bool convert_profile(PyObject* object, std::optional<ValidationProfile>* out) {
    if (object == nullptr || object == Py_None) {
        out->reset();
        return true;
    }
    Ref profile_class(enums_attribute("ValidationProfile"));
    if (!profile_class) return false;
    Ref text;
    const int is_member = PyObject_IsInstance(object, profile_class.get());
    if (is_member < 0) return false;
    if (is_member != 0) {
        text = Ref(PyObject_GetAttrString(object, "value"));
        if (!text) return false;
        if (!PyUnicode_Check(text.get())) {
            PyErr_Format(PyExc_TypeError, "ValidationProfile value must be a str, not %.200s",
                         Py_TYPE(text.get())->tp_name);
            return false;
        }
    } else if (PyUnicode_Check(object)) {
        Py_INCREF(object);
        text = Ref(object);
    } else {
        PyErr_SetString(PyExc_TypeError, "profile must be a ValidationProfile, a string, or None");
        return false;
    }
    Py_ssize_t size = 0;
    const char* utf8 = PyUnicode_AsUTF8AndSize(text.get(), &size);
    if (utf8 == nullptr) {
        // Text that is not encodable (lone surrogates) names no profile either.
        PyErr_Clear();
        PyErr_Format(PyExc_ValueError, "unknown validation profile: %U", text.get());
        return false;
    }
    auto parsed = parse_validation_profile(std::string_view(utf8, static_cast<std::size_t>(size)));
    if (!parsed.ok()) {
        const std::string message = parsed.error().to_string();
        Ref m(text_to_python(message));
        if (m) PyErr_SetObject(PyExc_ValueError, m.get());
        return false;
    }
    *out = parsed.value();
    return true;
}

bool convert_limits(PyObject* object, const char* function, SafetyLimits* out) {
    if (object == nullptr || object == Py_None) {
        *out = SafetyLimits{};
        return true;
    }
    if (!is_safety_limits(object)) {
        PyErr_Format(PyExc_TypeError, "%s() argument 'limits' must be SafetyLimits or None, not %.200s", function,
                     Py_TYPE(object)->tp_name);
        return false;
    }
    *out = safety_limits_of(object);
    return true;
}

// File-system path argument (str, bytes or os.PathLike) as the operating system's bytes. Interior NUL
// bytes are kept: reading such a path fails as an input error of its own.
bool convert_path(PyObject* object, const char* function, std::string* out) {
    Ref fspath(PyOS_FSPath(object));
    if (!fspath) {
        if (PyErr_ExceptionMatches(PyExc_TypeError)) {
            PyErr_Clear();
            PyErr_Format(PyExc_TypeError, "%s() argument 'path' must be str, bytes or os.PathLike, not %.200s",
                         function, Py_TYPE(object)->tp_name);
        }
        return false;
    }
    Ref bytes;
    if (PyUnicode_Check(fspath.get())) {
        bytes = Ref(PyUnicode_EncodeFSDefault(fspath.get()));
        if (!bytes) return false;
    } else {
        bytes = std::move(fspath);
    }
    out->assign(PyBytes_AS_STRING(bytes.get()), static_cast<std::size_t>(PyBytes_GET_SIZE(bytes.get())));
    return true;
}

bool parse_options(PyObject* profile, PyObject* limits, const char* function, ValidationOptions* options) {
    return convert_profile(profile, &options->profile) && convert_limits(limits, function, &options->limits);
}

char kw_path[] = "path";
char kw_data[] = "data";
char kw_profile[] = "profile";
char kw_limits[] = "limits";
char* path_keywords[] = {kw_path, kw_profile, kw_limits, nullptr};
char* data_keywords[] = {kw_data, kw_profile, kw_limits, nullptr};

// Common argument handling of the path entry points.
bool path_arguments(PyObject* args, PyObject* kwargs, const char* format, std::string* path,
                    ValidationOptions* options) {
    PyObject* path_object = nullptr;
    PyObject* profile = nullptr;
    PyObject* limits = nullptr;
    if (!PyArg_ParseTupleAndKeywords(args, kwargs, format, path_keywords, &path_object, &profile, &limits))
        return false;
    const char* function = format + 6;  // the name after "O|$OO:"
    return convert_path(path_object, function, path) && parse_options(profile, limits, function, options);
}

// Common argument handling of the byte entry points; `*data` borrows the caller's bytes object,
// which the argument tuple keeps alive (and bytes are immutable) for the whole call.
bool data_arguments(PyObject* args, PyObject* kwargs, const char* format, PyObject** data,
                    ValidationOptions* options) {
    PyObject* profile = nullptr;
    PyObject* limits = nullptr;
    if (!PyArg_ParseTupleAndKeywords(args, kwargs, format, data_keywords, data, &profile, &limits)) return false;
    const char* function = format + 6;
    if (!PyBytes_Check(*data)) {
        PyErr_Format(PyExc_TypeError, "%s() argument 'data' must be bytes, not %.200s", function,
                     Py_TYPE(*data)->tp_name);
        return false;
    }
    return parse_options(profile, limits, function, options);
}

std::string_view bytes_view(PyObject* data) {
    return {PyBytes_AS_STRING(data), static_cast<std::size_t>(PyBytes_GET_SIZE(data))};
}

// What a native run ended with: its result, or the C++ exception that escaped it (a bug or an
// allocation failure; the driver itself returns errors as values).
template <class R>
struct NativeRun {
    std::optional<R> result;
    std::exception_ptr thrown;  // translated once the interpreter lock is held again

    template <class Run>
    void operator()(Run& run) noexcept {
        try {
            result.emplace(run());
        } catch (...) {
            thrown = std::current_exception();
        }
    }
};

// Signals are handled only on the main thread; only there is a run worth watching for them.
unsigned long main_thread_ident = 0;

// How often a run on the main thread looks for a pending signal: short enough that Ctrl-C feels
// immediate, long enough that taking the interpreter lock costs other Python threads nothing.
constexpr auto kSignalPoll = std::chrono::milliseconds(50);
// The stack a run gets when it moves off the main thread: what Linux gives a main thread, or what
// the depth limit needs when that is more.
constexpr std::size_t kRunStack = std::size_t{8} << 20;

struct Finished {
    std::mutex mutex;
    std::condition_variable changed;
    bool done = false;

    void set() {
        std::lock_guard<std::mutex> lock(mutex);
        done = true;
        changed.notify_all();
    }
    bool wait_for(std::chrono::milliseconds period) {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, period, [&] { return done; });
    }
};

// Runs `run` with the GIL released; a failure becomes the Python exception, a result goes
// through `wrap`. On the main thread the run works on a thread of its own while this one looks
// for signals: a handler that raises (Ctrl-C, a signal.alarm timeout) cancels the run, which stops
// at its next check, and the handler's exception is what the caller sees.
template <class Run, class Wrap>
PyObject* run_released(ValidationOptions& options, Run&& run, Wrap&& wrap, const std::string* path = nullptr) {
    using R = decltype(run());
    std::atomic<bool> cancel{false};
    options.cancel = &cancel;
    NativeRun<R> outcome;
    bool interrupted = false;
    if (main_thread_ident != 0 && PyThread_get_thread_ident() == main_thread_ident) {
        Finished finished;
        std::unique_ptr<StackThread> thread;
        Py_BEGIN_ALLOW_THREADS
        try {
            thread = StackThread::start(std::max(kRunStack, run_stack_size(options.limits)), [&] {
                outcome(run);
                finished.set();
            });
        } catch (...) {  // no memory even for the thread's bookkeeping: run here instead
            thread.reset();
        }
        if (thread) {
            while (!finished.wait_for(kSignalPoll)) {
                Py_BLOCK_THREADS
                interrupted = PyErr_CheckSignals() < 0;
                Py_UNBLOCK_THREADS
                if (interrupted) {
                    cancel.store(true, std::memory_order_relaxed);
                    break;
                }
            }
            thread->join();  // the body catches everything
        }
        Py_END_ALLOW_THREADS
        if (interrupted) return nullptr;  // the signal handler's exception is set
        if (!thread) {
            // No thread to be had: run here, unwatched; the driver settles the stack question.
            Py_BEGIN_ALLOW_THREADS
            outcome(run);
            Py_END_ALLOW_THREADS
        }
    } else {
        Py_BEGIN_ALLOW_THREADS
        outcome(run);
        Py_END_ALLOW_THREADS
    }
    if (outcome.thrown) {
        set_native_exception(outcome.thrown);
        return nullptr;
    }
    if (!outcome.result->ok()) return raise_validation_error(outcome.result->error(), path);
    return wrap(std::move(*outcome.result).value());
}

PyObject* compliance_flag(ComplianceResult result) { return PyBool_FromLong(result.is_compliant); }

PyObject* py_validate_pdf(PyObject*, PyObject* args, PyObject* kwargs) {
    std::string path;
    ValidationOptions options;
    if (!path_arguments(args, kwargs, "O|$OO:validate_pdf", &path, &options)) return nullptr;
    return run_released(options, [&] { return validate_pdf(path, options); },
                        [&](ValidationReport report) {
                            if (!report.source) report.source = path;
                            return wrap_report(std::move(report));
                        },
                        &path);
}

PyObject* py_validate_pdf_bytes(PyObject*, PyObject* args, PyObject* kwargs) {
    PyObject* data = nullptr;
    ValidationOptions options;
    if (!data_arguments(args, kwargs, "O|$OO:validate_pdf_bytes", &data, &options)) return nullptr;
    const std::string_view bytes = bytes_view(data);
    return run_released(options, [&] { return validate_pdf_bytes(bytes, options); },
                        [](ValidationReport report) { return wrap_report(std::move(report)); });
}

PyObject* py_is_pdf_compliant(PyObject*, PyObject* args, PyObject* kwargs) {
    std::string path;
    ValidationOptions options;
    if (!path_arguments(args, kwargs, "O|$OO:is_pdf_compliant", &path, &options)) return nullptr;
    return run_released(options, [&] { return is_pdf_compliant(path, options); }, compliance_flag, &path);
}

PyObject* py_is_pdf_compliant_bytes(PyObject*, PyObject* args, PyObject* kwargs) {
    PyObject* data = nullptr;
    ValidationOptions options;
    if (!data_arguments(args, kwargs, "O|$OO:is_pdf_compliant_bytes", &data, &options)) return nullptr;
    const std::string_view bytes = bytes_view(data);
    return run_released(options, [&] { return is_pdf_compliant_bytes(bytes, options); }, compliance_flag);
}

PyObject* wrap_reports(std::vector<ValidationReport> reports, const std::string* path) {
    Ref list(PyList_New(0));
    if (!list) return nullptr;
    for (auto& report : reports) {
        if (path && !report.source) report.source = *path;
        Ref item(wrap_report(std::move(report)));
        if (!item || PyList_Append(list.get(), item.get()) < 0) return nullptr;
    }
    return list.release();
}

PyObject* py_validate_claims(PyObject*, PyObject* args, PyObject* kwargs) {
    std::string path;
    ValidationOptions options;
    if (!path_arguments(args, kwargs, "O|$OO:_validate_claims", &path, &options)) return nullptr;
    return run_released(options, [&] { return validate_claims(path, options); },
                        [&](std::vector<ValidationReport> reports) { return wrap_reports(std::move(reports), &path); },
                        &path);
}

PyObject* py_validate_claims_bytes(PyObject*, PyObject* args, PyObject* kwargs) {
    PyObject* data = nullptr;
    ValidationOptions options;
    if (!data_arguments(args, kwargs, "O|$OO:_validate_claims_bytes", &data, &options)) return nullptr;
    const std::string_view bytes = bytes_view(data);
    return run_released(options, [&] { return validate_claims_bytes(bytes, options); },
                        [](std::vector<ValidationReport> reports) { return wrap_reports(std::move(reports), nullptr); });
}

// [{"id", "family", "description", "clause"}] for every catalogued rule of the profile, the id as
// the profile's reports name it and the clause of the profile's standard ("ISO 19005-2 6.1.2"):
// the rule metadata that machine-readable outputs (SARIF) and the summary table carry.
PyObject* py_rule_catalogue(PyObject*, PyObject* args, PyObject* kwargs) {
    static const char* keywords[] = {"profile", nullptr};
    PyObject* object = nullptr;
    if (!PyArg_ParseTupleAndKeywords(args, kwargs, "O:_rule_catalogue", const_cast<char**>(keywords), &object))
        return nullptr;
    std::optional<ValidationProfile> profile;
    if (!convert_profile(object, &profile)) return nullptr;
    if (!profile) {
        PyErr_SetString(PyExc_TypeError, "a profile is required");
        return nullptr;
    }
    Ref list(PyList_New(0));
    if (!list) return nullptr;
    for (const CatalogueEntry& entry : rule_catalogue()) {
        if (!entry.profiles.contains(*profile)) continue;
        Ref id(text_to_python(remap_local_rule_id(entry.rule_id, *profile)));
        Ref family(text_to_python(std::string(family_name(entry.family))));
        Ref description(text_to_python(entry.description));
        Ref clause(text_to_python(entry.clause(*profile)));
        if (!id || !family || !description || !clause) return nullptr;
        Ref item(PyDict_New());
        if (!item || PyDict_SetItemString(item.get(), "id", id.get()) < 0 ||
            PyDict_SetItemString(item.get(), "family", family.get()) < 0 ||
            PyDict_SetItemString(item.get(), "description", description.get()) < 0 ||
            PyDict_SetItemString(item.get(), "clause", clause.get()) < 0 || PyList_Append(list.get(), item.get()) < 0)
            return nullptr;
    }
    return list.release();
}

// The rule total of a profile, as its reports count passed and failed rules against it.
PyObject* py_rule_total(PyObject*, PyObject* args, PyObject* kwargs) {
    static const char* keywords[] = {"profile", nullptr};
    PyObject* object = nullptr;
    if (!PyArg_ParseTupleAndKeywords(args, kwargs, "O:_rule_total", const_cast<char**>(keywords), &object))
        return nullptr;
    std::optional<ValidationProfile> profile;
    if (!convert_profile(object, &profile)) return nullptr;
    if (!profile) {
        PyErr_SetString(PyExc_TypeError, "a profile is required");
        return nullptr;
    }
    return PyLong_FromUnsignedLongLong(rule_total(*profile));
}

// {"qpdf": version, "zlib": version}: the libraries the reader is built on, for `vantle --version`.
PyObject* py_library_versions(PyObject*, PyObject*) {
    const pdf::ReaderLibraryVersions versions = pdf::reader_library_versions();
    Ref qpdf(text_to_python(versions.qpdf));
    Ref zlib(text_to_python(versions.zlib));
    if (!qpdf || !zlib) return nullptr;
    return Py_BuildValue("{sOsO}", "qpdf", qpdf.get(), "zlib", zlib.get());
}

// Test support, not part of the API: a run that does no work and lasts `seconds` (at most an hour),
// looking at the cancel flag as a validation does. Through the same release-and-watch path as the
// entry points, it lets a test interrupt a run in progress, or keep one busy, on any machine.
PyObject* py_hold_for_tests(PyObject*, PyObject* args) {
    double seconds = 0;
    if (!PyArg_ParseTuple(args, "d:_hold_for_tests", &seconds)) return nullptr;
    if (!(seconds >= 0 && seconds <= 3600)) {
        PyErr_SetString(PyExc_ValueError, "seconds must be between 0 and 3600");
        return nullptr;
    }
    ValidationOptions options;
    const auto length = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(seconds));
    return run_released(
        options,
        [&]() -> ValidationResult<ComplianceResult> {
            const auto end = std::chrono::steady_clock::now() + length;
            while (std::chrono::steady_clock::now() < end) {
                if (cancel_requested(options)) return ValidationError(PdfError::cancelled());
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            return ComplianceResult{true, ValidationProfile::PdfA1b};
        },
        compliance_flag);
}

// Test support: throws the C++ exception named, inside an entry like any other, so that a test
// can see what the translator makes of it.
PyObject* py_throw_for_tests(PyObject*, PyObject* kind) {
    const char* name = PyUnicode_Check(kind) ? PyUnicode_AsUTF8(kind) : nullptr;
    if (name == nullptr) {
        PyErr_SetString(PyExc_TypeError, "kind must be a str");
        return nullptr;
    }
    if (std::string_view(name) == "bad_alloc") throw std::bad_alloc();
    if (std::string_view(name) == "runtime_error") throw std::runtime_error("thrown for a test");
    if (std::string_view(name) == "other") throw 42;
    Py_RETURN_NONE;
}

PyMethodDef functions[] = {
    {"validate_pdf", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(guarded<py_validate_pdf>)),
     METH_VARARGS | METH_KEYWORDS,
     "validate_pdf(path, *, profile=None, limits=None)\n--\n\n"
     "Validate the PDF file at `path` and return a ValidationReport.\n\n"
     "`profile` is None (the document's own declaration decides), a profile code such as \"2b\"\n"
     "or \"PDF/UA-1\", or a ValidationProfile. `limits` is a SafetyLimits or None (defaults)."},
    {"validate_pdf_bytes", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(guarded<py_validate_pdf_bytes>)),
     METH_VARARGS | METH_KEYWORDS,
     "validate_pdf_bytes(data, *, profile=None, limits=None)\n--\n\n"
     "Validate a PDF held in the bytes object `data` and return a ValidationReport."},
    {"is_pdf_compliant", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(guarded<py_is_pdf_compliant>)),
     METH_VARARGS | METH_KEYWORDS,
     "is_pdf_compliant(path, *, profile=None, limits=None)\n--\n\n"
     "Return whether the PDF file at `path` complies, stopping at the first failure."},
    {"is_pdf_compliant_bytes",
     reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(guarded<py_is_pdf_compliant_bytes>)),
     METH_VARARGS | METH_KEYWORDS,
     "is_pdf_compliant_bytes(data, *, profile=None, limits=None)\n--\n\n"
     "Return whether the PDF held in `data` complies, stopping at the first failure."},
    // Behind vantle.validate_claims, which takes a path or bytes.
    {"_validate_claims", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(guarded<py_validate_claims>)),
     METH_VARARGS | METH_KEYWORDS,
     "_validate_claims(path, *, profile=None, limits=None)\n--\n\n"
     "One ValidationReport per profile the file at `path` declares (PDF/A first), over one load."},
    {"_validate_claims_bytes", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(guarded<py_validate_claims_bytes>)),
     METH_VARARGS | METH_KEYWORDS,
     "_validate_claims_bytes(data, *, profile=None, limits=None)\n--\n\n"
     "One ValidationReport per profile the PDF held in `data` declares (PDF/A first), over one load."},
    {"_rule_catalogue", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(guarded<py_rule_catalogue>)),
     METH_VARARGS | METH_KEYWORDS,
     "_rule_catalogue(profile)\n--\n\n"
     "[{id, family, description, clause}] for every catalogued rule of the profile, ids as its reports\n"
     "name them, clauses of the profile's standard."},
    {"_rule_total", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(guarded<py_rule_total>)),
     METH_VARARGS | METH_KEYWORDS,
     "_rule_total(profile)\n--\n\n"
     "The number of rules a report of the profile counts passed and failed rules against."},
    {"_library_versions", guarded<py_library_versions>, METH_NOARGS,
     "_library_versions()\n--\n\n"
     "{\"qpdf\": version, \"zlib\": version}: the libraries the PDF reader is built on."},
    {"_hold_for_tests", guarded<py_hold_for_tests>, METH_VARARGS,
     "_hold_for_tests(seconds, /)\n--\n\n"
     "Test support: a run that does no work for `seconds`, cancelled by a signal like a validation.\n"
     "Returns True when the time has run out."},
    {"_throw_for_tests", guarded<py_throw_for_tests>, METH_O,
     "_throw_for_tests(kind, /)\n--\n\n"
     "Test support: throws a C++ exception (\"bad_alloc\", \"runtime_error\" or \"other\") inside an entry."},
    {nullptr, nullptr, 0, nullptr},
};

}  // namespace

int register_functions(PyObject* module) {
    // The main thread's identity, to know when a call can see signals.
    Ref threading(PyImport_ImportModule("threading"));
    Ref main_thread(threading ? PyObject_CallMethod(threading.get(), "main_thread", nullptr) : nullptr);
    Ref ident(main_thread ? PyObject_GetAttrString(main_thread.get(), "ident") : nullptr);
    if (!ident) return -1;
    main_thread_ident = PyLong_AsUnsignedLong(ident.get());
    if (PyErr_Occurred()) return -1;
    return PyModule_AddFunctions(module, functions);
}

}  // namespace vantle::python
