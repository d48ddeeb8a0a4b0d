#include "vantle/pdf/load_check.hpp"

#include <gtest/gtest.h>
#include <zlib.h>

#include "common/pdf_writer.hpp"
#include "vantle/pdf/document.hpp"
#include "vantle/pdf/filters.hpp"

namespace vantle::pdf {
namespace {

using test::PdfWriter;
using Status = DecodeOutcome::Status;

std::string deflate(const std::string& data) {
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    std::string out(size, '\0');
    EXPECT_EQ(compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
                        static_cast<uLong>(data.size()), 9),
              Z_OK);
    out.resize(size);
    return out;
}

std::string hex(const std::string& data) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : data) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out + ">";
}

FilterStep step(FilterStep::Kind kind) {
    FilterStep s;
    s.kind = kind;
    return s;
}

TEST(BoundedFilters, EachFilterTheReaderAppliesWhileLoading) {
    using K = FilterStep::Kind;
    struct Case {
        const char* what;
        std::string data;
        std::vector<FilterStep> steps;
        std::string expected;
    };
    FilterStep png_up = step(K::Flate);
    png_up.predictor = 12;
    png_up.columns = 3;
    FilterStep tiff = step(K::Flate);
    tiff.predictor = 2;
    tiff.columns = 3;
    const Case cases[] = {
        {"Flate", deflate("hello hello"), {step(K::Flate)}, "hello hello"},
        {"double Flate", deflate(deflate("abc")), {step(K::Flate), step(K::Flate)}, "abc"},
        // The LZW example of the PDF reference: codes 256 45 258 258 65 259 66 257.
        {"LZW", std::string("\x80\x0B\x60\x50\x22\x0C\x0C\x85\x01", 9), {step(K::Lzw)}, "-----A---B"},
        {"ASCII85", "9jqo^BlbD-BleB1DJ+*+F(f,q~>", {step(K::Ascii85)}, "Man is distinguished"},
        {"ASCII85 z and a partial group", "z9jqo~>", {step(K::Ascii85)}, std::string(4, '\0') + "Man"},
        {"ASCIIHex with white space and an odd digit", "48 65\n6C6C6F7>", {step(K::AsciiHex)}, "Hellop"},
        {"RunLength", std::string("\x02" "abc" "\xFE" "Z" "\x80", 7), {step(K::RunLength)}, "abcZZZ"},
        {"hex of Flate", hex(deflate("inner")), {step(K::AsciiHex), step(K::Flate)}, "inner"},
        // Rows of three bytes; the second row is "up" from the first.
        {"PNG Up", deflate(std::string("\x00\x01\x02\x03\x02\x01\x01\x01", 8)), {png_up}, "\x01\x02\x03\x02\x03\x04"},
        {"TIFF", deflate(std::string("\x01\x01\x01", 3)), {tiff}, "\x01\x02\x03"},
    };
    for (const Case& c : cases) {
        DecodeOutcome out = decode_bounded(c.data, c.steps, 1 << 20);
        EXPECT_EQ(out.status, Status::Complete) << c.what;
        EXPECT_EQ(out.bytes, c.expected) << c.what;
        EXPECT_FALSE(out.corrupt) << c.what;
    }
}

// Data a filter cannot read keeps what came before it and is marked corrupt (the reader reports
// an error there); data that only ends early is not.
TEST(BoundedFilters, CorruptDataIsMarked) {
    using K = FilterStep::Kind;
    const std::string packed = deflate("hello hello");
    const struct {
        const char* what;
        std::string data;
        K kind;
        std::string expected;
        bool corrupt;
    } cases[] = {
        {"not Flate at all", "not flate data", K::Flate, "", true},
        {"Flate without its checksum", packed.substr(0, packed.size() - 4), K::Flate, "hello hello", false},
        {"Flate cut in the middle", packed.substr(0, 2), K::Flate, "", false},
        {"LZW code beyond the table", std::string("ÿÿÿ", 3), K::Lzw, "", true},
        {"ASCII85 byte outside the alphabet", "9jqo^", K::Ascii85, "Man ", true},
        {"ASCIIHex letter outside the alphabet", "4142G43>", K::AsciiHex, "AB", true},
        {"ASCIIHex without its end marker", "4142", K::AsciiHex, "AB", false},
        {"RunLength without its end marker", std::string("\x01" "ab", 3), K::RunLength, "ab", false},
    };
    for (const auto& c : cases) {
        DecodeOutcome out = decode_bounded(c.data, {step(c.kind)}, 1 << 20);
        EXPECT_EQ(out.status, Status::Complete) << c.what;
        EXPECT_EQ(out.bytes, c.expected) << c.what;
        EXPECT_EQ(out.corrupt, c.corrupt) << c.what;
    }
}

