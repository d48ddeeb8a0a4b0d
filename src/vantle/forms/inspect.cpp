/*
 * Checks a document's interactive form for the findings the forms rows report. inspect builds a
 * Walk, whose run first reads the catalog's /AcroForm (the /NeedAppearances value, the XFA
 * packets, then the field tree from /Fields) and afterwards walks every page's annotations,
 * inspecting each /Widget. Each check appends a described failure, usually with the object id, to
 * one list of the shared FormSummary. Decoded XFA bytes are added to the count the run had already
 * decoded, and each XFA stream's verdict is cached by object id, so repeated references decode it
 * once.
 */
#include "vantle/forms/inspect.hpp"

#include <cmath>
#include <map>
#include <string>

#include "vantle/core/utf8.hpp"
#include "vantle/metadata/xml_reader.hpp"

namespace vantle::forms {

using pdf::Dictionary;
using pdf::Object;

namespace {

// Builds the failure label from the annotation's index within its page and the one-based page
// number the caller passes, e.g. index 3 on the second page gives "Widget annotation 3 on page 2".
std::string widget_label(std::size_t index, std::size_t page_number) {
    return "Widget annotation " + std::to_string(index) + " on page " + std::to_string(page_number);
}

// An XFA form is dynamic when its configuration asks the viewer to render it dynamically: some
// dynamicRender element whose first child is the text "required", exactly.
bool xfa_text_is_dynamic(std::string text) {
    // Text that is not valid UTF-8, nests deeper than the preflight allows or fails bounded
    // parsing counts as not dynamic rather than as an error, so a damaged XFA packet cannot end
    // the run from here.
    if (!is_valid_utf8(text)) return false;
    if (metadata::preflight_xml_depth(text)) return false;
    auto tree = metadata::parse_xml_tree(std::move(text), metadata::bounded_parsing_options());
    if (!tree.ok()) return false;
    const metadata::XmlTree& t = tree.value();
    for (const metadata::XmlNode& node : t.nodes) {
        if (node.kind != metadata::XmlNodeKind::Element || node.local != "dynamicRender") continue;
        if (node.children.empty()) continue;
        // Only the first child is tested: if it is not a text node exactly equal to "required",
        // the element does not count, whatever follows it.
        const metadata::XmlNode& first = t.node(node.children.front());
        if (first.kind == metadata::XmlNodeKind::Text && first.value == "required") return true;
    }
    return false;
}

// Holds the state of one forms run: the summary being filled, the running total of decoded bytes,
// the structure lookup, whether the catalog has /Lang and the XFA verdict cache. run sets
// catalog_has_lang_ before the field walk reads it.
class Walk {
public:
    // The structure lookup gets a null catalog dictionary when the input has no catalog; run
    // returns before any lookup in that case.
    explicit Walk(const InspectInput& in)
        : in_(in), doc_(in.document), depth_(in.limits.max_reference_depth), total_(in.decoded_bytes),
          lookup_{in.document, in.catalog ? in.catalog->dictionary : nullptr, in.limits, in.parent_tree} {}

    FormSummary summary;

    PdfResult<Unit> run() {
        // Without a catalog neither the form nor the page widgets are inspected, and the summary
        // stays empty.
        if (!in_.catalog) return Unit{};
        const Dictionary& catalog = *in_.catalog->dictionary;
        catalog_has_lang_ = catalog.has("Lang");
        const Object* form_value = catalog.get("AcroForm");
        // The id is taken from the unresolved entry, so findings cite the AcroForm's reference; a
        // direct dictionary gives no id.
        const std::optional<PdfObjectId> form_id = form_value ? form_value->as_reference() : std::nullopt;
        VANTLE_TRY(const Object* form_object, pdf::resolve_optional(&doc_, form_value, depth_));
        if (const Dictionary* form = form_object ? form_object->dictionary_of() : nullptr) {
            VANTLE_TRY(const Object* need, pdf::resolve_optional(&doc_, form->get("NeedAppearances"), depth_));
            // A missing or null entry passes; otherwise only a value that reads as boolean false
            // passes, since a non-boolean value does not compare equal to false and is flagged
            // together with true.
            if (need && !need->is_null() && need->as_bool() != false)
                summary.invalid_need_appearances.emplace_back(
                    "the catalog AcroForm has /NeedAppearances true or a non-boolean value", form_id);
            VANTLE_TRY(const bool dynamic, xfa_is_dynamic(form->get("XFA")));
            if (dynamic) summary.dynamic_xfa_forms.emplace_back("the catalog AcroForm contains dynamic XFA", form_id);
            // The field tree is walked only when /AcroForm resolves to a dictionary, but the page
            // widgets below are inspected in any case.
            VANTLE_CHECK(for_each_form_field(*form));
        }
        return page_widgets();
    }

private:
    // ---- XFA

