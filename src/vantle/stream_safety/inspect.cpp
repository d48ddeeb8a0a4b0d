/*
 * Collects a run's stream and signature findings into a StreamSafetySummary. inspect creates a
 * fresh Inspector, which first copies the syntax scanner's flags and then visits every object the
 * reader loaded. Streams are checked for an XRef type, for external-file keys, and for LZW and
 * PDF/A-2-disallowed filters, and their stored position is measured for /Length and end-of-line
 * faults. Dictionaries of /Type /Sig have their ByteRange and PKCS#7 contents examined. Streams
 * the scanner found but the reader does not hold as streams are measured last. Any resolution
 * error ends the run and comes back from inspect.
 */
#include "vantle/stream_safety/inspect.hpp"

#include <algorithm>
#include <limits>

#include "vantle/pdf/resolve.hpp"
#include "vantle/stream_safety/der.hpp"

namespace vantle::stream_safety {

namespace {

using pdf::Dictionary;
using pdf::Object;

// Any name outside this list is disallowed, except Crypt with an Identity crypt filter.
constexpr std::string_view kAllowedPdfa2Filters[] = {
    "ASCIIHexDecode", "ASCII85Decode", "FlateDecode", "RunLengthDecode",
    "CCITTFaxDecode", "JBIG2Decode",   "DCTDecode",   "JPXDecode",
};

// The length is checked before substr, so a position past the end yields false instead of
// throwing.
bool at(std::string_view bytes, std::size_t pos, std::string_view text) {
    return pos <= bytes.size() && bytes.size() - pos >= text.size() && bytes.substr(pos, text.size()) == text;
}

// Crypt passes only when its parameters resolve to a dictionary whose /Name is Identity. Missing
// parameters, or a missing /Name (an empty optional, which is not equal to "Identity"), count as
// invalid.
PdfResult<bool> filter_name_invalid_pdfa2(const pdf::Document& document, const std::string& name,
                                          const Object* parms, std::size_t max_depth) {
    for (std::string_view allowed : kAllowedPdfa2Filters)
        if (name == allowed) return false;
    if (name != "Crypt") return true;
    // The Identity crypt filter changes nothing, so it is the one crypt filter an archive may name.
    VANTLE_TRY(const Object* resolved, pdf::resolve_optional(&document, parms, max_depth));
    const Dictionary* dict = resolved ? resolved->as_dictionary() : nullptr;
    if (!dict) return true;
    VANTLE_TRY(std::optional<std::string> crypt, pdf::resolved_name(&document, *dict, "Name", max_depth));
    return crypt != "Identity";
}

}  // namespace

// The filter is either one name or an array of names, and each array element is resolved
// separately. Elements that are not names are ignored, and so is a filter of any other kind.
PdfResult<bool> filter_contains_lzw_decode(const pdf::Document& document, const Object& filter,
                                           std::size_t max_depth) {
    VANTLE_TRY(const Object* value, pdf::resolve_optional(&document, &filter, max_depth));
    if (!value) return false;
    if (value->name_is("LZWDecode")) return true;
    const pdf::Array* items = value->as_array();
    if (!items) return false;
    for (const pdf::ObjectPtr& item : *items) {
        VANTLE_TRY(const Object* element, pdf::resolve_optional(&document, item.get(), max_depth));
        if (element && element->name_is("LZWDecode")) return true;
    }
    return false;
}

PdfResult<bool> filter_contains_invalid_pdfa2_filter(const pdf::Document& document, const Object& filter,
                                                     const Object* decode_parms, std::size_t max_depth) {
    VANTLE_TRY(const Object* value, pdf::resolve_optional(&document, &filter, max_depth));
    if (!value) return false;
    if (const std::string* name = value->as_name())
        return filter_name_invalid_pdfa2(document, *name, decode_parms, max_depth);
    const pdf::Array* items = value->as_array();
    if (!items) return false;
    // Parameters are paired with filters by position only when /DecodeParms resolves to an array.
    VANTLE_TRY(const Object* parms, pdf::resolve_optional(&document, decode_parms, max_depth));
    const pdf::Array* parms_items = parms ? parms->as_array() : nullptr;
    for (std::size_t i = 0; i < items->size(); ++i) {
        VANTLE_TRY(const Object* element, pdf::resolve_optional(&document, (*items)[i].get(), max_depth));
        const std::string* name = element ? element->as_name() : nullptr;
        if (!name) continue;
        // If DecodeParms is an array, filter i gets entry i, or nullptr when the array is shorter.
        // Otherwise every filter gets the whole DecodeParms. For example, Filter [/FlateDecode
        // /Crypt] with DecodeParms [null <</Name /Identity>>] gives Crypt the second entry and is
        // valid.
        const Object* element_parms =
            parms_items ? (i < parms_items->size() ? (*parms_items)[i].get() : nullptr) : decode_parms;
        VANTLE_TRY(bool invalid, filter_name_invalid_pdfa2(document, *name, element_parms, max_depth));
        if (invalid) return true;
    }
    return false;
}

// s is where the stream data starts and e is where "endstream" begins. The keyword must be
// followed by CR LF or LF. A lone CR after "stream" is not accepted.
RawMeasurement inspect_raw_stream_measurements(const syntax::RawStreamLocation& location, std::string_view bytes) {
    RawMeasurement m;
    const std::size_t s = location.data_start;
    const std::optional<std::uint64_t>& d = location.declared_length;
    const bool keyword_eol_ok = (s >= 8 && at(bytes, s - 8, "stream\r\n")) || (s >= 7 && at(bytes, s - 7, "stream\n"));
    // Without an endstream, the end-of-line marker is always invalid, while /Length is invalid
    // only when one was declared.
    if (!location.endstream) {
        m.invalid_eol = true;
        m.invalid_length = d.has_value();
        return m;
    }
    const std::size_t e = *location.endstream;
    // Reads past the buffer give 0xFF, which matches no end-of-line byte.
    const auto byte = [&](std::size_t i) { return i < bytes.size() ? bytes[i] : '\xFF'; };
    // When the declared length ends exactly one end-of-line marker before "endstream", the length
    // is right, whatever the data's own last bytes are: data may well end in CR (compressed data
    // often does), and then "CR LF endstream" is that CR plus an LF marker, not a CR LF marker.
    if (d && s <= e && *d <= e - s) {
        // For example, with s = 100, d = 50 and e = 151, the gap is the single byte at 150. If
        // that byte is LF, the length is accepted.
        const std::size_t end = s + static_cast<std::size_t>(*d);
        const std::string_view gap = bytes.substr(std::min(end, bytes.size()), e - end);
        if (gap == "\r\n" || gap == "\n" || gap == "\r") {
            m.invalid_eol = !keyword_eol_ok;
            return m;
        }
    }
    std::optional<std::size_t> eol_start;
    // Otherwise the data is taken to end at the marker just before endstream, preferring CR LF
    // over a single CR or LF.
    if (e >= 2 && byte(e - 2) == '\r' && byte(e - 1) == '\n') {
        eol_start = e - 2;
    } else if (e >= 1 && (byte(e - 1) == '\r' || byte(e - 1) == '\n')) {
        eol_start = e - 1;
    }
    if (!eol_start) {
        m.invalid_eol = true;
        m.invalid_length = d.has_value();
        return m;
    }
    // For example, with s = 100, e = 152 and CR LF at 150, actual is 50. A declared 49 fails,
    // because its gap of three bytes matched nothing above.
    const std::uint64_t actual = *eol_start > s ? *eol_start - s : 0;
    m.invalid_eol = !keyword_eol_ok;
    m.invalid_length = !(d && *d == actual);
    return m;
}

// r holds offset1, length1, offset2 and length2. The first range must start at 0, the second must
// start at or after the first ends, and the second's end, saturated on overflow, must reach the
// file length. For example, [0, 1000, 3000, 500] covers a file of 3500 bytes but not one of 3600.
bool signature_byte_range_covers_document(const std::int64_t (&r)[4], std::size_t file_length) {
    for (std::int64_t v : r)
        if (v < 0) return false;
    const auto u = [&](int i) { return static_cast<std::uint64_t>(r[i]); };
    const std::uint64_t last = u(2) + u(3) < u(2) ? std::numeric_limits<std::uint64_t>::max() : u(2) + u(3);
    return u(0) == 0 && u(2) >= u(1) && last >= file_length;
}

namespace {

class Inspector {
public:
    // This one reference depth bounds every resolution the inspector makes.
    explicit Inspector(const InspectInput& in) : in_(in), depth_(in.limits.max_reference_depth) {}

