// Repairs made on a copy of the input before the object reader sees it. Each fixes one common way
// producers break the file's byte structure (junk before the header, cross-reference tables with
// stray white space or wrong offsets, non-hex bytes inside hex strings); the byte-level rules keep
// reading the original.
#include <algorithm>
#include <array>
#include <limits>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "vantle/syntax/raw_scan.hpp"

namespace vantle::syntax {

namespace {

constexpr std::size_t kNoPosition = std::string::npos;
constexpr std::uint64_t kU64Max = std::numeric_limits<std::uint64_t>::max();
// Ceiling on the objects remembered by the offset repair (the index is keyed by number and
// generation, so repeated headers of one object cost nothing).
constexpr std::size_t kMaxRecordedObjects = std::size_t{1} << 22;

unsigned char at(std::string_view bytes, std::size_t i) { return static_cast<unsigned char>(bytes[i]); }

bool is_field_separator(unsigned char c) { return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; }

LineFields fields_of(std::string_view line, std::size_t max_fields) {
    LineFields fields;
    std::size_t i = 0;
    while (i < line.size() && fields.size() < max_fields && !fields.full()) {
        while (i < line.size() && is_field_separator(at(line, i))) ++i;
        const std::size_t s = i;
        while (i < line.size() && !is_field_separator(at(line, i))) ++i;
        if (i > s) fields.push(line.substr(s, i - s));
    }
    return fields;
}

std::optional<std::uint64_t> read_unsigned(std::string_view digits, std::uint64_t max) {
    if (digits.empty()) return std::nullopt;
    std::uint64_t v = 0;
    for (const char c : digits) {
        if (!is_digit(static_cast<unsigned char>(c))) return std::nullopt;
        const auto d = static_cast<std::uint64_t>(c - '0');
        if (v > (max - d) / 10) return std::nullopt;
        v = v * 10 + d;
    }
    return v;
}

std::string ten_digits(std::uint64_t v) {
    std::string s = std::to_string(v);
    if (s.size() < 10) s.insert(0, 10 - s.size(), '0');
    return s;
}

// A line of the copy: [start, end) and where the next line starts. `crlf_single` treats CR LF as
// one end of line; otherwise CR and LF each end a line.
struct Line {
    std::size_t start = 0;
    std::size_t end = 0;
    std::size_t next = 0;
    bool has_end = false;
};

Line line_at(std::string_view s, std::size_t p, bool crlf_single) {
    Line l;
    l.start = p;
    std::size_t e = p;
    while (e < s.size() && !is_eol_byte(at(s, e))) ++e;
    l.end = e;
    l.has_end = e < s.size();
    l.next = e;
    if (l.has_end) {
        l.next = e + 1;
        if (crlf_single && s[e] == '\r' && e + 1 < s.size() && s[e + 1] == '\n') l.next = e + 2;
    }
    return l;
}

bool line_is_keyword(std::string_view line, std::string_view keyword) { return line == keyword; }

// "trailer" alone on its line, or followed on it by white space or a delimiter.
bool line_starts_trailer(std::string_view line) {
    if (line.substr(0, 7) != "trailer") return false;
    return line.size() == 7 || !is_regular(at(line, 7));
}

std::size_t skip_white(std::string_view s, std::size_t p) {
    while (p < s.size() && is_white_space(at(s, p))) ++p;
    return p;
}

}  // namespace

bool repair_header_syntax(std::string& copy) {
    if (copy.size() < 5) return false;
    bool changed = false;
    const std::size_t first = copy.find("%PDF-");
    if (first == kNoPosition) return false;
    if (first > 0) {
        copy.erase(0, first);
        changed = true;
    }
    std::size_t end = 5;
    while (end < copy.size() && !is_eol_byte(at(copy, end))) ++end;
    if (end >= copy.size()) return changed;  // the first line has no end
    if (end >= 8 && !is_digit(at(copy, 5)) && copy[6] == '.' && is_digit(at(copy, 7))) {
        copy[5] = '1';
        changed = true;
    }
    if (end >= 9) {
        bool blank_tail = true;
        for (std::size_t i = 8; i < end; ++i)
            if (copy[i] != ' ' && copy[i] != '\t' && copy[i] != '\r') blank_tail = false;
        if (blank_tail) {
            copy[8] = '\n';
            changed = true;
        }
    }
    return changed;
}

bool repair_offsets_for_header(std::string& copy, std::size_t header_offset) {
    if (header_offset == 0) return false;
    bool changed = false;
    bool in_section = false;
    std::size_t p = 0;
    while (p < copy.size()) {
        const Line l = line_at(copy, p, false);
        const std::string_view line(copy.data() + l.start, l.end - l.start);
        if (line_is_keyword(line, "xref")) {
            in_section = true;
        } else if (line_is_keyword(line, "trailer")) {
            in_section = false;
        } else if (in_section && line.size() >= 18 && line[10] == ' ' && line[16] == ' ' &&
                   (line[17] == 'n' || line[17] == 'f')) {
            if (const auto v = read_unsigned(line.substr(0, 10), kU64Max); v && *v >= header_offset) {
                const std::string digits = ten_digits(*v - header_offset);
                copy.replace(l.start, 10, digits);
                changed = true;
            }
        }
        if (!l.has_end) break;
        p = l.next;
    }
    const std::size_t keyword = copy.rfind("startxref");
    if (keyword != kNoPosition) {
        std::size_t d = keyword + 9;
        while (d < copy.size() && !is_digit(at(copy, d))) ++d;
        std::size_t e = d;
        while (e < copy.size() && is_digit(at(copy, e))) ++e;
        if (e > d) {
            if (const auto v = read_unsigned(std::string_view(copy).substr(d, e - d), kU64Max);
                v && *v >= header_offset) {
                copy.replace(d, e - d, std::to_string(*v - header_offset));
                changed = true;
            }
        }
    }
    return changed;
}

bool repair_startxref_whitespace(std::string& copy) {
    const auto parts = final_startxref_parts(copy);
    if (!parts || parts->offset >= copy.size()) return false;
    const std::size_t v = static_cast<std::size_t>(parts->offset);
    if (!is_white_space(at(copy, v))) return false;
    const std::size_t x = skip_white(copy, v);
    if (copy.compare(x, 4, "xref") != 0) return false;
    const std::string digits = std::to_string(x);
    if (digits.size() != parts->digits_end - parts->digits_start) return false;
    copy.replace(parts->digits_start, digits.size(), digits);
    return true;
}

bool repair_xref_entry_eols(std::string& copy) {
    const auto parts = final_startxref_parts(copy);
    if (!parts || parts->offset >= copy.size()) return false;
    const std::size_t x = skip_white(copy, static_cast<std::size_t>(parts->offset));
    if (copy.compare(x, 4, "xref") != 0) return false;
    std::vector<std::size_t> insert_at;  // positions of single-byte ends of line needing a space before
    std::size_t p = x;
    while (p < copy.size()) {
        const Line l = line_at(copy, p, true);
        if (!l.has_end) break;
        const std::string_view line(copy.data() + l.start, l.end - l.start);
        if (line == "trailer") break;
        const auto fields = fields_of(line, 3);
        if (fields.size() >= 3 && fields[2].size() == 1 && (fields[2] == "n" || fields[2] == "f") &&
            !line.empty() && line.back() != ' ' && l.next - l.end == 1) {
            insert_at.push_back(l.end);
        }
        p = l.next;
    }
    if (insert_at.empty()) return false;
    std::string out;
    out.reserve(copy.size() + insert_at.size());
    std::size_t from = 0;
    for (const std::size_t pos : insert_at) {
        out.append(copy, from, pos - from);
        out.push_back(' ');
        from = pos;
    }
    out.append(copy, from, std::string::npos);
    copy = std::move(out);
    if (const auto moved = final_startxref_parts(copy)) {
        copy.replace(moved->digits_start, moved->digits_end - moved->digits_start, std::to_string(x));
    }
    return true;
}

bool repair_xref_syntax(std::string& copy) {
    const auto parts = final_startxref_parts(copy);
    if (!parts) return false;
    bool changed = false;
    std::unordered_set<std::size_t> visited;
    // Trailer parses may run far past their table; their total is bounded so a chain of
    // overlapping sections stays linear.
    std::size_t parse_budget = 2 * copy.size() + (std::size_t{1} << 20);
    std::uint64_t next = parts->offset;
    while (next < copy.size()) {
        const std::size_t x = skip_white(copy, static_cast<std::size_t>(next));
        const std::size_t skipped = x - static_cast<std::size_t>(next) + 1;
        parse_budget = skipped >= parse_budget ? 0 : parse_budget - skipped;
        if (parse_budget == 0 || !visited.insert(x).second) break;
        if (copy.compare(x, 4, "xref") != 0) break;
        if (x + 5 < copy.size() && copy[x + 4] == '\n' && copy[x + 5] == '\n') {
            copy[x + 4] = ' ';
            changed = true;
        }
        std::size_t p = copy.find('\n', x + 4);
        if (p == kNoPosition) break;
        ++p;
        std::optional<std::uint64_t> following;
        bool failed = false;
        while (p < copy.size()) {
            const Line first = line_at(copy, p, true);
            // Leading white space before a digit becomes leading zeros.
            std::size_t lead = first.start;
            while (lead < first.end && is_field_separator(at(copy, lead))) ++lead;
            if (lead > first.start && lead < first.end && is_digit(at(copy, lead))) {
                std::fill(copy.begin() + static_cast<std::ptrdiff_t>(first.start),
                          copy.begin() + static_cast<std::ptrdiff_t>(lead), '0');
                changed = true;
            }
            const std::string_view line(copy.data() + first.start, first.end - first.start);
            if (line.empty()) {
                if (!first.has_end) break;
                p = first.next;
                continue;
            }
            if (line_starts_trailer(line)) {
                RawParser parser(copy, first.start + 7, 128, 32768);
                auto trailer = parser.parse_dictionary();
                const std::size_t used = parser.position - (first.start + 7);
                parse_budget = used >= parse_budget ? 0 : parse_budget - used;
                if (trailer && parse_budget > 0) {
                    const auto prev = trailer->integer_entry("Prev");
                    if (prev && *prev >= 0 && *prev < static_cast<RawInteger>(copy.size()))
                        following = static_cast<std::uint64_t>(*prev);
                }
                break;
            }
            std::size_t i = 0;
            while (i < line.size() && is_digit(at(line, i))) ++i;
            const std::size_t first_end = i;
            while (i < line.size() && is_horizontal_space(at(line, i))) ++i;
            const std::size_t second_start = i;
            while (i < line.size() && is_digit(at(line, i))) ++i;
            if (first_end == 0 || second_start == first_end || i == second_start) {
                failed = true;
                break;
            }
            if (second_start - first_end != 1 || line[first_end] != ' ') {
                copy[first.start + first_end] = ' ';
                for (std::size_t k = first_end + 1; k < second_start; ++k) copy[first.start + k] = '0';
                changed = true;
            }
            const auto header =
                parse_subsection_header(std::string_view(copy.data() + first.start, first.end - first.start));
            if (!header) {
                failed = true;
                break;
            }
            p = first.next;
            for (std::uint64_t k = 0; k < header->count && p < copy.size(); ++k) {
                const Line entry = line_at(copy, p, true);
                // A declared count running past the trailer stops at it.
                if (line_starts_trailer(std::string_view(copy.data() + entry.start, entry.end - entry.start))) break;
                p = entry.next;
                if (!entry.has_end) break;
            }
            if (!first.has_end) break;
        }
        if (failed || !following) break;
        next = *following;
    }
    return changed;
}

namespace {

// Calls visit(line, number, generation, leads_to_object) for every in-use entry of the classic
// cross-reference sections that could be rewritten; `leads_to_object` tells whether its offset
// already leads to a header of the same object. The visitor may replace the entry's ten offset
// digits (the line keeps its length).
template <class Visit>
void for_each_in_use_entry(std::string& copy, Visit&& visit) {
    bool in_section = false;
    bool have_current = false;  // entries before any subsection header are skipped
    std::uint64_t current = 0;
    std::size_t l0 = 0;
    // Outside a section only a line reading "xref" matters: go straight to the next one.
    const auto next_xref_line = [&](std::size_t from) {
        const std::string_view s(copy);  // the visitor may rewrite entries in place
        for (std::size_t q = s.find("xref", from); q != kNoPosition; q = s.find("xref", q + 1)) {
            const bool starts_line = q == 0 || is_eol_byte(at(s, q - 1));
            const bool ends_line = q + 4 == s.size() || is_eol_byte(at(s, q + 4));
            if (starts_line && ends_line) return q;
        }
        return kNoPosition;
    };
    while (l0 < copy.size()) {
        if (!in_section) {
            l0 = next_xref_line(l0);
            if (l0 == kNoPosition) break;
        }
        const Line l = line_at(copy, l0, false);
        const std::string_view line(copy.data() + l.start, l.end - l.start);
        if (line == "xref") {
            in_section = true;
            have_current = false;
        } else if (line == "trailer") {
            in_section = false;
        } else if (in_section) {
            const auto fields = fields_of(line, 4);
            if (fields.size() == 2) {
                const auto a = read_unsigned(fields[0], std::numeric_limits<std::uint32_t>::max());
                const auto b = read_unsigned(fields[1], std::numeric_limits<std::uint32_t>::max());
                if (a && b) {
                    current = *a;
                    have_current = true;
                }
            } else if (fields.size() >= 3 && (fields[2] == "n" || fields[2] == "f") && have_current) {
                const std::uint64_t number = current++;
                const auto generation = read_unsigned(fields[1], std::numeric_limits<std::uint16_t>::max());
                if (fields[2] == "n" && line.size() >= 10 && generation && number <= 0xFFFFFFFFu) {
                    // An entry that already leads to a header of the same object is left alone
                    // (an older revision's copy is not an error).
                    const auto written = read_unsigned(line.substr(0, 10), kU64Max);
                    bool leads_to_object = false;
                    if (written && *written < copy.size()) {
                        // A little white space before the header is tolerated, not a long run.
                        std::size_t w = static_cast<std::size_t>(*written);
                        const std::size_t stop = std::min(copy.size(), w + 16);
                        while (w < stop && is_white_space(at(copy, w))) ++w;
                        const auto h = indirect_object_header(copy, copy.size(), w);
                        leads_to_object = h && h->number == number && h->generation == *generation;
                    }
                    visit(l, number, *generation, leads_to_object);
                }
            }
        }
        if (!l.has_end) break;
        l0 = l.next;
    }
}

}  // namespace

bool repair_xref_offsets(std::string& copy) {
    // Only an entry that does not lead to its object is ever rewritten: when every entry does
    // (as in nearly every file), the scan for the real headers is not needed.
    bool all_lead = true;
    for_each_in_use_entry(copy, [&](const Line&, std::uint64_t, std::uint64_t, bool leads) { all_lead &= leads; });
    if (all_lead) return false;

    // 1. Where each object's header really is.
    std::unordered_map<std::uint64_t, std::size_t> found;  // number << 16 | generation -> position
    const std::string_view s(copy);
    const std::size_t n = s.size();
    std::size_t next_endobj = 0;   // cached: first bounded "endobj" at or after the position asked for
    std::size_t next_header = 0;   // cached: first line-start header at or after the position asked for
    bool endobj_known = false;
    bool header_known = false;
    auto endobj_from = [&](std::size_t from) {
        if (!endobj_known || (next_endobj != kNoPosition && next_endobj < from)) {
            next_endobj = find_bounded_keyword(s, from, "endobj").value_or(kNoPosition);
            endobj_known = true;
        }
        return next_endobj;
    };
    auto header_from = [&](std::size_t from) {
        if (!header_known || (next_header != kNoPosition && next_header < from)) {
            next_header = find_header_from(s, from);
            header_known = true;
        }
        return next_header;
    };
    std::vector<std::size_t> endstreams;  // every bounded "endstream", ascending
    for (std::size_t e = 0; (e = s.find("endstream", e)) != kNoPosition; e += 9)
        if (bounded_keyword_at(s, e, "endstream")) endstreams.push_back(e);
    auto endstream_from = [&](std::size_t from) -> std::optional<std::size_t> {
        const auto it = std::lower_bound(endstreams.begin(), endstreams.end(), from);
        return it == endstreams.end() ? std::nullopt : std::optional<std::size_t>(*it);
    };
    std::size_t p = 0;
    while (p < n) {
        const std::size_t q = skip_white(s, p);
        const auto header = q < n && is_digit(at(s, q)) ? indirect_object_header(s, n, q) : std::nullopt;
        if (!header) {
            std::size_t e = q;
            while (e < n && !is_eol_byte(at(s, e))) ++e;
            while (e < n && is_eol_byte(at(s, e))) ++e;
            p = e;
            continue;
        }
        const std::uint64_t key = (std::uint64_t{header->number} << 16) | header->generation;
        if (found.size() < kMaxRecordedObjects || found.count(key)) found[key] = q;
        // The value parse stops at the next "endobj" or object header, so unterminated values
        // cannot make this pass quadratic.
        const std::size_t bound = std::min(endobj_from(header->obj_end), header_from(header->obj_end + 1));
        RawParser parser(s, header->obj_end, 128, 32768, bound);
        const auto value = parser.parse_value();
        p = header->obj_end;
        if (value && value->is_dictionary()) {
            RawParser after(s, parser.position, 128, 32768);
            after.skip_space_and_comments();
            if (after.position + 6 <= n && s.compare(after.position, 6, "stream") == 0) {
                std::size_t d = after.position + 6;
                while (d < n && (s[d] == ' ' || s[d] == '\t')) ++d;
                if (d < n && is_eol_byte(at(s, d))) {
                    const std::size_t data = (s[d] == '\r' && d + 1 < n && s[d + 1] == '\n') ? d + 2 : d + 1;
                    std::optional<std::size_t> end;
                    const auto length = value->integer_entry("Length");
                    if (length && *length >= 0 && *length <= static_cast<RawInteger>(n - data))
                        end = endstream_from(data + static_cast<std::size_t>(*length));
                    if (!end) end = endstream_from(data);
                    if (!end) break;
                    p = *end + 9;
                }
            }
        }
    }

    // 2. Table entries that point elsewhere are rewritten to the header found.
    bool changed = false;
    for_each_in_use_entry(copy, [&](const Line& l, std::uint64_t number, std::uint64_t generation, bool leads) {
        const auto it = found.find((number << 16) | generation);
        if (leads || it == found.end() || it->second > 9999999999ull) return;
        const std::string digits = ten_digits(it->second);
        if (std::string_view(copy).substr(l.start, 10) != digits) {
            copy.replace(l.start, 10, digits);
            changed = true;
        }
    });
    return changed;
}

bool repair_hex_strings(std::string& copy) {
    // Only these bytes start something this pass acts on; runs of any other are stepped over.
    static constexpr auto kStarts = [] {
        std::array<bool, 256> starts{};
        for (const unsigned char c : {'(', '%', 's', '<'}) starts[c] = true;
        return starts;
    }();
    bool changed = false;
    const std::size_t n = copy.size();
    std::size_t p = 0;
    while (p < n) {
        while (p < n && !kStarts[at(copy, p)]) ++p;
        if (p >= n) break;
        const unsigned char c = at(copy, p);
        if (c == '(') {
            std::size_t depth = 1;
            ++p;
            while (p < n && depth > 0) {
                if (copy[p] == '\\') {
                    p += 2;
                    continue;
                }
                if (copy[p] == '(') ++depth;
                if (copy[p] == ')') --depth;
                ++p;
            }
        } else if (c == '%') {
            while (p < n && !is_eol_byte(at(copy, p))) ++p;
        } else if (c == 's' && bounded_keyword_at(copy, p, "stream")) {
            const auto end = find_bounded_keyword(copy, p + 6, "endstream");
            if (!end) break;
            p = *end + 9;
        } else if (c == '<') {
            if (p + 1 < n && copy[p + 1] == '<') {
                p += 2;
                continue;
            }
            const std::size_t close = copy.find('>', p + 1);
            if (close == kNoPosition) break;  // an unterminated hex string is left to the reader
            for (std::size_t i = p + 1; i < close; ++i) {
                const unsigned char b = at(copy, i);
                if (!is_white_space(b) && hex_digit_value(b) < 0) {
                    copy[i] = '0';
                    changed = true;
                }
            }
            p = close + 1;
        } else {
            ++p;
        }
    }
    return changed;
}

RepairedBytes repair_for_reader(std::string_view bytes) {
    RepairedBytes out;
    out.bytes.assign(bytes.data(), bytes.size());
    std::string& copy = out.bytes;
    const std::size_t first_header = bytes.find("%PDF-");
    const std::size_t h = first_header == std::string_view::npos ? 0 : first_header;
    bool changed = false;
    if (copy.size() >= 5) {
        changed |= repair_header_syntax(copy);
        if (h > 0) changed |= repair_offsets_for_header(copy, h);
    }
    changed |= repair_startxref_whitespace(copy);
    changed |= repair_xref_entry_eols(copy);
    changed |= repair_xref_syntax(copy);
    changed |= repair_xref_offsets(copy);
    changed |= repair_hex_strings(copy);
    out.changed = changed;
    if (!changed) std::string().swap(out.bytes);
    return out;
}

}  // namespace vantle::syntax
