/*
 * Summarizes the byte-level syntax of a PDF from its raw scan index. It covers the header line and
 * what follows the last %%EOF, linearization, cross-reference spacing and EOL flags,
 * indirect-object framing, and the implementation limits on values inside current objects.
 * inspect_raw_syntax drives it: it calls inspect_header, walks classic trailers for hex-string
 * faults, then merges the index's objects against current_definitions so only current bodies are
 * judged. Per-object RawValueFindings, filled by collect_value_findings through the record_*
 * helpers, become id lists in ObjectLimitsSummary. finish_object_limits must run after the last
 * record_value_findings call to drop repeated ids.
 */
#include <algorithm>
#include <cmath>
#include <unordered_set>
#include <vector>

#include "vantle/syntax/raw_scan.hpp"
#include "vantle/syntax/value_limits.hpp"

namespace vantle::syntax {

namespace {

// Signed 32-bit range; record_scalar_findings flags any integer outside [kInt32Min, kInt32Max].
constexpr RawInteger kInt32Min = -2147483648LL;
constexpr RawInteger kInt32Max = 2147483647LL;
// Thresholds for the record_* helpers. Strings and names fail at the limit itself (>=), while
// arrays, dictionaries and real magnitudes fail only above it (>) and small reals only below the
// minimum (<).
constexpr double kPdfA1RealLimit = 32767.0;
constexpr double kPdfA2RealLimit = 3.403e38;
constexpr double kPdfA2RealMinimum = 1.175e-38;
constexpr std::size_t kPdfA1StringLimit = 65536;
constexpr std::size_t kPdfA2StringLimit = 32768;
constexpr std::size_t kNameLimit = 128;
constexpr std::size_t kArrayLimit = 8191;
constexpr std::size_t kDictionaryLimit = 4095;
// Compared with raw_object_count in inspect_raw_syntax; a count above it sets
// too_many_indirect_objects.
constexpr std::uint64_t kPdfA1IndirectObjectLimit = 8388607;

// Reads a byte as unsigned so the >= 128 binary-comment test and the EOL and digit helpers see
// values 0..255 rather than negative chars.
unsigned char at(std::string_view bytes, std::size_t i) { return static_cast<unsigned char>(bytes[i]); }

// Appends the id only when the matching finding flag is set.
void add_id(std::vector<PdfObjectId>& list, PdfObjectId id, bool flag) {
    if (flag) list.push_back(id);
}

// Each id once, at its first place: the lists are filled in file order (the byte scan's objects,
// then those only the reader saw) and the real-minimum row reports the first id.
void unique_keep_first(std::vector<PdfObjectId>& list) {
    // Zero or one id cannot hold a duplicate, so the set is not built.
    if (list.size() < 2) return;
    std::unordered_set<std::uint64_t> seen;
    seen.reserve(list.size());
    // Packs the object number above the low 16 bits that hold the generation, giving the hash set
    // one integer per id.
    const auto key = [](PdfObjectId id) { return std::uint64_t{id.object_number} << 16 | id.generation; };
    // remove_if keeps each element whose key inserts for the first time; later copies fail the
    // insert and are dropped, so order is preserved. Example: [5 0, 7 0, 5 0] becomes [5 0, 7 0].
    list.erase(std::remove_if(list.begin(), list.end(), [&](PdfObjectId id) { return !seen.insert(key(id)).second; }),
               list.end());
}

}  // namespace

void record_real(double v, RawValueFindings& f) {
    const double magnitude = std::fabs(v);
    // NaN is out of range at both levels. The test uses the magnitude, so -40000.0 fails the
    // PDF/A-1 limit just as 40000.0 does, while both still pass the PDF/A-2 limit.
    if (std::isnan(v) || magnitude > kPdfA1RealLimit) f.out_of_range_real = true;
    if (std::isnan(v) || magnitude > kPdfA2RealLimit) f.out_of_range_real_pdfa_2 = true;
    // Only finite non-zero values can underflow: 0.0 is exact and infinities were flagged above.
    // Example: 1e-40 sets underflow_real_pdfa_2 and nothing else.
    if (std::isfinite(v) && v != 0.0 && magnitude < kPdfA2RealMinimum) f.underflow_real_pdfa_2 = true;
}

void record_string_length(std::size_t length, RawValueFindings& f) {
    // Inclusive limits on the decoded length: a 40000-byte string sets only the PDF/A-2 flag, a
    // 65536-byte one sets both.
    if (length >= kPdfA1StringLimit) f.overlong_string = true;
    if (length >= kPdfA2StringLimit) f.overlong_string_pdfa_2 = true;
}

void record_name_length(std::size_t length, RawValueFindings& f) {
    if (length >= kNameLimit) f.overlong_name = true;
}

void record_array_size(std::size_t size, RawValueFindings& f) {
    if (size > kArrayLimit) f.oversized_array = true;
}

void record_dictionary_size(std::size_t non_null_entries, RawValueFindings& f) {
    // Only non-null values are counted, so 5000 keys of which 1000 are null (4000 counted) pass.
    if (non_null_entries > kDictionaryLimit) f.oversized_dictionary = true;
}

void record_scalar_findings(const RawValue& v, RawValueFindings& f) {
    switch (v.kind()) {
        case RawValue::Kind::Integer: {
            const RawInteger i = *v.as_integer();
            if (i < kInt32Min || i > kInt32Max) f.out_of_range_integer = true;
            break;
        }
        case RawValue::Kind::Real: record_real(*v.as_real(), f); break;
        case RawValue::Kind::Name: record_name_length(v.as_name()->bytes.size(), f); break;
        case RawValue::Kind::String: {
            const RawString& s = *v.as_string();
            // The length checked is the decoded one, not the raw byte span in the file.
            record_string_length(s.decoded_length, f);
            // Odd hex digit counts and non-hex characters end up as document-wide booleans, not
            // per-object lists (see record_value_findings).
            if (s.is_hex && s.hex_count % 2 == 1) f.odd_hex_string = true;
            if (s.is_hex && !s.contains_only_hex) f.non_hex_character = true;
            break;
        }
        default: break;
    }
}

// Visits every value nested under root with an explicit stack instead of recursion, so deep
// nesting grows heap memory, not the call stack. Flags are only ever set, never cleared, so one
// RawValueFindings accumulates the whole tree and visiting order does not matter.
void collect_value_findings(const RawValue& root, RawValueFindings& f) {
    std::vector<const RawValue*> stack{&root};
    while (!stack.empty()) {
        const RawValue* v = stack.back();
        stack.pop_back();
        switch (v->kind()) {
            case RawValue::Kind::Array: {
                const RawArray& a = *v->as_array();
                record_array_size(a.size(), f);
                for (const auto& e : a) stack.push_back(&e);
                break;
            }
            case RawValue::Kind::Dictionary: {
                const RawDictionary& d = *v->as_dictionary();
                std::size_t non_null = 0;
                for (const auto& [key, value] : d) {
                    // Dictionary keys are names, so each key is held to the name-length limit as
                    // well.
                    record_name_length(key.size(), f);
                    if (value.kind() != RawValue::Kind::Null) ++non_null;
                    stack.push_back(&value);
                }
                record_dictionary_size(non_null, f);
                break;
            }
            // Scalars and any other kind go to record_scalar_findings, which ignores kinds it does
            // not check.
            default: record_scalar_findings(*v, f); break;
        }
    }
}

// Turns one object's flags into list entries under its id; the two hex-string faults become
// summary booleans instead. Lists may gain repeated ids here, which finish_object_limits removes.
void record_value_findings(const RawValueFindings& f, PdfObjectId id, SyntaxSummary& summary) {
    ObjectLimitsSummary& o = summary.object_limits;
    add_id(o.out_of_range_integers, id, f.out_of_range_integer);
    add_id(o.out_of_range_reals, id, f.out_of_range_real);
    add_id(o.out_of_range_reals_pdfa_2, id, f.out_of_range_real_pdfa_2);
    add_id(o.underflow_reals_pdfa_2, id, f.underflow_real_pdfa_2);
    add_id(o.overlong_strings, id, f.overlong_string);
    add_id(o.overlong_strings_pdfa_2, id, f.overlong_string_pdfa_2);
    add_id(o.overlong_names, id, f.overlong_name);
    add_id(o.oversized_arrays, id, f.oversized_array);
    add_id(o.oversized_dictionaries, id, f.oversized_dictionary);
    if (f.odd_hex_string) summary.has_odd_hex_string = true;
    if (f.non_hex_character) summary.has_non_hex_character = true;
}

// Covers all nine id lists; too_many_indirect_objects is a flag and needs no pass.
void finish_object_limits(ObjectLimitsSummary& o) {
    for (auto* list : {&o.out_of_range_integers, &o.out_of_range_reals, &o.out_of_range_reals_pdfa_2,
                       &o.underflow_reals_pdfa_2, &o.overlong_strings, &o.overlong_strings_pdfa_2, &o.overlong_names,
                       &o.oversized_arrays, &o.oversized_dictionaries})
        unique_keep_first(*list);
}

HeaderSummary inspect_header(std::string_view bytes, const RawScanIndex& index) {
    HeaderSummary h;
    const std::size_t n = bytes.size();
    // The first %PDF- anywhere sets the offset, but a header not at byte 0 is recorded without
    // ever being valid.
    const std::size_t first = bytes.find("%PDF-");
    h.offset = first == std::string_view::npos ? 0 : first;

    if (first != std::string_view::npos) {
        std::size_t line_end = first;
        while (line_end < n && !is_eol_byte(at(bytes, line_end))) ++line_end;
        const std::string_view line = bytes.substr(first, line_end - first);
        // The line must be exactly eight bytes, like %PDF-1.4: digit, dot, digit at positions 5 to
        // 7. Trailing spaces or a two-digit minor version give the wrong length.
        const bool shaped = line.size() == 8 && is_digit(at(line, 5)) && line[6] == '.' && is_digit(at(line, 7));
        h.has_valid_header = first == 0 && shaped;
        // The PDF/A-2/3 form also requires major version 1 and a minor version from 0 to 7.
        h.has_valid_pdfa23_header = h.has_valid_header && line[5] == '1' && line[7] >= '0' && line[7] <= '7';
        if (line_end < n) {
            std::size_t p = line_end + 1;
            // A CR LF pair ends the header line as one break, so the comment line is taken to
            // start after the LF.
            if (bytes[line_end] == '\r' && p < n && bytes[p] == '\n') ++p;
            // The next line must be % followed by four bytes of value 128 or more; the n - p >= 5
            // test keeps every index in range.
            h.has_binary_comment = n - p >= 5 && bytes[p] == '%' && at(bytes, p + 1) >= 128 &&
                                   at(bytes, p + 2) >= 128 && at(bytes, p + 3) >= 128 && at(bytes, p + 4) >= 128;

            // Linearization: the first object after the header line, when it starts in the first 1024 bytes.
            RawParser skip(bytes, line_end, 128, 32768);
            skip.skip_space_and_comments();
            if (skip.position < 1024) {
                if (const auto header = indirect_object_header(bytes, n, skip.position)) {
                    RawParser parser(bytes, header->obj_end, 128, 32768);
                    const auto value = parser.parse_value();
                    // Only a dictionary with a Linearized key counts, and only when its /L equals
                    // the whole file size: a 5000-byte file needs /L 5000, so any appended bytes
                    // clear is_linearized.
                    if (value && value->get("Linearized")) {
                        const auto length = value->integer_entry("L");
                        h.is_linearized = length && *length == static_cast<RawInteger>(n);
                    }
                }
            }
        }
    }

    // The last %%EOF decides; after it only nothing, CR, LF or CR LF may follow. A file with no
    // %%EOF at all is treated as having data after it.
    const std::size_t eof = bytes.rfind("%%EOF");
    if (eof == std::string_view::npos) {
        h.has_post_eof_data = true;
    } else {
        const std::string_view rest = bytes.substr(eof + 5);
        h.has_post_eof_data = !(rest.empty() || rest == "\r" || rest == "\n" || rest == "\r\n");
    }

    const Revision* last = nullptr;
    const Revision* earliest = nullptr;
    // The revision with the greatest offset gives the last trailer id; the smallest offset gives
    // the first, whose id is kept only for linearized files.
    for (const auto& r : index.revisions) {
        if (!last || r.offset > last->offset) last = &r;
        if (!earliest || r.offset < earliest->offset) earliest = &r;
    }
    if (last && last->trailer) h.last_trailer_id = trailer_id(*last->trailer);
    if (h.is_linearized && earliest && earliest->trailer) h.first_linearized_trailer_id = trailer_id(*earliest->trailer);
    h.has_first_linearized_trailer_id = h.first_linearized_trailer_id.has_value();
    return h;
}

namespace {

// Framing is valid when the object starts at byte 0 or after an EOL byte, its header parsed, and
// its endobj keyword has an EOL byte right before it and right after its six bytes. An endobj that
// ends the file fails, since e + 6 must still lie inside the data.
bool indirect_object_syntax_valid(std::string_view bytes, std::size_t offset, const RawObjectLocation& loc) {
    const std::size_t n = bytes.size();
    if (offset > 0 && !is_eol_byte(at(bytes, offset - 1))) return false;
    if (!loc.header_valid || !loc.endobj) return false;
    const std::size_t e = *loc.endobj;
    if (e == 0 || !is_eol_byte(at(bytes, e - 1))) return false;
    return e + 6 < n && is_eol_byte(at(bytes, e + 6));
}

}  // namespace

SyntaxSummary inspect_raw_syntax(std::string_view bytes, const RawScanIndex& index, const SafetyLimits& limits) {
    (void)limits;
    SyntaxSummary summary;
    // The header is inspected on its own, independently of the object walk.
    summary.header = inspect_header(bytes, index);
    for (const auto& r : index.revisions) {
        if (!r.spacing_compliant) summary.has_invalid_xref_subsection_spacing = true;
        if (!r.eol_compliant) summary.has_invalid_xref_eol = true;
        // Only classic table trailers are walked here; stream revisions are skipped.
        if (!r.is_stream && r.trailer) {
            // A table's trailer belongs to no object: only its hex strings matter.
            RawValueFindings f;
            collect_value_findings(*r.trailer, f);
            if (f.odd_hex_string) summary.has_odd_hex_string = true;
            if (f.non_hex_character) summary.has_non_hex_character = true;
        }
    }
    // Only the definitions a reader of the document reads are judged: not free or unlisted bodies,
    // nor those an incremental update replaced.
    const std::vector<std::size_t> current = current_definitions(index);
    auto next = current.begin();  // both ascend by offset
    for (const auto& [offset, loc] : index.objects) {
        while (next != current.end() && *next < offset) ++next;
        // Merge step: current advances until it reaches this offset, and objects at offsets absent
        // from current are skipped. Neither cursor moves back, so the walk is linear in both
        // lists.
        if (next == current.end() || *next != offset) continue;
        if (!indirect_object_syntax_valid(bytes, offset, loc)) summary.has_invalid_indirect_object_syntax = true;
        // loc.findings were gathered during the raw scan; here they are only attributed to the
        // object's id.
        record_value_findings(loc.findings, loc.id, summary);
        if (loc.stream) summary.raw_stream_locations[loc.id] = *loc.stream;
    }
    summary.object_limits.too_many_indirect_objects = raw_object_count(index) > kPdfA1IndirectObjectLimit;
    // Must follow every record_value_findings call so repeated ids from all objects are removed
    // together.
    finish_object_limits(summary.object_limits);
    return summary;
}

}  // namespace vantle::syntax
