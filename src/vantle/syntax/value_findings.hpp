// What the implementation-limit walks find: per object, which limits one of its values passes, and
// per document, the objects that pass each limit.
#pragma once

#include <vector>

#include "vantle/core/object_id.hpp"

namespace vantle::syntax {

// What the value walk found in one object's raw value (see collect_value_findings).
struct RawValueFindings {
    bool odd_hex_string = false;
    bool non_hex_character = false;
    bool out_of_range_integer = false;
    bool out_of_range_real = false;
    bool out_of_range_real_pdfa_2 = false;
    bool underflow_real_pdfa_2 = false;
    bool overlong_string = false;
    bool overlong_string_pdfa_2 = false;
    bool overlong_name = false;
    bool oversized_array = false;
    bool oversized_dictionary = false;
    friend bool operator==(const RawValueFindings&, const RawValueFindings&) = default;
};

// Ids of the objects holding a value beyond an implementation limit; each id appears once per list,
// in file order (objects only the reader saw, inside object streams, after the others).
struct ObjectLimitsSummary {
    std::vector<PdfObjectId> out_of_range_integers;
    std::vector<PdfObjectId> out_of_range_reals;
    std::vector<PdfObjectId> out_of_range_reals_pdfa_2;
    std::vector<PdfObjectId> underflow_reals_pdfa_2;
    std::vector<PdfObjectId> overlong_strings;
    std::vector<PdfObjectId> overlong_strings_pdfa_2;
    std::vector<PdfObjectId> overlong_names;
    std::vector<PdfObjectId> oversized_arrays;
    std::vector<PdfObjectId> oversized_dictionaries;
    bool too_many_indirect_objects = false;
};

}  // namespace vantle::syntax
