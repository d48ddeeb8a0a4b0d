// The content walk's own state, shared by its source files and private to them:
//   executor.cpp            pages, appearance entries, content streams and the per-stream loop
//   executor_operators.cpp  the operator table and the handlers of the plain operators
//   executor_xobjects.cpp   XObjects (forms, images, masks, alternates), patterns, Type 3 glyphs
//   executor_records.cpp    colour, graphics-state and marked-content records
//   executor_reuse.cpp      reuse of tiling patterns and glyph procedures already walked
#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "vantle/content/executor.hpp"
#include "vantle/content/parser.hpp"
#include "vantle/content/tokenizer.hpp"
#include "vantle/encodings/font_encodings.hpp"

namespace vantle::content::detail {

using pdf::Dictionary;
using pdf::Object;
using pdf::ObjectPtr;
using pdf::ResourceKey;

// Forms are reused only while at most this many streams are being executed around them.
inline constexpr std::size_t kReuseNesting = 8;

// PDF/A's implementation limit on q nesting (ISO 19005-1, table 1).
inline constexpr std::size_t kGraphicsStateNestingLimit = 28;

std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b);
std::uint64_t saturating_mul(std::uint64_t a, std::uint64_t b);

// Mixes one value into a running hash.
template <class T>
void mix(std::size_t& h, const T& value) {
    h ^= std::hash<T>{}(value) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
}

struct SelectedFont {
    ResourceKey key;
    ObjectPtr object;
    std::string description;
    friend bool operator==(const SelectedFont&, const SelectedFont&) = default;
};

// The tracked part of the graphics state.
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
    friend bool operator==(const GraphicsState&, const GraphicsState&) = default;
};
std::size_t hash_value(const GraphicsState& gs);

// How one content stream finds its resources.
struct ResourceContext {
    const Dictionary* resources = nullptr;
    const Dictionary* page_resources = nullptr;
    bool page_resources_without_color_space = false;  // a pattern's fallback omits /ColorSpace
    bool resources_are_inherited = false;
    bool inspect_pdfua_content = false;
    bool uncolored_type3_glyph = false;
    friend bool operator==(const ResourceContext&, const ResourceContext&) = default;
};
std::size_t hash_value(const ResourceContext& rc);

struct ColorSpaceSelection {
    bool is_pattern = false;
    bool is_icc_cmyk = false;
    std::optional<std::size_t> entry;  // the space's entry in selected_color_spaces
};

// What the recorders can learn about the enclosing marked content: the summary a reused walk
// must agree on.
struct MarkedView {
    bool actual_text = false;
    bool lang = false;
    bool artifact = false;
    bool tagged = false;
    bool tagged_language = false;
    std::optional<std::int64_t> innermost_mcid;
    friend bool operator==(const MarkedView&, const MarkedView&) = default;
};
std::size_t hash_value(const MarkedView& m);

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

    void push(const MarkedContent& mc, bool mcid_has_language);
    void pop() {
        if (!entries_.empty()) entries_.pop_back();
        lowest_ = std::min(lowest_, entries_.size());
    }
    std::size_t size() const { return entries_.size(); }
    // Watching the fewest entries the stack holds over a stretch of the walk: start_watch returns
    // a token for end_watch, which gives the fewest since the start. Watches nest.
    std::size_t start_watch() {
        const std::size_t outer = lowest_;
        lowest_ = entries_.size();
        return outer;
    }
    std::size_t end_watch(std::size_t outer) {
        const std::size_t lowest = lowest_;
        lowest_ = std::min(outer, lowest);
        return lowest;
    }
    bool any_artifact() const { return top().artifact > 0; }
    bool any_tagged() const { return top().tagged > 0; }
    bool any_lang() const { return top().lang > 0; }
    bool any_actual_text() const { return top().actual_text > 0; }
    bool any_tagged_language() const { return top().tagged_language > 0; }
    std::optional<std::int64_t> innermost_mcid() const {
        return top().has_innermost_mcid ? std::optional(top().innermost_mcid) : std::nullopt;
    }
    MarkedView view() const {
        return MarkedView{any_actual_text(), any_lang(), any_artifact(), any_tagged(), any_tagged_language(),
                          innermost_mcid()};
    }

private:
    const Entry& top() const {
        static const Entry kEmpty{};
        return entries_.empty() ? kEmpty : entries_.back();
    }
    std::vector<Entry> entries_;
    std::size_t lowest_ = 0;
};