    PdfResult<StreamSafetySummary> run() {
        const syntax::SyntaxSummary& syntax = in_.syntax;
        out_.has_odd_hex_string = syntax.has_odd_hex_string;
        out_.has_non_hex_character = syntax.has_non_hex_character;
        out_.has_invalid_xref_subsection_spacing = syntax.has_invalid_xref_subsection_spacing;
        out_.has_invalid_xref_eol = syntax.has_invalid_xref_eol;
        out_.has_invalid_indirect_object_syntax = syntax.has_invalid_indirect_object_syntax;
        for (const syntax::Revision& revision : in_.raw_scan.revisions)
            if (revision.is_stream) out_.has_xref_stream = true;

        // Findings are appended in the order object_ids gives, so the summary's lists follow that
        // order.
        for (PdfObjectId id : in_.document.object_ids()) {
            const Object* object = in_.document.object(id);
            if (!object) continue;
            if (const pdf::Stream* stream = object->as_stream()) {
                VANTLE_CHECK(inspect_stream(id, *stream));
            } else if (const Dictionary* dict = object->as_dictionary()) {
                VANTLE_CHECK(inspect_dictionary(id, *dict));
            }
        }
        // Streams the scanner found where the reader has no stream are measured too. The
        // scanner's locations are those of the definitions a reader of the document reads: a
        // freed, unlisted or replaced stream object is not part of it.
        for (const auto& [id, location] : syntax.raw_stream_locations) {
            const Object* object = in_.document.object(id);
            if (object && object->is_stream()) continue;
            measure(id, location);
        }
        return std::move(out_);
    }

private:
    const InspectInput& in_;
    std::size_t depth_;
    StreamSafetySummary out_;
    // This counter grows over every fallback lookup in the run and is never reset, so one budget
    // covers them all.
    std::uint64_t fallback_bytes_ = 0;  // stored bytes read to find streams by content

