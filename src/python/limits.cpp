// SafetyLimits: the resource limits of a run, as a mutable Python value with keyword-only construction.
#include <cstddef>
#include <iterator>
#include <new>

#include "guard.hpp"

namespace vantle::python {

namespace {

// Instance layout: the Python object header followed by the limits value, which is built in place
// with placement new in limits_new_from and limits_tp_new and destroyed explicitly in
// limits_dealloc.
struct LimitsObject {
    PyObject_HEAD
    SafetyLimits limits;
};

// Set only by register_limits, after the type and its DEFAULT_* attributes exist, and reset to
// null if adding it to the module fails; while null, is_safety_limits answers false.
PyTypeObject* limits_type = nullptr;

// One row per field, in constructor keyword order: the Python name, the class-attribute name of its
// default, and where the value lives. Every field is stored as an unsigned 64-bit value.
struct Field {
    const char* name;
    const char* default_name;
    // Exactly one of u64 and word is non-null in each row; get_field and set_field pick the member
    // by testing u64. In the table only max_input_size uses u64.
    std::uint64_t SafetyLimits::*u64;
    std::size_t SafetyLimits::*word;
};

// Equal sizes mean the cast to std::size_t in set_field keeps every 64-bit value the converter
// accepts.
static_assert(sizeof(std::size_t) == sizeof(std::uint64_t), "limits are unsigned 64-bit values");

const Field kFields[] = {
    {"max_input_size", "DEFAULT_MAX_INPUT_SIZE", &SafetyLimits::max_input_size, nullptr},
    {"max_decoded_stream_size", "DEFAULT_MAX_DECODED_STREAM_SIZE", nullptr, &SafetyLimits::max_decoded_stream_size},
    {"max_total_decoded_content_size", "DEFAULT_MAX_TOTAL_DECODED_CONTENT_SIZE", nullptr,
     &SafetyLimits::max_total_decoded_content_size},
    {"max_form_invocations", "DEFAULT_MAX_FORM_INVOCATIONS", nullptr, &SafetyLimits::max_form_invocations},
    {"max_object_count", "DEFAULT_MAX_OBJECT_COUNT", nullptr, &SafetyLimits::max_object_count},
    {"max_reference_depth", "DEFAULT_MAX_REFERENCE_DEPTH", nullptr, &SafetyLimits::max_reference_depth},
    {"max_xref_revisions", "DEFAULT_MAX_XREF_REVISIONS", nullptr, &SafetyLimits::max_xref_revisions},
    {"max_table_span", "DEFAULT_MAX_TABLE_SPAN", nullptr, &SafetyLimits::max_table_span},
    {"max_table_grid_rows", "DEFAULT_MAX_TABLE_GRID_ROWS", nullptr, &SafetyLimits::max_table_grid_rows},
    {"max_table_grid_columns", "DEFAULT_MAX_TABLE_GRID_COLUMNS", nullptr, &SafetyLimits::max_table_grid_columns},
    {"max_table_grid_cells", "DEFAULT_MAX_TABLE_GRID_CELLS", nullptr, &SafetyLimits::max_table_grid_cells},
    {"max_unicode_cmap_mappings", "DEFAULT_MAX_UNICODE_CMAP_MAPPINGS", nullptr,
     &SafetyLimits::max_unicode_cmap_mappings},
};
// Bounds the repr loop and sizes limits_getset, which holds one extra entry for the null sentinel.
constexpr std::size_t kFieldCount = std::size(kFields);

std::uint64_t get_field(const SafetyLimits& l, const Field& f) {
    return f.u64 != nullptr ? l.*(f.u64) : static_cast<std::uint64_t>(l.*(f.word));
}

void set_field(SafetyLimits& l, const Field& f, std::uint64_t v) {
    if (f.u64 != nullptr) {
        l.*(f.u64) = v;
    } else {
        l.*(f.word) = static_cast<std::size_t>(v);
    }
}

// Python's integer conversion to unsigned 64 bits, with the argument's name put in front of the
// usual message ("max_object_count: can't convert negative int to unsigned").
bool convert_u64(PyObject* value, const char* name, std::uint64_t* out) {
    // PyNumber_Index accepts ints and objects with __index__ and raises TypeError for others such
    // as float. PyLong_AsUnsignedLongLong raises OverflowError for negative values or values above
    // 2**64-1.
    Ref index(PyNumber_Index(value));
    if (index) {
        unsigned long long v = PyLong_AsUnsignedLongLong(index.get());
        // The result -1 is also the legal value 2**64-1, so only a pending error marks a failure.
        if (!(v == static_cast<unsigned long long>(-1) && PyErr_Occurred())) {
            *out = v;
            return true;
        }
    }
    // The error is fetched and normalized so that val is an exception instance printable with %S.
    // The Refs own all three pieces, so they are released on every branch below.
    PyObject *type = nullptr, *val = nullptr, *tb = nullptr;
    PyErr_Fetch(&type, &val, &tb);
    PyErr_NormalizeException(&type, &val, &tb);
    Ref t(type), v(val), traceback(tb);
    // Example: SafetyLimits(max_object_count=1.5) fails in PyNumber_Index and reports
    // "'max_object_count' must be an int or None, not float".
    if (PyErr_GivenExceptionMatches(type, PyExc_TypeError)) {
        PyErr_Format(PyExc_TypeError, "'%s' must be an int or None, not %.200s", name, Py_TYPE(value)->tp_name);
    } else if (val != nullptr) {
        // Other errors, such as the OverflowError for -1, keep their type and get the argument
        // name in front of the original message.
        PyErr_Format(type, "'%s': %S", name, val);
    } else {
        // With no value to format, the original error is put back unchanged; release hands
        // ownership to PyErr_Restore.
        PyErr_Restore(t.release(), v.release(), traceback.release());
    }
    return false;
}

PyObject* limits_new_from(const SafetyLimits& limits) {
    auto* self = PyObject_New(LimitsObject, limits_type);
    if (self == nullptr) return nullptr;
    new (&self->limits) SafetyLimits(limits);
    return reinterpret_cast<PyObject*>(self);
}

PyObject* limits_tp_new(PyTypeObject* type, PyObject* args, PyObject* kwargs) {
    if (PyTuple_GET_SIZE(args) != 0) {
        PyErr_Format(PyExc_TypeError, "SafetyLimits() takes no positional arguments (%zd given)",
                     PyTuple_GET_SIZE(args));
        return nullptr;
    }
    // Starts from the defaults; each keyword that is not None overrides one field.
    SafetyLimits limits;
    if (kwargs != nullptr) {
        PyObject *key = nullptr, *value = nullptr;
        Py_ssize_t pos = 0;
        // Each key is matched by a linear scan of the field table. A key that is not a string
        // never matches, so it is reported as unexpected.
        while (PyDict_Next(kwargs, &pos, &key, &value)) {
            const Field* field = nullptr;
            for (const Field& f : kFields) {
                if (PyUnicode_Check(key) && PyUnicode_CompareWithASCIIString(key, f.name) == 0) {
                    field = &f;
                    break;
                }
            }
            // Errors return before any allocation, so a rejected call leaves only the local value,
            // which is discarded.
            if (field == nullptr) {
                PyErr_Format(PyExc_TypeError, "SafetyLimits() got an unexpected keyword argument '%S'", key);
                return nullptr;
            }
            if (value == Py_None) continue;  // None keeps the default
            std::uint64_t v = 0;
            // The first bad value aborts the call, even if keywords already applied to the local
            // copy were valid.
            if (!convert_u64(value, field->name, &v)) return nullptr;
            set_field(limits, *field, v);
        }
    }
    // Allocates through the type that was passed in, which is the class that _restore forwards as
    // cls. limits_new_from instead always builds the exact registered type.
    auto* self = reinterpret_cast<LimitsObject*>(type->tp_alloc(type, 0));
    if (self == nullptr) return nullptr;
    new (&self->limits) SafetyLimits(limits);
    return reinterpret_cast<PyObject*>(self);
}

void limits_dealloc(PyObject* self) {
    // The type is read before tp_free releases self. The instance's reference to the heap type is
    // dropped last.
    PyTypeObject* type = Py_TYPE(self);
    reinterpret_cast<LimitsObject*>(self)->limits.~SafetyLimits();
    type->tp_free(self);
    Py_DECREF(type);
}

PyObject* limits_repr(PyObject* self) {
    const SafetyLimits& l = reinterpret_cast<LimitsObject*>(self)->limits;
    // For example "SafetyLimits(max_input_size=N, max_decoded_stream_size=M, ...)", with every
    // field in table order.
    std::string s = "SafetyLimits(";
    for (std::size_t i = 0; i < kFieldCount; ++i) {
        if (i != 0) s += ", ";
        s += kFields[i].name;
        s += "=";
        s += std::to_string(get_field(l, kFields[i]));
    }
    s += ")";
    return PyUnicode_FromStringAndSize(s.data(), static_cast<Py_ssize_t>(s.size()));
}

PyObject* limits_get(PyObject* self, void* closure) {
    // The closure is the Field row stored in the getset entry by register_limits.
    const auto* field = static_cast<const Field*>(closure);
    return PyLong_FromUnsignedLongLong(get_field(reinterpret_cast<LimitsObject*>(self)->limits, *field));
}

int limits_set(PyObject* self, PyObject* value, void* closure) {
    const auto* field = static_cast<const Field*>(closure);
    // A null value means `del obj.field`.
    if (value == nullptr) {
        PyErr_Format(PyExc_AttributeError, "cannot delete attribute '%s'", field->name);
        return -1;
    }
    // Unlike the constructor, where None keeps the default, assignment requires an int.
    if (value == Py_None) {
        PyErr_Format(PyExc_TypeError, "'%s' must be an int, not NoneType", field->name);
        return -1;
    }
    std::uint64_t v = 0;
    if (!convert_u64(value, field->name, &v)) return -1;
    set_field(reinterpret_cast<LimitsObject*>(self)->limits, *field, v);
    return 0;
}

PyObject* limits_unlimited(PyObject*, PyObject*) { return limits_new_from(SafetyLimits::unlimited()); }

// Serves both __copy__ and __deepcopy__; the memo argument is ignored, because the value holds no
// Python references.
PyObject* limits_copy(PyObject* self, PyObject*) {
    return limits_new_from(reinterpret_cast<LimitsObject*>(self)->limits);
}

// Two limits objects are equal when every field is; other types compare as unrelated.
PyObject* limits_richcompare(PyObject* a, PyObject* b, int op) {
    // Ordering operators and non-limits operands return NotImplemented, so Python falls back to
    // its default handling.
    if ((op != Py_EQ && op != Py_NE) || !PyObject_TypeCheck(b, limits_type)) Py_RETURN_NOTIMPLEMENTED;
    const SafetyLimits& x = reinterpret_cast<LimitsObject*>(a)->limits;
    const SafetyLimits& y = reinterpret_cast<LimitsObject*>(b)->limits;
    bool equal = true;
    for (const Field& f : kFields) equal = equal && get_field(x, f) == get_field(y, f);
    // For Py_NE this yields True exactly when some field differs.
    return PyBool_FromLong(equal == (op == Py_EQ));
}

// Limits cross process boundaries (a process pool, a Dask cluster) by value: pickle calls the class's
// `_restore` with every field by name, which builds the limits as the constructor does.
PyObject* limits_reduce(PyObject* self, PyObject*) {
    // The lookup is made on the object's actual type, and pickle later calls the result.
    Ref restore_method(PyObject_GetAttrString(reinterpret_cast<PyObject*>(Py_TYPE(self)), "_restore"));
    if (!restore_method) return nullptr;
    Ref state(PyDict_New());
    if (!state) return nullptr;
    const SafetyLimits& l = reinterpret_cast<LimitsObject*>(self)->limits;
    for (const Field& f : kFields) {
        Ref value(PyLong_FromUnsignedLongLong(get_field(l, f)));
        if (!value || PyDict_SetItemString(state.get(), f.name, value.get()) < 0) return nullptr;
    }
    // Produces the tuple (_restore, (state,)), so unpickling calls _restore(state).
    return Py_BuildValue("(O(O))", restore_method.get(), state.get());
}

PyObject* limits_restore(PyObject* cls, PyObject* state) {
    if (!PyDict_Check(state)) {
        PyErr_SetString(PyExc_TypeError, "invalid pickled state");
        return nullptr;
    }
    Ref no_arguments(PyTuple_New(0));
    if (!no_arguments) return nullptr;
    // Reuses the constructor with the dict as keywords. Unknown keys and bad values are therefore
    // rejected the same way, and missing keys keep the defaults.
    return limits_tp_new(reinterpret_cast<PyTypeObject*>(cls), no_arguments.get(), state);
}

PyMethodDef limits_methods[] = {
    {"unlimited", guarded<limits_unlimited>, METH_NOARGS | METH_STATIC,
     "unlimited()\n--\n\nDisable all configurable safety limits. Use only with trusted files."},
    {"__copy__", guarded<limits_copy>, METH_NOARGS, "__copy__($self)\n--\n\nA copy of these limits."},
    {"__deepcopy__", guarded<limits_copy>, METH_O, "__deepcopy__($self, memo, /)\n--\n\nA copy of these limits."},
    {"__reduce__", guarded<limits_reduce>, METH_NOARGS, "__reduce__($self, /)\n--\n\nState for pickle."},
    {"_restore", guarded<limits_restore>, METH_O | METH_CLASS, "_restore($cls, state, /)\n--\n\nRebuilds pickled limits."},
    {nullptr, nullptr, 0, nullptr},
};

// Zero-initialized, so the final entry stays the all-null sentinel; register_limits fills the
// rest.
PyGetSetDef limits_getset[kFieldCount + 1] = {};

// The text before "\n--\n\n" is the signature Python exposes as __text_signature__; the rest is
// the docstring.
constexpr const char kLimitsDoc[] =
    "SafetyLimits(*, max_input_size=None, max_decoded_stream_size=None, max_total_decoded_content_size=None, "
    "max_form_invocations=None, max_object_count=None, max_reference_depth=None, max_xref_revisions=None, "
    "max_table_span=None, max_table_grid_rows=None, max_table_grid_columns=None, max_table_grid_cells=None, "
    "max_unicode_cmap_mappings=None)\n--\n\n"
    "Resource limits of one validation run. An omitted argument or None takes the default.";

}  // namespace

// Also accepts subtype instances. It is false before registration, which keeps safety_limits_of
// from being reached with an unregistered type.
bool is_safety_limits(PyObject* object) { return limits_type != nullptr && PyObject_TypeCheck(object, limits_type); }

// Precondition: is_safety_limits(object) is true; no check is made here.
const SafetyLimits& safety_limits_of(PyObject* object) { return reinterpret_cast<LimitsObject*>(object)->limits; }

int register_limits(PyObject* module) {
    // The getset table must be complete before PyType_FromSpec reads it.
    for (std::size_t i = 0; i < kFieldCount; ++i) {
        limits_getset[i].name = kFields[i].name;
        limits_getset[i].get = guarded<limits_get>;
        limits_getset[i].set = guarded<limits_set>;
        limits_getset[i].doc = nullptr;
        limits_getset[i].closure = const_cast<Field*>(&kFields[i]);
    }
    // Every slot function goes through guarded, so a C++ exception raised inside becomes a Python
    // error. For the void dealloc, the error is only set.
    PyType_Slot slots[] = {
        {Py_tp_new, reinterpret_cast<void*>(guarded<limits_tp_new>)},
        {Py_tp_dealloc, reinterpret_cast<void*>(guarded<limits_dealloc>)},
        {Py_tp_repr, reinterpret_cast<void*>(guarded<limits_repr>)},
        {Py_tp_richcompare, reinterpret_cast<void*>(guarded<limits_richcompare>)},
        {Py_tp_methods, limits_methods},
        {Py_tp_getset, limits_getset},
        {Py_tp_doc, const_cast<char*>(kLimitsDoc)},
        {0, nullptr},
    };
    PyType_Spec shape = {"_vantle.SafetyLimits", sizeof(LimitsObject), 0, Py_TPFLAGS_DEFAULT, slots};
    Ref type(PyType_FromSpec(&shape));
    if (!type) return -1;
    auto* tp = reinterpret_cast<PyTypeObject*>(type.get());
    // The DEFAULT_* class attributes come from a default-constructed value, the same starting
    // point limits_tp_new uses.
    const SafetyLimits defaults;
    for (const Field& f : kFields) {
        Ref value(PyLong_FromUnsignedLongLong(get_field(defaults, f)));
        if (!value || PyObject_SetAttrString(type.get(), f.default_name, value.get()) < 0) return -1;
    }
    limits_type = tp;
    // PyModule_AddObject steals a reference only on success. One reference is taken for
    // limits_type, and the Ref's reference passes to the module after success; on failure, the
    // extra reference is dropped and the Ref frees the type.
    Py_INCREF(type.get());  // kept by limits_type for the life of the process
    if (PyModule_AddObject(module, "SafetyLimits", type.get()) < 0) {
        Py_DECREF(type.get());
        limits_type = nullptr;
        return -1;
    }
    type.release();
    return 0;
}

}  // namespace vantle::python
