// The _vantle module: creates the module and lets each area register its members, in order.
#include "guard.hpp"

namespace {

PyModuleDef vantle_module = {
    PyModuleDef_HEAD_INIT,
    "_vantle",
    "Native core of vantle: PDF/A and PDF/UA conformance validation.",
    -1,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

PyObject* create_module() {
    using namespace vantle::python;
    Ref module(PyModule_Create(&vantle_module));
    if (!module) return nullptr;
    if (register_errors(module.get()) < 0) return nullptr;
    if (register_limits(module.get()) < 0) return nullptr;
    if (register_results(module.get()) < 0) return nullptr;
    if (register_functions(module.get()) < 0) return nullptr;
    return module.release();
}

}  // namespace

PyMODINIT_FUNC PyInit__vantle() { return vantle::python::guarded<create_module>(); }
