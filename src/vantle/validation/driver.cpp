#include "vantle/validation/driver.hpp"

#include <algorithm>
#include <cstdint>
#include <set>

#include "vantle/metadata/xmp_dates.hpp"
#include "vantle/metadata/xmp_rules.hpp"
#include "vantle/content/rows.hpp"
#include "vantle/validation/document_rules.hpp"
#include "vantle/validation/input.hpp"
#include "vantle/validation/run_thread.hpp"
#include "vantle/vantle.hpp"

namespace vantle {

// ---------------------------------------------------------------------------------------------
// Profile from the document's own identification

ValidationResult<ValidationProfile> declared_profile(const PdfDocument& document) {
    using VE = ValidationError;
    if (document.xmp_parse_error) {
        return VE::invalid_profile_declaration("XMP metadata could not be parsed: " + *document.xmp_parse_error);
    }
    if (!document.xmp) return VE::missing_profile_declaration();
    const XmpMetadata& xmp = *document.xmp;
    if (xmp.pdfa_identification_present && xmp.pdfua_identification_present) {
        return VE::invalid_profile_declaration("both PDF/A and PDF/UA identification schemas are present");
    }
    if (xmp.pdfa_identification_present) {
        if (xmp.pdfa_parts.size() != 1) {
            return VE::invalid_profile_declaration("expected exactly one pdfaid:part value, found " +
                                                   debug_list(xmp.pdfa_parts));
        }
        auto part = xmp_integer_value(xmp.pdfa_parts[0]);
        if (!part) {
            return VE::invalid_profile_declaration("pdfaid:part value " + debug_quoted(xmp.pdfa_parts[0]) +
                                                   " is not an integer");
        }
        if (xmp.pdfa_conformances.size() > 1) {
            return VE::invalid_profile_declaration("expected at most one pdfaid:conformance value, found " +
                                                   debug_list(xmp.pdfa_conformances));
        }
        const std::string* conf = xmp.pdfa_conformances.empty() ? nullptr : &xmp.pdfa_conformances[0];
        std::optional<ValidationProfile> p;
        if (conf && conf->size() == 1) {
            struct Declared {
                int part;
                char conformance;
                ValidationProfile profile;
            };
            using P = ValidationProfile;
            static constexpr Declared kDeclared[] = {
                {1, 'B', P::PdfA1b}, {1, 'A', P::PdfA1a}, {2, 'U', P::PdfA2u}, {2, 'B', P::PdfA2b},
                {2, 'A', P::PdfA2a}, {3, 'U', P::PdfA3u}, {3, 'B', P::PdfA3b}, {3, 'A', P::PdfA3a},
            };
            for (const Declared& d : kDeclared)
                if (d.part == *part && d.conformance == (*conf)[0]) p = d.profile;
        }
        if (!p) {
            return VE::invalid_profile_declaration("pdfaid:part " + std::to_string(*part) + " and pdfaid:conformance " +
                                                   (conf ? "Some(" + debug_quoted(*conf) + ")" : std::string("None")) +
                                                   " do not identify a supported PDF/A profile");
        }
        return *p;
    }
    if (xmp.pdfua_identification_present) {
        if (xmp.pdfua_parts.size() != 1) {
            return VE::invalid_profile_declaration("expected exactly one pdfuaid:part value, found " +
                                                   debug_list(xmp.pdfua_parts));
        }
        auto part = xmp_integer_value(xmp.pdfua_parts[0]);
        if (!part) {
            return VE::invalid_profile_declaration("pdfuaid:part value " + debug_quoted(xmp.pdfua_parts[0]) +
                                                   " is not an integer");
        }
        if (*part != 1) {
            return VE::invalid_profile_declaration("pdfuaid:part " + std::to_string(*part) +
                                                   " does not identify a supported PDF/UA profile");
        }
        return ValidationProfile::PdfUa1;
    }
    return VE::missing_profile_declaration();
}

// ---------------------------------------------------------------------------------------------
// Collection: one table per profile family, walked in order

namespace {

struct CollectContext {
    const ValidationPreparation& preparation;
    const InspectionSummary& inspections;
    ValidationProfile profile;
    ValidationFailures& out;
    const PdfDocument& doc() const { return preparation.normalized; }
    const syntax::HeaderSummary& header() const { return inspections.header; }
    const DocumentFeatureSummary& features() const { return inspections.document_features; }
};

using ProfileTest = bool (*)(ValidationProfile);
bool all_profiles(ValidationProfile) { return true; }
bool only_pdfa1(ValidationProfile p) { return is_pdfa1(p); }
bool only_level_a(ValidationProfile p) { return is_level_a(p); }

struct RuleGroup {
    const char* name;
    InspectionStage stage;
    bool preflight;  // reads only the preparation, so it can run before any inspection
    ProfileTest applies;
    void (*run)(CollectContext&);
};

using S = InspectionStage;

const RuleGroup kPdfaGroups[] = {
    {"encryption", S::DocumentFeatures, true, all_profiles,
     [](CollectContext& c) { validate_encryption(c.doc(), c.out); }},
    {"header", S::DocumentFeatures, true, all_profiles,
     [](CollectContext& c) { validate_header(c.profile, c.header(), c.out); }},
    {"trailer id", S::DocumentFeatures, true, all_profiles,
     [](CollectContext& c) { validate_trailer_id(c.profile, c.doc(), c.header(), c.out); }},
    {"catalog", S::DocumentFeatures, true, all_profiles, [](CollectContext& c) { validate_catalog(c.doc(), c.out); }},
    {"metadata stream", S::DocumentFeatures, true, all_profiles,
     [](CollectContext& c) { validate_metadata_stream(c.doc(), c.out); }},
    {"xmp properties", S::DocumentFeatures, true, all_profiles,
     [](CollectContext& c) { collect_xmp_failures(c.doc(), c.profile, c.out); }},
    {"identification", S::DocumentFeatures, true, all_profiles,
     [](CollectContext& c) {
         collect_identification_failures(c.doc(), c.profile, c.out);
         validate_declared_identification(c.profile, c.doc(), c.out);
     }},
    {"info consistency", S::DocumentFeatures, true, only_pdfa1,
     [](CollectContext& c) { collect_info_consistency_failures(c.doc(), c.profile, c.out); }},
    {"tagged document", S::DocumentFeatures, false, only_level_a,
     [](CollectContext& c) { validate_mark_info(c.features(), c.out, "PDFA1A-TAGGED-DOCUMENT-001"); }},
    {"output intents", S::IccBased, false, all_profiles, [](CollectContext&) {}},
    {"icc based", S::IccBased, false, all_profiles, [](CollectContext&) {}},
    {"device colour", S::IccBased, false, all_profiles, [](CollectContext&) {}},
    {"xobjects", S::XObjects, false, all_profiles, [](CollectContext&) {}},
    {"graphics", S::Graphics, false, all_profiles,
     [](CollectContext& c) {
         content::validate_graphics_state_nesting(c.profile, c.inspections.content.excessive_graphics_state_nesting,
                                                  c.out);
     }},
    {"annotations", S::Annotations, false, all_profiles, [](CollectContext&) {}},
    {"actions", S::Actions, false, all_profiles, [](CollectContext&) {}},
    {"forms", S::Forms, false, all_profiles, [](CollectContext&) {}},
    {"document features", S::DocumentFeaturesComplete, false, all_profiles,
     [](CollectContext& c) {
         validate_pdfa1_embedded_files(c.profile, c.features().file_specs_with_embedded_files, {}, c.out);
     }},
    {"unicode names", S::UnicodeNames, false, is_pdfa23, [](CollectContext&) {}},
    {"object limits and stream safety", S::StreamSafety, false, all_profiles,
     [](CollectContext& c) {
         validate_object_limits(c.profile, c.inspections, c.out);
         content::validate_content_rows(c.profile, c.inspections.content, c.out);
     }},
    {"font dictionaries", S::Complete, false, all_profiles, [](CollectContext&) {}},
    {"font embedding", S::Complete, false, all_profiles, [](CollectContext&) {}},
};

const RuleGroup kPdfuaGroups[] = {
    {"identification", S::DocumentFeatures, true, all_profiles,
     [](CollectContext& c) { collect_pdfua_identification_failures(c.doc(), c.out); }},
    {"header", S::DocumentFeatures, true, all_profiles, [](CollectContext& c) { validate_pdfua_header(c.header(), c.out); }},
    {"encryption", S::DocumentFeatures, true, all_profiles,
     [](CollectContext& c) { validate_pdfua_encryption(c.doc(), c.out); }},
    {"metadata", S::DocumentFeatures, true, all_profiles, [](CollectContext& c) { validate_pdfua_metadata(c.doc(), c.out); }},
    {"viewer preferences", S::DocumentFeatures, false, all_profiles,
     [](CollectContext& c) { validate_pdfua_viewer_preferences(c.features(), c.out); }},
    {"marked", S::DocumentFeatures, false, all_profiles,
     [](CollectContext& c) { validate_mark_info(c.features(), c.out, "PDFUA1-TAGGED-DOCUMENT-001"); }},
    {"suspects", S::DocumentFeatures, false, all_profiles, [](CollectContext& c) { validate_suspects(c.features(), c.out); }},
    {"structure tree root", S::DocumentFeatures, false, all_profiles,
     [](CollectContext& c) { validate_struct_tree_root_presence(c.features(), c.out); }},
    {"structure elements", S::DocumentFeaturesComplete, false, all_profiles, [](CollectContext&) {}},
    {"content tagging", S::Content, false, all_profiles,
     [](CollectContext& c) { content::validate_pdfua_content_tagging(c.inspections.content, c.out); }},
    {"content language", S::Content, false, all_profiles,
     [](CollectContext& c) {
         const bool catalog_lang = c.preparation.catalog && c.preparation.catalog->dictionary &&
                                   pdf::contains_key(*c.preparation.catalog->dictionary, "Lang");
         content::validate_pdfua_content_language(c.inspections.content, catalog_lang, c.out);
     }},
    {"annotations", S::Annotations, false, all_profiles, [](CollectContext&) {}},
    {"forms", S::Forms, false, all_profiles, [](CollectContext&) {}},
    {"actions", S::Actions, false, all_profiles, [](CollectContext&) {}},
    {"fonts", S::Complete, false, all_profiles, [](CollectContext&) {}},
};

template <std::size_t N>
void walk_groups(const RuleGroup (&groups)[N], CollectContext& ctx, ValidationMode mode, InspectionStage stage,
                 bool stop_after_encryption, bool preflight_only = false) {
    for (std::size_t i = 0; i < N; ++i) {
        const RuleGroup& g = groups[i];
        if (mode == ValidationMode::Lazy && g.stage > stage) continue;
        if (preflight_only && !g.preflight) continue;
        if (!g.applies(ctx.profile)) continue;
        g.run(ctx);
        if (stop_after_encryption && i == 0) return;
        if (mode == ValidationMode::Lazy && !ctx.out.is_empty()) return;
    }
}

}  // namespace

void collect_validation_failures(const ValidationPreparation& preparation, const InspectionSummary& inspections,
                                 ValidationProfile profile, ValidationMode mode, InspectionStage stage,
                                 ValidationFailures& failures) {
    CollectContext ctx{preparation, inspections, profile, failures};
    if (is_pdfua(profile)) {
        walk_groups(kPdfuaGroups, ctx, mode, stage, false);
    } else {
        walk_groups(kPdfaGroups, ctx, mode, stage, preparation.normalized.encrypted_content_unavailable);
    }
}

// The document-level rows that need no inspection; a failure among them is a failure of the full
// rule set too, so the two modes cannot disagree.
bool has_preflight_failure(const ValidationPreparation& preparation, const InspectionSummary& inspections,
                           ValidationProfile profile) {
    ValidationFailures failures;
    CollectContext ctx{preparation, inspections, profile, failures};
    if (is_pdfua(profile)) {
        walk_groups(kPdfuaGroups, ctx, ValidationMode::Lazy, InspectionStage::DocumentFeatures, false, true);
    } else {
        walk_groups(kPdfaGroups, ctx, ValidationMode::Lazy, InspectionStage::DocumentFeatures,
                    preparation.normalized.encrypted_content_unavailable, true);
    }
    return !failures.is_empty();
}

// ---------------------------------------------------------------------------------------------
// Finishing

std::string remap_local_rule_id(std::string_view rule_id, ValidationProfile profile) {
    static constexpr const char* kPrefixes[] = {nullptr, nullptr, "PDFA2B", "PDFA2A", "PDFA2U",
                                                "PDFA3B", "PDFA3A", "PDFA3U", nullptr};
    const char* prefix = kPrefixes[ordinal(profile)];
    if (prefix && (rule_id.starts_with("PDFA1A-") || rule_id.starts_with("PDFA1B-"))) {
        return std::string(prefix) + "-" + std::string(rule_id.substr(7));
    }
    return std::string(rule_id);
}

std::uint64_t rule_total(ValidationProfile profile) {
    static constexpr std::uint64_t kTotals[] = {134, 140, 144, 154, 146, 146, 156, 148, 104};
    return kTotals[ordinal(profile)];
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

ValidationResult<ValidationReport> validate_bytes_with_mode(std::string_view bytes, const ValidationOptions& options) {
    const SafetyLimits& limits = options.limits;
    auto prepared = prepare_for_validation(bytes, limits);
    if (!prepared.ok()) return ValidationError(std::move(prepared).error());
    ValidationPreparation prep = std::move(prepared).value();
    with_syntax(prep, limits);
    auto profile = settle_profile(options, prep.normalized);
    if (!profile.ok()) return std::move(profile).error();

    InspectionContext context{prep, limits, *profile, InspectionPlan::for_profile(*profile), {}};
    InspectionSummary inspections;
    fill_early_slots(prep, inspections);
    for (InspectionStage stage : kInspectionOrder) {
        if (cancel_requested(options)) return ValidationError(PdfError::cancelled());
        auto r = run_inspection_stage(stage, context, inspections);
        if (!r.ok()) return ValidationError(std::move(r).error());
    }
    ValidationFailures failures;
    collect_validation_failures(prep, inspections, *profile, ValidationMode::Exhaustive, InspectionStage::Complete,
                                failures);
    return finish_report(std::move(prep.normalized), std::move(failures), *profile);
}

ValidationResult<ComplianceResult> validate_bytes_lazy(std::string_view bytes, const ValidationOptions& options) {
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

    InspectionContext context{prep, limits, p, InspectionPlan::for_profile(p), {}};
    // Every page's contents are decoded under their limits before any inspection, so a limit ends
    // the run here rather than after part of the work.
    if (prep.pages) {
        std::uint64_t running_total = 0;
        for (const auto& page : *prep.pages) {
            if (cancel_requested(options)) return ValidationError(PdfError::cancelled());
            const pdf::Dictionary* dict = pdf::page_dictionary(*prep.document, page);
            if (!dict) continue;
            pdf::ObjectPtr contents = dict->get_ptr("Contents");
            if (!contents) continue;
            auto checked = content::check_content_streams(*prep.document, contents, context.content_cache, limits,
                                                          running_total);
            if (!checked.ok()) return ValidationError(std::move(checked).error());
        }
    }
    for (InspectionStage stage : kInspectionOrder) {
        if (cancel_requested(options)) return ValidationError(PdfError::cancelled());
        auto r = run_inspection_stage(stage, context, inspections);
        if (!r.ok()) return ValidationError(std::move(r).error());
        bool check;
        if (is_pdfua(p)) {
            check = stage == S::DocumentFeatures || stage == S::Content || stage == S::Annotations ||
                    stage == S::Actions || stage == S::Forms || stage == S::Complete;
        } else {
            check = stage != S::DocumentFeatures;
        }
        if (!check) continue;
        ValidationFailures failures;
        collect_validation_failures(prep, inspections, p, ValidationMode::Lazy, stage, failures);
        if (!failures.is_empty()) return ComplianceResult{false, p};
    }
    return ComplianceResult{true, p};
}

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
