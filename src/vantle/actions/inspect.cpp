/*
 * Walks the actions a PDF document can run and records rule failures into an ActionSummary.
 * inspect builds one Inspector, whose run visits the catalog's /OpenAction and /AA, the outline
 * tree, each page's /AA and annotations, and then the AcroForm fields. Every action found goes
 * through inspect_action, which checks its /S type, a named action's /N, a GoToR or SubmitForm
 * file target and a media rendition's clip, and then follows /Next. Visited sets keyed by object
 * reference keep an action, outline item, clip or field from being inspected twice and end
 * reference loops. Outline entries are labelled through a shared label tree, and the first outline
 * entry pushed into a list that then has two or more entries stands for all later outline entries
 * in that list.
 */
#include "vantle/actions/inspect.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>

#include "vantle/core/utf8.hpp"
#include "vantle/files/file_spec.hpp"

namespace vantle::actions {

using pdf::Dictionary;
using pdf::Object;

namespace {

// These are the action /S values accepted for invalid_action_types; invalid_action_types_pdfa2
// also accepts GoToE.
constexpr std::array<std::string_view, 6> kPdfA1Types{"GoTo", "GoToR", "Thread", "URI", "Named", "SubmitForm"};
constexpr std::array<std::string_view, 4> kNamedActions{"NextPage", "PrevPage", "FirstPage", "LastPage"};
// Only these /AA keys of the catalog are followed, and any other key is ignored; kPageKeys,
// kAnnotationKeys and kFieldKeys play the same part for pages, annotations and form fields.
constexpr std::array<std::string_view, 5> kCatalogKeys{"WC", "WS", "DS", "WP", "DP"};
constexpr std::array<std::string_view, 2> kPageKeys{"O", "C"};
constexpr std::array<std::string_view, 10> kAnnotationKeys{"E", "X", "D", "U", "Fo", "Bl", "PO", "PC", "PV", "PI"};
constexpr std::array<std::string_view, 4> kFieldKeys{"K", "F", "V", "C"};

// A missing name (nullopt) is never listed, so an absent /S or /N counts as forbidden.
template <std::size_t N>
bool listed(const std::array<std::string_view, N>& names, const std::optional<std::string>& name) {
    return name && std::find(names.begin(), names.end(), *name) != names.end();
}

// Outline and form-field actions pass accept_stream true and use dictionary_of; catalog, page and
// annotation actions use as_dictionary. A null input gives null.
const Dictionary* dictionary(const Object* o, bool accept_stream) {
    if (!o) return nullptr;
    return accept_stream ? o->dictionary_of() : o->as_dictionary();
}

// Where something was found. Outline items are labelled by their path through the outline
// ("outline item child sibling …"); the path is kept as a node of the walk's label tree and
// written out only when a list needs the text.
struct Label {
    std::int64_t outline = -1;  // node of the outline label tree, or none
    std::string text;           // the whole label, or what follows the outline path

    // Keeps the outline node, so a label derived from an outline item, such as its " /A", is still
    // grouped with the outline entries by push.
    Label with(std::string_view more) const { return Label{outline, text + std::string(more)}; }
};

class Inspector {
public:
    explicit Inspector(const InspectInput& in)
        : in_(in), doc_(in.document), depth_(in.limits.max_reference_depth) {}

    ActionSummary summary;

