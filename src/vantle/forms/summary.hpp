// What the interactive forms inspection finds: the lists its rows read.
#pragma once

#include "vantle/core/failure.hpp"

namespace vantle::forms {

struct FormSummary {
    RuleFailures invalid_need_appearances;    // /NeedAppearances true or not a boolean
    RuleFailures widgets_without_appearances;  // neither /AP nor an empty /Rect
    RuleFailures widgets_missing_tu_or_alt;    // visible widgets without /TU or element /Alt
    RuleFailures widgets_not_nested_in_form;   // visible widgets not under a Form element
    RuleFailures tu_language_failures;         // fields with /TU and no language
    RuleFailures dynamic_xfa_forms;            // the AcroForm holds dynamic XFA
};

}  // namespace vantle::forms
