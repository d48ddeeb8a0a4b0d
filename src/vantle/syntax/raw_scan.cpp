/*
 * Builds a raw index of a PDF-style byte buffer without a full parse. It first records the offsets
 * of the bounded "endobj" and "endstream" keywords. It then walks the cross-reference chain from
 * the last startxref, reading tables and streams depth-first under a byte budget, to learn which
 * object numbers are declared. Finally it makes one forward pass over indirect object headers,
 * parsing each top-level value only far enough to find a stream and where it ends. The keyword
 * offsets are shared by both later stages, so they must be indexed first. Object counts are
 * checked against SafetyLimits before and during the pass, and current_definitions combines the
 * object map with the declared runs to pick the newest definition of each number.
 */
#include <algorithm>
#include <cstring>
#include <iterator>
#include <limits>
#include <unordered_set>
#include <vector>

#include "vantle/syntax/raw_scan.hpp"
#include "vantle/syntax/xref_stream.hpp"

namespace vantle::syntax {

namespace {

// Serves both as the saturation ceiling for counts and offsets and as a number that can never
// start a half-open run.
constexpr std::uint64_t kU64Max = std::numeric_limits<std::uint64_t>::max();
// Equal to npos, so results of find and rfind compare to it directly.
constexpr std::size_t kNoPosition = std::string_view::npos;

// Never wraps: for example, kU64Max - 1 plus 5 gives kU64Max, so budgets and range ends stay
// ordered.
std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) { return a > kU64Max - b ? kU64Max : a + b; }

// Reads the byte as unsigned, so the byte classifiers see 0..255 rather than negative values for
// bytes at or above 0x80.
unsigned char at(std::string_view bytes, std::size_t i) { return static_cast<unsigned char>(bytes[i]); }

// Gives a floor of 1024, so a tiny max_object_count still leaves room to parse trailers; it also
// seeds the retained-node budget in scan_raw_index.
std::size_t parser_node_limit(const SafetyLimits& limits) {
    return std::max<std::size_t>(limits.max_object_count, 1024);
}

// Non-negative integer that fits 64 bits.
std::optional<std::uint64_t> non_negative(const std::optional<RawInteger>& v) {
    // Used for /Prev, /XRefStm and /Length, so a missing, negative or oversized value becomes
    // nullopt and is ignored rather than used as an offset.
    if (!v || *v < 0 || *v > static_cast<RawInteger>(kU64Max)) return std::nullopt;
    return static_cast<std::uint64_t>(*v);
}

// A count that may be written negative counts 0; huge counts saturate.
std::uint64_t clamp_count(RawInteger v) {
    // For example, a count written as -5 yields 0, so no range is added.
    if (v <= 0) return 0;
    if (v > static_cast<RawInteger>(kU64Max)) return kU64Max;
    return static_cast<std::uint64_t>(v);
}

// Position after the end of line at `p` (CR LF, CR or LF), or `p` when none stands there.
std::size_t skip_one_eol(std::string_view bytes, std::size_t p) {
    // CR LF is taken as one end of line; LF CR is not, and only the LF is consumed, leaving the CR
    // for the next call.
    if (p < bytes.size() && bytes[p] == '\r') return (p + 1 < bytes.size() && bytes[p + 1] == '\n') ? p + 2 : p + 1;
    if (p < bytes.size() && bytes[p] == '\n') return p + 1;
    return p;
}

// Eight bytes at a time: the header search walks every line of the file, stream data included,
// and binary data has long lines.
std::size_t line_end(std::string_view bytes, std::size_t p) {
    // Uses the classic zero-byte test: XOR with a word of repeated LF (or CR) turns each matching
    // byte into 0x00, and (x - ones) & ~x keeps a high bit only where some byte was zero; for
    // example, byte 0x0A XOR 0x0A is 0, and 0 - 1 borrows to 0xFF with its high bit set.
    constexpr std::uint64_t kOnes = 0x0101010101010101ull, kHighs = 0x8080808080808080ull;
    constexpr std::uint64_t kLf = kOnes * '\n', kCr = kOnes * '\r';
    const std::size_t n = bytes.size();
    while (p + 8 <= n) {
        std::uint64_t word;
        // memcpy avoids unaligned and aliasing reads on the string data.
        std::memcpy(&word, bytes.data() + p, sizeof word);
        const std::uint64_t lf = word ^ kLf, cr = word ^ kCr;
        if ((((lf - kOnes) & ~lf) | ((cr - kOnes) & ~cr)) & kHighs) break;  // some byte is CR or LF
        p += 8;
    }
    while (p < n && !is_eol_byte(at(bytes, p))) ++p;
    return p;
}

// Splits on runs of white space, and never pushes empty pieces: for example, "a  b" gives two
// fields, not three.
LineFields split_fields(std::string_view line) {
    LineFields fields;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && is_white_space(at(line, i))) ++i;
        const std::size_t s = i;
        while (i < line.size() && !is_white_space(at(line, i))) ++i;
        if (i > s) fields.push(line.substr(s, i - s));
        if (fields.full()) break;  // nothing reads past the third field
    }
    return fields;
}

