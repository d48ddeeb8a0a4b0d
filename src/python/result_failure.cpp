// ValidationFailure: one failed rule of a report.
#include "result_types.hpp"

namespace vantle::python {

// Stays null until register_failure runs; the report's failures getter boxes each failure with it.
PyTypeObject* failure_type = nullptr;

namespace {

// The category is taken from display, not json_name, so this text can differ from the value that
// the category attribute returns.
PyObject* failure_repr(PyObject* self) {
    const auto& f = value_of<ValidationFailure>(self);
    std::string s = "ValidationFailure(rule_id=" + quoted(f.rule_id) + ", category=" +
                    std::string(display(f.category)) + ", message=" + quoted(f.message) + ")";
    return from_string(s);
}

// Imports vantle._enums on each call and calls its FailureCategory class with the json_name text,
// so that class has to accept exactly that text. Any import, lookup or call error returns nullptr
// with the exception set.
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
     guarded<+[](PyObject* self, void*) -> PyObject* {
         return text_to_python(value_of<ValidationFailure>(self).rule_id);
     }>,
     nullptr, "Rule identifier, for example \"PDFA2B-HEADER-001\".", nullptr},
    {"message",
     guarded<+[](PyObject* self, void*) -> PyObject* {
         return text_to_python(value_of<ValidationFailure>(self).message);
     }>,
     nullptr, "English description of the failure.", nullptr},
    {"object_id",
     guarded<+[](PyObject* self, void*) -> PyObject* {
         // An empty object_id gives None; otherwise a fresh PdfObjectId box holding a copy is
         // returned.
         const auto& id = value_of<ValidationFailure>(self).object_id;
         if (!id) Py_RETURN_NONE;
         return box_new(object_id_type, *id);
     }>,
     nullptr, "The PDF object concerned (PdfObjectId), or None.", nullptr},
    {"category",
     guarded<+[](PyObject* self, void*) -> PyObject* {
         return category_to_python(value_of<ValidationFailure>(self).category);
     }>,
     nullptr, "vantle.FailureCategory of the failure.", nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

}  // namespace

PyObject* state_of(const ValidationFailure& f) {
    // In either branch id ends up owning one reference: either the new state tuple or an extra
    // reference to None. It is passed with "O" below, so the tuple takes its own reference.
    Ref id;
    if (f.object_id) {
        id = Ref(state_of(*f.object_id));
    } else {
        Py_INCREF(Py_None);
        id = Ref(Py_None);
    }
    // A failed nested state_of leaves id empty with its exception already set.
    if (!id) return nullptr;
    return Py_BuildValue("(NNOi)", bytes_of(f.rule_id), bytes_of(f.message), id.get(), static_cast<int>(f.category));
}

bool restore(PyObject* state, ValidationFailure* f) {
    if (!state_tuple(state, 4) || !text_from(PyTuple_GET_ITEM(state, 0), &f->rule_id) ||
        !text_from(PyTuple_GET_ITEM(state, 1), &f->message))
        return false;
    PyObject* id = PyTuple_GET_ITEM(state, 2);
    // None means the failure names no object, and object_id then stays empty from the
    // value-initialised record.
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

int register_failure(PyObject* module) {
    return add_result_type<ValidationFailure, failure_repr>(module, "_vantle.ValidationFailure", "ValidationFailure",
                                                            "One failed rule of a validation report.", failure_getset,
                                                            nullptr, &failure_type);
}

}  // namespace vantle::python
