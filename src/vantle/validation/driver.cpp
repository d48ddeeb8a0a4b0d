#include "vantle/validation/driver.hpp"

#include <algorithm>
#include <cstdint>
#include <set>

#include <functional>
#include <span>
#include <unordered_set>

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
#include "vantle/metadata/xmp_dates.hpp"
#include "vantle/metadata/xmp_rules.hpp"
#include "vantle/names/rows.hpp"
#include "vantle/nesting/rows.hpp"
#include "vantle/stream_safety/rows.hpp"
#include "vantle/structure/rows.hpp"
#include "vantle/tables/rows.hpp"
#include "vantle/validation/input.hpp"
#include "vantle/validation/run_thread.hpp"
#include "vantle/xobjects/rows.hpp"
#include "vantle/vantle.hpp"

namespace vantle {

// ---------------------------------------------------------------------------------------------
// Profile from the document's own identification

namespace {

ValidationResult<ValidationProfile> declared_pdfa_profile(const metadata::XmpMetadata& xmp) {
    using VE = ValidationError;
    if (xmp.pdfa_parts.size() != 1) {
        return VE::invalid_profile_declaration("expected exactly one pdfaid:part value, found " +
                                               metadata::debug_list(xmp.pdfa_parts));
    }
    auto part = metadata::xmp_integer_value(xmp.pdfa_parts[0]);
    if (!part) {
        return VE::invalid_profile_declaration("pdfaid:part value " + metadata::debug_quoted(xmp.pdfa_parts[0]) +
                                               " is not an integer");
    }
    if (xmp.pdfa_conformances.size() > 1) {
        return VE::invalid_profile_declaration("expected at most one pdfaid:conformance value, found " +
                                               metadata::debug_list(xmp.pdfa_conformances));
    }
    const std::string* conf = xmp.pdfa_conformances.empty() ? nullptr : &xmp.pdfa_conformances[0];
    std::optional<ValidationProfile> p;
    if (conf && conf->size() == 1) {
        // The level is declared in upper case ("B"); the table writes it in lower case.
        for (const ProfileInfo& info : kProfileTable)
            if (info.family == ProfileFamily::PdfA && info.part == *part && info.level != 0 &&
                info.level - 'a' + 'A' == (*conf)[0])
                p = info.profile;
    }
    if (!p) {
        return VE::invalid_profile_declaration("pdfaid:part " + std::to_string(*part) + " and pdfaid:conformance " +
                                               (conf ? "Some(" + metadata::debug_quoted(*conf) + ")" : std::string("None")) +
                                               " do not identify a supported PDF/A profile");
    }
    return *p;
}

ValidationResult<ValidationProfile> declared_pdfua_profile(const metadata::XmpMetadata& xmp) {
    using VE = ValidationError;
    if (xmp.pdfua_parts.size() != 1) {
        return VE::invalid_profile_declaration("expected exactly one pdfuaid:part value, found " +
                                               metadata::debug_list(xmp.pdfua_parts));
    }
    auto part = metadata::xmp_integer_value(xmp.pdfua_parts[0]);
    if (!part) {
        return VE::invalid_profile_declaration("pdfuaid:part value " + metadata::debug_quoted(xmp.pdfua_parts[0]) +
                                               " is not an integer");
    }
    for (const ProfileInfo& info : kProfileTable)
        if (info.family == ProfileFamily::PdfUa && info.part == *part) return info.profile;
    return VE::invalid_profile_declaration("pdfuaid:part " + std::to_string(*part) +
                                           " does not identify a supported PDF/UA profile");
}

}  // namespace

ValidationResult<ValidationProfile> declared_profile(const PdfDocument& document) {
    using VE = ValidationError;
    if (document.xmp_parse_error) {
        return VE::invalid_profile_declaration("XMP metadata could not be parsed: " + *document.xmp_parse_error);
    }
    if (!document.xmp) return VE::missing_profile_declaration();
    const metadata::XmpMetadata& xmp = *document.xmp;
    if (xmp.pdfa_identification_present && xmp.pdfua_identification_present) {
        return VE::invalid_profile_declaration(std::string(kBothClaimsDeclaration));
    }
    if (xmp.pdfa_identification_present) return declared_pdfa_profile(xmp);
    if (xmp.pdfua_identification_present) return declared_pdfua_profile(xmp);
    return VE::missing_profile_declaration();
}

ValidationResult<std::vector<ValidationProfile>> declared_claims(const PdfDocument& document) {
    using VE = ValidationError;
    if (document.xmp_parse_error) {
        return VE::invalid_profile_declaration("XMP metadata could not be parsed: " + *document.xmp_parse_error);
    }
    if (!document.xmp) return VE::missing_profile_declaration();
    const metadata::XmpMetadata& xmp = *document.xmp;
    std::vector<ValidationProfile> claims;
    // The PDF/A claim first, then the PDF/UA one; a malformed declaration of either is the error.
    if (xmp.pdfa_identification_present) {
        auto p = declared_pdfa_profile(xmp);
        if (!p.ok()) return std::move(p).error();
        claims.push_back(p.value());
    }
    if (xmp.pdfua_identification_present) {
        auto p = declared_pdfua_profile(xmp);
        if (!p.ok()) return std::move(p).error();
        claims.push_back(p.value());
    }
    if (claims.empty()) return VE::missing_profile_declaration();
    return claims;
}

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
    {"embedded files", S::DocumentFeaturesComplete, false, VANTLE_ROWS(doc, EmbeddedFiles, c.document_input())},
    {"catalog restrictions", S::DocumentFeaturesComplete, false,
     VANTLE_ROWS(catalog, PdfA, {c.features().catalog_restrictions})},
    {"optional content", S::DocumentFeaturesComplete, false,
     VANTLE_ROWS(files, OptionalContent, c.files_input())},
    {"signature references", S::DocumentFeaturesComplete, false,
     VANTLE_ROWS(catalog, SignatureReferences, {c.features().catalog_restrictions})},
    {"files", S::DocumentFeaturesComplete, false, VANTLE_ROWS(files, PdfA, c.files_input())},
    {"unicode names", S::UnicodeNames, false, VANTLE_ROWS(names, UnicodeNames,
                 names::RowInput(c.inspections.unicode_names,
                                 c.features().structure_tree.invalid_unicode_structure_types))},
    {"object limits", S::StreamSafety, false, VANTLE_ROWS(doc, ObjectLimits, c.document_input())},
    {"content operators", S::StreamSafety, false, VANTLE_ROWS(content, Operators, c.content_input())},
    {"stream safety", S::StreamSafety, false,
     VANTLE_ROWS(stream_safety, StreamSafety, c.stream_safety_input())},
    {"font dictionaries", S::Complete, false, VANTLE_ROWS(fonts, Dictionaries, {c.inspections.font_embedding})},
    {"unicode mapping", S::Complete, false, VANTLE_ROWS(fonts, UnicodeMapping, {c.inspections.font_embedding})},
    {"unicode values", S::Complete, false, VANTLE_ROWS(fonts, UnicodeValue, {c.inspections.font_embedding})},
    {"private-use actual text", S::Complete, false,
     VANTLE_ROWS(fonts, UnicodePuaActualText, {c.inspections.font_embedding})},
    {"notdef glyph", S::Complete, false, VANTLE_ROWS(fonts, NotdefGlyph, {c.inspections.font_embedding})},
    {"font embedding", S::Complete, false, VANTLE_ROWS(fonts, Embedding, {c.inspections.font_embedding})},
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
    {"structure elements", S::DocumentFeaturesComplete, false, VANTLE_ROWS(structure, PdfUaElements, {c.features()})},
    {"toci parent", S::DocumentFeaturesComplete, false, VANTLE_ROWS(nesting, TociParent, {c.features().nesting})},
    {"tr parent", S::DocumentFeaturesComplete, false, VANTLE_ROWS(tables, TrParent, {c.features().tables})},
    {"list parents", S::DocumentFeaturesComplete, false, VANTLE_ROWS(nesting, ListParents, {c.features().nesting})},
    {"table section parents and row kids", S::DocumentFeaturesComplete, false,
     VANTLE_ROWS(tables, SectionParentsAndRowKids, {c.features().tables})},
    {"list and toc kids", S::DocumentFeaturesComplete, false, VANTLE_ROWS(nesting, Kids, {c.features().nesting})},
    {"table kids and grid", S::DocumentFeaturesComplete, false,
     VANTLE_ROWS(tables, TableKidsAndGrid, {c.features().tables})},
    {"alternatives and notes", S::DocumentFeaturesComplete, false,
     VANTLE_ROWS(structure, PdfUaAlternatives, {c.features()})},
    {"files", S::DocumentFeaturesComplete, false, VANTLE_ROWS(files, PdfUa, c.files_input())},
    {"headings", S::DocumentFeaturesComplete, false, VANTLE_ROWS(structure, PdfUaHeadings, {c.features()})},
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
    {"fonts", S::Complete, false, VANTLE_ROWS(fonts, PdfUa, {c.inspections.font_embedding})},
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
               stage == S::Actions || stage == S::Forms || stage == S::Complete;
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

// ---------------------------------------------------------------------------------------------
// Finishing

std::string remap_local_rule_id(std::string_view rule_id, ValidationProfile profile) {
    const std::string_view prefix = profile_info(profile).report_prefix;
    if (!prefix.empty() && (rule_id.starts_with("PDFA1A-") || rule_id.starts_with("PDFA1B-"))) {
        return std::string(prefix) + "-" + std::string(rule_id.substr(7));
    }
    return std::string(rule_id);
}

std::uint64_t rule_total(ValidationProfile profile) {
    return profile_info(profile).rule_total;
}

namespace {

ValidationReport finish_report(PdfDocument document, ValidationFailures failures, ValidationProfile profile) {
    ValidationReport report;
    for (auto& f : failures.entries) f.rule_id = remap_local_rule_id(f.rule_id, profile);
    std::stable_sort(failures.entries.begin(), failures.entries.end(),
                     [](const ValidationFailure& a, const ValidationFailure& b) { return a.rule_id < b.rule_id; });
    std::set<std::string_view> distinct;
    for (const auto& f : failures.entries) distinct.insert(f.rule_id);
    report.rules.total = rule_total(profile);
    report.rules.failed = distinct.size();
    report.rules.passed = report.rules.total > report.rules.failed ? report.rules.total - report.rules.failed : 0;
    report.checks.failed = failures.failed_checks;
    report.is_compliant = failures.entries.empty();
    report.failures = std::move(failures.entries);
    report.profile = profile;
    report.document = std::move(document);
    return report;
}

ValidationResult<ValidationProfile> settle_profile(const ValidationOptions& options, const PdfDocument& document) {
    if (options.profile) return *options.profile;
    return declared_profile(document);
}

void fill_early_slots(const ValidationPreparation& prep, InspectionSummary& inspections) {
    if (prep.syntax) {
        inspections.header = prep.syntax->header;
        inspections.object_limits = prep.syntax->object_limits;
    }
}

}  // namespace

namespace {

// The stored bytes of a stream object, from its data to "endstream", as the raw scan located them.
std::function<std::optional<std::string_view>(PdfObjectId)> stored_stream_bytes(const ValidationPreparation& prep) {
    if (!prep.syntax) return {};
    return [&prep](PdfObjectId id) -> std::optional<std::string_view> {
        const auto& locations = prep.syntax->raw_stream_locations;
        auto it = locations.find(id);
        if (it == locations.end() || !it->second.endstream) return std::nullopt;
        const syntax::RawStreamLocation& at = it->second;
        if (*at.endstream < at.data_start || *at.endstream > prep.bytes.size()) return std::nullopt;
        return prep.bytes.substr(at.data_start, *at.endstream - at.data_start);
    };
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Embedded documents

namespace {

ValidationResult<ComplianceResult> lazy_run(std::string_view bytes, const ValidationOptions& options,
                                            files::EmbeddedBudget& budget, std::size_t depth,
                                            std::uint64_t& decoded);

// Does an attempt's error only say the document is not PDF/A (it stops nothing), or must it stop
// the outer run as it would have stopped a run of its own?
bool attempt_error_is_verdict(const ValidationError& error) {
    if (error.variant != ValidationError::Variant::Pdf) return true;
    const PdfError& e = error.pdf;
    if (e.kind == PdfErrorKind::UnexpectedObject) return true;
    return e.kind == PdfErrorKind::Parse && e.reader.kind != ReaderErrorKind::DecompressionMemoryLimit;
}

// Validates an embedded document in compliance-only mode, as PDF/A-1b and then PDF/A-2b, `depth`
// levels below the outer document. Every attempt runs under what is left of the budget the outer
// run shares with all its embedded documents, and its decoding is charged to it.
PdfResult<bool> validate_embedded_document(std::string_view bytes, const ValidationOptions& outer,
                                           files::EmbeddedBudget& budget, std::size_t depth) {
    if (depth > files::kMaxEmbeddedDocumentDepth) return false;
    for (ValidationProfile profile : {ValidationProfile::PdfA1b, ValidationProfile::PdfA2b}) {
        ValidationOptions options = outer;
        options.profile = profile;
        options.limits.max_total_decoded_content_size = static_cast<std::size_t>(
            std::min<std::uint64_t>(outer.limits.max_total_decoded_content_size, budget.remaining()));
        std::uint64_t decoded = 0;
        auto result = run_with_stack<ComplianceResult>(
            options.limits, [&] { return lazy_run(bytes, options, budget, depth, decoded); });
        VANTLE_CHECK(budget.charge(decoded));
        if (!result.ok()) {
            if (attempt_error_is_verdict(result.error())) continue;
            return std::move(result).error().pdf;
        }
        if (result.value().is_compliant) return true;
    }
    return false;
}

// Embedded documents of a run at `depth` are validated at depth + 1, sharing the budget.
files::EmbeddedPdfCheck embedded_check(const ValidationOptions& options, files::EmbeddedBudget& budget,
                                       std::size_t depth) {
    return files::EmbeddedPdfCheck{&budget, [&options, &budget, depth](std::string_view bytes) {
                                       return validate_embedded_document(bytes, options, budget, depth + 1);
                                   }};
}

}  // namespace

namespace {

// One exhaustive run over a prepared document. The report takes the document summary when this is
// the last run over the preparation, else a copy, so several profiles can be run over one load.
ValidationResult<ValidationReport> run_exhaustive(ValidationPreparation& prep, const ValidationOptions& options,
                                                  ValidationProfile profile, bool last_run) {
    const SafetyLimits& limits = options.limits;
    InspectionContext context{prep, limits, profile, InspectionPlan::for_profile(profile), {}, options.cancel, {}};
    context.content_cache.stored_through_endstream = stored_stream_bytes(prep);
    files::EmbeddedBudget budget{limits.max_total_decoded_content_size};
    context.embedded_pdf = embedded_check(options, budget, 0);
    InspectionSummary inspections;
    fill_early_slots(prep, inspections);
    for (const StageStep& step : kStageTable) {
        if (cancel_requested(options)) return ValidationError(PdfError::cancelled());
        auto r = run_stage(step, context, inspections);
        if (!r.ok()) return ValidationError(std::move(r).error());
    }
    ValidationFailures failures;
    collect_validation_failures(prep, inspections, profile, ValidationMode::Exhaustive, InspectionStage::Complete,
                                failures);
    return finish_report(last_run ? std::move(prep.normalized) : PdfDocument(prep.normalized), std::move(failures),
                         profile);
}

}  // namespace

ValidationResult<std::vector<ValidationReport>> validate_claims_bytes(std::string_view bytes,
                                                                      const ValidationOptions& options) {
    const SafetyLimits& limits = options.limits;
    auto prepared = prepare_for_validation(bytes, limits);
    if (!prepared.ok()) return ValidationError(std::move(prepared).error());
    ValidationPreparation prep = std::move(prepared).value();
    with_syntax(prep, limits);
    std::vector<ValidationProfile> profiles;
    if (options.profile) {
        profiles.push_back(*options.profile);
    } else {
        auto claims = declared_claims(prep.normalized);
        if (!claims.ok()) return std::move(claims).error();
        profiles = std::move(claims).value();
    }
    std::vector<ValidationReport> reports;
    for (std::size_t i = 0; i < profiles.size(); ++i) {
        auto report = run_exhaustive(prep, options, profiles[i], i + 1 == profiles.size());
        if (!report.ok()) return std::move(report).error();
        reports.push_back(std::move(report).value());
    }
    return reports;
}

ValidationResult<ValidationReport> validate_bytes_with_mode(std::string_view bytes, const ValidationOptions& options) {
    const SafetyLimits& limits = options.limits;
    auto prepared = prepare_for_validation(bytes, limits);
    if (!prepared.ok()) return ValidationError(std::move(prepared).error());
    ValidationPreparation prep = std::move(prepared).value();
    with_syntax(prep, limits);
    auto profile = settle_profile(options, prep.normalized);
    if (!profile.ok()) return std::move(profile).error();
    return run_exhaustive(prep, options, *profile, true);
}

ValidationResult<ComplianceResult> validate_bytes_lazy(std::string_view bytes, const ValidationOptions& options) {
    files::EmbeddedBudget budget{options.limits.max_total_decoded_content_size};
    std::uint64_t decoded = 0;
    return lazy_run(bytes, options, budget, 0, decoded);
}

namespace {

// One compliance-only run of a document `depth` levels below the outer one; `decoded` receives
// the content bytes it decoded, for the embedded-document budget.
ValidationResult<ComplianceResult> lazy_run(std::string_view bytes, const ValidationOptions& options,
                                            files::EmbeddedBudget& budget, std::size_t depth,
                                            std::uint64_t& decoded) {
    const SafetyLimits& limits = options.limits;
    auto prepared = prepare_for_validation_without_font_summary(bytes, limits);
    if (!prepared.ok()) return ValidationError(std::move(prepared).error());
    ValidationPreparation prep = std::move(prepared).value();
    with_syntax(prep, limits);
    auto profile = settle_profile(options, prep.normalized);
    if (!profile.ok()) return std::move(profile).error();
    const ValidationProfile p = *profile;

    InspectionSummary inspections;
    fill_early_slots(prep, inspections);
    if (has_preflight_failure(prep, inspections, p)) return ComplianceResult{false, p};

    InspectionContext context{prep, limits, p, InspectionPlan::for_profile(p), {}, options.cancel, {}};
    context.content_cache.stored_through_endstream = stored_stream_bytes(prep);
    context.embedded_pdf = embedded_check(options, budget, depth);
    // Every page's contents are decoded under their limits before any inspection, so a limit ends
    // the run here rather than after part of the work.
    std::uint64_t running_total = 0;
    struct Measure {
        std::uint64_t& out;
        const std::uint64_t& precheck;
        const InspectionSummary& inspections;
        ~Measure() { out = std::max(precheck, inspections.content.decoded_content_bytes); }
    } measure{decoded, running_total, inspections};
    if (prep.pages) {
        std::unordered_set<const pdf::Object*> checked_contents;
        for (const auto& page : *prep.pages) {
            if (cancel_requested(options)) return ValidationError(PdfError::cancelled());
            const pdf::Dictionary* dict = pdf::page_dictionary(*prep.document, page);
            if (!dict) continue;
            pdf::ObjectPtr contents = dict->get_ptr("Contents");
            if (!contents) continue;
            // Pages that share one /Contents value (a page-tree node listed many times) are
            // checked once: the work stays bounded by the file, not by how often it is referenced.
            if (!checked_contents.insert(contents.get()).second) continue;
            auto checked = content::check_content_streams(*prep.document, contents, context.content_cache, limits,
                                                          running_total);
            if (!checked.ok()) return ValidationError(std::move(checked).error());
        }
    }
    const std::vector<ScheduledGroup> schedule = compliance_schedule(p);
    for (std::size_t step = 0; step < std::size(kStageTable); ++step) {
        if (cancel_requested(options)) return ValidationError(PdfError::cancelled());
        auto r = run_stage(kStageTable[step], context, inspections);
        if (!r.ok()) return ValidationError(std::move(r).error());
        ValidationFailures failures;
        walk_groups(prep, inspections, p, true, failures, [&](std::size_t index, const RuleGroup&) {
            return schedule[index].collected_after_step == step;
        });
        if (!failures.is_empty()) return ComplianceResult{false, p};
    }
    return ComplianceResult{true, p};
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Entry points

ValidationResult<ValidationReport> validate_pdf(const std::string& path, const ValidationOptions& options) {
    auto bytes = read_input(path, options);
    if (!bytes.ok()) return std::move(bytes).error();
    auto report = run_with_stack<ValidationReport>(
        options.limits, [&] { return validate_bytes_with_mode(bytes.value(), options); });
    if (report.ok()) report.value().source = path;
    return report;
}

ValidationResult<ValidationReport> validate_pdf_bytes(std::string_view bytes, const ValidationOptions& options) {
    return run_with_stack<ValidationReport>(options.limits,
                                            [&] { return validate_bytes_with_mode(bytes, options); });
}

ValidationResult<std::vector<ValidationReport>> validate_claims(const std::string& path,
                                                                const ValidationOptions& options) {
    auto bytes = read_input(path, options);
    if (!bytes.ok()) return std::move(bytes).error();
    auto reports = run_with_stack<std::vector<ValidationReport>>(
        options.limits, [&] { return validate_claims_bytes(bytes.value(), options); });
    if (reports.ok())
        for (auto& report : reports.value()) report.source = path;
    return reports;
}

ValidationResult<ComplianceResult> validate_pdf_lazy(const std::string& path, const ValidationOptions& options) {
    auto bytes = read_input(path, options);
    if (!bytes.ok()) return std::move(bytes).error();
    return run_with_stack<ComplianceResult>(options.limits,
                                            [&] { return validate_bytes_lazy(bytes.value(), options); });
}

ValidationResult<ComplianceResult> is_pdf_compliant(const std::string& path, const ValidationOptions& options) {
    return validate_pdf_lazy(path, options);
}

ValidationResult<ComplianceResult> is_pdf_compliant_bytes(std::string_view bytes, const ValidationOptions& options) {
    return run_with_stack<ComplianceResult>(options.limits, [&] { return validate_bytes_lazy(bytes, options); });
}

}  // namespace vantle
