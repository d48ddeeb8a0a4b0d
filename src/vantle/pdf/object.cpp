/*
 * Builds each kind of PDF object on the heap through one helper that default-constructs an Object,
 * moves the value into its variant and returns it as a shared pointer to const, so the result
 * cannot be changed afterwards.
 */
#include "vantle/pdf/object.hpp"

namespace vantle::pdf {

namespace {
template <class T>
ObjectPtr make(T v) {
    auto o = std::make_shared<Object>();
    o->value = std::move(v);
    return o;
}
}  // namespace

ObjectPtr make_null() { return make(std::monostate{}); }
ObjectPtr make_bool(bool b) { return make(b); }
ObjectPtr make_integer(std::int64_t v) { return make(v); }
ObjectPtr make_real(double v) { return make(v); }
// The bytes are stored as given: no leading slash is stripped and no # escape is decoded here.
ObjectPtr make_name(std::string bytes) { return make(Name{std::move(bytes)}); }
ObjectPtr make_string(std::string bytes) { return make(String{std::move(bytes)}); }
ObjectPtr make_array(Array items) { return make(std::move(items)); }
ObjectPtr make_dictionary(Dictionary dict) { return make(std::move(dict)); }
ObjectPtr make_reference(PdfObjectId id) { return make(Reference{id}); }

}  // namespace vantle::pdf
