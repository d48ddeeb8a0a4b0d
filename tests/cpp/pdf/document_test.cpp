/*
 * Tests loading a PDF into a Document and decoding its streams. Each test builds a file in memory
 * with PdfWriter or reads a fixture, loads it with strict or lenient options, and checks the
 * converted objects, the trailer, the encryption state or the kind of reader error. load_ok
 * records a failure and returns null when loading fails, so every caller asserts the pointer
 * before using it. Each decode call passes its own byte ceiling, and the tests check results
 * below, at and above it, along with the Unsupported, Failed and CeilingExceeded kinds.
 */
#include "vantle/pdf/document.hpp"

#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/pdf_writer.hpp"
#include "vantle/pdf/object_text.hpp"
#include "vantle/pdf/resolve.hpp"

namespace vantle::pdf {
namespace {

using test::PdfWriter;

// Default-constructed options serve as the strict set; lenient_options differs only by clearing
// strict.
LoadOptions strict_options() { return LoadOptions{}; }
LoadOptions lenient_options() {
    LoadOptions o;
    o.strict = false;
    return o;
}

// On failure the reader's message is attached to a non-fatal expectation and nullptr comes back;
// on success the result is moved out as an rvalue, so r is not used again.
std::unique_ptr<Document> load_ok(const std::string& bytes, const LoadOptions& options = strict_options()) {
    auto r = Document::load(bytes, options);
    EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error().message);
    return r.ok() ? std::move(r).value() : nullptr;
}

// The path is built from __FILE__, so fixtures must sit in a "fixtures" directory beside this
// source file; a missing file records a failure and yields an empty string.
std::string fixture(const std::string& name) {
    auto path = std::filesystem::path(__FILE__).parent_path() / "fixtures" / name;
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in) << "missing fixture " << path;
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// compressBound gives the worst-case size, so one compress2 call at level 9 always fits; size is
// then updated to the real length and the buffer is trimmed to it.
std::string deflate(const std::string& data) {
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    std::string out(size, '\0');
    EXPECT_EQ(compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
                        static_cast<uLong>(data.size()), 9),
              Z_OK);
    out.resize(size);
    return out;
}

// Only generation 0 is looked up; a missing object records a failure and returns a shared
// default-constructed Object, so chained accessors never dereference null.
const Object& object_at(const Document& doc, std::uint32_t number) {
    const Object* o = doc.object(PdfObjectId{number, 0});
    EXPECT_NE(o, nullptr) << "object " << number;
    static const Object null_object;
    return o ? *o : null_object;
}

