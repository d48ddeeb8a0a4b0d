/*
 * Turns PDF bytes into a validation result in two modes. The exhaustive mode prepares the document
 * once, settles the profile (the explicit option, or what the XMP declares), runs every stage of
 * kStageTable, then gathers all failures into a ValidationReport. The lazy mode only answers
 * whether the document complies, checks page contents against the limits first, and stops at the
 * first stage after which a scheduled group fails. Embedded PDFs are checked recursively in lazy
 * mode through an EmbeddedPdfCheck, and every document in one run shares a single EmbeddedBudget
 * of decoded bytes. Each public entry point runs its work inside run_with_stack.
 */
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
// Finishing

std::string remap_local_rule_id(std::string_view rule_id, ValidationProfile profile) {
    // substr(7) drops the seven characters of "PDFA1A-" or "PDFA1B-": with prefix P,
    // "PDFA1B-HEADER-001" becomes "P-HEADER-001". An empty prefix leaves ids as they are.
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
    // Ids are remapped before sorting and counting so entries that end up under one final id sort
    // together and count once.
    for (auto& f : failures.entries) f.rule_id = remap_local_rule_id(f.rule_id, profile);
    // A stable sort keeps the order in which failures of one rule were pushed.
    std::stable_sort(failures.entries.begin(), failures.entries.end(),
                     [](const ValidationFailure& a, const ValidationFailure& b) { return a.rule_id < b.rule_id; });
    std::set<std::string_view> distinct;
    for (const auto& f : failures.entries) distinct.insert(f.rule_id);
    report.rules.total = rule_total(profile);
    report.rules.failed = distinct.size();
    // Clamped at zero for the case where more distinct ids failed than the profile's total.
    report.rules.passed = report.rules.total > report.rules.failed ? report.rules.total - report.rules.failed : 0;
    report.checks.failed = failures.failed_checks;
    // Compliance means no failure entries at all; the checks count does not affect it.
    report.is_compliant = failures.entries.empty();
    report.failures = std::move(failures.entries);
    report.profile = profile;
    report.document = std::move(document);
    return report;
}

ValidationResult<ValidationProfile> settle_profile(const ValidationOptions& options, const PdfDocument& document) {
    // An explicit profile wins and the declared XMP identification is not read.
    if (options.profile) return *options.profile;
    return declared_profile(document);
}

void fill_early_slots(const ValidationPreparation& prep, InspectionSummary& inspections) {
    // Without a raw scan the header and object-limit summaries keep their defaults.
    if (prep.syntax) {
        inspections.header = prep.syntax->header;
        inspections.object_limits = prep.syntax->object_limits;
    }
}

}  // namespace

