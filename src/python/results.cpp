// Read-only result classes: the report and the records it is made of. Each object owns a copy of
// its native record; every attribute access builds a fresh Python object from it.
#include <new>
#include <utility>

#include "binding.hpp"
#include "vantle/core/utf8.hpp"

namespace vantle::python {

namespace {

// A Python object header followed by one native record. The class's basic size is sizeof(Box<T>),
// so every instance has room for exactly one T.
template <class T>
struct Box {
    // The header must come first so that a Box<T>* can be used as a PyObject*.
    PyObject_HEAD
    T value;
};

// Casts without a type check. It is only reached from slots and getters attached to the class
// registered for T, so self is a Box<T> there.
template <class T>
const T& value_of(PyObject* self) {
    return reinterpret_cast<Box<T>*>(self)->value;
}

// Serves as tp_dealloc for every result class.
template <class T>
void box_dealloc(PyObject* self) {
    PyTypeObject* type = Py_TYPE(self);
    // The record was built with placement new, so its destructor has to be called by hand before
    // the memory is freed, or the strings and vectors it owns would leak.
    reinterpret_cast<Box<T>*>(self)->value.~T();
    type->tp_free(self);
    // Instances of a heap type hold a reference to their type, so that reference is dropped after
    // the memory is freed.
    Py_DECREF(type);
}

// Takes the record by value: callers copying out of a report pay one copy, and an rvalue, as from
// wrap_report, is moved.
template <class T>
PyObject* box_new(PyTypeObject* type, T value) {
    // On failure the exception is already set and nothing has been constructed.
    auto* self = reinterpret_cast<Box<T>*>(type->tp_alloc(type, 0));
    if (self == nullptr) return nullptr;
    // Constructs T in the allocated memory; without this, value would be uninitialised bytes.
    new (&self->value) T(std::move(value));
    return reinterpret_cast<PyObject*>(self);
}

// Decodes strictly, so bytes that are not valid UTF-8 make this return nullptr with
// UnicodeDecodeError.
PyObject* from_string(const std::string& s) {
    return PyUnicode_FromStringAndSize(s.data(), static_cast<Py_ssize_t>(s.size()));
}

// The document summary fields shown to Python; the rest of PdfDocument stays native-only.
struct DocumentInfo {
    // The header version text as parsed; it travels as bytes when pickled.
    std::string version;
    bool encrypted = false;
    std::uint64_t page_count = 0;
    std::uint64_t object_count = 0;
};

// Each pointer stays null until register_results creates its class. Getters that box a nested
// record read it at access time, so registration must finish before any of them runs.
PyTypeObject* object_id_type = nullptr;
PyTypeObject* failure_type = nullptr;
PyTypeObject* counts_type = nullptr;
PyTypeObject* check_counts_type = nullptr;
PyTypeObject* document_type = nullptr;
PyTypeObject* report_type = nullptr;

// Gives lowercase true and false in the reprs, not Python's True and False.
const char* boolean_text(bool b) { return b ? "true" : "false"; }

// --- PdfObjectId -------------------------------------------------------------------------------

PyObject* object_id_repr(PyObject* self) {
    // Both numbers print bare; object 7 with generation 0 gives PdfObjectId(7, 0).
    const auto& id = value_of<PdfObjectId>(self);
    return PyUnicode_FromFormat("PdfObjectId(%lu, %lu)", static_cast<unsigned long>(id.object_number),
                                static_cast<unsigned long>(id.generation));
}

PyGetSetDef object_id_getset[] = {
    {"object_number",
     [](PyObject* self, void*) -> PyObject* {
         // Each getter converts through unsigned long, the same width the pickled state uses.
         return PyLong_FromUnsignedLong(value_of<PdfObjectId>(self).object_number);
     },
     nullptr, "Object number.", nullptr},
    {"generation",
     [](PyObject* self, void*) -> PyObject* { return PyLong_FromUnsignedLong(value_of<PdfObjectId>(self).generation); },
     nullptr, "Generation number.", nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

// --- ValidationFailure -------------------------------------------------------------------------

PyObject* failure_repr(PyObject* self) {
    // Both texts are quoted and escaped, so a message containing a newline stays on one repr line.
    const auto& f = value_of<ValidationFailure>(self);
    std::string s = "ValidationFailure(rule_id=" + quoted(f.rule_id) + ", category=" +
                    std::string(display(f.category)) + ", message=" + quoted(f.message) + ")";
    return from_string(s);
}

// Imports vantle._enums on each call and calls FailureCategory with the json_name text, so that
// class has to accept exactly that text. Any import, lookup or call error returns nullptr with the
// exception set.
PyObject* category_to_python(FailureCategory c) {
    Ref cls(enums_attribute("FailureCategory"));
    if (!cls) return nullptr;
    const std::string_view name = json_name(c);
    Ref value(PyUnicode_FromStringAndSize(name.data(), static_cast<Py_ssize_t>(name.size())));
    if (!value) return nullptr;
    return PyObject_CallOneArg(cls.get(), value.get());
}

PyGetSetDef failure_getset[] = {
    {"rule_id",
     [](PyObject* self, void*) -> PyObject* { return text_to_python(value_of<ValidationFailure>(self).rule_id); },
     nullptr, "Rule identifier, for example \"PDFA2B-HEADER-001\".", nullptr},
    {"message",
     [](PyObject* self, void*) -> PyObject* { return text_to_python(value_of<ValidationFailure>(self).message); },
     nullptr, "English description of the failure.", nullptr},
    {"object_id",
     [](PyObject* self, void*) -> PyObject* {
         // An empty object_id gives None; otherwise a fresh PdfObjectId box holding a copy is
         // returned.
         const auto& id = value_of<ValidationFailure>(self).object_id;
         if (!id) Py_RETURN_NONE;
         return box_new(object_id_type, *id);
     },
     nullptr, "The PDF object concerned (PdfObjectId), or None.", nullptr},
    {"category",
     [](PyObject* self, void*) -> PyObject* { return category_to_python(value_of<ValidationFailure>(self).category); },
     nullptr, "vantle.FailureCategory of the failure.", nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

// --- ValidationCounts, ValidationCheckCounts ---------------------------------------------------

PyObject* counts_repr(PyObject* self) {
    // total=12, passed=10, failed=2 prints as ValidationCounts(total=12, passed=10, failed=2).
    const auto& c = value_of<ValidationCounts>(self);
    return from_string("ValidationCounts(total=" + std::to_string(c.total) + ", passed=" + std::to_string(c.passed) +
                       ", failed=" + std::to_string(c.failed) + ")");
}

PyGetSetDef counts_getset[] = {
    {"total",
     [](PyObject* self, void*) -> PyObject* {
         // The counts go out as unsigned long long, so the full 64-bit value reaches Python.
         return PyLong_FromUnsignedLongLong(value_of<ValidationCounts>(self).total);
     },
     nullptr, "Number of implemented rules of the profile.", nullptr},
    {"passed",
     [](PyObject* self, void*) -> PyObject* {
         return PyLong_FromUnsignedLongLong(value_of<ValidationCounts>(self).passed);
     },
     nullptr, "Number of rules that passed.", nullptr},
    {"failed",
     [](PyObject* self, void*) -> PyObject* {
         return PyLong_FromUnsignedLongLong(value_of<ValidationCounts>(self).failed);
     },
     nullptr, "Number of rules that failed.", nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

// The same form is used for the single failed-check count.
PyObject* check_counts_repr(PyObject* self) {
    return from_string("ValidationCheckCounts(failed=" + std::to_string(value_of<ValidationCheckCounts>(self).failed) +
                       ")");
}

PyGetSetDef check_counts_getset[] = {
    {"failed",
     [](PyObject* self, void*) -> PyObject* {
         // Read from the copy boxed when the report's checks getter ran.
         return PyLong_FromUnsignedLongLong(value_of<ValidationCheckCounts>(self).failed);
     },
     nullptr, "Number of individual checks that failed.", nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

// --- PdfDocument -------------------------------------------------------------------------------

PyObject* document_repr(PyObject* self) {
    // The version is quoted, so a header version 1.7 shows as "1.7".
    const auto& d = value_of<DocumentInfo>(self);
    return from_string("PdfDocument(version=" + quoted(d.version) + ", encrypted=" + boolean_text(d.encrypted) +
                       ", page_count=" + std::to_string(d.page_count) +
                       ", object_count=" + std::to_string(d.object_count) + ")");
}

PyGetSetDef document_getset[] = {
    {"version", [](PyObject* self, void*) -> PyObject* { return text_to_python(value_of<DocumentInfo>(self).version); },
     nullptr, "PDF version from the header, for example \"1.7\".", nullptr},
    {"encrypted",
     [](PyObject* self, void*) -> PyObject* { return PyBool_FromLong(value_of<DocumentInfo>(self).encrypted); },
     nullptr, "Whether the document is encrypted.", nullptr},
    {"page_count",
     [](PyObject* self, void*) -> PyObject* {
         // Both document counts go out as unsigned long long, so the full 64-bit value reaches
         // Python.
         return PyLong_FromUnsignedLongLong(value_of<DocumentInfo>(self).page_count);
     },
     nullptr, "Number of pages.", nullptr},
    {"object_count",
     [](PyObject* self, void*) -> PyObject* {
         return PyLong_FromUnsignedLongLong(value_of<DocumentInfo>(self).object_count);
     },
     nullptr, "Number of indirect objects.", nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

// --- ValidationReport --------------------------------------------------------------------------

PyObject* report_repr(PyObject* self) {
    // Shows the quoted short code of the profile and only the number of failures.
    const auto& r = value_of<ValidationReport>(self);
    return from_string("ValidationReport(profile=" + quoted(short_code(r.profile)) +
                       ", is_compliant=" + boolean_text(r.is_compliant) +
                       ", failures=" + std::to_string(r.failures.size()) + ")");
}

// str() returns the native text rendering; invalid UTF-8 in it becomes U+FFFD instead of an error.
PyObject* report_str(PyObject* self) { return text_to_python(value_of<ValidationReport>(self).to_string()); }

// The second argument is ignored, since a METH_NOARGS function receives none.
PyObject* report_to_json(PyObject* self, PyObject*) { return text_to_python(value_of<ValidationReport>(self).to_json()); }

// Calls ValidationProfile from vantle._enums with the short code, the same text repr shows. Errors
// come back as nullptr with the exception set.
PyObject* profile_to_python(ValidationProfile p) {
    Ref cls(enums_attribute("ValidationProfile"));
    if (!cls) return nullptr;
    const std::string_view code = short_code(p);
    Ref value(PyUnicode_FromStringAndSize(code.data(), static_cast<Py_ssize_t>(code.size())));
    if (!value) return nullptr;
    return PyObject_CallOneArg(cls.get(), value.get());
}

// Each failure is copied into its own box, so changing the returned list never reaches the report.
PyObject* report_failures(PyObject* self, void*) {
    const auto& failures = value_of<ValidationReport>(self).failures;
    // The new list starts with empty slots, and each one is filled exactly once below.
    Ref list(PyList_New(static_cast<Py_ssize_t>(failures.size())));
    if (!list) return nullptr;
    for (std::size_t i = 0; i < failures.size(); ++i) {
        PyObject* item = box_new(failure_type, failures[i]);
        // If a box fails partway, the list is dropped with its remaining slots still empty, which
        // a list tolerates when it is freed.
        if (item == nullptr) return nullptr;
        // PyList_SET_ITEM takes over item's reference, so no decref follows.
        PyList_SET_ITEM(list.get(), static_cast<Py_ssize_t>(i), item);
    }
    return list.release();
}

PyObject* report_document(PyObject* self, void*) {
    const PdfDocument& d = value_of<ValidationReport>(self).document;
    // Only the four shown fields are copied; the version string is copied again on every access.
    return box_new(document_type, DocumentInfo{d.version, d.encrypted, d.page_count, d.object_count});
}

PyGetSetDef report_getset[] = {
    {"source",
     [](PyObject* self, void*) -> PyObject* {
         // source is empty when the report was made from bytes rather than a path.
         const auto& source = value_of<ValidationReport>(self).source;
         if (!source) Py_RETURN_NONE;
         // The stored path passes through utf8_lossy before it is decoded.
         return text_to_python(utf8_lossy(*source));
     },
     nullptr, "The validated path as text, or None for byte input.", nullptr},
    {"profile",
     [](PyObject* self, void*) -> PyObject* { return profile_to_python(value_of<ValidationReport>(self).profile); },
     nullptr, "The vantle.ValidationProfile that was applied.", nullptr},
    {"is_compliant",
     [](PyObject* self, void*) -> PyObject* { return PyBool_FromLong(value_of<ValidationReport>(self).is_compliant); },
     nullptr, "True when no implemented rule failed.", nullptr},
    {"rules",
     [](PyObject* self, void*) -> PyObject* { return box_new(counts_type, value_of<ValidationReport>(self).rules); },
     nullptr, "Rule counts (ValidationCounts).", nullptr},
    {"checks",
     [](PyObject* self, void*) -> PyObject* {
         // Each access boxes a new copy of the check counts.
         return box_new(check_counts_type, value_of<ValidationReport>(self).checks);
     },
     nullptr, "Failed-check count (ValidationCheckCounts).", nullptr},
    {"failures", report_failures, nullptr, "List of ValidationFailure, in report order.", nullptr},
    {"document", report_document, nullptr, "Summary of the document (PdfDocument).", nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

// Declared here because report_methods has to name them before the pickling templates exist; they
// are defined as thin wrappers after those templates.
PyObject* report_reduce(PyObject* self, PyObject* args);
PyObject* report_restore(PyObject* cls, PyObject* state);

// This table replaces the generic pickle methods for reports, so it has to list __reduce__ and
// _restore itself next to to_json.
PyMethodDef report_methods[] = {
    {"to_json", report_to_json, METH_NOARGS, "to_json($self)\n--\n\nThe report as compact JSON text."},
    {"__reduce__", report_reduce, METH_NOARGS, "__reduce__($self, /)\n--\n\nState for pickle."},
    {"_restore", report_restore, METH_O | METH_CLASS, "_restore($cls, state, /)\n--\n\nRebuilds a pickled report."},
    {nullptr, nullptr, 0, nullptr},
};

// --- pickling ----------------------------------------------------------------------------------
//
// Results cross process boundaries (ProcessPoolExecutor, Dask) by value. `__reduce__` hands pickle
// the class's `_restore` class method and a state made of plain Python values; pickle finds the
// class as `_vantle.<name>`, which the package makes importable under that name. Texts travel as
// bytes, so a restored record is byte for byte the one that was pickled.

PyObject* bytes_of(const std::string& s) { return PyBytes_FromStringAndSize(s.data(), static_cast<Py_ssize_t>(s.size())); }

// Only bytes are accepted, matching bytes_of on the writing side; a str in the state is refused
// with TypeError.
bool text_from(PyObject* o, std::string* out) {
    if (!PyBytes_Check(o)) {
        PyErr_SetString(PyExc_TypeError, "invalid pickled state");
        return false;
    }
    out->assign(PyBytes_AS_STRING(o), static_cast<std::size_t>(PyBytes_GET_SIZE(o)));
    return true;
}

// Checks both the type and the exact length, so PyTuple_GET_ITEM may then read any index below
// size.
bool state_tuple(PyObject* state, Py_ssize_t size) {
    if (PyTuple_Check(state) && PyTuple_GET_SIZE(state) == size) return true;
    PyErr_SetString(PyExc_TypeError, "invalid pickled state");
    return false;
}

bool u64_from(PyObject* o, std::uint64_t* out) {
    // PyLong_AsUnsignedLongLong raises TypeError for a non-int and OverflowError for a negative
    // value or one above 2^64-1.
    const unsigned long long v = PyLong_AsUnsignedLongLong(o);
    // The error marker cast to unsigned is also the valid value 2^64-1, so only a set exception
    // means failure.
    if (v == static_cast<unsigned long long>(-1) && PyErr_Occurred()) return false;
    *out = v;
    return true;
}

// Both numbers go out as unsigned long ("k"), the same width the getters use.
PyObject* state_of(const PdfObjectId& id) {
    return Py_BuildValue("(kk)", static_cast<unsigned long>(id.object_number), static_cast<unsigned long>(id.generation));
}
bool restore(PyObject* state, PdfObjectId* id) {
    // The values are read into 64-bit temporaries, so u64_from's checks run before any field
    // changes.
    std::uint64_t number = 0, generation = 0;
    if (!state_tuple(state, 2) || !u64_from(PyTuple_GET_ITEM(state, 0), &number) ||
        !u64_from(PyTuple_GET_ITEM(state, 1), &generation))
        return false;
    // decltype keeps these casts in step with whatever types the fields have.
    id->object_number = static_cast<decltype(id->object_number)>(number);
    id->generation = static_cast<decltype(id->generation)>(generation);
    return true;
}

PyObject* state_of(const ValidationFailure& f) {
    // In either branch id ends up owning one reference: either a new state tuple or an extra
    // reference to None.
    Ref id;
    if (f.object_id) {
        id = Ref(state_of(*f.object_id));
    } else {
        Py_INCREF(Py_None);
        id = Ref(Py_None);
    }
    // A failed nested state leaves id empty with its exception already set.
    if (!id) return nullptr;
    // "N" hands the two new bytes objects over to the tuple, while "O" makes the tuple take its
    // own reference to id. The category goes as its enum number.
    return Py_BuildValue("(NNOi)", bytes_of(f.rule_id), bytes_of(f.message), id.get(), static_cast<int>(f.category));
}
bool restore(PyObject* state, ValidationFailure* f) {
    // Both texts must be bytes, as state_of wrote them.
    if (!state_tuple(state, 4) || !text_from(PyTuple_GET_ITEM(state, 0), &f->rule_id) ||
        !text_from(PyTuple_GET_ITEM(state, 1), &f->message))
        return false;
    PyObject* id = PyTuple_GET_ITEM(state, 2);
    // None means no object, and object_id then stays empty from the value-initialised record.
    if (id != Py_None) {
        PdfObjectId value;
        if (!restore(id, &value)) return false;
        f->object_id = value;
    }
    std::uint64_t category = 0;
    if (!u64_from(PyTuple_GET_ITEM(state, 3), &category)) return false;
    // Numbers above the last enumerator, Conformance, are refused with ValueError, so the cast
    // below never produces a value outside the enum.
    if (category > static_cast<std::uint64_t>(FailureCategory::Conformance)) {
        PyErr_SetString(PyExc_ValueError, "invalid pickled state");
        return false;
    }
    f->category = static_cast<FailureCategory>(category);
    return true;
}

PyObject* state_of(const ValidationCounts& c) {
    // Three counts in the order total, passed, failed; restore reads the same positions.
    return Py_BuildValue("(KKK)", static_cast<unsigned long long>(c.total), static_cast<unsigned long long>(c.passed),
                         static_cast<unsigned long long>(c.failed));
}
bool restore(PyObject* state, ValidationCounts* c) {
    // The && chain stops at the first bad item with its exception set, and the fields after it
    // keep their earlier values.
    return state_tuple(state, 3) && u64_from(PyTuple_GET_ITEM(state, 0), &c->total) &&
           u64_from(PyTuple_GET_ITEM(state, 1), &c->passed) && u64_from(PyTuple_GET_ITEM(state, 2), &c->failed);
}

PyObject* state_of(const ValidationCheckCounts& c) {
    return Py_BuildValue("(K)", static_cast<unsigned long long>(c.failed));
}
bool restore(PyObject* state, ValidationCheckCounts* c) {
    // Expects a one-element tuple holding the failed-check count.
    return state_tuple(state, 1) && u64_from(PyTuple_GET_ITEM(state, 0), &c->failed);
}

PyObject* state_of(const DocumentInfo& d) {
    // "N" hands the new bytes object over to the tuple, while "O" adds a reference to the shared
    // True or False.
    return Py_BuildValue("(NOKK)", bytes_of(d.version), d.encrypted ? Py_True : Py_False,
                         static_cast<unsigned long long>(d.page_count), static_cast<unsigned long long>(d.object_count));
}
bool restore(PyObject* state, DocumentInfo* d) {
    if (!state_tuple(state, 4) || !text_from(PyTuple_GET_ITEM(state, 0), &d->version)) return false;
    // The truth value of any object is accepted; -1 means the truth test raised.
    const int encrypted = PyObject_IsTrue(PyTuple_GET_ITEM(state, 1));
    if (encrypted < 0) return false;
    d->encrypted = encrypted != 0;
    return u64_from(PyTuple_GET_ITEM(state, 2), &d->page_count) && u64_from(PyTuple_GET_ITEM(state, 3), &d->object_count);
}

// The report keeps of its document only what Python and the renderings show.
PyObject* state_of(const ValidationReport& r) {
    // Failure states are built first, in report order, so restore can rebuild them by index.
    Ref failures(PyList_New(static_cast<Py_ssize_t>(r.failures.size())));
    if (!failures) return nullptr;
    for (std::size_t i = 0; i < r.failures.size(); ++i) {
        PyObject* item = state_of(r.failures[i]);
        if (item == nullptr) return nullptr;
        PyList_SET_ITEM(failures.get(), static_cast<Py_ssize_t>(i), item);
    }
    // In either branch source owns one reference, either the new bytes object or an extra
    // reference to None.
    Ref source;
    if (r.source) {
        source = Ref(bytes_of(*r.source));
    } else {
        Py_INCREF(Py_None);
        source = Ref(Py_None);
    }
    if (!source) return nullptr;
    // Only these four document fields are pickled, so a restored report carries just these of its
    // document.
    const DocumentInfo document{r.document.version, r.document.encrypted, r.document.page_count,
                                r.document.object_count};
    // Positions are 0 source, 1 profile number, 2 compliance flag, 3 rules, 4 checks, 5 failures,
    // 6 document. The three nested states go in with "N" and are taken over by the tuple. source
    // and failures go in with "O", so the tuple takes its own references to them.
    return Py_BuildValue("(OiONNON)", source.get(), static_cast<int>(r.profile), r.is_compliant ? Py_True : Py_False,
                         state_of(r.rules), state_of(r.checks), failures.get(), state_of(document));
}
bool restore(PyObject* state, ValidationReport* r) {
    // Exactly seven positions are expected, as state_of writes.
    if (!state_tuple(state, 7)) return false;
    PyObject* source = PyTuple_GET_ITEM(state, 0);
    // None leaves source empty, the byte-input case.
    if (source != Py_None) {
        std::string path;
        if (!text_from(source, &path)) return false;
        r->source = std::move(path);
    }
    std::uint64_t profile = 0;
    if (!u64_from(PyTuple_GET_ITEM(state, 1), &profile)) return false;
    // Profile numbers above the last enumerator, PdfUa1, are refused before the cast.
    if (profile > static_cast<std::uint64_t>(ValidationProfile::PdfUa1)) {
        PyErr_SetString(PyExc_ValueError, "invalid pickled state");
        return false;
    }
    r->profile = static_cast<ValidationProfile>(profile);
    // The truth value of any object is accepted; -1 means the truth test raised.
    const int compliant = PyObject_IsTrue(PyTuple_GET_ITEM(state, 2));
    if (compliant < 0) return false;
    r->is_compliant = compliant != 0;
    // Each nested restore checks its own tuple shape and sets the exception on failure.
    if (!restore(PyTuple_GET_ITEM(state, 3), &r->rules) || !restore(PyTuple_GET_ITEM(state, 4), &r->checks))
        return false;
    PyObject* failures = PyTuple_GET_ITEM(state, 5);
    // Only a real list is accepted; a tuple or any other sequence is refused.
    if (!PyList_Check(failures)) {
        PyErr_SetString(PyExc_TypeError, "invalid pickled state");
        return false;
    }
    // The vector is sized first so each failure is restored in place at its index. An error
    // partway returns false, and box_restore then does not box the partly filled report.
    r->failures.resize(static_cast<std::size_t>(PyList_GET_SIZE(failures)));
    for (std::size_t i = 0; i < r->failures.size(); ++i)
        if (!restore(PyList_GET_ITEM(failures, static_cast<Py_ssize_t>(i)), &r->failures[i])) return false;
    // The document comes back through DocumentInfo. Native document fields outside these four keep
    // their defaults.
    DocumentInfo document;
    if (!restore(PyTuple_GET_ITEM(state, 6), &document)) return false;
    r->document.version = std::move(document.version);
    r->document.encrypted = document.encrypted;
    r->document.page_count = document.page_count;
    r->document.object_count = document.object_count;
    return true;
}

template <class T>
PyObject* box_reduce(PyObject* self, PyObject*) {
    // _restore is looked up on the object's own type, so each class's state goes back through that
    // class's own class method.
    Ref restore_method(PyObject_GetAttrString(reinterpret_cast<PyObject*>(Py_TYPE(self)), "_restore"));
    if (!restore_method) return nullptr;
    Ref state(state_of(value_of<T>(self)));
    if (!state) return nullptr;
    // Returns (callable, (state,)), the pair pickle calls to rebuild the object. state goes in
    // with "O", so the tuple takes its own reference.
    return Py_BuildValue("(O(O))", restore_method.get(), state.get());
}

template <class T>
PyObject* box_restore(PyObject* cls, PyObject* state) {
    // Value-initialised, so optional fields that the state gives as None stay empty.
    T value{};
    if (!restore(state, &value)) return nullptr;
    // The classes are created without Py_TPFLAGS_BASETYPE, so cls is the registered class itself
    // and its instances are Box<T>.
    return box_new(reinterpret_cast<PyTypeObject*>(cls), std::move(value));
}

// The method table used by any class that passes no table of its own; there is one instance per
// record type.
template <class T>
PyMethodDef pickle_methods[] = {
    {"__reduce__", box_reduce<T>, METH_NOARGS, "__reduce__($self, /)\n--\n\nState for pickle."},
    {"_restore", box_restore<T>, METH_O | METH_CLASS, "_restore($cls, state, /)\n--\n\nRebuilds a pickled object."},
    {nullptr, nullptr, 0, nullptr},
};

// Plain functions, so report_methods can name them before the templates are defined.
PyObject* report_reduce(PyObject* self, PyObject* args) { return box_reduce<ValidationReport>(self, args); }
PyObject* report_restore(PyObject* cls, PyObject* state) { return box_restore<ValidationReport>(cls, state); }

// --- registration ------------------------------------------------------------------------------

template <class T>
int add_type(PyObject* module, const char* qualified_name, const char* attribute, const char* doc, reprfunc repr,
             PyGetSetDef* getset, PyMethodDef* methods, reprfunc str, PyTypeObject** slot) {
    // The sixth entry's slot is 0 when str is null. A zero slot ends the list, so the array is
    // compacted below.
    PyType_Slot slots[] = {
        {Py_tp_dealloc, reinterpret_cast<void*>(box_dealloc<T>)},
        {Py_tp_repr, reinterpret_cast<void*>(repr)},
        {Py_tp_getset, getset},
        {Py_tp_doc, const_cast<char*>(doc)},
        {Py_tp_methods, methods != nullptr ? methods : pickle_methods<T>},
        {str != nullptr ? Py_tp_str : 0, reinterpret_cast<void*>(str)},
        {0, nullptr},
    };
    // Drop the optional slots that are not used (a zero slot ends the list).
    PyType_Slot compact[std::size(slots)];
    // Copies only entries with a nonzero slot. Without str, five are kept and compact[5] ends the
    // list; with str, six are kept and compact[6] ends it, still within the seven places.
    std::size_t n = 0;
    for (const auto& s : slots)
        if (s.slot != 0) compact[n++] = s;
    compact[n] = {0, nullptr};
    // DISALLOW_INSTANTIATION stops Python from calling the class, so instances come only from
    // box_new. IMMUTABLETYPE stops class attributes from being set.
    PyType_Spec shape = {qualified_name, sizeof(Box<T>), 0,
                        Py_TPFLAGS_DEFAULT | Py_TPFLAGS_DISALLOW_INSTANTIATION | Py_TPFLAGS_IMMUTABLETYPE, compact};
    PyObject* type = PyType_FromSpec(&shape);
    if (type == nullptr) return -1;
    Py_INCREF(type);  // kept by *slot for the life of the process
    // PyModule_AddObject takes over a reference only on success, so on failure both the creation
    // reference and the extra one are dropped.
    if (PyModule_AddObject(module, attribute, type) < 0) {
        Py_DECREF(type);
        Py_DECREF(type);
        return -1;
    }
    *slot = reinterpret_cast<PyTypeObject*>(type);
    // *slot is only written once the module holds the class, so a null slot means the class was
    // not added.
    return 0;
}

}  // namespace

// The native report is moved into the box, so its failures vector is not copied; report_type must
// already be set.
PyObject* wrap_report(ValidationReport&& report) { return box_new(report_type, std::move(report)); }

// Stops at the first failing class and returns -1 with that exception set; classes added before it
// stay on the module.
int register_results(PyObject* module) {
    if (add_type<PdfObjectId>(module, "_vantle.PdfObjectId", "PdfObjectId", "Identifier of an indirect PDF object.",
                              object_id_repr, object_id_getset, nullptr, nullptr, &object_id_type) < 0)
        return -1;
    if (add_type<ValidationFailure>(module, "_vantle.ValidationFailure", "ValidationFailure",
                                    "One failed rule of a validation report.", failure_repr, failure_getset, nullptr,
                                    nullptr, &failure_type) < 0)
        return -1;
    if (add_type<ValidationCounts>(module, "_vantle.ValidationCounts", "ValidationCounts",
                                   "Rule counts of a validation report.", counts_repr, counts_getset, nullptr, nullptr,
                                   &counts_type) < 0)
        return -1;
    if (add_type<ValidationCheckCounts>(module, "_vantle.ValidationCheckCounts", "ValidationCheckCounts",
                                        "Failed-check count of a validation report.", check_counts_repr,
                                        check_counts_getset, nullptr, nullptr, &check_counts_type) < 0)
        return -1;
    if (add_type<DocumentInfo>(module, "_vantle.PdfDocument", "PdfDocument", "Summary of the validated document.",
                               document_repr, document_getset, nullptr, nullptr, &document_type) < 0)
        return -1;
    // Only the report passes its own method table and a str function.
    if (add_type<ValidationReport>(module, "_vantle.ValidationReport", "ValidationReport",
                                   "Result of a full validation. str() gives the text rendering.", report_repr,
                                   report_getset, report_methods, report_str, &report_type) < 0)
        return -1;
    return 0;
}

// --- helpers shared with other areas -----------------------------------------------------------

PyObject* text_to_python(std::string_view utf8) {
    // "replace" turns each invalid UTF-8 sequence into U+FFFD instead of raising, so stored text
    // cannot make a getter fail on decoding.
    return PyUnicode_DecodeUTF8(utf8.data(), static_cast<Py_ssize_t>(utf8.size()), "replace");
}

PyObject* enums_attribute(const char* name) {
    // The import runs on each call; after the first, Python answers it from sys.modules.
    Ref module(PyImport_ImportModule("vantle._enums"));
    if (!module) return nullptr;
    return PyObject_GetAttrString(module.get(), name);
}


// Returns the text in double quotes with escapes; a"b followed by a newline gives "a\"b\n".
std::string quoted(std::string_view utf8) {
    std::string out = "\"";
    Ref text(text_to_python(utf8));
    // If even the replacing decode fails, the error is cleared and the raw bytes are quoted
    // unescaped, so a repr still gets a string.
    if (!text) {
        PyErr_Clear();
        out.append(utf8);
        out.push_back('"');
        return out;
    }
    // Walks code points in the str's own storage width, so each step reads one whole character,
    // not one UTF-8 byte.
    const int kind = PyUnicode_KIND(text.get());
    const void* data = PyUnicode_DATA(text.get());
    const Py_ssize_t length = PyUnicode_GET_LENGTH(text.get());
    static constexpr char kHex[] = "0123456789abcdef";
    for (Py_ssize_t i = 0; i < length; ++i) {
        const Py_UCS4 c = PyUnicode_READ(kind, data, i);
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\t': out += "\\t"; break;
            case '\r': out += "\\r"; break;
            case '\n': out += "\\n"; break;
            // NUL needs its own case because the hex loop below produces no digits for zero.
            case 0: out += "\\0"; break;
            default:
                // Printability follows Python's str.isprintable. Separators such as U+00A0 and
                // format characters such as U+200B are escaped, while the space passes by name.
                if (c == ' ' || Py_UNICODE_ISPRINTABLE(c)) {
                    append_utf8(out, static_cast<char32_t>(c));
                } else {
                    std::string hex;
                    for (Py_UCS4 v = c; v != 0; v >>= 4) hex.insert(hex.begin(), kHex[v & 0xF]);
                    out += "\\u{" + hex + "}";
                }
        }
    }
    out.push_back('"');
    return out;
}

}  // namespace vantle::python