TEST(DocumentLoad, ConvertsEveryKindOfObject) {
    PdfWriter w;
    w.version = "1.4";
    w.minimal_document();
    // The fourteen elements cover every kind: #20 and #2F escape a space and a slash, \101 is an
    // octal escape, <48 49> is a hex string, and 9 0 R names an object that does not exist.
    w.object(4, "[true false null 42 -17 1.5 -.5 +3. /A#20B#2F (a\\(b\\)\\101) <48 49> 9 0 R [1 [2]] << /K /V >>]");
    w.object(5, "<< /Z 1 /N null /A 3 /D 9 0 R >>");
    auto doc = load_ok(w.build());
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->version(), "1.4");
    // minimal_document supplies objects 1 to 3, and this test adds 4 and 5; the highest number, 5,
    // plus one gives the trailer /Size of 6 checked below.
    EXPECT_EQ(doc->object_count(), 5u);
    ASSERT_EQ(doc->object_ids().size(), 5u);
    EXPECT_EQ(doc->object_ids().front(), (PdfObjectId{1, 0}));
    EXPECT_EQ(doc->object_ids().back(), (PdfObjectId{5, 0}));
    // Lookups match number and generation exactly, so an absent number and an existing number with
    // generation 1 both give null.
    EXPECT_EQ(doc->object(PdfObjectId{6, 0}), nullptr);
    EXPECT_EQ(doc->object(PdfObjectId{4, 1}), nullptr);

    const Array* a = object_at(*doc, 4).as_array();
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(a->size(), 14u);
    EXPECT_EQ((*a)[0]->as_bool(), true);
    EXPECT_EQ((*a)[1]->as_bool(), false);
    EXPECT_TRUE((*a)[2]->is_null());
    EXPECT_EQ((*a)[3]->as_integer(), 42);
    EXPECT_EQ((*a)[4]->as_integer(), -17);
    EXPECT_EQ((*a)[5]->as_real(), 1.5);
    EXPECT_EQ((*a)[6]->as_real(), -0.5);
    // "+3." is checked through as_number, so the test accepts it as either an integer or a real.
    EXPECT_EQ((*a)[7]->as_number(), 3.0);
    EXPECT_EQ(*(*a)[8]->as_name(), "A B/");
    EXPECT_EQ(*(*a)[9]->as_string(), "a(b)A");
    EXPECT_EQ(*(*a)[10]->as_string(), "HI");
    // References stay references, even when they dangle.
    EXPECT_EQ((*a)[11]->as_reference(), (PdfObjectId{9, 0}));
    EXPECT_EQ(verapdf_object_string(*(*a)[12]), "[1, [2]]");
    EXPECT_TRUE((*a)[13]->as_dictionary()->get("K")->name_is("V"));

    // The reader keeps dictionaries sorted by key; a Null value and a dangling reference stay as
    // entries.
    const Dictionary* d = object_at(*doc, 5).as_dictionary();
    ASSERT_NE(d, nullptr);
    std::string keys;
    // Every key is one letter, so concatenating them shows the order; the keys were written Z N A
    // D.
    for (const auto& [k, v] : d->entries) keys += k;
    EXPECT_EQ(keys, "ADNZ");
    EXPECT_EQ(d->get("A")->as_integer(), 3);
    EXPECT_TRUE(d->get("N")->is_null());
    EXPECT_EQ(d->get("D")->as_reference(), (PdfObjectId{9, 0}));

    const Dictionary& trailer = doc->trailer();
    EXPECT_EQ(trailer.get("Root")->as_reference(), (PdfObjectId{1, 0}));
    EXPECT_EQ(trailer.get("Size")->as_integer(), 6);
    // The minimal document has no /Encrypt, so no encryption state exists.
    EXPECT_FALSE(doc->encryption());
    EXPECT_FALSE(doc->content_unavailable());
}

TEST(DocumentLoad, AnObjectThatIsItselfAReferenceStaysAReference) {
    PdfWriter w;
    w.minimal_document();
    w.object(4, "5 0 R").object(5, "(five)").object(6, "6 0 R");
    auto doc = load_ok(w.build());
    ASSERT_TRUE(doc);
    EXPECT_EQ(object_at(*doc, 4).as_reference(), (PdfObjectId{5, 0}));
    EXPECT_EQ(object_at(*doc, 6).as_reference(), (PdfObjectId{6, 0}));
    // Object 6 refers to itself, so the chain never ends and resolve stops at the depth passed
    // here.
    auto r = resolve(doc.get(), doc->object(PdfObjectId{6, 0}), 256);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().to_string(), "reference chain exceeds the configured depth of 256");
}

TEST(DocumentLoad, StrictRefusesAnObjectMissingAtItsOffsetLenientRecovers) {
    PdfWriter w;
    // misplace shifts the cross-reference offset of object 3 by 7 bytes; strict loading rejects
    // the wrong offset, while lenient loading still finds the page.
    w.minimal_document().misplace(3, 7);
    const std::string bytes = w.build();

    auto strict = Document::load(bytes, strict_options());
    ASSERT_FALSE(strict.ok());
    EXPECT_EQ(strict.error().kind, ReaderErrorKind::IndirectObject);
    EXPECT_NE(strict.error().message.find("object 3 0"), std::string::npos) << strict.error().message;

    auto doc = load_ok(bytes, lenient_options());
    ASSERT_TRUE(doc);
    EXPECT_TRUE(object_at(*doc, 3).as_dictionary() && object_at(*doc, 3).as_dictionary()->get("Type")->name_is("Page"));

    // Anything the reader has to warn about while reading an object fails strict loading.
    PdfWriter dup;
    // With a duplicate key, lenient loading keeps the later value, 3.
    dup.minimal_document().object(4, "<< /A 2 /A 3 >>");
    auto strict_dup = Document::load(dup.build(), strict_options());
    ASSERT_FALSE(strict_dup.ok());
    EXPECT_EQ(strict_dup.error().kind, ReaderErrorKind::IndirectObject);
    auto lenient_dup = load_ok(dup.build(), lenient_options());
    ASSERT_TRUE(lenient_dup);
    EXPECT_EQ(object_at(*lenient_dup, 4).as_dictionary()->get("A")->as_integer(), 3);
}

