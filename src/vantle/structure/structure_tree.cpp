/*
 * Walks the structure tree depth-first from the root's /K and fills the structure-tree, language,
 * nesting and table summaries of the document features. inspect_structure_tree reads the role map
 * and class map as the demand asks, builds a StructureWalker, calls kids on the root's /K, then
 * calls finish, which must come after the walk because the H-with-Hn list and the unmapped-type
 * flag need every element seen. Context carries what a kid inherits (its parent's resolved type,
 * page and whether a /Lang is in force); checks on an element alone run at its first visit, checks
 * on its parent at every listing. FeatureDemand bits gate each group of checks, and SafetyLimits
 * bound depth, element count and array scans.
 */
#include <set>
#include <tuple>
#include <unordered_set>

#include "vantle/core/utf8.hpp"
#include "vantle/language/language.hpp"
#include "vantle/structure/document_features.hpp"
#include "vantle/structure/role_map.hpp"
#include "vantle/tables/inspect.hpp"

namespace vantle::structure {

namespace {

using pdf::Dictionary;
using pdf::Object;
using TypeName = std::optional<std::string_view>;

// Built fresh by each element for its kids; the root's kids get the default, with no type, no page
// and no /Lang in force.
struct Context {
    TypeName parent_standard_type;  // none at the root, under unresolved elements, or without element rules
    std::optional<PdfObjectId> parent_page_id;
    bool parent_has_lang = false;
};

// A direct structure kid: a kid resolving to a dictionary whose /S is a name.
struct StructureKid {
    TypeName type;  // its /S through the role map; none when that does not resolve
    // Points into the document's own objects.
    const Dictionary* dictionary = nullptr;
    // Set only when the kid was written as a reference.
    std::optional<PdfObjectId> object_id;
};

// An unresolved type never matches, so in negated tests such as !is_one_of it counts as a
// mismatch: an LI under an unresolved parent is reported.
bool is_one_of(TypeName type, std::initializer_list<std::string_view> names) {
    if (!type) return false;
    for (std::string_view n : names)
        if (*type == n) return true;
    return false;
}

// "H3" gives 3; "H", "H0", "H7" and "H10" give none.
std::optional<int> heading_level(TypeName type) {
    if (!type || type->size() != 2 || (*type)[0] != 'H') return std::nullopt;
    const char d = (*type)[1];
    if (d < '1' || d > '6') return std::nullopt;
    return d - '0';
}

class StructureWalker;

// The tables' view of the kids, answered by the walk's own reading.
class WalkKidReader final : public tables::KidReader {
public:
    explicit WalkKidReader(const StructureWalker& walker) : walker_(walker) {}
    PdfResult<std::vector<tables::TableStructureKid>> direct_structure_kids(const Dictionary& element) const override;

private:
    const StructureWalker& walker_;
};

// Holds references into the features summary and the demand and limits, so all of them must
// outlive the walker.
class StructureWalker {
public:
    // role_map_ is declared before resolved_, so the map is moved in before resolved_ binds to its
    // resolver; kid_reader_ comes last and takes *this.
    StructureWalker(const pdf::Document& document, const FeatureDemand& demand, const SafetyLimits& limits,
                    DocumentFeatureSummary& features, RoleMapSummary role_map, const Dictionary* class_map)
        : doc_(document),
          demand_(demand),
          limits_(limits),
          tree_(features.structure_tree),
          language_(features.language),
          nesting_(features.nesting),
          role_map_(std::move(role_map)),
          resolved_(role_map_.resolved),
          class_map_(class_map),
          tables_(document, limits, features.tables),
          kid_reader_(*this) {}

