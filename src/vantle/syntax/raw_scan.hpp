// The raw syntax scanner: an index of the input bytes built before the object reader runs
// (cross-reference revisions, indirect objects, stream locations, keyword positions), the repaired
// copy the reader is given, and the byte-level syntax facts the rules read.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "vantle/core/errors.hpp"
#include "vantle/core/limits.hpp"
#include "vantle/core/object_id.hpp"
#include "vantle/syntax/raw_value.hpp"
#include "vantle/syntax/value_findings.hpp"
#include "vantle/syntax/xref_stream.hpp"

namespace vantle::pdf {
class Document;
struct Object;
}  // namespace vantle::pdf

namespace vantle::syntax {

// ---------------------------------------------------------------------------------------------
// Index

// One cross-reference section.
struct Revision {
    std::size_t offset = 0;  // of "xref", or of the cross-reference stream's object header
    bool is_stream = false;  // a cross-reference stream rather than a table
    bool spacing_compliant = true;
    bool eol_compliant = true;
    std::optional<RawValue> trailer;  // the trailer dictionary, or the cross-reference stream's dictionary
    std::optional<std::uint64_t> previous;     // /Prev
    std::optional<std::uint64_t> xref_stream;  // /XRefStm
    std::uint64_t object_count = 0;            // in-use entries declared (saturating; never negative)
    std::vector<ObjectNumberRange> declared_objects;  // the object numbers behind object_count, as runs
};

struct RawStreamLocation {
    std::size_t data_start = 0;                 // first data byte after "stream" and its end of line
    std::optional<std::size_t> endstream;       // offset of "endstream"
    std::optional<std::uint64_t> declared_length;  // /Length when it is a direct non-negative integer
    friend bool operator==(const RawStreamLocation&, const RawStreamLocation&) = default;
};

struct RawObjectLocation {
    PdfObjectId id;
    // The value parsed. Only its findings are kept: every rule reads objects as the reader
    // parsed them, so the raw value itself would be memory nobody reads.
    bool value_parsed = false;
    // Number, generation and obj separated by exactly one white-space byte each, and obj followed
    // directly by CR or LF.
    bool header_valid = false;
    std::optional<RawStreamLocation> stream;
    std::optional<std::size_t> endobj;  // offset of this object's "endobj"
    RawValueFindings findings;
};

struct RawStreamIndex {
    std::vector<RawStreamLocation> locations;  // file order
    // Each location's data range [first, second), when its end is known: up to the declared
    // /Length when that stays before "endstream", else up to the end of line before "endstream".
    std::vector<std::optional<std::pair<std::size_t, std::size_t>>> ranges;
    std::unordered_map<std::uint64_t, std::vector<std::size_t>> by_content_hash;
    std::map<std::size_t, std::size_t> by_start;  // data start -> index into locations