    PdfResult<bool> xfa_is_dynamic(const Object* value) {
        // /XFA may be a single stream or an array of alternating packet names and streams;
        // anything else, or nothing, counts as not dynamic.
        if (!value) return false;
        VANTLE_TRY(const Object* resolved, pdf::resolve_optional(&doc_, value, depth_));
        if (!resolved) return false;
        if (const pdf::Stream* stream = resolved->as_stream()) return xfa_stream_is_dynamic(*stream);
        const pdf::Array* packets = resolved->as_array();
        if (!packets) return false;
        std::vector<const pdf::Stream*> streams;
        const Object* config = nullptr;
        for (std::size_t i = 0; i < packets->size(); ++i) {
            const Object* element = (*packets)[i].get();
            if (!element) continue;
            // Even positions hold packet names: the packet after a "config" name is remembered,
            // and the streams at odd positions are collected. For ["preamble" s1 "config" s2],
            // config is s2 and streams is {s1, s2}.
            if (i % 2 == 0) {
                const std::string* name = element->as_string();
                if (name && *name == "config" && i + 1 < packets->size()) config = (*packets)[i + 1].get();
                continue;
            }
            VANTLE_TRY(const Object* packet, pdf::resolve_optional(&doc_, element, depth_));
            if (packet && packet->is_stream()) streams.push_back(packet->as_stream());
        }
        // When the config packet resolves to a stream, its verdict alone decides; only without a
        // usable config packet are the collected streams tried, stopping at the first dynamic one.
        if (config) {
            VANTLE_TRY(const Object* packet, pdf::resolve_optional(&doc_, config, depth_));
            if (packet && packet->is_stream()) return xfa_stream_is_dynamic(*packet->as_stream());
        }
        for (const pdf::Stream* stream : streams) {
            VANTLE_TRY(const bool dynamic, xfa_stream_is_dynamic(*stream));
            if (dynamic) return true;
        }
        return false;
    }

    // Each XFA stream is decoded once per run, however often the packets name it, and its bytes are
    // charged to the run's total.
    PdfResult<bool> xfa_stream_is_dynamic(const pdf::Stream& stream) {
        // Streams without an id are neither looked up nor cached, so each reference to a direct
        // stream decodes it again.
        if (stream.id) {
            if (auto it = xfa_verdicts_.find(*stream.id); it != xfa_verdicts_.end()) return it->second;
        }
        const std::size_t limit = in_.limits.max_decoded_stream_size;
        auto decoded = doc_.decode_stream(stream, limit);
        bool dynamic = false;
        if (decoded.ok()) {
            const std::uint64_t size = decoded.value().size();
            const std::uint64_t max_total = in_.limits.max_total_decoded_content_size;
            // Ordered so nothing overflows: with max_total 100 and total_ 90, a 20-byte stream
            // fails because 20 exceeds the remaining 10, without computing 90 + 20.
            if (total_ > max_total || size > max_total - total_)
                return PdfError::total_decoded_stream_limit(max_total);
            total_ += size;
            dynamic = xfa_text_is_dynamic(std::move(decoded).value());
        } else if (decoded.error().kind == pdf::DecodeError::Kind::CeilingExceeded) {
            return PdfError::xfa_decode_limit(limit);
        }
        if (stream.id) xfa_verdicts_.emplace(*stream.id, dynamic);
        return dynamic;
    }

    // ---- fields

    PdfResult<Unit> for_each_form_field(const Dictionary& form) {
        VANTLE_TRY(const Object* fields_object, pdf::resolve_optional(&doc_, form.get("Fields"), depth_));
        const pdf::Array* fields = fields_object ? fields_object->as_array() : nullptr;
        if (!fields) return Unit{};
        // One visited set spans the whole tree, so a field reached through two parents, or through
        // a cycle, is inspected once.
        pdf::Visited visited;
        for (std::size_t i = 0; i < fields->size(); ++i) {
            if (!(*fields)[i]) continue;
            VANTLE_CHECK(
                visit_form_field((*fields)[i].get(), "AcroForm field " + std::to_string(i), 0, true, visited));
        }
        return Unit{};
    }

