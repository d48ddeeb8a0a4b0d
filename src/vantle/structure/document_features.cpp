/*
 * Gathers catalog-level facts for the later rule rows. `FeatureDemand::for_profile` turns a
 * profile into the union of flags from every profile set that contains it.
 * `inspect_document_features` then reads, in order: the catalog id, /MarkInfo, /ViewerPreferences,
 * the catalog language, the structure tree, file specifications and optional content, catalog
 * restrictions, and finally embedded files. Each optional part runs only as far as the demand
 * flags ask. Resolution errors from any step end the inspection through `VANTLE_TRY` and
 * `VANTLE_CHECK` instead of leaving a partial summary.
 */
#include "vantle/structure/document_features.hpp"

#include "vantle/language/language.hpp"
#include "vantle/catalog/inspect.hpp"
#include "vantle/files/inspect.hpp"

namespace vantle::structure {

// A profile may belong to several sets, and their flags are ORed together. For example, a profile
// in both `kPdfA23` and `kPdfA2` gets the unicode, optional-content and embedded-file scan and
// stream flags, plus `kEmbeddedFilesArePdfa`.
FeatureDemand FeatureDemand::for_profile(ValidationProfile profile) {
    using F = FeatureDemand;
    namespace P = profiles;
    struct Demand {
        ProfileSet profiles;
        std::uint16_t flags;
    };
    static constexpr Demand kDemands[] = {
        {P::kPdfA1, F::kEmbeddedFileSpecs},
        {P::kLevelA, F::kRoleMapAndTaggedLanguage | F::kElementRules | F::kElementLangPdfa},
        {P::kPdfA23, F::kUnicodeStructureTypes | F::kOptionalContentNames | F::kOptionalContentOrder |
                         F::kEmbeddedFileScan | F::kEmbeddedFileStreams},
        {P::kPdfA2, F::kEmbeddedFilesArePdfa},
        {P::kPdfA3, F::kAssociatedFiles},
        {P::kPdfUa1, F::kRoleMapAndTaggedLanguage | F::kElementRules | F::kElementLangPdfua |
                         F::kOptionalContentNames | F::kEmbeddedFileNames | F::kEmbeddedFileScan},
    };
    std::uint16_t flags = 0;
    for (const Demand& d : kDemands)
        if (d.profiles.contains(profile)) flags |= d.flags;
    return FeatureDemand{flags};
}

namespace {

struct DictionaryEntryFacts {
    std::optional<PdfObjectId> object_id;
    const pdf::Dictionary* dictionary = nullptr;
};

// `object_id` is set only when the entry is written as a reference. `dictionary` stays null when
// the key is missing, resolves to nothing, or resolves to something other than a dictionary.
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
                                                           const SafetyLimits& limits,
                                                           const DocumentFeatureContext& context) {
    DocumentFeatureSummary s;
    // The trailer's /Root gives the catalog id even when no catalog was loaded. It is copied into
    // the files summary before the early return, so both carry it in that case.
    if (const pdf::Object* root = document.trailer().get("Root")) s.catalog_id = root->as_reference();
    s.files.catalog_id = s.catalog_id;
    if (!catalog || !catalog->dictionary) return s;
    const std::size_t depth = limits.max_reference_depth;
    const pdf::Dictionary& cat = *catalog->dictionary;
    // With a loaded catalog, its own object id replaces the one read from the trailer.
    s.catalog_id = catalog->object_id;

    VANTLE_TRY(auto mark_info, entry_facts(document, cat, "MarkInfo", depth));
    s.mark_info_object_id = mark_info.object_id;
    s.mark_info_is_dictionary = mark_info.dictionary != nullptr;
    if (mark_info.dictionary) {
        // /Marked and /Suspects are read only from a /MarkInfo dictionary; otherwise they stay
        // empty optionals.
        VANTLE_TRY(s.marked, pdf::resolved_bool(&document, *mark_info.dictionary, "Marked", depth));
        VANTLE_TRY(s.suspects, pdf::resolved_bool(&document, *mark_info.dictionary, "Suspects", depth));
    }

    VANTLE_TRY(auto prefs, entry_facts(document, cat, "ViewerPreferences", depth));
    s.viewer_preferences_object_id = prefs.object_id;
    s.viewer_preferences_is_dictionary = prefs.dictionary != nullptr;
    if (prefs.dictionary) {
        VANTLE_TRY(s.display_doc_title, pdf::resolved_bool(&document, *prefs.dictionary, "DisplayDocTitle", depth));
    }

    // The catalog's /Lang against every tag syntax; the rows pick the one of their profile.
    auto add = [](RuleFailures& list, std::optional<RuleFailure> f) {
        if (f) list.push_back(std::move(*f));
    };
    // Each language check yields at most one failure. All three are recorded, and each row later
    // reads the list for its own profile.
    add(s.language.language_failures, language::inspect_dictionary(&document, cat, "document catalog", s.catalog_id, depth));
    add(s.language.language_failures_pdfa23,
        language::inspect_dictionary_pdfa23(&document, cat, "document catalog", s.catalog_id, depth));
    add(s.language.language_failures_pdfua1,
        language::inspect_dictionary_pdfua1(&document, cat, "document catalog", s.catalog_id, depth));

    // A null /StructTreeRoot is treated the same as a missing one.
    if (const pdf::Object* root = cat.get("StructTreeRoot"); root && !root->is_null()) {
        s.structure_tree.present = true;
        s.structure_tree.root_object_id = root->as_reference();
        VANTLE_TRY(const pdf::Object* resolved, pdf::resolve_optional(&document, root, depth));
        // The tree walk runs only when the root resolves to a dictionary. A present but invalid
        // root leaves `valid` false and the element lists empty.
        s.structure_tree.valid = resolved && resolved->is_dictionary();
        if (s.structure_tree.valid) {
            VANTLE_CHECK(inspect_structure_tree(document, *resolved->as_dictionary(), demand, limits, s));
        }
    }
    s.catalog_has_lang = pdf::contains_key(cat, "Lang");
    s.struct_tree_root_present = s.structure_tree.present;
    s.struct_tree_root_object_id = s.structure_tree.root_object_id;

    // Copied again because the catalog id may have changed since the first copy.
    s.files.catalog_id = s.catalog_id;

    using D = FeatureDemand;
    // The dependent flags need their parent flags. PDF/A-2 gets scan, streams and embedded PDF/A
    // together. PDF/UA-1 alone gets scan without streams, so `streams` and `embedded_pdfa` stay
    // off. The content order check also needs names.
    const files::FileDemand file_demand{
        .name_tree_file_specs = demand.has(D::kEmbeddedFileSpecs),
        .file_names = demand.has(D::kEmbeddedFileNames),
        .scan = demand.has(D::kEmbeddedFileScan),
        .streams = demand.has(D::kEmbeddedFileScan) && demand.has(D::kEmbeddedFileStreams),
        .embedded_pdfa = demand.has(D::kEmbeddedFileScan) && demand.has(D::kEmbeddedFileStreams) &&
                         demand.has(D::kEmbeddedFilesArePdfa),
        .associated = demand.has(D::kAssociatedFiles),
        .optional_content = demand.has(D::kOptionalContentNames),
        .optional_content_order = demand.has(D::kOptionalContentNames) && demand.has(D::kOptionalContentOrder),
    };
    const files::FileInput file_input{document, cat, context.pages, limits, file_demand, context.embedded_pdf};
    // Names and optional content are inspected before the catalog restrictions. Embedded files
    // come last, and that step reuses the same input and files summary.
    VANTLE_CHECK(files::inspect_names_and_optional_content(file_input, s.files, s.file_specs_with_embedded_files));

    const catalog::CatalogInput catalog_input{document, cat, s.catalog_id, context.pages, limits};
    VANTLE_CHECK(catalog::inspect_pages(catalog_input, s.catalog_restrictions));
    VANTLE_CHECK(catalog::inspect_catalog_entries(catalog_input, s.catalog_restrictions));
    s.catalog_has_acro_form = pdf::contains_key(cat, "AcroForm");
    // /AcroForm counts as an action candidate as well as setting its own flag.
    s.catalog_has_action_candidates = pdf::contains_key(cat, "OpenAction") || pdf::contains_key(cat, "AA") ||
                                      pdf::contains_key(cat, "Outlines") || pdf::contains_key(cat, "AcroForm");

    VANTLE_CHECK(files::inspect_embedded_files(file_input, s.files));
    return s;
}

}  // namespace vantle::structure