TEST(BoundedFilters, NoStepHoldsMoreThanTheCeiling) {
    using K = FilterStep::Kind;
    const std::string big(1 << 20, 'x');
    // The first stage is small, the second is the bomb; and a long run of one byte.
    for (const auto& [data, steps] : std::vector<std::pair<std::string, std::vector<FilterStep>>>{
             {deflate(deflate(big)), {step(K::Flate), step(K::Flate)}},
             {[] {
                  std::string runs;
                  for (int i = 0; i < 10; ++i) runs += "\x81x";  // 128 times x, ten times
                  return runs;
              }(),
              {step(K::RunLength)}},
         }) {
        DecodeOutcome out = decode_bounded(data, steps, 1000);
        EXPECT_EQ(out.status, Status::CeilingExceeded);
        EXPECT_LE(out.bytes.size(), 1000u);
    }
    // A predictor row wider than the ceiling is refused before anything is allocated for it.
    FilterStep wide = step(K::Flate);
    wide.predictor = 12;
    wide.columns = 4294967295;
    EXPECT_FALSE(predictor_row_bytes(wide, std::size_t{32} << 20));
    EXPECT_EQ(decode_bounded(deflate("abc"), {wide}, std::size_t{32} << 20).status, Status::CeilingExceeded);
    wide.columns = 4;
    wide.colors = 3;
    wide.bits_per_component = 16;
    EXPECT_EQ(predictor_row_bytes(wide, 1000), 24u);
}

TEST(ObjectStreamValues, CountsDirectObjectsNotKeysOrReferenceParts) {
    const struct {
        const char* body;
        std::uint64_t values;
    } cases[] = {
        {"1 0 R", 1},
        {"<< /A 1 /B [1 2 3] /C 4 0 R >>", 7},  // the dictionary, 1, the array and its three, the reference
        {"(a) <ab> /N true null 1.5", 6},
        {"[ (x) ] % comment 1 2 3\n", 2},
        {"<< /K << /L 2 0 R >> >>", 3},
    };
    for (const auto& c : cases) EXPECT_EQ(count_object_stream_values(c.body, 1000), c.values) << c.body;
    EXPECT_LE(count_object_stream_values(std::string(2000, '0').replace(1, 1998, std::string(999, ' ') + std::string(999, '0')), 10), 11u);
}

// An object stream (4) whose data is `data` with the given filter entries, in a minimal document.
std::string with_internal_stream(const std::string& dict_entries, const std::string& data,
                                 const std::string& extra_objects_dict = "") {
    PdfWriter w;
    w.minimal_document();
    w.stream(4, "/Type /ObjStm /N 1 /First 4 " + dict_entries, data);
    if (!extra_objects_dict.empty()) w.object(5, extra_objects_dict);
    return w.build();
}

