// What the inspection of name trees, embedded and associated files, optional content and file
// specifications finds: the lists its rows read.
#pragma once

#include <optional>

#include "vantle/core/failure.hpp"
#include "vantle/core/object_id.hpp"

namespace vantle::files {

struct FileSummary {
    std::optional<PdfObjectId> catalog_id;  // the object of the catalog-level rows
    bool contains_embedded_files_name = false;  // /Names is a dictionary with a non-null /EmbeddedFiles
    bool contains_optional_content = false;     // /OCProperties present and not null
    RuleFailures file_specs_missing_or_empty_f_or_uf;
    RuleFailures file_specs_missing_f_or_uf;
    RuleFailures file_specs_missing_af_relationship;
    RuleFailures file_specs_not_associated;
    RuleFailures embedded_files_with_invalid_mime;
    RuleFailures embedded_files_not_pdfa;
    RuleFailures optional_content_missing_names;
    RuleFailures optional_content_duplicate_names;
    RuleFailures optional_content_invalid_orders;
    RuleFailures optional_content_as_entries;
};

}  // namespace vantle::files
