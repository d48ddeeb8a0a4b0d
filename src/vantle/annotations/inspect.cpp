/*
 * Checks every annotation on every page against the PDF/A and accessibility rules and records each
 * failure, labelled with its annotation and page, in an AnnotationSummary list. inspect builds a
 * Walk. The Walk first checks /Tabs page by page, then visits the annotations with one Visited set
 * shared across all pages. For each annotation it reads the subtype and /F, tests whether the
 * annotation lies on the page, and then calls accessibility and appearances. The StructureLookup,
 * which holds the run's shared parent-tree index, links an annotation to its structure element.
 */
#include "vantle/annotations/inspect.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

namespace vantle::annotations {

using pdf::Dictionary;
using pdf::Object;

namespace {

// The PDF/A-2/3 set is these sixteen plus the six extras below; is_pdfa23_subtype tests the union.
constexpr std::array<std::string_view, 16> kPdfA1Subtypes{
    "Text",   "Link",      "FreeText", "Line",  "Square", "Circle", "Highlight", "Underline",
    "Squiggly", "StrikeOut", "Stamp",  "Ink",   "Popup",  "Widget", "PrinterMark", "TrapNet"};
constexpr std::array<std::string_view, 6> kPdfA23ExtraSubtypes{"Polygon",   "PolyLine",  "Caret",
                                                               "FileAttachment", "Watermark", "Redact"};

// A missing /Subtype (nullopt) fails both subtype tests.
bool is_pdfa1_subtype(const std::optional<std::string>& s) {
    return s && std::find(kPdfA1Subtypes.begin(), kPdfA1Subtypes.end(), *s) != kPdfA1Subtypes.end();
}
bool is_pdfa23_subtype(const std::optional<std::string>& s) {
    return is_pdfa1_subtype(s) ||
           (s && std::find(kPdfA23ExtraSubtypes.begin(), kPdfA23ExtraSubtypes.end(), *s) != kPdfA23ExtraSubtypes.end());
}

// Flag bits of /F the rows read: Invisible 1, Hidden 2, Print 4, NoView 32, and for PDF/A-2/3
// ToggleNoView 256 (ISO 19005-2 6.3.2 wants it 0 too; PDF 1.4, the base of PDF/A-1, has no such
// flag). Of these only Print may be set.
constexpr std::int64_t kHidden = 2;
// Only the masked bits are compared, and they must equal Print alone. For example, /F 4 passes; /F
// 6 (Print and Hidden) masks to 6 and fails; /F 260 masks to 4 under kFlagMask and passes for
// PDF/A-1, but masks to 260 under kFlagMaskPdfA23 and fails.
constexpr std::int64_t kFlagMask = 1 | 2 | 4 | 32;
constexpr std::int64_t kFlagMaskPdfA23 = kFlagMask | 256;
constexpr std::int64_t kPrint = 4;

class Walk {
public:
    // The depth limit is cached once. lookup_ holds the caller's ParentTreeIndex by reference, so
    // an index built here is also seen by the forms walk.
    explicit Walk(const InspectInput& in)
        : in_(in), doc_(in.document), depth_(in.limits.max_reference_depth),
          lookup_{in.document, in.catalog, in.limits, in.parent_tree} {}

    AnnotationSummary summary;

    // /Tabs failures are recorded before any annotation failure. Pages whose dictionary cannot be
    // obtained are skipped in both passes, and the shared Visited set makes an annotation object
    // listed on two pages inspected only once.
    PdfResult<Unit> run() {
        VANTLE_CHECK(tab_order());
        pdf::Visited visited;
        for (std::size_t p = 0; p < in_.pages.size(); ++p) {
            const Dictionary* page = pdf::page_dictionary(doc_, in_.pages[p], depth_);
            if (!page) continue;
            VANTLE_CHECK(pdf::for_each_annotation(
                doc_, *page, depth_, visited,
                [&](std::size_t i, std::optional<PdfObjectId> id, const Dictionary& annotation) -> PdfResult<Unit> {
                    // i is the annotation's 0-based position in /Annots and p + 1 the 1-based page
                    // number.
                    VANTLE_CHECK(inspect_annotation(*page, annotation, annotation_label(i, p + 1), id));
                    return Unit{};
                }));
        }
        return Unit{};
    }

private:
    // Only pages with a non-empty /Annots array are held to /Tabs. A /Tabs that is absent or names
    // anything other than S fails, while an /Annots that is not an array is treated as no
    // annotations.
    PdfResult<Unit> tab_order() {
        for (std::size_t p = 0; p < in_.pages.size(); ++p) {
            const Dictionary* page = pdf::page_dictionary(doc_, in_.pages[p], depth_);
            if (!page) continue;
            VANTLE_TRY(const Object* annots_object, pdf::resolve_optional(&doc_, page->get("Annots"), depth_));
            const pdf::Array* annots = annots_object ? annots_object->as_array() : nullptr;
            if (!annots || annots->empty()) continue;
            VANTLE_TRY(std::optional<std::string> tabs, pdf::resolved_name(&doc_, *page, "Tabs", depth_));
            if (tabs != "S")
                summary.pages_missing_tabs.emplace_back(
                    "page " + std::to_string(p + 1) + " has annotations but no /Tabs /S entry", in_.pages[p].id());
        }
        return Unit{};
    }