TEST(InternalStreams, EveryFilterFormIsBoundedByTheCeiling) {
    const std::size_t ceiling = 64 * 1024;
    const std::string bomb_data(1 << 20, ' ');
    struct Case {
        const char* what;
        std::string file;
    };
    const Case cases[] = {
        {"plain", with_internal_stream("/Filter /FlateDecode", deflate(bomb_data))},
        {"abbreviated", with_internal_stream("/Filter /Fl", deflate(bomb_data))},
        {"escaped name", with_internal_stream("/Filter /Fl#61teDecode", deflate(bomb_data))},
        {"array", with_internal_stream("/Filter [/FlateDecode]", deflate(bomb_data))},
        {"double Flate", with_internal_stream("/Filter [/FlateDecode /Fl]", deflate(deflate(bomb_data)))},
        {"hex then Flate", with_internal_stream("/Filter [/AHx /FlateDecode]", hex(deflate(bomb_data)))},
        {"filter by reference", with_internal_stream("/Filter 5 0 R", deflate(bomb_data), "[/FlateDecode]")},
        {"entries before the filter skipped over", with_internal_stream("/X 7 0 R /Y [1 (a)] /Filter /FlateDecode",
                                                                       deflate(bomb_data))},
        {"cross-reference stream", [&] {
             PdfWriter w;
             w.minimal_document();
             w.stream(4, "/Type /XRef /W [1 2 1] /Size 5 /Filter [/FlateDecode /FlateDecode]", deflate(deflate(bomb_data)));
             return w.build();
         }()},
        {"predictor rows", with_internal_stream("/Filter /FlateDecode /DecodeParms << /Predictor 12 /Columns 4294967295 >>",
                                                deflate("x"))},
    };
    for (const Case& c : cases) {
        LoadBudget budget;
        auto failure = check_internal_streams(c.file, ceiling, budget);
        ASSERT_TRUE(failure) << c.what;
        EXPECT_EQ(failure->kind, LoadCheckFailure::Kind::StreamCeiling) << c.what;
        EXPECT_LE(budget.decoded, 2 * ceiling + 65536) << c.what;

        LoadOptions options;
        options.max_decoded_stream_size = ceiling;
        auto loaded = Document::load(c.file, options);
        ASSERT_FALSE(loaded.ok()) << c.what;
        EXPECT_EQ(loaded.error().kind, ReaderErrorKind::DecompressionMemoryLimit) << c.what;
    }
    // A filter the reader does not apply while loading cannot be a bomb for it.
    LoadBudget budget;
    EXPECT_FALSE(check_internal_streams(with_internal_stream("/Filter [/FlateDecode /JBIG2Decode]", deflate(bomb_data)),
                                        ceiling, budget));
}

TEST(InternalStreams, TheRunsTotalIsSharedByEveryAttempt) {
    // Each stream stays under the ceiling; together, and over two load attempts, they pass the total.
    const std::string file = with_internal_stream("/Filter /FlateDecode", deflate(std::string(40000, ' ')));
    LoadBudget budget;
    budget.max_decoded_total = 100000;
    EXPECT_FALSE(check_internal_streams(file, 65536, budget));
    EXPECT_FALSE(check_internal_streams(file, 65536, budget));
    auto third = check_internal_streams(file, 65536, budget);
    ASSERT_TRUE(third);
    EXPECT_EQ(third->kind, LoadCheckFailure::Kind::TotalCeiling);
}

TEST(InternalStreams, HeadersInsideOtherStreamDataAreDataUnlessTheTableNamesThem) {
    // A fake object-stream header with a bomb, written inside an image's data.
    const std::string fake = "\n9 0 obj <</Type/ObjStm/Filter/FlateDecode>> stream\n" + deflate(std::string(1 << 20, ' '));
    PdfWriter w;
    w.minimal_document();
    w.stream(4, "/Type /XObject /Subtype /Image", fake);
    LoadBudget budget;
    EXPECT_FALSE(check_internal_streams(w.build(), 65536, budget));
    EXPECT_EQ(budget.decoded, 0u);
    // Named by the cross-reference table, it is an object the reader reads.
    PdfWriter named;
    named.minimal_document();
    named.stream(4, "/Type /XObject /Subtype /Image", fake);
    named.object(9, "null");
    const std::string bytes = named.build();
    const std::size_t at = bytes.find("\n9 0 obj <<") + 1;
    const std::size_t listed = bytes.find("endobj\n9 0 obj") + 7;
    named.misplace(9, static_cast<long>(at) - static_cast<long>(listed));
    auto failure = check_internal_streams(named.build(), 65536, budget);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->kind, LoadCheckFailure::Kind::StreamCeiling);
}

