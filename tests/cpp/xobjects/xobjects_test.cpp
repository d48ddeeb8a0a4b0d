/*
 * Tests JPEG 2000 parsing and the XObject checks of validation, in two halves. The first half
 * builds JPEG 2000 data by hand: big-endian writers, box writers with normal and extended lengths,
 * a SIZ codestream, and image-header and colour boxes wrapped into a JP2 file. It feeds that data
 * to jpeg2000_facts and judge. The second half places an XObject as object 5 of a one-page PDF and
 * validates it under PDF/A-1b and PDF/A-2b, keeping only failures of the XObject and JPEG 2000
 * rules. It also checks the ids and object numbers in failures, the parse errors from filters
 * before JPXDecode that cannot be undone, and the decoded-size ceiling.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "common/pdf_writer.hpp"
#include "common/validate.hpp"
#include "vantle/vantle.hpp"
#include "vantle/xobjects/jpeg2000.hpp"

namespace {

using vantle::SafetyLimits;
using vantle::ValidationProfile;
using vantle::test::flate;
using vantle::test::PdfWriter;
using vantle::test::validate_bytes;
using vantle::test::local_rule_id;
namespace xo = vantle::xobjects;

// ---------------------------------------------------------------------------------------------
// JPEG 2000 bytes, built by hand

std::string be16(unsigned v) { return {static_cast<char>(v >> 8), static_cast<char>(v & 0xFF)}; }
// Joins two 16-bit halves, high half first, so be32(20) gives the bytes 00 00 00 14.
std::string be32(unsigned v) { return be16(v >> 16) + be16(v & 0xFFFF); }

// The length counts the 8-byte header (4 length bytes and a 4-byte type) as well as the content,
// so type must be exactly four characters; a colr box with 3 content bytes starts with length 11.
std::string box(const std::string& type, const std::string& content) {
    return be32(static_cast<unsigned>(8 + content.size())) + type + content;
}

// The same box with its length in the extended form (a length of 1, then 64 bits).
std::string xlbox(const std::string& type, const std::string& content) {
    // The header grows to 16 bytes here, so the 64-bit length is 16 plus the content, written as a
    // zero high word and the sum as the low word.
    return be32(1) + type + be32(0) + be32(static_cast<unsigned>(16 + content.size())) + content;
}

// SOC and a SIZ segment with one component per depth (Ssiz = depth - 1). YTOsiz is non-zero so
// that a reader looking for Csiz in the wrong place finds something else.
std::string codestream(const std::vector<unsigned>& depths) {
    std::string siz = be16(0);                                           // Rsiz
    // In order: Xsiz 64, Ysiz 48, the two image offsets, XTsiz 64, YTsiz 48, XTOsiz 0, then the
    // non-zero YTOsiz.
    for (unsigned v : {64u, 48u, 0u, 0u, 64u, 48u, 0u, 7u}) siz += be32(v);  // sizes, offsets, YTOsiz = 7
    siz += be16(static_cast<unsigned>(depths.size()));
    // Three bytes per component: Ssiz, then XRsiz and YRsiz of 1.
    for (unsigned d : depths) siz += std::string{static_cast<char>(d - 1), 1, 1};
    // Lsiz counts its own two bytes. For three components siz is 2 + 32 + 2 + 9 = 45 bytes, so
    // Lsiz is 47 and the whole string is 4 + 2 + 45 + 2 = 53 bytes. The trailing FF 90 starts a
    // tile-part, so the SIZ segment does not end the data.
    return "\xFF\x4F\xFF\x51" + be16(static_cast<unsigned>(siz.size() + 2)) + siz + "\xFF\x90";
}

std::string ihdr(unsigned channels, unsigned depth) {
    // Fields: height 48, width 64, channel count, stored depth minus one, then three fixed bytes.
    return box("ihdr", be32(48) + be32(64) + be16(channels) + std::string{static_cast<char>(depth - 1), 7, 0, 0});
}

std::string colr(unsigned method, unsigned approx, unsigned space = 16) {
    // Method, a zero precedence byte and APPROX; only method 1 carries the 4-byte enumerated
    // space, so other methods give a 3-byte box.
    std::string c{static_cast<char>(method), 0, static_cast<char>(approx)};
    if (method == 1) c += be32(space);
    return box("colr", c);
}

// Upper-case hex digits, two per byte, closed by the ">" end marker that ASCIIHexDecode reads; the
// byte 0A becomes "0A>".
std::string hex(const std::string& bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char ch : bytes) {
        out += kDigits[ch >> 4];
        out += kDigits[ch & 15];
    }
    return out + ">";
}

std::string jp2(const std::string& header_boxes, const std::string& stream) {
    // Signature box, file-type box with brand, version 0 and one compatible brand, then the jp2h
    // header superbox and the jp2c codestream, in the order a JP2 file lays them out.
    return box("jP  ", "\r\n\x87\n") + box("ftyp", "jp2 " + be32(0) + "jp2 ") + box("jp2h", header_boxes) +
           box("jp2c", stream);
}

TEST(Jpeg2000, CodestreamHeader) {
    struct Case {
        const char* name;
        std::string bytes;
        std::optional<std::uint32_t> channels;
        std::vector<std::uint32_t> depths;
    };
    const std::string three = codestream({8, 8, 8});
    // three.substr(0, 48) keeps the 6 bytes of marker and length and 42 of the 45 SIZ bytes, so
    // the third component is gone. be16(20) declares a segment of 20 bytes, and 18 zero bytes
    // follow, far below the 38 bytes SIZ needs before its first component. In each broken case the
    // reader reports no channel count and no depths.
    const Case cases[] = {
        {"channel count is Csiz, not YTOsiz", three, 3, {8, 8, 8}},
        {"one grey component", codestream({12}), 1, {12}},
        {"depths as stored", codestream({8, 8, 16}), 3, {8, 8, 16}},
        {"segment cut short before the last component", three.substr(0, 48), std::nullopt, {}},
        {"segment shorter than its fixed part", std::string("\xFF\x4F\xFF\x51", 4) + be16(20) + std::string(18, '\0'),
         std::nullopt, {}},
        {"no SIZ marker", std::string("\xFF\x4F\xFF\x52", 4) + std::string(60, '\0'), std::nullopt, {}},
    };
    for (const Case& c : cases) {
        // Facts only: the channel count and depths come straight from the bytes, with no judging
        // yet.
        const xo::Jpeg2000Facts facts = xo::jpeg2000_facts(c.bytes);
        EXPECT_EQ(facts.channels, c.channels) << c.name;
        EXPECT_EQ(facts.bit_depths, c.depths) << c.name;
    }
}

TEST(Jpeg2000, Jp2BoxesAndTheirVerdicts) {
    struct Case {
        const char* name;
        std::string bytes;
        std::optional<std::uint32_t> bad_channels;
        bool bad_specs, bad_method, cie_jab, bad_depth;
    };
    const std::string rgb = codestream({8, 8, 8});
    // From these cases, two colour specs with the same APPROX are flagged while one spec, or two
    // with APPROX 1 and 0, pass. When several method-1 specs appear, the last one's enumerated
    // space is what cie_jab follows. A depth of 40 is flagged like depths that disagree. In the
    // malformed length cases no header is read at all, so no verdict fires.
    const Case cases[] = {
        {"plain RGB", jp2(ihdr(3, 8) + colr(1, 0), rgb), std::nullopt, false, false, false, false},
        {"two channels", jp2(ihdr(2, 8) + colr(1, 0), codestream({8, 8})), 2, false, false, false, false},
        {"APPROX 1 and 0", jp2(ihdr(3, 8) + colr(1, 1) + colr(2, 0), rgb), std::nullopt, false, false, false, false},
        {"APPROX 0 twice", jp2(ihdr(3, 8) + colr(1, 0) + colr(2, 0), rgb), std::nullopt, true, false, false, false},
        {"APPROX 1 twice", jp2(ihdr(3, 8) + colr(1, 1) + colr(2, 1), rgb), std::nullopt, true, false, false, false},
        {"one spec with APPROX 0", jp2(ihdr(3, 8) + colr(2, 0), rgb), std::nullopt, false, false, false, false},
        {"method 4", jp2(ihdr(3, 8) + colr(4, 0), rgb), std::nullopt, false, true, false, false},
        {"CIEJab", jp2(ihdr(3, 8) + colr(1, 0, 19), rgb), std::nullopt, false, false, true, false},
        {"last enumerated space decides", jp2(ihdr(3, 8) + colr(1, 1, 19) + colr(1, 0, 16), rgb), std::nullopt,
         false, false, false, false},
        // The codestream inside jp2c is read: its components disagree with each other.
        {"codestream depths differ", jp2(ihdr(3, 8) + colr(1, 0), codestream({8, 8, 16})), std::nullopt, false,
         false, false, true},
        {"header depth above 38", jp2(ihdr(3, 40) + colr(1, 0), codestream({40, 40, 40})), std::nullopt, false,
         false, false, true},
        // A length of 0 runs the box to the end of the data; a length of 1 gives a 64-bit length.
        {"to-end length", box("jP  ", "\r\n\x87\n") + be32(0) + "jp2h" + ihdr(2, 8), 2, false, false, false, false},
        {"extended length", box("jP  ", "\r\n\x87\n") + xlbox("jp2h", ihdr(2, 8) + colr(1, 0)) + box("jp2c", rgb), 2,
         false, false, false, false},
        {"extended length inside the header", jp2(xlbox("ihdr", ihdr(2, 8).substr(8)) + colr(1, 0), rgb), 2, false,
         false, false, false},
        {"extended length past the data", be32(1) + "jp2h" + be32(0) + be32(4000) + ihdr(2, 8), std::nullopt, false,
         false, false, false},
        {"extended length above 32 bits", be32(1) + "jp2h" + be32(1) + be32(24) + ihdr(2, 8), std::nullopt, false,
         false, false, false},
        {"extended length shorter than its header", be32(1) + "jp2h" + be32(0) + be32(12) + ihdr(2, 8), std::nullopt,
         false, false, false, false},
        {"extended length cut short", be32(1) + "jp2h" + be32(0), std::nullopt, false, false, false, false},
        {"box running past the data", be32(400) + "jp2h" + ihdr(2, 8), std::nullopt, false, false, false, false},
    };
    for (const Case& c : cases) {
        // judge works on facts alone, so every verdict here follows from what jpeg2000_facts read.
        const xo::Jpeg2000Verdict v = xo::judge(xo::jpeg2000_facts(c.bytes));
        EXPECT_EQ(v.bad_channels, c.bad_channels) << c.name;
        EXPECT_EQ(v.bad_color_specs, c.bad_specs) << c.name;
        EXPECT_EQ(v.bad_color_method, c.bad_method) << c.name;
        EXPECT_EQ(v.cie_jab, c.cie_jab) << c.name;
        EXPECT_EQ(v.bad_bit_depth, c.bad_depth) << c.name;
    }
}

TEST(Jpeg2000, ImageHeaderGivesTheChannelCount) {
    // A palette image: one component in the codestream, three channels in the header.
    const xo::Jpeg2000Facts facts = xo::jpeg2000_facts(jp2(ihdr(3, 8) + colr(1, 0), codestream({8})));
    // The single colr box gives a method list of {1} and its enumerated space.
    EXPECT_EQ(facts.channels, 3u);
    EXPECT_EQ(facts.color_methods, std::vector<std::uint8_t>{1});
    EXPECT_EQ(facts.enumerated_space, 16u);
}

TEST(Jpeg2000, NestedHeaderBoxesAreWalkedOneLevelDeep) {
    // 200000 jp2h boxes, each inside the previous, with an image header at the bottom: a walk that
    // followed them would recurse 200000 levels deep.
    constexpr std::size_t kLevels = 200000;
    const std::string inner = ihdr(2, 8);
    std::string bytes;
    bytes.reserve(kLevels * 8 + inner.size());
    // Each length is (kLevels - i) * 8 + inner.size(), so every box exactly encloses all the boxes
    // after it; the outermost spans the whole buffer.
    for (std::size_t i = 0; i < kLevels; ++i)
        bytes += be32(static_cast<unsigned>((kLevels - i) * 8 + inner.size())) + "jp2h";
    bytes += inner;
    const xo::Jpeg2000Facts facts = xo::jpeg2000_facts(bytes);
    // Only the children of a top-level jp2h are read, so the image header at the bottom is never
    // reached, and no channel count or depth comes back.
    EXPECT_FALSE(facts.channels);
    EXPECT_TRUE(facts.bit_depths.empty());

    // A jp2c box holds a codestream, not boxes: box-shaped bytes inside it give nothing.
    const xo::Jpeg2000Facts in_codestream = xo::jpeg2000_facts(box("jp2c", ihdr(2, 8)));
    // Box-shaped bytes inside jp2c are treated as codestream, so the nested ihdr yields nothing.
    EXPECT_FALSE(in_codestream.channels);
}

// ---------------------------------------------------------------------------------------------
// XObjects as the content walk reaches them

constexpr const char* kImage = "/Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray ";
constexpr const char* kForm = "/Type /XObject /Subtype /Form /BBox [0 0 1 1] ";

// One page (3) drawing /X (object 5) with `content`; `annots` goes into the page dictionary.
PdfWriter page_drawing(const std::string& xobject_dict, const std::string& data, const std::string& content,
                       const std::string& page_extra = "") {
    // Objects 1 to 3 form the catalog, page tree and page; object 4 is the content stream; object
    // 5 is the XObject the page names /X. page_extra is spliced into the page dictionary, which is
    // how an annotation is attached.
    PdfWriter w;
    w.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    w.object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    w.object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] /Contents 4 0 R "
                "/Resources << /XObject << /X 5 0 R >> >> " + page_extra + " >>");
    w.stream(4, "", content);
    w.stream(5, xobject_dict, data);
    return w;
}

bool family_rule(std::string_view local) {
    for (std::string_view id : {"XOBJECT-OPI-001", "FORM-POSTSCRIPT-001", "IMAGE-ALTERNATES-001",
                                "IMAGE-INTERPOLATE-001", "IMAGE-BPC-001", "IMAGE-MASK-BPC-001", "FORM-REFERENCE-001",
                                "XOBJECT-POSTSCRIPT-001"})
        if (local == id) return true;
    // rfind at position 0 is a prefix test: any id starting with JPEG2000- belongs to the family,
    // beside the eight exact ids.
    return local.rfind("JPEG2000-", 0) == 0;
}

// The family's failures of a report, as "RULE: message" with the profile prefix taken off.
std::vector<std::string> family_failures(const std::string& bytes, ValidationProfile profile) {
    auto report = validate_bytes(bytes, profile);
    // A failed run is recorded here and an empty list is returned, so the caller's comparison
    // fails as well unless it expected no failures.
    EXPECT_TRUE(report.ok()) << (report.ok() ? "" : report.error().to_string());
    std::vector<std::string> out;
    if (!report.ok()) return out;
    for (const auto& f : report.value().failures) {
        // local_rule_id drops the profile prefix, so one expectation serves both PDF/A profiles.
        const std::string local = local_rule_id(f.rule_id);
        if (family_rule(local)) out.push_back(local + ": " + f.message);
    }
    return out;
}

// One XObject scenario: the dictionary and data of object 5, the page content, extra raw objects,
// and the expected failures under PDF/A-1b and PDF/A-2b, in report order.
struct XObjectCase {
    const char* name;
    std::string dict;
    std::string data;
    std::string content;
    std::vector<std::pair<std::uint32_t, std::string>> extra;  // further objects
    std::vector<std::string> pdfa1;
    std::vector<std::string> pdfa2;
    std::string page_extra = "";
};

TEST(XObjects, EachWayOfReachingAnObject) {
    const std::string draw = "q /X Do Q";
    const std::string bpc16 = "IMAGE-BPC-001: image dictionary has /BitsPerComponent 16";
    const std::string bpc3 = "IMAGE-BPC-001: image dictionary has /BitsPerComponent 3";
    const std::string mask2 = "IMAGE-MASK-BPC-001: image mask dictionary has /BitsPerComponent 2";
    const std::string form_opi = "Form dictionary contains /OPI";
    const std::string form_ps = "FORM-POSTSCRIPT-001: Form dictionary contains /PS or /Subtype2 /PS";
    const std::string image = kImage;
    const std::string form = kForm;
    const std::string appearance = "/Annots [<< /Type /Annot /Subtype /Square /Rect [0 0 1 1] /AP << /N 5 0 R >> >>]";
    // From these cases, 16 bits fails only under PDF/A-1b, while 3 bits fails under both profiles.
    // A 2-bit stencil mask passes when painted but fails when used as another image's /Mask.
    // /Interpolate 0 is not the boolean false, so it fails. /OPI on a form is reported under a
    // different id in each profile with the same message. An image that is never drawn is never
    // checked, and an image reached only as an appearance gets the form checks.
    const std::vector<XObjectCase> cases = {
        {"8 bits", image + "/BitsPerComponent 8", "0", draw, {}, {}, {}},
        {"16 bits", image + "/BitsPerComponent 16", "00", draw, {}, {bpc16}, {}},
        {"3 bits", image + "/BitsPerComponent 3", "0", draw, {}, {bpc3}, {bpc3}},
        {"stencil mask with 2 bits, painted", image + "/ImageMask true /BitsPerComponent 2", "0", draw, {}, {}, {}},
        {"stencil mask with 2 bits as another image's /Mask", image + "/BitsPerComponent 8 /Mask 6 0 R", "0", draw,
         {{6, "<< " + image + "/ImageMask true /BitsPerComponent 2 /Length 1 >>\nstream\n0\nendstream"}},
         {mask2},
         {mask2}},
        {"/Interpolate false", image + "/BitsPerComponent 8 /Interpolate false", "0", draw, {}, {}, {}},
        {"/Interpolate 0", image + "/BitsPerComponent 8 /Interpolate 0", "0", draw, {},
         {"IMAGE-INTERPOLATE-001: image dictionary /Interpolate is not false"},
         {"IMAGE-INTERPOLATE-001: image dictionary /Interpolate is not false"}},
        {"/OPI on an image", image + "/BitsPerComponent 8 /OPI << /2.0 << /Type /OPI >> >>", "0", draw, {},
         {"XOBJECT-OPI-001: image dictionary contains /OPI"},
         {"XOBJECT-OPI-001: image dictionary contains /OPI"}},
        {"/Alternates with a 3-bit alternate", image + "/BitsPerComponent 8 /Alternates [<< /Image 6 0 R >>]", "0",
         draw,
         {{6, "<< " + image + "/BitsPerComponent 3 /Length 1 >>\nstream\n0\nendstream"}},
         {"IMAGE-ALTERNATES-001: image dictionary contains /Alternates", bpc3},
         {"IMAGE-ALTERNATES-001: image dictionary contains /Alternates", bpc3}},
        {"/OPI on a form", form + "/OPI << /1.3 << >> >>", "", draw, {},
         {"XOBJECT-OPI-001: " + form_opi},
         {"FORM-POSTSCRIPT-001: " + form_opi}},
        {"/PS stream on a form", form + "/PS 6 0 R", "", draw,
         {{6, "<< /Length 0 >>\nstream\n\nendstream"}}, {form_ps}, {form_ps}},
        {"/Subtype2 /PS on a form", form + "/Subtype2 /PS", "", draw, {}, {form_ps}, {form_ps}},
        {"/Ref on a form", form + "/Ref << /F (other.pdf) /Page 0 >>", "", draw, {},
         {"FORM-REFERENCE-001: Form dictionary contains /Ref"},
         {"FORM-REFERENCE-001: Form dictionary contains /Ref"}},
        {"PostScript XObject", "/Type /XObject /Subtype /PS", "0 0 moveto", draw, {},
         {"XOBJECT-POSTSCRIPT-001: XObject has /Subtype /PS"},
         {"XOBJECT-POSTSCRIPT-001: XObject has /Subtype /PS"}},
        {"defined but never drawn", image + "/BitsPerComponent 3 /OPI << >>", "0", "", {}, {}, {}},
        // An appearance gets the form checks whatever it is, and no image check.
        {"image reached only as an appearance", image + "/BitsPerComponent 3 /OPI << >>", "0", "", {},
         {"XOBJECT-OPI-001: " + form_opi},
         {"FORM-POSTSCRIPT-001: " + form_opi},
         appearance},
    };
    for (const XObjectCase& c : cases) {
        PdfWriter w = page_drawing(c.dict, c.data, c.content, c.page_extra);
        // Extra objects are raw bodies, complete with their own stream keyword and /Length, added
        // after the five base objects.
        for (const auto& [number, body] : c.extra) w.object(number, body);
        const std::string bytes = w.build();
        EXPECT_EQ(family_failures(bytes, ValidationProfile::PdfA1b), c.pdfa1) << c.name;
        EXPECT_EQ(family_failures(bytes, ValidationProfile::PdfA2b), c.pdfa2) << c.name;
    }
}

TEST(XObjects, FailuresNameTheObjectAndPdfUaSeesReferences) {
    const std::string bytes = page_drawing(std::string(kForm) + "/Ref << /F (other.pdf) /Page 0 >>", "", "/X Do").build();
    for (ValidationProfile p : {ValidationProfile::PdfA2b, ValidationProfile::PdfUa1}) {
        auto report = validate_bytes(bytes, p);
        ASSERT_TRUE(report.ok());
        const auto& failures = report.value().failures;
        // The match is on the 18-character suffix, and the length above 18 requires some prefix
        // before it, so the profile part can differ between runs.
        auto it = std::find_if(failures.begin(), failures.end(), [](const auto& f) {
            return f.rule_id.size() > 18 && f.rule_id.substr(f.rule_id.size() - 18) == "FORM-REFERENCE-001";
        });
        ASSERT_NE(it, failures.end());
        EXPECT_EQ(it->rule_id, p == ValidationProfile::PdfUa1 ? "PDFUA1-FORM-REFERENCE-001" : "PDFA2B-FORM-REFERENCE-001");
        // The failure names the form, object 5 generation 0, not the page that draws it.
        EXPECT_EQ(it->object_id, (vantle::PdfObjectId{5, 0}));
    }
}

TEST(XObjects, Jpeg2000Images) {
    const std::string jpx = std::string(kImage) + "/Filter /JPXDecode";
    const std::string two_channels = jp2(ihdr(2, 8) + colr(1, 0), codestream({8, 8}));
    const std::string channels = "JPEG2000-CHANNELS-001: has 2 colour channels";
    const std::string draw = "/X Do";
    // PDF/A-1b expects no family failure in any case here, so JPEG 2000 rules are judged only
    // under PDF/A-2b. Only the SMask use reads the data behind object 6; the Mask use does not.
    const std::vector<XObjectCase> cases = {
        {"JP2 file, stored as is", jpx, two_channels, draw, {}, {}, {channels}},
        {"bare codestream", jpx, codestream({8, 8, 16}), draw, {}, {},
         {"JPEG2000-BIT-DEPTH-001: has an invalid or inconsistent bit depth"}},
        {"valid RGB", jpx, jp2(ihdr(3, 8) + colr(1, 0), codestream({8, 8, 8})), draw, {}, {}, {}},
        // The filters before JPXDecode are undone; the reader is never asked to decode JPXDecode.
        {"Flate before JPXDecode", std::string(kImage) + "/Filter [/FlateDecode /JPXDecode]", flate(two_channels),
         draw, {}, {}, {channels}},
        {"ASCIIHex before JPXDecode", std::string(kImage) + "/Filter [/AHx /JPXDecode] /DecodeParms [null null]",
         hex(two_channels),
         draw, {}, {}, {channels}},
        // The reader's decryption has undone a Crypt filter already; data cut short is decoded
        // as far as it goes, as the reader decodes it.
        {"Crypt before JPXDecode", std::string(kImage) + "/Filter [/Crypt /JPXDecode]", two_channels, draw, {}, {},
         {channels}},
        {"Flate cut short before JPXDecode", std::string(kImage) + "/Filter [/FlateDecode /JPXDecode]",
         flate(two_channels).substr(0, flate(two_channels).size() - 4), draw, {}, {}, {channels}},
        {"3-bit JPEG 2000 image", jpx + " /BitsPerComponent 3", jp2(ihdr(3, 8), codestream({8, 8, 8})), draw, {},
         {"IMAGE-BPC-001: image dictionary has /BitsPerComponent 3"},
         {"IMAGE-BPC-001: image dictionary has /BitsPerComponent 3"}},
        // Only drawing as an image reads the JPEG 2000 data; a mask use does not.
        {"JPEG 2000 only as a /Mask", std::string(kImage) + "/BitsPerComponent 8 /Mask 6 0 R", "0", draw,
         {{6, "<< " + jpx + " /Length " + std::to_string(two_channels.size()) + " >>\nstream\n" + two_channels +
                  "\nendstream"}},
         {},
         {}},
        {"JPEG 2000 as a /SMask", std::string(kImage) + "/BitsPerComponent 8 /SMask 6 0 R", "0", draw,
         {{6, "<< " + jpx + " /Length " + std::to_string(two_channels.size()) + " >>\nstream\n" + two_channels +
                  "\nendstream"}},
         {},
         {channels}},
    };
    // Same build as the earlier table, without page_extra, so every case is drawn from page
    // content.
    for (const XObjectCase& c : cases) {
        PdfWriter w = page_drawing(c.dict, c.data, c.content);
        for (const auto& [number, body] : c.extra) w.object(number, body);
        const std::string bytes = w.build();
        EXPECT_EQ(family_failures(bytes, ValidationProfile::PdfA1b), c.pdfa1) << c.name;
        EXPECT_EQ(family_failures(bytes, ValidationProfile::PdfA2b), c.pdfa2) << c.name;
    }
}

// JPEG 2000 data behind a filter that cannot be decoded cannot be judged: the run ends with the
// parse error the reader's own decoding failures give, never with a report that passes the image.
TEST(XObjects, Jpeg2000BehindAFilterThatCannotBeDecodedEndsTheRun) {
    // A valid two-channel file, so each failure comes from the filter chain alone.
    const std::string two_channels = jp2(ihdr(2, 8) + colr(1, 0), codestream({8, 8}));
    const struct {
        const char* name;
        std::string filters;
        std::string data;
        std::string says;
    } cases[] = {
        {"a filter the reader does not decode", "/Filter [/DCTDecode /JPXDecode]", two_channels,
         "the filter /DCTDecode before /JPXDecode cannot be decoded"},
        {"data that is not Flate", "/Filter [/FlateDecode /JPXDecode]", "not flate data",
         "the filters before /JPXDecode meet corrupt data"},
        {"a byte outside the hexadecimal alphabet", "/Filter [/AHx /JPXDecode]", "4G" + hex(two_channels),
         "the filters before /JPXDecode meet corrupt data"},
        {"a predictor that cannot be undone",
         "/Filter [/FlateDecode /JPXDecode] /DecodeParms [<< /Predictor 5 >> null]", flate(two_channels),
         "a predictor before /JPXDecode cannot be undone"},
        {"a filter that is not a name", "/Filter [1 /JPXDecode]", two_channels,
         "a filter before /JPXDecode is not a name"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The JPEG 2000 data is read only when the page draws /X, so the content must be "/X Do"
        // for the error to occur.
        auto report = validate_bytes(page_drawing(std::string(kImage) + c.filters, c.data, "/X Do").build(),
                                     ValidationProfile::PdfA2b);
        ASSERT_FALSE(report.ok());
        EXPECT_EQ(report.error().pdf.kind, vantle::PdfErrorKind::Parse);
        // The message names the image as object 5 generation 0, followed by the stage that failed.
        EXPECT_EQ(report.error().pdf.reader.message, "JPEG 2000 image 5 0: " + c.says);
    }
}

TEST(XObjects, Jpeg2000BytesStayUnderTheCeiling) {
    // A 4000-byte xml box makes the file far larger than the 1024-byte ceiling set below.
    const std::string big = jp2(ihdr(3, 8) + colr(1, 0) + box("xml ", std::string(4000, ' ')), codestream({8, 8, 8}));
    SafetyLimits limits;
    limits.max_decoded_stream_size = 1024;
    const struct {
        const char* name;
        std::string dict;
        std::string data;
    } cases[] = {
        {"stored", std::string(kImage) + "/Filter /JPXDecode", big},
        {"after Flate", std::string(kImage) + "/Filter [/FlateDecode /JPXDecode]", flate(big)},
    };
    for (const auto& c : cases) {
        // The stored case has no filter to undo before JPXDecode, yet it ends with the same limit
        // error as the Flate case, so the raw bytes are held to the ceiling too.
        auto report = validate_bytes(page_drawing(c.dict, c.data, "/X Do").build(), ValidationProfile::PdfA2b, limits);
        ASSERT_FALSE(report.ok()) << c.name;
        EXPECT_EQ(report.error().pdf.kind, vantle::PdfErrorKind::ContentDecodeLimit) << c.name;
    }
}

}  // namespace