TEST(DocumentLoad, UnreadableInputIsAReaderErrorNeverACrash) {
    PdfWriter w;
    w.minimal_document();
    const std::string good = w.build();
    // The inputs are empty, header only, plain text, 4096 NUL bytes, a valid file cut in half, a
    // table with a garbage entry, and a startxref far past the end; each may fail, but only with a
    // message.
    const std::string cases[] = {
        "",
        "%PDF-1.7",
        "hello, this is not a PDF at all",
        std::string(4096, '\0'),
        good.substr(0, good.size() / 2),
        "%PDF-1.7\n1 0 obj << /Type /Catalog >> endobj\nxref\n0 2\ngarbage\ntrailer << /Size 2 >>\nstartxref\n33\n%%EOF",
        "%PDF-1.7\nstartxref\n999999999999\n%%EOF",
    };
    for (const auto& bytes : cases) {
        for (const auto& options : {strict_options(), lenient_options()}) {
            // Stderr is captured so that any diagnostic the reader prints fails the test.
            testing::internal::CaptureStderr();
            auto r = Document::load(bytes, options);
            const std::string err = testing::internal::GetCapturedStderr();
            EXPECT_TRUE(err.empty()) << "reader wrote to stderr: " << err;
            if (!r.ok()) {
                EXPECT_FALSE(r.error().message.empty());
            }
        }
    }
    // Input that is not a PDF at all maps to the generic Other kind.
    auto r = Document::load("not a pdf", strict_options());
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().kind, ReaderErrorKind::Other);
}

TEST(DocumentLoad, DeepNestingIsBoundedNotACrash) {
    // 300 levels convert completely; 200,000 levels are refused by the reader and read as Null.
    PdfWriter w;
    w.minimal_document();
    // Object 4 is 300 nested arrays around 7; object 5 is 200,000 empty nested arrays and alone
    // makes strict loading fail.
    w.object(4, std::string(300, '[') + "7" + std::string(300, ']'));
    w.object(5, std::string(200000, '[') + std::string(200000, ']'));
    auto strict = Document::load(w.build(), strict_options());
    ASSERT_FALSE(strict.ok());
    EXPECT_EQ(strict.error().kind, ReaderErrorKind::IndirectObject);

    auto doc = load_ok(w.build(), lenient_options());
    ASSERT_TRUE(doc);
    const Object* o = doc->object(PdfObjectId{4, 0});
    int depth = 0;
    // The walk follows first elements, counting one per array entered, so 300 levels end on the
    // integer 7.
    while (o && o->is_array() && !o->as_array()->empty()) {
        o = o->as_array()->front().get();
        ++depth;
    }
    EXPECT_EQ(depth, 300);
    EXPECT_EQ(o->as_integer(), 7);
    EXPECT_TRUE(object_at(*doc, 5).is_null());
}

TEST(DocumentLoad, HeaderVersionAsTheReaderReportsIt) {
    // The version string is reported exactly as written in the header, including 2.0.
    for (const char* version : {"1.0", "1.7", "2.0"}) {
        PdfWriter w;
        w.version = version;
        w.minimal_document();
        auto doc = load_ok(w.build());
        ASSERT_TRUE(doc);
        EXPECT_EQ(doc->version(), version);
    }
}

