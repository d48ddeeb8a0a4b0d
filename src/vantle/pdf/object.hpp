// The PDF object model the rest of the code reads. The reader adapter (document.cpp) fills it from
// qpdf; nothing outside this folder sees qpdf. Objects are immutable once loaded and shared by
// pointer, so records elsewhere can keep references instead of copies.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "vantle/core/object_id.hpp"

namespace vantle::pdf {

struct Object;
using ObjectPtr = std::shared_ptr<const Object>;

enum class ObjectType : std::uint8_t { Null, Boolean, Integer, Real, Name, String, Array, Dictionary, Stream, Reference };

struct Name {
    std::string bytes;  // without the leading slash, # escapes decoded
};
struct String {
    std::string bytes;  // decoded (escapes and hex resolved, decrypted when the reader decrypted)
};
struct Reference {
    PdfObjectId id;
};

// Keys without the leading slash, in the reader's order, which is sorted by key (qpdf keeps no file
// order); code that needs the order as written reads the raw scanner's values. Lookups are linear:
// PDF dictionaries are small.
class Dictionary {
public:
    std::vector<std::pair<std::string, ObjectPtr>> entries;

    const Object* get(std::string_view key) const {
        for (const auto& [k, v] : entries)
            if (k == key) return v.get();
        return nullptr;
    }
    ObjectPtr get_ptr(std::string_view key) const {
        for (const auto& [k, v] : entries)
            if (k == key) return v;
        return nullptr;
    }
    bool has(std::string_view key) const { return get(key) != nullptr; }
    std::size_t size() const { return entries.size(); }
};

using Array = std::vector<ObjectPtr>;

// A stream: its dictionary and where the reader can find its data. Data is decoded through
// Document::decode_stream under a byte ceiling; `handle` is the reader's private index.
struct Stream {
    Dictionary dict;
    std::optional<PdfObjectId> id;  // the indirect object that holds it (streams are always indirect)
    std::size_t handle = 0;
};

struct Object {
    std::variant<std::monostate, bool, std::int64_t, double, Name, String, Array, Dictionary, Stream, Reference> value;

    ObjectType type() const { return static_cast<ObjectType>(value.index()); }
    bool is_null() const { return value.index() == 0; }
    bool is_bool() const { return type() == ObjectType::Boolean; }
    bool is_integer() const { return type() == ObjectType::Integer; }
    bool is_real() const { return type() == ObjectType::Real; }
    bool is_number() const { return is_integer() || is_real(); }
    bool is_name() const { return type() == ObjectType::Name; }
    bool is_string() const { return type() == ObjectType::String; }
    bool is_array() const { return type() == ObjectType::Array; }
    bool is_dictionary() const { return type() == ObjectType::Dictionary; }
    bool is_stream() const { return type() == ObjectType::Stream; }
    bool is_reference() const { return type() == ObjectType::Reference; }

    // Checked access: absent (nullopt / nullptr) when the object is of another kind.
    std::optional<bool> as_bool() const { return is_bool() ? std::optional(std::get<bool>(value)) : std::nullopt; }
    std::optional<std::int64_t> as_integer() const {
        return is_integer() ? std::optional(std::get<std::int64_t>(value)) : std::nullopt;
    }
    std::optional<double> as_real() const { return is_real() ? std::optional(std::get<double>(value)) : std::nullopt; }
    // Integer or Real as a double.
    std::optional<double> as_number() const {
        if (is_integer()) return static_cast<double>(std::get<std::int64_t>(value));
        return as_real();
    }
    const std::string* as_name() const { return is_name() ? &std::get<Name>(value).bytes : nullptr; }
    const std::string* as_string() const { return is_string() ? &std::get<String>(value).bytes : nullptr; }
    const Array* as_array() const { return is_array() ? &std::get<Array>(value) : nullptr; }
    const Dictionary* as_dictionary() const { return is_dictionary() ? &std::get<Dictionary>(value) : nullptr; }
    const Stream* as_stream() const { return is_stream() ? &std::get<Stream>(value) : nullptr; }
    std::optional<PdfObjectId> as_reference() const {
        return is_reference() ? std::optional(std::get<Reference>(value).id) : std::nullopt;
    }
    // The dictionary of a dictionary or of a stream.
    const Dictionary* dictionary_of() const {
        if (is_dictionary()) return &std::get<Dictionary>(value);
        if (is_stream()) return &std::get<Stream>(value).dict;
        return nullptr;
    }
    bool name_is(std::string_view n) const { return is_name() && std::get<Name>(value).bytes == n; }
};

// Constructors for tests and for code that builds small objects.
ObjectPtr make_null();
ObjectPtr make_bool(bool b);
ObjectPtr make_integer(std::int64_t v);
ObjectPtr make_real(double v);
ObjectPtr make_name(std::string bytes);
ObjectPtr make_string(std::string bytes);
ObjectPtr make_array(Array items);
ObjectPtr make_dictionary(Dictionary dict);
ObjectPtr make_reference(PdfObjectId id);

}  // namespace vantle::pdf