// The key of a reusable walk (a form, a tiling pattern or a glyph procedure): every input its
// records can depend on. Equality is defaulted and hash_value takes the struct apart with a
// structured binding naming every field, so a field added here either joins the key or stops the
// build.
struct WalkKey {
    char kind = 0;  // 'F' form, 'P' tiling pattern, 'G' glyph procedure
    std::optional<PdfObjectId> id;
    const Object* object = nullptr;  // identity of a direct stream (no id)
    ResourceContext resources;
    GraphicsState state;
    std::uint32_t page = 0;
    // The enclosing marked content; none for a walk whose records never read it, which is then
    // reused under any.
    std::optional<MarkedView> marked;
    // Forms only: the context the records are written under, and the streams being executed
    // around it (what the walk skips as cycles).
    std::string context;
    std::vector<PdfObjectId> active;
    friend bool operator==(const WalkKey&, const WalkKey&) = default;
};
std::size_t hash_value(const WalkKey& k);

struct WalkKeyHash {
    std::size_t operator()(const WalkKey& k) const { return hash_value(k); }
};

// A tiling pattern or glyph procedure about to run: its resources and reuse key.
struct ReusableRun {
    ResourceContext rc;
    WalkKey key;
    std::optional<PdfObjectId> ref;
};

struct Type3Font {
    const Dictionary* procs = nullptr;
    const encodings::SimpleFontEncoding* encoding = nullptr;
    const Dictionary* resources = nullptr;
};

// What a stream's bytes give whatever runs them: decoded once per stream, scanned once, and kept
// for every later execution.
struct PreparedStream {
    DecodedContent bytes;
    bool starts_with_d1 = false;  // six numbers and d1: an uncoloured glyph procedure
    std::vector<InlineImage> images;
    bool balanced = false;
    // The raw-syntax findings of balanced content with the context left out (each description is
    // what follows the context) and the hexadecimal-string flags.
    ContentExecutionSummary syntax;
    std::optional<std::string> rewritten;  // the parser's input when it differs from `bytes`

    std::string_view operations() const { return rewritten ? std::string_view(*rewritten) : std::string_view(*bytes); }
};

// The streams of a /Contents array form one content stream: an operation may begin in one and
// end in the next (a split falls between tokens, never inside one). Operands left at the end of
// one stream are handed to the first operation of the next.
struct OperandCarry {
    std::vector<ContentOperand> operands;
    std::size_t operand_count = 0;
    std::vector<OperandFinding> findings;
};

// One executed content stream: its context and what it has collected.
struct StreamFrame {
    std::string context;
    std::optional<PdfObjectId> object_id;
    ResourceContext rc;
    std::set<std::string> inherited_names;
    // The findings this frame has recorded, by list and the text after the context: the same
    // finding met again is counted without building its description.
    mutable std::map<const RuleFailures*, std::map<std::string, std::size_t, std::less<>>> findings{};
    // Per device family (Gray, RGB, CMYK): the selected_color_spaces entry its colour operators
    // record, once known to come from no Default colour space. Resources are fixed for the frame,
    // so each later operator of the family only counts that entry again.
    std::array<std::optional<std::size_t>, 3> device_color_space_entries{};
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

// What a reusable walk changed in the occurrence counters, and which reusable walks it reused,
// so that a reuse can be counted without walking again. A form's walk also counts what it added
// to each record, which a reuse adds again; a tiling pattern or glyph procedure met again adds
// only its counters (its records stay as the first walk made them).
struct Recording {
    std::map<ResourceKey, std::uint64_t> xobject_occurrences;
    std::map<PdfObjectId, std::uint64_t> form_references;
    std::map<std::size_t, std::uint64_t> reused;
    std::map<std::pair<RuleFailures*, std::size_t>, std::uint64_t> findings;  // (list in the summary, entry)
    std::map<std::pair<std::size_t, std::size_t>, std::uint64_t> text_runs;  // (font, run)
    std::map<std::size_t, std::uint64_t> color_spaces;
    std::map<std::size_t, std::uint64_t> extgstates;
    std::uint64_t form_invocations = 0;  // forms executed inside, which a reuse counts again
    bool replays_records = false;
    bool met_mcid = false;
    bool reads_marked_content = false;  // some record depended on the enclosing marked content
    bool reusable = true;               // false: a record was added that a count cannot repeat
};
struct ReuseEntry {
    Recording recording;
    std::uint64_t reuses = 0;
};

class ContentExecutor;

// The state one operator handler works on.
struct OperatorStep {
    StreamFrame& frame;
    GraphicsState& gs;
    std::vector<GraphicsState>& stack;
    std::size_t depth;
};

using OperatorHandler = PdfResult<Unit> (ContentExecutor::*)(const ContentOperation&, OperatorStep&);

// One row of the operator table. A known operator without a handler has no effect on the walk.
struct OperatorEntry {
    std::string_view op;
    OperatorHandler handler;
};

// The table row of a PDF 1.4 operator, or nullptr for an operator PDF 1.4 does not define.
const OperatorEntry* find_operator(std::string_view op);

class ContentExecutor {
public:
    ContentExecutor(const pdf::Document& document, const SafetyLimits& limits, const TaggedTextLanguage& tagged,
                    ContentCache& cache, const std::atomic<bool>* cancel);