class StreamDecoding : public testing::Test {
protected:
    // Each stream covers one decoding case: 4 is small Flate content, 5 an 8 MiB inflation, 6 and
    // 12 DCTDecode, 7 bad zlib data, 8 hex with white space, 9 no filter, 10 a filter array over
    // empty data, and 11 an unknown filter name.
    void SetUp() override {
        PdfWriter w;
        w.minimal_document();
        w.stream(4, "/Filter /FlateDecode", deflate("BT (Hello) Tj ET"));
        w.stream(5, "/Filter /FlateDecode", deflate(std::string(8 * 1024 * 1024, '\0')));  // a small bomb
        w.stream(6, "/Filter /DCTDecode", "\xFF\xD8\xFF\xD9");
        w.stream(7, "/Filter /FlateDecode", "this is not zlib data");
        w.stream(8, "/Filter /ASCIIHexDecode", "48 65 6C6C 6f>");
        w.stream(9, "", "plain bytes");
        w.stream(10, "/Filter [/ASCIIHexDecode /FlateDecode]", "");
        w.stream(11, "/Filter /NoSuchFilter", "abc");
        w.stream(12, "/Filter /DCTDecode", std::string(4096, 'x'));
        doc_ = load_ok(w.build());
        ASSERT_TRUE(doc_);
    }
    // If object n is not a stream, a failure is recorded and a shared empty Stream is returned
    // instead of null.
    const Stream& stream(std::uint32_t n) {
        const Stream* s = object_at(*doc_, n).as_stream();
        EXPECT_NE(s, nullptr);
        static const Stream none;
        return s ? *s : none;
    }
    // SetUp rebuilds the document for every test, so no test sees another's state.
    std::unique_ptr<Document> doc_;
};

TEST_F(StreamDecoding, DecodesThroughFiltersAndKeepsRawData) {
    // The second argument is the ceiling on decoded bytes; 1024 is far above the 16 bytes
    // expected.
    auto decoded = doc_->decode_stream(stream(4), 1024);
    ASSERT_TRUE(decoded.ok()) << decoded.error().message;
    EXPECT_EQ(decoded.value(), "BT (Hello) Tj ET");
    // Raw data is the stored bytes before any filter, so it equals the compressor's output.
    auto raw = doc_->raw_stream_data(stream(4), 1024);
    ASSERT_TRUE(raw.ok());
    EXPECT_EQ(raw.value(), deflate("BT (Hello) Tj ET"));
    EXPECT_EQ(stream(4).id, (PdfObjectId{4, 0}));
    EXPECT_TRUE(stream(4).dict.get("Filter")->name_is("FlateDecode"));

    auto hex = doc_->decode_stream(stream(8), 1024);
    ASSERT_TRUE(hex.ok());
    EXPECT_EQ(hex.value(), "Hello");
    auto plain = doc_->decode_stream(stream(9), 1024);
    ASSERT_TRUE(plain.ok());
    EXPECT_EQ(plain.value(), "plain bytes");
}

TEST_F(StreamDecoding, CeilingExceededIsItsOwnKind) {
    // The 8 MiB of zeros exceeds the 1 MiB ceiling, and the message must name the ceiling,
    // 1048576.
    auto r = doc_->decode_stream(stream(5), 1024 * 1024);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().kind, DecodeError::Kind::CeilingExceeded);
    EXPECT_NE(r.error().message.find("1048576"), std::string::npos) << r.error().message;
    // Exactly at the ceiling is fine; one byte below is not.
    EXPECT_TRUE(doc_->decode_stream(stream(4), 16).ok());
    auto tight = doc_->decode_stream(stream(4), 15);
    ASSERT_FALSE(tight.ok());
    EXPECT_EQ(tight.error().kind, DecodeError::Kind::CeilingExceeded);
    // The raw-data path honours its ceiling too.
    auto raw = doc_->raw_stream_data(stream(9), 5);
    ASSERT_FALSE(raw.ok());
    EXPECT_EQ(raw.error().kind, DecodeError::Kind::CeilingExceeded);
}

TEST_F(StreamDecoding, UndecodableFiltersAreUnsupportedOrFailed) {
    auto dct = doc_->decode_stream(stream(6), 1024);
    ASSERT_FALSE(dct.ok());
    EXPECT_EQ(dct.error().kind, DecodeError::Kind::Unsupported);
    EXPECT_NE(dct.error().message.find("/DCTDecode"), std::string::npos) << dct.error().message;

    // Stored bytes above the ceiling do not turn an unsupported filter into a ceiling error.
    auto big = doc_->decode_stream(stream(12), 1024);
    ASSERT_FALSE(big.ok());
    EXPECT_EQ(big.error().kind, DecodeError::Kind::Unsupported);

    auto unknown = doc_->decode_stream(stream(11), 1024);
    ASSERT_FALSE(unknown.ok());
    EXPECT_EQ(unknown.error().kind, DecodeError::Kind::Unsupported);

    auto bad = doc_->decode_stream(stream(7), 1024);
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(bad.error().kind, DecodeError::Kind::Failed);
    EXPECT_FALSE(bad.error().message.empty());

    // A stream that does not come from a loaded file has no data.
    Stream detached;
    // Data that cannot be reached is reported as Failed rather than Unsupported.
    auto none = doc_->decode_stream(detached, 1024);
    ASSERT_FALSE(none.ok());
    EXPECT_EQ(none.error().kind, DecodeError::Kind::Failed);
}