    // Every call counts against max_object_count, array containers and non-dictionary values
    // included; depth grows by one for each array item and again for each element's /K.
    PdfResult<Unit> kids(const Object* value, const Context& ctx, std::size_t depth) {
        if (depth > limits_.max_reference_depth) return PdfError::reference_depth(limits_.max_reference_depth);
        if (++elements_ > limits_.max_object_count) {
            return PdfError::too_many_objects(elements_, limits_.max_object_count);
        }
        // The id is read before resolving, so an element reached by reference keeps its object id
        // while a direct dictionary gets none.
        const std::optional<PdfObjectId> kid_id = value->as_reference();
        VANTLE_TRY(const Object* kid, resolve(value));
        if (!kid) return Unit{};
        if (const pdf::Array* items = kid->as_array()) {
            for (const auto& item : *items) VANTLE_CHECK(kids(item.get(), ctx, depth + 1));
            return Unit{};
        }
        const Dictionary* dict = kid->as_dictionary();
        if (!dict) return Unit{};
        // A marked-content reference under a /Lang records its (page, MCID) pair, using its own
        // /Pg and otherwise the page inherited from its parent.
        if (ctx.parent_has_lang && records_language()) {
            VANTLE_TRY(auto type, name_of(*dict, "Type"));
            if (type && *type == "MCR") {
                VANTLE_TRY(auto mcid, pdf::resolved_integer(&doc_, *dict, "MCID", limits_.max_reference_depth));
                auto page = page_of(*dict);
                if (!page) page = ctx.parent_page_id;
                if (mcid && page) tree_.tagged_text_language.emplace(*page, *mcid);
            }
        }
        // Only referenced elements are tracked, and only along the current path: the id is erased
        // on return, so the same element under another parent is walked again and repeat work is
        // left to element().
        if (kid_id) {
            // An element that is its own ancestor would be walked forever.
            if (!ancestors_.insert(*kid_id).second) return PdfError::reference_depth(limits_.max_reference_depth);
            auto r = element(*dict, kid_id, ctx, depth);
            ancestors_.erase(*kid_id);
            return r;
        }
        return element(*dict, std::nullopt, ctx, depth);
    }

    // What only the whole walk can say.
    void finish() {
        // H elements are kept aside during the walk and reported only if some H1 to H6 was seen
        // anywhere; either way the holding list ends empty.
        if (tree_.uses_hn) tree_.heading_elements_with_h_in_presence_of_hn = std::move(tree_.h_heading_elements);
        tree_.h_heading_elements.clear();
        tree_.role_map_has_cycle = role_map_.has_cycle;
        tree_.role_map_has_standard_remap = role_map_.has_standard_remap;
        // Checks every /S name seen at a first visit; the first that does not resolve sets the
        // flag and stops. Without this demand bit the flag stays unset.
        if (demand_.has(FeatureDemand::kRoleMapAndTaggedLanguage)) {
            for (const std::string& type : tree_.structure_types) {
                if (!resolved_.resolve(type)) {
                    tree_.has_unmapped_type = true;
                    break;
                }
            }
        }
    }

    // The kids of an element: the items of /K when it is an array (at most `max_object_count`
    // looked at), else /K itself; those resolving to a dictionary with a name /S count.
    PdfResult<std::vector<StructureKid>> structure_kids(const Dictionary& element) const {
        // Reads kids without going through kids(), so these reads count neither against the
        // element count nor toward the ancestor set.
        std::vector<StructureKid> out;
        const Object* stored = element.get("K");
        VANTLE_TRY(const Object* k, resolve(stored));
        if (!k) return out;
        auto add = [&](const Object* item) -> PdfResult<Unit> {
            VANTLE_TRY(const Object* v, resolve(item));
            const Dictionary* dict = v ? v->as_dictionary() : nullptr;
            if (!dict) return Unit{};
            VANTLE_TRY(auto s, name_of(*dict, "S"));
            if (!s) return Unit{};
            out.push_back(StructureKid{resolved_.resolve(*s), dict, item->as_reference()});
            return Unit{};
        };
        if (const pdf::Array* items = k->as_array()) {
            std::size_t looked = 0;
            for (const auto& item : *items) {
                // Array items past max_object_count are skipped without error.
                if (++looked > limits_.max_object_count) break;
                VANTLE_CHECK(add(item.get()));
            }
        } else {
            VANTLE_CHECK(add(stored));  // as stored: a single kid given by reference keeps its id
        }
        return out;
    }

private:
    // Gates the MCID recording and the unmapped-type pass.
    bool records_language() const { return demand_.has(FeatureDemand::kRoleMapAndTaggedLanguage); }
    // Gates the /P, nesting, heading, Form, alternative-text, Note and table checks.
    bool element_rules() const { return demand_.has(FeatureDemand::kElementRules); }