    // The order of the walk fixes the order of entries in each list: catalog first, then the
    // outline, the pages in order, and the form fields last. Without a catalog the summary stays
    // empty.
    PdfResult<Unit> run() {
        if (!in_.catalog) return Unit{};
        const Dictionary& catalog = *in_.catalog->dictionary;
        const PdfObjectId catalog_id = in_.catalog->object_id;
        // The bare presence of /AA is reported on its own, whatever it holds; the actions inside
        // it are checked next.
        if (pdf::contains_key(catalog, "AA"))
            summary.catalog_with_additional_actions.emplace_back("document catalog contains /AA", catalog_id);
        if (const Object* open = catalog.get("OpenAction"))
            VANTLE_CHECK(inspect_action(open, Label{-1, "catalog /OpenAction"}, 0, false));
        VANTLE_CHECK(inspect_additional_actions(catalog.get("AA"), kCatalogKeys, Label{-1, "catalog /AA"}, false));

        VANTLE_TRY(const Object* outlines_object, pdf::resolve_optional(&doc_, catalog.get("Outlines"), depth_));
        const Dictionary* outlines = outlines_object ? outlines_object->dictionary_of() : nullptr;
        // Only an outline dictionary that has /First is walked.
        if (outlines && outlines->has("First")) VANTLE_CHECK(inspect_outline(outlines->get("First")));

        // One visited set is handed to every for_each_annotation call for all pages.
        pdf::Visited annotations;
        for (std::size_t p = 0; p < in_.pages.size(); ++p) {
            const Dictionary* page = pdf::page_dictionary(doc_, in_.pages[p], depth_);
            // A page that does not resolve to a dictionary is skipped without an error.
            if (!page) continue;
            const std::string page_label = "page " + std::to_string(p + 1);
            if (pdf::contains_key(*page, "AA"))
                summary.pages_with_additional_actions.emplace_back(page_label + " contains /AA", in_.pages[p].id());
            VANTLE_CHECK(inspect_additional_actions(page->get("AA"), kPageKeys, Label{-1, page_label + " /AA"}, false));
            VANTLE_CHECK(pdf::for_each_annotation(
                doc_, *page, depth_, annotations,
                [&](std::size_t i, std::optional<PdfObjectId> id, const Dictionary& annotation) -> PdfResult<Unit> {
                    const std::string label =
                        "annotation " + std::to_string(i) + " on page " + std::to_string(p + 1);
                    VANTLE_TRY(const std::optional<std::string> subtype,
                               pdf::resolved_name(&doc_, annotation, "Subtype", depth_));
                    // Widgets are reported just for having /A or /AA; their actions are still
                    // inspected below, like any other annotation's.
                    if (subtype == "Widget") {
                        if (annotation.has("A"))
                            summary.widgets_with_actions.emplace_back(label + " is a Widget containing /A", id);
                        if (annotation.has("AA"))
                            summary.widgets_with_additional_actions.emplace_back(label + " is a Widget containing /AA",
                                                                                  id);
                    }
                    if (const Object* action = annotation.get("A"))
                        VANTLE_CHECK(inspect_action(action, Label{-1, label + " /A"}, 0, false));
                    VANTLE_CHECK(inspect_additional_actions(annotation.get("AA"), kAnnotationKeys,
                                                            Label{-1, label + " /AA"}, false));
                    return Unit{};
                }));
        }

        VANTLE_TRY(const Object* form_object, pdf::resolve_optional(&doc_, catalog.get("AcroForm"), depth_));
        if (const Dictionary* form = form_object ? form_object->dictionary_of() : nullptr)
            VANTLE_CHECK(inspect_acro_form(*form));
        return Unit{};
    }

private:
    // ---- labels and lists

    std::string text(const Label& label) const {
        // Non-outline labels are stored whole. For outline labels, the parent chain is climbed up
        // to, but not including, node 0 (the root "outline item"), and the steps are then read
        // back root first. Example: node 2 (sibling, parent 1) with node 1 (child, parent 0) gives
        // "outline item child sibling".
        if (label.outline < 0) return label.text;
        std::vector<bool> steps;  // true: sibling
        for (std::int64_t n = label.outline; n > 0; n = outline_nodes_[static_cast<std::size_t>(n)].parent)
            steps.push_back(outline_nodes_[static_cast<std::size_t>(n)].sibling);
        std::string out = "outline item";
        for (auto it = steps.rbegin(); it != steps.rend(); ++it) out += *it ? " sibling" : " child";
        return out + label.text;
    }

    // The list needs this entry's text: it is not an outline entry, or the list has no entry yet
    // that stands for the outline entries after it.
    bool needs_text(const RuleFailures& list, const Label& label) const {
        return label.outline < 0 || !holders_.count(&list);
    }

