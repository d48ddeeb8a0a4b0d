#include "vantle/content/executor.hpp"

#include <algorithm>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "vantle/content/parser.hpp"
#include "vantle/content/syntax_limits.hpp"
#include "vantle/content/tokenizer.hpp"
#include "vantle/core/failure.hpp"
#include "vantle/encodings/font_encodings.hpp"
#include "vantle/language/language.hpp"

namespace vantle::content {
namespace {

using pdf::Dictionary;
using pdf::Object;
using pdf::ObjectPtr;
using pdf::ResourceKey;

constexpr std::size_t kGraphicsStateNestingLimit = 28;

std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
    return a > std::numeric_limits<std::uint64_t>::max() - b ? std::numeric_limits<std::uint64_t>::max() : a + b;
}
std::uint64_t saturating_mul(std::uint64_t a, std::uint64_t b) {
    if (a == 0 || b == 0) return 0;
    return a > std::numeric_limits<std::uint64_t>::max() / b ? std::numeric_limits<std::uint64_t>::max() : a * b;
}

struct SelectedFont {
    ResourceKey key;
    ObjectPtr object;
    std::string description;
};

struct GraphicsState {
    std::optional<SelectedFont> font;
    std::int64_t rendering_mode = 0;
    std::int64_t overprint_mode = 0;
    bool stroking_overprint = false;
    bool nonstroking_overprint = false;
    bool stroking_pattern = false;
    bool nonstroking_pattern = false;
    bool stroking_icc_cmyk = false;
    bool nonstroking_icc_cmyk = false;
    bool stroking_color_space_selected = false;
    bool nonstroking_color_space_selected = false;
};

struct ResourceContext {
    const Dictionary* resources = nullptr;
    const Dictionary* page_resources = nullptr;
    bool page_resources_without_color_space = false;  // a pattern's fallback omits /ColorSpace
    bool resources_are_inherited = false;
    bool inspect_pdfua_content = false;
    bool uncolored_type3_glyph = false;
};

struct ColorSpaceSelection {
    bool is_pattern = false;
    bool is_icc_cmyk = false;
};

// The open marked-content sequences. Each entry carries running counts over itself and every
// enclosing entry, so the questions the recorders ask cost constant time whatever the depth.
class MarkedContentStack {
public:
    struct Entry {
        std::int64_t innermost_mcid = 0;
        bool has_innermost_mcid = false;
        std::uint32_t actual_text = 0;
        std::uint32_t lang = 0;
        std::uint32_t artifact = 0;
        std::uint32_t tagged = 0;
        std::uint32_t tagged_language = 0;  // MCIDs paired with the page in the tagged-language set
    };

    void push(const MarkedContent& mc, bool mcid_has_language) {
        Entry e = entries_.empty() ? Entry{} : entries_.back();
        if (mc.mcid) {
            e.innermost_mcid = *mc.mcid;
            e.has_innermost_mcid = true;
        }
        e.actual_text += mc.actual_text_present ? 1 : 0;
        e.lang += mc.lang_present ? 1 : 0;
        e.artifact += mc.is_artifact ? 1 : 0;
        e.tagged += mc.is_tagged_content ? 1 : 0;
        e.tagged_language += mcid_has_language ? 1 : 0;
        entries_.push_back(e);
    }
    void pop() {
        if (!entries_.empty()) entries_.pop_back();
    }
    const Entry& top() const {
        static const Entry kEmpty{};
        return entries_.empty() ? kEmpty : entries_.back();
    }
    bool any_artifact() const { return top().artifact > 0; }
    bool any_tagged() const { return top().tagged > 0; }
    bool any_lang() const { return top().lang > 0; }
    bool any_actual_text() const { return top().actual_text > 0; }
    bool any_tagged_language() const { return top().tagged_language > 0; }
    std::optional<std::int64_t> innermost_mcid() const {
        return top().has_innermost_mcid ? std::optional(top().innermost_mcid) : std::nullopt;
    }

private:
    std::vector<Entry> entries_;
};

// A tiling pattern or glyph procedure about to run: its resources and memo key.
struct MemoRun {
    ResourceContext rc;
    std::string key;
    std::optional<PdfObjectId> ref;
};

struct Type3Font {
    const Dictionary* procs = nullptr;
    const encodings::SimpleFontEncoding* encoding = nullptr;
    const Dictionary* resources = nullptr;
};

// A decoded stream ready for the operator loop.
struct PreparedStream {
    DecodedContent bytes;
    std::string rewritten;
    bool use_rewritten = false;
    std::string_view operations() const { return use_rewritten ? std::string_view(rewritten) : std::string_view(*bytes); }
};

// The streams of a /Contents array form one content stream: an operation may begin in one and
// end in the next (a split falls between tokens, never inside one). Operands left at the end of
// one stream are handed to the first operation of the next.
struct OperandCarry {
    std::vector<pdf::ObjectPtr> operands;
    std::size_t operand_count = 0;
    std::vector<OperandFinding> findings;
};

// One execute_contents call: the stream being run and what it has collected.
struct StreamFrame {
    std::string context;
    std::optional<PdfObjectId> object_id;
    ResourceContext rc;
    std::set<std::string> inherited_names;
};

// Facts of a graphics-state dictionary, read once per dictionary.
struct ExtGStateFacts {
    bool transparency = false;
    std::optional<bool> op_stroking;
    std::optional<bool> op_nonstroking;
    std::optional<std::int64_t> opm;
};

// Facts of a property list, read once per document-owned dictionary.
struct PropertyFacts {
    std::optional<std::int64_t> mcid;
    bool lang_present = false;
    bool actual_text_present = false;  // present and not Null
    bool actual_text_string = false;
    bool alt_string = false;
    bool e_string = false;
    bool lang_fails[3] = {false, false, false};  // PDF/A-1, PDF/A-2/3, PDF/UA-1 predicates
};

// What a memoised walk (tiling pattern or glyph procedure) changed in the occurrence counters,
// and which memoised walks it reused, so that a reuse can be counted without walking again.
struct Recording {
    std::map<ResourceKey, std::uint64_t> xobject_occurrences;
    std::map<PdfObjectId, std::uint64_t> form_references;
    std::map<std::size_t, std::uint64_t> reused;
    bool met_mcid = false;
    bool reads_marked_content = false;  // some record depended on the enclosing marked content
};

struct MemoEntry {
    Recording recording;
    std::uint64_t reuses = 0;
};

class ContentExecutor {
public:
    ContentExecutor(const pdf::Document& document, const SafetyLimits& limits, const TaggedTextLanguage& tagged,
                    ContentCache& cache)
        : doc_(&document), limits_(limits), tagged_(tagged), cache_(cache) {}

    PdfResult<ContentExecutionSummary> run(const std::vector<pdf::PageEntry>& pages);
    // Streams already in the cache were counted against the total when they were decoded.
    void start_total(std::uint64_t already_counted) { s_.decoded_content_bytes = already_counted; }

private:
    const pdf::Document* doc_;
    const SafetyLimits& limits_;
    const TaggedTextLanguage& tagged_;
    ContentCache& cache_;
    ContentExecutionSummary s_;
    std::map<ResourceKey, std::size_t> font_indices_;
    std::vector<PdfObjectId> form_stack_;
    std::size_t form_stack_marked_ = 0;  // bottom entries already marked as containing an MCID
    std::uint64_t form_invocations_ = 0;
    std::uint32_t current_page_ = 0;
    std::optional<PdfObjectId> current_page_object_id_;
    std::set<PdfObjectId> active_;
    MarkedContentStack* marked_ = nullptr;

    std::unordered_map<const Dictionary*, std::unordered_map<std::string_view, const ObjectPtr*>> dict_index_;
    std::unordered_map<const Object*, ExtGStateFacts> extgstate_facts_;
    std::unordered_map<const Object*, PropertyFacts> property_facts_;
    std::unordered_map<const Object*, encodings::SimpleFontEncoding> encodings_;
    std::unordered_map<std::string, std::size_t> memo_index_;
    std::vector<MemoEntry> memo_;
    std::vector<Recording> recordings_;

    std::size_t max_depth() const { return limits_.max_reference_depth; }
    PdfError depth_error() const { return PdfError::reference_depth(limits_.max_reference_depth); }

