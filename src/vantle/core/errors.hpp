// The failure vocabulary: PdfError (reading and inspecting) and ValidationError (entry points).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "vantle/core/result.hpp"

namespace vantle {

// What the PDF object reader reported when it refused something.
enum class ReaderErrorKind : std::uint8_t {
    IndirectObject,            // an indirect object could not be read at its cross-reference position
    DecompressionMemoryLimit,  // a decode ran past the per-stream ceiling
    Other,
};

struct ReaderError {
    ReaderErrorKind kind = ReaderErrorKind::Other;
    std::string message;
};

enum class PdfErrorKind : std::uint8_t {
    InputTooLarge = 0,
    Parse = 1,
    TooManyObjects = 2,
    ReferenceDepth = 3,
    UnexpectedObject = 4,
    XmpDecodeLimit = 5,
    IccDecodeLimit = 6,
    ContentDecodeLimit = 7,
    TotalContentDecodeLimit = 8,
    TotalDecodedStreamLimit = 9,
    FormInvocationLimit = 10,
    TableSpanLimit = 11,
    TableGridLimit = 12,
    UnicodeCmapMappingLimit = 13,
    FontDecodeLimit = 14,
    XfaDecodeLimit = 15,
    // The caller asked the run to stop (ValidationOptions::cancel). Never shown as a result: the
    // caller that set the flag knows why it did and reports that instead.
    Cancelled = 16,
    // The nested walks need a thread with more stack than the calling thread has, sized to the
    // configured depth, and the system would not provide one.
    DepthStackLimit = 17,
    // A run-wide work budget (not a SafetyLimits field, but derived from them); `text` names the
    // budget and what it counts, `limit` is the budget.
    WorkBudgetLimit = 18,
};

struct PdfError {
    PdfErrorKind kind = PdfErrorKind::Parse;
    // Payload, by kind: actual/limit for the two-number kinds, limit alone for the one-number kinds
    // (ReferenceDepth keeps its depth in `limit`); rows/columns/max_* for TableGridLimit.
    std::uint64_t actual = 0;
    std::uint64_t limit = 0;
    std::uint64_t rows = 0, columns = 0, max_rows = 0, max_columns = 0, max_cells = 0;
    std::string text;    // UnexpectedObject, XmpDecodeLimit, IccDecodeLimit, WorkBudgetLimit
    ReaderError reader;  // Parse

    static PdfError input_too_large(std::uint64_t actual, std::uint64_t limit);
    static PdfError parse(ReaderError reader);
    static PdfError too_many_objects(std::uint64_t actual, std::uint64_t limit);
    static PdfError reference_depth(std::uint64_t depth);
    static PdfError unexpected_object(std::string what);
    static PdfError xmp_decode_limit(std::string text);
    static PdfError icc_decode_limit(std::string text);
    static PdfError content_decode_limit(std::uint64_t limit);
    static PdfError total_content_decode_limit(std::uint64_t limit);
    static PdfError total_decoded_stream_limit(std::uint64_t limit);
    static PdfError form_invocation_limit(std::uint64_t limit);
    static PdfError table_span_limit(std::uint64_t actual, std::uint64_t limit);
    static PdfError table_grid_limit(std::uint64_t rows, std::uint64_t columns, std::uint64_t max_rows,
                                     std::uint64_t max_columns, std::uint64_t max_cells);
    static PdfError unicode_cmap_mapping_limit(std::uint64_t actual, std::uint64_t limit);
    static PdfError font_decode_limit(std::uint64_t limit);
    static PdfError xfa_decode_limit(std::uint64_t limit);
    static PdfError cancelled();
    static PdfError depth_stack_limit(std::uint64_t depth);
    static PdfError work_budget_limit(std::string budget, std::uint64_t limit);

    std::string to_string() const;
    bool is_safety_limit() const;
    bool is_cancelled() const { return kind == PdfErrorKind::Cancelled; }
};

template <class T>
using PdfResult = Result<T, PdfError>;

enum class ValidationErrorKind : std::uint8_t { InputIo = 0, Parser = 1, SafetyLimit = 2, Profile = 3 };

// The declaration text of a document that claims PDF/A and PDF/UA together: no single profile is
// declared, but each claim can be validated on its own.
inline constexpr std::string_view kBothClaimsDeclaration = "both PDF/A and PDF/UA identification schemas are present";

struct ValidationError {
    enum class Variant : std::uint8_t { InputIo, Pdf, MissingProfileDeclaration, InvalidProfileDeclaration };
    Variant variant = Variant::InputIo;
    int os_errno = 0;       // InputIo: the system error number (0 when not from the system)
    std::string io_message; // InputIo: the input/output error's own text
    PdfError pdf;           // Pdf
    std::string declaration;  // InvalidProfileDeclaration

    ValidationError() = default;
    ValidationError(PdfError e) : variant(Variant::Pdf), pdf(std::move(e)) {}  // NOLINT: envelope conversion

    static ValidationError input_io(int os_errno, std::string message);
    static ValidationError input_io_errno(int os_errno);
    static ValidationError missing_profile_declaration();
    static ValidationError invalid_profile_declaration(std::string text);

    std::string to_string() const;
    ValidationErrorKind kind() const;
    bool is_not_found() const;
    bool is_cancelled() const { return variant == Variant::Pdf && pdf.is_cancelled(); }
};

template <class T>
using ValidationResult = Result<T, ValidationError>;

}  // namespace vantle