TEST(DocumentLoad, PredictorRowsWiderThanTheCeilingAreRefusedBeforeTheReaderAllocatesThem) {
    // qpdf sizes its row buffers from /Columns before reading a byte.
    PdfWriter w;
    w.minimal_document();
    // Stream 4 asks for 4294967295 columns; stream 5 takes its parameters by reference from object
    // 6, in a filter array whose first entry has null parameters.
    w.stream(4, "/Filter /FlateDecode /DecodeParms << /Predictor 12 /Columns 4294967295 >>", deflate("abc"));
    w.stream(5, "/Filter [/AHx /FlateDecode] /DecodeParms [null 6 0 R]", "78DA>");
    // A row is 1,000,000 columns × 3 colors × 16 bits / 8 = 6,000,000 bytes, above the 1 << 20 =
    // 1,048,576 ceiling used below.
    w.object(6, "<< /Predictor 2 /Colors 3 /BitsPerComponent 16 /Columns 1000000 >>");
    // The PNG row is a tag byte 0 (no prediction) followed by three columns, so the output is
    // "abc".
    w.stream(7, "/Filter /FlateDecode /DecodeParms << /Predictor 12 /Columns 3 >>", deflate(std::string("\0abc", 4)));
    auto doc = load_ok(w.build());
    ASSERT_TRUE(doc);
    for (std::uint32_t number : {4u, 5u}) {
        auto r = doc->decode_stream(*object_at(*doc, number).as_stream(), 1 << 20);
        ASSERT_FALSE(r.ok()) << number;
        EXPECT_EQ(r.error().kind, DecodeError::Kind::CeilingExceeded) << number;
    }
    auto fits = doc->decode_stream(*object_at(*doc, 7).as_stream(), 1 << 20);
    ASSERT_TRUE(fits.ok()) << fits.error().message;
    EXPECT_EQ(fits.value(), "abc");
}

TEST(DocumentLoad, StreamsTheReaderInflatesItselfAreBoundedToo) {
    // qpdf inflates object streams and cross-reference streams on its own; a bomb among them is
    // refused before it reaches qpdf.
    const std::string bomb = deflate(std::string(4 * 1024 * 1024, ' '));
    LoadOptions small;
    small.max_decoded_stream_size = 1024 * 1024;
    // The same bomb is tried once as an object stream and once as a cross-reference stream.
    for (const char* type : {"/Type /ObjStm /N 1 /First 2", "/Type/XRef /W [1 2 1] /Size 5"}) {
        PdfWriter w;
        w.minimal_document();
        w.stream(4, std::string(type) + " /Filter /FlateDecode", bomb);
        for (bool strict : {true, false}) {
            // small is reused across passes, so strict is reassigned on each one.
            small.strict = strict;
            auto r = Document::load(w.build(), small);
            ASSERT_FALSE(r.ok()) << type;
            EXPECT_EQ(r.error().kind, ReaderErrorKind::DecompressionMemoryLimit);
            // After conversion through PdfError, the decompression limit must count as a safety
            // limit.
            EXPECT_TRUE(PdfError::parse(r.error()).is_safety_limit());
        }
        // Under the default ceiling the same file loads.
        EXPECT_TRUE(Document::load(w.build(), lenient_options()).ok()) << type;
    }
}

