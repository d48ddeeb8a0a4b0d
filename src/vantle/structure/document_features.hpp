// Catalog-level facts gathered once per document, before the content walk.
#pragma once

#include <optional>
#include <vector>

#include "vantle/core/errors.hpp"
#include "vantle/core/limits.hpp"
#include "vantle/core/profile.hpp"
#include "vantle/core/report.hpp"
#include "vantle/pdf/resolve.hpp"

namespace vantle {

// What a profile asks the document-features inspection to look at.
struct FeatureDemand {
    bool structure_rules = false;  // the structure-element rules of the accessible levels and PDF/UA
    bool pdfua = false;
    static FeatureDemand for_profile(ValidationProfile profile);
};

struct StructureTreeSummary {
    std::optional<PdfObjectId> root_object_id;
    bool present = false;
    bool valid = false;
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
    StructureTreeSummary structure_tree;
};

// Reads the catalog facts. Without a catalog everything stays absent.
PdfResult<DocumentFeatureSummary> inspect_document_features(const pdf::Document& document,
                                                           const std::optional<pdf::Catalog>& catalog,
                                                           const FeatureDemand& demand, const SafetyLimits& limits);

}  // namespace vantle