    PdfResult<const Object*> resolve(const Object* value) const {
        return pdf::resolve_optional(&doc_, value, limits_.max_reference_depth);
    }
    PdfResult<std::optional<std::string>> name_of(const Dictionary& dict, std::string_view key) const {
        return pdf::resolved_name(&doc_, dict, key, limits_.max_reference_depth);
    }
    // The string a key resolves to, if it is one.
    PdfResult<const std::string*> string_of(const Dictionary& dict, std::string_view key) const {
        VANTLE_TRY(const Object* v, resolve(dict.get(key)));
        return v ? v->as_string() : nullptr;
    }

    // Only a /Pg given by reference counts; it is not resolved or checked to be a page.
    static std::optional<PdfObjectId> page_of(const Dictionary& dict) {
        const Object* pg = dict.get("Pg");
        return pg ? pg->as_reference() : std::nullopt;
    }

    PdfResult<Unit> element(const Dictionary& dict, std::optional<PdfObjectId> id, const Context& ctx,
                            std::size_t depth) {
        // An element listed under several parents is one element: what depends on it alone is
        // looked at once; what depends on its parent, at every listing.
        const bool first_visit = checked_.insert(&dict).second;
        // Runs before the /S test, so every dictionary kid, element or not, has its /Lang
        // inspected once.
        if (first_visit) check_language(dict, id);

        VANTLE_TRY(auto s, name_of(dict, "S"));
        if (!s) return Unit{};  // marked-content and object references are not elements
        if (first_visit) {
            // Raw /S names, not resolved types; finish resolves them.
            tree_.structure_types.insert(*s);
            if (demand_.has(FeatureDemand::kUnicodeStructureTypes) && !is_valid_utf8(*s)) {
                tree_.invalid_unicode_structure_types.emplace_back("a structure element /S name is not valid UTF-8",
                                                                   id);
            }
        }

        const Object* lang = dict.get("Lang");
        Context child;
        // Any non-null /Lang counts, whatever its value, so an empty or malformed tag still stops
        // the missing-language reports below it.
        child.parent_has_lang = (lang && !lang->is_null()) || ctx.parent_has_lang;
        child.parent_page_id = page_of(dict);
        if (!child.parent_page_id) child.parent_page_id = ctx.parent_page_id;
        // The subtree depends on the element and on what its kids inherit; it is walked once per
        // distinct inheritance.
        const bool first_descent = descended_.emplace(&dict, child.parent_has_lang, child.parent_page_id).second;
        if (first_descent) VANTLE_CHECK(inherited_language(dict, id, child));

        TypeName type;
        // The type is resolved at every listing; element_checks runs only at the first visit,
        // while parent_checks and the table inspection run at each listing because they take the
        // parent's type.
        if (element_rules()) {
            type = resolved_.resolve(*s);
            if (first_visit) VANTLE_CHECK(check_parent_entry(dict, id));
            parent_checks(*s, type, id, ctx.parent_standard_type);
            if (type) {
                if (first_visit) VANTLE_CHECK(element_checks(dict, id, *type));
                VANTLE_CHECK(tables_.inspect_element(
                    tables::TableElement{dict, id, *type, ctx.parent_standard_type}, kid_reader_));
            }
        }
        // None when element rules are off, so the kids' parent checks then never see a parent
        // type.
        child.parent_standard_type = type;

        // A repeat listing with the same inheritance stops here, after its parent checks, without
        // walking the subtree again.
        if (!first_descent) return Unit{};
        const Object* k = dict.get("K");
        if (!k) return Unit{};
        return kids(k, child, depth + 1);
    }

