/*
 * Judges every XObject the content walk recorded, by the ways it was reached, and files each
 * finding as a message plus object id in the summary lists that the rule rows later read.
 * inspect() builds one Walk and hands it each use in turn; Walk::inspect reads /Subtype and routes
 * images, forms and PostScript XObjects to their checks. For a drawn image whose /Filter names
 * JPXDecode, the JPEG 2000 file is rebuilt by undoing the filters in front of JPXDecode, then
 * judged by the jpeg2000 parser. The Walk keeps one running total of decoded bytes, seeded from
 * the content walk, so every image read adds to the run's ceiling.
 */
#include "vantle/xobjects/inspect.hpp"

#include <limits>
#include <string>
#include <vector>

#include "vantle/pdf/filters.hpp"
#include "vantle/pdf/resolve.hpp"
#include "vantle/xobjects/jpeg2000.hpp"

namespace vantle::xobjects {

namespace {

using pdf::Dictionary;
using pdf::Object;

// A null object gives false, so callers may pass an array element or a missing entry directly.
bool is_jpx(const Object* o) { return o && o->name_is("JPXDecode"); }

// The filter as stored names JPXDecode, alone or in an array.
bool stored_as_jpeg2000(const Dictionary& dict) {
    const Object* filter = dict.get("Filter");
    if (!filter) return false;
    if (is_jpx(filter)) return true;
    // Any position in the array counts, so /Filter [/FlateDecode /JPXDecode] is treated as JPEG
    // 2000 too; steps_before_jpx later undoes the filters ahead of it.
    if (const pdf::Array* names = filter->as_array())
        for (const auto& n : *names)
            if (is_jpx(n.get())) return true;
    return false;
}

// One Walk serves one inspect() call: summary gathers the findings of all uses, and total_ only
// grows as JPEG 2000 bytes are read.
class Walk {
public:
    // The total starts at the content walk's decoded bytes, so image bytes are charged on top of
    // what the content run has already used.
    explicit Walk(const InspectInput& in)
        : document_(in.document), limits_(in.limits), total_(in.content.decoded_content_bytes) {}

    // Each call adds to summary; the first error stops the call, and inspect() returns that error.
    PdfResult<Unit> inspect(const content::XObjectUse& use);
    XObjectSummary summary;

private:
    PdfResult<Unit> inspect_image(const content::XObjectUse& use, const Dictionary& dict, std::optional<PdfObjectId> id);
    PdfResult<Unit> inspect_form(const Dictionary& dict, std::optional<PdfObjectId> id);
    PdfResult<Unit> inspect_jpeg2000(const pdf::Stream& stream, std::optional<PdfObjectId> id);
    PdfResult<std::optional<std::string>> jpeg2000_bytes(const pdf::Stream& stream, std::optional<PdfObjectId> id);
    PdfResult<std::vector<pdf::FilterStep>> steps_before_jpx(const Dictionary& dict, std::optional<PdfObjectId> id);
    PdfResult<std::int64_t> parameter(const Dictionary* parms, std::string_view key, std::int64_t fallback);

    // Each resolve gets the whole max_reference_depth as its own budget; the value is not reduced
    // as the walk goes on.
    std::size_t depth() const { return limits_.max_reference_depth; }