    // ---- lookups ----
    const ObjectPtr* find(const Dictionary& d, std::string_view key) {
        if (d.entries.size() <= 32) {
            for (const auto& [k, v] : d.entries)
                if (k == key) return &v;
            return nullptr;
        }
        auto [it, inserted] = dict_index_.try_emplace(&d);
        if (inserted) {
            for (const auto& [k, v] : d.entries) it->second.try_emplace(std::string_view(k), &v);
        }
        auto found = it->second.find(key);
        return found == it->second.end() ? nullptr : found->second;
    }
    PdfResult<ObjectPtr> resolve_ptr(const ObjectPtr& v) {
        if (!v) return ObjectPtr();
        return pdf::resolve_optional_ptr(doc_, v, max_depth());
    }
    PdfResult<ObjectPtr> resolved_entry(const Dictionary& d, std::string_view key) {
        const ObjectPtr* v = find(d, key);
        if (v == nullptr) return ObjectPtr();
        return resolve_ptr(*v);
    }
    PdfResult<const Dictionary*> resolved_dictionary_entry(const Dictionary& d, std::string_view key) {
        VANTLE_TRY(ObjectPtr v, resolved_entry(d, key));
        return v ? v->as_dictionary() : nullptr;
    }
    PdfResult<ObjectPtr> resource_once(const Dictionary* resources, std::string_view category, std::string_view name) {
        if (resources == nullptr) return ObjectPtr();
        VANTLE_TRY(const Dictionary* cat, resolved_dictionary_entry(*resources, category));
        if (cat == nullptr) return ObjectPtr();
        const ObjectPtr* v = find(*cat, name);
        return v ? *v : ObjectPtr();
    }
    // Own resources first, then the page's; names taken from the page are collected for the
    // inherited-resources finding. `track` off: no collection.
    PdfResult<ObjectPtr> resource(StreamFrame& f, std::string_view category, std::string_view name,
                                  bool track = true) {
        VANTLE_TRY(ObjectPtr own, resource_once(f.rc.resources, category, name));
        if (own) {
            if (track && f.rc.resources_are_inherited) f.inherited_names.insert(utf8_lossy(name));
            return own;
        }
        if (f.rc.page_resources == nullptr || f.rc.page_resources == f.rc.resources) return ObjectPtr();
        if (f.rc.page_resources_without_color_space && category == "ColorSpace") return ObjectPtr();
        VANTLE_TRY(ObjectPtr page, resource_once(f.rc.page_resources, category, name));
        if (page && track) f.inherited_names.insert(utf8_lossy(name));
        return page;
    }
    static ResourceKey resource_key(const ObjectPtr& value, const std::string& context) {
        if (auto id = value->as_reference()) return ResourceKey::indirect(*id);
        return ResourceKey::direct(context);
    }

    // ---- recording of memoised walks ----
    void note_xobject_occurrence(const ResourceKey& key) {
        if (!recordings_.empty()) ++recordings_.back().xobject_occurrences[key];
    }
    void note_form_reference(PdfObjectId id) {
        if (!recordings_.empty()) ++recordings_.back().form_references[id];
    }
    void note_marked_read() {
        if (!recordings_.empty()) recordings_.back().reads_marked_content = true;
    }
    // Memo keys are a state part followed by a marked-content part of fixed size.
    static constexpr std::size_t kMarkedKeySize = 2 + sizeof(std::int64_t);
    static std::string base_key(const std::string& full) {
        std::string k = full.substr(0, full.size() - kMarkedKeySize);
        k[0] = static_cast<char>(k[0] + 1);  // never equal to a full key
        return k;
    }
    std::optional<std::size_t> find_memo(const std::string& full) const {
        if (auto it = memo_index_.find(base_key(full)); it != memo_index_.end()) return it->second;
        if (auto it = memo_index_.find(full); it != memo_index_.end()) return it->second;
        return std::nullopt;
    }
    [[gnu::noinline]] void finish_recording(const std::string& memo_key) {
        Recording done = std::move(recordings_.back());
        recordings_.pop_back();
        if (!recordings_.empty()) {
            Recording& parent = recordings_.back();
            for (const auto& [k, n] : done.xobject_occurrences)
                parent.xobject_occurrences[k] = saturating_add(parent.xobject_occurrences[k], n);
            for (const auto& [k, n] : done.form_references)
                parent.form_references[k] = saturating_add(parent.form_references[k], n);
            for (const auto& [k, n] : done.reused) parent.reused[k] = saturating_add(parent.reused[k], n);
            parent.met_mcid = parent.met_mcid || done.met_mcid;
            parent.reads_marked_content = parent.reads_marked_content || done.reads_marked_content;
        }
        // A walk whose records never looked at the enclosing marked content is reused under any.
        memo_index_.emplace(done.reads_marked_content ? memo_key : base_key(memo_key), memo_.size());
        memo_.push_back(MemoEntry{std::move(done), 0});
    }
    // A memoised walk met again under the same state: its records are in the summary already.
    void reuse(std::size_t index) {
        MemoEntry& entry = memo_[index];
        entry.reuses = saturating_add(entry.reuses, 1);
        if (!recordings_.empty()) {
            auto& n = recordings_.back().reused[index];
            n = saturating_add(n, 1);
        }
        if (entry.recording.met_mcid) record_form_mcid();
        if (entry.recording.reads_marked_content) note_marked_read();
    }
    // Adds the counted occurrences of every reuse. Entries complete after everything they reused,
    // so walking them newest first passes each multiplier down before it is read.
    void apply_reuses() {
        for (std::size_t i = memo_.size(); i-- > 0;) {
            const std::uint64_t m = memo_[i].reuses;
            if (m == 0) continue;
            const Recording& r = memo_[i].recording;
            for (const auto& [k, n] : r.xobject_occurrences) {
                auto it = s_.xobjects.find(k);
                if (it != s_.xobjects.end()) it->second.occurrences = saturating_add(it->second.occurrences, saturating_mul(n, m));
            }
            for (const auto& [k, n] : r.form_references) {
                auto& use = s_.form_xobjects[k];
                use.references = saturating_add(use.references, saturating_mul(n, m));
            }
            for (const auto& [k, n] : r.reused) memo_[k].reuses = saturating_add(memo_[k].reuses, saturating_mul(n, m));
        }
    }
    std::string memo_key(char kind, const Object* object, std::optional<PdfObjectId> id, const ResourceContext& rc,
                         const GraphicsState& gs) const {
        std::string k;
        const auto put = [&k](const void* p, std::size_t n) { k.append(static_cast<const char*>(p), n); };
        const auto put_value = [&put](const auto& v) { put(&v, sizeof v); };
        k.push_back(kind);
        if (id) {
            put_value(id->object_number);
            put_value(id->generation);
        } else {
            put_value(object);
        }
        put_value(rc.resources);
        put_value(rc.page_resources);
        const std::uint8_t flags = (rc.page_resources_without_color_space ? 1 : 0) | (rc.uncolored_type3_glyph ? 2 : 0) |
                                   (gs.stroking_overprint ? 4 : 0) | (gs.nonstroking_overprint ? 8 : 0) |
                                   (gs.stroking_pattern ? 16 : 0) | (gs.nonstroking_pattern ? 32 : 0) |
                                   (gs.stroking_icc_cmyk ? 64 : 0) | (gs.nonstroking_icc_cmyk ? 128 : 0);
        const std::uint8_t flags2 = (gs.stroking_color_space_selected ? 1 : 0) |
                                    (gs.nonstroking_color_space_selected ? 2 : 0) | (gs.font ? 4 : 0);
        put_value(flags);
        put_value(flags2);
        put_value(gs.rendering_mode);
        put_value(gs.overprint_mode);
        put_value(current_page_);
        if (gs.font) {
            const Object* font_object = gs.font->object.get();
            put_value(font_object);
            if (gs.font->key.is_indirect()) {
                const PdfObjectId fid = std::get<PdfObjectId>(gs.font->key.key);
                put_value(fid.object_number);
                put_value(fid.generation);
            } else {
                const std::string& text = std::get<std::string>(gs.font->key.key);
                const std::size_t n = text.size();
                put_value(n);
                k += text;
            }
        }
        // The marked-content part, kMarkedKeySize bytes.
        const std::uint8_t marked = (marked_->any_actual_text() ? 1 : 0) | (marked_->any_lang() ? 2 : 0) |
                                    (marked_->any_artifact() ? 4 : 0) | (marked_->any_tagged() ? 8 : 0) |
                                    (marked_->any_tagged_language() ? 16 : 0);
        const auto mcid = marked_->innermost_mcid();
        const std::uint8_t has_mcid = mcid ? 1 : 0;
        const std::int64_t mcid_value = mcid.value_or(0);
        put_value(marked);
        put_value(has_mcid);
        put_value(mcid_value);
        return k;
    }

