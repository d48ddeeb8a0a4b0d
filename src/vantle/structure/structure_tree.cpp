#include <set>

#include "vantle/structure/document_features.hpp"

namespace vantle::structure {

namespace {

using pdf::Dictionary;
using pdf::Object;

struct Context {
    bool parent_has_lang = false;
    std::optional<PdfObjectId> parent_page_id;
};

class StructureWalker {
public:
    StructureWalker(const pdf::Document& document, const FeatureDemand& demand, const SafetyLimits& limits,
                    StructureTreeSummary& summary)
        : doc_(document), demand_(demand), limits_(limits), summary_(summary) {}

    PdfResult<Unit> kids(const Object* value, const Context& ctx, std::size_t depth) {
        if (depth > limits_.max_reference_depth) return PdfError::reference_depth(limits_.max_reference_depth);
        if (++elements_ > limits_.max_object_count) {
            return PdfError::too_many_objects(elements_, limits_.max_object_count);
        }
        const std::optional<PdfObjectId> kid_id = value->as_reference();
        VANTLE_TRY(const Object* kid, pdf::resolve_optional(&doc_, value, limits_.max_reference_depth));
        if (!kid) return Unit{};
        if (const pdf::Array* items = kid->as_array()) {
            for (const auto& item : *items) VANTLE_CHECK(kids(item.get(), ctx, depth + 1));
            return Unit{};
        }
        const Dictionary* dict = kid->as_dictionary();
        if (!dict) return Unit{};
        if (ctx.parent_has_lang && records_language()) {
            VANTLE_TRY(auto type, pdf::resolved_name(&doc_, *dict, "Type", limits_.max_reference_depth));
            if (type && *type == "MCR") {
                VANTLE_TRY(auto mcid, pdf::resolved_integer(&doc_, *dict, "MCID", limits_.max_reference_depth));
                auto page = page_of(*dict);
                if (!page) page = ctx.parent_page_id;
                if (mcid && page) summary_.tagged_text_language.emplace(*page, *mcid);
            }
        }
        if (kid_id) {
            // An element that is its own ancestor would be walked forever.
            if (!ancestors_.insert(*kid_id).second) return PdfError::reference_depth(limits_.max_reference_depth);
            auto r = element(*dict, ctx, depth);
            ancestors_.erase(*kid_id);
            return r;
        }
        return element(*dict, ctx, depth);
    }

private:
    bool records_language() const { return demand_.has(FeatureDemand::kRoleMapAndTaggedLanguage); }

    std::optional<PdfObjectId> page_of(const Dictionary& dict) const {
        const Object* pg = dict.get("Pg");
        return pg ? pg->as_reference() : std::nullopt;
    }

    PdfResult<Unit> element(const Dictionary& dict, const Context& ctx, std::size_t depth) {
        VANTLE_TRY(auto s, pdf::resolved_name(&doc_, dict, "S", limits_.max_reference_depth));
        if (!s) return Unit{};  // marked-content and object references are not elements
        const Object* lang = dict.get("Lang");
        const bool has_lang = lang && !lang->is_null();
        Context child;
        child.parent_has_lang = has_lang || ctx.parent_has_lang;
        child.parent_page_id = page_of(dict);
        if (!child.parent_page_id) child.parent_page_id = ctx.parent_page_id;
        const Object* k = dict.get("K");
        if (!k) return Unit{};
        if (child.parent_has_lang && records_language() && child.parent_page_id) {
            // MCID integers among the element's kids, directly or in a /K array.
            VANTLE_TRY(const Object* kv, pdf::resolve_optional(&doc_, k, limits_.max_reference_depth));
            auto record = [&](const Object* o) -> PdfResult<Unit> {
                VANTLE_TRY(const Object* v, pdf::resolve_optional(&doc_, o, limits_.max_reference_depth));
                if (v && v->is_integer()) summary_.tagged_text_language.emplace(*child.parent_page_id, *v->as_integer());
                return Unit{};
            };
            if (kv && kv->is_array()) {
                for (const auto& item : *kv->as_array()) VANTLE_CHECK(record(item.get()));
            } else if (kv) {
                VANTLE_CHECK(record(kv));
            }
        }
        return kids(k, child, depth + 1);
    }

    const pdf::Document& doc_;
    const FeatureDemand& demand_;
    const SafetyLimits& limits_;
    StructureTreeSummary& summary_;
    std::uint64_t elements_ = 0;
    std::set<PdfObjectId> ancestors_;
};

}  // namespace

PdfResult<Unit> inspect_structure_tree(const pdf::Document& document, const pdf::Dictionary& root,
                                       const FeatureDemand& demand, const SafetyLimits& limits,
                                       StructureTreeSummary& summary) {
    const pdf::Object* k = root.get("K");
    if (!k) return Unit{};
    StructureWalker walker(document, demand, limits, summary);
    return walker.kids(k, Context{}, 0);
}

}  // namespace vantle::structure