    // The element's /Lang against the tag syntaxes the profile asks for.
    void check_language(const Dictionary& dict, std::optional<PdfObjectId> id) {
        // Each inspect call returns at most one failure, which the helper appends when present.
        const std::size_t depth = limits_.max_reference_depth;
        auto add = [](RuleFailures& list, std::optional<RuleFailure> f) {
            if (f) list.push_back(std::move(*f));
        };
        if (demand_.has(FeatureDemand::kElementLangPdfa)) {
            add(language_.language_failures, language::inspect_dictionary(&doc_, dict, "structure element", id, depth));
            add(language_.language_failures_pdfa23,
                language::inspect_dictionary_pdfa23(&doc_, dict, "structure element", id, depth));
        }
        if (demand_.has(FeatureDemand::kElementLangPdfua)) {
            add(language_.language_failures_pdfua1,
                language::inspect_dictionary_pdfua1(&doc_, dict, "structure element", id, depth));
        }
    }

    // Text alternatives without any language, and the MCIDs whose text has one.
    PdfResult<Unit> inherited_language(const Dictionary& dict, std::optional<PdfObjectId> id, const Context& child) {
        // Only when no /Lang is in force from the element or any ancestor; any string value
        // counts, even an empty one.
        if (element_rules() && !child.parent_has_lang) {
            struct Alternative {
                std::string_view key;
                RuleFailures language::LanguageSummary::*list;
                const char* message;
            };
            static constexpr Alternative kAlternatives[] = {
                {"ActualText", &language::LanguageSummary::actual_text_language_failures,
                 "a structure element /ActualText string has no local, inherited, or catalog /Lang"},
                {"Alt", &language::LanguageSummary::alt_text_language_failures,
                 "a structure element /Alt string has no local, inherited, or catalog /Lang"},
                {"E", &language::LanguageSummary::expansion_text_language_failures,
                 "a structure element /E string has no local, inherited, or catalog /Lang"},
            };
            for (const Alternative& a : kAlternatives) {
                VANTLE_TRY(const std::string* text, string_of(dict, a.key));
                if (text) (language_.*a.list).emplace_back(a.message, id);
            }
        }
        // MCIDs are recorded only with a /Lang in force, language recording demanded and a page
        // known.
        if (!child.parent_has_lang || !records_language() || !child.parent_page_id) return Unit{};
        // MCID integers among the element's kids, directly or in a /K array.
        VANTLE_TRY(const Object* kv, resolve(dict.get("K")));
        auto record = [&](const Object* o) -> PdfResult<Unit> {
            VANTLE_TRY(const Object* v, resolve(o));
            // Only integer kids are taken here; marked-content reference dictionaries are recorded
            // in kids() when walked.
            if (v && v->is_integer()) tree_.tagged_text_language.emplace(*child.parent_page_id, *v->as_integer());
            return Unit{};
        };
        if (kv && kv->is_array()) {
            for (const auto& item : *kv->as_array()) VANTLE_CHECK(record(item.get()));
        } else if (kv) {
            VANTLE_CHECK(record(kv));
        }
        return Unit{};
    }

    // Only presence and non-null are tested; what /P points to is not.
    PdfResult<Unit> check_parent_entry(const Dictionary& dict, std::optional<PdfObjectId> id) {
        const Object* p = dict.get("P");
        if (!p || p->is_null()) {
            tree_.structure_elements_missing_parent.emplace_back(
                "a structure element dictionary does not contain the /P parent entry", id);
        }
        return Unit{};
    }

    // The nesting rules that look at the parent, at every listing of the element.
    void parent_checks(std::string_view own_name, TypeName type, std::optional<PdfObjectId> id, TypeName parent) {
        // TOCI is tested by its raw /S name while LI and LBody use the resolved type, so a custom
        // name mapped to TOCI is not held to this rule.
        if (own_name == "TOCI" && !is_one_of(parent, {"TOC"})) {
            nesting_.toci_elements_not_contained_in_toc.emplace_back(
                "a TOCI structure element is not contained in a TOC structure element", id);
        }
        if (is_one_of(type, {"LI"}) && !is_one_of(parent, {"L"})) {
            nesting_.li_elements_not_contained_in_list.emplace_back(
                "an LI structure element is not contained in an L structure element", id);
        }
        if (is_one_of(type, {"LBody"}) && !is_one_of(parent, {"LI"})) {
            nesting_.lbody_elements_not_contained_in_li.emplace_back(
                "an LBody structure element is not contained in an LI structure element", id);
        }
        // Reported on the child, with the child's id; a child whose type did not resolve counts as
        // invalid.
        if (is_one_of(parent, {"TOC"}) && !is_one_of(type, {"TOC", "TOCI", "Caption"})) {
            nesting_.toc_elements_with_invalid_children.emplace_back(
                "a TOC structure element contains a child other than TOC, TOCI, or Caption", id);
        }
    }