    PdfResult<ContentExecutionSummary> run(const std::vector<pdf::PageEntry>& pages);
    // Streams already in the cache were counted against the total when they were decoded.
    void start_total(std::uint64_t already_counted) { s_.decoded_content_bytes = already_counted; }

    // ---- operator handlers (the table in executor_operators.cpp) ----
    PdfResult<Unit> op_save_state(const ContentOperation& op, OperatorStep& step);
    PdfResult<Unit> op_restore_state(const ContentOperation& op, OperatorStep& step);
    PdfResult<Unit> op_graphics_state(const ContentOperation& op, OperatorStep& step);
    PdfResult<Unit> op_select_font(const ContentOperation& op, OperatorStep& step);
    PdfResult<Unit> op_text_rendering_mode(const ContentOperation& op, OperatorStep& step);
    PdfResult<Unit> op_show_text(const ContentOperation& op, OperatorStep& step);
    PdfResult<Unit> op_paint_xobject(const ContentOperation& op, OperatorStep& step);
    PdfResult<Unit> op_color_space(const ContentOperation& op, OperatorStep& step);
    PdfResult<Unit> op_device_color(const ContentOperation& op, OperatorStep& step);
    PdfResult<Unit> op_pattern_color(const ContentOperation& op, OperatorStep& step);
    PdfResult<Unit> op_paint_shading(const ContentOperation& op, OperatorStep& step);
    PdfResult<Unit> op_rendering_intent(const ContentOperation& op, OperatorStep& step);
    PdfResult<Unit> op_inline_image(const ContentOperation& op, OperatorStep& step);
    PdfResult<Unit> op_fill(const ContentOperation& op, OperatorStep& step);
    PdfResult<Unit> op_stroke(const ContentOperation& op, OperatorStep& step);
    PdfResult<Unit> op_fill_stroke(const ContentOperation& op, OperatorStep& step);
    PdfResult<Unit> op_marked_content(const ContentOperation& op, OperatorStep& step);

private:
    const pdf::Document* doc_;
    const SafetyLimits& limits_;
    const TaggedTextLanguage& tagged_;
    ContentCache& cache_;
    const std::atomic<bool>* cancel_;
    ContentExecutionSummary s_;
    std::uint64_t work_units_ = 0;
    std::uint64_t held_bytes_ = 0;
    // Every distinct finding held, by list, keyed by its description and object id.
    std::unordered_map<const RuleFailures*, std::unordered_map<std::string, std::size_t>> finding_index_;
    // Per font, its distinct text runs: the index in text_runs and whether its bytes were shown;
    // and the run it recorded last, which text repeated in a row meets again.
    std::vector<std::unordered_map<std::string, std::pair<std::size_t, bool>>> run_index_;
    std::vector<std::pair<std::size_t, bool>*> last_run_;
    std::unordered_map<std::string, std::size_t> color_space_index_;
    std::map<std::pair<ResourceKey, const Object*>, std::size_t> extgstate_index_;
    ContentExecutionSummary scratch_;  // operand findings on their way to the summary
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
    std::unordered_map<const Object*, std::optional<Type3Font>> type3_fonts_;
    std::unordered_map<const std::string*, std::shared_ptr<const PreparedStream>> prepared_;
    std::unordered_map<WalkKey, std::size_t, WalkKeyHash> reuse_index_;
    std::vector<ReuseEntry> reusable_;
    std::vector<Recording> recordings_;

    std::size_t max_depth() const { return limits_.max_reference_depth; }
    PdfError depth_error() const { return PdfError::reference_depth(limits_.max_reference_depth); }
    PdfResult<Unit> check_cancel() const;
    PdfResult<Unit> charge_work(std::uint64_t units);

