// Recording the fonts the content used and what they showed; rendered CIDs, the document-wide
// embedded-CMap scan and the finishing of the summary.
#include "vantle/fonts/scanner.hpp"

namespace vantle::fonts::detail {

using pdf::Dictionary;
using pdf::Object;
using pdf::ObjectPtr;
using pdf::ResourceKey;

PdfResult<Unit> Scanner::record_font(const ResourceKey& key, const ObjectPtr& object, const std::string& description,
                                     std::int64_t mode) {
    // A font met again (a descendant shared by two Type 0 fonts) keeps its first record.
    if (inventory.fonts.contains(key)) return Unit{};
    VANTLE_TRY(const Object* resolved, resolve(object.get()));
    const Dictionary* font = resolved ? resolved->as_dictionary() : nullptr;
    if (!font) return Unit{};
    VANTLE_TRY(std::optional<std::string> subtype, entry_name(*font, "Subtype"));
    static constexpr std::string_view kRecorded[] = {"Type0",    "Type1",        "MMType1",     "Type3",
                                                     "TrueType", "CIDFontType0", "CIDFontType2"};
    if (!subtype || std::find(std::begin(kRecorded), std::end(kRecorded), *subtype) == std::end(kRecorded))
        return Unit{};

    FontRecord record;
    record.key = key;
    record.object = object;
    if (key.is_indirect()) record.object_id = std::get<PdfObjectId>(key.key);
    record.description = description;
    record.subtype = *subtype;
    record.visible = mode != 3;

    VANTLE_CHECK(inspect_font_dictionary(*font, record));
    const bool composite = *subtype == "Type0";
    if (composite) VANTLE_CHECK(inspect_type0(*font, record));
    if (composite) VANTLE_CHECK(inspect_cid_to_gid_map(*font, record, mode));
    if (composite) VANTLE_CHECK(inspect_cid_subset_font(*this, *font, record, summary));
    if (*subtype == "Type1" || *subtype == "MMType1") VANTLE_CHECK(inspect_type1_subset_font(*this, *font, record, summary));
    if (*subtype == "TrueType") VANTLE_CHECK(inspect_truetype_font(*font, record));
    if (!composite && *subtype != "Type3") {
        VANTLE_TRY(record.embedded, font_is_embedded(*font));
    }
    inventory.fonts.emplace(key, std::move(record));
    if (!composite) return Unit{};

    if (active_descendant_fonts_.contains(key) || active_descendant_fonts_.size() >= kMaxDescendantDepth)
        return Unit{};
    VANTLE_TRY(const Object* descendants, entry(*font, "DescendantFonts"));
    const pdf::Array* array = descendants ? descendants->as_array() : nullptr;
    if (!array || array->empty()) return Unit{};
    const ObjectPtr& element = array->front();
    ResourceKey child_key;
    std::string child_description;
    if (auto id = element->as_reference()) {
        child_key = ResourceKey::indirect(*id);
        child_description =
            "descendant font object " + std::to_string(id->object_number) + " " + std::to_string(id->generation);
    } else {
        child_key = ResourceKey::direct(description + "/descendant 0/direct");
        child_description = "direct descendant font of " + description;
    }
    active_descendant_fonts_.insert(key);
    auto recorded = record_font(child_key, element, child_description, mode);
    active_descendant_fonts_.erase(key);
    if (!recorded.ok()) return recorded.error();
    return Unit{};
}

void Scanner::record_shown_text(const content::FontUse& use) {
    auto it = inventory.fonts.find(use.key);
    if (it == inventory.fonts.end()) return;  // ignored font (unknown subtype, not a dictionary)
    FontRecord& record = it->second;
    // Visible text only, including the visible uses after a first invisible one. The walk keeps a
    // run per page and marked content; the font keeps each distinct visible string once, so text
    // repeated on every page costs nothing more here.
    std::bitset<256> have;  // the bytes unique_shown_bytes holds, so each is inserted once
    for (std::uint8_t b : record.unique_shown_bytes) have.set(b);
    for (const content::FontTextRun& run : use.text_runs) {
        if (run.visible && record.visible_strings.insert(run.shown_bytes).second) {
            record.shown_bytes += run.shown_bytes;
            for (char c : run.shown_bytes) {
                const auto b = static_cast<std::uint8_t>(c);
                if (!have[b]) {
                    have.set(b);
                    record.unique_shown_bytes.insert(b);
                }
            }
        }
    }
    record.text_runs.insert(record.text_runs.end(), use.text_runs.begin(), use.text_runs.end());
}

PdfResult<Unit> Scanner::decode_rendered_cids() {
    for (auto& [key, record] : inventory.fonts) {
        if (record.subtype != "Type0" || record.shown_bytes.empty()) continue;
        VANTLE_TRY(const Object* resolved, resolve(record.object.get()));
        const Dictionary* font = resolved ? resolved->as_dictionary() : nullptr;
        const Object* encoding = font ? font->get("Encoding") : nullptr;
        record.rendered_cids = FontRecord::Cids::Unavailable;
        if (!encoding) continue;
        VANTLE_TRY(std::shared_ptr<const CmapDecoder> decoder, cmap_decoder(encoding));
        // Each string on its own: a code never runs from one shown string into the next.
        bool decoded = true;
        std::vector<bool> have(std::size_t{1} << 16);  // the CIDs already in the set, each inserted once
        for (std::uint16_t cid : record.unique_rendered_cids) have[cid] = true;
        for (const std::string& shown : record.visible_strings) {
            std::optional<std::vector<std::uint16_t>> cids = decoder->decode(shown);
            if (!cids) {
                decoded = false;
                break;
            }
            for (std::uint16_t cid : *cids) {
                if (have[cid]) continue;
                have[cid] = true;
                record.unique_rendered_cids.insert(cid);
            }
        }
        if (!decoded) {
            record.unique_rendered_cids.clear();
            continue;
        }
        record.rendered_cids = FontRecord::Cids::Decoded;
    }
    return Unit{};
}

// Every embedded CMap stream of the file, used or not: a CID above 65,535 cannot be addressed.
PdfResult<Unit> Scanner::scan_embedded_cmaps() {
    for (const PdfObjectId& id : document_.object_ids()) {
        const Object* object = document_.object(id);
        const pdf::Stream* stream = object ? object->as_stream() : nullptr;
        if (!stream || !stream->dict.has("CMapName")) continue;
        VANTLE_TRY(const CmapFacts* facts, cmap_facts(*stream));
        if (facts->maximal_cid && *facts->maximal_cid > 65535) {
            summary.oversized_cmap_cids.emplace_back("embedded CMap stream " + std::to_string(id.object_number) + " " +
                                                         std::to_string(id.generation) +
                                                         " contains a CID greater than 65,535",
                                                     id);
        }
    }
    return Unit{};
}

// Failures without an object first, then by object, then by text; exact duplicates go.
static void sort_unique(RuleFailures& list) {
    auto rank = [](const RuleFailure& f) {
        return std::tuple(f.object_id.has_value(), f.object_id ? f.object_id->object_number : 0u,
                          f.object_id ? f.object_id->generation : std::uint16_t{0}, std::string_view(f.description));
    };
    std::stable_sort(list.begin(), list.end(), [&](const RuleFailure& a, const RuleFailure& b) { return rank(a) < rank(b); });
    list.erase(std::unique(list.begin(), list.end(),
                           [&](const RuleFailure& a, const RuleFailure& b) { return rank(a) == rank(b); }),
               list.end());
}

void Scanner::finish() {
    sort_unique(summary.invalid_cmap_cids);
    for (const auto& [key, record] : inventory.fonts) {
        if (record.visible && !record.embedded && record.subtype != "Type3" && record.subtype != "Type0")
            summary.failures.emplace_back(record.description, record.object_id);
    }
}

}  // namespace vantle::fonts::detail