    const pdf::Document& document_;
    const SafetyLimits& limits_;
    std::uint64_t total_;  // decoded bytes of the run so far
};

PdfResult<Unit> Walk::inspect(const content::XObjectUse& use) {
    const Object* object = use.object.get();
    const Dictionary* dict = object ? object->dictionary_of() : nullptr;
    // A use whose object has no dictionary gives no finding at all.
    if (!dict) return Unit{};
    // Only indirect keys give an object id; findings on direct objects carry none.
    const std::optional<PdfObjectId> id =
        use.key.is_indirect() ? std::optional(std::get<PdfObjectId>(use.key.key)) : std::nullopt;
    // An appearance is left out of drawn, so an appearance alone reaches only the form checks.
    const bool drawn = use.painted || use.alternate || use.explicit_mask || use.soft_mask;
    // When /Subtype is absent the comparisons below are all false, and only the appearance case
    // can still apply.
    VANTLE_TRY(std::optional<std::string> subtype, pdf::resolved_name(&document_, *dict, "Subtype", depth()));

    if (subtype == "Image" && drawn) VANTLE_CHECK(inspect_image(use, *dict, id));
    // An appearance is checked as a form whatever its /Subtype says.
    if ((subtype == "Form" && drawn) || use.appearance) VANTLE_CHECK(inspect_form(*dict, id));
    if (subtype == "PS" && drawn) summary.postscript_xobject.emplace_back("XObject has /Subtype /PS", id);
    return Unit{};
}

PdfResult<Unit> Walk::inspect_image(const content::XObjectUse& use, const Dictionary& dict,
                                    std::optional<PdfObjectId> id) {
    // A use that is only an explicit mask counts as a mask, not an image; a soft mask counts as an
    // image here.
    const bool as_image = use.painted || use.alternate || use.soft_mask;
    const bool as_mask = use.explicit_mask;
    // JPEG 2000 is judged only for image uses whose object is a stream; a use that is only a mask
    // is not read.
    if (as_image && stored_as_jpeg2000(dict))
        if (const pdf::Stream* stream = use.object->as_stream()) VANTLE_CHECK(inspect_jpeg2000(*stream, id));

    if (pdf::contains_key(dict, "OPI")) summary.image_opi.emplace_back("image dictionary contains /OPI", id);
    if (pdf::contains_key(dict, "Alternates"))
        summary.image_alternates.emplace_back("image dictionary contains /Alternates", id);
    if (pdf::contains_key(dict, "Interpolate")) {
        VANTLE_TRY(std::optional<bool> interpolate, pdf::resolved_bool(&document_, dict, "Interpolate", depth()));
        // Anything but a resolved false is reported, so a present key that yields no boolean is
        // listed too.
        if (interpolate != std::optional(false))
            summary.image_interpolate.emplace_back("image dictionary /Interpolate is not false", id);
    }

    VANTLE_TRY(std::optional<std::int64_t> bits, pdf::resolved_integer(&document_, dict, "BitsPerComponent", depth()));
    // Without /BitsPerComponent neither the mask rule nor the image rules are checked.
    if (!bits) return Unit{};
    const std::string value = std::to_string(*bits);
    if (as_mask && *bits != 1)
        summary.mask_bits_per_component.emplace_back("image mask dictionary has /BitsPerComponent " + value, id);
    const Object* image_mask = dict.get("ImageMask");
    // Only a direct true marks a stencil mask; the entry is not resolved.
    const bool stencil = image_mask && image_mask->as_bool() == std::optional(true);
    // Stencil masks and uses that are only masks skip the image depth rules.
    if (!as_image || stencil) return Unit{};
    // Example: 16 is listed only for PDF/A-1, 12 goes to both lists, and 8 goes to neither.
    const bool fits_pdfa1 = *bits == 1 || *bits == 2 || *bits == 4 || *bits == 8;
    if (!fits_pdfa1) summary.image_bits_per_component.emplace_back("image dictionary has /BitsPerComponent " + value, id);
    if (!fits_pdfa1 && *bits != 16)
        summary.image_bits_per_component_pdfa2.emplace_back("image dictionary has /BitsPerComponent " + value, id);
    return Unit{};
}

PdfResult<Unit> Walk::inspect_form(const Dictionary& dict, std::optional<PdfObjectId> id) {
    VANTLE_TRY(std::optional<std::string> subtype2, pdf::resolved_name(&document_, dict, "Subtype2", depth()));
    // /PS counts only when it resolves to a stream; another kind of value there is passed over.
    VANTLE_TRY(const Object* ps, pdf::resolve_optional(&document_, dict.get("PS"), depth()));
    // Either condition gives a single finding, not one for each.
    if (subtype2 == "PS" || (ps && ps->is_stream()))
        summary.form_postscript.emplace_back("Form dictionary contains /PS or /Subtype2 /PS", id);
    if (pdf::contains_key(dict, "OPI")) summary.form_opi.emplace_back("Form dictionary contains /OPI", id);
    if (pdf::contains_key(dict, "Ref")) summary.form_reference.emplace_back("Form dictionary contains /Ref", id);
    return Unit{};
}

PdfResult<Unit> Walk::inspect_jpeg2000(const pdf::Stream& stream, std::optional<PdfObjectId> id) {
    VANTLE_TRY(std::optional<std::string> bytes, jpeg2000_bytes(stream, id));
    // No bytes means the stored data could not be read under JPXDecode alone; the image then gets
    // no JPEG 2000 findings.
    if (!bytes) return Unit{};
    // Each verdict field gives at most one finding per image, in its own list; bad_channels of 2,
    // for example, gives "has 2 colour channels".
    const Jpeg2000Verdict v = judge(jpeg2000_facts(*bytes));
    Jpeg2000Failures& out = summary.jpeg2000_failures;
    if (v.bad_channels) out.channels.emplace_back("has " + std::to_string(*v.bad_channels) + " colour channels", id);
    if (v.bad_color_specs)
        out.color_specs.emplace_back("has an invalid number of APPROX=1 colour specifications", id);
    if (v.bad_color_method) out.color_method.emplace_back("has an invalid JPEG2000 colour method", id);
    if (v.cie_jab) out.color_space.emplace_back("uses enumerated colour space 19 (CIEJab)", id);
    if (v.bad_bit_depth) out.bit_depth.emplace_back("has an invalid or inconsistent bit depth", id);
    return Unit{};
}

// A missing parameter dictionary or a missing key gives the fallback; an error while resolving is
// passed up.
PdfResult<std::int64_t> Walk::parameter(const Dictionary* parms, std::string_view key, std::int64_t fallback) {
    if (!parms) return fallback;
    VANTLE_TRY(std::optional<std::int64_t> v, pdf::resolved_integer(&document_, *parms, key, depth()));
    return v.value_or(fallback);
}

// The JPEG 2000 data behind filters that cannot be undone is unknown, and an image that cannot be
// judged must not pass as one that was: the run ends as the reader's own decoding failures do.
PdfError undecodable(std::optional<PdfObjectId> id, const std::string& why) {
    // Example: object 12, generation 0 gives "JPEG 2000 image 12 0: " followed by the reason, as a
    // reader error of kind Other.
    std::string text = "JPEG 2000 image";
    if (id) text += " " + std::to_string(id->object_number) + " " + std::to_string(id->generation);
    return PdfError::parse(ReaderError{ReaderErrorKind::Other, text + ": " + why});
}

// The filters that stand before JPXDecode: the JPEG 2000 file is what they give. They are the
// filters the reader decodes (a Crypt filter is undone by the reader's decryption already); any
// other one ends the run.
PdfResult<std::vector<pdf::FilterStep>> Walk::steps_before_jpx(const Dictionary& dict, std::optional<PdfObjectId> id) {
    std::vector<pdf::FilterStep> steps;
    const pdf::Array* names = dict.get("Filter") ? dict.get("Filter")->as_array() : nullptr;
    // A single /Filter name was already found to be JPXDecode, so there is nothing to undo.
    if (!names) return steps;  // the filter is JPXDecode itself
    VANTLE_TRY(const Object* parms, pdf::resolve_optional(&document_, dict.get("DecodeParms"), depth()));
    // A /DecodeParms that is not an array gives no parameters to any step.
    const pdf::Array* parms_list = parms ? parms->as_array() : nullptr;
    for (std::size_t i = 0; i < names->size(); ++i) {
        // Filters after JPXDecode are ignored; its output is never decoded here.
        if (is_jpx((*names)[i].get())) break;
        VANTLE_TRY(const Object* name, pdf::resolve_optional(&document_, (*names)[i].get(), depth()));
        const std::string* text = name ? name->as_name() : nullptr;
        // Crypt adds no step, but i still advances, so later parameters keep their positions.
        if (text && *text == "Crypt") continue;
        const auto kind = text ? pdf::loading_filter_kind(*text) : std::nullopt;
        if (!kind)
            return undecodable(id, text ? "the filter /" + *text + " before /JPXDecode cannot be decoded"
                                        : "a filter before /JPXDecode is not a name");
        pdf::FilterStep step;
        step.kind = *kind;
        const Object* p = nullptr;
        // Parameters are matched by position; a shorter /DecodeParms array leaves the later steps
        // with defaults.
        if (parms_list && i < parms_list->size()) {
            VANTLE_TRY(p, pdf::resolve_optional(&document_, (*parms_list)[i].get(), depth()));
        }
        const Dictionary* d = p ? p->as_dictionary() : nullptr;
        // Only Flate and LZW read predictor parameters, with PDF's defaults: Predictor 1, Colors
        // 1, BitsPerComponent 8, Columns 1, EarlyChange 1.
        if (d && (step.kind == pdf::FilterStep::Kind::Flate || step.kind == pdf::FilterStep::Kind::Lzw)) {
            VANTLE_TRY(step.predictor, parameter(d, "Predictor", 1));
            VANTLE_TRY(step.colors, parameter(d, "Colors", 1));
            VANTLE_TRY(step.bits_per_component, parameter(d, "BitsPerComponent", 8));
            VANTLE_TRY(step.columns, parameter(d, "Columns", 1));
            VANTLE_TRY(step.early_change, parameter(d, "EarlyChange", 1));
        }
        steps.push_back(step);
    }
    return steps;
}

// The bytes of the JPEG 2000 file: the stored data run through the filters before JPXDecode,
// under the per-stream ceiling and charged to the run's total. The reader cannot decode
// JPXDecode itself, so the whole chain is never handed to it. Data that the filters before
// JPXDecode cannot decode ends the run; stored data that cannot be read under JPXDecode alone
// gives nothing.
PdfResult<std::optional<std::string>> Walk::jpeg2000_bytes(const pdf::Stream& stream, std::optional<PdfObjectId> id) {
    using Bytes = std::optional<std::string>;
    // The same ceiling bounds the raw read and the decoded result.
    const std::size_t limit = limits_.max_decoded_stream_size;
    VANTLE_TRY(std::vector<pdf::FilterStep> steps, steps_before_jpx(stream.dict, id));
    auto raw = document_.raw_stream_data(stream, limit);
    if (!raw.ok()) {
        // Exceeding the ceiling ends the run even with JPXDecode alone.
        if (raw.error().kind == pdf::DecodeError::Kind::CeilingExceeded) return PdfError::content_decode_limit(limit);
        if (!steps.empty()) return undecodable(id, raw.error().message);  // what the reader said
        return Bytes();
    }
    std::string bytes = std::move(raw).value();
    if (!steps.empty()) {
        // The steps are undone here because the reader is never given the chain that ends in
        // JPXDecode.
        pdf::DecodeOutcome decoded = pdf::decode_bounded(bytes, steps, limit);
        if (decoded.status == pdf::DecodeOutcome::Status::CeilingExceeded)
            return PdfError::content_decode_limit(limit);
        // Any status other than Complete or CeilingExceeded is taken as a predictor that cannot be
        // undone.
        if (decoded.status != pdf::DecodeOutcome::Status::Complete)
            return undecodable(id, "a predictor before /JPXDecode cannot be undone");
        if (decoded.corrupt) return undecodable(id, "the filters before /JPXDecode meet corrupt data");
        bytes = std::move(decoded.bytes);
    }
    const std::uint64_t size = bytes.size();
    // The first test keeps total_ + size from wrapping. Example: total_ 900, size 200 and a
    // maximum of 1000 gives the error.
    if (size > std::numeric_limits<std::uint64_t>::max() - total_ ||
        total_ + size > limits_.max_total_decoded_content_size)
        return PdfError::total_decoded_stream_limit(limits_.max_total_decoded_content_size);
    // Only bytes that passed both tests are charged.
    total_ += size;
    return Bytes(std::move(bytes));
}

}  // namespace

PdfResult<XObjectSummary> inspect(const InspectInput& input) {
    // When the inspection is not applicable or no XObject was used, nothing is read and the
    // summary is empty.
    if (input.need == InspectionNeed::NotApplicable || input.content.xobjects.empty()) return XObjectSummary{};
    Walk walk(input);
    // The first failing use ends the whole inspection, and the findings gathered so far are
    // dropped.
    for (const auto& [key, use] : input.content.xobjects) VANTLE_CHECK(walk.inspect(use));
    return std::move(walk.summary);
}

}  // namespace vantle::xobjects
