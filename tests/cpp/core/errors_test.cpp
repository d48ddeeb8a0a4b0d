/*
 * Checks the text and the classification of each error kind. Each PdfError has one exact message
 * and says whether it is a safety limit. Wrapping it in a ValidationError keeps the message and
 * maps the kind to SafetyLimit or Parser. Profile and input-I/O errors built directly as
 * ValidationError have their own kinds.
 */
#include <gtest/gtest.h>

#include "vantle/core/errors.hpp"

using vantle::PdfError;
using vantle::ReaderError;
using vantle::ReaderErrorKind;
using vantle::ValidationError;
using vantle::ValidationErrorKind;

TEST(PdfErrorDisplay, EveryKind) {
    // Each row holds an error, its exact message, and whether is_safety_limit() must be true.
    // Parse, unexpected-object and cancelled errors are the only rows that are not limits.
    const std::tuple<PdfError, const char*, bool> cases[] = {
        {PdfError::input_too_large(20, 10), "input is 20 bytes, exceeding the 10-byte limit", true},
        {PdfError::parse(ReaderError{ReaderErrorKind::Other, "bad xref"}), "PDF parser rejected the input: bad xref",
         false},
        {PdfError::too_many_objects(5, 4), "PDF contains 5 objects, exceeding the 4-object limit", true},
        {PdfError::reference_depth(256), "reference chain exceeds the configured depth of 256", true},
        {PdfError::unexpected_object("missing indirect object"),
         "required object has an unexpected type: missing indirect object", false},
        {PdfError::xmp_decode_limit("too big"), "XMP metadata stream exceeds the decoded-size limit: too big", true},
        {PdfError::icc_decode_limit("too big"), "ICC profile stream exceeds the decoded-size limit: too big", true},
        {PdfError::content_decode_limit(7), "a content stream exceeds the decoded-size limit of 7 bytes", true},
        {PdfError::total_content_decode_limit(8), "content streams exceed the total decoded-size limit of 8 bytes", true},
        {PdfError::total_decoded_stream_limit(9),
         "decoded content and retained font streams exceed the total decoded-size limit of 9 bytes", true},
        {PdfError::form_invocation_limit(10000), "Form XObject invocations exceed the configured limit of 10000", true},
        {PdfError::table_span_limit(2000, 1024), "table cell span 2000 exceeds the configured 1024 span limit", true},
        {PdfError::table_grid_limit(2000, 3, 1024, 1024, 1000000),
         "table grid dimensions 2000x3 violate configured limits: at most 1024 rows, 1024 columns, and 1000000 cells",
         true},
        {PdfError::unicode_cmap_mapping_limit(11, 10),
         "ToUnicode CMap expands to 11 mappings, exceeding the configured 10-mapping limit", true},
        {PdfError::font_decode_limit(5), "embedded font program exceeds the decoded-size limit of 5 bytes", true},
        {PdfError::xfa_decode_limit(6), "an XFA stream exceeds the decoded-size limit of 6 bytes", true},
        {PdfError::cancelled(), "validation was cancelled", false},
        {PdfError::depth_stack_limit(100000),
         "the configured depth of 100000 needs a larger stack than could be reserved", true},
    };
    for (const auto& [error, text, limit] : cases) {
        EXPECT_EQ(error.to_string(), text);
        EXPECT_EQ(error.is_safety_limit(), limit) << text;
        // Implicit conversion to ValidationError; its kind follows is_safety_limit().
        ValidationError wrapped = error;  // the envelope adds nothing to the text
        EXPECT_EQ(wrapped.to_string(), text);
        EXPECT_EQ(wrapped.kind(), limit ? ValidationErrorKind::SafetyLimit : ValidationErrorKind::Parser);
    }
}

TEST(PdfErrorDisplay, ReaderMemoryLimitIsASafetyLimit) {
    // A parse error is a safety limit only when the reader reports DecompressionMemoryLimit; other
    // reader kinds, such as IndirectObject, are not.
    auto e = PdfError::parse(ReaderError{ReaderErrorKind::DecompressionMemoryLimit, "ceiling"});
    EXPECT_TRUE(e.is_safety_limit());
    EXPECT_EQ(ValidationError(e).kind(), ValidationErrorKind::SafetyLimit);
    EXPECT_FALSE(PdfError::parse(ReaderError{ReaderErrorKind::IndirectObject, "x"}).is_safety_limit());
}

TEST(ValidationErrorDisplay, ProfileAndIoKinds) {
    auto missing = ValidationError::missing_profile_declaration();
    EXPECT_EQ(missing.to_string(),
              "document does not declare a PDF/A or PDF/UA validation profile; an explicit profile is required");
    EXPECT_EQ(missing.kind(), ValidationErrorKind::Profile);
    auto invalid = ValidationError::invalid_profile_declaration("both PDF/A and PDF/UA identification schemas are present");
    EXPECT_EQ(invalid.to_string(),
              "document has an invalid validation profile declaration: both PDF/A and PDF/UA identification schemas "
              "are present");
    EXPECT_EQ(invalid.kind(), ValidationErrorKind::Profile);
    // Built with code 2 and that message, is_not_found() reports true.
    auto io = ValidationError::input_io(2, "No such file or directory (os error 2)");
    EXPECT_EQ(io.to_string(), "could not read input: No such file or directory (os error 2)");
    EXPECT_EQ(io.kind(), ValidationErrorKind::InputIo);
    EXPECT_TRUE(io.is_not_found());
}
