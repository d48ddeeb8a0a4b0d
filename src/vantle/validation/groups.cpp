// The rule groups of each profile family in their order, and their collection.
#include "vantle/validation/groups.hpp"

#include <span>

#include "vantle/actions/rows.hpp"
#include "vantle/annotations/rows.hpp"
#include "vantle/catalog/rows.hpp"
#include "vantle/color/rows.hpp"
#include "vantle/content/rows.hpp"
#include "vantle/document/rows.hpp"
#include "vantle/files/rows.hpp"
#include "vantle/fonts/rows.hpp"
#include "vantle/forms/rows.hpp"
#include "vantle/graphics/rows.hpp"
#include "vantle/language/rows.hpp"
#include "vantle/metadata/xmp_rules.hpp"
#include "vantle/names/rows.hpp"
#include "vantle/nesting/rows.hpp"
#include "vantle/stream_safety/rows.hpp"
#include "vantle/structure/rows.hpp"
#include "vantle/tables/rows.hpp"
#include "vantle/xobjects/rows.hpp"

namespace vantle {

// ---------------------------------------------------------------------------------------------
// Collection: one table of rule groups per profile family, walked in order. A group is one line:
// where it stands, the stage whose inspection it reads, and the family rows it collects. Which
// profiles a rule applies to is said by the rule's own row.

namespace {

// The row inputs of every family, built once per collection from the summaries.
struct CollectContext {
    const ValidationPreparation& preparation;
    const InspectionSummary& inspections;
    RowSink& sink;
    // The PDF/A-1 embedded-file rule reads the file specifications of both walks as one list.
    const RuleFailures embedded_file_specs = joined(inspections.document_features.file_specs_with_embedded_files,
                                                    inspections.actions.file_specs_with_embedded_files);

    static RuleFailures joined(const RuleFailures& a, const RuleFailures& b) {
        RuleFailures out = a;
        out.insert(out.end(), b.begin(), b.end());
        return out;
    }

    const PdfDocument& doc() const { return preparation.normalized; }
    const structure::DocumentFeatureSummary& features() const { return inspections.document_features; }