    PdfResult<Unit> visit_form_field(const Object* value, const std::string& label, std::size_t depth,
                                     bool top_level, pdf::Visited& visited) {
        // Depth counts /Kids levels from a top-level field at 0; a tree deeper than the
        // reference-depth limit ends the run.
        if (depth > depth_) return PdfError::reference_depth(depth_);
        VANTLE_TRY(const Object* resolved, pdf::resolve_optional(&doc_, value, depth_));
        const Dictionary* field = resolved ? resolved->dictionary_of() : nullptr;
        if (!field) return Unit{};
        // Every top-level entry is treated as a field; below that, a dictionary without /T is
        // skipped together with anything under it, since widgets are checked in the page walk.
        if (!top_level && !pdf::contains_key(*field, "T")) return Unit{};  // a widget, not a field
        const std::optional<PdfObjectId> id = value->as_reference();
        // Only referenced fields are tracked, and the insert comes after the /T test, so a skipped
        // widget never enters the set.
        if (id && !visited.insert(*id)) return Unit{};

        VANTLE_TRY(const Dictionary* element, lookup_.structure_element(*field));
        VANTLE_TRY(const bool has_language, lookup_.element_has_language(element));
        VANTLE_TRY(const Object* tu, pdf::resolve_optional(&doc_, field->get("TU"), depth_));
        // A /TU is flagged only when neither the field's structure element nor the catalog gives a
        // language; a null /TU counts as absent.
        if (tu && !tu->is_null() && !has_language && !catalog_has_lang_)
            summary.tu_language_failures.emplace_back(
                label + " has /TU without an associated structure or catalog /Lang", id);

        VANTLE_TRY(const Object* kids_object, pdf::resolve_optional(&doc_, field->get("Kids"), depth_));
        const pdf::Array* kids = kids_object ? kids_object->as_array() : nullptr;
        if (!kids) return Unit{};
        for (std::size_t k = 0; k < kids->size(); ++k) {
            if (!(*kids)[k]) continue;
            // Child labels extend the parent's, e.g. "AcroForm field 2 child 0 child 1".
            VANTLE_CHECK(visit_form_field((*kids)[k].get(), label + " child " + std::to_string(k), depth + 1, false,
                                          visited));
        }
        return Unit{};
    }

    // ---- widgets

    PdfResult<Unit> page_widgets() {
        // One visited set is passed to every page's annotation walk, so it is shared across pages.
        pdf::Visited visited;
        for (std::size_t p = 0; p < in_.pages.size(); ++p) {
            const Dictionary* page = pdf::page_dictionary(doc_, in_.pages[p], depth_);
            if (!page) continue;
            VANTLE_CHECK(pdf::for_each_annotation(
                doc_, *page, depth_, visited,
                [&](std::size_t i, std::optional<PdfObjectId> id, const Dictionary& widget) -> PdfResult<Unit> {
                    VANTLE_TRY(const std::optional<std::string> subtype,
                               pdf::resolved_name(&doc_, widget, "Subtype", depth_));
                    // A missing /Subtype compares unequal to "Widget", so such annotations are
                    // skipped.
                    if (subtype != "Widget") return Unit{};
                    VANTLE_CHECK(inspect_widget(*page, widget, widget_label(i, p + 1), id));
                    return Unit{};
                }));
        }
        return Unit{};
    }