    void push(RuleFailures& list, const Label& label, RuleFailure entry) {
        // Once a holder exists, further outline entries add no line of their own. Their repeats go
        // to the holder, and its object id is dropped because it then stands for several objects.
        // Example: in an empty list, the first outline item is pushed with its text, the second is
        // pushed and becomes the holder, and a third adds its repeats to the second.
        if (!needs_text(list, label)) {
            RuleFailure& holder = list[holders_.at(&list)];
            holder.repeats += entry.repeats;
            holder.object_id = std::nullopt;
            return;
        }
        list.push_back(std::move(entry));
        // A holder is chosen only among outline entries and only when the list has at least two
        // entries, so the first outline entry in an empty list always keeps its own line.
        if (label.outline >= 0 && list.size() >= 2) holders_.emplace(&list, list.size() - 1);
    }

    void add(RuleFailures& list, const Label& label, std::string_view tail, std::optional<PdfObjectId> id) {
        // The label text is built only when it will be kept; otherwise an empty text is passed and
        // push folds the entry into the holder.
        push(list, label, RuleFailure(needs_text(list, label) ? text(label) + std::string(tail) : std::string(), id));
    }

    // ---- actions

    template <std::size_t N>
    PdfResult<Unit> inspect_additional_actions(const Object* value, const std::array<std::string_view, N>& keys,
                                               const Label& label, bool accept_stream) {
        // An absent /AA, or one that does not resolve to a dictionary, adds nothing. Each key
        // found starts a fresh action chain at depth 0, labelled for example "page 3 /AA /O".
        if (!value) return Unit{};
        VANTLE_TRY(const Object* resolved, pdf::resolve_optional(&doc_, value, depth_));
        const Dictionary* aa = dictionary(resolved, accept_stream);
        if (!aa) return Unit{};
        for (std::string_view key : keys) {
            const Object* entry = aa->get(key);
            if (!entry) continue;
            VANTLE_CHECK(inspect_action(entry, label.with(" /" + utf8_lossy(key)), 0, accept_stream));
        }
        return Unit{};
    }

    PdfResult<Unit> inspect_action(const Object* value, const Label& label, std::size_t depth, bool accept_stream) {
        // depth counts /Next steps from where the chain began; past max_reference_depth the whole
        // inspection fails rather than just this chain stopping.
        if (depth > depth_) return PdfError::reference_depth(depth_);
        // The id is taken before resolving, so only actions reached by reference are
        // de-duplicated; a direct action dictionary is inspected every time it is met.
        const std::optional<PdfObjectId> id = value->as_reference();
        VANTLE_TRY(const Object* resolved, pdf::resolve_optional(&doc_, value, depth_));
        const Dictionary* action = dictionary(resolved, accept_stream);
        if (!action) return Unit{};
        // An action object already inspected on any earlier path is skipped together with its
        // /Next chain, which also ends reference loops through /Next.
        if (id && !actions_.insert(*id)) return Unit{};

        VANTLE_TRY(const std::optional<std::string> type, pdf::resolved_name(&doc_, *action, "S", depth_));
        // A Rendition is still reported as a forbidden type by both lists below; the clip check is
        // extra.
        if (type == "Rendition") VANTLE_CHECK(inspect_rendition_media_clip(*action, label));
        constexpr std::string_view kBadType = " has a missing or forbidden /S";
        // Example: /S /JavaScript is added to both lists, /S /GoToE only to this first one, and a
        // missing /S to both.
        if (!listed(kPdfA1Types, type)) add(summary.invalid_action_types, label, kBadType, id);
        if (!listed(kPdfA1Types, type) && type != "GoToE") add(summary.invalid_action_types_pdfa2, label, kBadType, id);
        if (type == "Named") {
            VANTLE_TRY(const std::optional<std::string> named, pdf::resolved_name(&doc_, *action, "N", depth_));
            // A missing /N is reported as well as an unlisted one.
            if (!listed(kNamedActions, named))
                add(summary.invalid_named_actions, label, " has a missing or forbidden named action /N", id);
        }
        if (type == "GoToR" || type == "SubmitForm") VANTLE_CHECK(inspect_file_target(*action, label, id));

        VANTLE_TRY(const Object* next, pdf::resolve_optional(&doc_, action->get("Next"), depth_));
        if (!next) return Unit{};
        // A single /Next is followed through its original value, not the resolved object, so its
        // reference id reaches the de-duplication in the recursive call.
        if (next->dictionary_of()) return inspect_action(action->get("Next"), label.with(" /Next"), depth + 1, accept_stream);
        // An array of /Next actions is checked in order, each labelled with its index, for example
        // " /Next[1]"; empty elements are skipped.
        if (const pdf::Array* chain = next->as_array()) {
            for (std::size_t i = 0; i < chain->size(); ++i) {
                if (!(*chain)[i]) continue;
                VANTLE_CHECK(inspect_action((*chain)[i].get(), label.with(" /Next[" + std::to_string(i) + "]"),
                                            depth + 1, accept_stream));
            }
        }
        return Unit{};
    }

