/*
 * Tests how PDF objects and byte strings become text: verapdf_object_string renders each object
 * kind, decode_verapdf_pdf_string picks a decoding from the leading bytes, decode_ascii_hex
 * decodes hex data under an output limit, and signature maps raw bytes to text. The ASCIIHex
 * stream test builds a small file with test::PdfWriter and loads it through Document::load, so it
 * also depends on the reader accepting that layout.
 */
#include "vantle/pdf/object_text.hpp"

#include <gtest/gtest.h>

#include "common/pdf_writer.hpp"

namespace vantle {
namespace {

using namespace pdf;

// Per the cases, booleans render as a fixed placeholder whatever their value. Reals always show a
// decimal point and round to six places, so 1e-9 prints as 0.0. Names keep spaces, and bytes that
// are not valid UTF-8 become U+FFFD. Dictionaries and streams show only their entry count.
TEST(VerapdfObjectString, RendersEachKind) {
    // The same two-entry dictionary serves the dictionary case and becomes the stream's
    // dictionary, so both expect size = 2.
    Dictionary two;
    two.entries = {{"A", make_integer(1)}, {"B", make_null()}};
    Stream stream;
    stream.dict = two;
    auto stream_object = std::make_shared<Object>();
    stream_object->value = stream;
    struct Case {
        ObjectPtr object;
        const char* text;
    };
    const Case cases[] = {
        {make_null(), "null"},
        {make_bool(true), "org.verapdf.cos.COSBoolean@<identity>"},
        {make_bool(false), "org.verapdf.cos.COSBoolean@<identity>"},
        {make_integer(0), "0"},
        {make_integer(-42), "-42"},
        {make_integer(INT64_MIN), "-9223372036854775808"},
        {make_real(1.5), "1.5"},
        {make_real(2), "2.0"},
        {make_real(3), "3.0"},
        {make_real(-0.25), "-0.25"},
        {make_real(0.1234567), "0.123457"},
        {make_real(1e-9), "0.0"},
        {make_name("Title"), "/Title"},
        {make_name("A B"), "/A B"},
        {make_name("bad\xFFname"), "/bad\xEF\xBF\xBDname"},
        {make_string("plain"), "plain"},
        {make_string(std::string("\xFE\xFF\x00\x41", 4)), "A"},
        {make_array({}), "[]"},
        {make_array({make_integer(1), make_name("N"), make_array({make_null()}), make_string("s")}), "[1, /N, [null], s]"},
        {make_dictionary(two), "dictionary(size = 2)"},
        {stream_object, "stream(size = 2)"},
        {make_reference(PdfObjectId{12, 3}), "12 3 R"},
    };
    // Each case renders its object once and compares the whole text.
    for (const auto& c : cases) EXPECT_EQ(verapdf_object_string(*c.object), c.text);
}

// Rendering must not recurse once per nesting level, or 100000 levels would exhaust the stack.
TEST(VerapdfObjectString, DeeplyNestedArraysDoNotRecurse) {
    ObjectPtr o = make_integer(1);
    for (int i = 0; i < 100000; ++i) o = make_array({o});
    std::string text = verapdf_object_string(*o);
    // 100000 opening brackets, the digit and 100000 closing brackets make 200001 characters.
    EXPECT_EQ(text.size(), 200001u);
    // The digit sits at index 100000, so the five characters from 99998 are the two innermost
    // openers, the 1 and two closers.
    EXPECT_EQ(text.substr(99998, 5), "[[1]]");
    // Tear the chain down iteratively too, so the test itself does not overflow.
    while (o && o->is_array() && !o->as_array()->empty()) {
        // Copying the inner pointer first keeps it owned while the outer array is released, so
        // each step frees exactly one level.
        ObjectPtr next = o->as_array()->front();
        o = std::move(next);
    }
}

// A FE FF prefix selects UTF-16BE, and an odd last byte or an unpaired surrogate becomes U+FFFD.
// An EF BB BF prefix selects UTF-8: a cut-off sequence gives one U+FFFD, and an encoded surrogate
// gives one per byte. Other strings go through a single-byte table in which 0x7F and 0x9F are
// unmapped. NUL bytes survive every path.
TEST(DecodeVerapdfPdfString, EncodingsAndReplacements) {
    struct Case {
        std::string bytes;
        std::string text;
    };
    const Case cases[] = {
        {"", ""},
        {std::string("\xFE\xFF\x00\x41", 4), "A"},
        {std::string("\xFE\xFF", 2), ""},
        {std::string("\xFE\xFF\x00\x41\x42", 5), "A\xEF\xBF\xBD"},                   // odd trailing byte
        {std::string("\xFE\xFF\xD8\x3D\xDE\x00", 6), "\xF0\x9F\x98\x80"},            // surrogate pair
        {std::string("\xFE\xFF\xD8\x3D\x00\x41", 6), "\xEF\xBF\xBD" "A"},            // lone high surrogate
        {std::string("\xFE\xFF\xDE\x00", 4), "\xEF\xBF\xBD"},                        // lone low surrogate
        {std::string("\xFE\xFF\x00\x00", 4), std::string("\0", 1)},
        {"\xEF\xBB\xBF" "caf\xC3\xA9", "caf\xC3\xA9"},
        {"\xEF\xBB\xBF" "a\xFF" "b\xE2\x82", "a\xEF\xBF\xBD" "b\xEF\xBF\xBD"},
        {"\xEF\xBB\xBF" "\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},     // encoded surrogate
        {"Hello", "Hello"},
        {"\x18\x1F", "\xCB\x98\xCB\x9C"},                                            // breve, small tilde
        {"\x80\x8A\x92\x9E", "\xE2\x80\xA2\xE2\x88\x92\xE2\x84\xA2\xC5\xBE"},      // bullet minus TM zcaron
        {"\x7F\x9F", "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"\xA0", "\xE2\x82\xAC"},                                                    // euro
        {"\xAD\xE9\xFF", "\xC2\xAD\xC3\xA9\xC3\xBF"},
        {std::string("a\0b", 3), std::string("a\0b", 3)},
    };
    for (const auto& c : cases) EXPECT_EQ(decode_verapdf_pdf_string(c.bytes), c.text) << c.bytes;
}

// Per the cases, whitespace between digits is skipped, the first '>' ends the data, and an odd
// final digit is padded with 0, so "414" gives 0x41 then 0x40. The limit caps the decoded bytes,
// and the padded byte counts too: "4142434" needs 4 bytes and fails under a limit of 3.
TEST(AsciiHex, DecodesWithPaddingAndFailsOnJunk) {
    struct Case {
        std::string data;
        std::size_t limit;
        std::optional<std::string> out;  // absent: fails
    };
    const Case cases[] = {
        {"48656c6C6f", 100, "Hello"},
        {" 4 8\t65\r\n6C 6c\f6f > ignored !", 100, "Hello"},
        {"414", 100, std::string("A@")},
        {">", 100, ""},
        {"", 100, ""},
        {"4G", 100, std::nullopt},
        {"41 z", 100, std::nullopt},
        {"414243", 3, "ABC"},
        {"41424344", 3, std::nullopt},
        {"4142434", 3, std::nullopt},
    };
    for (const auto& c : cases) {
        auto r = decode_ascii_hex(c.data, c.limit);
        // ASSERT rather than EXPECT, so a mismatch stops before value() is read from a failed
        // result.
        ASSERT_EQ(r.ok(), c.out.has_value()) << c.data;
        if (r.ok()) {
            EXPECT_EQ(r.value(), *c.out) << c.data;
        }
    }
    auto junk = decode_ascii_hex("zz", 10);
    ASSERT_FALSE(junk.ok());
    EXPECT_EQ(junk.error().message, "invalid ASCII hexadecimal stream");
    // Exceeding the output limit is reported with its own kind, distinct from the junk-character
    // failure above.
    EXPECT_EQ(decode_ascii_hex("4142", 1).error().kind, DecodeError::Kind::CeilingExceeded);
}

// Only /Filter written as the single name /ASCIIHexDecode is accepted. The same filter inside an
// array (object 5) or no filter at all (object 6) is reported as Unsupported rather than decoded.
TEST(AsciiHex, AppliesOnlyToASingleAsciiHexFilter) {
    test::PdfWriter w;
    w.minimal_document();
    w.stream(4, "/Filter /ASCIIHexDecode", "6d6e7472>");
    w.stream(5, "/Filter [/ASCIIHexDecode]", "6d6e7472>");
    w.stream(6, "", "6d6e7472>");
    auto loaded = Document::load(w.build(), LoadOptions{});
    ASSERT_TRUE(loaded.ok());
    const Document& d = *loaded.value();
    auto stream = [&](std::uint32_t n) { return d.object(PdfObjectId{n, 0})->as_stream(); };
    auto ok = decode_ascii_hex_stream(d, *stream(4), 100);
    ASSERT_TRUE(ok.ok());
    EXPECT_EQ(signature(ok.value()), "mntr");
    // The overload taking a dictionary and raw data decodes the same bytes even without the '>'
    // terminator.
    auto same = decode_ascii_hex_stream(stream(4)->dict, "6d6e7472", 100);
    ASSERT_TRUE(same.ok());
    EXPECT_EQ(same.value(), "mntr");
    for (std::uint32_t n : {5u, 6u}) {
        auto r = decode_ascii_hex_stream(d, *stream(n), 100);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().kind, DecodeError::Kind::Unsupported);
    }
}

// Each byte becomes the character of the same value, encoded in UTF-8. 0x00 stays one byte while
// 0xE9 and 0xFF take two each, so 3 bytes become 5.
TEST(Signature, MapsBytesAsLatin1) {
    EXPECT_EQ(signature("RGB "), "RGB ");
    EXPECT_EQ(signature(std::string("\x00\xE9\xFF", 3)), std::string("\0\xC3\xA9\xC3\xBF", 5));
}

}  // namespace
}  // namespace vantle
