// What one walk over every page's content records: the resources actually used, the raw-syntax
// and operand findings, marked-content and text records, and the flags the inspection plan reads.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "vantle/core/object_id.hpp"
#include "vantle/core/failure.hpp"
#include "vantle/core/utf8.hpp"
#include "vantle/pdf/object.hpp"
#include "vantle/pdf/resolve.hpp"

namespace vantle::content {

// A colour space selected by content; `value` is the resolved space (default colour spaces
// substituted), shared with the document, never a deep copy. One entry per distinct (space,
// context); `occurrences` counts the selections it stands for.
struct SelectedColorSpace {
    pdf::ObjectPtr value;
    std::string context;
    std::uint64_t occurrences = 1;
};

// An executed `gs`: `dictionary` is the resolved graphics-state dictionary (or a stream whose
// dictionary applies), shared with the document. One entry per distinct (key, dictionary);
// `occurrences` counts the executions it stands for.
struct ExtGStateUse {
    pdf::ResourceKey key;
    pdf::ObjectPtr dictionary;
    std::uint64_t occurrences = 1;
};

enum class XObjectUseKind : std::uint8_t { Painted, Appearance, Alternate, ExplicitMask, SoftMask };

struct XObjectUse {
    pdf::ResourceKey key;
    pdf::ObjectPtr object;  // the resolved XObject
    bool painted = false;
    bool alternate = false;
    bool explicit_mask = false;
    bool soft_mask = false;
    bool appearance = false;
    std::uint64_t occurrences = 0;
};

struct FormXObjectUse {
    std::uint64_t references = 0;
    bool contains_mcid = false;
};

// One open marked-content sequence.
struct MarkedContent {
    std::optional<std::int64_t> mcid;
    bool actual_text_present = false;
    bool lang_present = false;
    bool is_artifact = false;
    bool is_tagged_content = false;
};

// One distinct text run of a font; `repeats` counts the text-showing operations it stands for.
struct FontTextRun {
    std::string shown_bytes;
    std::optional<std::int64_t> marked_content_id;
    std::optional<PdfObjectId> page_object_id;  // with a marked_content_id only
    bool actual_text_present = false;
    std::uint64_t repeats = 1;
    // Some showing of the run was not in rendering mode 3: its bytes are in the font's shown_bytes.
    bool visible = false;
};

struct FontUse {
    pdf::ResourceKey key;
    pdf::ObjectPtr object;  // the font resource value as found (possibly a reference)
    std::string description;
    std::int64_t rendering_mode = 0;
    // The bytes of each distinct text run shown while the rendering mode was not 3, in order of
    // first showing; a run shown again adds nothing (the codes used are what matters).
    std::string shown_bytes;
    std::vector<FontTextRun> text_runs;
};

// ((page object id), MCID) pairs whose structure element carries a language.
using TaggedTextLanguage = std::set<std::pair<PdfObjectId, std::int64_t>>;

struct ContentExecutionSummary {
    std::vector<SelectedColorSpace> selected_color_spaces;
    std::vector<ExtGStateUse> extgstates;
    std::vector<FontUse> fonts;
    RuleFailures excessive_graphics_state_nesting;
    RuleFailures out_of_range_integers;
    RuleFailures out_of_range_reals;
    RuleFailures out_of_range_reals_pdfa_2;
    RuleFailures underflow_reals_pdfa_2;
    RuleFailures overlong_names;
    RuleFailures overlong_strings;
    RuleFailures overlong_strings_pdfa_2;
    RuleFailures language_failures;
    RuleFailures language_failures_pdfa23;
    RuleFailures language_failures_pdfua1;
    RuleFailures text_language_failures;
    RuleFailures span_actual_text_language_failures;
    RuleFailures span_alt_text_language_failures;
    RuleFailures span_expansion_text_language_failures;
    RuleFailures artifacts_inside_tagged_content;
    RuleFailures tagged_content_inside_artifacts;
    RuleFailures untagged_content;
    RuleFailures inherited_resources;
    RuleFailures icc_cmyk_overprint;
    std::optional<std::string> inline_image_lzw_context;
    std::optional<std::string> inline_image_invalid_filter_context;
    std::optional<std::string> inline_image_interpolate_context;
    std::uint64_t decoded_content_bytes = 0;
    std::map<pdf::ResourceKey, XObjectUse> xobjects;
    std::map<PdfObjectId, FormXObjectUse> form_xobjects;
    std::map<std::string, std::string> invalid_rendering_intents;
    std::map<std::string, std::string> undefined_operators;
    std::set<std::uint32_t> pages_with_transparency;
    bool has_annotations = false;
    bool has_widget_annotations = false;
    bool has_page_or_annotation_actions = false;
    bool has_odd_hex_string = false;
    bool has_non_hex_character = false;
    bool uses_default_gray = false;
};

// The facts the inspection plan settles its unknown needs from once the walk has run.
struct ContentDiscovery {
    bool has_font_uses = false;
    bool has_xobject_uses = false;
    bool has_annotations = false;
    bool has_widget_annotations = false;
    bool has_page_or_annotation_actions = false;
};

inline ContentDiscovery content_discovery(const ContentExecutionSummary& s) {
    return ContentDiscovery{!s.fonts.empty(), !s.xobjects.empty(), s.has_annotations, s.has_widget_annotations,
                            s.has_page_or_annotation_actions};
}

}  // namespace vantle::content