    PdfResult<Unit> inspect_file_target(const Dictionary& action, const Label& label, std::optional<PdfObjectId> id) {
        const Object* target = action.get("F");
        VANTLE_TRY(const Object* resolved, pdf::resolve_optional(&doc_, target, depth_));
        const Dictionary* file_spec = resolved ? resolved->dictionary_of() : nullptr;
        // The /F and /UF checks apply only to a specification that carries /EF. A missing key
        // lands in both lists; a key that is present but fails has_non_empty_string_entry lands
        // only in the second.
        if (file_spec && file_spec->has("EF")) {
            if (!file_spec->has("F") || !file_spec->has("UF"))
                add(summary.file_specs_missing_f_or_uf, label, " /F embedded-file specification is missing /F or /UF",
                    id);
            VANTLE_TRY(const bool f, pdf::has_non_empty_string_entry(&doc_, *file_spec, "F", depth_));
            VANTLE_TRY(const bool uf, pdf::has_non_empty_string_entry(&doc_, *file_spec, "UF", depth_));
            if (!f || !uf)
                add(summary.file_specs_missing_or_empty_f_or_uf, label,
                    " /F embedded-file specification is missing or has an empty /F or /UF", id);
        }
        // Without /F nothing more is done; otherwise files::inspect_file_spec decides whether a
        // record is made, whatever the /EF checks found.
        if (!target) return Unit{};
        RuleFailures& records = summary.file_specs_with_embedded_files;
        const Label spec_label = label.with(" /F");
        // The text is computed before the call and handed over, so the record carries it; push
        // then applies the same holder rule when storing it.
        const std::string spec_text = needs_text(records, spec_label) ? text(spec_label) : std::string();
        VANTLE_TRY(std::optional<RuleFailure> record, files::inspect_file_spec(doc_, target, in_.limits, spec_text));
        if (record) push(records, spec_label, std::move(*record));
        return Unit{};
    }

    PdfResult<Unit> inspect_rendition_media_clip(const Dictionary& action, const Label& label) {
        VANTLE_TRY(const Object* rendition_object, pdf::resolve_optional(&doc_, action.get("R"), depth_));
        const Dictionary* rendition = rendition_object ? rendition_object->dictionary_of() : nullptr;
        if (!rendition) return Unit{};
        VANTLE_TRY(const std::optional<std::string> kind, pdf::resolved_name(&doc_, *rendition, "S", depth_));
        // Only media renditions (/S /MR) have their /C clip checked, and a clip already checked by
        // reference is skipped.
        if (kind != "MR") return Unit{};
        const Object* clip_value = rendition->get("C");
        const std::optional<PdfObjectId> id = clip_value ? clip_value->as_reference() : std::nullopt;
        VANTLE_TRY(const Object* clip_object, pdf::resolve_optional(&doc_, clip_value, depth_));
        const Dictionary* clip = clip_object ? clip_object->dictionary_of() : nullptr;
        if (!clip) return Unit{};
        if (id && !clips_.insert(*id)) return Unit{};
        VANTLE_TRY(const Object* content_type, pdf::resolve_optional(&doc_, clip->get("CT"), depth_));
        // A /CT that is absent and one that resolves to null both count as missing.
        if (!content_type || content_type->is_null())
            add(summary.media_clips_missing_ct, label, " media clip is missing /CT", id);
        VANTLE_TRY(const bool alt, has_correct_media_clip_alt(*clip));
        if (!alt)
            add(summary.media_clips_missing_alt, label, " media clip is missing /Alt or /Alt has an incorrect value",
                id);
        return Unit{};
    }

