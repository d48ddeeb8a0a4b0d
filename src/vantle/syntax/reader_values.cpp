/*
 * Walks one object tree from the object reader and records limit findings into a RawValueFindings:
 * integers outside the 32-bit range, reals, name and string lengths, array sizes and dictionary
 * sizes. An explicit stack of pointers replaces recursion, so nesting depth in the file cannot
 * exhaust the call stack. Callers passing their own stack reuse its storage across objects; it is
 * cleared on entry.
 */
#include <limits>
#include <vector>

#include "vantle/pdf/object.hpp"
#include "vantle/syntax/raw_scan.hpp"
#include "vantle/syntax/value_limits.hpp"

namespace vantle::syntax {

// Convenience overload that allocates a fresh stack for a single walk.
void collect_reader_value_findings(const pdf::Object& root, RawValueFindings& f) {
    std::vector<const pdf::Object*> stack;
    collect_reader_value_findings(root, f, stack);
}

void collect_reader_value_findings(const pdf::Object& root, RawValueFindings& f,
                                   std::vector<const pdf::Object*>& stack) {
    // Iterative: the reader's objects are trees of shared pointers without cycles, but their depth
    // is whatever the file wrote.
    stack.clear();
    stack.push_back(&root);
    while (!stack.empty()) {
        const pdf::Object* o = stack.back();
        stack.pop_back();
        if (!o) continue;
        if (const auto i = o->as_integer()) {
            // Example: 2147483648 sets the flag, while -2147483648 does not.
            if (*i < std::numeric_limits<std::int32_t>::min() || *i > std::numeric_limits<std::int32_t>::max())
                f.out_of_range_integer = true;
        } else if (const auto r = o->as_real()) {
            record_real(*r, f);
        } else if (const auto* name = o->as_name()) {
            record_name_length(name->size(), f);
        } else if (const auto* s = o->as_string()) {
            record_string_length(s->size(), f);
        } else if (const auto* a = o->as_array()) {
            record_array_size(a->size(), f);
            for (const auto& e : *a) stack.push_back(e.get());
        } else if (const auto* d = o->dictionary_of()) {
            // Only entries whose value is present and not null count, so {/A 1 /B null} records
            // size 1.
            std::size_t non_null = 0;
            for (const auto& [key, value] : d->entries) {
                record_name_length(key.size(), f);
                if (value && !value->is_null()) ++non_null;
                stack.push_back(value.get());
            }
            record_dictionary_size(non_null, f);
        }
    }
}

}  // namespace vantle::syntax