    // ---- walk ----
    PdfResult<const Dictionary*> inherited_page_resources(const Dictionary& page);
    [[gnu::noinline]] PdfResult<Unit> execute_contents(const ObjectPtr& value, const ResourceContext& rc, GraphicsState& gs,
                                     std::vector<GraphicsState>& stack, const std::string& context, std::size_t depth,
                                     bool detect_uncolored_glyph = false, OperandCarry* carry = nullptr);
    [[gnu::noinline]] PdfResult<std::unique_ptr<PreparedStream>> prepare_stream(const pdf::Stream& stream,
                                                                                std::optional<PdfObjectId> id,
                                                                                StreamFrame& frame,
                                                                                bool detect_uncolored_glyph);
    [[gnu::noinline]] PdfResult<Unit> run_stream(const pdf::Stream& stream, std::optional<PdfObjectId> id, StreamFrame& frame,
                               GraphicsState& gs, std::vector<GraphicsState>& stack, std::size_t depth,
                               bool detect_uncolored_glyph, OperandCarry* carry = nullptr);
    // Operators that can run nested content (Do, SCN/scn, text showing) are dispatched here; the
    // rest go to execute_plain_operation, kept out of line so that nested runs use little stack.
    [[gnu::noinline]] PdfResult<Unit> execute_operation(const ContentOperation& op, StreamFrame& frame, GraphicsState& gs,
                                      std::vector<GraphicsState>& stack, std::size_t depth);
    [[gnu::noinline]] PdfResult<Unit> execute_plain_operation(const ContentOperation& op, StreamFrame& frame,
                                                              GraphicsState& gs, std::vector<GraphicsState>& stack);
    [[gnu::noinline]] PdfResult<std::string> record_text_showing(const ContentOperation& op, StreamFrame& f,
                                                                 const GraphicsState& gs);
    [[gnu::noinline]] PdfResult<Unit> record_inline_images(const InlineImageTokenization& images, StreamFrame& frame);
    [[gnu::noinline]] PdfResult<Unit> execute_image(const Dictionary& dict, XObjectUseKind kind,
                                                    const ResourceContext& rc, StreamFrame* caller, StreamFrame& f,
                                                    const GraphicsState& gs, const std::string& context,
                                                    std::size_t depth);
    [[gnu::noinline]] PdfResult<Unit> execute_xobject(const ObjectPtr& value, XObjectUseKind kind, const ResourceContext& rc,
                                    StreamFrame* caller, const GraphicsState& gs, const std::string& context,
                                    std::size_t depth);
    // Records one XObject use and, for a form that is to run, returns its resource context.
    [[gnu::noinline]] PdfResult<std::optional<ResourceContext>> record_xobject(
        const ObjectPtr& value, XObjectUseKind kind, const ResourceContext& rc, StreamFrame* caller,
        const GraphicsState& gs, const std::string& context, std::size_t depth);
    [[gnu::noinline]] PdfResult<Unit> run_memoized(const ObjectPtr& value, const MemoRun& run,
                                                   const GraphicsState& gs, const std::string& context,
                                                   std::size_t depth, bool detect_uncolored_glyph);
    [[gnu::noinline]] PdfResult<std::unique_ptr<MemoRun>> prepare_pattern(const ObjectPtr& value, StreamFrame& caller,
                                                                          const GraphicsState& gs,
                                                                          const std::string& context);
    [[gnu::noinline]] PdfResult<std::optional<Type3Font>> prepare_type3_font(const SelectedFont& font);
    [[gnu::noinline]] PdfResult<std::unique_ptr<MemoRun>> prepare_glyph(const Type3Font& t3, const ObjectPtr& proc,
                                                                        StreamFrame& caller, const GraphicsState& gs);
    [[gnu::noinline]] PdfResult<Unit> execute_pattern(const ObjectPtr& value, StreamFrame& caller, const GraphicsState& gs,
                                    const std::string& context, std::size_t depth);
    [[gnu::noinline]] PdfResult<Unit> execute_type3_glyphs(const SelectedFont& font, const std::string& bytes, StreamFrame& caller,
                                         const GraphicsState& gs, std::size_t depth);
    PdfResult<Unit> execute_appearance_entry(const ObjectPtr& value, const Dictionary* page_resources,
                                             const std::string& context, std::size_t depth);

