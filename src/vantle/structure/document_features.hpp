// Catalog-level facts gathered once per document, before the content walk.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <set>
#include <span>
#include <utility>
#include <vector>

#include "vantle/core/errors.hpp"
#include "vantle/core/limits.hpp"
#include "vantle/core/profile.hpp"
#include "vantle/core/failure.hpp"
#include "vantle/core/utf8.hpp"
#include "vantle/content/summary.hpp"
#include "vantle/pdf/resolve.hpp"
#include "vantle/catalog/summary.hpp"
#include "vantle/files/inspect.hpp"
#include "vantle/files/summary.hpp"
#include "vantle/language/summary.hpp"
#include "vantle/nesting/summary.hpp"
#include "vantle/tables/summary.hpp"

namespace vantle::structure {

// What a profile asks the document-features inspection to look at: a set of flags, each switching
// on an optional part of the inspection.
struct FeatureDemand {
    static constexpr std::uint16_t kRoleMapAndTaggedLanguage = 0x0001;
    static constexpr std::uint16_t kElementRules = 0x0002;
    static constexpr std::uint16_t kUnicodeStructureTypes = 0x0004;
    static constexpr std::uint16_t kElementLangPdfa = 0x0008;
    static constexpr std::uint16_t kElementLangPdfua = 0x0010;
    static constexpr std::uint16_t kOptionalContentNames = 0x0020;
    static constexpr std::uint16_t kOptionalContentOrder = 0x0040;
    static constexpr std::uint16_t kEmbeddedFileSpecs = 0x0080;
    static constexpr std::uint16_t kEmbeddedFileNames = 0x0100;
    static constexpr std::uint16_t kEmbeddedFileScan = 0x0200;
    static constexpr std::uint16_t kEmbeddedFileStreams = 0x0400;
    static constexpr std::uint16_t kEmbeddedFilesArePdfa = 0x0800;
    static constexpr std::uint16_t kAssociatedFiles = 0x1000;

    std::uint16_t flags = 0;
    bool has(std::uint16_t flag) const { return (flags & flag) != 0; }
    static FeatureDemand for_profile(ValidationProfile profile);
};

// ((page object id), MCID) pairs of marked content whose structure element has a language.
using TaggedTextLanguageSet = content::TaggedTextLanguage;

// What the walk over the structure tree finds. Every list holds one record per offending element,
// in traversal order, with the element's object id when it was reached through a reference.
struct StructureTreeSummary {
    std::optional<PdfObjectId> root_object_id;
    bool present = false;  // the catalog has a /StructTreeRoot that is not null
    bool valid = false;    // it resolves to a dictionary
    bool role_map_has_cycle = false;
    bool role_map_has_standard_remap = false;
    bool has_unmapped_type = false;  // a type used in the tree resolves to no standard type
    RuleFailures structure_elements_missing_parent;
    RuleFailures form_elements_without_role_with_invalid_children;
    RuleFailures figure_elements_missing_alternative_text;
    RuleFailures formula_elements_missing_alternative_text;
    RuleFailures note_elements_missing_id;
    RuleFailures note_elements_with_duplicate_id;
    std::map<std::string, std::optional<PdfObjectId>> note_id_owners;  // /ID to the first Note using it
    std::set<std::string> duplicate_note_ids;                          // IDs already reported as shared
    RuleFailures heading_elements_with_invalid_nesting;
    RuleFailures structure_elements_with_multiple_h_children;
    RuleFailures heading_elements_with_h_in_presence_of_hn;
    std::optional<std::uint8_t> last_heading_level;  // of the last H1-H6 met
    RuleFailures h_heading_elements;                 // held back until an H1-H6 is met
    bool uses_hn = false;
    TaggedTextLanguageSet tagged_text_language;
    std::set<std::string> structure_types;  // every /S name met
    RuleFailures invalid_unicode_structure_types;
};

struct DocumentFeatureSummary {
    std::optional<PdfObjectId> catalog_id;
    std::optional<PdfObjectId> mark_info_object_id;
    std::optional<PdfObjectId> viewer_preferences_object_id;
    std::optional<PdfObjectId> struct_tree_root_object_id;
    bool mark_info_is_dictionary = false;
    bool viewer_preferences_is_dictionary = false;
    bool struct_tree_root_present = false;
    std::optional<bool> marked;
    std::optional<bool> suspects;
    std::optional<bool> display_doc_title;
    RuleFailures file_specs_with_embedded_files;
    bool catalog_has_acro_form = false;
    bool catalog_has_action_candidates = false;
    bool catalog_has_lang = false;  // /Lang present and not null
    StructureTreeSummary structure_tree;
    // The families whose findings come from the same walk over the catalog and structure tree.
    language::LanguageSummary language;
    nesting::NestingSummary nesting;
    tables::TableSummary tables;
    files::FileSummary files;
    catalog::CatalogRestrictionSummary catalog_restrictions;
};

// Walks the structure tree from its root dictionary (depth, element count and ancestor cycles are
// bounded) and fills the tree's summary and the element lists of the language, nesting and table
// families in `features`, as far as the demand asks.
PdfResult<Unit> inspect_structure_tree(const pdf::Document& document, const pdf::Dictionary& root,
                                       const FeatureDemand& demand, const SafetyLimits& limits,
                                       DocumentFeatureSummary& features);

// What the catalog-level walks read besides the catalog: the flattened page list, and how an
// embedded document is validated (none: embedded documents are only checked to start as a PDF).
struct DocumentFeatureContext {
    std::span<const pdf::PageEntry> pages;
    const files::EmbeddedPdfCheck* embedded_pdf = nullptr;
};

// Reads the catalog facts. Without a catalog everything stays absent but the catalog id.
PdfResult<DocumentFeatureSummary> inspect_document_features(const pdf::Document& document,
                                                           const std::optional<pdf::Catalog>& catalog,
                                                           const FeatureDemand& demand, const SafetyLimits& limits,
                                                           const DocumentFeatureContext& context = {});

}  // namespace vantle::structure