    // The rules of an element whose type resolved that depend on it alone.
    PdfResult<Unit> element_checks(const Dictionary& dict, std::optional<PdfObjectId> id, std::string_view type) {
        // Either a PrintField /Role attribute or exactly one widget OBJR kid is enough.
        if (type == "Form") {
            VANTLE_TRY(bool role, attributes_contain_role(dict));
            VANTLE_TRY(bool one_widget, has_one_interactive_child(dict));
            if (!role && !one_widget) {
                tree_.form_elements_without_role_with_invalid_children.emplace_back(
                    "a Form structure element without a /Role attribute does not have exactly one OBJR child "
                    "identifying a Widget annotation",
                    id);
            }
        }
        // Headings are checked in the order of first visits, which is the walk's traversal order.
        check_heading(type, id);

        // Kids are read once and shared by the H count and the caption and list checks.
        VANTLE_TRY(const std::vector<StructureKid> kids, structure_kids(dict));
        std::size_t h_kids = 0;
        // Kids whose type did not resolve never count as H.
        for (const StructureKid& k : kids) h_kids += is_one_of(k.type, {"H"}) ? 1 : 0;
        if (h_kids > 1) {
            tree_.structure_elements_with_multiple_h_children.emplace_back(
                "a structure element contains more than one H child", id);
        }

        if (type == "Figure" || type == "Formula") {
            VANTLE_TRY(const std::string* alt, string_of(dict, "Alt"));
            VANTLE_TRY(const std::string* actual, string_of(dict, "ActualText"));
            // /Alt must be a non-empty string while /ActualText may be any string: an empty /Alt
            // with an empty /ActualText passes, and an empty /Alt alone fails.
            if (!(alt && !alt->empty()) && !actual) {
                if (type == "Figure") {
                    tree_.figure_elements_missing_alternative_text.emplace_back(
                        "a Figure structure element has neither a non-empty /Alt nor an /ActualText string", id);
                } else {
                    tree_.formula_elements_missing_alternative_text.emplace_back(
                        "a Formula structure element has neither a non-empty /Alt nor an /ActualText string", id);
                }
            }
        }
        if (type == "Note") VANTLE_CHECK(check_note(dict, id));

        // The test also gets the kid's index, which the caption test needs.
        auto any_kid = [&](auto&& test) {
            for (std::size_t i = 0; i < kids.size(); ++i)
                if (test(kids[i], i)) return true;
            return false;
        };
        auto caption_not_first = [&] {
            // Index 0 is exempt: a Caption as first kid passes, a Caption at index 1 or later
            // fails.
            return any_kid([](const StructureKid& k, std::size_t i) { return i != 0 && is_one_of(k.type, {"Caption"}); });
        };
        if (type == "TOC" && caption_not_first()) {
            nesting_.toc_elements_with_caption_not_first.emplace_back(
                "a TOC structure element contains a Caption child after its first child", id);
        }
        if (type == "L") {
            if (caption_not_first()) {
                nesting_.list_elements_with_caption_not_first.emplace_back(
                    "an L structure element contains a Caption child after its first child", id);
            }
            // A kid whose type did not resolve counts as invalid here too.
            if (any_kid([](const StructureKid& k, std::size_t) { return !is_one_of(k.type, {"L", "LI", "Caption"}); })) {
                nesting_.list_elements_with_invalid_children.emplace_back(
                    "an L structure element contains a child other than L, LI, or Caption", id);
            }
        }
        if (type == "LI" &&
            any_kid([](const StructureKid& k, std::size_t) { return !is_one_of(k.type, {"Lbl", "LBody"}); })) {
            nesting_.list_items_with_invalid_children.emplace_back(
                "an LI structure element contains a child other than Lbl or LBody", id);
        }
        return Unit{};
    }

