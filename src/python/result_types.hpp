// The read-only result classes (the report and the records it is made of), private to the
// binding: each class wraps a copy of its native record in a `Box`, and every attribute access
// builds a fresh Python object from it. One file per class registers it; this header holds what
// they share: the box, the pickling helpers and the type objects one class hands out of another.
#pragma once

#include <cstdint>
#include <new>
#include <string>
#include <utility>

#include "guard.hpp"

namespace vantle::python {

template <class T>
struct Box {
    PyObject_HEAD
    T value;
};

template <class T>
const T& value_of(PyObject* self) {
    return reinterpret_cast<Box<T>*>(self)->value;
}

template <class T>
void box_dealloc(PyObject* self) {
    PyTypeObject* type = Py_TYPE(self);
    reinterpret_cast<Box<T>*>(self)->value.~T();
    type->tp_free(self);
    Py_DECREF(type);
}

template <class T>
PyObject* box_new(PyTypeObject* type, T value) {
    auto* self = reinterpret_cast<Box<T>*>(type->tp_alloc(type, 0));
    if (self == nullptr) return nullptr;
    new (&self->value) T(std::move(value));
    return reinterpret_cast<PyObject*>(self);
}

inline PyObject* from_string(const std::string& s) {
    return PyUnicode_FromStringAndSize(s.data(), static_cast<Py_ssize_t>(s.size()));
}

inline const char* boolean_text(bool b) { return b ? "true" : "false"; }

// The document summary fields shown to Python; the rest of PdfDocument stays native-only.
struct DocumentInfo {
    std::string version;
    bool encrypted = false;
    std::uint64_t page_count = 0;
    std::uint64_t object_count = 0;
};

// The type objects, set when their class is registered.
extern PyTypeObject* object_id_type;
extern PyTypeObject* failure_type;
extern PyTypeObject* counts_type;
extern PyTypeObject* check_counts_type;
extern PyTypeObject* document_type;
extern PyTypeObject* report_type;

// --- pickling ----------------------------------------------------------------------------------
//
// Results cross process boundaries (ProcessPoolExecutor, Dask) by value. `__reduce__` hands pickle
// the class's `_restore` class method and a state made of plain Python values; pickle finds the
// class as `_vantle.<name>`, which the package makes importable under that name. Texts travel as
// bytes, so a restored record is byte for byte the one that was pickled.

inline PyObject* bytes_of(const std::string& s) {
    return PyBytes_FromStringAndSize(s.data(), static_cast<Py_ssize_t>(s.size()));
}

inline bool text_from(PyObject* o, std::string* out) {
    if (!PyBytes_Check(o)) {
        PyErr_SetString(PyExc_TypeError, "invalid pickled state");
        return false;
    }
    out->assign(PyBytes_AS_STRING(o), static_cast<std::size_t>(PyBytes_GET_SIZE(o)));
    return true;
}

inline bool state_tuple(PyObject* state, Py_ssize_t size) {
    if (PyTuple_Check(state) && PyTuple_GET_SIZE(state) == size) return true;
    PyErr_SetString(PyExc_TypeError, "invalid pickled state");
    return false;
}

inline bool u64_from(PyObject* o, std::uint64_t* out) {
    const unsigned long long v = PyLong_AsUnsignedLongLong(o);
    if (v == static_cast<unsigned long long>(-1) && PyErr_Occurred()) return false;
    *out = v;
    return true;
}

// Each class's state and its restoration (in the class's own file).
PyObject* state_of(const PdfObjectId& id);
bool restore(PyObject* state, PdfObjectId* id);
PyObject* state_of(const ValidationFailure& f);
bool restore(PyObject* state, ValidationFailure* f);
PyObject* state_of(const ValidationCounts& c);
bool restore(PyObject* state, ValidationCounts* c);
PyObject* state_of(const ValidationCheckCounts& c);
bool restore(PyObject* state, ValidationCheckCounts* c);
PyObject* state_of(const DocumentInfo& d);
bool restore(PyObject* state, DocumentInfo* d);
PyObject* state_of(const ValidationReport& r);
bool restore(PyObject* state, ValidationReport* r);

template <class T>
PyObject* box_reduce(PyObject* self, PyObject*) {
    Ref restore_method(PyObject_GetAttrString(reinterpret_cast<PyObject*>(Py_TYPE(self)), "_restore"));
    if (!restore_method) return nullptr;
    Ref state(state_of(value_of<T>(self)));
    if (!state) return nullptr;
    return Py_BuildValue("(O(O))", restore_method.get(), state.get());
}

template <class T>
PyObject* box_restore(PyObject* cls, PyObject* state) {
    T value{};
    if (!restore(state, &value)) return nullptr;
    return box_new(reinterpret_cast<PyTypeObject*>(cls), std::move(value));
}

template <class T>
inline PyMethodDef pickle_methods[] = {
    {"__reduce__", guarded<box_reduce<T>>, METH_NOARGS, "__reduce__($self, /)\n--\n\nState for pickle."},
    {"_restore", guarded<box_restore<T>>, METH_O | METH_CLASS,
     "_restore($cls, state, /)\n--\n\nRebuilds a pickled object."},
    {nullptr, nullptr, 0, nullptr},
};

// --- registration ------------------------------------------------------------------------------

// Adds the class `attribute` (shown as `qualified_name`) for records of type T to the module.
// `repr` and `str` are guarded here; the getters and methods are guarded where they are listed.
template <class T, reprfunc Repr, reprfunc Str = nullptr>
int add_result_type(PyObject* module, const char* qualified_name, const char* attribute, const char* doc,
                    PyGetSetDef* getset, PyMethodDef* methods, PyTypeObject** slot) {
    PyType_Slot slots[] = {
        {Py_tp_dealloc, reinterpret_cast<void*>(guarded<box_dealloc<T>>)},
        {Py_tp_repr, reinterpret_cast<void*>(guarded<Repr>)},
        {Py_tp_getset, getset},
        {Py_tp_doc, const_cast<char*>(doc)},
        {Py_tp_methods, methods != nullptr ? methods : pickle_methods<T>},
        {0, nullptr},
        {0, nullptr},
    };
    if constexpr (Str != nullptr) slots[5] = {Py_tp_str, reinterpret_cast<void*>(guarded<Str>)};
    PyType_Spec shape = {qualified_name, sizeof(Box<T>), 0,
                         Py_TPFLAGS_DEFAULT | Py_TPFLAGS_DISALLOW_INSTANTIATION | Py_TPFLAGS_IMMUTABLETYPE, slots};
    PyObject* type = PyType_FromSpec(&shape);
    if (type == nullptr) return -1;
    Py_INCREF(type);  // kept by *slot for the life of the process
    if (PyModule_AddObject(module, attribute, type) < 0) {
        Py_DECREF(type);
        Py_DECREF(type);
        return -1;
    }
    *slot = reinterpret_cast<PyTypeObject*>(type);
    return 0;
}

// Each class's registration, in its own file; `register_results` calls them in this order.
int register_object_id(PyObject* module);
int register_failure(PyObject* module);
int register_counts(PyObject* module);
int register_document(PyObject* module);
int register_report(PyObject* module);

}  // namespace vantle::python
