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
// where it stands and the family rows it collects. The stage it waits for is said by the family
// that owns the rows, which profiles a rule applies to by the rule's own row.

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

// One line of an order: the group's name, what its family declares of it (the stage after which its
// rows' inputs are complete, whether it may run in the preflight) and the call that collects it.
struct RuleGroup {
    const char* name;
    GroupDeclaration declared;
    void (*run)(CollectContext&);
    // When the encrypted content is unavailable, nothing after this group is collected.
    bool last_without_content = false;
};

namespace doc = document;
namespace md = metadata;

// A group of the family `ns`, its declaration read from the family, its rows collected from `input`
// (a trailing `true`: the last group collected without the encrypted content).
#define VANTLE_GROUP(name, ns, group, input, ...)                                                      \
    RuleGroup {                                                                                       \
        name, ns::declaration(ns::Group::group),                                                      \
            [](CollectContext& c) { ns::collect(ns::Group::group, input, c.sink); }, __VA_ARGS__      \
    }

// The orders are the emission orders of the reports; a group's place here never depends on its stage.
const RuleGroup kPdfaGroups[] = {
    VANTLE_GROUP("encryption", doc, Encryption, c.document_input(), true),
    VANTLE_GROUP("header", doc, Header, c.document_input()),
    VANTLE_GROUP("trailer id", doc, TrailerId, c.document_input()),
    VANTLE_GROUP("catalog", doc, Catalog, c.document_input()),
    VANTLE_GROUP("metadata stream", doc, MetadataStream, c.document_input()),
    VANTLE_GROUP("xmp properties", md, Xmp, c.metadata_input()),
    VANTLE_GROUP("identification prefixes", md, Identification, c.metadata_input()),
    VANTLE_GROUP("declared identification", doc, DeclaredIdentification, c.document_input()),
    VANTLE_GROUP("info consistency", md, InfoConsistency, c.metadata_input()),
    VANTLE_GROUP("tagged document", doc, TaggedDocument, c.document_input()),
    VANTLE_GROUP("structure", structure, TaggedPdfA, {c.features()}),
    VANTLE_GROUP("language", language, PdfA, c.language_input()),
    VANTLE_GROUP("output intents", color, OutputIntents, c.color_input()),
    VANTLE_GROUP("icc based", color, IccBased, c.color_input()),
    VANTLE_GROUP("device colour", color, DeviceColour, c.color_input()),
    VANTLE_GROUP("xobjects", xobjects, XObjects, {c.inspections.xobjects}),
    VANTLE_GROUP("graphics", graphics, Graphics, c.graphics_input()),
    VANTLE_GROUP("graphics-state nesting", content, GraphicsStateNesting, c.content_input()),
    VANTLE_GROUP("annotations", annotations, Annotations, c.annotations_input()),
    VANTLE_GROUP("actions", actions, Actions, {c.inspections.actions}),
    VANTLE_GROUP("forms", forms, Forms, c.forms_input()),
    VANTLE_GROUP("embedded files", doc, EmbeddedFiles, c.document_input()),
    VANTLE_GROUP("catalog restrictions", catalog, PdfA, {c.features().catalog_restrictions}),
    VANTLE_GROUP("optional content", files, OptionalContent, c.files_input()),
    VANTLE_GROUP("signature references", catalog, SignatureReferences, {c.features().catalog_restrictions}),
    VANTLE_GROUP("files", files, PdfA, c.files_input()),
    VANTLE_GROUP("unicode names", names, UnicodeNames,
                 names::RowInput(c.inspections.unicode_names,
                                 c.features().structure_tree.invalid_unicode_structure_types)),
    VANTLE_GROUP("object limits", doc, ObjectLimits, c.document_input()),
    VANTLE_GROUP("content operators", content, Operators, c.content_input()),
    VANTLE_GROUP("stream safety", stream_safety, StreamSafety, c.stream_safety_input()),
    VANTLE_GROUP("font dictionaries", fonts, Dictionaries, {c.inspections.font_embedding}),
    VANTLE_GROUP("unicode mapping", fonts, UnicodeMapping, {c.inspections.font_embedding}),
    VANTLE_GROUP("unicode values", fonts, UnicodeValue, {c.inspections.font_embedding}),
    VANTLE_GROUP("private-use actual text", fonts, UnicodePuaActualText, {c.inspections.font_embedding}),
    VANTLE_GROUP("notdef glyph", fonts, NotdefGlyph, {c.inspections.font_embedding}),
    VANTLE_GROUP("font embedding", fonts, Embedding, {c.inspections.font_embedding}),
};

