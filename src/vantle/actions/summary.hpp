// What the actions inspection finds: the lists its rows read, and the outline items and embedded
// file specifications other families read.
//
// Outline labels ("outline item child sibling sibling …") grow with an item's place in its
// sibling chain, so writing each out would cost memory quadratic in the length of the chain. A
// list's report shows only its first entry's text (and whether every entry is the same, which
// distinct places never are), so in a list the first entries that come from outline items are
// written out and every further one is counted on the second such entry (`repeats`, no object
// id): the aggregated failure and its number of checks are those of the full list.
#pragma once

#include "vantle/core/failure.hpp"

namespace vantle::actions {

struct ActionSummary {
    RuleFailures invalid_action_types;                 // /S outside the PDF/A-1 list
    RuleFailures invalid_action_types_pdfa2;           // /S outside the PDF/A-2/3 list
    RuleFailures invalid_named_actions;                // Named with /N outside the four page moves
    RuleFailures widgets_with_actions;                 // widgets with /A
    RuleFailures widgets_with_additional_actions;      // widgets with /AA
    RuleFailures fields_with_additional_actions;       // form fields with /AA
    RuleFailures catalog_with_additional_actions;      // the catalog has /AA
    RuleFailures pages_with_additional_actions;        // pages with /AA
    RuleFailures outline_entries;                      // every outline item (read by the outline-language row)
    RuleFailures file_specs_with_embedded_files;       // records of files::inspect_file_spec for action /F
    RuleFailures file_specs_missing_f_or_uf;           // action /F embedding a file without /F or /UF
    RuleFailures file_specs_missing_or_empty_f_or_uf;  // ... without a non-empty /F and /UF string
    RuleFailures media_clips_missing_ct;               // Rendition media clips without /CT
    RuleFailures media_clips_missing_alt;              // ... without a well-formed /Alt
};

}  // namespace vantle::actions