    // ---- recorders ----
    PdfResult<ObjectPtr> resolve_color_space(const ObjectPtr& value, StreamFrame& frame, std::size_t depth);
    PdfResult<ColorSpaceSelection> record_color_space(const ObjectPtr& value, StreamFrame& frame,
                                                      const std::string& context);
    PdfResult<Unit> record_default_color_space(std::string_view default_name, std::string_view device_name,
                                               StreamFrame& frame);
    PdfResult<Unit> record_group_color_space(const Dictionary& dict, StreamFrame& frame, const std::string& context);
    PdfResult<bool> transparency_group_present(const Dictionary& dict);
    PdfResult<const ExtGStateFacts*> extgstate_facts(const ObjectPtr& resolved);
    PdfResult<PropertyFacts> property_facts(const ObjectPtr& resolved, bool cacheable);
    void record_font_use(const SelectedFont& font, std::int64_t mode, const std::string& bytes);
    void record_form_mcid();
    void record_untagged_content(const StreamFrame& f, std::string_view what);
    void record_artifact_if_nested(bool is_artifact, const StreamFrame& f);
    void record_tagged_content_if_nested_in_artifact(bool is_tagged, const StreamFrame& f);
    PdfResult<Unit> marked_content_operator(const ContentOperation& op, StreamFrame& f);
    void paint(bool fill, bool stroke, const StreamFrame& f, const GraphicsState& gs);
};

PdfResult<ContentExecutionSummary> ContentExecutor::run(const std::vector<pdf::PageEntry>& pages) {
    std::uint32_t number = 0;
    for (const pdf::PageEntry& entry : pages) {
        ++number;
        const Dictionary* page = pdf::page_dictionary(*doc_, entry, max_depth());
        if (page == nullptr) return PdfError::unexpected_object("page is not a dictionary");
        current_page_ = number;
        current_page_object_id_ = entry.id();
        VANTLE_TRY(const Dictionary* page_resources, inherited_page_resources(*page));
        if (pdf::contains_key(*page, "AA")) s_.has_page_or_annotation_actions = true;

        GraphicsState gs;
        std::vector<GraphicsState> stack;
        MarkedContentStack marked;
        marked_ = &marked;
        active_.clear();
        const std::string page_context = "page " + std::to_string(number);

        ResourceContext rc;
        rc.resources = page_resources;
        rc.page_resources = page_resources;
        rc.resources_are_inherited = !page->has("Resources");
        rc.inspect_pdfua_content = true;
        {
            StreamFrame group_frame{page_context, std::nullopt, rc, {}};
            VANTLE_CHECK(record_group_color_space(*page, group_frame, page_context + "/Group"));
        }
        if (const ObjectPtr* contents = find(*page, "Contents"))
            VANTLE_CHECK(execute_contents(*contents, rc, gs, stack, page_context, 0));

        VANTLE_TRY(ObjectPtr annots, resolved_entry(*page, "Annots"));
        if (const pdf::Array* list = annots ? annots->as_array() : nullptr) {
            if (!list->empty()) s_.has_annotations = true;
            for (std::size_t i = 0; i < list->size(); ++i) {
                VANTLE_TRY(ObjectPtr annot, resolve_ptr((*list)[i]));
                const Dictionary* a = annot ? annot->as_dictionary() : nullptr;
                if (a == nullptr) continue;
                VANTLE_TRY(std::optional<std::string> subtype, pdf::resolved_name(doc_, *a, "Subtype", max_depth()));
                if (subtype && *subtype == "Widget") s_.has_widget_annotations = true;
                if (pdf::contains_key(*a, "A") || pdf::contains_key(*a, "AA")) s_.has_page_or_annotation_actions = true;
                VANTLE_TRY(const Dictionary* ap, resolved_dictionary_entry(*a, "AP"));
                if (ap == nullptr) continue;
                for (const char* key : {"N", "R", "D"}) {
                    const ObjectPtr* entry_value = find(*ap, key);
                    if (entry_value == nullptr) continue;
                    VANTLE_CHECK(execute_appearance_entry(*entry_value, page_resources,
                                                          page_context + "/annotation " + std::to_string(i) +
                                                              "/appearance /" + key,
                                                          0));
                }
            }
        }
        marked_ = nullptr;
    }
    apply_reuses();
    return std::move(s_);
}

PdfResult<const Dictionary*> ContentExecutor::inherited_page_resources(const Dictionary& page) {
    const Dictionary* node = &page;
    std::set<PdfObjectId> visited;
    for (std::size_t steps = 0;; ++steps) {
        if (node->has("Resources")) {
            VANTLE_TRY(ObjectPtr res, resolved_entry(*node, "Resources"));
            return res ? res->as_dictionary() : nullptr;
        }
        const ObjectPtr* parent = find(*node, "Parent");
        if (parent == nullptr) return nullptr;
        if (auto id = (*parent)->as_reference()) {
            if (!visited.insert(*id).second) return depth_error();
        }
        if (steps >= max_depth()) return depth_error();
        VANTLE_TRY(ObjectPtr resolved, resolve_ptr(*parent));
        node = resolved ? resolved->dictionary_of() : nullptr;
        if (node == nullptr) return nullptr;
    }
}

PdfResult<Unit> ContentExecutor::execute_appearance_entry(const ObjectPtr& value, const Dictionary* page_resources,
                                                          const std::string& context, std::size_t depth) {
    if (depth > max_depth()) return depth_error();
    VANTLE_TRY(ObjectPtr resolved, resolve_ptr(value));
    if (!resolved) return Unit{};
    if (resolved->is_stream()) {
        MarkedContentStack fresh;
        MarkedContentStack* saved = marked_;
        marked_ = &fresh;
        ResourceContext rc;
        rc.resources = page_resources;
        rc.page_resources = page_resources;
        GraphicsState gs;
        auto r = execute_xobject(value, XObjectUseKind::Appearance, rc, nullptr, gs, context, depth);
        marked_ = saved;
        return r;
    }
    if (const Dictionary* states = resolved->as_dictionary(); states != nullptr && depth == 0) {
        for (const auto& [state, v] : states->entries)
            VANTLE_CHECK(execute_appearance_entry(v, page_resources, context + "/" + utf8_lossy(state), 1));
    }
    return Unit{};
}

PdfResult<Unit> ContentExecutor::execute_contents(const ObjectPtr& value, const ResourceContext& rc, GraphicsState& gs,
                                                  std::vector<GraphicsState>& stack, const std::string& context,
                                                  std::size_t depth, bool detect_uncolored_glyph,
                                                  OperandCarry* carry) {
    if (depth > max_depth()) return depth_error();
    VANTLE_TRY(ObjectPtr resolved, resolve_ptr(value));
    if (!resolved) return Unit{};
    if (const pdf::Array* items = resolved->as_array()) {
        OperandCarry own;
        OperandCarry* shared = carry ? carry : &own;
        for (const ObjectPtr& item : *items)
            VANTLE_CHECK(execute_contents(item, rc, gs, stack, context, depth + 1, detect_uncolored_glyph, shared));
        return Unit{};
    }
    const pdf::Stream* stream = resolved->as_stream();
    if (stream == nullptr) return Unit{};
    StreamFrame frame{context, value->as_reference(), rc, {}};
    if (!frame.object_id) frame.object_id = stream->id;
    return run_stream(*stream, frame.object_id, frame, gs, stack, depth, detect_uncolored_glyph, carry);
}

bool is_number_token(std::string_view t) {
    std::size_t i = 0;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    bool digits = false, point = false;
    for (; i < t.size(); ++i) {
        if (t[i] >= '0' && t[i] <= '9') digits = true;
        else if (t[i] == '.' && !point) point = true;
        else return false;
    }
    return digits;
}

// A glyph procedure is uncoloured when its first seven tokens are six numbers and d1.
bool starts_with_d1(std::string_view bytes) {
    std::size_t pos = 0;
    for (int i = 0; i < 7; ++i) {
        auto tok = next_content_token(bytes, pos);
        if (!tok || tok->kind != ContentTokenKind::Bare) return false;
        if (i < 6 ? !is_number_token(tok->text) : tok->text != "d1") return false;
        pos = tok->end;
    }
    return true;
}

PdfResult<std::unique_ptr<PreparedStream>> ContentExecutor::prepare_stream(const pdf::Stream& stream,
                                                                            std::optional<PdfObjectId> id,
                                                                            StreamFrame& frame,
                                                                            bool detect_uncolored_glyph) {
    auto prepared = std::make_unique<PreparedStream>();
    VANTLE_TRY(prepared->bytes,
               decode_content_stream_cached(*doc_, stream, id, cache_, limits_.max_decoded_stream_size,
                                            limits_.max_total_decoded_content_size, s_.decoded_content_bytes));
    if (detect_uncolored_glyph && !frame.rc.uncolored_type3_glyph && starts_with_d1(*prepared->bytes))
        frame.rc.uncolored_type3_glyph = true;

    const InlineImageTokenization images = tokenize_inline_images(*prepared->bytes);
    VANTLE_CHECK(record_inline_images(images, frame));
    const std::string_view ordinary = images.ordinary_content();
    if (!content_syntax_is_balanced(ordinary)) return std::unique_ptr<PreparedStream>();
    inspect_content_syntax_limits(ordinary, frame.context, frame.object_id, s_);
    std::string storage;
    const std::string_view normalized = normalize_digit_suffixed_operators(ordinary, storage);
    // Keep the bytes the parser will read: the decoded bytes when nothing was rewritten.
    if (normalized.data() == prepared->bytes->data() && normalized.size() == prepared->bytes->size()) {
        prepared->use_rewritten = false;
    } else {
        prepared->rewritten.assign(normalized);
        prepared->use_rewritten = true;
    }

    // A stream the parser rejects is skipped as a whole; operand nesting past the depth limit
    // stops the run.
    const ContentParser::Step check = validate_content(prepared->operations(), max_depth());
    if (check == ContentParser::Step::TooDeep) return depth_error();
    if (check != ContentParser::Step::End) return std::unique_ptr<PreparedStream>();
    return prepared;
}

PdfResult<Unit> ContentExecutor::run_stream(const pdf::Stream& stream, std::optional<PdfObjectId> id,
                                            StreamFrame& frame, GraphicsState& gs, std::vector<GraphicsState>& stack,
                                            std::size_t depth, bool detect_uncolored_glyph, OperandCarry* carry) {
    VANTLE_TRY(std::unique_ptr<PreparedStream> prepared, prepare_stream(stream, id, frame, detect_uncolored_glyph));
    if (!prepared) {
        if (carry) *carry = OperandCarry{};  // a skipped stream ends whatever was pending
        return Unit{};
    }
    ContentParser parser(prepared->operations(), max_depth());
    ContentOperation op;
    ContentParser::Step step;
    while ((step = parser.next(op)) == ContentParser::Step::Operation) {
        if (carry && carry->operand_count > 0) {
            op.operands.insert(op.operands.begin(), carry->operands.begin(), carry->operands.end());
            op.operand_count += carry->operand_count;
            op.findings.insert(op.findings.begin(), carry->findings.begin(), carry->findings.end());
            *carry = OperandCarry{};
        }
        if (!op.findings.empty()) emit_operand_findings(op.findings, frame.context + "/" + op.op, frame.object_id, s_);
        if (!is_pdf_1_4_operator(op.op)) {
            s_.undefined_operators.try_emplace(op.op, frame.context);
            continue;
        }
        VANTLE_CHECK(execute_operation(op, frame, gs, stack, depth));
    }
    if (carry) {
        if (step == ContentParser::Step::End && op.operand_count > 0) {
            carry->operands.insert(carry->operands.end(), op.operands.begin(), op.operands.end());
            carry->operand_count += op.operand_count;
            carry->findings.insert(carry->findings.end(), op.findings.begin(), op.findings.end());
        }
    }
    if (!frame.inherited_names.empty()) {
        std::string names;
        for (const std::string& n : frame.inherited_names) {
            if (!names.empty()) names += ", ";
            names += n;
        }
        s_.inherited_resources.emplace_back(frame.context + " refers to resources inherited from its page: " + names,
                                            frame.object_id);
    }
    return Unit{};
}

PdfResult<Unit> ContentExecutor::record_inline_images(const InlineImageTokenization& images, StreamFrame& frame) {
    const std::string image_context = frame.context + "/inline image";
    for (const InlineImage& image : images.images) {
        if (!frame.rc.uncolored_type3_glyph && image.color_space)
            VANTLE_CHECK(record_color_space(pdf::make_name(*image.color_space), frame, image_context));
        if (image.has_lzw && !s_.inline_image_lzw_context) s_.inline_image_lzw_context = image_context;
        if (image.has_invalid_pdfa2_filter && !s_.inline_image_invalid_filter_context)
            s_.inline_image_invalid_filter_context = image_context;
        if (image.has_interpolate && !s_.inline_image_interpolate_context)
            s_.inline_image_interpolate_context = image_context;
        if (image.rendering_intent && !is_standard_rendering_intent(*image.rendering_intent))
            s_.invalid_rendering_intents.try_emplace(*image.rendering_intent, image_context);
    }
    return Unit{};
}

const std::string* single_name(const ContentOperation& op) {
    if (op.operand_count != 1) return nullptr;
    return op.operands[0]->as_name();
}


PdfResult<Unit> ContentExecutor::execute_operation(const ContentOperation& op, StreamFrame& f, GraphicsState& gs,
                                                   std::vector<GraphicsState>& stack, std::size_t depth) {
    const std::string& o = op.op;
    if (o == "Do") {
        const std::string* name = single_name(op);
        if (name == nullptr) return Unit{};
        VANTLE_TRY(ObjectPtr value, resource(f, "XObject", *name));
        if (!value) return Unit{};
        return execute_xobject(value, XObjectUseKind::Painted, f.rc, &f, gs, f.context + "/XObject /" + utf8_lossy(*name),
                               depth);
    }
    if (o == "SCN" || o == "scn") {
        if (f.rc.uncolored_type3_glyph) return Unit{};
        const Object* last = op.last();
        if (last == nullptr || !last->is_name()) return Unit{};
        if (!(o == "SCN" ? gs.stroking_pattern : gs.nonstroking_pattern)) return Unit{};
        VANTLE_TRY(ObjectPtr value, resource(f, "Pattern", *last->as_name()));
        if (!value) return Unit{};
        return execute_pattern(value, f, gs, f.context + "/Pattern /" + utf8_lossy(*last->as_name()), depth);
    }
    if (o == "Tj" || o == "TJ" || o == "'" || o == "\"") {
        VANTLE_TRY(std::string bytes, record_text_showing(op, f, gs));
        if (bytes.empty() || !gs.font) return Unit{};
        const SelectedFont font = *gs.font;
        return execute_type3_glyphs(font, bytes, f, gs, depth);
    }
    return execute_plain_operation(op, f, gs, stack);
}

PdfResult<std::string> ContentExecutor::record_text_showing(const ContentOperation& op, StreamFrame& f,
                                                            const GraphicsState& gs) {
    if (!gs.nonstroking_color_space_selected) s_.uses_default_gray = true;
    std::string bytes = shown_text_bytes(op.operands);
    if (bytes.empty()) return bytes;
    if (f.rc.inspect_pdfua_content) {
        note_marked_read();
        const bool tagged_language = current_page_object_id_.has_value() && marked_->any_tagged_language();
        if (!marked_->any_lang() && !tagged_language)
            s_.text_language_failures.emplace_back(f.context + " text has no local, inherited, or catalog /Lang",
                                                   f.object_id);
        record_untagged_content(f, "text");
    }
    if (gs.font) record_font_use(*gs.font, gs.rendering_mode, bytes);
    return bytes;
}

PdfResult<Unit> ContentExecutor::execute_plain_operation(const ContentOperation& op, StreamFrame& f,
                                                         GraphicsState& gs, std::vector<GraphicsState>& stack) {
    const std::string& o = op.op;
    const bool uncolored = f.rc.uncolored_type3_glyph;
    const bool no_operands = op.operand_count == 0;

    if (o == "q") {
        if (!no_operands) return Unit{};
        if (stack.size() >= max_depth()) return depth_error();
        stack.push_back(gs);
        if (stack.size() > kGraphicsStateNestingLimit)
            s_.excessive_graphics_state_nesting.emplace_back(
                f.context + " reaches graphics-state nesting depth " + std::to_string(stack.size()));
        return Unit{};
    }
    if (o == "Q") {
        if (no_operands && !stack.empty()) {
            gs = std::move(stack.back());
            stack.pop_back();
        }
        return Unit{};
    }
    if (o == "gs") {
        const std::string* name = single_name(op);
        if (name == nullptr) return Unit{};
        VANTLE_TRY(ObjectPtr value, resource(f, "ExtGState", *name));
        if (!value) return Unit{};
        ResourceKey key = resource_key(value, f.context + "/ExtGState");
        VANTLE_TRY(ObjectPtr resolved, resolve_ptr(value));
        if (!resolved || resolved->dictionary_of() == nullptr) return Unit{};
        s_.extgstates.push_back(ExtGStateUse{std::move(key), resolved});
        VANTLE_TRY(const ExtGStateFacts* facts, extgstate_facts(resolved));
        if (facts->transparency) s_.pages_with_transparency.insert(current_page_);
        if (facts->op_stroking) gs.stroking_overprint = *facts->op_stroking;
        if (facts->op_nonstroking) gs.nonstroking_overprint = *facts->op_nonstroking;
        if (facts->opm) gs.overprint_mode = *facts->opm;
        return Unit{};
    }
    if (o == "Tf") {
        gs.font.reset();
        if (op.operand_count != 2) return Unit{};
        const std::string* name = op.operands[0]->as_name();
        if (name == nullptr) return Unit{};
        VANTLE_TRY(ObjectPtr value, resource(f, "Font", *name));
        if (!value) return Unit{};
        SelectedFont font;
        if (auto id = value->as_reference()) {
            font.key = ResourceKey::indirect(*id);
            font.description = "font object " + std::to_string(id->object_number) + " " + std::to_string(id->generation);
        } else {
            font.key = ResourceKey::direct(f.context + "/Font/" + *name);  // each direct font apart
            font.description = "direct font /" + utf8_lossy(*name) + " in " + f.context;
        }
        font.object = value;
        gs.font = std::move(font);
        return Unit{};
    }
    if (o == "Tr") {
        if (op.operand_count == 1)
            if (auto mode = op.operands[0]->as_integer()) gs.rendering_mode = *mode;
        return Unit{};
    }
    if (o == "CS" || o == "cs") {
        if (uncolored) return Unit{};
        if (single_name(op) == nullptr) return Unit{};
        VANTLE_TRY(ColorSpaceSelection sel, record_color_space(op.operands[0], f, f.context + "/" + o));
        if (o == "CS") {
            gs.stroking_pattern = sel.is_pattern;
            gs.stroking_icc_cmyk = sel.is_icc_cmyk;
            gs.stroking_color_space_selected = true;
        } else {
            gs.nonstroking_pattern = sel.is_pattern;
            gs.nonstroking_icc_cmyk = sel.is_icc_cmyk;
            gs.nonstroking_color_space_selected = true;
        }
        return Unit{};
    }
    if (o == "G" || o == "g" || o == "RG" || o == "rg" || o == "K" || o == "k") {
        if (uncolored) return Unit{};
        const char kind = static_cast<char>(o[0] == 'g' || o[0] == 'G' ? 'G' : (o[0] == 'k' || o[0] == 'K') ? 'K' : 'R');
        if (kind == 'G') VANTLE_CHECK(record_default_color_space("DefaultGray", "DeviceGray", f));
        else if (kind == 'R') VANTLE_CHECK(record_default_color_space("DefaultRGB", "DeviceRGB", f));
        else VANTLE_CHECK(record_default_color_space("DefaultCMYK", "DeviceCMYK", f));
        const bool upper = o[0] >= 'A' && o[0] <= 'Z';
        if (upper) {
            gs.stroking_pattern = false;
            gs.stroking_color_space_selected = true;
        } else {
            gs.nonstroking_pattern = false;
            gs.nonstroking_color_space_selected = true;
        }
        return Unit{};
    }
    if (o == "sh") {
        if (uncolored) return Unit{};
        const std::string* name = single_name(op);
        if (name == nullptr) return Unit{};
        VANTLE_TRY(ObjectPtr value, resource(f, "Shading", *name));
        if (!value) return Unit{};
        VANTLE_TRY(ObjectPtr resolved, resolve_ptr(value));
        const Dictionary* shading = resolved ? resolved->dictionary_of() : nullptr;
        if (shading == nullptr) return Unit{};
        if (f.rc.inspect_pdfua_content) record_untagged_content(f, "shading");
        if (const ObjectPtr* cs = find(*shading, "ColorSpace"))
            VANTLE_CHECK(record_color_space(*cs, f, f.context + "/Shading /" + utf8_lossy(*name)));
        return Unit{};
    }
    if (o == "ri") {
        if (const std::string* name = single_name(op)) {
            if (!is_standard_rendering_intent(*name)) s_.invalid_rendering_intents.try_emplace(*name, f.context);
        }
        return Unit{};
    }
    if (o == "BI") {
        if (f.rc.inspect_pdfua_content) record_untagged_content(f, "inline image");
        return Unit{};
    }
    if (o == "f" || o == "F" || o == "f*") {
        if (no_operands) paint(true, false, f, gs);
        return Unit{};
    }
    if (o == "S" || o == "s") {
        if (no_operands) paint(false, true, f, gs);
        return Unit{};
    }
    if (o == "B" || o == "B*" || o == "b" || o == "b*") {
        if (no_operands) paint(true, true, f, gs);
        return Unit{};
    }
    if (o == "BMC" || o == "BDC" || o == "DP" || o == "EMC") return marked_content_operator(op, f);
    return Unit{};
}

void ContentExecutor::paint(bool fill, bool stroke, const StreamFrame& f, const GraphicsState& gs) {
    if (fill && !gs.nonstroking_color_space_selected) s_.uses_default_gray = true;
    else if (stroke && !gs.stroking_color_space_selected) s_.uses_default_gray = true;
    if (gs.overprint_mode != 0 && ((stroke && gs.stroking_icc_cmyk && gs.stroking_overprint) ||
                                   (fill && gs.nonstroking_icc_cmyk && gs.nonstroking_overprint))) {
        s_.icc_cmyk_overprint.emplace_back(f.context + " paints ICCBased CMYK with overprint mode " +
                                           std::to_string(gs.overprint_mode) + " and enabled overprinting");
    }
    if (f.rc.inspect_pdfua_content) record_untagged_content(f, "path painting");
}

PdfResult<const ExtGStateFacts*> ContentExecutor::extgstate_facts(const ObjectPtr& resolved) {
    if (auto it = extgstate_facts_.find(resolved.get()); it != extgstate_facts_.end()) return &it->second;
    const Dictionary& d = *resolved->dictionary_of();
    ExtGStateFacts facts;
    // Transparency reads the direct values, as written.
    for (const char* key : {"CA", "ca"}) {
        if (const ObjectPtr* v = find(d, key)) {
            if (auto n = pdf::object_number(**v); n && *n < 1.0) facts.transparency = true;
        }
    }
    if (const ObjectPtr* v = find(d, "SMask")) {
        if (!(*v)->is_null() && !(*v)->name_is("None")) facts.transparency = true;
    }
    if (const ObjectPtr* v = find(d, "BM")) {
        if (const std::string* bm = (*v)->as_name(); bm && *bm != "Normal" && *bm != "Compatible")
            facts.transparency = true;
    }
    VANTLE_TRY(ObjectPtr op_s, resolved_entry(d, "OP"));
    if (op_s) facts.op_stroking = op_s->as_bool();
    VANTLE_TRY(ObjectPtr op_n, resolved_entry(d, "op"));
    if (op_n) facts.op_nonstroking = op_n->as_bool();
    VANTLE_TRY(ObjectPtr opm, resolved_entry(d, "OPM"));
    if (opm) facts.opm = opm->as_integer();
    auto [it, inserted] = extgstate_facts_.emplace(resolved.get(), facts);
    (void)inserted;
    return &it->second;
}

PdfResult<ObjectPtr> ContentExecutor::resolve_color_space(const ObjectPtr& value, StreamFrame& f, std::size_t depth) {
    if (depth > max_depth()) return depth_error();
    VANTLE_TRY(ObjectPtr resolved, resolve_ptr(value));
    if (!resolved) return value;
    if (const std::string* name = resolved->as_name()) {
        std::string_view device, default_name;
        if (*name == "DeviceGray" || *name == "G") device = "DeviceGray", default_name = "DefaultGray";
        else if (*name == "DeviceRGB" || *name == "RGB") device = "DeviceRGB", default_name = "DefaultRGB";
        else if (*name == "DeviceCMYK" || *name == "CMYK") device = "DeviceCMYK", default_name = "DefaultCMYK";
        if (!device.empty()) {
            VANTLE_TRY(ObjectPtr found, resource(f, "ColorSpace", default_name, false));
            if (found) return resolve_color_space(found, f, depth + 1);
            if (*name == device) return resolved;
            return pdf::make_name(std::string(device));
        }
        VANTLE_TRY(ObjectPtr found, resource(f, "ColorSpace", *name));
        if (!found) return resolved;
        VANTLE_TRY(ObjectPtr found_resolved, resolve_ptr(found));
        if (found_resolved) {
            if (const std::string* inner = found_resolved->as_name()) {
                if (*inner == "DeviceGray" || *inner == "DeviceRGB" || *inner == "DeviceCMYK" || *inner == "G" ||
                    *inner == "RGB" || *inner == "CMYK")
                    f.inherited_names.erase(utf8_lossy(*name));
            }
        }
        return resolve_color_space(found, f, depth + 1);
    }
    if (const pdf::Array* a = resolved->as_array()) {
        if (a->empty()) return resolved;
        const Object* family = (*a)[0].get();
        std::size_t index = 0;
        if (family->name_is("Separation") || family->name_is("DeviceN")) index = 2;
        else if (family->name_is("Indexed")) index = 1;
        if (index == 0 || index >= a->size()) return resolved;
        VANTLE_TRY(ObjectPtr replaced, resolve_color_space((*a)[index], f, depth + 1));
        if (replaced == (*a)[index]) return resolved;
        pdf::Array copy = *a;  // shares the elements, copies only their pointers
        copy[index] = std::move(replaced);
        return pdf::make_array(std::move(copy));
    }
    return resolved;
}

PdfResult<ColorSpaceSelection> ContentExecutor::record_color_space(const ObjectPtr& value, StreamFrame& f,
                                                                   const std::string& context) {
    VANTLE_TRY(ObjectPtr result, resolve_color_space(value, f, 0));
    ColorSpaceSelection sel;
    if (result) {
        if (result->name_is("Pattern")) sel.is_pattern = true;
        if (const pdf::Array* a = result->as_array(); a && !a->empty()) {
            if ((*a)[0]->name_is("Pattern")) sel.is_pattern = true;
            if ((*a)[0]->name_is("ICCBased") && a->size() >= 2) {
                VANTLE_TRY(ObjectPtr icc, resolve_ptr((*a)[1]));
                if (icc && icc->is_stream()) {
                    VANTLE_TRY(std::optional<std::int64_t> n,
                               pdf::resolved_integer(doc_, *icc->dictionary_of(), "N", max_depth()));
                    sel.is_icc_cmyk = n && *n == 4;
                }
            }
        }
        s_.selected_color_spaces.push_back(SelectedColorSpace{result, context});
    }
    return sel;
}

PdfResult<Unit> ContentExecutor::record_default_color_space(std::string_view default_name,
                                                            std::string_view device_name, StreamFrame& f) {
    VANTLE_TRY(ObjectPtr found, resource(f, "ColorSpace", default_name, false));
    const std::string context = f.context + "/" + std::string(default_name);
    if (found) {
        VANTLE_CHECK(record_color_space(found, f, context));
    } else {
        VANTLE_CHECK(record_color_space(pdf::make_name(std::string(device_name)), f, context));
    }
    return Unit{};
}

PdfResult<bool> ContentExecutor::transparency_group_present(const Dictionary& dict) {
    VANTLE_TRY(const Dictionary* group, resolved_dictionary_entry(dict, "Group"));
    if (group == nullptr) return false;
    VANTLE_TRY(std::optional<std::string> s, pdf::resolved_name(doc_, *group, "S", max_depth()));
    return s && *s == "Transparency";
}

PdfResult<Unit> ContentExecutor::record_group_color_space(const Dictionary& dict, StreamFrame& f,
                                                          const std::string& context) {
    VANTLE_TRY(const Dictionary* group, resolved_dictionary_entry(dict, "Group"));
    if (group == nullptr) return Unit{};
    VANTLE_TRY(std::optional<std::string> s, pdf::resolved_name(doc_, *group, "S", max_depth()));
    if (s && *s == "Transparency") s_.pages_with_transparency.insert(current_page_);
    if (const ObjectPtr* cs = find(*group, "CS")) VANTLE_CHECK(record_color_space(*cs, f, context));
    return Unit{};
}

PdfResult<Unit> ContentExecutor::execute_xobject(const ObjectPtr& value, XObjectUseKind kind,
                                                 const ResourceContext& rc, StreamFrame* caller,
                                                 const GraphicsState& gs, const std::string& context,
                                                 std::size_t depth) {
    if (depth > max_depth()) return depth_error();
    VANTLE_TRY(std::optional<ResourceContext> form_rc, record_xobject(value, kind, rc, caller, gs, context, depth));
    if (!form_rc) return Unit{};
    const std::optional<PdfObjectId> ref = value->as_reference();
    if (ref) {
        active_.insert(*ref);
        form_stack_.push_back(*ref);
    }
    GraphicsState form_gs = gs;
    std::vector<GraphicsState> form_stack_states;
    auto result = execute_contents(value, *form_rc, form_gs, form_stack_states, context, depth + 1);
    if (ref) {
        form_stack_.pop_back();
        form_stack_marked_ = std::min(form_stack_marked_, form_stack_.size());
        active_.erase(*ref);
    }
    return result;
}

PdfResult<std::optional<ResourceContext>> ContentExecutor::record_xobject(const ObjectPtr& value, XObjectUseKind kind,
                                                                         const ResourceContext& rc,
                                                                         StreamFrame* caller, const GraphicsState& gs,
                                                                         const std::string& context,
                                                                         std::size_t depth) {
    const std::optional<ResourceContext> no_run;
    const std::optional<PdfObjectId> ref = value->as_reference();
    ResourceKey key = ref ? ResourceKey::indirect(*ref) : ResourceKey::direct(context);
    VANTLE_TRY(ObjectPtr resolved, resolve_ptr(value));
    if (!resolved) return no_run;
    {
        auto [it, inserted] = s_.xobjects.try_emplace(key);
        XObjectUse& use = it->second;
        if (inserted) {
            use.key = key;
            use.object = resolved;
        }
        use.occurrences = saturating_add(use.occurrences, 1);
        switch (kind) {
            case XObjectUseKind::Painted: use.painted = true; break;
            case XObjectUseKind::Appearance: use.appearance = true; break;
            case XObjectUseKind::Alternate: use.alternate = true; break;
            case XObjectUseKind::ExplicitMask: use.explicit_mask = true; break;
            case XObjectUseKind::SoftMask: use.soft_mask = true; break;
        }
        note_xobject_occurrence(key);
    }
    const Dictionary* dict = resolved->dictionary_of();
    if (dict == nullptr) return no_run;
    VANTLE_TRY(std::optional<std::string> subtype, pdf::resolved_name(doc_, *dict, "Subtype", max_depth()));
    const bool is_form = kind == XObjectUseKind::Appearance || (subtype && *subtype == "Form");
    const bool is_image = !is_form && subtype && *subtype == "Image";

    // Recorders need a stream frame; the caller's when there is one (its inherited-name tracking
    // applies), else one for this object.
    StreamFrame own_frame{context, ref, rc, {}};
    StreamFrame& f = caller ? *caller : own_frame;

    if (is_image) {
        VANTLE_CHECK(execute_image(*dict, kind, rc, caller, f, gs, context, depth));
        return no_run;
    }
    if (!is_form) return no_run;

    const bool is_stream = resolved->is_stream();
    const bool on_active = ref && active_.count(*ref) != 0;
    if (is_stream && (!ref || !on_active)) {
        if (form_invocations_ >= limits_.max_form_invocations)
            return PdfError::form_invocation_limit(limits_.max_form_invocations);
        ++form_invocations_;
    }
    if (ref) {
        auto& use = s_.form_xobjects[*ref];
        use.references = saturating_add(use.references, 1);
        note_form_reference(*ref);
    }
    VANTLE_TRY(bool transparency, transparency_group_present(*dict));
    if (transparency) s_.pages_with_transparency.insert(current_page_);
    if (!is_stream) {
        StreamFrame group_frame{context, ref, rc, {}};
        VANTLE_CHECK(record_group_color_space(*dict, group_frame, context + "/Group"));
        return no_run;
    }
    if (on_active) return no_run;  // a form drawing itself: counted, not run again

    VANTLE_TRY(ObjectPtr own_resources, resolved_entry(*dict, "Resources"));
    ResourceContext form_rc;
    form_rc.resources = own_resources ? own_resources->as_dictionary() : nullptr;
    form_rc.page_resources = rc.page_resources;
    form_rc.page_resources_without_color_space = rc.page_resources_without_color_space;
    form_rc.inspect_pdfua_content = rc.inspect_pdfua_content;
    form_rc.uncolored_type3_glyph = rc.uncolored_type3_glyph;
    {
        StreamFrame group_frame{context, ref, form_rc, {}};
        VANTLE_CHECK(record_group_color_space(*dict, group_frame, context + "/Group"));
    }
    return std::optional<ResourceContext>(form_rc);
}

PdfResult<Unit> ContentExecutor::execute_image(const Dictionary& image_dict, XObjectUseKind kind, const ResourceContext& rc,
                                               StreamFrame* caller, StreamFrame& f, const GraphicsState& gs,
                                               const std::string& context, std::size_t depth) {
    const Dictionary* dict = &image_dict;
    if (f.rc.inspect_pdfua_content && kind == XObjectUseKind::Painted) record_untagged_content(f, "image XObject");
    VANTLE_TRY(ObjectPtr smask, resolved_entry(*dict, "SMask"));
    if (smask && !smask->is_null()) s_.pages_with_transparency.insert(current_page_);
    if (kind == XObjectUseKind::Painted || kind == XObjectUseKind::Alternate) {
        VANTLE_TRY(std::optional<bool> image_mask, pdf::resolved_bool(doc_, *dict, "ImageMask", max_depth()));
        if (!(image_mask && *image_mask)) {
            if (const ObjectPtr* cs = find(*dict, "ColorSpace")) VANTLE_CHECK(record_color_space(*cs, f, context));
        }
    }
    if (const ObjectPtr* mask = find(*dict, "Mask")) {
        VANTLE_TRY(ObjectPtr mask_resolved, resolve_ptr(*mask));
        const std::string mask_context = context + "/Mask";
        if (mask_resolved && mask_resolved->is_array()) {
            ResourceKey mask_key = ResourceKey::direct(mask_context);
            auto [it, inserted] = s_.xobjects.try_emplace(mask_key);
            if (inserted) {
                it->second.key = mask_key;
                it->second.object = mask_resolved;
            }
            it->second.explicit_mask = true;
            it->second.occurrences = saturating_add(it->second.occurrences, 1);
            note_xobject_occurrence(mask_key);
        } else {
            VANTLE_CHECK(execute_xobject(*mask, XObjectUseKind::ExplicitMask, rc, caller, gs, mask_context, depth + 1));
        }
    }
    if (const ObjectPtr* soft = find(*dict, "SMask"))
        VANTLE_CHECK(execute_xobject(*soft, XObjectUseKind::SoftMask, rc, caller, gs, context + "/SMask", depth + 1));
    VANTLE_TRY(ObjectPtr alternates, resolved_entry(*dict, "Alternates"));
    if (const pdf::Array* list = alternates ? alternates->as_array() : nullptr) {
        for (std::size_t i = 0; i < list->size(); ++i) {
            VANTLE_TRY(ObjectPtr alt, resolve_ptr((*list)[i]));
            const Dictionary* ad = alt ? alt->as_dictionary() : nullptr;
            if (ad == nullptr) continue;
            if (const ObjectPtr* image = find(*ad, "Image"))
                VANTLE_CHECK(execute_xobject(*image, XObjectUseKind::Alternate, rc, caller, gs,
                                             context + "/Alternate " + std::to_string(i), depth + 1));
        }
    }
    return Unit{};
}

PdfResult<Unit> ContentExecutor::execute_pattern(const ObjectPtr& value, StreamFrame& caller, const GraphicsState& gs,
                                                 const std::string& context, std::size_t depth) {
    if (depth > max_depth()) return depth_error();
    VANTLE_TRY(std::unique_ptr<MemoRun> run, prepare_pattern(value, caller, gs, context));
    if (!run) return Unit{};
    return run_memoized(value, *run, gs, context, depth + 1, false);
}

PdfResult<Unit> ContentExecutor::run_memoized(const ObjectPtr& value, const MemoRun& run, const GraphicsState& gs,
                                              const std::string& context, std::size_t depth,
                                              bool detect_uncolored_glyph) {
    if (run.ref) active_.insert(*run.ref);
    recordings_.emplace_back();
    GraphicsState copy = gs;
    std::vector<GraphicsState> stack;
    auto result = execute_contents(value, run.rc, copy, stack, context, depth, detect_uncolored_glyph);
    if (run.ref) active_.erase(*run.ref);
    if (!result.ok()) return result;
    finish_recording(run.key);
    return Unit{};
}

PdfResult<std::unique_ptr<MemoRun>> ContentExecutor::prepare_pattern(const ObjectPtr& value, StreamFrame& caller,
                                                                     const GraphicsState& gs,
                                                                     const std::string& context) {
    std::unique_ptr<MemoRun> none;
    const std::optional<PdfObjectId> ref = value->as_reference();
    if (ref && active_.count(*ref) != 0) return none;
    VANTLE_TRY(ObjectPtr resolved, resolve_ptr(value));
    const Dictionary* dict = resolved ? resolved->dictionary_of() : nullptr;
    if (dict == nullptr) return none;
    VANTLE_TRY(std::optional<std::int64_t> type, pdf::resolved_integer(doc_, *dict, "PatternType", max_depth()));
    auto run = std::make_unique<MemoRun>();
    run->ref = ref;
    ResourceContext& rc = run->rc;
    rc.page_resources = caller.rc.page_resources;
    rc.page_resources_without_color_space = true;
    rc.uncolored_type3_glyph = caller.rc.uncolored_type3_glyph;
    if (type && *type == 2) {
        VANTLE_TRY(ObjectPtr shading, resolved_entry(*dict, "Shading"));
        const Dictionary* sd = shading ? shading->dictionary_of() : nullptr;
        if (sd == nullptr) return none;
        if (const ObjectPtr* cs = find(*sd, "ColorSpace")) {
            StreamFrame frame{context, ref, rc, {}};
            VANTLE_CHECK(record_color_space(*cs, frame, context + "/Shading"));
        }
        return none;
    }
    if (!(type && *type == 1) || !resolved->is_stream()) return none;
    VANTLE_TRY(ObjectPtr own_resources, resolved_entry(*dict, "Resources"));
    rc.resources = own_resources ? own_resources->as_dictionary() : nullptr;

    // A tiling pattern already walked under the same state is not walked again.
    run->key = memo_key('P', resolved.get(), ref, rc, gs);
    if (auto found = find_memo(run->key)) {
        reuse(*found);
        return none;
    }
    return run;
}

PdfResult<Unit> ContentExecutor::execute_type3_glyphs(const SelectedFont& font, const std::string& bytes,
                                                      StreamFrame& caller, const GraphicsState& gs,
                                                      std::size_t depth) {
    VANTLE_TRY(std::optional<Type3Font> t3, prepare_type3_font(font));
    if (!t3) return Unit{};
    for (char c : bytes) {
        const auto name = t3->encoding->glyph_name(static_cast<std::uint8_t>(c));
        if (!name) continue;
        const ObjectPtr* proc = find(*t3->procs, *name);
        if (proc == nullptr) continue;
        if (depth + 1 > max_depth()) return depth_error();
        VANTLE_TRY(std::unique_ptr<MemoRun> run, prepare_glyph(*t3, *proc, caller, gs));
        if (!run) continue;
        VANTLE_CHECK(run_memoized(*proc, *run, gs, caller.context + "/CharProc /" + utf8_lossy(*name), depth + 1, true));
    }
    return Unit{};
}

PdfResult<std::optional<Type3Font>> ContentExecutor::prepare_type3_font(const SelectedFont& font) {
    const std::optional<Type3Font> none;
    VANTLE_TRY(ObjectPtr resolved, resolve_ptr(font.object));
    const Dictionary* fd = resolved ? resolved->as_dictionary() : nullptr;
    if (fd == nullptr) return none;
    VANTLE_TRY(std::optional<std::string> subtype, pdf::resolved_name(doc_, *fd, "Subtype", max_depth()));
    if (!subtype || *subtype != "Type3") return none;
    Type3Font t3;
    VANTLE_TRY(t3.procs, resolved_dictionary_entry(*fd, "CharProcs"));
    if (t3.procs == nullptr) return none;
    auto enc_it = encodings_.find(resolved.get());
    if (enc_it == encodings_.end()) {
        VANTLE_TRY(encodings::SimpleFontEncoding enc, encodings::simple_font_encoding(doc_, *fd, max_depth()));
        enc_it = encodings_.emplace(resolved.get(), std::move(enc)).first;
    }
    t3.encoding = &enc_it->second;
    VANTLE_TRY(ObjectPtr font_resources, resolved_entry(*fd, "Resources"));
    t3.resources = font_resources ? font_resources->as_dictionary() : nullptr;
    return std::optional<Type3Font>(t3);
}

PdfResult<std::unique_ptr<MemoRun>> ContentExecutor::prepare_glyph(const Type3Font& t3, const ObjectPtr& proc,
                                                                   StreamFrame& caller, const GraphicsState& gs) {
    std::unique_ptr<MemoRun> none;
    const std::optional<PdfObjectId> ref = proc->as_reference();
    if (ref && active_.count(*ref) != 0) return none;
    VANTLE_TRY(ObjectPtr stream_obj, resolve_ptr(proc));
    const pdf::Stream* stream = stream_obj ? stream_obj->as_stream() : nullptr;
    if (stream == nullptr) return none;
    auto run = std::make_unique<MemoRun>();
    run->ref = ref;
    ResourceContext& rc = run->rc;
    rc.resources = t3.resources;
    VANTLE_TRY(ObjectPtr own_resources, resolved_entry(stream->dict, "Resources"));
    if (own_resources && own_resources->as_dictionary()) rc.resources = own_resources->as_dictionary();
    rc.page_resources = caller.rc.page_resources;
    rc.page_resources_without_color_space = caller.rc.page_resources_without_color_space;
    rc.uncolored_type3_glyph = caller.rc.uncolored_type3_glyph;

    // A glyph procedure already run under the same state is not run again.
    run->key = memo_key('G', stream_obj.get(), ref ? ref : stream->id, rc, gs);
    if (auto found = find_memo(run->key)) {
        reuse(*found);
        return none;
    }
    return run;
}

void ContentExecutor::record_font_use(const SelectedFont& font, std::int64_t mode, const std::string& bytes) {
    note_marked_read();
    auto [it, inserted] = font_indices_.try_emplace(font.key, s_.fonts.size());
    if (inserted) {
        FontUse use;
        use.key = font.key;
        use.object = font.object;
        use.description = font.description;
        use.rendering_mode = mode;
        s_.fonts.push_back(std::move(use));
    }
    FontUse& use = s_.fonts[it->second];
    if (mode != 3) use.shown_bytes += bytes;
    use.text_runs.push_back(FontTextRun{bytes, marked_->innermost_mcid(), current_page_object_id_,
                                        marked_->any_actual_text()});
}

void ContentExecutor::record_form_mcid() {
    if (!recordings_.empty()) recordings_.back().met_mcid = true;
    for (std::size_t i = form_stack_marked_; i < form_stack_.size(); ++i)
        s_.form_xobjects[form_stack_[i]].contains_mcid = true;
    form_stack_marked_ = form_stack_.size();
}

void ContentExecutor::record_untagged_content(const StreamFrame& f, std::string_view what) {
    note_marked_read();
    if (marked_->any_artifact() || marked_->any_tagged()) return;
    s_.untagged_content.emplace_back(
        f.context + " contains " + std::string(what) + " that is neither /Artifact nor tagged real content", f.object_id);
}

void ContentExecutor::record_artifact_if_nested(bool is_artifact, const StreamFrame& f) {
    note_marked_read();
    if (is_artifact && marked_->any_tagged())
        s_.artifacts_inside_tagged_content.emplace_back(
            f.context + " contains /Artifact marked content inside tagged content", f.object_id);
}

void ContentExecutor::record_tagged_content_if_nested_in_artifact(bool is_tagged, const StreamFrame& f) {
    note_marked_read();
    if (is_tagged && marked_->any_artifact())
        s_.tagged_content_inside_artifacts.emplace_back(
            f.context + " contains tagged content inside /Artifact marked content", f.object_id);
}

PdfResult<PropertyFacts> ContentExecutor::property_facts(const ObjectPtr& resolved, bool cacheable) {
    if (cacheable) {
        if (auto it = property_facts_.find(resolved.get()); it != property_facts_.end()) return it->second;
    }
    const Dictionary& d = *resolved->as_dictionary();
    // Only document-owned dictionaries may be indexed: an inline property list is freed after its
    // operation, and its address can come back for another one.
    const auto entry = [&](std::string_view key) -> PdfResult<ObjectPtr> {
        if (cacheable) return resolved_entry(d, key);
        return resolve_ptr(d.get_ptr(key));
    };
    PropertyFacts p;
    VANTLE_TRY(ObjectPtr mcid, entry("MCID"));
    if (mcid) p.mcid = mcid->as_integer();
    p.lang_present = pdf::contains_key(d, "Lang");
    p.actual_text_present = pdf::contains_key(d, "ActualText");
    VANTLE_TRY(ObjectPtr actual, entry("ActualText"));
    p.actual_text_string = actual && actual->is_string();
    VANTLE_TRY(ObjectPtr alt, entry("Alt"));
    p.alt_string = alt && alt->is_string();
    VANTLE_TRY(ObjectPtr e, entry("E"));
    p.e_string = e && e->is_string();
    const LanguageTagPredicate predicates[3] = {&is_language_tag, &is_language_tag_pdfa23, &is_language_tag_pdfua1};
    for (int i = 0; i < 3; ++i)
        p.lang_fails[i] = inspect_dictionary_with(doc_, d, "", std::nullopt, predicates[i], max_depth()).has_value();
    if (cacheable) property_facts_.emplace(resolved.get(), p);
    return p;
}

PdfResult<Unit> ContentExecutor::marked_content_operator(const ContentOperation& op, StreamFrame& f) {
    const std::string& o = op.op;
    if (o == "EMC") {
        marked_->pop();
        return Unit{};
    }
    const Object* first = op.first();
    const bool is_artifact = first != nullptr && first->name_is("Artifact");
    if (o == "BMC") {
        record_artifact_if_nested(is_artifact, f);
        MarkedContent mc;
        mc.is_artifact = is_artifact;
        marked_->push(mc, false);
        return Unit{};
    }
    // BDC and DP: the last operand is the property list.
    std::optional<PropertyFacts> props;
    if (op.operand_count >= 2) {
        const ObjectPtr& last = op.operands.back();
        if (const std::string* name = last->as_name()) {
            VANTLE_TRY(ObjectPtr found, resource(f, "Properties", *name));
            if (found) {
                VANTLE_TRY(ObjectPtr resolved, resolve_ptr(found));
                if (resolved && resolved->is_dictionary()) {
                    VANTLE_TRY(PropertyFacts p, property_facts(resolved, true));
                    props = p;
                }
            }
        } else if (last->is_dictionary()) {
            VANTLE_TRY(PropertyFacts p, property_facts(last, false));
            props = p;
        }
    }
    record_artifact_if_nested(is_artifact, f);
    if (o == "BDC") {
        if (props && first != nullptr && first->name_is("Span")) {
            note_marked_read();
            const bool language_source = props->lang_present || marked_->any_lang() ||
                                         (current_page_object_id_.has_value() && marked_->any_tagged_language());
            if (!language_source) {
                if (props->actual_text_present)
                    s_.span_actual_text_language_failures.emplace_back(
                        f.context + " Span marked content /ActualText has no local, inherited, or catalog /Lang",
                        f.object_id);
                if (props->alt_string)
                    s_.span_alt_text_language_failures.emplace_back(
                        f.context + " Span marked content /Alt has no local, inherited, or catalog /Lang", f.object_id);
                if (props->e_string)
                    s_.span_expansion_text_language_failures.emplace_back(
                        f.context + " Span marked content /E has no local, inherited, or catalog /Lang", f.object_id);
            }
        }
        MarkedContent mc;
        if (props) {
            mc.mcid = props->mcid;
            mc.actual_text_present = props->actual_text_string;
            mc.lang_present = props->lang_present;
        }
        mc.is_artifact = is_artifact;
        mc.is_tagged_content = mc.mcid.has_value();
        if (mc.mcid) record_form_mcid();
        record_tagged_content_if_nested_in_artifact(mc.is_tagged_content, f);
        const bool has_language = mc.mcid && current_page_object_id_ &&
                                  tagged_.count({*current_page_object_id_, *mc.mcid}) != 0;
        marked_->push(mc, has_language);
    }
    if (props) {
        const std::string label = f.context + " marked-content property list";
        const std::string text = label + " /Lang is not an RFC 1766 language identifier";
        if (props->lang_fails[0]) s_.language_failures.emplace_back(text);
        if (props->lang_fails[1]) s_.language_failures_pdfa23.emplace_back(text);
        if (props->lang_fails[2]) s_.language_failures_pdfua1.emplace_back(text);
    }
    return Unit{};
}

}  // namespace

