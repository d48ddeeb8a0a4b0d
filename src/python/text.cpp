// Texts between the native records and Python: UTF-8 to str, quoted literals, the enum classes.
#include "binding.hpp"
#include "vantle/core/utf8.hpp"

namespace vantle::python {

PyObject* text_to_python(std::string_view utf8) {
    // The "replace" handler turns invalid UTF-8 into U+FFFD, so malformed bytes still give a str
    // rather than a decoding error.
    return PyUnicode_DecodeUTF8(utf8.data(), static_cast<Py_ssize_t>(utf8.size()), "replace");
}

PyObject* enums_attribute(const char* name) {
    // The module is imported on every call; if the import fails, null is returned with the Python
    // error left set for the caller.
    Ref module(PyImport_ImportModule("vantle._enums"));
    if (!module) return nullptr;
    return PyObject_GetAttrString(module.get(), name);
}


std::string quoted(std::string_view utf8) {
    std::string out = "\"";
    Ref text(text_to_python(utf8));
    // If decoding still fails, the Python error is cleared and the raw bytes are quoted without
    // any escaping.
    if (!text) {
        PyErr_Clear();
        out.append(utf8);
        out.push_back('"');
        return out;
    }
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
            case 0: out += "\\0"; break;
            default:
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