    // One location can put the same id on both lists.
    void measure(PdfObjectId id, const syntax::RawStreamLocation& location) {
        const RawMeasurement m = inspect_raw_stream_measurements(location, in_.bytes);
        if (m.invalid_length) out_.invalid_lengths.push_back(id);
        if (m.invalid_eol) out_.invalid_eol_markers.push_back(id);
    }

    PdfResult<Unit> inspect_stream(PdfObjectId id, const pdf::Stream& stream) {
        const Dictionary& dict = stream.dict;
        VANTLE_TRY(std::optional<std::string> type, pdf::resolved_name(&in_.document, dict, "Type", depth_));
        if (type == "XRef") out_.xref_streams.push_back(id);

        StreamFailure external{id, {}};
        // contains_key ignores keys whose direct value is Null, so an /F null is not reported.
        for (const char* key : {"F", "FFilter", "FDecodeParms"})
            if (pdf::contains_key(dict, key)) external.keys.emplace_back(key);
        if (!external.keys.empty()) out_.external_stream_entries.push_back(std::move(external));

        // The Filter key holds a non-Null value here, so dereferencing the result of get is
        // expected to be valid.
        if (pdf::contains_key(dict, "Filter")) {
            const Object& filter = *dict.get("Filter");
            VANTLE_TRY(bool lzw, filter_contains_lzw_decode(in_.document, filter, depth_));
            if (lzw) out_.lzw_filters.push_back(id);
            VANTLE_TRY(bool invalid,
                       filter_contains_invalid_pdfa2_filter(in_.document, filter, dict.get("DecodeParms"), depth_));
            if (invalid) out_.invalid_filters_pdfa2.push_back(id);
        }

        if (const syntax::RawStreamLocation* found = find_location(id, stream)) {
            // A copy is taken so that filling in the declared length never changes the scanner's
            // own record.
            syntax::RawStreamLocation location = *found;
            // The scanner reads /Length only when it is written in place; an indirect /Length is
            // just as declared, so the reader's value stands in for it.
            if (!location.declared_length) {
                VANTLE_TRY(std::optional<std::int64_t> length,
                           pdf::resolved_integer(&in_.document, dict, "Length", depth_));
                // A missing or negative /Length leaves declared_length empty, and measure then
                // reports the length as invalid.
                if (length && *length >= 0) location.declared_length = static_cast<std::uint64_t>(*length);
            }
            measure(id, location);
        }
        return Unit{};
    }

