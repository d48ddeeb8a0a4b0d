// ValidationReport: the result of a full validation, and the entry that builds one from a
// finished native report.
#include "result_types.hpp"

namespace vantle::python {

// Stays null until register_report runs. wrap_report boxes with it, so registration must succeed
// before any native report is wrapped.
PyTypeObject* report_type = nullptr;

namespace {

// Shows only the quoted short code of the profile, the compliance flag and the number of failures,
// not the failures themselves.
PyObject* report_repr(PyObject* self) {
    const auto& r = value_of<ValidationReport>(self);
    return from_string("ValidationReport(profile=" + quoted(short_code(r.profile)) +
                       ", is_compliant=" + boolean_text(r.is_compliant) +
                       ", failures=" + std::to_string(r.failures.size()) + ")");
}

// str() returns the native text rendering; invalid UTF-8 in it becomes U+FFFD instead of an error.
PyObject* report_str(PyObject* self) { return text_to_python(value_of<ValidationReport>(self).to_string()); }

PyObject* report_to_json(PyObject* self, PyObject*) { return text_to_python(value_of<ValidationReport>(self).to_json()); }

// Calls ValidationProfile from vantle._enums with the short code, the same text repr shows. Any
// import, lookup or call error comes back as nullptr with the exception set.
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
    // PyList_New leaves the slots empty. Each one is filled exactly once below, and
    // PyList_SET_ITEM takes over the item's reference.
    Ref list(PyList_New(static_cast<Py_ssize_t>(failures.size())));
    if (!list) return nullptr;
    for (std::size_t i = 0; i < failures.size(); ++i) {
        PyObject* item = box_new(failure_type, failures[i]);
        // If a box fails partway, the list is dropped with its remaining slots still empty, which
        // a list tolerates when it is freed.
        if (item == nullptr) return nullptr;
        PyList_SET_ITEM(list.get(), static_cast<Py_ssize_t>(i), item);
    }
    return list.release();
}

PyObject* report_document(PyObject* self, void*) {
    const PdfDocument& d = value_of<ValidationReport>(self).document;
    // Only the four shown fields are copied into a DocumentInfo; the version string is copied
    // again on every access.
    return box_new(document_type, DocumentInfo{d.version, d.encrypted, d.page_count, d.object_count});
}

PyGetSetDef report_getset[] = {
    {"source",
     guarded<+[](PyObject* self, void*) -> PyObject* {
         // source is empty when the report was made from bytes rather than a path.
         const auto& source = value_of<ValidationReport>(self).source;
         if (!source) Py_RETURN_NONE;
         return text_to_python(utf8_lossy(*source));
     }>,
     nullptr, "The validated path as text, or None for byte input.", nullptr},
    {"profile",
     guarded<+[](PyObject* self, void*) -> PyObject* { return profile_to_python(value_of<ValidationReport>(self).profile); }>,
     nullptr, "The vantle.ValidationProfile that was applied.", nullptr},
    {"is_compliant",
     guarded<+[](PyObject* self, void*) -> PyObject* { return PyBool_FromLong(value_of<ValidationReport>(self).is_compliant); }>,
     nullptr, "True when no implemented rule failed.", nullptr},
    {"rules",
     guarded<+[](PyObject* self, void*) -> PyObject* { return box_new(counts_type, value_of<ValidationReport>(self).rules); }>,
     nullptr, "Rule counts (ValidationCounts).", nullptr},
    {"checks",
     guarded<+[](PyObject* self, void*) -> PyObject* {
         return box_new(check_counts_type, value_of<ValidationReport>(self).checks);
     }>,
     nullptr, "Failed-check count (ValidationCheckCounts).", nullptr},
    {"failures", guarded<report_failures>, nullptr, "List of ValidationFailure, in report order.", nullptr},
    {"document", guarded<report_document>, nullptr, "Summary of the document (PdfDocument).", nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

// This table replaces the generic pickle methods for reports, so it has to list __reduce__ and
// _restore itself next to to_json.
PyMethodDef report_methods[] = {
    {"to_json", guarded<report_to_json>, METH_NOARGS, "to_json($self)\n--\n\nThe report as compact JSON text."},
    {"__reduce__", guarded<box_reduce<ValidationReport>>, METH_NOARGS,
     "__reduce__($self, /)\n--\n\nState for pickle."},
    {"_restore", guarded<box_restore<ValidationReport>>, METH_O | METH_CLASS,
     "_restore($cls, state, /)\n--\n\nRebuilds a pickled report."},
    {nullptr, nullptr, 0, nullptr},
};

}  // namespace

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
    // partway returns false, and the partly filled report is then not boxed.
    r->failures.resize(static_cast<std::size_t>(PyList_GET_SIZE(failures)));
    for (std::size_t i = 0; i < r->failures.size(); ++i)
        if (!restore(PyList_GET_ITEM(failures, static_cast<Py_ssize_t>(i)), &r->failures[i])) return false;
    // The document comes back through DocumentInfo. Fields of the native document outside these
    // four keep their defaults.
    DocumentInfo document;
    if (!restore(PyTuple_GET_ITEM(state, 6), &document)) return false;
    r->document.version = std::move(document.version);
    r->document.encrypted = document.encrypted;
    r->document.page_count = document.page_count;
    r->document.object_count = document.object_count;
    return true;
}

// The native report is moved into the box, so its failures vector is not copied.
PyObject* wrap_report(ValidationReport&& report) { return box_new(report_type, std::move(report)); }

// Only the report passes a str function, so only it gets a tp_str slot.
int register_report(PyObject* module) {
    return add_result_type<ValidationReport, report_repr, report_str>(
        module, "_vantle.ValidationReport", "ValidationReport",
        "Result of a full validation. str() gives the text rendering.", report_getset, report_methods, &report_type);
}

// The classes in the order the module lists them.
int register_results(PyObject* module) {
    // Stops at the first failing registration and returns -1 with that exception set; classes
    // added before it stay on the module.
    if (register_object_id(module) < 0 || register_failure(module) < 0 || register_counts(module) < 0 ||
        register_document(module) < 0 || register_report(module) < 0)
        return -1;
    return 0;
}

}  // namespace vantle::python
