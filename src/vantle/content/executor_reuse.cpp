// Reuse of walks already done: a glyph shown a thousand times under the same state is walked
// once, and its occurrence counters are multiplied at the end; a form drawn again under the same
// key also has the records of its walk counted again.
#include "vantle/content/executor_state.hpp"

namespace vantle::content::detail {

// Each hash takes its struct apart with a structured binding that names every field: adding a
// field without adding it here is a compile error (the binding's count no longer matches).
std::size_t hash_value(const GraphicsState& gs) {
    const auto& [font, rendering_mode, overprint_mode, stroking_overprint, nonstroking_overprint, stroking_pattern,
                 nonstroking_pattern, stroking_icc_cmyk, nonstroking_icc_cmyk, stroking_color_space_selected,
                 nonstroking_color_space_selected] = gs;
    // Fields are mixed in declaration order, and each mix depends on the running h, so reordering
    // these lines changes every hash. That is harmless within one run.
    std::size_t h = 0;
    // The presence flag goes in first, so a state with no font starts from a different hash than a
    // state with a font.
    mix(h, font.has_value());
    if (font) {
        const auto& [key, object, description] = *font;
        // Indirect keys hash their object number and generation, and direct keys hash their
        // string, following the alternative the variant holds.
        if (key.is_indirect()) {
            const PdfObjectId id = std::get<PdfObjectId>(key.key);
            mix(h, id.object_number);
            mix(h, id.generation);
        } else {
            mix(h, std::get<std::string>(key.key));
        }
        // The font object is hashed by address, which agrees with the defaulted equality because
        // comparing shared_ptr values compares the pointers.
        mix(h, object.get());
        mix(h, description);
    }
    mix(h, rendering_mode);
    mix(h, overprint_mode);
    for (bool b : {stroking_overprint, nonstroking_overprint, stroking_pattern, nonstroking_pattern, stroking_icc_cmyk,
                   nonstroking_icc_cmyk, stroking_color_space_selected, nonstroking_color_space_selected})
        mix(h, b);
    return h;
}

// The dictionaries are hashed by address, not content, as the defaulted equality compares the
// pointers.
std::size_t hash_value(const ResourceContext& rc) {
    const auto& [resources, page_resources, page_resources_without_color_space, resources_are_inherited,
                 inspect_pdfua_content, uncolored_type3_glyph] = rc;
    std::size_t h = 0;
    mix(h, resources);
    mix(h, page_resources);
    for (bool b : {page_resources_without_color_space, resources_are_inherited, inspect_pdfua_content,
                   uncolored_type3_glyph})
        mix(h, b);
    return h;
}

std::size_t hash_value(const MarkedView& m) {
    const auto& [actual_text, lang, artifact, tagged, tagged_language, innermost_mcid] = m;
    std::size_t h = 0;
    for (bool b : {actual_text, lang, artifact, tagged, tagged_language}) mix(h, b);
    // The flag comes before the value, so a missing MCID and an MCID of some value mix
    // differently.
    mix(h, innermost_mcid.has_value());
    if (innermost_mcid) mix(h, *innermost_mcid);
    return h;
}

// Every field is mixed, and the ids in active go in order. Two keys whose active lists hold the
// same ids in a different order are unequal under vector equality, and they also hash differently.
std::size_t hash_value(const WalkKey& k) {
    const auto& [kind, id, object, resources, state, page, marked, context, active] = k;
    std::size_t h = 0;
    mix(h, kind);
    mix(h, id.has_value());
    if (id) {
        mix(h, id->object_number);
        mix(h, id->generation);
    }
    mix(h, object);
    mix(h, hash_value(resources));
    mix(h, hash_value(state));
    mix(h, page);
    mix(h, marked.has_value());
    if (marked) mix(h, hash_value(*marked));
    mix(h, context);
    for (const PdfObjectId& a : active) {
        mix(h, a.object_number);
        mix(h, a.generation);
    }
    return h;
}

// A stream with an id is identified by that id alone, with object left null, so one indirect
// stream reached through different pointers still shares a key. Context and active stay empty
// here.
WalkKey ContentExecutor::walk_key(char kind, const Object* object, std::optional<PdfObjectId> id,
                                  const ResourceContext& rc, const GraphicsState& gs) const {
    WalkKey key;
    key.kind = kind;
    key.id = id;
    key.object = id ? nullptr : object;
    key.resources = rc;
    key.state = gs;
    key.page = current_page_;
    key.marked = marked_->view();
    return key;
}

// The key without a marked view is tried first, because finish_recording stores walks that never
// read marked content that way. For example, a glyph recorded under artifact content is found
// again under tagged content. Only then is the exact key tried.
std::optional<std::size_t> ContentExecutor::find_reusable(const WalkKey& key) const {
    WalkKey any = key;
    any.marked.reset();
    if (auto it = reuse_index_.find(any); it != reuse_index_.end()) return it->second;
    if (auto it = reuse_index_.find(key); it != reuse_index_.end()) return it->second;
    return std::nullopt;
}

// A fresh Recording is pushed for the note_* calls to fill during the walk. The walk runs on a
// copy of gs and an empty q stack, so the caller's state is never altered.
PdfResult<Unit> ContentExecutor::run_reusable(const ObjectPtr& value, const ReusableRun& run, const GraphicsState& gs,
                                              const std::string& context, std::size_t depth,
                                              bool detect_uncolored_glyph) {
    if (run.ref) active_.insert(*run.ref);
    recordings_.emplace_back();
    GraphicsState copy = gs;
    std::vector<GraphicsState> stack;
    auto result = execute_contents(value, run.rc, copy, stack, context, depth, detect_uncolored_glyph);
    // run.ref is erased before the result is checked, so a failed walk still leaves active_ as it
    // found it.
    if (run.ref) active_.erase(*run.ref);
    if (!result.ok()) return result;
    finish_recording(run.key);
    return Unit{};
}

// The top recording is dropped without being merged into its parent or indexed.
void ContentExecutor::discard_recording() {
    Recording done = std::move(recordings_.back());
    recordings_.pop_back();
    (void)done;
}

namespace {

// A key missing from into starts at zero through operator[], and the sums saturate instead of
// wrapping.
template <class Key>
void add_counts(std::map<Key, std::uint64_t>& into, const std::map<Key, std::uint64_t>& from) {
    for (const auto& [k, n] : from) into[k] = saturating_add(into[k], n);
}

}  // namespace

void ContentExecutor::finish_recording(const WalkKey& key) {
    Recording done = std::move(recordings_.back());
    recordings_.pop_back();
    // Counters always flow into the enclosing recording, so a reuse of the outer walk also
    // multiplies what this walk touched.
    if (!recordings_.empty()) {
        Recording& parent = recordings_.back();
        add_counts(parent.xobject_occurrences, done.xobject_occurrences);
        add_counts(parent.form_references, done.form_references);
        add_counts(parent.reused, done.reused);
        // A pattern or glyph procedure met again adds only its counters, so a walk around it
        // repeats its records only when it is itself a form's.
        if (done.replays_records) {
            add_counts(parent.findings, done.findings);
            add_counts(parent.text_runs, done.text_runs);
            add_counts(parent.color_spaces, done.color_spaces);
            add_counts(parent.extgstates, done.extgstates);
            parent.form_invocations = saturating_add(parent.form_invocations, done.form_invocations);
            // A walk that does not replay its records leaves the parent's reusable flag as it was.
            parent.reusable = parent.reusable && done.reusable;
        }
        // Both flags rise to the parent, so an enclosing walk that contains an MCID, or one that
        // read marked content, is keyed and treated the same way.
        parent.met_mcid = parent.met_mcid || done.met_mcid;
        parent.reads_marked_content = parent.reads_marked_content || done.reads_marked_content;
    }
    // A walk that is not reusable has still been merged above but is never indexed, so meeting it
    // again walks it again.
    if (!done.reusable) return;
    // A walk whose records never looked at the enclosing marked content is reused under any.
    WalkKey stored = key;
    if (!done.reads_marked_content) stored.marked.reset();
    // emplace keeps an earlier entry under an equal key. The index stored is the slot the next
    // push_back fills.
    reuse_index_.emplace(std::move(stored), reusable_.size());
    reusable_.push_back(ReuseEntry{std::move(done), 0});
}

// Only the multiplier grows here; the counts are added in apply_reuses. The enclosing recording
// notes this index, so a reuse of the enclosing walk multiplies it again.
void ContentExecutor::reuse(std::size_t index) {
    ReuseEntry& entry = reusable_[index];
    entry.reuses = saturating_add(entry.reuses, 1);
    if (!recordings_.empty()) {
        auto& n = recordings_.back().reused[index];
        n = saturating_add(n, 1);
    }
    if (entry.recording.met_mcid) record_form_mcid();
    if (entry.recording.reads_marked_content) note_marked_read();
}

// Entries complete after everything they reused, so walking them newest first passes each
// multiplier down before it is read.
void ContentExecutor::apply_reuses() {
    // The i-- > 0 loop does nothing when reusable_ is empty. For example, suppose glyph entry 0
    // was reused twice inside pattern entry 1, and the pattern is reused 3 times. The pattern's
    // reused[0] is 2, so entry 0 gains 2×3 = 6 reuses before its own turn comes.
    for (std::size_t i = reusable_.size(); i-- > 0;) {
        const std::uint64_t m = reusable_[i].reuses;
        if (m == 0) continue;
        const Recording& r = reusable_[i].recording;
        // Only XObjects already in the summary are raised, and an unknown key is skipped. Form
        // references, by contrast, are created on demand.
        for (const auto& [k, n] : r.xobject_occurrences) {
            auto it = s_.xobjects.find(k);
            if (it != s_.xobjects.end())
                it->second.occurrences = saturating_add(it->second.occurrences, saturating_mul(n, m));
        }
        for (const auto& [k, n] : r.form_references) {
            auto& use = s_.form_xobjects[k];
            use.references = saturating_add(use.references, saturating_mul(n, m));
        }
        for (const auto& [k, n] : r.reused)
            reusable_[k].reuses = saturating_add(reusable_[k].reuses, saturating_mul(n, m));
        if (!r.replays_records) continue;
        for (const auto& [k, n] : r.findings) {
            // The key holds the summary's list pointer and the index of the held entry, whose
            // repeats grow by n×m.
            RuleFailure& held = (*k.first)[k.second];
            held.repeats = saturating_add(held.repeats, saturating_mul(n, m));
        }
        for (const auto& [k, n] : r.text_runs) {
            FontTextRun& held = s_.fonts[k.first].text_runs[k.second];
            held.repeats = saturating_add(held.repeats, saturating_mul(n, m));
        }
        for (const auto& [k, n] : r.color_spaces) {
            SelectedColorSpace& held = s_.selected_color_spaces[k];
            held.occurrences = saturating_add(held.occurrences, saturating_mul(n, m));
        }
        for (const auto& [k, n] : r.extgstates) {
            ExtGStateUse& held = s_.extgstates[k];
            held.occurrences = saturating_add(held.occurrences, saturating_mul(n, m));
        }
    }
}

}  // namespace vantle::content::detail