// An empty field is rejected, so a missing column never passes as a number.
bool all_digits(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return is_digit(static_cast<unsigned char>(c)); });
}

// Adds the number to a list of runs, merging with the last run when consecutive.
void add_object_number(std::vector<ObjectNumberRange>& runs, std::uint64_t number) {
    // Runs are half-open [first, second), so kU64Max cannot be stored without its end overflowing;
    // it is dropped.
    if (number == kU64Max) return;
    // For example, adding 5 and then 6 extends [5,6) to [5,7); adding 8 next opens the new run
    // [8,9).
    if (!runs.empty() && runs.back().second == number) {
        ++runs.back().second;
    } else {
        runs.emplace_back(number, number + 1);
    }
}

// Adds a half-open run without merging it: first 0, count 3 becomes [1,3). Overlaps are resolved
// later by distinct_declared_objects and current_definitions.
void add_object_range(std::vector<ObjectNumberRange>& runs, std::uint64_t first, std::uint64_t count) {
    if (first == 0 && count > 0) {  // object 0 is the head of the free list, never in use
        first = 1;
        --count;
    }
    if (count == 0) return;
    runs.emplace_back(first, saturating_add(first, count));
}

// The revision walk gets a byte budget so that overlapping or looping sections cannot multiply the
// work: every table line scanned and every trailer byte parsed is charged.
struct RevisionContext {
    std::string_view bytes;
    const SafetyLimits& limits;
    const RawKeywordPositions& keywords;
    // Starts at twice the file size plus 1 MiB (set in inspect_revisions); charge draws it down.
    std::uint64_t budget = 0;
    // Refers to the caller's counter of nodes that retained trailers may still use; retain
    // decrements it.
    std::size_t& retained_nodes;
    // Cross-reference stream data inflated so far may not pass this total (each stream also stays
    // under max_decoded_stream_size); streams beyond it are counted by their declared ranges.
    std::size_t decode_budget = 0;

    // Saturates at zero instead of wrapping. Once the budget is zero, the walk loop in
    // inspect_revisions stops, though a section already being read still finishes.
    void charge(std::size_t n) { budget = n > budget ? 0 : budget - n; }
    bool exhausted() const { return budget == 0; }
};

// Keeps a parsed value while the index's retained-node budget allows it.
void retain(std::optional<RawValue>& slot, RawValue&& v, std::size_t nodes, std::size_t& retained_left) {
    // All or nothing: a trailer bigger than what is left is dropped, while a later, smaller one
    // may still fit.
    if (nodes <= retained_left) {
        retained_left -= nodes;
        slot = std::move(v);
    }
}

// The data start after "stream": its end of line (CR LF, LF, or a lone CR), tolerating spaces
// and tabs before it.
std::size_t stream_data_start(std::string_view bytes, std::size_t after_keyword) {
    // For example, "stream  \r\n" starts the data after the CR LF; when "stream" is followed
    // directly by data with no end of line, the data starts at after_keyword.
    std::size_t p = skip_one_eol(bytes, after_keyword);
    if (p != after_keyword) return p;
    std::size_t q = after_keyword;
    while (q < bytes.size() && (bytes[q] == ' ' || bytes[q] == '\t')) ++q;
    p = skip_one_eol(bytes, q);
    return p != q ? p : after_keyword;
}