std::string shown_text_bytes(const std::vector<ObjectPtr>& operands) {
    std::string out;
    std::vector<const Object*> stack;
    for (auto it = operands.rbegin(); it != operands.rend(); ++it) stack.push_back(it->get());
    while (!stack.empty()) {
        const Object* v = stack.back();
        stack.pop_back();
        if (const std::string* s = v->as_string()) {
            out += *s;
        } else if (const pdf::Array* a = v->as_array()) {
            for (auto it = a->rbegin(); it != a->rend(); ++it) stack.push_back(it->get());
        }
    }
    return out;
}

PdfResult<ContentExecutionSummary> execute_content(const pdf::Document& document,
                                                   const std::vector<pdf::PageEntry>& pages,
                                                   const SafetyLimits& limits, ValidationProfile profile,
                                                   const TaggedTextLanguage& tagged_text_language,
                                                   ContentCache& cache) {
    (void)profile;
    ContentExecutor executor(document, limits, tagged_text_language, cache);
    std::uint64_t already_counted = 0;
    for (const auto& [id, bytes] : cache.entries) already_counted = saturating_add(already_counted, bytes->size());
    executor.start_total(already_counted);
    return executor.run(pages);
}

PdfResult<ContentExecutionSummary> execute_content(const pdf::Document& document,
                                                   const std::vector<pdf::PageEntry>& pages,
                                                   const SafetyLimits& limits, ValidationProfile profile,
                                                   const TaggedTextLanguage& tagged_text_language) {
    ContentCache cache;
    return execute_content(document, pages, limits, profile, tagged_text_language, cache);
}

}  // namespace vantle::content
