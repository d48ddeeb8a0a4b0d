#include "vantle/files/inspect.hpp"

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include "vantle/core/utf8.hpp"
#include "vantle/files/file_spec.hpp"
#include "vantle/metadata/xmp_rules.hpp"

namespace vantle::files {

PdfResult<Unit> EmbeddedBudget::charge(std::uint64_t bytes) {
    if (bytes > remaining()) {
        used = limit;
        return PdfError::work_budget_limit("embedded-document budget (decoded bytes of embedded files and the "
                                           "documents they hold, at every level)",
                                           limit);
    }
    used += bytes;
    return Unit{};
}

bool is_mime_type(std::string_view bytes) {
    const std::size_t slash = bytes.find('/');
    if (bytes.empty() || slash == std::string_view::npos || slash == 0 || slash + 1 == bytes.size()) return false;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i == slash) continue;
        const char c = bytes[i];
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' ||
                        c == '-' || c == '.' || c == '_';
        if (!ok) return false;
    }
    return true;
}

namespace {

using pdf::Dictionary;
using pdf::Object;

class Walk {
public:
    Walk(const FileInput& in, FileSummary& summary) : in_(in), doc_(in.document), s_(summary) {}

    PdfResult<const Object*> resolve(const Object* value) const {
        return pdf::resolve_optional(&doc_, value, in_.limits.max_reference_depth);
    }

    // One name-tree node. A node reached again through another parent is not walked again, so a
    // tree whose nodes list the same kid twice costs one visit per node, and its entries count
    // once; a node met again on its own path is a cycle.
    PdfResult<Unit> name_tree(const Object* value, std::size_t depth, RuleFailures& with_ef) {
        if (!value) return Unit{};
        if (depth > in_.limits.max_reference_depth) return PdfError::reference_depth(in_.limits.max_reference_depth);
        if (++nodes_ > in_.limits.max_object_count) return PdfError::too_many_objects(nodes_, in_.limits.max_object_count);
        const std::optional<PdfObjectId> id = value->as_reference();
        if (!id) return name_tree_node(value, depth, with_ef);
        if (path_.contains(*id)) return PdfError::reference_depth(in_.limits.max_reference_depth);
        if (!visited_.insert(*id).second) return Unit{};
        path_.insert(*id);
        auto r = name_tree_node(value, depth, with_ef);
        path_.erase(*id);
        return r;
    }

    PdfResult<Unit> name_tree_node(const Object* value, std::size_t depth, RuleFailures& with_ef) {
        VANTLE_TRY(const Object* node, resolve(value));
        const Dictionary* dict = node ? node->dictionary_of() : nullptr;
        if (!dict) return Unit{};
        VANTLE_TRY(const Object* names, resolve(dict->get("Names")));
        if (const pdf::Array* items = names ? names->as_array() : nullptr) {
            for (std::size_t i = 1; i < items->size(); i += 2) {
                const Object* spec = (*items)[i].get();
                if (in_.demand.file_names && !spec->is_reference()) {
                    // Direct specifications are not objects of the table, so the scan never meets them.
                    const Dictionary* fs = spec->dictionary_of();
                    if (fs && pdf::contains_key(*fs, "EF")) {
                        VANTLE_TRY(bool f, pdf::has_non_empty_string_entry(&doc_, *fs, "F", depth_limit()));
                        VANTLE_TRY(bool uf, pdf::has_non_empty_string_entry(&doc_, *fs, "UF", depth_limit()));
                        if (!f || !uf)
                            s_.file_specs_missing_or_empty_f_or_uf.emplace_back(
                                "embedded-file specification is missing or has an empty /F or /UF", std::nullopt);
                    }
                }
                if (in_.demand.name_tree_file_specs) {
                    VANTLE_TRY(auto found, inspect_file_spec(doc_, spec, in_.limits,
                                                             "file specification in the EmbeddedFiles name tree"));
                    if (found) with_ef.push_back(std::move(*found));
                }
            }
        }
        VANTLE_TRY(const Object* kids, resolve(dict->get("Kids")));
        if (const pdf::Array* items = kids ? kids->as_array() : nullptr) {
            for (const pdf::ObjectPtr& kid : *items) VANTLE_CHECK(name_tree(kid.get(), depth + 1, with_ef));
        }
        return Unit{};
    }

