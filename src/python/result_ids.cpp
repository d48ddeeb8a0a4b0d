// PdfObjectId: the number and generation of an indirect PDF object.
#include "result_types.hpp"

namespace vantle::python {

// Stays null until register_object_id runs; the failure's object_id getter reads it at access
// time.
PyTypeObject* object_id_type = nullptr;

namespace {

// Both numbers print bare; object 12 with generation 0 gives PdfObjectId(12, 0).
PyObject* object_id_repr(PyObject* self) {
    const auto& id = value_of<PdfObjectId>(self);
    return PyUnicode_FromFormat("PdfObjectId(%lu, %lu)", static_cast<unsigned long>(id.object_number),
                                static_cast<unsigned long>(id.generation));
}

PyGetSetDef object_id_getset[] = {
    {"object_number",
     guarded<+[](PyObject* self, void*) -> PyObject* {
         return PyLong_FromUnsignedLong(value_of<PdfObjectId>(self).object_number);
     }>,
     nullptr, "Object number.", nullptr},
    {"generation",
     guarded<+[](PyObject* self, void*) -> PyObject* {
         return PyLong_FromUnsignedLong(value_of<PdfObjectId>(self).generation);
     }>,
     nullptr, "Generation number.", nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

}  // namespace

// Both numbers travel as unsigned long ("k"), the same width the getters and the repr use.
PyObject* state_of(const PdfObjectId& id) {
    return Py_BuildValue("(kk)", static_cast<unsigned long>(id.object_number), static_cast<unsigned long>(id.generation));
}

bool restore(PyObject* state, PdfObjectId* id) {
    // The values are read into 64-bit temporaries first, so u64_from's type and sign checks run
    // before any field changes.
    std::uint64_t number = 0, generation = 0;
    if (!state_tuple(state, 2) || !u64_from(PyTuple_GET_ITEM(state, 0), &number) ||
        !u64_from(PyTuple_GET_ITEM(state, 1), &generation))
        return false;
    // decltype keeps these casts in step with whatever types the two fields have.
    id->object_number = static_cast<decltype(id->object_number)>(number);
    id->generation = static_cast<decltype(id->generation)>(generation);
    return true;
}

int register_object_id(PyObject* module) {
    return add_result_type<PdfObjectId, object_id_repr>(module, "_vantle.PdfObjectId", "PdfObjectId",
                                                        "Identifier of an indirect PDF object.", object_id_getset,
                                                        nullptr, &object_id_type);
}

}  // namespace vantle::python