    // /Alt is pairs of language and text; every text must say something.
    PdfResult<bool> has_correct_media_clip_alt(const Dictionary& clip) {
        VANTLE_TRY(const Object* alt_object, pdf::resolve_optional(&doc_, clip.get("Alt"), depth_));
        const pdf::Array* alt = alt_object ? alt_object->as_array() : nullptr;
        // /Alt must be an array of even length; an empty array passes because no text is then
        // checked. Example: [(en) (Clip)] passes, while [(en) ()] and [(en)] fail.
        if (!alt || alt->size() % 2 != 0) return false;
        for (std::size_t i = 1; i < alt->size(); i += 2) {
            VANTLE_TRY(const Object* text, pdf::resolve_optional(&doc_, (*alt)[i].get(), depth_));
            if (!text || !text->is_string() || text->as_string()->empty()) return false;
        }
        return true;
    }

    // ---- outlines

    // The outline tree, depth first in document order. Items of one level follow each other by
    // /Next and are walked in a loop, so a long level costs no depth; only /First nesting counts
    // towards `max_reference_depth`. Every item is visited once (the visited set ends loops) and
    // at most `max_object_count` items are read.
    PdfResult<Unit> inspect_outline(const Object* first) {
        struct Pending {
            const Object* item;
            std::int64_t label;  // node of the item's label
            std::size_t depth;
        };
        // Node 0 is the root label. The first item uses it as it is, so text() gives "outline
        // item" for that item.
        outline_nodes_.push_back(OutlineNode{-1, false});  // "outline item"
        std::vector<Pending> stack{{first, 0, 0}};
        std::uint64_t items = 0;
        while (!stack.empty()) {
            Pending at = stack.back();
            stack.pop_back();
            // Only /First nesting raises depth, so this limits how deep the tree goes, not how
            // long a level is.
            if (at.depth > depth_) return PdfError::reference_depth(depth_);
            const std::optional<PdfObjectId> id = at.item->as_reference();
            VANTLE_TRY(const Object* resolved, pdf::resolve_optional(&doc_, at.item, depth_));
            const Dictionary* item = resolved ? resolved->dictionary_of() : nullptr;
            if (!item) continue;
            if (id && !outline_items_.insert(*id)) continue;
            // Only items that resolve to dictionaries and have not been seen before are counted.
            if (++items > in_.limits.max_object_count)
                return PdfError::too_many_objects(items, in_.limits.max_object_count);

            const Label label{at.label, ""};
            add(summary.outline_entries, label, " is an outline entry", id);
            // The outline action chain starts at the item's nesting depth, so deeper items leave
            // fewer /Next steps before the depth limit. Outline actions accept stream
            // dictionaries.
            if (const Object* action = item->get("A")) VANTLE_CHECK(inspect_action(action, label.with(" /A"), at.depth, true));
            // The next sibling waits until the children are done, as in a recursive walk.
            if (const Object* next = item->get("Next"))
                stack.push_back(Pending{next, node(at.label, true), at.depth});
            // /First is pushed after /Next so that it is popped first, and children come before
            // the next sibling. Each pushed item gets a new label node whose parent is the current
            // item's node.
            if (const Object* child = item->get("First"))
                stack.push_back(Pending{child, node(at.label, false), at.depth + 1});
        }
        return Unit{};
    }