    PdfResult<Unit> optional_content(const Object* value) {
        VANTLE_TRY(const Object* resolved, resolve(value));
        const Dictionary* properties = resolved ? resolved->dictionary_of() : nullptr;
        if (!properties) return Unit{};
        std::vector<const Dictionary*> configs;
        VANTLE_TRY(const Object* d, resolve(properties->get("D")));
        if (const Dictionary* dict = d ? d->dictionary_of() : nullptr) configs.push_back(dict);
        VANTLE_TRY(const Object* list, resolve(properties->get("Configs")));
        if (const pdf::Array* items = list ? list->as_array() : nullptr) {
            for (const pdf::ObjectPtr& item : *items) {
                VANTLE_TRY(const Object* config, resolve(item.get()));
                if (const Dictionary* dict = config ? config->dictionary_of() : nullptr) configs.push_back(dict);
            }
        }
        const bool order = in_.demand.optional_content_order;
        std::set<PdfObjectId> ocgs;
        if (order) {
            VANTLE_TRY(const Object* groups, resolve(properties->get("OCGs")));
            if (const pdf::Array* items = groups ? groups->as_array() : nullptr) {
                for (const pdf::ObjectPtr& item : *items)
                    if (auto id = item->as_reference()) ocgs.insert(*id);
            }
        }
        // Names are compared as the bytes written: two names in a single-byte encoding that are not
        // UTF-8 stay distinct even where a lossy reading would make them the same text.
        std::set<std::string> seen;
        for (std::size_t i = 0; i < configs.size(); ++i) {
            const Dictionary& config = *configs[i];
            const std::string index = std::to_string(i);
            VANTLE_TRY(const Object* name, resolve(config.get("Name")));
            const std::string* bytes = name ? name->as_string() : nullptr;
            if (!bytes || bytes->empty()) {
                s_.optional_content_missing_names.emplace_back(
                    "optional-content configuration " + index + " has no nonempty /Name", std::nullopt);
            } else if (order && !seen.insert(*bytes).second) {
                s_.optional_content_duplicate_names.emplace_back(
                    "optional-content configuration " + index + " duplicates /Name " +
                        metadata::debug_quoted(utf8_lossy(*bytes)),
                    std::nullopt);
            }
            if (pdf::contains_key(config, "AS"))
                s_.optional_content_as_entries.emplace_back("optional-content configuration " + index + " contains /AS",
                                                            std::nullopt);
            if (!order || !config.get("Order")) continue;
            VANTLE_TRY(const Object* listed, resolve(config.get("Order")));
            const pdf::Array* items = listed ? listed->as_array() : nullptr;
            if (!items || ocgs.empty()) continue;
            // Configurations may share one /Order array; its verdict is computed once.
            auto [verdict, fresh] = order_omits_.try_emplace(items, false);
            if (fresh) {
                const std::set<PdfObjectId> referenced = order_references(*items);
                verdict->second = std::any_of(ocgs.begin(), ocgs.end(),
                                              [&](const PdfObjectId& id) { return !referenced.contains(id); });
            }
            if (verdict->second)
                s_.optional_content_invalid_orders.emplace_back(
                    "optional-content configuration " + index + " /Order omits an OCG", std::nullopt);
        }
        return Unit{};
    }

    // Every reference in an /Order array, nested arrays included; walked with an explicit stack, and
    // each nested array once.
    static std::set<PdfObjectId> order_references(const pdf::Array& order) {
        std::set<PdfObjectId> out;
        std::vector<const pdf::Array*> pending{&order};
        std::unordered_set<const pdf::Array*> seen{&order};
        while (!pending.empty()) {
            const pdf::Array* items = pending.back();
            pending.pop_back();
            for (const pdf::ObjectPtr& item : *items) {
                if (auto id = item->as_reference()) {
                    out.insert(*id);
                } else if (const pdf::Array* nested = item->as_array(); nested && seen.insert(nested).second) {
                    pending.push_back(nested);
                }
            }
        }
        return out;
    }