    // The level sequence runs over the whole document in traversal order.
    void check_heading(std::string_view type, std::optional<PdfObjectId> id) {
        if (type == "H") {
            tree_.h_heading_elements.emplace_back(
                "an H structure element is present together with H1-H6 structure elements", id);
            return;
        }
        const std::optional<int> level = heading_level(type);
        if (!level) return;
        // The first heading must be H1; after H3, H4 or any lower level such as H1 passes, but H5
        // fails.
        const bool valid = tree_.last_heading_level ? *level <= *tree_.last_heading_level + 1 : *level == 1;
        if (!valid) {
            tree_.heading_elements_with_invalid_nesting.emplace_back(
                "heading level H" + std::to_string(*level) + " skips an intervening heading level", id);
        }
        // Updated even after an invalid level, so in H1, H3, H4 only H3 is reported.
        tree_.last_heading_level = static_cast<std::uint8_t>(*level);
        tree_.uses_hn = true;
    }

    PdfResult<Unit> check_note(const Dictionary& dict, std::optional<PdfObjectId> id) {
        VANTLE_TRY(const std::string* note_id, string_of(dict, "ID"));
        // A missing /ID, a non-string one and an empty one are all reported the same way and never
        // enter the owner table.
        if (!note_id || note_id->empty()) {
            tree_.note_elements_missing_id.emplace_back("a Note structure element does not contain a non-empty /ID string",
                                                        id);
            return Unit{};
        }
        static constexpr const char* kShared = "a Note structure element has an ID shared with another Note";
        // The first Note with an ID owns it. Three Notes sharing "x" give three entries: the
        // second adds the owner and itself, the third only itself.
        auto [owner, added] = tree_.note_id_owners.emplace(*note_id, id);
        if (added) return Unit{};
        if (tree_.duplicate_note_ids.insert(*note_id).second) {
            tree_.note_elements_with_duplicate_id.emplace_back(kShared, owner->second);
        }
        tree_.note_elements_with_duplicate_id.emplace_back(kShared, id);
        return Unit{};
    }

    // Attribute objects of /A (a dictionary or an array of them) and of the classes /C names.
    PdfResult<bool> attributes_contain_role(const Dictionary& dict) const {
        // Looks for an attribute object with /O PrintField that has a /Role key, in /A first and
        // then in the ClassMap entries of the classes /C names; each scan stops once found.
        bool found = false;
        auto look_at = [&](const Object* value) -> PdfResult<Unit> {
            VANTLE_TRY(const Object* v, resolve(value));
            if (!v) return Unit{};
            auto one = [&](const Object* item) -> PdfResult<Unit> {
                VANTLE_TRY(const Object* a, resolve(item));
                const Dictionary* attr = a ? a->as_dictionary() : nullptr;
                if (!attr) return Unit{};
                VANTLE_TRY(auto owner, name_of(*attr, "O"));
                // Only the presence of /Role is tested, not its value.
                if (owner && *owner == "PrintField" && pdf::contains_key(*attr, "Role")) found = true;
                return Unit{};
            };
            if (const pdf::Array* items = v->as_array()) {
                std::size_t looked = 0;
                for (const auto& item : *items) {
                    if (found || ++looked > limits_.max_object_count) break;
                    VANTLE_CHECK(one(item.get()));
                }
                return Unit{};
            }
            return one(v);
        };
        VANTLE_CHECK(look_at(dict.get("A")));
        // /C is consulted only with a ClassMap and only when /A had no match.
        if (found || !class_map_) return found;
        VANTLE_TRY(const Object* c, resolve(dict.get("C")));
        if (!c) return false;
        auto by_class = [&](const Object* name) -> PdfResult<Unit> {
            VANTLE_TRY(const Object* n, resolve(name));
            const std::string* class_name = n ? n->as_name() : nullptr;
            if (class_name) VANTLE_CHECK(look_at(class_map_->get(*class_name)));
            return Unit{};
        };
        if (const pdf::Array* names = c->as_array()) {
            std::size_t looked = 0;
            for (const auto& name : *names) {
                if (found || ++looked > limits_.max_object_count) break;
                VANTLE_CHECK(by_class(name.get()));
            }
        } else {
            VANTLE_CHECK(by_class(c));
        }
        return found;
    }

