// What the natural-language checks of the catalog and the structure tree find: the lists its rows
// read. The structure walk fills them; the content walk keeps its own marked-content lists.
#pragma once

#include "vantle/core/failure.hpp"

namespace vantle::language {

struct LanguageSummary {
    // /Lang values refused by each tag syntax: the catalog first, then structure elements.
    RuleFailures language_failures;         // RFC 1766 form (PDF/A-1)
    RuleFailures language_failures_pdfa23;  // PDF/A-2 and PDF/A-3
    RuleFailures language_failures_pdfua1;  // PDF/UA-1
    // Structure elements whose text alternatives have no language of their own or inherited.
    RuleFailures actual_text_language_failures;
    RuleFailures alt_text_language_failures;
    RuleFailures expansion_text_language_failures;
};

}  // namespace vantle::language