    // ---- lookups (executor.cpp) ----
    const ObjectPtr* find(const Dictionary& d, std::string_view key);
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
    PdfResult<ObjectPtr> resource_once(const Dictionary* resources, std::string_view category, std::string_view name);
    // Own resources first, then the page's; names taken from the page are collected for the
    // inherited-resources finding. `track` off: no collection.
    PdfResult<ObjectPtr> resource(StreamFrame& f, std::string_view category, std::string_view name,
                                  bool track = true);
    static ResourceKey resource_key(const ObjectPtr& value, const std::string& context) {
        if (auto id = value->as_reference()) return ResourceKey::indirect(*id);
        return ResourceKey::direct(context);
    }

    // ---- pages and streams (executor.cpp) ----
    PdfResult<const Dictionary*> inherited_page_resources(const Dictionary& page);
    PdfResult<Unit> execute_appearance_entry(const ObjectPtr& value, const Dictionary* page_resources,
                                             const std::string& context, std::size_t depth);
    [[gnu::noinline]] PdfResult<Unit> execute_contents(const ObjectPtr& value, const ResourceContext& rc,
                                                       GraphicsState& gs, std::vector<GraphicsState>& stack,
                                                       const std::string& context, std::size_t depth,
                                                       bool detect_uncolored_glyph = false,
                                                       OperandCarry* carry = nullptr);
    [[gnu::noinline]] PdfResult<std::shared_ptr<const PreparedStream>> prepare_stream(const pdf::Stream& stream,
                                                                                      std::optional<PdfObjectId> id);
    void release_page_contents(const ObjectPtr& contents);
    [[gnu::noinline]] PdfResult<Unit> run_stream(const pdf::Stream& stream, std::optional<PdfObjectId> id,
                                                 StreamFrame& frame, GraphicsState& gs,
                                                 std::vector<GraphicsState>& stack, std::size_t depth,
                                                 bool detect_uncolored_glyph, OperandCarry* carry = nullptr);
    [[gnu::noinline]] PdfResult<Unit> execute_operation(const ContentOperation& op, const OperatorEntry& entry,
                                                        StreamFrame& frame, GraphicsState& gs,
                                                        std::vector<GraphicsState>& stack, std::size_t depth);
    PdfResult<Unit> emit_syntax_findings(const PreparedStream& prepared, const StreamFrame& frame);

    // ---- XObjects, patterns, Type 3 glyphs (executor_xobjects.cpp) ----
    [[gnu::noinline]] PdfResult<Unit> execute_xobject(const ObjectPtr& value, XObjectUseKind kind,
                                                      const ResourceContext& rc, StreamFrame* caller,
                                                      const GraphicsState& gs, const std::string& context,
                                                      std::size_t depth);
    // Records one XObject use and, for a form that is to run, returns its resource context.
    [[gnu::noinline]] PdfResult<std::optional<ResourceContext>> record_xobject(
        const ObjectPtr& value, XObjectUseKind kind, const ResourceContext& rc, StreamFrame* caller,
        const GraphicsState& gs, const std::string& context, std::size_t depth);
    [[gnu::noinline]] PdfResult<Unit> execute_image(const Dictionary& dict, XObjectUseKind kind,
                                                    const ResourceContext& rc, StreamFrame* caller, StreamFrame& f,
                                                    const GraphicsState& gs, const std::string& context,
                                                    std::size_t depth);
    [[gnu::noinline]] PdfResult<Unit> execute_pattern(const ObjectPtr& value, StreamFrame& caller,
                                                      const GraphicsState& gs, const std::string& context,
                                                      std::size_t depth);
    [[gnu::noinline]] PdfResult<std::unique_ptr<ReusableRun>> prepare_pattern(const ObjectPtr& value,
                                                                              StreamFrame& caller,
                                                                              const GraphicsState& gs,
                                                                              const std::string& context);
    [[gnu::noinline]] PdfResult<Unit> execute_type3_glyphs(const SelectedFont& font, const std::string& bytes,
                                                           StreamFrame& caller, const GraphicsState& gs,
                                                           std::size_t depth);
    [[gnu::noinline]] PdfResult<std::optional<Type3Font>> prepare_type3_font(const SelectedFont& font);
    PdfResult<std::optional<Type3Font>> read_type3_font(const SelectedFont& font);
    [[gnu::noinline]] PdfResult<std::unique_ptr<ReusableRun>> prepare_glyph(const Type3Font& t3, const ObjectPtr& proc,
                                                                            StreamFrame& caller,
                                                                            const GraphicsState& gs);