const RuleGroup kPdfuaGroups[] = {
    VANTLE_GROUP("identification", md, PdfUaIdentification, c.metadata_input()),
    VANTLE_GROUP("header", doc, PdfUaHeader, c.document_input()),
    VANTLE_GROUP("encryption", doc, PdfUaEncryption, c.document_input()),
    VANTLE_GROUP("metadata", doc, PdfUaMetadata, c.document_input()),
    VANTLE_GROUP("metadata language", language, PdfUaMetadata, c.language_input()),
    VANTLE_GROUP("viewer preferences", doc, PdfUaViewerPreferences, c.document_input()),
    VANTLE_GROUP("tagged document", doc, PdfUaTagging, c.document_input()),
    // The structure rows: role map, parents, kids, then alternatives and notes, nesting and table
    // rows interleaved in one fixed order.
    VANTLE_GROUP("structure elements", structure, PdfUaElements, {c.features()}),
    VANTLE_GROUP("toci parent", nesting, TociParent, {c.features().nesting}),
    VANTLE_GROUP("tr parent", tables, TrParent, {c.features().tables}),
    VANTLE_GROUP("list parents", nesting, ListParents, {c.features().nesting}),
    VANTLE_GROUP("table section parents and row kids", tables, SectionParentsAndRowKids, {c.features().tables}),
    VANTLE_GROUP("list and toc kids", nesting, Kids, {c.features().nesting}),
    VANTLE_GROUP("table kids and grid", tables, TableKidsAndGrid, {c.features().tables}),
    VANTLE_GROUP("alternatives and notes", structure, PdfUaAlternatives, {c.features()}),
    VANTLE_GROUP("files", files, PdfUa, c.files_input()),
    VANTLE_GROUP("headings", structure, PdfUaHeadings, {c.features()}),
    VANTLE_GROUP("content tagging", content, PdfUaTagging, c.content_input()),
    VANTLE_GROUP("language", language, PdfUa, c.language_input()),
    VANTLE_GROUP("outline language", language, PdfUaOutline, c.language_input()),
    VANTLE_GROUP("content language", content, PdfUaLanguage, c.content_input()),
    VANTLE_GROUP("annotation language", annotations, PdfUaLanguage, c.annotations_input()),
    VANTLE_GROUP("form field language", forms, PdfUaLanguage, c.forms_input()),
    VANTLE_GROUP("dynamic xfa", forms, PdfUaDynamicXfa, c.forms_input()),
    VANTLE_GROUP("annotations", annotations, PdfUa, c.annotations_input()),
    VANTLE_GROUP("form fields", forms, PdfUaFields, c.forms_input()),
    VANTLE_GROUP("form references", xobjects, PdfUaFormReference, {c.inspections.xobjects}),
    VANTLE_GROUP("media clips", actions, PdfUaMediaClips, {c.inspections.actions}),
    VANTLE_GROUP("fonts", fonts, PdfUa, {c.inspections.font_embedding}),
};

#undef VANTLE_GROUP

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
                [&](std::size_t, const RuleGroup& g) { return !lazy || stage_position(g.declared.stage) <= limit; });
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
                [](std::size_t, const RuleGroup& g) { return g.declared.preflight == Preflight::Yes; });
    return !failures.is_empty();
}

// Where the compliance-only mode collects each group, computed from the families' declarations:
// the preflight groups before any inspection; every other group at the first check point at or
// after its declared stage, so it reads a finished summary and runs once. PDF/UA checks only after
// some stages; PDF/A after every stage but the first.
std::vector<ScheduledGroup> compliance_schedule(ValidationProfile profile) {
    using S = InspectionStage;
    auto is_check_point = [&](InspectionStage stage) {
        if (!is_pdfua(profile)) return stage != S::DocumentFeatures;
        return stage == S::DocumentFeatures || stage == S::Content || stage == S::Annotations ||
               stage == S::Actions || stage == S::Forms || stage == S::Fonts;
    };
    std::vector<ScheduledGroup> out;
    for (const RuleGroup& g : groups_for(profile)) {
        ScheduledGroup entry{g.name, g.declared, std::nullopt};
        if (g.declared.preflight == Preflight::No) {
            for (std::size_t step = stage_position(g.declared.stage); step < std::size(kStageTable); ++step) {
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

}  // namespace vantle
