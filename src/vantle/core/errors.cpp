/*
 * Builds the two error types and turns them into messages and categories. Each PdfError factory
 * starts from an error with only its kind set and fills just the payload fields that kind uses,
 * through the helpers below; to_string reads those same fields back by kind. ValidationError wraps
 * a PdfError or describes an input or profile-declaration problem. Its kind() sorts it into four
 * public categories, asking PdfError::is_safety_limit in the PDF case.
 */
#include "vantle/core/errors.hpp"

#include <cerrno>
#include <cstring>

namespace vantle {

namespace {
// Every other field keeps its default, so the fields a kind does not use stay zero or empty.
PdfError make(PdfErrorKind kind) {
    PdfError e;
    e.kind = kind;
    return e;
}
// One-number kinds keep their number in limit, ReferenceDepth and DepthStackLimit included, since
// to_string prints limit for all of them.
PdfError make_limit(PdfErrorKind kind, std::uint64_t limit) {
    PdfError e = make(kind);
    e.limit = limit;
    return e;
}
PdfError make_pair(PdfErrorKind kind, std::uint64_t actual, std::uint64_t limit) {
    PdfError e = make(kind);
    e.actual = actual;
    e.limit = limit;
    return e;
}
PdfError make_text(PdfErrorKind kind, std::string text) {
    PdfError e = make(kind);
    e.text = std::move(text);
    return e;
}
// Decimal text for the messages: 4096 becomes "4096".
std::string n(std::uint64_t v) { return std::to_string(v); }
}  // namespace

PdfError PdfError::input_too_large(std::uint64_t a, std::uint64_t l) { return make_pair(PdfErrorKind::InputTooLarge, a, l); }
// Parse is the only kind that carries a ReaderError; is_safety_limit later reads its kind.
PdfError PdfError::parse(ReaderError reader) {
    PdfError e = make(PdfErrorKind::Parse);
    e.reader = std::move(reader);
    return e;
}
PdfError PdfError::too_many_objects(std::uint64_t a, std::uint64_t l) { return make_pair(PdfErrorKind::TooManyObjects, a, l); }
PdfError PdfError::reference_depth(std::uint64_t d) { return make_limit(PdfErrorKind::ReferenceDepth, d); }
PdfError PdfError::unexpected_object(std::string what) { return make_text(PdfErrorKind::UnexpectedObject, std::move(what)); }
PdfError PdfError::xmp_decode_limit(std::string t) { return make_text(PdfErrorKind::XmpDecodeLimit, std::move(t)); }
PdfError PdfError::icc_decode_limit(std::string t) { return make_text(PdfErrorKind::IccDecodeLimit, std::move(t)); }
PdfError PdfError::content_decode_limit(std::uint64_t l) { return make_limit(PdfErrorKind::ContentDecodeLimit, l); }
PdfError PdfError::total_content_decode_limit(std::uint64_t l) { return make_limit(PdfErrorKind::TotalContentDecodeLimit, l); }
PdfError PdfError::total_decoded_stream_limit(std::uint64_t l) { return make_limit(PdfErrorKind::TotalDecodedStreamLimit, l); }
PdfError PdfError::form_invocation_limit(std::uint64_t l) { return make_limit(PdfErrorKind::FormInvocationLimit, l); }
PdfError PdfError::table_span_limit(std::uint64_t a, std::uint64_t l) { return make_pair(PdfErrorKind::TableSpanLimit, a, l); }
// TableGridLimit is the one kind with five numbers: the grid's size and the three maxima it was
// held to.
PdfError PdfError::table_grid_limit(std::uint64_t r, std::uint64_t c, std::uint64_t mr, std::uint64_t mc, std::uint64_t mx) {
    PdfError e = make(PdfErrorKind::TableGridLimit);
    e.rows = r;
    e.columns = c;
    e.max_rows = mr;
    e.max_columns = mc;
    e.max_cells = mx;
    return e;
}
PdfError PdfError::unicode_cmap_mapping_limit(std::uint64_t a, std::uint64_t l) {
    return make_pair(PdfErrorKind::UnicodeCmapMappingLimit, a, l);
}
PdfError PdfError::font_decode_limit(std::uint64_t l) { return make_limit(PdfErrorKind::FontDecodeLimit, l); }
PdfError PdfError::xfa_decode_limit(std::uint64_t l) { return make_limit(PdfErrorKind::XfaDecodeLimit, l); }
PdfError PdfError::cancelled() { return make(PdfErrorKind::Cancelled); }
PdfError PdfError::depth_stack_limit(std::uint64_t d) { return make_limit(PdfErrorKind::DepthStackLimit, d); }
// The text is the subject of the sentence to_string builds, e.g. text "form invocations" with
// limit 100 reads "form invocations exceed the run's budget of 100".
PdfError PdfError::work_budget_limit(std::string budget, std::uint64_t l) {
    PdfError e = make_text(PdfErrorKind::WorkBudgetLimit, std::move(budget));
    e.limit = l;
    return e;
}

std::string PdfError::to_string() const {
    switch (kind) {
        case PdfErrorKind::InputTooLarge:
            // With actual 5000 and limit 4096 this reads "input is 5000 bytes, exceeding the
            // 4096-byte limit".
            return "input is " + n(actual) + " bytes, exceeding the " + n(limit) + "-byte limit";
        case PdfErrorKind::Parse:
            return "PDF parser rejected the input: " + reader.message;
        case PdfErrorKind::TooManyObjects:
            return "PDF contains " + n(actual) + " objects, exceeding the " + n(limit) + "-object limit";
        case PdfErrorKind::ReferenceDepth:
            return "reference chain exceeds the configured depth of " + n(limit);
        case PdfErrorKind::UnexpectedObject:
            return "required object has an unexpected type: " + text;
        case PdfErrorKind::XmpDecodeLimit:
            return "XMP metadata stream exceeds the decoded-size limit: " + text;
        case PdfErrorKind::IccDecodeLimit:
            return "ICC profile stream exceeds the decoded-size limit: " + text;
        case PdfErrorKind::ContentDecodeLimit:
            return "a content stream exceeds the decoded-size limit of " + n(limit) + " bytes";
        case PdfErrorKind::TotalContentDecodeLimit:
            return "content streams exceed the total decoded-size limit of " + n(limit) + " bytes";
        case PdfErrorKind::TotalDecodedStreamLimit:
            return "decoded content and retained font streams exceed the total decoded-size limit of " + n(limit) +
                   " bytes";
        case PdfErrorKind::FormInvocationLimit:
            return "Form XObject invocations exceed the configured limit of " + n(limit);
        case PdfErrorKind::TableSpanLimit:
            return "table cell span " + n(actual) + " exceeds the configured " + n(limit) + " span limit";
        case PdfErrorKind::TableGridLimit:
            return "table grid dimensions " + n(rows) + "x" + n(columns) + " violate configured limits: at most " +
                   n(max_rows) + " rows, " + n(max_columns) + " columns, and " + n(max_cells) + " cells";
        case PdfErrorKind::UnicodeCmapMappingLimit:
            return "ToUnicode CMap expands to " + n(actual) + " mappings, exceeding the configured " + n(limit) +
                   "-mapping limit";
        case PdfErrorKind::FontDecodeLimit:
            return "embedded font program exceeds the decoded-size limit of " + n(limit) + " bytes";
        case PdfErrorKind::XfaDecodeLimit:
            return "an XFA stream exceeds the decoded-size limit of " + n(limit) + " bytes";
        case PdfErrorKind::Cancelled:
            return "validation was cancelled";
        case PdfErrorKind::DepthStackLimit:
            return "the configured depth of " + n(limit) + " needs a larger stack than could be reserved";
        case PdfErrorKind::WorkBudgetLimit:
            return text + " exceed the run's budget of " + n(limit);
    }
    // Reached only for a kind value outside the enumerators, and the message is then empty.
    return {};
}

// Every limit kind counts through the default branch, UnexpectedObject and Cancelled do not, and a
// Parse error counts only when the reader stopped at its decompression memory ceiling.
bool PdfError::is_safety_limit() const {
    switch (kind) {
        case PdfErrorKind::UnexpectedObject:
        case PdfErrorKind::Cancelled:
            return false;
        case PdfErrorKind::Parse:
            return reader.kind == ReaderErrorKind::DecompressionMemoryLimit;
        default:
            return true;
    }
}

ValidationError ValidationError::input_io(int os_errno, std::string message) {
    ValidationError e;
    e.variant = Variant::InputIo;
    e.os_errno = os_errno;
    e.io_message = std::move(message);
    return e;
}

ValidationError ValidationError::input_io_errno(int os_errno) {
    // The message is the system's text for the number followed by the number itself, e.g. "No such
    // file or directory (os error 2)" where ENOENT is 2.
    return input_io(os_errno, std::string(std::strerror(os_errno)) + " (os error " + std::to_string(os_errno) + ")");
}

ValidationError ValidationError::missing_profile_declaration() {
    ValidationError e;
    e.variant = Variant::MissingProfileDeclaration;
    return e;
}

ValidationError ValidationError::invalid_profile_declaration(std::string text) {
    ValidationError e;
    e.variant = Variant::InvalidProfileDeclaration;
    e.declaration = std::move(text);
    return e;
}

// The Pdf variant defers to PdfError::to_string; the profile texts are fixed except for the
// declaration text they append.
std::string ValidationError::to_string() const {
    switch (variant) {
        case Variant::InputIo:
            return "could not read input: " + io_message;
        case Variant::Pdf:
            return pdf.to_string();
        case Variant::MissingProfileDeclaration:
            return "document does not declare a PDF/A or PDF/UA validation profile; an explicit profile is required";
        case Variant::InvalidProfileDeclaration:
            return "document has an invalid validation profile declaration: " + declaration;
    }
    return {};
}

ValidationErrorKind ValidationError::kind() const {
    switch (variant) {
        case Variant::InputIo:
            return ValidationErrorKind::InputIo;
        case Variant::Pdf:
            // The PDF case splits on is_safety_limit, so a Parse error from the decompression
            // ceiling is reported as SafetyLimit, not Parser.
            return pdf.is_safety_limit() ? ValidationErrorKind::SafetyLimit : ValidationErrorKind::Parser;
        case Variant::MissingProfileDeclaration:
        case Variant::InvalidProfileDeclaration:
            return ValidationErrorKind::Profile;
    }
    // Reached only for a variant value outside the enumerators.
    return ValidationErrorKind::Parser;
}

// Only an InputIo error whose system error number is ENOENT counts, so a Pdf error or an InputIo
// error with os_errno 0 is never a not-found.
bool ValidationError::is_not_found() const { return variant == Variant::InputIo && os_errno == ENOENT; }

}  // namespace vantle
