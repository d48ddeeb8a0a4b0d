// What the font inspection finds: one list of failed checks per font rule (and per profile
// variant of a rule), in the order the rows read them.
#pragma once

#include "vantle/core/failure.hpp"

namespace vantle::fonts {

struct FontEmbeddingSummary {
    // Visible fonts other than Type 0 and Type 3 without an accepted program; the text is the
    // font's description alone.
    RuleFailures failures;
    RuleFailures invalid_types;
    RuleFailures invalid_base_fonts;
    RuleFailures invalid_first_chars;
    RuleFailures invalid_last_chars;
    RuleFailures invalid_widths;
    RuleFailures invalid_font_file_subtypes;
    RuleFailures invalid_font_file_subtypes_pdfa2;
    RuleFailures incompatible_type0_system_info;
    RuleFailures incompatible_type0_system_info_pdfa2;
    RuleFailures incompatible_type0_system_info_pdfua1;
    RuleFailures invalid_cid_to_gid_maps;
    RuleFailures invalid_cid_to_gid_maps_pdfa2;
    RuleFailures unembedded_cmaps;
    RuleFailures unembedded_predefined_cmaps;
    RuleFailures invalid_cmap_wmodes;
    RuleFailures invalid_cmap_cids;
    RuleFailures invalid_cmap_references;
    RuleFailures oversized_cmap_cids;
    // PDF/A-1: a subset without a /CharSet, or a rendered glyph it does not list; PDF/A-2 and -3
    // (`_pdfa2`): only the latter.
    RuleFailures invalid_type1_subset_charsets;
    RuleFailures invalid_type1_subset_charsets_pdfa2;
    RuleFailures invalid_type1_charsets_pdfua1;
    RuleFailures invalid_cid_subset_cidsets;
    RuleFailures invalid_cid_subset_cidsets_pdfua1;
    RuleFailures missing_cid_subset_cidsets;
    RuleFailures invalid_nonsymbolic_truetype_encodings;
    RuleFailures invalid_nonsymbolic_truetype_encodings_pdfa2;
    RuleFailures invalid_nonsymbolic_truetype_encodings_pdfua1;
    RuleFailures invalid_nonsymbolic_truetype_cmaps;
    RuleFailures invalid_symbolic_truetype_encodings;
    RuleFailures invalid_symbolic_truetype_cmaps;
    RuleFailures invalid_symbolic_truetype_cmaps_pdfa2;
    RuleFailures invalid_unicode_mappings;
    RuleFailures unicode_mapping_type3_exemptions;
    // `invalid_unicode_mappings` without the entries of `unicode_mapping_type3_exemptions`: what
    // PDF/A-2 and -3 report.
    RuleFailures invalid_unicode_mappings_pdfa23;
    RuleFailures invalid_unicode_values;
    RuleFailures invalid_unicode_values_pdfua1;
    RuleFailures unicode_pua_without_actual_text;
    RuleFailures notdef_glyphs;
    RuleFailures notdef_glyphs_pdfua1;
    RuleFailures missing_truetype_glyphs;
    RuleFailures missing_type1_glyphs;
    RuleFailures inconsistent_truetype_widths;
    // PDF/UA-1 reports missing glyphs of every font type under one rule: both presence lists,
    // sorted together.
    RuleFailures missing_glyphs_pdfua1;
    // The graphics-state nesting list stays with the content walk, whose row reports it.
};

}  // namespace vantle::fonts
