/*
 * Tests the colour checks: ICC header parsing and the PDF/A-1 and PDF/A-2 input-profile rules,
 * ICCBased and DeviceN rows, Separation consistency, colour-space chain depth and output intents.
 * Helpers build synthetic ICC header bytes, zlib-compressed data and a one-page document whose
 * /ColorSpace resources are chosen per case. Most tests write a document with PdfWriter, validate
 * it through report_for under PdfA1b or PdfA2b, and look up findings by rule id with find_failure.
 * A few call validate_pdf_bytes or color::inspect directly, to check that oversized or deep input
 * ends as an error rather than a finding.
 */
#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "common/pdf_writer.hpp"
#include "common/validate.hpp"
#include "vantle/color/inspect.hpp"
#include "vantle/color/rows.hpp"
#include "vantle/vantle.hpp"

namespace {

using vantle::PdfObjectId;
using vantle::SafetyLimits;
using vantle::ValidationProfile;
using vantle::test::PdfWriter;
using vantle::test::find_failure;
using vantle::test::report_for;
namespace pdf = vantle::pdf;
namespace color = vantle::color;

// A header-only profile: its size field and the 'acsp' signature as a real one has them.
std::string icc_profile(const std::string& device_class, const std::string& space, int major, int minor = 0,
                        std::size_t size = 128) {
    // The four size bytes are written big-endian, so a size of 128 gives 00 00 00 80. Each later
    // field is written only when the buffer reaches it.
    std::string p(size, '\0');
    for (std::size_t i = 0; i < 4 && size >= 4; ++i) p[i] = static_cast<char>((size >> (24 - 8 * i)) & 0xFF);
    if (size >= 20) {
        // Major goes in byte 8 and minor in the high nibble of byte 9, so 4 and 2 give 04 20,
        // which is reported as "version 4.2".
        p[8] = static_cast<char>(major);
        p[9] = static_cast<char>(minor << 4);
        // device_class and space must be exactly four characters. replace swaps four bytes for the
        // whole argument, so any other length would shift the later fields and the length.
        p.replace(12, 4, device_class);
        p.replace(16, 4, space);
    }
    // Offset 36 holds the 'acsp' file signature of an ICC header.
    if (size >= 40) p.replace(36, 4, "acsp");
    return p;
}

// Overwrites bytes starting at at without changing the length, for example "xxxx" at 36 to spoil
// the signature. The profile is taken by value, so the caller's string is untouched.
std::string with_bytes(std::string profile, std::size_t at, const std::string& bytes) {
    return profile.replace(at, bytes.size(), bytes);
}

std::string flate(const std::string& data) {
    // compressBound sizes the buffer for any input. compress writes the actual compressed length
    // back into size, and resize trims the rest.
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    std::string out(size, '\0');
    compress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
             static_cast<uLong>(data.size()));
    out.resize(size);
    return out;
}

// One page (3) whose content (4) is `content`, with `color_spaces` as its /ColorSpace resources.
PdfWriter page_with(const std::string& color_spaces, const std::string& content) {
    // Objects 1 to 4 are fixed. Callers add the objects that the colour spaces reference, such as
    // 5, 6 or 7, before calling build.
    PdfWriter w;
    w.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    w.object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    w.object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] /Contents 4 0 R /Resources << /ColorSpace << " +
                    color_spaces + " >> >> >>");
    w.stream(4, "", content);
    return w;
}

TEST(IccHeader, InputProfileConformance) {
    struct Case {
        const char* device_class;
        const char* space;
        int major;
        bool pdfa1, pdfa2;
    };
    // The mntr, prtr, scnr and spac classes at version 2 pass both profiles. Version 4 passes only
    // PDF/A-2, and version 5 passes neither. The link and abst classes and an XYZ data space fail
    // both.
    const Case cases[] = {
        {"mntr", "RGB ", 2, true, true},  {"prtr", "CMYK", 2, true, true}, {"scnr", "GRAY", 2, true, true},
        {"spac", "Lab ", 2, true, true},  {"mntr", "RGB ", 4, false, true}, {"mntr", "RGB ", 5, false, false},
        {"link", "RGB ", 2, false, false}, {"abst", "RGB ", 2, false, false}, {"mntr", "XYZ ", 2, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.device_class) + "/" + c.space + "/" + std::to_string(c.major));
        const auto h = vantle::color::parse_icc_header(icc_profile(c.device_class, c.space, c.major));
        ASSERT_TRUE(h);
        EXPECT_EQ(color::conforms_to_pdfa_1_input_profile(*h), c.pdfa1);
        EXPECT_EQ(color::conforms_to_pdfa_2_input_profile(*h), c.pdfa2);
    }
}