    PdfResult<Unit> inspect_widget(const Dictionary& page, const Dictionary& widget, const std::string& label,
                                   std::optional<PdfObjectId> id) {
        VANTLE_TRY(const std::optional<std::int64_t> flags, pdf::resolved_integer(&doc_, widget, "F", depth_));
        // Bit value 2 of /F is the annotation Hidden flag; a missing /F means visible.
        const bool hidden = flags && (*flags & 2);
        VANTLE_TRY(const bool outside, annotations::annotation_is_outside_crop_box(doc_, page, widget, depth_));
        VANTLE_TRY(const Dictionary* element, lookup_.structure_element(widget));
        // Hidden widgets and those outside the page's crop box skip the structure and /TU checks,
        // but still need an appearance below.
        if (!hidden && !outside) {
            VANTLE_TRY(const std::optional<std::string> type, lookup_.standard_type(element));
            // A widget whose element has no standard type, or that has no element at all, also
            // fails here.
            if (type != "Form")
                summary.widgets_not_nested_in_form.emplace_back(
                    label + " is not nested within a Form structure element", id);
            VANTLE_TRY(const bool tu, widget_has_non_empty_tu(widget));
            bool alt = false;
            // The structure element's /Alt is read only when no non-empty /TU was found and the
            // widget has an element.
            if (!tu && element) {
                VANTLE_TRY(alt, pdf::has_non_empty_string_entry(&doc_, *element, "Alt", depth_));
            }
            if (!tu && !alt)
                summary.widgets_missing_tu_or_alt.emplace_back(
                    label +
                        " has neither a non-empty inherited /TU entry nor a non-empty /Alt entry in its enclosing "
                        "structure element",
                    id);
        }
        VANTLE_TRY(const Object* rect_object, pdf::resolve_optional(&doc_, widget.get("Rect"), depth_));
        bool has_appearance = false;
        // A /Rect whose width and height are both within 2^-52 of zero counts as satisfied without
        // /AP: [10 10 10 10] passes, while [0 0 1 0] still needs /AP.
        if (const auto r = annotations::rectangle(rect_object)) {
            constexpr double kEpsilon = 2.220446049250313e-16;  // 2^-52
            has_appearance = std::fabs((*r)[0] - (*r)[2]) <= kEpsilon && std::fabs((*r)[1] - (*r)[3]) <= kEpsilon;
        }
        if (!has_appearance) {
            VANTLE_TRY(const Object* ap, pdf::resolve_optional(&doc_, widget.get("AP"), depth_));
            // Only a value that is a dictionary counts as an appearance dictionary.
            has_appearance = ap && ap->is_dictionary();
        }
        if (!has_appearance)
            summary.widgets_without_appearances.emplace_back(label + " has no appearance dictionary", id);
        return Unit{};
    }

    // /TU of the field the widget belongs to: a widget that is a kid of a field (its parent has
    // /FT) reads the field's, otherwise the widget's own, inherited from its ancestors.
    PdfResult<bool> widget_has_non_empty_tu(const Dictionary& widget) {
        const Dictionary* node = &widget;
        VANTLE_TRY(const Object* parent_object, pdf::resolve_optional(&doc_, widget.get("Parent"), depth_));
        // A widget whose /Parent has /FT is a kid of that field, so the search starts at the
        // field; otherwise it starts at the widget itself.
        if (const Dictionary* parent = parent_object ? parent_object->as_dictionary() : nullptr; parent && parent->has("FT"))
            node = parent;
        pdf::Visited visited;
        for (std::size_t steps = 0;; ++steps) {
            // The nearest node holding /TU decides, even when its value is empty; an ancestor's
            // /TU cannot override it.
            if (node->has("TU")) return pdf::has_non_empty_string_entry(&doc_, *node, "TU", depth_);
            const Object* parent = node->get("Parent");
            if (!parent) return false;
            // Both the step limit and the cycle check end the run with a reference-depth error,
            // before the parent is resolved.
            if (steps >= depth_) return PdfError::reference_depth(depth_);
            if (const auto pid = parent->as_reference(); pid && !visited.insert(*pid))
                return PdfError::reference_depth(depth_);
            VANTLE_TRY(const Object* resolved, pdf::resolve_optional(&doc_, parent, depth_));
            node = resolved ? resolved->dictionary_of() : nullptr;
            if (!node) return false;
        }
    }

    const InspectInput& in_;
    const pdf::Document& doc_;
    std::size_t depth_;
    std::uint64_t total_;
    annotations::StructureLookup lookup_;
    bool catalog_has_lang_ = false;
    std::map<PdfObjectId, bool> xfa_verdicts_;
};

}  // namespace

// A NotApplicable need returns an empty summary without reading the document; an error from the
// walk ends the inspection and its partial findings are not returned.
PdfResult<FormSummary> inspect(const InspectInput& input) {
    if (input.need == InspectionNeed::NotApplicable) return FormSummary{};
    Walk walk(input);
    VANTLE_CHECK(walk.run());
    return std::move(walk.summary);
}

}  // namespace vantle::forms