    static void add(RuleFailures& list, const std::string& label, std::string_view reason,
                    std::optional<PdfObjectId> id) {
        list.emplace_back(label + " " + std::string(reason), id);
    }

    PdfResult<Unit> inspect_annotation(const Dictionary& page, const Dictionary& annotation, const std::string& label,
                                       std::optional<PdfObjectId> id) {
        // Binds the label and object id, so every later failure line reads "<label> <reason>".
        auto fail = [&](RuleFailures& list, std::string_view reason) { add(list, label, reason, id); };

        VANTLE_TRY(const std::optional<std::string> subtype, pdf::resolved_name(&doc_, annotation, "Subtype", depth_));
        if (!is_pdfa1_subtype(subtype)) fail(summary.invalid_subtypes, "has a missing or forbidden /Subtype");
        const bool is_link = subtype == "Link", is_widget = subtype == "Widget";

        VANTLE_TRY(const std::optional<std::int64_t> flags, pdf::resolved_integer(&doc_, annotation, "F", depth_));
        // Only the Hidden bit exempts an annotation from the accessibility checks, and a missing
        // /F counts as not hidden.
        const bool hidden = flags && (*flags & kHidden);
        VANTLE_TRY(const bool outside, annotation_is_outside_crop_box(doc_, page, annotation, depth_));
        // Accessibility rules apply only to annotations that are visible and lie on the page.
        if (!hidden && !outside) VANTLE_CHECK(accessibility(annotation, subtype, fail));

        if (!is_pdfa23_subtype(subtype)) fail(summary.invalid_subtypes_pdfa2, "has a missing or forbidden /Subtype");

        VANTLE_TRY(const Object* contents, pdf::resolve_optional(&doc_, annotation.get("Contents"), depth_));
        // The per-annotation language check runs only when the catalog has no /Lang and /Contents
        // is present and not null. It then passes if the linked structure element has a /Lang.
        if (contents && !contents->is_null() && !in_.catalog_has_lang) {
            VANTLE_TRY(const Dictionary* element, lookup_.structure_element(annotation));
            VANTLE_TRY(const bool has_language, lookup_.element_has_language(element));
            if (!has_language)
                fail(summary.contents_language_failures, "has /Contents without a tagged-structure or catalog /Lang");
        }

        VANTLE_TRY(const Object* opacity, pdf::resolve_optional(&doc_, annotation.get("CA"), depth_));
        // Missing or non-numeric /CA is not checked. The value is compared as a float within 2^-23
        // of 1: 0.5 fails, while a double that rounds to float 1.0 passes.
        if (const std::optional<double> ca = opacity ? opacity->as_number() : std::nullopt) {
            if (std::fabs(static_cast<float>(*ca) - 1.0F) > 1.1920929e-07F)
                fail(summary.invalid_opacities, "has /CA other than 1");
        }

        constexpr std::string_view kBadFlags = "is not printable or is hidden, invisible, or not viewable";
        // A missing /F fails the PDF/A-1 flags list every time, but under PDF/A-2/3 it lands in
        // the missing-flags list (Popups excepted) rather than in invalid_flags_pdfa2.
        if (!flags) {
            if (subtype != "Popup") fail(summary.missing_flags_pdfa2, "has no required /F annotation flags");
            fail(summary.invalid_flags, kBadFlags);
        } else {
            if ((*flags & kFlagMask) != kPrint) fail(summary.invalid_flags, kBadFlags);
            if ((*flags & kFlagMaskPdfA23) != kPrint)
                fail(summary.invalid_flags_pdfa2, "has invalid PDF/A-2/3 annotation flags");
        }

        // /IC is consulted only when /C is absent or not an array, so an annotation carrying both
        // still yields one failure.
        VANTLE_TRY(bool colour, contains_array(doc_, annotation, "C", depth_));
        if (!colour) {
            VANTLE_TRY(colour, contains_array(doc_, annotation, "IC", depth_));
        }
        if (colour) fail(summary.color_uses, "contains /C or /IC");

        // The appearance checks run for every annotation, hidden or not.
        return appearances(annotation, subtype, is_link, is_widget, fail);
    }