// offset points at a bounded "xref", checked by read_at. The EOL count makes "xref\r\n" compliant
// (CR LF counts once) while "xref\n\n" or "xref \n" is not.
std::optional<Revision> read_xref_table(RevisionContext& ctx, std::size_t offset) {
    const std::string_view bytes = ctx.bytes;
    Revision rev;
    rev.offset = offset;
    // Four bytes is the length of "xref".
    std::size_t p = offset + 4;
    int eols = 0;
    while (p < bytes.size()) {
        const std::size_t q = skip_one_eol(bytes, p);
        if (q == p) break;
        ++eols;
        p = q;
    }
    bool horizontal = false;
    while (p < bytes.size() && is_horizontal_space(at(bytes, p))) {
        horizontal = true;
        ++p;
    }
    rev.eol_compliant = eols == 1 && !horizontal;

    // The next object number in the current subsection; it is nullopt until the first header, so
    // entries before any header are not counted.
    std::optional<std::uint64_t> current;
    std::optional<std::size_t> trailer_at;
    const std::size_t scan_start = p;
    while (p < bytes.size()) {
        const std::size_t end = line_end(bytes, p);
        std::string_view line = bytes.substr(p, end - p);
        std::size_t lead = 0;
        while (lead < line.size() && is_white_space(at(line, lead))) ++lead;
        line.remove_prefix(lead);
        // Checked against the full buffer, so the boundary test sees the bytes on both sides of
        // the keyword.
        if (bounded_keyword_at(bytes, p + lead, "trailer")) {
            trailer_at = p + lead;
            break;
        }
        if (!line.empty()) {
            // For example, the line "0 6" sets current to 0. An entry line such as "0000000017
            // 00000 n" fails this parse, because text remains after two numbers.
            if (auto header = parse_subsection_header(line)) {
                if (!header->single_space) rev.spacing_compliant = false;
                current = header->first;
            } else {
                const auto fields = split_fields(line);
                if (fields.size() >= 3 && all_digits(fields[0]) && all_digits(fields[1]) &&
                    (fields[2] == "n" || fields[2] == "f")) {
                    // Both 'n' and 'f' entries advance the object number; only in-use entries are
                    // counted, and object 0 is counted but never recorded in the runs.
                    if (current) {
                        if (fields[2] == "n") {
                            ++rev.object_count;
                            if (*current != 0) add_object_number(rev.declared_objects, *current);
                        }
                        // The guard keeps the number from wrapping back to 0 after kU64Max.
                        if (*current != kU64Max) ++*current;
                    }
                } else {
                    break;  // not a table line: the section ends without a trailer
                }
            }
        }
        // A last line with no end of line stops the scan here.
        p = skip_one_eol(bytes, end);
        if (p == end) break;
    }
    // Charges the bytes of table lines scanned, starting after the leading ends of line.
    ctx.charge(p - scan_start);
    if (trailer_at) {
        // The trailer dictionary begins right after the seven bytes of "trailer".
        RawParser parser(bytes, *trailer_at + 7, ctx.limits.max_reference_depth, parser_node_limit(ctx.limits));
        auto trailer = parser.parse_dictionary();
        ctx.charge(parser.position - (*trailer_at + 7));
        if (trailer) {
            // These become further offsets to visit; invalid values are ignored.
            rev.previous = non_negative(trailer->integer_entry("Prev"));
            rev.xref_stream = non_negative(trailer->integer_entry("XRefStm"));
            retain(rev.trailer, std::move(*trailer), parser.nodes, ctx.retained_nodes);
        }
    }
    return rev;
}

// Returns nullopt unless the offset holds "N G obj" followed by a dictionary with /Type /XRef;
// that lets inspect_revisions retry a shifted offset.
std::optional<Revision> read_xref_stream(RevisionContext& ctx, std::size_t offset) {
    const std::string_view bytes = ctx.bytes;
    const auto header = indirect_object_header(bytes, bytes.size(), offset);
    if (!header) return std::nullopt;
    RawParser parser(bytes, header->obj_end, ctx.limits.max_reference_depth, parser_node_limit(ctx.limits));
    auto dict = parser.parse_dictionary();
    ctx.charge(parser.position - header->obj_end);
    if (!dict || !dict->name_entry_is("Type", "XRef")) return std::nullopt;
    Revision rev;
    rev.offset = offset;
    rev.is_stream = true;
    rev.previous = non_negative(dict->integer_entry("Prev"));
    const RawValue* index = dict->get("Index");
    const RawArray* pairs = index ? index->as_array() : nullptr;
    if (pairs) {
        // Reads /Index as (first, count) pairs: [0 5 10 2] gives the runs [1,5) and [10,12) and an
        // object_count of 4 + 2 = 6. A trailing odd element is ignored, a pair with a negative
        // first is skipped, and a negative count adds nothing.
        for (std::size_t i = 0; i + 1 < pairs->size(); i += 2) {
            const RawInteger* first = (*pairs)[i].as_integer();
            const RawInteger* count = (*pairs)[i + 1].as_integer();
            if (!first || !count || *first < 0) continue;
            std::uint64_t n = clamp_count(*count);
            const std::uint64_t start = clamp_count(*first);
            add_object_range(rev.declared_objects, start, n);
            // Object 0 is left out of the count, just as add_object_range leaves it out of the
            // runs.
            if (start == 0 && n > 0) --n;
            rev.object_count = saturating_add(rev.object_count, n);
        }
    } else if (auto size = dict->integer_entry("Size")) {
        const std::uint64_t n = clamp_count(*size);
        add_object_range(rev.declared_objects, 0, n);
        rev.object_count = n == 0 ? 0 : n - 1;
    }
    // The entries themselves tell which declared objects are in use; read them when the data can be
    // decoded within the limits, else keep the declared ranges.
    if (parser.consume_keyword("stream")) {
        const std::size_t start = stream_data_start(bytes, parser.position);
        std::optional<std::size_t> end;
        // The declared /Length is used only when it fits inside the file. Otherwise the data ends
        // at the nearest indexed "endstream", with one end of line trimmed before it (LF, then CR,
        // so CR LF, LF or a lone CR).
        if (const auto length = non_negative(dict->integer_entry("Length")); length && *length <= bytes.size() - start) {
            end = start + static_cast<std::size_t>(*length);
        } else if (const auto e = ctx.keywords.next_endstream(start)) {
            end = *e;
            if (*end > start && bytes[*end - 1] == '\n') --*end;
            if (*end > start && bytes[*end - 1] == '\r') --*end;
        }
        // Uses the smaller of the per-stream limit and what remains of the total; a zero ceiling
        // skips decoding and keeps the declared ranges.
        const std::size_t ceiling = std::min(ctx.limits.max_decoded_stream_size, ctx.decode_budget);
        if (end && ceiling > 0) {
            std::size_t decoded = 0;
            auto runs = xref_stream_objects(*dict, bytes.substr(start, *end - start), ceiling, decoded);
            // Clamped so the remaining total never wraps, even if decoded exceeds it.
            ctx.decode_budget -= std::min(decoded, ctx.decode_budget);
            // The declared ranges are replaced only when the entries were read successfully.
            if (runs) rev.declared_objects = std::move(*runs);
        }
    }
    // The dictionary is kept as the revision's trailer even when its data could not be decoded.
    retain(rev.trailer, std::move(*dict), parser.nodes, ctx.retained_nodes);
    return rev;
}

