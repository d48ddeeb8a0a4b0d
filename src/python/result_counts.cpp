// ValidationCounts and ValidationCheckCounts: how many rules passed and failed, how many checks failed.
#include "result_types.hpp"

namespace vantle::python {

// Stays null until register_counts creates the ValidationCounts class; the report's rules getter
// reads it at access time to box a copy of the counts.
PyTypeObject* counts_type = nullptr;
PyTypeObject* check_counts_type = nullptr;

namespace {

// Built with std::to_string, so the full 64-bit counts print; total=12, passed=10, failed=2 gives
// ValidationCounts(total=12, passed=10, failed=2).
PyObject* counts_repr(PyObject* self) {
    const auto& c = value_of<ValidationCounts>(self);
    return from_string("ValidationCounts(total=" + std::to_string(c.total) + ", passed=" + std::to_string(c.passed) +
                       ", failed=" + std::to_string(c.failed) + ")");
}

PyGetSetDef counts_getset[] = {
    {"total",
     guarded<+[](PyObject* self, void*) -> PyObject* {
         // Each getter reads the copy boxed when the report's getter ran, so the numbers cannot
         // change afterwards.
         return PyLong_FromUnsignedLongLong(value_of<ValidationCounts>(self).total);
     }>,
     nullptr, "Number of implemented rules of the profile.", nullptr},
    {"passed",
     guarded<+[](PyObject* self, void*) -> PyObject* {
         return PyLong_FromUnsignedLongLong(value_of<ValidationCounts>(self).passed);
     }>,
     nullptr, "Number of rules that passed.", nullptr},
    {"failed",
     guarded<+[](PyObject* self, void*) -> PyObject* {
         return PyLong_FromUnsignedLongLong(value_of<ValidationCounts>(self).failed);
     }>,
     nullptr, "Number of rules that failed.", nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

PyObject* check_counts_repr(PyObject* self) {
    return from_string("ValidationCheckCounts(failed=" + std::to_string(value_of<ValidationCheckCounts>(self).failed) +
                       ")");
}

PyGetSetDef check_counts_getset[] = {
    {"failed",
     guarded<+[](PyObject* self, void*) -> PyObject* {
         return PyLong_FromUnsignedLongLong(value_of<ValidationCheckCounts>(self).failed);
     }>,
     nullptr, "Number of individual checks that failed.", nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

}  // namespace

// The state holds three ints in the order total, passed, failed, and restore reads the same
// positions back.
PyObject* state_of(const ValidationCounts& c) {
    return Py_BuildValue("(KKK)", static_cast<unsigned long long>(c.total), static_cast<unsigned long long>(c.passed),
                         static_cast<unsigned long long>(c.failed));
}

bool restore(PyObject* state, ValidationCounts* c) {
    // Fields are filled left to right. The && chain stops at the first bad item with its exception
    // set, and the fields after it keep their earlier values.
    return state_tuple(state, 3) && u64_from(PyTuple_GET_ITEM(state, 0), &c->total) &&
           u64_from(PyTuple_GET_ITEM(state, 1), &c->passed) && u64_from(PyTuple_GET_ITEM(state, 2), &c->failed);
}

PyObject* state_of(const ValidationCheckCounts& c) {
    return Py_BuildValue("(K)", static_cast<unsigned long long>(c.failed));
}

bool restore(PyObject* state, ValidationCheckCounts* c) {
    return state_tuple(state, 1) && u64_from(PyTuple_GET_ITEM(state, 0), &c->failed);
}

// ValidationCheckCounts is only created once ValidationCounts has succeeded; a failure of either
// gives -1.
int register_counts(PyObject* module) {
    if (add_result_type<ValidationCounts, counts_repr>(module, "_vantle.ValidationCounts", "ValidationCounts",
                                                       "Rule counts of a validation report.", counts_getset, nullptr,
                                                       &counts_type) < 0)
        return -1;
    // No method table is passed, so this class gets the generic pickle methods for its record
    // type.
    return add_result_type<ValidationCheckCounts, check_counts_repr>(
        module, "_vantle.ValidationCheckCounts", "ValidationCheckCounts",
        "Failed-check count of a validation report.", check_counts_getset, nullptr, &check_counts_type);
}

}  // namespace vantle::python