    template <class Fail>
    PdfResult<Unit> accessibility(const Dictionary& annotation, const std::optional<std::string>& subtype, Fail& fail) {
        // Widgets return before the structure lookup, so they add nothing to any accessibility
        // list here.
        if (subtype == "Widget") return Unit{};  // the forms walk checks widgets
        VANTLE_TRY(const Dictionary* element, lookup_.structure_element(annotation));
        // A PrinterMark fails only when it is linked into logical structure; it then skips the
        // Annot-nesting and alternate-text checks.
        if (subtype == "PrinterMark") {
            if (element)
                fail(summary.printer_mark_annotations,
                     "is a visible, in-crop-box PrinterMark annotation included in logical structure");
            return Unit{};
        }
        VANTLE_TRY(const std::optional<std::string> type, lookup_.standard_type(element));
        VANTLE_TRY(const bool has_contents, pdf::has_non_empty_string_entry(&doc_, annotation, "Contents", depth_));
        // Links are held to the Link structure type and a non-empty /Contents, and they skip the
        // Annot checks below.
        if (subtype == "Link") {
            if (type != "Link") fail(summary.links_not_nested_in_link, "is not nested within a Link structure element");
            if (!has_contents)
                fail(summary.links_missing_contents, "does not include a non-empty /Contents alternate description");
            return Unit{};
        }
        // A TrapNet failure does not end the method: the nesting and alternate-text checks still
        // follow.
        if (subtype == "TrapNet") fail(summary.trapnet_annotations, "is a visible, in-crop-box TrapNet annotation");
        if (type != "Annot") fail(summary.annotations_not_nested_in_annot, "is not nested within an Annot structure element");
        // /Alt is looked for only when /Contents is missing or empty, and only on a linked
        // element; with no element the annotation fails.
        if (!has_contents) {
            bool has_alt = false;
            if (element) {
                VANTLE_TRY(has_alt, pdf::has_non_empty_string_entry(&doc_, *element, "Alt", depth_));
            }
            if (!has_alt)
                fail(summary.annotations_missing_contents_or_alt,
                     "has neither a non-empty /Contents entry nor a non-empty /Alt entry in its enclosing structure "
                     "element");
        }
        return Unit{};
    }

    template <class Fail>
    PdfResult<Unit> appearances(const Dictionary& annotation, const std::optional<std::string>& subtype, bool is_link,
                                bool is_widget, Fail& fail) {
        // Without /AP, Links and Popups pass. Other annotations pass only if their /Rect has zero
        // width and height, so an unparsable /Rect counts as non-zero and fails.
        if (!annotation.has("AP")) {
            if (is_link || subtype == "Popup") return Unit{};
            VANTLE_TRY(const bool zero, zero_annotation_rect(doc_, annotation, depth_));
            if (!zero) fail(summary.missing_appearances_pdfa2, "has no required /AP appearance dictionary");
            return Unit{};
        }
        VANTLE_TRY(const Object* ap_object, pdf::resolve_optional(&doc_, annotation.get("AP"), depth_));
        const Dictionary* ap = ap_object ? ap_object->as_dictionary() : nullptr;
        // An /AP that resolves to something other than a dictionary ends the checks with no
        // failure.
        if (!ap) return Unit{};
        // /AP must hold exactly one key, N: for example, /N plus /D fails, and so does /D alone.
        if (ap->size() != 1 || !ap->has("N")) {
            fail(summary.invalid_appearance_entries, "has an /AP dictionary with entries other than only /N");
            return Unit{};
        }
        VANTLE_TRY(const Object* normal, pdf::resolve_optional(&doc_, ap->get("N"), depth_));
        // The field type may sit on a parent field, so it is inherited through /Parent. A
        // non-button widget falls through to the stream test below.
        if (is_widget) {
            VANTLE_TRY(const std::optional<std::string> field_type, inherited_field_type(doc_, annotation, depth_));
            if (field_type == "Btn") {
                // Every button, push buttons included, carries its states as a subdictionary
                // (ISO 19005-1 6.5.3, ISO 19005-2 6.3.3).
                const Dictionary* states = normal ? normal->as_dictionary() : nullptr;
                bool ok = false;
                if (states) {
                    VANTLE_TRY(ok, contains_appearance_stream(doc_, *states, depth_));
                }
                if (!ok)
                    fail(summary.invalid_button_appearances,
                         "is a button Widget whose normal appearance is not a nonempty subdictionary");
                return Unit{};
            }
        }
        // A missing /N also fails here.
        if (!normal || !normal->is_stream())
            fail(summary.invalid_other_appearances, "has a normal appearance that is not a stream");
        return Unit{};
    }

    const InspectInput& in_;
    const pdf::Document& doc_;
    std::size_t depth_;
    StructureLookup lookup_;
};

}  // namespace

std::string annotation_label(std::size_t index, std::size_t page_number) {
    return "annotation " + std::to_string(index) + " on page " + std::to_string(page_number);
}

// NotApplicable skips the walk entirely, so every list comes back empty. Any error from the walk
// is returned in place of a summary.
PdfResult<AnnotationSummary> inspect(const InspectInput& input) {
    if (input.need == InspectionNeed::NotApplicable) return AnnotationSummary{};
    Walk walk(input);
    VANTLE_CHECK(walk.run());
    return std::move(walk.summary);
}

}  // namespace vantle::annotations
