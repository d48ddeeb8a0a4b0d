// PdfDocument: the summary of the validated document that Python sees.
#include "result_types.hpp"

namespace vantle::python {

// Stays null until register_document runs; the report's document getter boxes a fresh DocumentInfo
// with it.
PyTypeObject* document_type = nullptr;

namespace {

// The version goes through quoted, so a header version 1.7 shows as "1.7". encrypted shows as
// lowercase true or false.
PyObject* document_repr(PyObject* self) {
    const auto& d = value_of<DocumentInfo>(self);
    return from_string("PdfDocument(version=" + quoted(d.version) + ", encrypted=" + boolean_text(d.encrypted) +
                       ", page_count=" + std::to_string(d.page_count) +
                       ", object_count=" + std::to_string(d.object_count) + ")");
}

PyGetSetDef document_getset[] = {
    {"version",
     guarded<+[](PyObject* self, void*) -> PyObject* { return text_to_python(value_of<DocumentInfo>(self).version); }>,
     nullptr, "PDF version from the header, for example \"1.7\".", nullptr},
    {"encrypted",
     guarded<+[](PyObject* self, void*) -> PyObject* { return PyBool_FromLong(value_of<DocumentInfo>(self).encrypted); }>,
     nullptr, "Whether the document is encrypted.", nullptr},
    {"page_count",
     guarded<+[](PyObject* self, void*) -> PyObject* {
         return PyLong_FromUnsignedLongLong(value_of<DocumentInfo>(self).page_count);
     }>,
     nullptr, "Number of pages.", nullptr},
    {"object_count",
     guarded<+[](PyObject* self, void*) -> PyObject* {
         return PyLong_FromUnsignedLongLong(value_of<DocumentInfo>(self).object_count);
     }>,
     nullptr, "Number of indirect objects.", nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

}  // namespace

// "N" hands the new bytes object over to the tuple, while "O" adds a reference to the shared True
// or False.
PyObject* state_of(const DocumentInfo& d) {
    return Py_BuildValue("(NOKK)", bytes_of(d.version), d.encrypted ? Py_True : Py_False,
                         static_cast<unsigned long long>(d.page_count), static_cast<unsigned long long>(d.object_count));
}

bool restore(PyObject* state, DocumentInfo* d) {
    // The version must come back as bytes, the form state_of wrote it in.
    if (!state_tuple(state, 4) || !text_from(PyTuple_GET_ITEM(state, 0), &d->version)) return false;
    // The truth value of any object is accepted, not only a bool; -1 means the truth test itself
    // raised.
    const int encrypted = PyObject_IsTrue(PyTuple_GET_ITEM(state, 1));
    if (encrypted < 0) return false;
    d->encrypted = encrypted != 0;
    return u64_from(PyTuple_GET_ITEM(state, 2), &d->page_count) && u64_from(PyTuple_GET_ITEM(state, 3), &d->object_count);
}

// The class is shown to Python as PdfDocument, but what it boxes is DocumentInfo, not the native
// document.
int register_document(PyObject* module) {
    return add_result_type<DocumentInfo, document_repr>(module, "_vantle.PdfDocument", "PdfDocument",
                                                        "Summary of the validated document.", document_getset,
                                                        nullptr, &document_type);
}

}  // namespace vantle::python