    // Locations whose data hashes to raw_content_hash(data).
    const std::vector<std::size_t>* with_content_hash(std::uint64_t hash) const;
};

// 64-bit hash of stream data (FNV-1a), the key of RawStreamIndex::by_content_hash.
std::uint64_t raw_content_hash(std::string_view data);

class RawStreamIndexBuilder {
public:
    explicit RawStreamIndexBuilder(std::string_view bytes) : bytes_(bytes) {}
    // Appends a location, records its data range and hashes its data.
    void push(const RawStreamLocation& location);
    RawStreamIndex finish() { return std::move(index_); }

private:
    std::string_view bytes_;
    RawStreamIndex index_;
};

struct RawKeywordPositions {
    std::vector<std::size_t> endobj;     // sorted
    std::vector<std::size_t> endstream;  // sorted
    // First keyword at or after `from`.
    std::optional<std::size_t> next_endobj(std::size_t from) const;
    std::optional<std::size_t> next_endstream(std::size_t from) const;
};

struct RawScanIndex {
    std::vector<Revision> revisions;  // newest first
    std::map<std::size_t, RawObjectLocation> objects;  // header offset -> location
    RawStreamIndex streams;
    std::uint64_t object_header_count = 0;
    RawKeywordPositions keyword_positions;
    // Distinct object numbers declared in use across all revisions (not the sum over revisions:
    // an object listed again by every incremental update counts once).
    std::uint64_t declared_object_count = 0;
    // Values parsed in the indexed objects (top-level values, array elements, dictionary values),
    // summed; a parse stopped by the node limit adds that limit plus one. The reader will hold
    // each of them, so loading weighs this against its budget of direct objects.
    std::uint64_t value_nodes = 0;
};

// The count the object limit is applied to before loading: the larger of the object headers found
// and the distinct declared object numbers.
std::uint64_t raw_object_count(const RawScanIndex& index);

// The object definitions the byte-level syntax rules judge, as ascending header offsets: those a
// reader of the document reads. Of each object number that some cross-reference section declares
// in use, the last definition in the file (an incremental update appends the new one after the
// one it replaces); and every cross-reference stream, which the reader reads through startxref
// and /Prev. A body that the cross-reference data marks free or does not list at all, or that an
// update replaced, is not read by any reader of the document and is not judged. When the
// cross-reference data declares no object at all (none could be read, so the reader rebuilds the
// table from the bodies), the last definition of every number counts.
std::vector<std::size_t> current_definitions(const RawScanIndex& index);

// Indexes the bytes. Fails only with TooManyObjects, when raw_object_count would exceed
// max_object_count (indexing stops there, so a hostile file cannot make the index large).
PdfResult<RawScanIndex> scan_raw_index(std::string_view bytes, const SafetyLimits& limits);

// ---------------------------------------------------------------------------------------------
// Helpers (exposed for the loader, the stream-safety family and tests)

// Up to four fields of a line, held in place (no allocation per cross-reference entry).
struct LineFields {
    std::array<std::string_view, 4> items;
    std::size_t count = 0;
    std::size_t size() const { return count; }
    std::string_view operator[](std::size_t i) const { return items[i]; }
    bool full() const { return count == items.size(); }
    void push(std::string_view field) { items[count++] = field; }
};

struct StartxrefParts {
    std::size_t digits_start = 0;
    std::size_t digits_end = 0;
    std::uint64_t offset = 0;  // saturating
};
// The digits after the last "startxref" before the last "%%EOF".
std::optional<StartxrefParts> final_startxref_parts(std::string_view bytes);

struct SubsectionHeader {
    std::uint64_t first = 0;
    std::uint64_t count = 0;  // saturating
    bool single_space = false;  // the numbers are separated by exactly one space
};
// Two unsigned decimal numbers filling the line (trailing horizontal space is tolerated).
std::optional<SubsectionHeader> parse_subsection_header(std::string_view line);

struct IndirectObjectHeader {
    std::uint32_t number = 0;
    std::uint16_t generation = 0;
    std::size_t start = 0;
    std::size_t obj_end = 0;     // position after "obj"
    bool single_spaced = false;  // exactly one white-space byte between the three tokens
};
// "N G obj" at `start` (white space between the tokens, "obj" bounded), read before `end`.
std::optional<IndirectObjectHeader> indirect_object_header(std::string_view bytes, std::size_t end,
                                                           std::size_t start);

// Position of the first object header that starts a line (at byte 0 or after CR or LF, or after
// horizontal white space that starts one) at or after `from`, or npos.
std::size_t find_header_from(std::string_view bytes, std::size_t from);

// `keyword` at `at`, with white space, a delimiter or the data's edge on both sides.
bool bounded_keyword_at(std::string_view bytes, std::size_t at, std::string_view keyword);
// First bounded `keyword` at or after `from`.
std::optional<std::size_t> find_bounded_keyword(std::string_view bytes, std::size_t from, std::string_view keyword);

// The last /ID entry of a trailer, when it is an array: its String elements' bytes, concatenated.
std::optional<std::string> trailer_id(const RawValue& trailer);

// Walks one raw value (iteratively) and records its hex-string and implementation-limit findings.
void collect_value_findings(const RawValue& value, RawValueFindings& findings);
// The same limits applied to an object as the reader parsed it. `stack` is scratch space a caller
// walking many objects passes again and again (it is left empty).
void collect_reader_value_findings(const pdf::Object& object, RawValueFindings& findings,
                                   std::vector<const pdf::Object*>& stack);
void collect_reader_value_findings(const pdf::Object& object, RawValueFindings& findings);

// ---------------------------------------------------------------------------------------------
// Summaries

struct HeaderSummary {
    std::size_t offset = 0;  // of the first "%PDF-" (0 without one)
    bool has_valid_header = false;
    bool has_valid_pdfa23_header = false;
    bool has_binary_comment = false;
    bool has_post_eof_data = false;
    bool is_linearized = false;
    bool has_first_linearized_trailer_id = false;
    std::optional<std::string> first_linearized_trailer_id;
    std::optional<std::string> last_trailer_id;
};

struct SyntaxSummary {
    HeaderSummary header;
    ObjectLimitsSummary object_limits;
    std::map<PdfObjectId, RawStreamLocation> raw_stream_locations;  // of the current definitions
    bool has_odd_hex_string = false;
    bool has_non_hex_character = false;
    bool has_invalid_xref_subsection_spacing = false;
    bool has_invalid_xref_eol = false;
    bool has_invalid_indirect_object_syntax = false;
};

HeaderSummary inspect_header(std::string_view bytes, const RawScanIndex& index);

// Every summary fact that comes from the bytes alone.
SyntaxSummary inspect_raw_syntax(std::string_view bytes, const RawScanIndex& index, const SafetyLimits& limits);
// The full summary: the raw facts plus the limit findings on the objects as the reader parsed them.
SyntaxSummary inspect(std::string_view bytes, const RawScanIndex& index, const pdf::Document& document,
                      const SafetyLimits& limits);
// Adds one object's findings to the summary (each list keeps an id once).
void record_value_findings(const RawValueFindings& findings, PdfObjectId id, SyntaxSummary& summary);

// ---------------------------------------------------------------------------------------------
// The repaired copy for the reader

struct RepairedBytes {
    std::string bytes;     // the repaired copy; empty when nothing changed, so no second copy of the file stays
    bool changed = false;  // some repair changed the copy
};
RepairedBytes repair_for_reader(std::string_view bytes);

// The single steps, in the order repair_for_reader applies them; each returns whether it changed `copy`.
bool repair_header_syntax(std::string& copy);
bool repair_offsets_for_header(std::string& copy, std::size_t header_offset);
bool repair_startxref_whitespace(std::string& copy);
bool repair_xref_entry_eols(std::string& copy);
bool repair_xref_syntax(std::string& copy);
bool repair_xref_offsets(std::string& copy);
bool repair_hex_strings(std::string& copy);

}  // namespace vantle::syntax