// Uses pending as a stack of offsets, starting at the last startxref. Each offset is read as a
// table or a stream, and its /Prev and /XRefStm are pushed. visited stops loops between sections.
std::vector<Revision> inspect_revisions(std::string_view bytes, const SafetyLimits& limits,
                                        const RawKeywordPositions& keywords, std::size_t& retained_nodes) {
    std::vector<Revision> revisions;
    const auto startxref = final_startxref_parts(bytes);
    if (!startxref) return revisions;
    RevisionContext ctx{bytes,
                        limits,
                        keywords,
                        saturating_add(saturating_add(bytes.size(), bytes.size()), 1u << 20),
                        retained_nodes,
                        limits.max_total_decoded_content_size};
    // Offsets written by a producer that did not count bytes placed before "%PDF-" are tried again
    // shifted by that junk when nothing readable stands at them.
    const std::size_t header = bytes.find("%PDF-");
    // The shift is the number of bytes before the first "%PDF-", or 0 when that string is absent.
    const std::size_t shift = header == kNoPosition ? 0 : header;
    std::vector<std::uint64_t> pending{startxref->offset};
    std::unordered_set<std::size_t> visited;
    // Skips white space, then deduplicates on the normalized position, so two offsets that land on
    // the same section through leading white space read it once.
    auto read_at = [&](std::uint64_t raw_offset) -> std::optional<Revision> {
        if (raw_offset >= bytes.size()) return std::nullopt;
        std::size_t p = static_cast<std::size_t>(raw_offset);
        while (p < bytes.size() && is_white_space(at(bytes, p))) ++p;
        // Each attempt charges at least one byte, so even offsets that fail over and over drain
        // the budget.
        ctx.charge(p - static_cast<std::size_t>(raw_offset) + 1);
        if (!visited.insert(p).second) return std::nullopt;
        if (bounded_keyword_at(bytes, p, "xref")) return read_xref_table(ctx, p);
        return read_xref_stream(ctx, p);
    };
    // Stops on an empty stack, on the revision limit, or on an exhausted byte budget.
    while (!pending.empty() && revisions.size() < limits.max_xref_revisions && !ctx.exhausted()) {
        const std::uint64_t raw_offset = pending.back();
        pending.pop_back();
        std::optional<Revision> rev = read_at(raw_offset);
        // The retry happens only when junk precedes "%PDF-" and the sum cannot overflow.
        if (!rev && shift > 0 && raw_offset <= kU64Max - shift) rev = read_at(raw_offset + shift);
        if (!rev) continue;
        // Depth-first: a hybrid section's /XRefStm is visited before its /Prev.
        if (rev->previous) pending.push_back(*rev->previous);
        // Pushed last, so it is popped first.
        if (rev->xref_stream) pending.push_back(*rev->xref_stream);
        revisions.push_back(std::move(*rev));
    }
    return revisions;
}

// Counts the union of the half-open runs. For example, [1,5), [3,8) and [10,12) sort and give 4
// (covered to 5), then 3 (from 5 to 8), then 2, for 9 in all.
std::uint64_t distinct_declared_objects(const std::vector<Revision>& revisions) {
    std::vector<ObjectNumberRange> all;
    for (const auto& r : revisions) all.insert(all.end(), r.declared_objects.begin(), r.declared_objects.end());
    std::sort(all.begin(), all.end());
    std::uint64_t total = 0;
    std::uint64_t covered_to = 0;  // everything below is counted
    for (const auto& [first, last] : all) {
        const std::uint64_t from = std::max(first, covered_to);
        if (last > from) {
            total = saturating_add(total, last - from);
            covered_to = last;
        }
    }
    return total;
}