    // /K is one object, or an array of exactly one: an OBJR whose /Obj is a Widget annotation.
    PdfResult<bool> has_one_interactive_child(const Dictionary& dict) const {
        // /K must resolve to the OBJR itself or to an array of length 1 holding it; any other
        // length fails.
        VANTLE_TRY(const Object* k, resolve(dict.get("K")));
        if (!k) return false;
        if (const pdf::Array* items = k->as_array()) {
            if (items->size() != 1) return false;
            // The single item, resolved, replaces k so both forms share the checks below.
            VANTLE_TRY(k, resolve((*items)[0].get()));
        }
        const Dictionary* objr = k ? k->as_dictionary() : nullptr;
        if (!objr) return false;
        VANTLE_TRY(auto type, name_of(*objr, "Type"));
        if (!type || *type != "OBJR") return false;
        VANTLE_TRY(const Object* target, resolve(objr->get("Obj")));
        const Dictionary* annotation = target ? target->as_dictionary() : nullptr;
        if (!annotation) return false;
        VANTLE_TRY(auto subtype, name_of(*annotation, "Subtype"));
        return subtype && *subtype == "Widget";
    }

    const pdf::Document& doc_;
    const FeatureDemand& demand_;
    const SafetyLimits& limits_;
    StructureTreeSummary& tree_;
    language::LanguageSummary& language_;
    nesting::NestingSummary& nesting_;
    RoleMapSummary role_map_;
    const ResolvedRoleMap& resolved_;
    const Dictionary* class_map_;
    tables::TableInspector tables_;
    WalkKidReader kid_reader_;
    // Counts calls to kids() against max_object_count.
    std::uint64_t elements_ = 0;
    // Ids of referenced elements on the current descent path only.
    std::set<PdfObjectId> ancestors_;
    // The document keeps every object it hands out, so a dictionary's address names it for the run.
    std::unordered_set<const Dictionary*> checked_;
    // Pairs each element with the inheritance it was descended under; see element().
    std::set<std::tuple<const Dictionary*, bool, std::optional<PdfObjectId>>> descended_;
};

// Copies each resolved type into an owned string and leaves the standard type at its default when
// unresolved.
PdfResult<std::vector<tables::TableStructureKid>> WalkKidReader::direct_structure_kids(const Dictionary& element) const {
    VANTLE_TRY(const std::vector<StructureKid> kids, walker_.structure_kids(element));
    std::vector<tables::TableStructureKid> out;
    out.reserve(kids.size());
    for (const StructureKid& k : kids) {
        tables::TableStructureKid kid;
        if (k.type) kid.standard_type = std::string(*k.type);
        kid.dictionary = k.dictionary;
        kid.object_id = k.object_id;
        out.push_back(std::move(kid));
    }
    return out;
}

}  // namespace

PdfResult<Unit> inspect_structure_tree(const pdf::Document& document, const pdf::Dictionary& root,
                                       const FeatureDemand& demand, const SafetyLimits& limits,
                                       DocumentFeatureSummary& features) {
    // Without this demand bit the default summary is used, whose resolver answers standard names
    // only, so every custom type then counts as unresolved.
    const std::size_t depth = limits.max_reference_depth;
    RoleMapSummary role_map;
    if (demand.has(FeatureDemand::kRoleMapAndTaggedLanguage)) {
        VANTLE_TRY(role_map, inspect_role_map(&document, root, depth, limits.max_object_count));
    }
    const Dictionary* class_map = nullptr;
    // Read only for element rules, since only the Form /Role lookup uses it.
    if (demand.has(FeatureDemand::kElementRules)) {
        VANTLE_TRY(const Object* cm, pdf::resolve_optional(&document, root.get("ClassMap"), depth));
        class_map = cm ? cm->as_dictionary() : nullptr;
    }
    StructureWalker walker(document, demand, limits, features, std::move(role_map), class_map);
    // A root without /K walks nothing, and finish still runs to copy the role-map flags.
    if (const Object* k = root.get("K")) VANTLE_CHECK(walker.kids(k, Context{}, 0));
    walker.finish();
    return Unit{};
}

}  // namespace vantle::structure