TEST(IccBased, ProfileRowsByProfileAndComponents) {
    struct Case {
        const char* name;
        std::string profile;
        int n;
        const char* a1_icc;        // expected message of ICCBASED-001 under PDF/A-1b, or null
        bool a2_icc;               // ICCBASED-001 under PDF/A-2b
        const char* components;    // expected message of ICCBASED-COMPONENTS-001, or null
    };
    // Bytes that only look like a header fail under both profiles, while version 4 fails only
    // under PDF/A-1. Ten bytes raise only the components row under PDF/A-2. Seven padding bytes
    // past the declared 128 give no finding: only a declared size beyond the data or below the
    // header counts.
    const Case cases[] = {
        {"version 2 RGB", icc_profile("mntr", "RGB ", 2), 3, nullptr, false, nullptr},
        {"version 4 RGB", icc_profile("mntr", "RGB ", 4, 2), 3,
         "ICCBased profile has class \"mntr\", colour space \"RGB \", and version 4.2", false, nullptr},
        {"Lab with /N 3", icc_profile("spac", "Lab ", 2), 3, nullptr, false, nullptr},
        {"CMYK with /N 3", icc_profile("prtr", "CMYK", 2), 3, nullptr, false,
         "ICCBased profile has /N Some(3) and data colour space \"CMYK\""},
        {"ten bytes", std::string(10, 'x'), 3,
         "ICCBased profile is shorter than the 20-byte header prefix required by this check", false,
         "ICCBased profile is too short to determine its data colour space"},
        // Header fields that read well in bytes that are no ICC profile.
        {"header prefix only", icc_profile("mntr", "RGB ", 2).substr(0, 20), 3,
         "ICCBased profile is 20 bytes long, shorter than the 128-byte profile header", true, nullptr},
        {"no signature", with_bytes(icc_profile("mntr", "RGB ", 2), 36, "xxxx"), 3,
         "ICCBased profile lacks the 'acsp' profile file signature", true, nullptr},
        {"size beyond the data", with_bytes(icc_profile("mntr", "RGB ", 2), 0, "\xFF\xFF\xFF\xFF"), 3,
         "ICCBased profile declares a size of 4294967295 bytes but holds 128", true, nullptr},
        {"size below the header", with_bytes(icc_profile("mntr", "RGB ", 2), 0, std::string("\0\0\0\x10", 4)), 3,
         "ICCBased profile declares a size of 16 bytes but holds 128", true, nullptr},
        {"padding after the profile", icc_profile("mntr", "RGB ", 2) + std::string(7, '\n'), 3, nullptr, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The content selects /CS0 and fills with it, so the ICCBased space is in use and its
        // profile is examined.
        PdfWriter w = page_with("/CS0 [/ICCBased 5 0 R]", "/CS0 cs 0 0 0 sc 0 0 1 1 re f");
        // The profile stream is object 5, with /N in its dictionary; the PDF/A-1 finding is
        // expected on that object.
        w.stream(5, "/N " + std::to_string(c.n), c.profile);
        const std::string bytes = w.build();
        const auto a1 = report_for(bytes, ValidationProfile::PdfA1b);
        const auto* icc = find_failure(a1, "PDFA1B-ICCBASED-001");
        ASSERT_EQ(icc != nullptr, c.a1_icc != nullptr);
        if (icc) {
            EXPECT_EQ(icc->message, c.a1_icc);
            EXPECT_EQ(icc->object_id, (PdfObjectId{5, 0}));
        }
        const auto a2 = report_for(bytes, ValidationProfile::PdfA2b);
        EXPECT_EQ(find_failure(a2, "PDFA2B-ICCBASED-001") != nullptr, c.a2_icc);
        const auto* components = find_failure(a2, "PDFA2B-ICCBASED-COMPONENTS-001");
        ASSERT_EQ(components != nullptr, c.components != nullptr);
        if (components) {
            EXPECT_EQ(components->message, c.components);
        }
    }
}

TEST(IccBased, OneProfileUsedManyTimesIsExaminedOnce) {
    // uses(count) makes count resource names that all reference the one profile stream, and the
    // content selects each of them.
    auto uses = [](int count) {
        std::string spaces, content;
        for (int i = 0; i < count; ++i) {
            spaces += "/CS" + std::to_string(i) + " [/ICCBased 5 0 R] ";
            content += "/CS" + std::to_string(i) + " cs ";
        }
        PdfWriter w = page_with(spaces, content);
        // A version 4 RGB profile declared with /N 4 fails both the ICCBased row and the
        // components row under PDF/A-1b.
        w.stream(5, "/N 4", icc_profile("mntr", "RGB ", 4));
        return report_for(w.build(), ValidationProfile::PdfA1b);
    };
    const auto once = uses(1);
    const auto fifty = uses(50);
    ASSERT_NE(find_failure(fifty, "PDFA1B-ICCBASED-001"), nullptr);
    ASSERT_NE(find_failure(fifty, "PDFA1B-ICCBASED-COMPONENTS-001"), nullptr);
    // Equal failed counts for 1 use and for 50 uses show that findings are kept per profile
    // object, not per use.
    EXPECT_EQ(fifty.checks.failed, once.checks.failed);
    EXPECT_EQ(fifty.rules.failed, once.rules.failed);
}

TEST(DeviceN, ComponentAndColorantRows) {
    // names(n) gives an array of the spot names Spot0 onward. colorants(n) gives an attributes
    // dictionary whose /Colorants lists each of those names as a Separation space.
    auto names = [](int n) {
        std::string s = "[";
        for (int i = 0; i < n; ++i) s += "/Spot" + std::to_string(i) + " ";
        return s + "]";
    };
    auto colorants = [](int n) {
        std::string s = "<< /Colorants << ";
        for (int i = 0; i < n; ++i) s += "/Spot" + std::to_string(i) + " [/Separation /Spot" + std::to_string(i) + " /DeviceCMYK 6 0 R] ";
        return s + ">> >>";
    };
    struct Case {
        const char* name;
        std::string space;
        bool a1_components, a2_components, a2_colorants;
    };
    // Nine colorants fail the PDF/A-1 components row but pass under PDF/A-2, while 33 fail both.
    // Under PDF/A-2 a spot name needs a /Colorants entry; /Cyan and /Black do not.
    const Case cases[] = {
        {"9 colorants", "[/DeviceN " + names(9) + " /DeviceCMYK 6 0 R " + colorants(9) + "]", true, false, false},
        {"33 colorants", "[/DeviceN " + names(33) + " /DeviceCMYK 6 0 R " + colorants(33) + "]", true, true, false},
        {"spot without attributes", "[/DeviceN [/Spot1 /Cyan] /DeviceCMYK 6 0 R]", false, false, true},
        {"spot listed in /Colorants", "[/DeviceN [/Spot0 /Cyan] /DeviceCMYK 6 0 R " + colorants(1) + "]", false, false,
         false},
        {"process colorants only", "[/DeviceN [/Cyan /Black] /DeviceCMYK 6 0 R]", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PdfWriter w = page_with("/CS0 " + c.space, "/CS0 cs");
        // Object 6 is the shared tint transform, a type 2 function.
        w.object(6, "<< /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] /C1 [1 0 0 0] /N 1 >>");
        const std::string bytes = w.build();
        EXPECT_EQ(find_failure(report_for(bytes, ValidationProfile::PdfA1b), "PDFA1B-DEVICEN-COMPONENTS-001") != nullptr,
                  c.a1_components);
        const auto a2 = report_for(bytes, ValidationProfile::PdfA2b);
        EXPECT_EQ(find_failure(a2, "PDFA2B-DEVICEN-COMPONENTS-001") != nullptr, c.a2_components);
        EXPECT_EQ(find_failure(a2, "PDFA2B-DEVICEN-COLORANTS-001") != nullptr, c.a2_colorants);
    }
}

TEST(Separation, ConsistencyComparesWhatTheSpacesMean) {
    const std::string function = "0 1 0 1 0 1 0 1 { dup dup dup }";
    struct Case {
        const char* name;
        std::string second_alternate;
        std::string tint6, tint7;  // stream dictionaries and data of the two tint transforms
        std::string data6, data7;
        bool inconsistent;
    };
    const std::string ps = "/FunctionType 4 /Domain [0 1] /Range [0 1 0 1 0 1 0 1]";
    // The two spaces share the name /Gold. A compressed copy of the same function passes, so tint
    // transforms are compared after decoding; data that fails to decode counts as inconsistent.
    const Case cases[] = {
        {"same alternate, same function", "/DeviceCMYK", ps, ps, function, function, false},
        {"different alternate", "/DeviceRGB", ps, ps, function, function, true},
        {"same function stored compressed", "/DeviceCMYK", ps, ps + " /Filter /FlateDecode", function, flate(function),
         false},
        {"different function", "/DeviceCMYK", ps, ps, function, "{ pop 0 0 0 1 }", true},
        {"tint transform that cannot be decoded", "/DeviceCMYK", ps, ps + " /Filter /FlateDecode", function,
         "not flate data", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // CS0 always uses /DeviceCMYK and object 6, and CS1 uses the case's alternate and object
        // 7. Selecting both in the content puts both spaces in use.
        PdfWriter w = page_with("/CS0 [/Separation /Gold /DeviceCMYK 6 0 R] /CS1 [/Separation /Gold " +
                                    c.second_alternate + " 7 0 R]",
                                "/CS0 cs /CS1 cs");
        w.stream(6, c.tint6, c.data6);
        w.stream(7, c.tint7, c.data7);
        const auto r = report_for(w.build(), ValidationProfile::PdfA2b);
        const auto* f = find_failure(r, "PDFA2B-SEPARATION-CONSISTENCY-001");
        ASSERT_EQ(f != nullptr, c.inconsistent);
        if (f) {
            EXPECT_EQ(f->message, "Separation /Gold has inconsistent alternate space or tint transform");
        }
    }
}

TEST(Separation, SharedPartsAreComparedOncePerPair) {
    // Two separate chains, each level naming the next twice: comparing them entry by entry again
    // for every path would take 2^200 steps.
    PdfWriter w = page_with("/CS0 [/Separation /Gold 100 0 R 6 0 R] /CS1 [/Separation /Gold 300 0 R 6 0 R]",
                            "/CS0 cs /CS1 cs");
    w.object(6, "<< /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1 >>");
    for (int i = 0; i < 200; ++i) {
        // Object 100+i is an array naming object 101+i twice, and the last one, object 299, is
        // [1]. The 300 chain is built the same way.
        w.object(100 + i, i + 1 < 200 ? "[" + std::to_string(101 + i) + " 0 R " + std::to_string(101 + i) + " 0 R]" : "[1]");
        w.object(300 + i, i + 1 < 200 ? "[" + std::to_string(301 + i) + " 0 R " + std::to_string(301 + i) + " 0 R]" : "[1]");
    }
    const auto start = std::chrono::steady_clock::now();
    const auto r = report_for(w.build(), ValidationProfile::PdfA2b);
    EXPECT_EQ(find_failure(r, "PDFA2B-SEPARATION-CONSISTENCY-001"), nullptr);
    // The 20-second bound checks that pairs already compared are not walked again.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
}

TEST(Separation, TintTransformBombEndsAsALimit) {
    PdfWriter w = page_with("/CS0 [/Separation /Gold /DeviceCMYK 6 0 R] /CS1 [/Separation /Gold /DeviceCMYK 7 0 R]",
                            "/CS0 cs /CS1 cs");
    // Four MiB of zeros compress to a small stream whose decoded size is four times the 1 MiB
    // limit set below.
    const std::string bomb = flate(std::string(4 << 20, '\0'));
    w.stream(6, "/FunctionType 4 /Filter /FlateDecode", bomb);
    w.stream(7, "/FunctionType 4 /Filter /FlateDecode", bomb);
    SafetyLimits limits;
    limits.max_decoded_stream_size = 1 << 20;
    vantle::ValidationOptions options;
    options.profile = ValidationProfile::PdfA2b;
    options.limits = limits;
    auto report = vantle::validate_pdf_bytes(w.build(), options);
    // Exceeding the limit stops validation with an error that names the decoded-size limit,
    // instead of producing a consistency finding.
    ASSERT_FALSE(report.ok());
    EXPECT_NE(report.error().to_string().find("decoded-size limit"), std::string::npos) << report.error().to_string();
}

TEST(ColourSpaces, DeepIndexedChainEndsWithTheDepthError) {
    std::vector<std::pair<PdfObjectId, pdf::ObjectPtr>> objects;
    const std::uint32_t depth = 10000;
    // Objects 1 to 10000 form one chain. Odd ids hold an Indexed array and even ids a DeviceN
    // array, each pointing at the next object, and the last ends in /DeviceGray.
    for (std::uint32_t i = 1; i <= depth; ++i) {
        pdf::Array a{pdf::make_name(i % 2 ? "Indexed" : "DeviceN"), pdf::make_name("Spot"),
                     i < depth ? pdf::make_reference({i + 1, 0}) : pdf::make_name("DeviceGray")};
        objects.emplace_back(PdfObjectId{i, 0}, pdf::make_array(std::move(a)));
    }
    auto doc = pdf::Document::from_objects(std::move(objects), pdf::Dictionary{});
    // No content is run. The walk summary is filled by hand with one selected space, a reference
    // to object 1, and the path string that labels it.
    vantle::content::ContentExecutionSummary walk;
    walk.selected_color_spaces.push_back({pdf::make_reference({1, 0}), "page 1/ColorSpace/CS0"});
    const SafetyLimits limits;
    auto summary = color::inspect({*doc, walk, limits});
    ASSERT_FALSE(summary.ok());
    // The chain must end as a ReferenceDepth error from inspect, not as a finding.
    EXPECT_EQ(summary.error().kind, vantle::PdfErrorKind::ReferenceDepth);
}

TEST(OutputIntents, DeviceColourAgainstTheOutputProfile) {
    // with_intents places the given intents in the catalog's /OutputIntents and always writes
    // three profiles: 5 is a CMYK prtr profile, 6 an RGB mntr profile and 7 an RGB scnr profile.
    auto with_intents = [](const std::string& intents, const std::string& content) {
        PdfWriter w;
        w.object(1, "<< /Type /Catalog /Pages 2 0 R /OutputIntents [" + intents + "] >>");
        w.object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
        w.object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] /Contents 4 0 R >>");
        w.stream(4, "", content);
        w.stream(5, "/N 4", icc_profile("prtr", "CMYK", 2));
        w.stream(6, "/N 3", icc_profile("mntr", "RGB ", 2));
        w.stream(7, "/N 3", icc_profile("scnr", "RGB ", 2));
        return w.build();
    };
    const std::string cmyk = "<< /Type /OutputIntent /S /GTS_PDFA1 /DestOutputProfile 5 0 R >>";
    const std::string rgb = "<< /Type /OutputIntent /S /GTS_PDFA1 /DestOutputProfile 6 0 R >>";

    // rg paints in DeviceRGB. It fails against the CMYK intent, while the RGB intent of object 6
    // accepts it.
    auto r = report_for(with_intents(cmyk, "1 0 0 rg 0 0 1 1 re f"), ValidationProfile::PdfA1b);
    const auto* f = find_failure(r, "PDFA1B-DEVICE-RGB-001");
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->message.ends_with("but the PDF/A-1 output colour space is Some(\"CMYK\")")) << f->message;
    EXPECT_EQ(find_failure(report_for(with_intents(rgb, "1 0 0 rg"), ValidationProfile::PdfA1b), "PDFA1B-DEVICE-RGB-001"),
              nullptr);

    // With no intent at all, gray paint from g fails, since no output colour space is defined.
    r = report_for(with_intents("", "0.5 g 0 0 1 1 re f"), ValidationProfile::PdfA1b);
    f = find_failure(r, "PDFA1B-DEVICE-GRAY-001");
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->message.ends_with("but no PDF/A-1 output colour space is defined")) << f->message;

    // Two intents naming different profile objects give one finding on the catalog that lists both
    // ids.
    r = report_for(with_intents(cmyk + " " + rgb, ""), ValidationProfile::PdfA1b);
    f = find_failure(r, "PDFA1B-OUTPUTINTENT-IDENTITY-001");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->message, "output intents reference different indirect destination profiles: 5 0 and 6 0");
    EXPECT_EQ(f->object_id, (PdfObjectId{1, 0}));

    // Profile 7 has the scnr class, which the output-intent row rejects, and the finding names
    // object 7.
    r = report_for(with_intents("<< /S /GTS_PDFA1 /DestOutputProfile 7 0 R >>", ""), ValidationProfile::PdfA1b);
    f = find_failure(r, "PDFA1B-OUTPUTINTENT-001");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->message, "7 0: ICC output profile has class \"scnr\", colour space \"RGB \", and version 2.0");
    EXPECT_EQ(f->object_id, (PdfObjectId{7, 0}));

    // A destination profile that is no ICC profile, although its header fields read well.
    const struct {
        std::string bytes;
        const char* message;
    } broken[] = {
        {icc_profile("prtr", "CMYK", 2).substr(0, 20),
         "5 0: ICC output profile is 20 bytes long, shorter than the 128-byte profile header"},
        {with_bytes(with_bytes(icc_profile("prtr", "CMYK", 2), 0, "\xFF\xFF\xFF\xFF"), 36, "ACSP"),
         "5 0: ICC output profile lacks the 'acsp' profile file signature"},
    };
    // Object 5 holds each broken profile in turn, and the same message is expected under both
    // profiles. The second entry has size 4294967295 and an uppercase "ACSP", yet only the
    // signature is named, so the signature match is case-sensitive.
    for (const auto& b : broken) {
        PdfWriter w;
        w.object(1, "<< /Type /Catalog /Pages 2 0 R /OutputIntents [" + cmyk + "] >>");
        w.object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
        w.object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] /Contents 4 0 R >>");
        // The content paints with k, which is DeviceCMYK, matching the CMYK space that the broken
        // header still names.
        w.stream(4, "", "0 0 0 1 k 0 0 1 1 re f");
        w.stream(5, "/N 4", b.bytes);
        for (ValidationProfile profile : {ValidationProfile::PdfA1b, ValidationProfile::PdfA2b}) {
            r = report_for(w.build(), profile);
            f = find_failure(r, profile == ValidationProfile::PdfA1b ? "PDFA1B-OUTPUTINTENT-001" : "PDFA2B-OUTPUTINTENT-001");
            ASSERT_NE(f, nullptr) << b.message;
            EXPECT_EQ(f->message, b.message);
        }
    }

    // An intent that names its profile through /DestOutputProfileRef is flagged under PDF/A-2b
    // only; under PDF/A-1b no such finding is expected.
    const std::string pdfx = "<< /S /GTS_PDFX /DestOutputProfileRef << /URL (x) >> >>";
    EXPECT_NE(find_failure(report_for(with_intents(pdfx, ""), ValidationProfile::PdfA2b), "PDFA2B-OUTPUTINTENT-PROFILE-REF-001"),
              nullptr);
    EXPECT_EQ(find_failure(report_for(with_intents(pdfx, ""), ValidationProfile::PdfA1b), "PDFA1B-OUTPUTINTENT-PROFILE-REF-001"),
              nullptr);
}

}  // namespace