TEST(InternalStreams, ACrossReferenceStreamAnywhereMakesEveryHeaderCount) {
    // Headers inside another stream's data are data only without cross-reference streams; the
    // check learns whether there are any as it goes, so one late in the file must still count.
    const std::string hidden = "\n9 0 obj <</Type/ObjStm/Filter/FlateDecode>> stream\n" + deflate(std::string(1 << 20, ' '));
    const std::string open_bomb = deflate(std::string(1 << 20, 'x'));
    const auto build = [&](bool xref_stream, bool open_bomb_too) {
        PdfWriter w;
        w.minimal_document();
        w.stream(4, "/Type /XObject /Subtype /Image", hidden);
        if (open_bomb_too) w.stream(5, "/Type /ObjStm /N 1 /First 4 /Filter /FlateDecode", open_bomb);
        if (xref_stream) w.stream(6, "/Type /XRef /W [1 1 1]", std::string(3, '\0'));
        return w.build();
    };
    LoadBudget budget;
    EXPECT_FALSE(check_internal_streams(build(false, false), 65536, budget));
    EXPECT_EQ(budget.decoded, 0u);

    auto hidden_counts = check_internal_streams(build(true, false), 65536, budget);
    ASSERT_TRUE(hidden_counts);
    EXPECT_EQ(hidden_counts->kind, LoadCheckFailure::Kind::StreamCeiling);

    // The stream in plain sight fails first when the hidden one is data; with a cross-reference
    // stream after both, the hidden one, earlier in the file, is the one reported.
    const std::string without = build(false, true), with = build(true, true);
    LoadBudget fresh;
    auto plain = check_internal_streams(without, 65536, fresh);
    ASSERT_TRUE(plain);
    const std::string at_hidden = std::to_string(with.find("9 0 obj"));
    EXPECT_EQ(plain->message.find("offset " + std::to_string(without.find("9 0 obj"))), std::string::npos);
    auto every = check_internal_streams(with, 65536, fresh);
    ASSERT_TRUE(every);
    EXPECT_NE(every->message.find("offset " + at_hidden + " "), std::string::npos) << every->message;
}

TEST(InternalStreams, ObjectStreamValuesCountAgainstTheBudget) {
    std::string zeros = "10 0\n[";
    for (int i = 0; i < 5000; ++i) zeros += "0 ";
    zeros += "]";
    const std::string file = with_internal_stream("/Filter /FlateDecode", deflate(zeros));
    LoadBudget budget;
    budget.max_values = 6000;
    budget.base_values = 500;
    EXPECT_FALSE(check_internal_streams(file, 1 << 20, budget));
    EXPECT_EQ(budget.values, 500u + 5001u);
    budget.base_values = 1500;
    auto failure = check_internal_streams(file, 1 << 20, budget);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->kind, LoadCheckFailure::Kind::TooManyValues);
    EXPECT_TRUE(budget.values_exceeded);
}

TEST(LazyObjects, ConvertedOnceWhenFirstAskedForAndCounted) {
    PdfWriter w;
    w.minimal_document();
    w.object(4, "[0 0 0 1 2 [3 4] << /A 5 /B [6] >> true]");
    auto loaded = Document::load(w.build(), LoadOptions{});
    ASSERT_TRUE(loaded.ok());
    const Document& doc = *loaded.value();
    // Four objects; the array holds 8 elements, its inner array 2, the dictionary 2, its array 1;
    // the catalog 2 entries, the page tree 3 plus 1 kid, the page 3 plus 4 box numbers.
    EXPECT_EQ(doc.direct_object_count(1000), 4u + 8 + 2 + 2 + 1 + 2 + 3 + 1 + 3 + 4);
    const std::uint64_t stopped = doc.direct_object_count(5);  // stops once past the bound
    EXPECT_GT(stopped, 5u);
    EXPECT_LT(stopped, 20u);
    const Object* first = doc.object(PdfObjectId{4, 0});
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, doc.object(PdfObjectId{4, 0}));
    EXPECT_EQ(doc.object_ptr(PdfObjectId{4, 0}).get(), first);
    const Array& items = *first->as_array();
    EXPECT_EQ(items[0].get(), items[1].get());  // small integers are shared
    EXPECT_EQ(items[4]->as_integer(), 2);
    EXPECT_EQ(doc.direct_object_count(1000), 4u + 8 + 2 + 2 + 1 + 2 + 3 + 1 + 3 + 4);  // same count converted
    EXPECT_FALSE(doc.unreadable(PdfObjectId{4, 0}));
}

}  // namespace
}  // namespace vantle::pdf