// Offsets are pushed in ascending order, which the lower_bound in next_endobj and next_endstream
// relies on.
void index_raw_keyword_positions(std::string_view bytes, RawKeywordPositions& out) {
    std::size_t p = 0;
    while ((p = bytes.find("end", p)) != kNoPosition) {
        // compare clamps at the end of the buffer, so a short tail simply fails to match.
        if (bytes.compare(p, 6, "endobj") == 0 && bounded_keyword_at(bytes, p, "endobj")) {
            out.endobj.push_back(p);
            p += 6;
        } else if (bytes.compare(p, 9, "endstream") == 0 && bounded_keyword_at(bytes, p, "endstream")) {
            out.endstream.push_back(p);
            p += 9;
        } else {
            // Skipping all three bytes is enough, since "end" cannot overlap another "end".
            p += 3;
        }
    }
}

// Where a stream's data ends: the "endstream" right after the declared length when one stands
// there (only white space between), else the first "endstream" after the data start.
std::optional<std::size_t> stream_end_after_object(std::string_view bytes, const RawKeywordPositions& keywords,
                                                   std::size_t data_start, std::optional<std::uint64_t> length) {
    // For example, data_start 100, Length 50 and "\r\nendstream" at 150 give an end at 152. A
    // length that points into the middle of the data finds no keyword within 64 bytes and falls
    // back to the first "endstream" after data_start.
    if (length && *length <= bytes.size() - data_start) {
        const std::size_t declared_end = data_start + static_cast<std::size_t>(*length);
        // Only a short run of white space may separate the data from the keyword, so a hostile
        // length cannot make this check scan far.
        if (auto e = keywords.next_endstream(declared_end); e && *e - declared_end <= 64) {
            std::size_t q = declared_end;
            while (q < *e && is_white_space(at(bytes, q))) ++q;
            if (q == *e) return e;
        }
    }
    return keywords.next_endstream(data_start);
}

// Resumes from the end of each header's line, so at most one header per line is counted.
std::uint64_t count_headers_from(std::string_view bytes, std::size_t from) {
    std::uint64_t count = 0;
    std::size_t p = from;
    while ((p = find_header_from(bytes, p)) != kNoPosition) {
        ++count;
        p = line_end(bytes, p);
    }
    return count;
}

}  // namespace

// When from lies mid-line, the rest of that line is skipped, so headers are found only at line
// starts (after optional spaces or tabs): from just after "1 0 obj" in "1 0 obj 2 0 obj", the "2 0
// obj" is not found.
std::size_t find_header_from(std::string_view bytes, std::size_t from) {
    std::size_t p = from;
    if (p > 0 && p < bytes.size() && !is_eol_byte(at(bytes, p - 1))) {
        p = line_end(bytes, p);
    }
    const std::size_t n = bytes.size();
    while (p < n) {
        // A header indented by spaces or tabs is still an object the reader finds; it is indexed
        // at its first digit, where the missing end of line before it shows.
        std::size_t q = p;
        while (q < n && is_horizontal_space(at(bytes, q))) ++q;
        // Returns a position only when the full "N G obj" form parses there; scan_raw_index relies
        // on this when it dereferences the header.
        if (q < n && is_digit(at(bytes, q)) && indirect_object_header(bytes, n, q)) return q;
        // Skips the non-header line and then all end-of-line bytes, so blank lines are passed in
        // the same step.
        if (q < n && !is_eol_byte(at(bytes, q))) p = line_end(bytes, q);
        else p = q;
        while (p < n && is_eol_byte(at(bytes, p))) ++p;
    }
    return kNoPosition;
}

// Mixes each byte with an XOR followed by a multiply. Equal data always hash equally, but
// different data may collide, so a hash match alone does not prove equal bytes.
std::uint64_t raw_content_hash(std::string_view data) {
    std::uint64_t h = 1469598103934665603ull;
    for (const char c : data) {
        h ^= static_cast<unsigned char>(c);
        h *= 1099511628211ull;
    }
    return h;
}

// Returns nullptr when no stream has that hash, and otherwise the indices into locations of all
// streams hashed to it.
const std::vector<std::size_t>* RawStreamIndex::with_content_hash(std::uint64_t hash) const {
    const auto it = by_content_hash.find(hash);
    return it == by_content_hash.end() ? nullptr : &it->second;
}

// locations and ranges grow in step, so index addresses both. The declared length wins when it
// fits before "endstream"; otherwise one end of line is trimmed. For example, data_start 200,
// endstream 260 and Length 50 give [200,250). A stream with no end gets a nullopt range and no
// hash entry, but is still listed in by_start.
void RawStreamIndexBuilder::push(const RawStreamLocation& location) {
    const std::size_t index = index_.locations.size();
    index_.locations.push_back(location);
    std::optional<std::pair<std::size_t, std::size_t>> range;
    if (location.endstream && *location.endstream >= location.data_start) {
        std::size_t end = *location.endstream;
        if (location.declared_length && *location.declared_length <= end - location.data_start) {
            end = location.data_start + static_cast<std::size_t>(*location.declared_length);
        } else {
            if (end > location.data_start && bytes_[end - 1] == '\n') --end;
            if (end > location.data_start && bytes_[end - 1] == '\r') --end;
        }
        range.emplace(location.data_start, end);
        index_.by_content_hash[raw_content_hash(bytes_.substr(location.data_start, end - location.data_start))]
            .push_back(index);
    }
    index_.ranges.push_back(range);
    index_.by_start.emplace(location.data_start, index);
}