TEST(EncryptedDocuments, EmptyUserPasswordIsDecrypted) {
    struct Case {
        const char* file;
        std::int64_t p;
    };
    // The /P values are those written in each fixture; in both fixtures the encryption dictionary
    // is object 6.
    for (const Case& c : {Case{"empty_password_rc4.pdf", -2056}, Case{"empty_password_aes256.pdf", -4}}) {
        SCOPED_TRACE(c.file);
        auto doc = load_ok(fixture(c.file));
        ASSERT_TRUE(doc);
        EXPECT_FALSE(doc->content_unavailable());
        // Decrypted: the trailer no longer announces encryption; the state does.
        EXPECT_EQ(doc->trailer().get("Encrypt"), nullptr);
        ASSERT_TRUE(doc->encryption());
        EXPECT_EQ(doc->encryption()->permissions, c.p);
        EXPECT_EQ(doc->encryption()->dictionary_id, (PdfObjectId{6, 0}));
        ASSERT_NE(doc->trailer().get("ID"), nullptr);

        auto info = resolve(doc.get(), doc->trailer().get("Info"), 256);
        ASSERT_TRUE(info.ok());
        EXPECT_EQ(*info.value()->as_dictionary()->get("Title")->as_string(), "Secret title");

        // Reading the page contents through catalog, page tree and page shows that stream data,
        // not only strings, is decrypted.
        auto catalog = resolve_catalog(*doc, SafetyLimits{});
        ASSERT_TRUE(catalog.ok() && catalog.value());
        auto pages = collect_pages(*doc, *catalog.value(), SafetyLimits{});
        ASSERT_TRUE(pages.ok());
        ASSERT_EQ(pages.value().size(), 1u);
        const Dictionary* page = page_dictionary(*doc, pages.value()[0]);
        ASSERT_NE(page, nullptr);
        auto contents = resolve(doc.get(), page->get("Contents"), 256);
        ASSERT_TRUE(contents.ok() && contents.value()->is_stream());
        auto data = doc->decode_stream(*contents.value()->as_stream(), 1024);
        ASSERT_TRUE(data.ok()) << data.error().message;
        EXPECT_EQ(data.value(), "BT /F1 12 Tf (Hi) Tj ET");
    }
}

TEST(EncryptedDocuments, UnknownUserPasswordLeavesTheTrailerReadable) {
    struct Case {
        const char* file;
        PdfObjectId encrypt;
        std::size_t objects;
    };
    // Each case gives the expected encryption reference and object count; both options must load,
    // so an unknown password is not a load error even when strict.
    for (const Case& c : {Case{"user_password_aes256.pdf", {6, 0}, 6}, Case{"user_password_objstm.pdf", {7, 0}, 8}}) {
        for (const auto& options : {strict_options(), lenient_options()}) {
            SCOPED_TRACE(c.file);
            auto doc = load_ok(fixture(c.file), options);
            ASSERT_TRUE(doc);
            EXPECT_TRUE(doc->content_unavailable());
            const Object* encrypt = doc->trailer().get("Encrypt");
            ASSERT_NE(encrypt, nullptr);
            EXPECT_EQ(encrypt->as_reference(), c.encrypt);
            EXPECT_EQ(doc->trailer().get("Root")->as_reference(), (PdfObjectId{1, 0}));
            const Array* id = doc->trailer().get("ID") ? doc->trailer().get("ID")->as_array() : nullptr;
            ASSERT_NE(id, nullptr);
            ASSERT_EQ(id->size(), 2u);
            // The first file identifier is a 16-byte string.
            EXPECT_EQ(id->front()->as_string()->size(), 16u);
            EXPECT_EQ(doc->object_count(), c.objects);

            // The encryption dictionary is readable, with /P as written.
            auto dict = resolve(doc.get(), encrypt, 256);
            ASSERT_TRUE(dict.ok());
            ASSERT_TRUE(dict.value()->is_dictionary());
            EXPECT_TRUE(dict.value()->as_dictionary()->get("Filter")->name_is("Standard"));
            ASSERT_TRUE(doc->encryption());
            // Both fixtures write /P as -4.
            EXPECT_EQ(doc->encryption()->permissions, -4);
            EXPECT_EQ(doc->encryption()->dictionary_id, c.encrypt);
            // Content is not pretended to be readable.
            EXPECT_TRUE(object_at(*doc, 1).is_null());
        }
    }
}

}  // namespace
}  // namespace vantle::pdf