    // The ids one /AF value names: its own, and those of the references in the array it resolves to.
    PdfResult<Unit> associated(const Object* af) {
        if (!af) return Unit{};
        if (auto id = af->as_reference()) associated_.insert(*id);
        VANTLE_TRY(const Object* resolved, resolve(af));
        // An array shared by many holders adds the same ids each time: read it once.
        if (const pdf::Array* items = resolved ? resolved->as_array() : nullptr; items && af_arrays_.insert(items).second) {
            for (const pdf::ObjectPtr& item : *items)
                if (auto id = item->as_reference()) associated_.insert(*id);
        }
        return Unit{};
    }

    PdfResult<Unit> associated_files() {
        VANTLE_CHECK(associated(in_.catalog.get("AF")));
        // Adding ids is idempotent, so a page or /Annots array met again adds nothing new: each is
        // read once, however often the page tree lists it.
        std::set<PdfObjectId> pages_seen;
        std::unordered_set<const Object*> annots_seen;
        for (const pdf::PageEntry& entry : in_.pages) {
            const Dictionary* page = nullptr;
            if (auto id = entry.id()) {
                if (!pages_seen.insert(*id).second) continue;
                const Object* object = doc_.object(*id);
                page = object ? object->as_dictionary() : nullptr;
            } else {
                const pdf::ObjectPtr& object = std::get<pdf::ObjectPtr>(entry.page);
                page = object ? object->as_dictionary() : nullptr;
            }
            if (!page) continue;
            VANTLE_CHECK(associated(page->get("AF")));
            VANTLE_TRY(const Object* annots, resolve(page->get("Annots")));
            const pdf::Array* items = annots ? annots->as_array() : nullptr;
            if (!items || !annots_seen.insert(annots).second) continue;
            for (const pdf::ObjectPtr& item : *items) {
                VANTLE_TRY(const Object* annot, resolve(item.get()));
                if (const Dictionary* dict = annot ? annot->dictionary_of() : nullptr)
                    VANTLE_CHECK(associated(dict->get("AF")));
            }
        }
        for (const PdfObjectId& id : doc_.object_ids()) {
            const Object* object = doc_.object(id);
            if (const Dictionary* dict = object ? object->dictionary_of() : nullptr) VANTLE_CHECK(associated(dict->get("AF")));
        }
        return Unit{};
    }

    PdfResult<Unit> scan() {
        for (const PdfObjectId& id : doc_.object_ids()) {
            const Object* object = doc_.object(id);
            const Dictionary* spec = object ? object->dictionary_of() : nullptr;
            if (!spec || !pdf::contains_key(*spec, "EF")) continue;
            VANTLE_CHECK(embedded_file_spec(id, *spec));
        }
        return Unit{};
    }

    PdfResult<Unit> embedded_file_spec(PdfObjectId id, const Dictionary& spec) {
        const FileDemand& want = in_.demand;
        if (want.streams && !(pdf::contains_key(spec, "F") && pdf::contains_key(spec, "UF")))
            s_.file_specs_missing_f_or_uf.emplace_back("embedded-file specification is missing /F or /UF", id);
        if (want.file_names) {
            VANTLE_TRY(bool f, pdf::has_non_empty_string_entry(&doc_, spec, "F", depth_limit()));
            VANTLE_TRY(bool uf, pdf::has_non_empty_string_entry(&doc_, spec, "UF", depth_limit()));
            if (!f || !uf)
                s_.file_specs_missing_or_empty_f_or_uf.emplace_back(
                    "embedded-file specification is missing or has an empty /F or /UF", id);
        }
        if (want.associated) {
            VANTLE_TRY(auto relationship, pdf::resolved_name(&doc_, spec, "AFRelationship", depth_limit()));
            if (!relationship)
                s_.file_specs_missing_af_relationship.emplace_back(
                    "associated-file specification is missing /AFRelationship", id);
            if (!associated_.contains(id))
                s_.file_specs_not_associated.emplace_back(
                    "embedded-file specification is not referenced by an /AF association", id);
        }
        if (!want.streams) return Unit{};
        VANTLE_TRY(const Object* ef, resolve(spec.get("EF")));
        const Dictionary* files = ef ? ef->dictionary_of() : nullptr;
        if (!files) return Unit{};
        for (std::string_view key : {std::string_view("F"), std::string_view("UF")}) {
            const Object* value = files->get(key);
            if (!value) continue;
            VANTLE_TRY(const Object* stream_object, resolve(value));
            if (!stream_object || stream_object->is_null()) continue;
            const pdf::Stream* stream = stream_object->as_stream();
            if (want.associated) {
                const Object* subtype = stream ? stream->dict.get("Subtype") : nullptr;
                const std::string* mime = subtype ? subtype->as_name() : nullptr;
                if (!mime || !is_mime_type(*mime))
                    s_.embedded_files_with_invalid_mime.emplace_back(
                        "embedded-file stream /" + std::string(key) + " has no valid MIME /Subtype", id);
            }
            if (want.embedded_pdfa) {
                VANTLE_TRY(bool valid, embedded_pdfa(stream));
                if (!valid)
                    s_.embedded_files_not_pdfa.emplace_back(
                        "embedded-file stream /" + std::string(key) + " is not a valid PDF/A-1 or PDF/A-2 document", id);
            }
        }
        return Unit{};
    }