    // Appends a label node and returns its index. Nodes are never removed, so an index stays valid
    // for the whole run.
    std::int64_t node(std::int64_t parent, bool sibling) {
        outline_nodes_.push_back(OutlineNode{parent, sibling});
        return static_cast<std::int64_t>(outline_nodes_.size() - 1);
    }

    // ---- form fields

    PdfResult<Unit> inspect_acro_form(const Dictionary& form) {
        VANTLE_TRY(const Object* fields_object, pdf::resolve_optional(&doc_, form.get("Fields"), depth_));
        const pdf::Array* fields = fields_object ? fields_object->as_array() : nullptr;
        if (!fields) return Unit{};
        // Fields have their own visited set, separate from the one used for actions.
        pdf::Visited visited;
        for (std::size_t i = 0; i < fields->size(); ++i) {
            if (!(*fields)[i]) continue;
            VANTLE_CHECK(visit_field((*fields)[i].get(), "AcroForm field " + std::to_string(i), 0, true, visited));
        }
        return Unit{};
    }

    PdfResult<Unit> visit_field(const Object* value, const std::string& label, std::size_t depth, bool top_level,
                                pdf::Visited& visited) {
        if (depth > depth_) return PdfError::reference_depth(depth_);
        VANTLE_TRY(const Object* resolved, pdf::resolve_optional(&doc_, value, depth_));
        const Dictionary* field = resolved ? resolved->dictionary_of() : nullptr;
        if (!field) return Unit{};
        // Below the top level, a kid without /T counts as a widget and is skipped along with its
        // own kids; top-level entries are visited whatever they hold.
        if (!top_level && !pdf::contains_key(*field, "T")) return Unit{};  // a widget, not a field
        const std::optional<PdfObjectId> id = value->as_reference();
        // De-duplication by reference happens after the /T test, and it ends loops through /Kids.
        if (id && !visited.insert(*id)) return Unit{};
        if (pdf::contains_key(*field, "AA"))
            summary.fields_with_additional_actions.emplace_back(label + " contains /AA", id);
        VANTLE_CHECK(inspect_additional_actions(field->get("AA"), kFieldKeys, Label{-1, label + " /AA"}, true));
        // Each kid goes one level deeper and is labelled, for example, "AcroForm field 0 child 2
        // child 1".
        VANTLE_TRY(const Object* kids_object, pdf::resolve_optional(&doc_, field->get("Kids"), depth_));
        const pdf::Array* kids = kids_object ? kids_object->as_array() : nullptr;
        if (!kids) return Unit{};
        for (std::size_t k = 0; k < kids->size(); ++k) {
            if (!(*kids)[k]) continue;
            VANTLE_CHECK(visit_field((*kids)[k].get(), label + " child " + std::to_string(k), depth + 1, false, visited));
        }
        return Unit{};
    }

    // parent indexes outline_nodes_, with -1 for the root; sibling tells whether the step from the
    // parent was /Next rather than /First.
    struct OutlineNode {
        std::int64_t parent;
        bool sibling;
    };

    const InspectInput& in_;
    const pdf::Document& doc_;
    // One limit is used for reference resolution, /Next chains, outline nesting and field nesting.
    std::size_t depth_;
    pdf::Visited actions_, outline_items_, clips_;
    std::vector<OutlineNode> outline_nodes_;
    // Maps each list, keyed by its address inside summary, to the index of the entry that stands
    // for all later outline entries.
    std::map<const RuleFailures*, std::size_t> holders_;
};

}  // namespace

PdfResult<ActionSummary> inspect(const InspectInput& input) {
    // NotApplicable inputs get an empty summary without reading the document.
    if (input.need == InspectionNeed::NotApplicable) return ActionSummary{};
    Inspector inspector(input);
    // Any error ends the inspection, and the partial summary is dropped.
    VANTLE_CHECK(inspector.run());
    return std::move(inspector.summary);
}

}  // namespace vantle::actions