    // ---- reuse of walked patterns and glyph procedures (executor_reuse.cpp) ----
    WalkKey walk_key(char kind, const Object* object, std::optional<PdfObjectId> id, const ResourceContext& rc,
                     const GraphicsState& gs) const;
    // The reusable walk done under this key, if any.
    std::optional<std::size_t> find_reusable(const WalkKey& key) const;
    [[gnu::noinline]] PdfResult<Unit> run_reusable(const ObjectPtr& value, const ReusableRun& run,
                                                   const GraphicsState& gs, const std::string& context,
                                                   std::size_t depth, bool detect_uncolored_glyph);
    // Runs a form's content, or counts it again when it was walked under the same key.
    [[gnu::noinline]] PdfResult<Unit> run_form(const ObjectPtr& value, const ResourceContext& rc,
                                               const GraphicsState& gs, const std::string& context,
                                               std::size_t depth);
    void finish_recording(const WalkKey& key);
    // A reusable walk met again under the same key: its records are in the summary already.
    void reuse(std::size_t index);
    // Adds the counted occurrences of every reuse, once the pages are walked.
    void apply_reuses();
    void discard_recording();
    void note_xobject_occurrence(const ResourceKey& key) {
        if (!recordings_.empty()) ++recordings_.back().xobject_occurrences[key];
    }
    void note_form_reference(PdfObjectId id) {
        if (!recordings_.empty()) ++recordings_.back().form_references[id];
    }
    template <class Key>
    void note_record(std::map<Key, std::uint64_t> Recording::*counts, const Key& key) {
        if (!recordings_.empty()) {
            auto& n = (recordings_.back().*counts)[key];
            n = saturating_add(n, 1);
        }
    }
    void note_unrepeatable() {
        if (!recordings_.empty()) recordings_.back().reusable = false;
    }
    void note_marked_read() {
        if (!recordings_.empty()) recordings_.back().reads_marked_content = true;
    }

    // ---- records (executor_records.cpp) ----
    // Records `f.context + suffix` (with the frame's object id when `with_object`) in `list`, or
    // counts it again when the list holds it already.
    PdfResult<Unit> add_finding(RuleFailures& list, const StreamFrame& f, std::string_view suffix, bool with_object);
    // Moves the findings gathered in scratch_ into the summary through add_finding.
    PdfResult<Unit> drain_scratch(const StreamFrame& f);
    // Charges bytes the run keeps in its records to the held-records budget.
    PdfResult<Unit> hold(std::size_t bytes);
    PdfResult<Unit> record_inline_images(const PreparedStream& prepared, StreamFrame& frame);
    PdfResult<ObjectPtr> resolve_color_space(const ObjectPtr& value, StreamFrame& frame, std::size_t depth);
    PdfResult<ColorSpaceSelection> record_color_space(const ObjectPtr& value, StreamFrame& frame,
                                                      const std::string& context);
    PdfResult<Unit> record_default_color_space(std::string_view default_name, std::string_view device_name,
                                               StreamFrame& frame);
    PdfResult<Unit> record_group_color_space(const Dictionary& dict, StreamFrame& frame, const std::string& context);
    PdfResult<bool> transparency_group_present(const Dictionary& dict);
    PdfResult<Unit> record_extgstate(ResourceKey key, const ObjectPtr& dictionary);
    PdfResult<const ExtGStateFacts*> extgstate_facts(const ObjectPtr& resolved);
    PdfResult<PropertyFacts> property_facts(const ObjectPtr& resolved, bool cacheable);
    [[gnu::noinline]] PdfResult<std::string> record_text_showing(const ContentOperation& op, StreamFrame& f,
                                                                 const GraphicsState& gs);
    PdfResult<Unit> record_font_use(const SelectedFont& font, std::int64_t mode, const std::string& bytes);
    void record_form_mcid();
    PdfResult<Unit> record_untagged_content(const StreamFrame& f, std::string_view what);
    PdfResult<Unit> record_artifact_if_nested(bool is_artifact, const StreamFrame& f);
    PdfResult<Unit> record_tagged_content_if_nested_in_artifact(bool is_tagged, const StreamFrame& f);
    PdfResult<Unit> marked_content_operator(const ContentOperation& op, StreamFrame& f);
    PdfResult<Unit> paint(bool fill, bool stroke, const StreamFrame& f, const GraphicsState& gs);
};

}  // namespace vantle::content::detail
