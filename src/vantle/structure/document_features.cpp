#include "vantle/structure/document_features.hpp"

namespace vantle::structure {

FeatureDemand FeatureDemand::for_profile(ValidationProfile profile) {
    static constexpr std::uint16_t kByProfile[] = {
        0x0080,  // PDF/A-1b
        0x008B,  // PDF/A-1a
        0x0E64,  // PDF/A-2b
        0x0E6F,  // PDF/A-2a
        0x0E64,  // PDF/A-2u
        0x1664,  // PDF/A-3b
        0x166F,  // PDF/A-3a
        0x1664,  // PDF/A-3u
        0x0333,  // PDF/UA-1
    };
    return FeatureDemand{kByProfile[ordinal(profile)]};
}

namespace {

struct DictionaryEntryFacts {
    std::optional<PdfObjectId> object_id;
    const pdf::Dictionary* dictionary = nullptr;
};

PdfResult<DictionaryEntryFacts> entry_facts(const pdf::Document& document, const pdf::Dictionary& catalog,
                                            std::string_view key, std::size_t depth) {
    DictionaryEntryFacts facts;
    const pdf::Object* value = catalog.get(key);
    if (!value) return facts;
    facts.object_id = value->as_reference();
    VANTLE_TRY(const pdf::Object* resolved, pdf::resolve_optional(&document, value, depth));
    if (resolved) facts.dictionary = resolved->as_dictionary();
    return facts;
}

}  // namespace

PdfResult<DocumentFeatureSummary> inspect_document_features(const pdf::Document& document,
                                                           const std::optional<pdf::Catalog>& catalog,
                                                           const FeatureDemand& demand,
                                                           const SafetyLimits& limits) {
    DocumentFeatureSummary s;
    if (!catalog || !catalog->dictionary) return s;
    const std::size_t depth = limits.max_reference_depth;
    const pdf::Dictionary& cat = *catalog->dictionary;
    s.catalog_id = catalog->object_id;

    VANTLE_TRY(auto mark_info, entry_facts(document, cat, "MarkInfo", depth));
    s.mark_info_object_id = mark_info.object_id;
    s.mark_info_is_dictionary = mark_info.dictionary != nullptr;
    if (mark_info.dictionary) {
        VANTLE_TRY(s.marked, pdf::resolved_bool(&document, *mark_info.dictionary, "Marked", depth));
        VANTLE_TRY(s.suspects, pdf::resolved_bool(&document, *mark_info.dictionary, "Suspects", depth));
    }

    VANTLE_TRY(auto prefs, entry_facts(document, cat, "ViewerPreferences", depth));
    s.viewer_preferences_object_id = prefs.object_id;
    s.viewer_preferences_is_dictionary = prefs.dictionary != nullptr;
    if (prefs.dictionary) {
        VANTLE_TRY(s.display_doc_title, pdf::resolved_bool(&document, *prefs.dictionary, "DisplayDocTitle", depth));
    }

    if (const pdf::Object* root = cat.get("StructTreeRoot"); root && !root->is_null()) {
        s.structure_tree.present = true;
        s.structure_tree.root_object_id = root->as_reference();
        VANTLE_TRY(const pdf::Object* resolved, pdf::resolve_optional(&document, root, depth));
        s.structure_tree.valid = resolved && resolved->is_dictionary();
        if (s.structure_tree.valid) {
            VANTLE_CHECK(inspect_structure_tree(document, *resolved->as_dictionary(), demand, limits, s.structure_tree));
        }
    }
    s.catalog_contains_lang = pdf::contains_key(cat, "Lang");
    s.struct_tree_root_present = s.structure_tree.present;
    s.struct_tree_root_object_id = s.structure_tree.root_object_id;

    s.catalog_has_acro_form = pdf::contains_key(cat, "AcroForm");
    // Outline items and form fields carry actions too; without them the actions walk would be skipped.
    s.catalog_has_action_candidates = pdf::contains_key(cat, "OpenAction") || pdf::contains_key(cat, "AA") ||
                                      pdf::contains_key(cat, "Outlines") || pdf::contains_key(cat, "AcroForm");
    return s;
}

}  // namespace vantle::structure
