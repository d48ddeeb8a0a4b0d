/*
 * Tests the form-related validation rows: NeedAppearances and widget appearances under PDF/A-1b,
 * PDF/UA-1 widget tagging and /TU rules, detection of dynamic XFA, and the bounds on decoding XFA
 * streams. Doc assembles a fixed catalog, page, AcroForm and widget around fragments that each
 * case supplies, and form_failures reduces a report to "id: message" strings for the form rules.
 * Table-driven cases compare those lists, and flate builds the compressed stream for the
 * decoding-limit test.
 */
#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "common/pdf_writer.hpp"
#include "common/validate.hpp"
#include "vantle/vantle.hpp"

namespace {

using vantle::SafetyLimits;
using vantle::ValidationProfile;
using vantle::test::PdfWriter;
using vantle::test::validate_bytes;
using vantle::test::report_for;

constexpr auto k1b = ValidationProfile::PdfA1b;
constexpr auto kUa = ValidationProfile::PdfUa1;

// The form rules a report fails, as "id: message".
std::vector<std::string> form_failures(const vantle::ValidationReport& r) {
    // A failure is kept when its text contains any of these substrings, so one list covers the
    // AcroForm, widget, field, tagging and XFA rules.
    return vantle::test::failures_containing(r, {"ACROFORM-NEED", "WIDGET-APPEARANCE", "FORM-FIELD", "WIDGET-FORM-TAG", "DYNAMIC-XFA"});
}

std::string flate(const std::string& data) {
    // compressBound gives the worst-case compressed size; compress then overwrites size with the
    // real length, to which the buffer is trimmed.
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    std::string out(size, '\0');
    compress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
             static_cast<uLong>(data.size()));
    out.resize(size);
    return out;
}

// Catalog with /AcroForm 6 (`form` inside it) and `catalog_extra`; one page whose only annotation
// is the widget 10; `objects` adds more.
struct Doc {
    // Brace-initialized cases fill form, widget and catalog_extra in that order; the default
    // widget is a text field with /F 4 whose normal appearance is stream 5.
    std::string form = {}, widget = "/FT /Tx /T (name) /F 4 /AP << /N 5 0 R >>", catalog_extra = {};
    std::vector<std::pair<std::uint32_t, std::string>> objects = {};
    std::vector<std::pair<std::uint32_t, std::string>> streams = {};

    // Objects 1, 2, 3, 5, 6 and 10 are always written; the case's objects and streams follow.
    PdfWriter writer() const {
        PdfWriter w;
        w.object(1, "<< /Type /Catalog /Pages 2 0 R /AcroForm 6 0 R " + catalog_extra + " >>");
        w.object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
        w.object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Tabs /S /Annots [10 0 R] >>");
        w.object(6, "<< /Fields [10 0 R] " + form + " >>");
        w.object(10, "<< /Type /Annot /Subtype /Widget /Rect [10 10 20 20] " + widget + " >>");
        // An empty form XObject serves as every default normal appearance.
        w.stream(5, "/Type /XObject /Subtype /Form /BBox [0 0 10 10]", "");
        for (const auto& [n, body] : objects) w.object(n, body);
        for (const auto& [n, data] : streams) w.stream(n, "", data);
        return w;
    }
    std::string build() const { return writer().build(); }
};