std::optional<std::size_t> RawKeywordPositions::next_endobj(std::size_t from) const {
    // A keyword exactly at from counts as the next one.
    const auto it = std::lower_bound(endobj.begin(), endobj.end(), from);
    return it == endobj.end() ? std::nullopt : std::optional<std::size_t>(*it);
}

std::optional<std::size_t> RawKeywordPositions::next_endstream(std::size_t from) const {
    const auto it = std::lower_bound(endstream.begin(), endstream.end(), from);
    return it == endstream.end() ? std::nullopt : std::optional<std::size_t>(*it);
}

std::uint64_t raw_object_count(const RawScanIndex& index) {
    // Takes the larger of headers seen and numbers declared, so either source alone can raise the
    // count.
    return std::max(index.object_header_count, index.declared_object_count);
}

std::vector<std::size_t> current_definitions(const RawScanIndex& index) {
    // The declared numbers as sorted, disjoint runs, searched once per object number.
    std::vector<ObjectNumberRange> runs;
    for (const Revision& r : index.revisions) runs.insert(runs.end(), r.declared_objects.begin(), r.declared_objects.end());
    std::sort(runs.begin(), runs.end());
    std::vector<ObjectNumberRange> merged;
    for (const auto& run : runs) {
        // Runs that touch or overlap join: [1,3) and [3,5) become [1,5).
        if (!merged.empty() && run.first <= merged.back().second) {
            merged.back().second = std::max(merged.back().second, run.second);
        } else {
            merged.push_back(run);
        }
    }
    const auto declared = [&](std::uint64_t number) {
        // With no declared runs at all (for example, no readable cross-reference), every number
        // counts as declared.
        if (merged.empty()) return true;
        // Finds the first run that starts after number; number lies in the run before it if it is
        // below that run's end. For example, with [1,5) and [10,12), 4 is declared and 7 is not.
        auto it = std::upper_bound(merged.begin(), merged.end(), number,
                                   [](std::uint64_t n, const ObjectNumberRange& r) { return n < r.first; });
        return it != merged.begin() && number < std::prev(it)->second;
    };
    // (number, offset) in file order, sorted stably by number: the last of each number is its newest.
    std::vector<std::pair<std::uint32_t, std::size_t>> definitions;
    definitions.reserve(index.objects.size());
    for (const auto& [offset, location] : index.objects) definitions.emplace_back(location.id.object_number, offset);
    std::stable_sort(definitions.begin(), definitions.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::size_t> current;
    for (std::size_t i = 0; i < definitions.size(); ++i) {
        // Only the object number is compared; the generation plays no part in picking the newest
        // definition.
        const bool last = i + 1 == definitions.size() || definitions[i + 1].first != definitions[i].first;
        if (last && declared(definitions[i].first)) current.push_back(definitions[i].second);
    }
    // Cross-reference stream objects are kept whenever their offset is an indexed object, whether
    // or not their number is declared.
    for (const Revision& r : index.revisions)
        if (r.is_stream && index.objects.count(r.offset)) current.push_back(r.offset);
    std::sort(current.begin(), current.end());
    // Sorting and unique are needed because an xref stream offset may already have been added as a
    // current definition.
    current.erase(std::unique(current.begin(), current.end()), current.end());
    return current;
}

// Takes the last "%%EOF", then the last "startxref" before it; "startxref\n1234\n%%EOF" yields
// offset 1234, with digits_start and digits_end marking the digits.
std::optional<StartxrefParts> final_startxref_parts(std::string_view bytes) {
    const std::size_t eof = bytes.rfind("%%EOF");
    if (eof == kNoPosition) return std::nullopt;
    const std::size_t keyword = bytes.substr(0, eof).rfind("startxref");
    if (keyword == kNoPosition) return std::nullopt;
    std::size_t p = keyword + 9;
    while (p < bytes.size() && is_white_space(at(bytes, p))) ++p;
    StartxrefParts parts;
    parts.digits_start = p;
    while (p < bytes.size() && is_digit(at(bytes, p))) {
        const std::uint64_t d = at(bytes, p) - '0';
        // Too many digits pin the value to kU64Max, which read_at rejects as past the end of the
        // buffer.
        parts.offset = parts.offset > (kU64Max - d) / 10 ? kU64Max : parts.offset * 10 + d;
        ++p;
    }
    if (p == parts.digits_start) return std::nullopt;
    parts.digits_end = p;
    return parts;
}

// "0 6" gives first 0, count 6 and single_space true; "0  6" or "0\t6" clears single_space; "0 6
// x" and table entry lines return nullopt because text remains.
std::optional<SubsectionHeader> parse_subsection_header(std::string_view line) {
    std::size_t i = 0;
    auto read_number = [&](std::uint64_t& out) {
        const std::size_t s = i;
        out = 0;
        while (i < line.size() && is_digit(at(line, i))) {
            const std::uint64_t d = at(line, i) - '0';
            out = out > (kU64Max - d) / 10 ? kU64Max : out * 10 + d;
            ++i;
        }
        return i > s;
    };
    SubsectionHeader h;
    if (!read_number(h.first)) return std::nullopt;
    const std::size_t sep = i;
    while (i < line.size() && is_horizontal_space(at(line, i))) ++i;
    if (i == sep) return std::nullopt;
    h.single_space = (i - sep == 1 && line[sep] == ' ');
    if (!read_number(h.count)) return std::nullopt;
    while (i < line.size() && is_horizontal_space(at(line, i))) ++i;
    if (i != line.size()) return std::nullopt;
    return h;
}

// Parses "N G obj" between start and end. N must fit 32 bits and G 16 bits; each is checked after
// every digit, so the arithmetic cannot overflow. Each gap needs at least one white-space byte,
// and a regular character right after "obj" (as in "objx") rejects the match. For example, "12 0
// obj\n" gives number 12, generation 0 and single_spaced true.
std::optional<IndirectObjectHeader> indirect_object_header(std::string_view bytes, std::size_t end,
                                                           std::size_t start) {
    end = std::min(end, bytes.size());
    std::size_t p = start;
    IndirectObjectHeader h;
    h.start = start;
    auto read_number = [&](std::uint64_t max, std::uint64_t& out) {
        const std::size_t s = p;
        out = 0;
        while (p < end && is_digit(at(bytes, p))) {
            out = out * 10 + (at(bytes, p) - '0');
            if (out > max) return false;
            ++p;
        }
        return p > s;
    };
    auto skip_white = [&]() {
        const std::size_t s = p;
        while (p < end && is_white_space(at(bytes, p))) ++p;
        return p - s;
    };
    std::uint64_t number = 0;
    std::uint64_t generation = 0;
    if (!read_number(std::numeric_limits<std::uint32_t>::max(), number)) return std::nullopt;
    const std::size_t gap1 = skip_white();
    if (gap1 == 0) return std::nullopt;
    if (!read_number(std::numeric_limits<std::uint16_t>::max(), generation)) return std::nullopt;
    const std::size_t gap2 = skip_white();
    if (gap2 == 0) return std::nullopt;
    // Fewer than three bytes left before end means "obj" cannot fit.
    if (end - p < 3 || bytes.compare(p, 3, "obj") != 0) return std::nullopt;
    p += 3;
    if (p < end && is_regular(at(bytes, p))) return std::nullopt;
    h.number = static_cast<std::uint32_t>(number);
    h.generation = static_cast<std::uint16_t>(generation);
    h.obj_end = p;
    h.single_spaced = gap1 == 1 && gap2 == 1;
    return h;
}

bool bounded_keyword_at(std::string_view bytes, std::size_t pos, std::string_view keyword) {
    // A pos past the end, or too little room for the keyword, fails before any compare.
    if (pos > bytes.size() || bytes.size() - pos < keyword.size()) return false;
    if (bytes.compare(pos, keyword.size(), keyword) != 0) return false;
    // Neither neighbour may be a regular character: "xref" inside "startxref" is rejected because
    // of the 't' before it.
    if (pos > 0 && is_regular(at(bytes, pos - 1))) return false;
    const std::size_t after = pos + keyword.size();
    return after >= bytes.size() || !is_regular(at(bytes, after));
}

std::optional<std::size_t> find_bounded_keyword(std::string_view bytes, std::size_t from, std::string_view keyword) {
    std::size_t p = from;
    while ((p = bytes.find(keyword, p)) != kNoPosition) {
        if (bounded_keyword_at(bytes, p, keyword)) return p;
        // Advances one byte after a rejected match, so an overlapping later match is still found.
        ++p;
    }
    return std::nullopt;
}

// Joins the bytes of the string elements of /ID and skips the rest; nullopt only when /ID is
// missing or is not an array.
std::optional<std::string> trailer_id(const RawValue& trailer) {
    const RawValue* id = trailer.get("ID");
    const RawArray* arr = id ? id->as_array() : nullptr;
    if (!arr) return std::nullopt;
    std::string out;
    for (const auto& e : *arr)
        if (const auto* s = e.as_string()) out += s->bytes;
    return out;
}

PdfResult<RawScanIndex> scan_raw_index(std::string_view bytes, const SafetyLimits& limits) {
    RawScanIndex index;
    // The retained-node budget starts at the parser node limit and is spent by trailers kept
    // during the revision walk.
    std::size_t retained_nodes = parser_node_limit(limits);
    index_raw_keyword_positions(bytes, index.keyword_positions);
    index.revisions = inspect_revisions(bytes, limits, index.keyword_positions, retained_nodes);
    index.declared_object_count = distinct_declared_objects(index.revisions);
    // Rejects the file on declared numbers alone, before any object is parsed.
    if (index.declared_object_count > limits.max_object_count) {
        // The error names the larger of the two counts. Headers are only counted here, one line
        // scan and nothing kept, so a hostile file cannot grow the index this way.
        const std::uint64_t headers = count_headers_from(bytes, 0);
        return PdfError::too_many_objects(std::max(headers, index.declared_object_count), limits.max_object_count);
    }

    // Objects and streams, in one forward pass. Each value parse is bounded by the next "endobj" or
    // the next object header, so unterminated values cannot make the pass quadratic; stream data is
    // skipped, so headers written inside it are not indexed.
    const std::size_t n = bytes.size();
    const auto& keywords = index.keyword_positions;
    RawStreamIndexBuilder streams(bytes);
    std::size_t h = find_header_from(bytes, 0);
    while (h != kNoPosition) {
        // h always comes from find_header_from, which returns only positions where this parse
        // succeeds, so header is set.
        const auto header = indirect_object_header(bytes, n, h);
        ++index.object_header_count;
        // Checked per header, so the pass stops as soon as the limit is passed; the error then
        // adds the headers left in the rest of the file.
        if (index.object_header_count > limits.max_object_count) {
            const std::uint64_t headers =
                saturating_add(index.object_header_count, count_headers_from(bytes, line_end(bytes, h)));
            return PdfError::too_many_objects(std::max(headers, index.declared_object_count), limits.max_object_count);
        }
        RawObjectLocation loc;
        loc.id = PdfObjectId{header->number, header->generation};
        // Valid only with single-space gaps and an end of line right after "obj".
        loc.header_valid = header->single_spaced && header->obj_end < n && is_eol_byte(at(bytes, header->obj_end));
        const std::size_t next_header = find_header_from(bytes, header->obj_end);
        const std::size_t next_endobj = keywords.next_endobj(header->obj_end).value_or(kNoPosition);
        // The value parse may not run past the next header, the next "endobj", or the end of the
        // file.
        const std::size_t bound = std::min({next_header, next_endobj, n});

        // Only the top level is read back (a stream's /Length); the findings come from the parse.
        RawParser parser(bytes, header->obj_end, limits.max_reference_depth, parser_node_limit(limits), bound);
        // Findings go straight into this object's location, and only the top-level /Length entry
        // is kept from the value.
        parser.findings = &loc.findings;
        parser.keep_nested = false;
        parser.kept_top_level_key = "Length";
        auto value = parser.parse_value();
        // Parser nodes are added up across all objects, saturating rather than wrapping.
        index.value_nodes = saturating_add(index.value_nodes, parser.nodes);
        std::size_t continue_at = header->obj_end;
        std::optional<std::size_t> endobj;
        if (value) {
            loc.value_parsed = true;
            continue_at = parser.position;
            const bool is_dict = value->is_dictionary();
            std::optional<std::uint64_t> length;
            if (is_dict) length = non_negative(value->integer_entry("Length"));
            if (is_dict && parser.consume_keyword("stream")) {
                RawStreamLocation stream;
                stream.data_start = stream_data_start(bytes, parser.position);
                stream.declared_length = length;
                stream.endstream = stream_end_after_object(bytes, keywords, stream.data_start, length);
                streams.push(stream);
                loc.stream = stream;
                if (stream.endstream) {
                    // Nine bytes is the length of "endstream"; the next header found before the
                    // data is reused when it still lies at or after this point.
                    const std::size_t after = *stream.endstream + 9;
                    const std::size_t header_after =
                        after <= next_header ? next_header : find_header_from(bytes, after);
                    const auto e = keywords.next_endobj(after);
                    // An "endobj" belongs to this stream object only if it comes before the next
                    // header.
                    if (e && *e < header_after) endobj = e;
                    continue_at = after;
                }
            }
        }
        // A non-stream object takes the next "endobj" only when it comes before the next header;
        // otherwise the object is left unterminated.
        if (!loc.stream && next_endobj != kNoPosition && next_endobj < next_header) endobj = next_endobj;
        if (endobj) {
            loc.endobj = endobj;
            continue_at = *endobj + 6;
        } else if (!loc.stream || !loc.stream->endstream) {
            // Without an "endobj" or a stream end, scanning resumes at the next header, or at the
            // end of the file when there is none.
            continue_at = std::max(continue_at, next_header == kNoPosition ? n : next_header);
        }
        index.objects.emplace(h, std::move(loc));
        // When the stream data or "endobj" ran past the old next header, the search restarts from
        // continue_at, so headers written inside stream data are skipped.
        h = continue_at <= next_header ? next_header : find_header_from(bytes, continue_at);
        if (h != kNoPosition && h < continue_at) h = find_header_from(bytes, continue_at);
    }
    // Hands the stream locations, ranges and hash buckets over to the index.
    index.streams = streams.finish();
    return index;
}

}  // namespace vantle::syntax
