/*
 * Turns the colour summaries into rule rows: output-intent checks, list rows over the ICC, DeviceN
 * and Separation failures, and device-colour checks against the PDF/A output intent. Each row
 * pairs a rule id and a set of profiles with either a check function or a summary list, a message
 * whose "{}" slots take the finding's values in order, and the requirement and clauses it reports.
 * kGroups holds the row arrays with their stage, and the three public functions pass straight
 * through to it.
 */
#include "vantle/color/rows.hpp"

#include "vantle/metadata/xmp_rules.hpp"

namespace vantle::color {

// Only dictionary-based intents with a stream profile and a PDF/A subtype count. When several
// qualify, the last one wins. The result is empty when none qualifies or the chosen profile has no
// parsed header.
std::optional<std::string> pdfa_output_color_space(const OutputIntentsSummary& intents) {
    const OutputIntentSummary* chosen = nullptr;
    for (const OutputIntentSummary& e : intents.entries) {
        if (!e.is_dictionary_based || !e.dest_output_profile_is_stream || !e.subtype) continue;
        if (*e.subtype == "GTS_PDFA1" || *e.subtype == "GTS_PDFA2" || *e.subtype == "GTS_PDFA3") chosen = &e;
    }
    if (!chosen || !chosen->dest_output_profile_header) return std::nullopt;
    return chosen->dest_output_profile_header->color_space;
}

namespace {

using In = RowInput;
using R = Row<In>;
using Ctx = RowContext;
using Found = std::optional<Finding>;
namespace P = profiles;
namespace C = clauses;
using Stage = InspectionStage;
constexpr auto kConformance = FailureCategory::Conformance;
using S = IccBasedSummary;

// Lets a row read one failure list of the summary, named by member pointer.
template <RuleFailures S::*List>
constexpr auto list = &summary_list<In, List>;

// An empty string means the profile passes. Problems are tried in order: no header, then file
// defects, then class, colour space and version. Unlike input profiles, only printer or monitor
// classes are allowed and Lab is not. PDF/A-1 accepts major versions below 3, and the later parts
// accept versions below 5.
std::string output_problem(const OutputIntentSummary& e, ValidationProfile profile) {
    if (!e.dest_output_profile_header) {
        if (e.dest_output_profile_decode_error) return *e.dest_output_profile_decode_error;
        return "ICC output profile is shorter than the 20-byte header prefix required by this check";
    }
    if (e.dest_output_profile_defect) return "ICC output profile " + *e.dest_output_profile_defect;
    const IccHeader& h = *e.dest_output_profile_header;
    const unsigned version_limit = is_pdfa1(profile) ? 3 : 5;
    const bool ok = (h.device_class == "prtr" || h.device_class == "mntr") &&
                    (h.color_space == "RGB " || h.color_space == "CMYK" || h.color_space == "GRAY") &&
                    h.version_major < version_limit;
    if (ok) return {};
    return "ICC output profile has class " + metadata::debug_quoted(h.device_class) + ", colour space " +
           metadata::debug_quoted(h.color_space) + ", and version " + std::to_string(h.version_major) + "." +
           std::to_string(h.version_minor);
}

// Joins every problem with "; ", each prefixed by "number generation: " or "direct profile: ", for
// example "7 0: ...; direct profile: ...". The object id is attached only when exactly one profile
// fails.
Found output_profiles(const In& in, const Ctx& c) {
    std::string text;
    std::size_t problems = 0;
    std::optional<PdfObjectId> only;
    for (const OutputIntentSummary& e : in.output_intents.entries) {
        if (!e.is_dictionary_based || !e.dest_output_profile_is_stream) continue;
        const std::string problem = output_problem(e, c.profile);
        if (problem.empty()) continue;
        if (problems++) text += "; ";
        const auto& id = e.dest_output_profile_id;
        text += id ? std::to_string(id->object_number) + " " + std::to_string(id->generation) + ": " + problem
                   : "direct profile: " + problem;
        only = id;
    }
    if (!problems) return std::nullopt;
    return Finding{problems == 1 ? only : std::nullopt, {text}, 1};
}

// Compares each later intent with an indirect profile against the first such intent and reports
// only the first pair that differs. Its four numbers fill the four slots of the row's message.
Found output_identity(const In& in, const Ctx&) {
    const OutputIntentSummary* first = nullptr;
    for (const OutputIntentSummary& e : in.output_intents.entries) {
        if (!e.is_dictionary_based || !e.dest_output_profile_id) continue;
        if (!first) {
            first = &e;
            continue;
        }
        if (*e.dest_output_profile_id == *first->dest_output_profile_id) continue;
        const PdfObjectId a = *first->dest_output_profile_id, b = *e.dest_output_profile_id;
        return Finding{in.catalog,
                       {std::to_string(a.object_number), std::to_string(a.generation), std::to_string(b.object_number),
                        std::to_string(b.generation)},
                       1};
    }
    return std::nullopt;
}

// Any intent with the GTS_PDFX subtype and a /DestOutputProfileRef fails. An empty subtype simply
// does not compare equal.
Found output_profile_ref(const In& in, const Ctx&) {
    for (const OutputIntentSummary& e : in.output_intents.entries)
        if (e.subtype == "GTS_PDFX" && e.dest_output_profile_ref_present) return Finding{in.catalog, {}, 1};
    return std::nullopt;
}

std::string shown(const std::optional<std::string>& space) {
    return space ? "Some(" + metadata::debug_quoted(*space) + ")" : std::string("None");
}

// Device colour against the PDF/A output intent: which context, and whether the space fits.
template <std::optional<std::string> S::*Context>
Found device_colour(const In& in, const Ctx& c) {
    // The selector comes from the row: 0 requires an RGB output profile, 1 requires CMYK, and 2
    // accepts any PDF/A output space. For example, DeviceCMYK used while the output space is "RGB
    // " gives the context and Some("RGB ").
    const std::optional<std::string>& context = in.summary.*Context;
    if (!context) return std::nullopt;
    const std::optional<std::string> output = pdfa_output_color_space(in.output_intents);
    const bool fits = c.selector == 0   ? output == "RGB "
                      : c.selector == 1 ? output == "CMYK"
                                        : output.has_value();
    if (fits) return std::nullopt;
    return Finding{std::nullopt, {*context, shown(output)}, 1};
}

// The rules stated by more than one row.
constexpr Requirement kIccbasedRule{
    "The ICC profile of every ICCBased colour space has a device class, colour space and version the part allows.",
    C::pdfa("6.2.3.2", "6.2.4.2")};
constexpr Requirement kDevicenComponentsRule{
    "A DeviceN colour space has at most 8 colorants in PDF/A-1 and at most 32 in PDF/A-2 and -3.",
    C::pdfa("6.1.12", "6.1.13")};

constexpr R kOutputIntents[] = {
    check_row<In>("PDFA1B-OUTPUTINTENT-001", P::kAllPdfA, kConformance, output_profiles, "{}")
        .about("Every output intent's destination profile is a printer or monitor ICC profile for Gray, RGB or CMYK, "
               "of a version the part allows.",
               C::pdfa("6.2.2", "6.2.3")),
    check_row<In>("PDFA1B-OUTPUTINTENT-IDENTITY-001", P::kAllPdfA, kConformance, output_identity,
                  "output intents reference different indirect destination profiles: {} {} and {} {}")
        .about("All output intents that carry a destination profile carry the same one.", C::pdfa("6.2.2", "6.2.3")),
    check_row<In>("PDFA1B-OUTPUTINTENT-PROFILE-REF-001", P::kPdfA23, kConformance, output_profile_ref,
                  "a PDF/X OutputIntent contains the forbidden /DestOutputProfileRef entry")
        .about("A PDF/X output intent has no /DestOutputProfileRef.", C::pdfa23("6.2.3")),
};

// The same rule id appears twice, once for PDF/A-1 and once for parts 2 and 3, so each profile
// reads the list built with its own version bound.
constexpr R kIccBased[] = {
    list_row<In>("PDFA1B-ICCBASED-001", P::kPdfA1, list<&S::failures>, "direct profile")
        .about(kIccbasedRule),
    list_row<In>("PDFA1B-ICCBASED-001", P::kPdfA23, list<&S::failures_pdfa2>, "direct profile")
        .about(kIccbasedRule),
    list_row<In>("PDFA1B-ICCBASED-COMPONENTS-001", P::kAllPdfA, list<&S::component_failures>, "direct profile")
        .about("An ICCBased colour space's /N equals the number of components of its profile's colour space.",
               C::pdfa("6.2.3.2", "6.2.4.2")),
    list_row<In>("PDFA1B-DEVICEN-COMPONENTS-001", P::kPdfA1, list<&S::invalid_devicen_components>,
                 "direct DeviceN space")
        .about(kDevicenComponentsRule),
    list_row<In>("PDFA1B-DEVICEN-COMPONENTS-001", P::kPdfA23, list<&S::invalid_devicen_components_pdfa2>,
                 "direct DeviceN space")
        .about(kDevicenComponentsRule),
    list_row<In>("PDFA1B-DEVICEN-COLORANTS-001", P::kPdfA23, list<&S::invalid_devicen_colorants>,
                 "direct DeviceN space")
        .about("Every spot colorant of a DeviceN colour space has an entry in the /Colorants of its attributes.",
               C::pdfa23("6.2.4.4")),
    list_row<In>("PDFA1B-SEPARATION-CONSISTENCY-001", P::kPdfA23, list<&S::inconsistent_separations>)
        .about("Separation colour spaces with the same colorant name have the same alternate space and tint transform.",
               C::pdfa23("6.2.4.4")),
};

// The trailing 0, 1 and 2 are the selectors device_colour uses to choose the output colour space
// each row requires.
constexpr R kDeviceColour[] = {
    check_row<In>("PDFA1B-DEVICE-RGB-001", P::kAllPdfA, kConformance, device_colour<&S::device_rgb_context>,
                  "DeviceRGB is selected in {}, but the PDF/A-1 output colour space is {}", 0)
        .about("DeviceRGB is used only when the PDF/A output intent's profile is an RGB profile.",
               C::pdfa("6.2.3.3", "6.2.4.3")),
    check_row<In>("PDFA1B-DEVICE-CMYK-001", P::kAllPdfA, kConformance, device_colour<&S::device_cmyk_context>,
                  "DeviceCMYK is selected in {}, but the PDF/A-1 output colour space is {}", 1)
        .about("DeviceCMYK is used only when the PDF/A output intent's profile is a CMYK profile.",
               C::pdfa("6.2.3.3", "6.2.4.3")),
    check_row<In>("PDFA1B-DEVICE-GRAY-001", P::kAllPdfA, kConformance, device_colour<&S::device_gray_context>,
                  "DeviceGray is selected in {}, but no PDF/A-1 output colour space is defined", 2)
        .about("DeviceGray is used only when the document has a PDF/A output intent.", C::pdfa("6.2.3.3", "6.2.4.3")),
};

// One entry per group through DeviceColour, listed in the order of the Group values, all at the
// IccBased stage.
constexpr RowGroups<In, Group, static_cast<std::size_t>(Group::DeviceColour) + 1> kGroups{{
    {Stage::IccBased, kOutputIntents},
    {Stage::IccBased, kIccBased},
    {Stage::IccBased, kDeviceColour},
}};

}  // namespace

void collect(Group group, const RowInput& input, RowSink& sink) { kGroups.collect(group, input, sink); }
GroupDeclaration declaration(Group group) { return kGroups.declaration(group); }
void rule_rows(std::vector<RowRule>& out) { kGroups.rule_rows(out); }

}  // namespace vantle::color