TEST(FormRows, NeedAppearancesAndWidgetAppearances) {
    struct Case {
        const char* what;
        Doc doc;
        std::vector<std::string> fails;
    };
    const std::string need = "PDFA1B-ACROFORM-NEED-APPEARANCES-001: the catalog AcroForm has /NeedAppearances true or a "
                             "non-boolean value";
    const std::string no_ap = "PDFA1B-WIDGET-APPEARANCE-001: Widget annotation 0 on page 1 has no appearance dictionary";
    const Case cases[] = {
        {"false", {"/NeedAppearances false"}, {}},
        {"null", {"/NeedAppearances null"}, {}},
        {"true", {"/NeedAppearances true"}, {need}},
        {"integer", {"/NeedAppearances 1"}, {need}},
        {"string", {"/NeedAppearances (true)"}, {need}},
        {"empty rect, no /AP", {"", "/FT /Tx /T (a) /F 4 /Rect [0 0 0 0]"}, {}},
        {"/AP a stream", {"", "/FT /Tx /T (a) /F 4 /AP 5 0 R"}, {no_ap}},
        {"hidden widget without /AP", {"", "/FT /Tx /T (a) /F 6"}, {no_ap}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> fails;
        // Only PDFA1B- rows are kept, so rows from other rule families that a case trips don't
        // affect the comparison.
        for (const auto& f : form_failures(report_for(c.doc.build(), k1b)))
            if (f.starts_with("PDFA1B-")) fails.push_back(f);
        EXPECT_EQ(fails, c.fails);
    }
}

// Tagged widgets: /StructParent 0 maps to element 20 of the given type.
Doc tagged(const std::string& widget, const std::string& element, std::vector<std::pair<std::uint32_t, std::string>> more = {}) {
    // The ParentTree maps key 0 to element 20, so a widget with /StructParent 0 resolves to an
    // element of the given type; the catalog also gets /Lang and /MarkInfo.
    Doc d{"", widget, "/Lang (en) /MarkInfo << /Marked true >> /StructTreeRoot 21 0 R"};
    d.objects = {{20, "<< /Type /StructElem /S /" + element + " /P 21 0 R >>"},
                 {21, "<< /Type /StructTreeRoot /K [20 0 R] /ParentTree << /Nums [0 20 0 R] >> >>"}};
    for (auto& m : more) d.objects.push_back(std::move(m));
    return d;
}

TEST(FormRows, PdfUaWidgets) {
    struct Case {
        const char* what;
        Doc doc;
        std::vector<std::string> fails;
    };
    const std::string no_tu =
        "PDFUA1-FORM-FIELD-TU-ALT-001: Widget annotation 0 on page 1 has neither a non-empty inherited /TU entry nor "
        "a non-empty /Alt entry in its enclosing structure element";
    const std::string not_form =
        "PDFUA1-WIDGET-FORM-TAG-001: Widget annotation 0 on page 1 is not nested within a Form structure element";
    const std::string w = "/FT /Tx /T (a) /F 4 /AP << /N 5 0 R >> /StructParent 0 ";
    const Case cases[] = {
        {"tagged with /TU", tagged(w + "/TU (Name)", "Form"), {}},
        {"tagged without /TU", tagged(w, "Form"), {no_tu}},
        {"empty /TU", tagged(w + "/TU ()", "Form"), {no_tu}},
        {"under a P", tagged(w + "/TU (Name)", "P"), {not_form}},
        {"untagged", tagged("/FT /Tx /T (a) /F 4 /AP << /N 5 0 R >>", "Form"), {no_tu, not_form}},
        {"hidden", tagged("/FT /Tx /T (a) /F 6 /AP << /N 5 0 R >>", "Form"), {}},
        // A radio-button kid reads the /TU of its field.
        {"kid of a field with /TU",
         tagged("/F 4 /AP << /N << /On 5 0 R >> >> /StructParent 0 /Parent 30 0 R", "Form",
                {{30, "<< /FT /Btn /T (choice) /TU (Choice) /Kids [10 0 R] >>"}}),
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(form_failures(report_for(c.doc.build(), kUa)), c.fails);
    }
}

TEST(FormRows, TuLanguageOnFieldsNotOnPureWidgetKids) {
    // Kid 11 has no /T: a widget of field 0, not a field, so its /TU is not tested. The failure then
    // keeps field 0's id; a second failing field (kid 12) takes it away.
    auto language_failure = [](const std::string& kid12, const std::string& catalog_extra) {
        // Widget 10 is field 0, carries /TU (A), and has kids 11 and 12.
        Doc d{"", "/FT /Tx /T (a) /TU (A) /F 4 /AP << /N 5 0 R >> /Kids [11 0 R 12 0 R]", catalog_extra};
        d.objects = {{11, "<< /TU (no T: a widget) >>"}, {12, kid12}};
        std::optional<vantle::ValidationFailure> out;
        for (const auto& x : report_for(d.build(), kUa).failures)
            if (x.rule_id == "PDFUA1-FORM-FIELD-TU-LANGUAGE-001") out = x;
        return out;
    };
    // Kid 12 has no /TU, so only field 0 fails and the failure names object 10.
    auto only_field = language_failure("<< /T (b) >>", "");
    ASSERT_TRUE(only_field);
    EXPECT_EQ(only_field->message, "AcroForm field 0 has /TU without an associated structure or catalog /Lang");
    EXPECT_EQ(only_field->object_id, (vantle::PdfObjectId{10, 0}));
    // A second failing field makes the failure carry no object id.
    auto two_fields = language_failure("<< /T (b) /TU (B) >>", "");
    ASSERT_TRUE(two_fields);
    EXPECT_EQ(two_fields->object_id, std::nullopt);
    // A catalog /Lang clears the language failure.
    EXPECT_FALSE(language_failure("<< /T (b) /TU (B) >>", "/Lang (en)"));
}

std::string xfa_packet(const std::string& body) { return "<xdp:xdp xmlns:xdp=\"http://ns.adobe.com/xdp/\">" + body + "</xdp:xdp>"; }

TEST(FormRows, DynamicXfa) {
    const std::string dynamic = xfa_packet("<config><acrobat><acrobat7><dynamicRender>required</dynamicRender></acrobat7></acrobat></config>");
    // The spaces around "required" make this case count as not dynamic.
    const std::string spaced = xfa_packet("<config><dynamicRender> required </dynamicRender></config>");
    const std::string plain = xfa_packet("<config><present/></config>");
    const std::string fail = "PDFUA1-DYNAMIC-XFA-001: the catalog AcroForm contains dynamic XFA";
    struct Case {
        const char* what;
        std::string xfa;
        std::vector<std::pair<std::uint32_t, std::string>> streams;
        bool dynamic;
    };
    const Case cases[] = {
        {"one stream", "/XFA 40 0 R", {{40, dynamic}}, true},
        {"required with spaces", "/XFA 40 0 R", {{40, spaced}}, false},
        {"not XML", "/XFA 40 0 R", {{40, "<dynamicRender>required"}}, false},
        {"packets, no config", "/XFA [(preamble) 40 0 R (template) 41 0 R]", {{40, plain}, {41, dynamic}}, true},
        // The config packet decides, whatever the others hold.
        {"config decides", "/XFA [(preamble) 40 0 R (config) 41 0 R (template) 42 0 R]",
         {{40, plain}, {41, plain}, {42, dynamic}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The widget has /TU and the catalog has /Lang, and only the presence of the dynamic-XFA
        // row is checked.
        Doc d{c.xfa, "/FT /Tx /T (a) /TU (A) /F 4 /AP << /N 5 0 R >>", "/Lang (en)"};
        d.streams = c.streams;
        const auto fails = form_failures(report_for(d.build(), kUa));
        EXPECT_EQ(std::find(fails.begin(), fails.end(), fail) != fails.end(), c.dynamic);
    }
}

TEST(FormBounds, XfaStreamsAreDecodedOnceAndUnderTheCeiling) {
    // One Flate stream of 4 MiB named 100,000 times: decoded once.
    std::string packets;
    for (int i = 0; i < 100000; ++i) packets += "(p) 40 0 R ";
    Doc d{"/XFA [" + packets + "]"};
    PdfWriter w = d.writer();
    // 4 << 20 is 4 MiB of spaces, which compresses to a small stream; all 100,000 array entries
    // refer to this one object 40.
    const std::string bomb = flate(xfa_packet(std::string(4 << 20, ' ')));
    w.stream(40, "/Filter /FlateDecode", bomb);
    auto report = validate_bytes(w.build(), kUa);
    ASSERT_TRUE(report.ok()) << report.error().to_string();

    SafetyLimits small;
    // A 1 MiB ceiling is below the 4 MiB that stream 40 decodes to, so validation must stop with
    // XfaDecodeLimit rather than return a report.
    small.max_decoded_stream_size = 1 << 20;
    auto limited = validate_bytes(w.build(), kUa, small);
    ASSERT_FALSE(limited.ok());
    EXPECT_EQ(limited.error().pdf.kind, vantle::PdfErrorKind::XfaDecodeLimit);
}

}  // namespace