namespace {

// The stored bytes of a stream object, from its data to "endstream", as the raw scan located them.
std::function<std::optional<std::string_view>(PdfObjectId)> stored_stream_bytes(const ValidationPreparation& prep) {
    // Without a raw scan the function is empty. The lambda captures prep by reference, so prep
    // must outlive the content cache that holds it.
    if (!prep.syntax) return {};
    return [&prep](PdfObjectId id) -> std::optional<std::string_view> {
        const auto& locations = prep.syntax->raw_stream_locations;
        auto it = locations.find(id);
        if (it == locations.end() || !it->second.endstream) return std::nullopt;
        const syntax::RawStreamLocation& at = it->second;
        // Locations outside the buffer or ending before their data are refused; data_start 100 and
        // endstream 160 give a 60-byte view.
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
    // Non-PDF errors, unexpected objects and parse errors other than hitting the decompression
    // memory limit only mean "not compliant"; every other PDF error must stop the outer run.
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
    // Past the maximum depth the document counts as not compliant without being parsed.
    if (depth > files::kMaxEmbeddedDocumentDepth) return false;
    // Tried as 1b first, then 2b; compliance under either returns true.
    for (ValidationProfile profile : {ValidationProfile::PdfA1b, ValidationProfile::PdfA2b}) {
        ValidationOptions options = outer;
        options.profile = profile;
        // Each attempt may decode at most the smaller of the outer limit and what is left of the
        // shared budget.
        options.limits.max_total_decoded_content_size = static_cast<std::size_t>(
            std::min<std::uint64_t>(outer.limits.max_total_decoded_content_size, budget.remaining()));
        std::uint64_t decoded = 0;
        auto result = run_with_stack<ComplianceResult>(
            options.limits, [&] { return lazy_run(bytes, options, budget, depth, decoded); });
        // Charged before the result is looked at, so failed attempts use up budget too.
        VANTLE_CHECK(budget.charge(decoded));
        if (!result.ok()) {
            // A verdict error moves on to the next profile. Otherwise the error is a Pdf variant,
            // since non-Pdf variants count as verdicts, so reading .pdf is sound.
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
    // The check captures options and budget by reference and depth by value; it must not outlive
    // either of them.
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
    // Each exhaustive run starts a fresh budget, sized by the total decoded-content limit.
    files::EmbeddedBudget budget{limits.max_total_decoded_content_size};
    context.embedded_pdf = embedded_check(options, budget, 0);
    InspectionSummary inspections;
    fill_early_slots(prep, inspections);
    for (const StageStep& step : kStageTable) {
        // Cancellation is polled before every stage, so a request takes effect between stages.
        if (cancel_requested(options)) return ValidationError(PdfError::cancelled());
        auto r = run_stage(step, context, inspections);
        if (!r.ok()) return ValidationError(std::move(r).error());
    }
    ValidationFailures failures;
    collect_validation_failures(prep, inspections, profile, ValidationMode::Exhaustive, InspectionStage::Fonts,
                                failures);
    // Earlier runs copy the normalized document so later runs over the same preparation still see
    // it; only the last run moves it.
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
        // With no explicit profile, one report is produced per declared claim, in declared_claims
        // order; no claims gives an empty vector.
        auto claims = declared_claims(prep.normalized);
        if (!claims.ok()) return std::move(claims).error();
        profiles = std::move(claims).value();
    }
    std::vector<ValidationReport> reports;
    for (std::size_t i = 0; i < profiles.size(); ++i) {
        // i + 1 == size marks the final run, the only one allowed to move the document out of
        // prep.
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
    // The top-level run is depth 0, and its decoded total is not needed afterwards.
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
    // A preflight failure decides the answer before any content is decoded.
    if (has_preflight_failure(prep, inspections, p)) return ComplianceResult{false, p};

    InspectionContext context{prep, limits, p, InspectionPlan::for_profile(p), {}, options.cancel, {}};
    context.content_cache.stored_through_endstream = stored_stream_bytes(prep);
    context.embedded_pdf = embedded_check(options, budget, depth);
    // Every page's contents are decoded under their limits before any inspection, so a limit ends
    // the run here rather than after part of the work.
    std::uint64_t running_total = 0;
    // Its destructor writes decoded on every exit, including error returns, as the larger of the
    // precheck total and the stages' decoded-bytes count.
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
            // running_total carries across pages, so the limits apply to the document's total
            // rather than to each page.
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
        // After each stage the schedule is consulted, and the first failing group ends the run
        // with a negative answer.
        if (has_failure_after_step(prep, inspections, p, schedule, step)) return ComplianceResult{false, p};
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
    // The source path is recorded only on success.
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
    // Same compliance-only path as validate_pdf_lazy.
    return validate_pdf_lazy(path, options);
}

ValidationResult<ComplianceResult> is_pdf_compliant_bytes(std::string_view bytes, const ValidationOptions& options) {
    // Unlike the path-based entry points, no source is recorded.
    return run_with_stack<ComplianceResult>(options.limits, [&] { return validate_bytes_lazy(bytes, options); });
}

}  // namespace vantle
