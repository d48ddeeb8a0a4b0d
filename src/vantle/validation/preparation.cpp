/*
 * Turns the caller's bytes into a ValidationPreparation. It checks the input size, runs the raw
 * scan and enforces the object and direct-value budgets both before and after loading. It then
 * loads the document through a fixed sequence of strict or lenient attempts on the repaired or
 * unrepaired bytes. Unless a non-null trailer /Encrypt hides the content, it resolves the catalog
 * and page list. Last, it condenses trailer, Info, XMP, output intents and optionally font counts
 * into the normalized PdfDocument. with_syntax is a separate later step that reads the document
 * and raw scan the preparation holds.
 */
#include "vantle/validation/preparation.hpp"

#include <algorithm>
#include <array>
#include <map>

#include "vantle/color/icc_header.hpp"
#include "vantle/report/report.hpp"
#include "vantle/metadata/xmp_parser.hpp"
#include "vantle/pdf/object_text.hpp"

namespace vantle {

namespace {

using pdf::Dictionary;
using pdf::Object;

// Direct objects (top-level values, array elements, dictionary values) one run may hand to the
// reader, which spends a few hundred bytes on each: the raw parser's node limit, applied to the
// whole document. Ordinary documents hold a few direct objects per indirect one, far below it.
std::uint64_t direct_object_budget(const SafetyLimits& limits) {
    // The floor keeps small limits usable: with max_object_count 10 the budget is still 1024
    // direct values, while with 500000 it is 500000.
    return std::max<std::uint64_t>(limits.max_object_count, 1024);
}

// Tries the load attempts in the fixed order and keeps the strict error on the unrepaired input.
// A safety limit met by any attempt ends the run at once: every attempt reads the same streams.
PdfResult<std::unique_ptr<pdf::Document>> load_document(std::string_view bytes, const SafetyLimits& limits,
                                                        std::uint64_t raw_values) {
    // The repaired copy comes with a flag saying whether repair changed anything; when it did not,
    // only the caller's bytes are tried.
    const auto repaired = syntax::repair_for_reader(bytes);
    // One budget object is shared by every attempt through the options, so its values_exceeded
    // flag can be checked after any failed attempt.
    pdf::LoadBudget budget;
    budget.max_decoded_total = limits.max_total_decoded_content_size;
    budget.max_values = direct_object_budget(limits);
    budget.base_values = raw_values;
    pdf::LoadOptions strict;
    strict.strict = true;
    strict.max_decoded_stream_size = limits.max_decoded_stream_size;
    strict.budget = &budget;
    // The lenient options copy the strict ones, limits and budget included, and differ only in the
    // strict flag.
    pdf::LoadOptions lenient = strict;
    lenient.strict = false;

    struct Attempt {
        bool repaired_copy;
        bool strict;
        bool only_after_indirect_failure;  // runs only when the previous attempt failed on an indirect object
    };
    std::vector<Attempt> attempts;
    std::size_t reported = 0;  // which attempt's error is reported when all fail
    // 0 means the header opens the file, npos means there is no header, and any other value means
    // bytes come before it.
    const std::size_t first_header = bytes.find("%PDF-");
    // Unchanged input: strict then gated lenient on the original, reporting the strict error.
    // Header at 0 or absent: strict repaired, strict original, gated lenient original, lenient
    // repaired, reporting the strict original (index 1). Header after leading bytes: strict
    // repaired, lenient original, strict original, reporting index 2, the strict original.
    if (!repaired.changed) {
        attempts = {{false, true, false}, {false, false, true}};
        reported = 0;
    } else if (first_header == 0 || first_header == std::string_view::npos) {
        attempts = {{true, true, false}, {false, true, false}, {false, false, true}, {true, false, false}};
        reported = 1;
    } else {
        attempts = {{true, true, false}, {false, false, false}, {false, true, false}};
        reported = 2;
    }

    // reported_error keeps the error of the attempt at index `reported`; last_error keeps the
    // latest one, which drives the gate and is the fallback.
    std::optional<ReaderError> reported_error;
    std::optional<ReaderError> last_error;
    bool skip_rest = false;
    for (std::size_t i = 0; i < attempts.size() && !skip_rest; ++i) {
        const Attempt& a = attempts[i];
        // The gate looks only at the error of the attempt just before this one.
        if (a.only_after_indirect_failure) {
            if (!last_error || last_error->kind != ReaderErrorKind::IndirectObject) {
                // (c) gates (d) too in the second sequence: without an indirect-object failure neither runs.
                skip_rest = true;
                continue;
            }
        }
        // The repaired copy dies with this function; the caller's bytes outlive the document.
        pdf::LoadOptions options = a.strict ? strict : lenient;
        options.borrow_bytes = !a.repaired_copy;
        std::string_view input = a.repaired_copy ? std::string_view(repaired.bytes) : bytes;
        auto loaded = pdf::Document::load(input, options);
        if (loaded.ok()) return std::move(loaded).value();
        // A blown value budget wins over whatever error the reader returned, and it is reported as
        // too many objects with the count reached.
        if (budget.values_exceeded) return PdfError::too_many_objects(budget.values, limits.max_object_count);
        // A decompression memory limit ends the sequence at once as a parse error, without trying
        // the remaining attempts.
        if (loaded.error().kind == ReaderErrorKind::DecompressionMemoryLimit) return PdfError::parse(loaded.error());
        last_error = loaded.error();
        if (i == reported) reported_error = loaded.error();
    }
    // With no attempt run at all, an empty ReaderError is reported.
    return PdfError::parse(reported_error ? *reported_error : (last_error ? *last_error : ReaderError{}));
}

// Copies the nine standard Info keys, in kKeys order, as text pairs into out.info. A value that
// fails to resolve or is null is skipped, while a failure to resolve /Info itself ends the run.
// Strings lose one trailing NUL except for the dates and Trapped. Other value types become their
// object text, but for the dates and Trapped they are dropped: /Trapped /True is skipped and
// /Title 12 is kept as object text.
PdfResult<Unit> extract_info(const pdf::Document& doc, const SafetyLimits& limits, PdfDocument& out) {
    const Object* info_entry = doc.trailer().get("Info");
    if (!info_entry) return Unit{};
    // The reference is recorded before resolution, so it is kept even when /Info is not a
    // dictionary.
    out.info_object = info_entry->as_reference();
    VANTLE_TRY(const Object* info, pdf::resolve_optional(&doc, info_entry, limits.max_reference_depth));
    if (!info || !info->is_dictionary()) return Unit{};
    const Dictionary& dict = *info->as_dictionary();
    static constexpr std::array<std::string_view, 9> kKeys = {
        "Title", "Author", "Subject", "Keywords", "Creator", "Producer", "CreationDate", "ModDate", "Trapped"};
    for (std::string_view key : kKeys) {
        const Object* value = dict.get(key);
        if (!value) continue;
        auto resolved = pdf::resolve(&doc, value, limits.max_reference_depth);
        if (!resolved.ok()) continue;
        const Object* v = resolved.value();
        if (v->is_null()) continue;
        const bool date_or_trapped = key == "CreationDate" || key == "ModDate" || key == "Trapped";
        std::string text;
        if (const std::string* s = v->as_string()) {
            text = pdf::decode_verapdf_pdf_string(*s);
            if (!date_or_trapped && !text.empty() && text.back() == '\0') text.pop_back();
        } else if (!date_or_trapped) {
            text = pdf::verapdf_object_string(*v);
        } else {
            continue;
        }
        out.info.emplace_back(std::string(key), std::move(text));
    }
    return Unit{};
}

// Records the facts about the catalog's /Metadata entry. Only a decode ceiling ends the run; any
// other decode failure or XMP parse failure is kept as xmp_parse_error, so the rules can report it
// while validation goes on.
PdfResult<Unit> extract_xmp(const pdf::Document& doc, const pdf::Catalog& catalog, const SafetyLimits& limits,
                            PdfDocument& out) {
    // A null value is an absent entry, as PDF reads every dictionary.
    const Object* entry = catalog.dictionary->get("Metadata");
    if (!entry || entry->is_null()) return Unit{};
    // The object id and presence are set before resolving, so a dangling reference still counts as
    // a present entry.
    out.xmp_object = entry->as_reference();
    out.catalog_metadata.present = true;
    VANTLE_TRY(const Object* resolved, pdf::resolve_optional(&doc, entry, limits.max_reference_depth));
    if (!resolved) {
        out.xmp_parse_error = "required object has an unexpected type: Metadata reference does not resolve to an object";
        return Unit{};
    }
    const pdf::Stream* stream = resolved->as_stream();
    if (!stream) {
        out.xmp_parse_error = "required object has an unexpected type: Metadata is not a stream";
        return Unit{};
    }
    out.catalog_metadata.is_stream = true;
    const Object* type = stream->dict.get("Type");
    out.catalog_metadata.type_is_metadata = type && type->name_is("Metadata");
    const Object* subtype = stream->dict.get("Subtype");
    out.catalog_metadata.subtype_is_xml = subtype && subtype->name_is("XML");
    out.catalog_metadata.has_filter = pdf::contains_key(stream->dict, "Filter");

    auto decoded = doc.decode_stream(*stream, limits.max_decoded_stream_size);
    if (!decoded.ok()) {
        // A ceiling hit is a safety limit and ends the run rather than becoming a finding.
        if (decoded.error().kind == pdf::DecodeError::Kind::CeilingExceeded) {
            return PdfError::xmp_decode_limit(decoded.error().message);
        }
        out.xmp_parse_error = "could not decode XMP stream: " + decoded.error().message;
        return Unit{};
    }
    auto parsed = metadata::parse_xmp(decoded.value());
    if (parsed.ok()) {
        out.xmp = std::move(parsed).value();
    } else {
        out.xmp_parse_error = std::move(parsed).error();
    }
    return Unit{};
}

// Builds one summary entry for each /OutputIntents array element, including elements that are not
// dictionaries (is_dictionary_based false). A present entry that is not an array sets only
// `present`. Profile streams reached by reference are cached by object id, while direct profile
// streams have no id and are decoded at each use.
PdfResult<Unit> extract_output_intents(const pdf::Document& doc, const pdf::Catalog& catalog,
                                       const SafetyLimits& limits, PdfDocument& out) {
    const std::size_t depth = limits.max_reference_depth;
    const Object* entry = catalog.dictionary->get("OutputIntents");
    if (!entry) return Unit{};
    out.output_intents_summary.present = true;
    VANTLE_TRY(const Object* resolved, pdf::resolve_optional(&doc, entry, depth));
    if (!resolved || !resolved->is_array()) return Unit{};
    out.output_intents_summary.is_array = true;
    // A profile stream named by several intents is decoded once.
    std::map<PdfObjectId, color::OutputIntentSummary> decoded_profiles;
    for (const auto& element : *resolved->as_array()) {
        color::OutputIntentSummary s;
        s.object_id = element->as_reference();
        VANTLE_TRY(const Object* intent, pdf::resolve_optional(&doc, element.get(), depth));
        const Dictionary* dict = intent ? intent->dictionary_of() : nullptr;
        s.is_dictionary_based = dict != nullptr;
        if (dict) {
            if (const Object* st = dict->get("S")) {
                s.subtype_present = true;
                VANTLE_TRY(const Object* sv, pdf::resolve_optional(&doc, st, depth));
                if (sv && sv->is_name()) s.subtype = utf8_lossy(*sv->as_name());
            }
            s.dest_output_profile_ref_present = dict->has("DestOutputProfileRef");
            if (const Object* dest = dict->get("DestOutputProfile")) {
                s.dest_output_profile_present = true;
                s.dest_output_profile_id = dest->as_reference();
                bool reused = false;
                if (s.dest_output_profile_id) {
                    // A reused profile copies only the profile facts (stream flag, header, defect,
                    // decode error); subtype and the other fields still come from this intent.
                    if (auto it = decoded_profiles.find(*s.dest_output_profile_id); it != decoded_profiles.end()) {
                        const color::OutputIntentSummary& prior = it->second;
                        s.dest_output_profile_is_stream = prior.dest_output_profile_is_stream;
                        s.dest_output_profile_header = prior.dest_output_profile_header;
                        s.dest_output_profile_defect = prior.dest_output_profile_defect;
                        s.dest_output_profile_decode_error = prior.dest_output_profile_decode_error;
                        reused = true;
                    }
                }
                if (!reused) {
                    VANTLE_TRY(const Object* profile, pdf::resolve_optional(&doc, dest, depth));
                    if (profile && profile->is_stream()) {
                        s.dest_output_profile_is_stream = true;
                        const pdf::Stream& stream = *profile->as_stream();
                        auto decoded = doc.decode_stream(stream, limits.max_decoded_stream_size);
                        if (decoded.ok()) {
                            s.dest_output_profile_header = color::parse_icc_header(decoded.value());
                            s.dest_output_profile_defect = color::icc_profile_defect(decoded.value());
                        } else if (decoded.error().kind == pdf::DecodeError::Kind::CeilingExceeded) {
                            return PdfError::icc_decode_limit(decoded.error().message);
                        } else {
                            // Any other decode failure retries the stream as ASCII-hex. Only if
                            // that also fails is the first decode's message recorded.
                            std::optional<std::string> hex;
                            auto h = pdf::decode_ascii_hex_stream(doc, stream, limits.max_decoded_stream_size);
                            if (h.ok()) hex = std::move(h).value();
                            if (hex) {
                                s.dest_output_profile_header = color::parse_icc_header(*hex);
                                s.dest_output_profile_defect = color::icc_profile_defect(*hex);
                            } else {
                                s.dest_output_profile_decode_error =
                                    "could not decode ICC output profile stream: " + decoded.error().message;
                            }
                        }
                    }
                    // The first outcome is cached whatever it was, even a reference that does not
                    // resolve to a stream, so later intents naming the same id copy it.
                    if (s.dest_output_profile_id) decoded_profiles.emplace(*s.dest_output_profile_id, s);
                }
            }
        }
        out.output_intents_summary.entries.push_back(std::move(s));
    }
    return Unit{};
}

// Every indirect font dictionary, and how many of them name a font file in their descriptor
// (presence only: the program itself is the font inspection's business). Direct font
// dictionaries have no place in the object table and are not counted.
PdfResult<Unit> count_fonts(const pdf::Document& doc, const SafetyLimits& limits, FontSummary& out) {
    static constexpr std::string_view kFontFiles[] = {"FontFile", "FontFile2", "FontFile3"};
    // Each font is counted embedded once even when its descriptor names several font files, thanks
    // to the break. A descriptor that fails to resolve ends the whole count with that error.
    for (const PdfObjectId& id : doc.object_ids()) {
        const Object* object = doc.object(id);
        const Dictionary* dict = object ? object->dictionary_of() : nullptr;
        if (!dict) continue;
        const Object* type = dict->get("Type");
        if (!type || !type->name_is("Font")) continue;
        ++out.total;
        const Object* descriptor_entry = dict->get("FontDescriptor");
        if (!descriptor_entry) continue;
        VANTLE_TRY(const Object* descriptor, pdf::resolve_optional(&doc, descriptor_entry, limits.max_reference_depth));
        const Dictionary* d = descriptor ? descriptor->as_dictionary() : nullptr;
        if (!d) continue;
        for (std::string_view key : kFontFiles) {
            if (d->has(key)) {
                ++out.embedded;
                break;
            }
        }
    }
    return Unit{};
}

// Fills the PdfDocument summary. Version, object count, the root reference, encryption facts,
// sorted trailer keys and /ID are always set. With a non-null /Encrypt entry it stops there.
// Otherwise it adds catalog presence, page count, Info, XMP, output intents and optionally font
// counts.
PdfResult<PdfDocument> normalize(const pdf::Document& doc, const std::optional<pdf::Catalog>& catalog,
                                 const std::optional<std::vector<pdf::PageEntry>>& pages, const SafetyLimits& limits,
                                 bool with_font_summary) {
    PdfDocument out;
    out.version = doc.version();
    out.object_count = doc.object_count();
    const Dictionary& trailer = doc.trailer();
    if (const Object* root = trailer.get("Root")) out.catalog_reference = root->as_reference();

    const Object* encrypt = trailer.get("Encrypt");
    // A null /Encrypt value counts as no entry, as it does elsewhere in this file.
    const bool encrypt_entry = encrypt && !encrypt->is_null();
    const auto& state = doc.encryption();
    // /P is a signed 32-bit field: keep its two's-complement bit pattern so bit tests work on
    // negative values such as -4.
    auto permission_bits = [](std::int64_t p) {
        // Keeps the low 32 bits as unsigned: -4 becomes 4294967292 (0xFFFFFFFC), so bit tests on
        // the top bits see them set.
        return static_cast<std::uint64_t>(static_cast<std::uint32_t>(static_cast<std::int32_t>(p)));
    };
    if (encrypt_entry) {
        auto resolved = pdf::resolve_optional(&doc, encrypt, limits.max_reference_depth);
        if (!resolved.ok()) return resolved.error();
        if (resolved.value() && resolved.value()->is_dictionary()) {
            const Object* p = resolved.value()->as_dictionary()->get("P");
            if (p) {
                auto pv = pdf::resolve_optional(&doc, p, limits.max_reference_depth);
                if (!pv.ok()) return pv.error();
                if (pv.value() && pv.value()->is_integer()) out.encryption_permissions = permission_bits(*pv.value()->as_integer());
            }
        }
    }
    // The reader's own encryption state supplies the permissions only when the trailer's
    // dictionary gave no integer /P.
    if (!out.encryption_permissions && state && state->permissions) {
        out.encryption_permissions = permission_bits(*state->permissions);
    }
    if (encrypt) out.encryption_dictionary_object = encrypt->as_reference();
    // Without a trailer reference, the id comes from the reader's encryption state.
    if (!out.encryption_dictionary_object && state) out.encryption_dictionary_object = state->dictionary_id;

    for (const auto& [key, value] : trailer.entries) out.trailer_keys.push_back(utf8_lossy(key));
    // Sorting makes the key list independent of the trailer dictionary's entry order.
    std::sort(out.trailer_keys.begin(), out.trailer_keys.end());
    if (const Object* id = trailer.get("ID")) {
        // Only a direct array is read, and only its direct string elements are kept.
        if (const pdf::Array* arr = id->as_array()) {
            std::vector<std::string> ids;
            for (const auto& e : *arr) {
                if (const std::string* s = e->as_string()) ids.push_back(*s);
            }
            out.trailer_id = std::move(ids);
        }
    }
    // Here the content is treated as unreadable: no Info, XMP, output intents or fonts are read,
    // and catalog_present and page_count keep their defaults.
    if (encrypt_entry) {
        out.encrypted = true;
        out.encrypted_content_unavailable = true;
        return out;
    }
    // A reader-side encryption state without a trailer /Encrypt marks the document encrypted, yet
    // extraction still goes on.
    out.encrypted = state.has_value();

    out.catalog_present = catalog.has_value();
    // Without a catalog there is no page list, so the count is 0.
    out.page_count = pages ? pages->size() : 0;
    VANTLE_CHECK(extract_info(doc, limits, out));
    if (catalog) {
        VANTLE_CHECK(extract_xmp(doc, *catalog, limits, out));
        VANTLE_CHECK(extract_output_intents(doc, *catalog, limits, out));
    }
    if (with_font_summary) VANTLE_CHECK(count_fonts(doc, limits, out.fonts));
    return out;
}

}  // namespace

PdfResult<ValidationPreparation> prepare_for_validation_with_font_summary(std::string_view bytes,
                                                                         const SafetyLimits& limits,
                                                                         bool with_font_summary) {
    // The size is checked before any scanning, so oversized input costs nothing more.
    if (bytes.size() > limits.max_input_size) return PdfError::input_too_large(bytes.size(), limits.max_input_size);
    VANTLE_TRY(syntax::RawScanIndex raw_scan, syntax::scan_raw_index(bytes, limits));

    const std::uint64_t raw_count = syntax::raw_object_count(raw_scan);
    // These checks use the raw scan's counts to refuse a document before the loader spends memory
    // on it.
    if (raw_count > limits.max_object_count) return PdfError::too_many_objects(raw_count, limits.max_object_count);

    const std::uint64_t value_budget = direct_object_budget(limits);
    if (raw_scan.value_nodes > value_budget) return PdfError::too_many_objects(raw_scan.value_nodes, limits.max_object_count);

    VANTLE_TRY(std::unique_ptr<pdf::Document> document, load_document(bytes, limits, raw_scan.value_nodes));
    // The loaded document's counts come from the reader rather than the raw scan, so the same
    // limits are applied again.
    if (document->object_count() > limits.max_object_count) {
        return PdfError::too_many_objects(document->object_count(), limits.max_object_count);
    }
    if (const std::uint64_t values = document->direct_object_count(value_budget); values > value_budget)
        return PdfError::too_many_objects(values, limits.max_object_count);

    ValidationPreparation prep;
    prep.bytes = bytes;
    prep.raw_scan = std::move(raw_scan);
    const pdf::Object* encrypt = document->trailer().get("Encrypt");
    // The same test as in normalize: catalog and pages stay empty here, and normalize returns
    // early.
    const bool content_unavailable = encrypt && !encrypt->is_null();
    if (!content_unavailable) {
        VANTLE_TRY(prep.catalog, pdf::resolve_catalog(*document, limits));
        // A catalog that does not resolve is not an error here; pages then stays absent.
        if (prep.catalog) {
            VANTLE_TRY(std::vector<pdf::PageEntry> pages, pdf::collect_pages(*document, *prep.catalog, limits));
            // A document has at least one page. A page tree that yields none (no /Pages, empty
            // /Kids, kids that are no pages) leaves nothing to validate: reporting it compliant
            // would pass whatever its damage hides.
            if (pages.empty())
                return PdfError::parse(ReaderError{ReaderErrorKind::Other, "the document's page tree holds no page"});
            prep.pages = std::move(pages);
        }
    }
    // normalize reads the document before it is moved into prep. Moving the unique_ptr keeps the
    // Document at its address, so the catalog and pages stay valid.
    VANTLE_TRY(prep.normalized, normalize(*document, prep.catalog, prep.pages, limits, with_font_summary));
    prep.document = std::move(document);
    return prep;
}

// This dereferences preparation.document, so it must follow a successful preparation.
void with_syntax(ValidationPreparation& preparation, const SafetyLimits& limits) {
    preparation.syntax = syntax::inspect(preparation.bytes, preparation.raw_scan, *preparation.document, limits);
}

}  // namespace vantle