    // By object id; failing that, a stream of the file holding the same stored bytes.
    const syntax::RawStreamLocation* find_location(PdfObjectId id, const pdf::Stream& stream) {
        const auto& by_id = in_.syntax.raw_stream_locations;
        if (auto it = by_id.find(id); it != by_id.end()) return &it->second;
        // Reading stored bytes is bounded by the run's total, so a table that points many ids at one
        // large stream cannot make this pass read the file over and over.
        const std::uint64_t budget = in_.limits.max_total_decoded_content_size;
        if (fallback_bytes_ >= budget) return nullptr;
        // A read is capped by the per-stream limit and by what is left of the run's budget. A
        // failed read gives no location.
        const std::size_t ceiling = static_cast<std::size_t>(
            std::min<std::uint64_t>(in_.limits.max_decoded_stream_size, budget - fallback_bytes_));
        auto data = in_.document.raw_stream_data(stream, ceiling);
        if (!data.ok()) return nullptr;
        const std::string& raw = data.value();
        // Bytes read count against the budget even when no match is found.
        fallback_bytes_ += raw.size();
        const syntax::RawStreamIndex& index = in_.raw_scan.streams;
        // The hash only narrows the candidates. An exact byte comparison decides the match, and
        // the first matching stream is used.
        const std::vector<std::size_t>* candidates = index.with_content_hash(syntax::raw_content_hash(raw));
        if (!candidates) return nullptr;
        for (std::size_t i : *candidates) {
            if (i >= index.ranges.size() || !index.ranges[i]) continue;
            const auto [first, last] = *index.ranges[i];
            if (last <= in_.bytes.size() && in_.bytes.substr(first, last - first) == raw) return &index.locations[i];
        }
        return nullptr;
    }

    PdfResult<Unit> inspect_dictionary(PdfObjectId id, const Dictionary& dict) {
        VANTLE_TRY(std::optional<std::string> type, pdf::resolved_name(&in_.document, dict, "Type", depth_));
        // Only dictionaries reach this point. A stream whose dictionary says /Type /Sig goes
        // through inspect_stream instead.
        if (type != "Sig") return Unit{};
        VANTLE_TRY(bool covers, byte_range_covers(dict));
        // A ByteRange that is missing, not a four-element array, or holds a non-integer counts as
        // not covering the document.
        if (!covers) out_.invalid_signature_byte_ranges.push_back(id);

        VANTLE_TRY(const Object* contents, pdf::resolve_optional(&in_.document, dict.get("Contents"), depth_));
        const std::string* der = contents ? contents->as_string() : nullptr;
        // When Contents is not a string, or its bytes do not parse as PKCS#7, no certificate or
        // signer finding is recorded.
        if (!der) return Unit{};
        const std::optional<Pkcs7Shape> shape = read_pkcs7_shape(*der);
        if (!shape) return Unit{};
        if (!shape->has_certificates) out_.invalid_signature_certificates.push_back(id);
        // Exactly one signer is required. A SignedData with no SET counts as zero signers.
        if (shape->signer_count != 1) out_.invalid_signature_signer_counts.push_back(id);
        return Unit{};
    }

    PdfResult<bool> byte_range_covers(const Dictionary& dict) {
        VANTLE_TRY(const Object* value, pdf::resolve_optional(&in_.document, dict.get("ByteRange"), depth_));
        const pdf::Array* items = value ? value->as_array() : nullptr;
        if (!items || items->size() != 4) return false;
        std::int64_t range[4];
        for (std::size_t i = 0; i < 4; ++i) {
            VANTLE_TRY(const Object* element, pdf::resolve_optional(&in_.document, (*items)[i].get(), depth_));
            const std::optional<std::int64_t> v = element ? element->as_integer() : std::nullopt;
            if (!v) return false;
            range[i] = *v;
        }
        return signature_byte_range_covers_document(range, in_.bytes.size());
    }
};

}  // namespace

// A new Inspector is used for each call, so the fallback budget and the results never carry over
// between calls.
PdfResult<StreamSafetySummary> inspect(const InspectInput& input) { return Inspector(input).run(); }

}  // namespace vantle::stream_safety