    // Whether an embedded stream is a PDF/A-1b or PDF/A-2b document. Each stream is decoded and
    // validated once per run, however many specifications name it; the verdict is remembered.
    PdfResult<bool> embedded_pdfa(const pdf::Stream* stream) {
        if (!stream) return false;
        if (stream->id) {
            if (auto it = verdicts_.find(*stream->id); it != verdicts_.end()) return it->second;
        }
        VANTLE_TRY(bool valid, validate_embedded(*stream));
        if (stream->id) verdicts_.emplace(*stream->id, valid);
        return valid;
    }

    PdfResult<bool> validate_embedded(const pdf::Stream& stream) {
        const std::size_t ceiling = in_.limits.max_decoded_stream_size;
        auto decoded = doc_.decode_stream(stream, ceiling);
        if (!decoded.ok()) {
            if (decoded.error().kind == pdf::DecodeError::Kind::CeilingExceeded)
                return PdfError::content_decode_limit(ceiling);
            return false;
        }
        const std::string& bytes = decoded.value();
        const EmbeddedPdfCheck* check = in_.embedded;
        if (check && check->budget) VANTLE_CHECK(check->budget->charge(bytes.size()));
        if (bytes.size() < 5 || !std::string_view(bytes).starts_with("%PDF-")) return false;
        if (!check || !check->is_pdfa) return true;
        return check->is_pdfa(bytes);
    }

    std::size_t depth_limit() const { return in_.limits.max_reference_depth; }

private:
    const FileInput& in_;
    const pdf::Document& doc_;
    FileSummary& s_;
    std::uint64_t nodes_ = 0;
    std::set<PdfObjectId> path_;
    std::set<PdfObjectId> visited_;
    std::set<PdfObjectId> associated_;
    std::unordered_set<const pdf::Array*> af_arrays_;
    std::map<const pdf::Array*, bool> order_omits_;
    std::map<PdfObjectId, bool> verdicts_;
};

}  // namespace

PdfResult<Unit> inspect_names_and_optional_content(const FileInput& in, FileSummary& summary,
                                                   RuleFailures& with_embedded_files) {
    Walk walk(in, summary);
    VANTLE_TRY(const Object* names, walk.resolve(in.catalog.get("Names")));
    if (const Dictionary* dict = names ? names->as_dictionary() : nullptr) {
        summary.contains_embedded_files_name = pdf::contains_key(*dict, "EmbeddedFiles");
        if (in.demand.name_tree_file_specs || in.demand.file_names)
            VANTLE_CHECK(walk.name_tree(dict->get("EmbeddedFiles"), 0, with_embedded_files));
    }
    summary.contains_optional_content = pdf::contains_key(in.catalog, "OCProperties");
    if (in.demand.optional_content) VANTLE_CHECK(walk.optional_content(in.catalog.get("OCProperties")));
    return Unit{};
}

PdfResult<Unit> inspect_embedded_files(const FileInput& in, FileSummary& summary) {
    Walk walk(in, summary);
    if (in.demand.associated) VANTLE_CHECK(walk.associated_files());
    if (in.demand.scan) VANTLE_CHECK(walk.scan());
    return Unit{};
}

}  // namespace vantle::files
