// What the XObjects and images inspection finds: the lists its rows read.
#pragma once

#include "vantle/core/failure.hpp"

namespace vantle::xobjects {

// One list per JPEG 2000 rule, in the order of the rows.
struct Jpeg2000Failures {
    RuleFailures channels;
    RuleFailures color_specs;
    RuleFailures color_method;
    RuleFailures color_space;
    RuleFailures bit_depth;
};

// Every list keeps the order of the content walk's XObject map; an entry carries the XObject's
// object id when it was reached through a reference.
struct XObjectSummary {
    RuleFailures image_alternates;
    RuleFailures image_opi;
    RuleFailures image_interpolate;
    RuleFailures image_bits_per_component;        // PDF/A-1: 1, 2, 4 or 8
    RuleFailures image_bits_per_component_pdfa2;  // PDF/A-2/3: 16 too
    Jpeg2000Failures jpeg2000_failures;
    RuleFailures mask_bits_per_component;
    RuleFailures form_opi;
    RuleFailures form_postscript;
    RuleFailures form_reference;
    RuleFailures postscript_xobject;
};

}  // namespace vantle::xobjects
