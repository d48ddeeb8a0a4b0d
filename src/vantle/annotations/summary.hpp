// What the annotations inspection finds: the lists its rows read, each in document order (page by
// page, then position in /Annots).
#pragma once

#include "vantle/core/failure.hpp"

namespace vantle::annotations {

struct AnnotationSummary {
    RuleFailures pages_missing_tabs;                   // pages with annotations but no /Tabs /S
    RuleFailures invalid_subtypes;                     // outside the PDF/A-1 list
    RuleFailures invalid_subtypes_pdfa2;               // outside the PDF/A-2/3 list
    RuleFailures invalid_opacities;                    // /CA other than 1
    RuleFailures invalid_flags;                        // PDF/A-1 flags
    RuleFailures invalid_flags_pdfa2;                  // PDF/A-2/3 flags
    RuleFailures missing_flags_pdfa2;                  // no /F (Popup exempt)
    RuleFailures missing_appearances_pdfa2;            // no /AP where one is required
    RuleFailures color_uses;                           // /C or /IC arrays
    RuleFailures invalid_appearance_entries;           // /AP with keys other than only /N
    RuleFailures invalid_button_appearances;           // button /N not a state dictionary of streams
    RuleFailures invalid_other_appearances;            // /N not a stream
    RuleFailures annotations_not_nested_in_annot;      // visible, not under an Annot element
    RuleFailures links_not_nested_in_link;             // visible links not under a Link element
    RuleFailures links_missing_contents;               // visible links without /Contents
    RuleFailures annotations_missing_contents_or_alt;  // visible, no /Contents and no element /Alt
    RuleFailures trapnet_annotations;                  // visible TrapNet annotations
    RuleFailures printer_mark_annotations;             // visible PrinterMark annotations in the structure
    RuleFailures contents_language_failures;           // /Contents with no language
};

}  // namespace vantle::annotations