    document::RowInput document_input() const {
        return {doc(), inspections.header, inspections.object_limits, features(), inspections.content,
                embedded_file_specs};
    }
    files::RowInput files_input() const {
        return {features().files, inspections.actions.file_specs_missing_f_or_uf,
                inspections.actions.file_specs_missing_or_empty_f_or_uf};
    }
    metadata::RowInput metadata_input() const {
        return {doc().xmp ? &*doc().xmp : nullptr, doc().xmp_object, doc().info, doc().info_object};
    }
    language::RowInput language_input() const {
        const content::ContentExecutionSummary& walk = inspections.content;
        const metadata::XmpMetadata* xmp = doc().xmp ? &*doc().xmp : nullptr;
        language::RowInput in = language::RowInput::gather(
            features().language, features().catalog_has_lang,
            {walk.language_failures, walk.language_failures_pdfa23, walk.language_failures_pdfua1},
            {xmp != nullptr, xmp && xmp->lang_alt_without_x_default, doc().xmp_object});
        in.outline_entries = &inspections.actions.outline_entries;
        return in;
    }
    content::RowInput content_input() const { return {inspections.content, features().catalog_has_lang}; }
    color::RowInput color_input() const {
        return {inspections.icc_based, doc().output_intents_summary, doc().catalog_reference};
    }
    graphics::RowInput graphics_input() const {
        return {inspections.graphics, inspections.content, color::pdfa_output_color_space(doc().output_intents_summary)};
    }
    annotations::RowInput annotations_input() const {
        return {inspections.annotations, color::pdfa_output_color_space(doc().output_intents_summary),
                features().catalog_has_lang};
    }
    forms::RowInput forms_input() const { return {inspections.forms, features().catalog_has_lang}; }
    stream_safety::RowInput stream_safety_input() const {
        const content::ContentExecutionSummary& walk = inspections.content;
        return {inspections.stream_safety, walk.has_odd_hex_string, walk.has_non_hex_character};
    }
};

struct RuleGroup {
    const char* name;
    InspectionStage stage;
    bool preflight;  // reads only the preparation, so it can run before any inspection
    void (*run)(CollectContext&);
    // When the encrypted content is unavailable, nothing after this group is collected.
    bool last_without_content = false;
};

using S = InspectionStage;
namespace doc = document;
namespace md = metadata;

#define VANTLE_ROWS(ns, group, input) [](CollectContext& c) { ns::collect(ns::Group::group, input, c.sink); }

const RuleGroup kPdfaGroups[] = {
    {"encryption", S::DocumentFeatures, true, VANTLE_ROWS(doc, Encryption, c.document_input()), true},
    {"header", S::DocumentFeatures, true, VANTLE_ROWS(doc, Header, c.document_input())},
    {"trailer id", S::DocumentFeatures, true, VANTLE_ROWS(doc, TrailerId, c.document_input())},
    {"catalog", S::DocumentFeatures, true, VANTLE_ROWS(doc, Catalog, c.document_input())},
    {"metadata stream", S::DocumentFeatures, true, VANTLE_ROWS(doc, MetadataStream, c.document_input())},
    {"xmp properties", S::DocumentFeatures, true, VANTLE_ROWS(md, Xmp, c.metadata_input())},
    {"identification prefixes", S::DocumentFeatures, true, VANTLE_ROWS(md, Identification, c.metadata_input())},
    {"declared identification", S::DocumentFeatures, true,
     VANTLE_ROWS(doc, DeclaredIdentification, c.document_input())},
    {"info consistency", S::DocumentFeatures, true, VANTLE_ROWS(md, InfoConsistency, c.metadata_input())},
    {"tagged document", S::DocumentFeatures, false, VANTLE_ROWS(doc, TaggedDocument, c.document_input())},
    {"structure", S::DocumentFeatures, false, VANTLE_ROWS(structure, TaggedPdfA, {c.features()})},
    // Reads the marked-content /Lang findings of the content walk too.
    {"language", S::Content, false, VANTLE_ROWS(language, PdfA, c.language_input())},
    {"output intents", S::IccBased, false, VANTLE_ROWS(color, OutputIntents, c.color_input())},
    {"icc based", S::IccBased, false, VANTLE_ROWS(color, IccBased, c.color_input())},
    {"device colour", S::IccBased, false, VANTLE_ROWS(color, DeviceColour, c.color_input())},
    {"xobjects", S::XObjects, false, VANTLE_ROWS(xobjects, XObjects, {c.inspections.xobjects})},
    {"graphics", S::Graphics, false, VANTLE_ROWS(graphics, Graphics, c.graphics_input())},
    {"graphics-state nesting", S::Graphics, false, VANTLE_ROWS(content, GraphicsStateNesting, c.content_input())},
    {"annotations", S::Annotations, false, VANTLE_ROWS(annotations, Annotations, c.annotations_input())},
    {"actions", S::Actions, false, VANTLE_ROWS(actions, Actions, {c.inspections.actions})},
    {"forms", S::Forms, false, VANTLE_ROWS(forms, Forms, c.forms_input())},
    {"embedded files", S::AfterInteractiveFeatures, false, VANTLE_ROWS(doc, EmbeddedFiles, c.document_input())},
    {"catalog restrictions", S::AfterInteractiveFeatures, false,
     VANTLE_ROWS(catalog, PdfA, {c.features().catalog_restrictions})},
    {"optional content", S::AfterInteractiveFeatures, false,
     VANTLE_ROWS(files, OptionalContent, c.files_input())},
    {"signature references", S::AfterInteractiveFeatures, false,
     VANTLE_ROWS(catalog, SignatureReferences, {c.features().catalog_restrictions})},
    {"files", S::AfterInteractiveFeatures, false, VANTLE_ROWS(files, PdfA, c.files_input())},
    {"unicode names", S::UnicodeNames, false, VANTLE_ROWS(names, UnicodeNames,
                 names::RowInput(c.inspections.unicode_names,
                                 c.features().structure_tree.invalid_unicode_structure_types))},
    {"object limits", S::StreamSafety, false, VANTLE_ROWS(doc, ObjectLimits, c.document_input())},
    {"content operators", S::StreamSafety, false, VANTLE_ROWS(content, Operators, c.content_input())},
    {"stream safety", S::StreamSafety, false,
     VANTLE_ROWS(stream_safety, StreamSafety, c.stream_safety_input())},
    {"font dictionaries", S::Fonts, false, VANTLE_ROWS(fonts, Dictionaries, {c.inspections.font_embedding})},
    {"unicode mapping", S::Fonts, false, VANTLE_ROWS(fonts, UnicodeMapping, {c.inspections.font_embedding})},
    {"unicode values", S::Fonts, false, VANTLE_ROWS(fonts, UnicodeValue, {c.inspections.font_embedding})},
    {"private-use actual text", S::Fonts, false,
     VANTLE_ROWS(fonts, UnicodePuaActualText, {c.inspections.font_embedding})},
    {"notdef glyph", S::Fonts, false, VANTLE_ROWS(fonts, NotdefGlyph, {c.inspections.font_embedding})},
    {"font embedding", S::Fonts, false, VANTLE_ROWS(fonts, Embedding, {c.inspections.font_embedding})},
};

const RuleGroup kPdfuaGroups[] = {
    {"identification", S::DocumentFeatures, true, VANTLE_ROWS(md, PdfUaIdentification, c.metadata_input())},
    {"header", S::DocumentFeatures, true, VANTLE_ROWS(doc, PdfUaHeader, c.document_input())},
    {"encryption", S::DocumentFeatures, true, VANTLE_ROWS(doc, PdfUaEncryption, c.document_input())},
    {"metadata", S::DocumentFeatures, true, VANTLE_ROWS(doc, PdfUaMetadata, c.document_input())},
    {"metadata language", S::DocumentFeatures, false,
     VANTLE_ROWS(language, PdfUaMetadata, c.language_input())},
    {"viewer preferences", S::DocumentFeatures, false, VANTLE_ROWS(doc, PdfUaViewerPreferences, c.document_input())},
    {"tagged document", S::DocumentFeatures, false, VANTLE_ROWS(doc, PdfUaTagging, c.document_input())},
    // The structure rows: role map, parents, kids, then alternatives and notes, nesting and table
    // rows interleaved in one fixed order.
    {"structure elements", S::AfterInteractiveFeatures, false, VANTLE_ROWS(structure, PdfUaElements, {c.features()})},
    {"toci parent", S::AfterInteractiveFeatures, false, VANTLE_ROWS(nesting, TociParent, {c.features().nesting})},
    {"tr parent", S::AfterInteractiveFeatures, false, VANTLE_ROWS(tables, TrParent, {c.features().tables})},
    {"list parents", S::AfterInteractiveFeatures, false, VANTLE_ROWS(nesting, ListParents, {c.features().nesting})},
    {"table section parents and row kids", S::AfterInteractiveFeatures, false,
     VANTLE_ROWS(tables, SectionParentsAndRowKids, {c.features().tables})},
    {"list and toc kids", S::AfterInteractiveFeatures, false, VANTLE_ROWS(nesting, Kids, {c.features().nesting})},
    {"table kids and grid", S::AfterInteractiveFeatures, false,
     VANTLE_ROWS(tables, TableKidsAndGrid, {c.features().tables})},
    {"alternatives and notes", S::AfterInteractiveFeatures, false,
     VANTLE_ROWS(structure, PdfUaAlternatives, {c.features()})},
    {"files", S::AfterInteractiveFeatures, false, VANTLE_ROWS(files, PdfUa, c.files_input())},
    {"headings", S::AfterInteractiveFeatures, false, VANTLE_ROWS(structure, PdfUaHeadings, {c.features()})},
    {"content tagging", S::Content, false, VANTLE_ROWS(content, PdfUaTagging, c.content_input())},
    {"language", S::Content, false, VANTLE_ROWS(language, PdfUa, c.language_input())},
    {"outline language", S::Actions, false, VANTLE_ROWS(language, PdfUaOutline, c.language_input())},
    {"content language", S::Content, false, VANTLE_ROWS(content, PdfUaLanguage, c.content_input())},
    {"annotation language", S::Annotations, false,
     VANTLE_ROWS(annotations, PdfUaLanguage, c.annotations_input())},
    {"form field language", S::Forms, false, VANTLE_ROWS(forms, PdfUaLanguage, c.forms_input())},
    {"dynamic xfa", S::Forms, false, VANTLE_ROWS(forms, PdfUaDynamicXfa, c.forms_input())},
    {"annotations", S::Annotations, false, VANTLE_ROWS(annotations, PdfUa, c.annotations_input())},
    {"form fields", S::Forms, false, VANTLE_ROWS(forms, PdfUaFields, c.forms_input())},
    {"form references", S::XObjects, false, VANTLE_ROWS(xobjects, PdfUaFormReference, {c.inspections.xobjects})},
    {"media clips", S::Actions, false, VANTLE_ROWS(actions, PdfUaMediaClips, {c.inspections.actions})},
    {"fonts", S::Fonts, false, VANTLE_ROWS(fonts, PdfUa, {c.inspections.font_embedding})},
};

#undef VANTLE_ROWS

std::span<const RuleGroup> groups_for(ValidationProfile profile) {
    if (is_pdfua(profile)) return kPdfuaGroups;
    return kPdfaGroups;
}


// Walks the groups in table order; `take(index, group)` says which groups run.
template <class Take>
void walk_groups(const ValidationPreparation& preparation, const InspectionSummary& inspections,
                 ValidationProfile profile, bool stop_at_first, ValidationFailures& failures, Take take) {
    RowSink sink(failures, profile, stop_at_first);
    CollectContext ctx{preparation, inspections, sink};
    const std::span<const RuleGroup> groups = groups_for(profile);
    for (std::size_t i = 0; i < groups.size(); ++i) {
        const RuleGroup& g = groups[i];
        if (!take(i, g)) continue;
        g.run(ctx);
        if (g.last_without_content && preparation.normalized.encrypted_content_unavailable) return;
        if (sink.done()) return;
    }
}

}  // namespace

void collect_validation_failures(const ValidationPreparation& preparation, const InspectionSummary& inspections,
                                 ValidationProfile profile, ValidationMode mode, InspectionStage stage,
                                 ValidationFailures& failures) {
    const bool lazy = mode == ValidationMode::Lazy;
    const std::size_t limit = stage_position(stage);
    walk_groups(preparation, inspections, profile, lazy, failures,
                [&](std::size_t, const RuleGroup& g) { return !lazy || stage_position(g.stage) <= limit; });
}

bool has_failure_after_step(const ValidationPreparation& preparation, const InspectionSummary& inspections,
                            ValidationProfile profile, const std::vector<ScheduledGroup>& schedule, std::size_t step) {
    ValidationFailures failures;
    walk_groups(preparation, inspections, profile, true, failures, [&](std::size_t index, const RuleGroup&) {
        return schedule[index].collected_after_step == step;
    });
    return !failures.is_empty();
}

// The document-level rows that need no inspection; a failure among them is a failure of the full
// rule set too, so the two modes cannot disagree.
bool has_preflight_failure(const ValidationPreparation& preparation, const InspectionSummary& inspections,
                           ValidationProfile profile) {
    ValidationFailures failures;
    walk_groups(preparation, inspections, profile, true, failures,
                [](std::size_t, const RuleGroup& g) { return g.preflight; });
    return !failures.is_empty();
}

// Where the compliance-only mode collects each group: the preflight groups before any inspection;
// every other group at the first check point at or after its own stage, so it reads a finished
// summary and runs once. PDF/UA checks only after some stages; PDF/A after every stage but the
// first.
std::vector<ScheduledGroup> compliance_schedule(ValidationProfile profile) {
    auto is_check_point = [&](InspectionStage stage) {
        if (!is_pdfua(profile)) return stage != S::DocumentFeatures;
        return stage == S::DocumentFeatures || stage == S::Content || stage == S::Annotations ||
               stage == S::Actions || stage == S::Forms || stage == S::Fonts;
    };
    std::vector<ScheduledGroup> out;
    for (const RuleGroup& g : groups_for(profile)) {
        ScheduledGroup entry{g.name, stage_position(g.stage), g.preflight, std::nullopt};
        if (!g.preflight) {
            for (std::size_t step = entry.stage_step; step < std::size(kStageTable); ++step) {
                if (is_check_point(kStageTable[step].stage)) {
                    entry.collected_after_step = step;
                    break;
                }
            }
        }
        out.push_back(entry);
    }
    return out;
}

void collected_rule_ids(std::vector<std::string_view>& out) {
    document::rule_ids(out);
    metadata::rule_ids(out);
    content::rule_ids(out);
    language::rule_ids(out);
    structure::rule_ids(out);
    nesting::rule_ids(out);
    tables::rule_ids(out);
    files::rule_ids(out);
    catalog::rule_ids(out);
    color::rule_ids(out);
    graphics::rule_ids(out);
    xobjects::rule_ids(out);
    names::rule_ids(out);
    stream_safety::rule_ids(out);
    fonts::rule_ids(out);
    annotations::rule_ids(out);
    actions::rule_ids(out);
    forms::rule_ids(out);
}

}  // namespace vantle
