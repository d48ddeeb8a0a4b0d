// XObjects (forms, images, their masks and alternates), tiling and shading patterns, and the
// glyph procedures of Type 3 fonts.
#include <algorithm>

#include "vantle/content/executor_state.hpp"

namespace vantle::content::detail {

PdfResult<Unit> ContentExecutor::execute_xobject(const ObjectPtr& value, XObjectUseKind kind,
                                                 const ResourceContext& rc, StreamFrame* caller,
                                                 const GraphicsState& gs, const std::string& context,
                                                 std::size_t depth) {
    // Checked before any recording, so an over-deep chain fails without counting this use.
    if (depth > max_depth()) return depth_error();
    // An empty result means there is nothing to walk: unresolvable values, images, shadings, form
    // dictionaries without a stream, and forms already on the active path all stop here after
    // their uses are recorded.
    VANTLE_TRY(std::optional<ResourceContext> form_rc, record_xobject(value, kind, rc, caller, gs, context, depth));
    if (!form_rc) return Unit{};
    // Only indirect forms go on the active set and form stack; a direct form has no identity to
    // detect recursion with.
    const std::optional<PdfObjectId> ref = value->as_reference();
    if (ref) {
        active_.insert(*ref);
        form_stack_.push_back(*ref);
    }
    // The form's content runs one level deeper than the XObject use itself.
    auto result = run_form(value, *form_rc, gs, context, depth + 1);
    if (ref) {
        form_stack_.pop_back();
        // Keeps the marked position from pointing past the end of the stack that was just
        // shortened.
        form_stack_marked_ = std::min(form_stack_marked_, form_stack_.size());
        // Removed after the walk so the same form can be drawn again later by a sibling, just not
        // from inside itself.
        active_.erase(*ref);
    }
    return result;
}

PdfResult<Unit> ContentExecutor::run_form(const ObjectPtr& value, const ResourceContext& rc, const GraphicsState& gs,
                                          const std::string& context, std::size_t depth) {
    // A form drawn again under the same key (the same stream, state, resources, context, page,
    // marked content and enclosing streams) would make the same records: they are counted again
    // instead of walked again.
    GraphicsState form_gs = gs;
    std::vector<GraphicsState> form_stack_states;
    // The key names the streams around the form; past a few of them a form is walked without a
    // key, so a deep chain of forms costs neither keys that grow with its depth nor counts
    // passed up through every level (its records go to the nearest keyed walk around it).
    if (active_.size() > kReuseNesting) return execute_contents(value, rc, form_gs, form_stack_states, context, depth);
    // The 'F' tag keeps form keys apart from pattern and glyph keys built from the same inputs.
    WalkKey key = walk_key('F', value.get(), value->as_reference(), rc, gs);
    key.context = context;
    // The active set is part of the key, so the same form reached through a different chain of
    // enclosing streams is walked afresh.
    key.active.assign(active_.begin(), active_.end());
    if (auto found = find_reusable(key)) {
        // The stored count of form invocations the earlier walk made; reusing it must charge them
        // again.
        const std::uint64_t nested = reusable_[*found].recording.form_invocations;
        // The remaining budget is computed without overflow: with a limit of 100, 95 used and 10
        // nested, 10 exceeds the remaining 5 and the limit error is returned.
        if (nested > limits_.max_form_invocations - std::min(form_invocations_, limits_.max_form_invocations))
            return PdfError::form_invocation_limit(limits_.max_form_invocations);
        form_invocations_ += nested;
        // Passed to the enclosing recording too, so a later reuse of that outer walk charges these
        // invocations as well.
        if (!recordings_.empty()) recordings_.back().form_invocations += nested;
        reuse(*found);
        return Unit{};
    }
    // Opens the recording that collects this walk's records; every path below must close it with
    // discard or finish.
    recordings_.emplace_back();
    recordings_.back().replays_records = true;
    // Marked-content depth before the walk and a watch on how low it goes while the form runs.
    const std::size_t marked_before = marked_->size();
    const std::size_t watch = marked_->start_watch();
    auto result = execute_contents(value, rc, form_gs, form_stack_states, context, depth);
    const std::size_t lowest = marked_->end_watch(watch);
    if (!result.ok()) {
        // A failed walk leaves nothing reusable and keeps the recording stack balanced.
        discard_recording();
        return result;
    }
    // A form that leaves marked content open or closes its caller's changes what follows it:
    // such a walk is not repeated by counting.
    if (lowest < marked_before || marked_->size() != marked_before) recordings_.back().reusable = false;
    // Stores the recording under the key, whether or not it may be reused.
    finish_recording(key);
    return Unit{};
}

PdfResult<std::optional<ResourceContext>> ContentExecutor::record_xobject(const ObjectPtr& value, XObjectUseKind kind,
                                                                         const ResourceContext& rc,
                                                                         StreamFrame* caller, const GraphicsState& gs,
                                                                         const std::string& context,
                                                                         std::size_t depth) {
    // Returned whenever the caller should not walk the object as a form.
    const std::optional<ResourceContext> no_run;
    const std::optional<PdfObjectId> ref = value->as_reference();
    // Indirect objects are keyed by reference; direct ones by the context string where they
    // appear, so two direct uses in the same context share one entry.
    ResourceKey key = ref ? ResourceKey::indirect(*ref) : ResourceKey::direct(context);
    VANTLE_TRY(ObjectPtr resolved, resolve_ptr(value));
    if (!resolved) return no_run;
    {
        // The first use fixes the stored key and object; later uses only add counts and flags.
        auto [it, inserted] = s_.xobjects.try_emplace(key);
        XObjectUse& use = it->second;
        if (inserted) {
            use.key = key;
            use.object = resolved;
        }
        use.occurrences = saturating_add(use.occurrences, 1);
        // Flags accumulate, so an object used both painted and as a soft mask keeps both.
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
    // An appearance is treated as a form whatever its Subtype says.
    const bool is_form = kind == XObjectUseKind::Appearance || (subtype && *subtype == "Form");
    const bool is_image = !is_form && subtype && *subtype == "Image";

    // Recorders need a stream frame; the caller's when there is one (its inherited-name tracking
    // applies), else one for this object.
    StreamFrame own_frame{context, ref, rc, {}};
    StreamFrame& f = caller ? *caller : own_frame;

    if (is_image) {
        // Images are recorded, including their masks and alternates, but never walked as content.
        VANTLE_CHECK(execute_image(*dict, kind, rc, caller, f, gs, context, depth));
        return no_run;
    }
    if (!is_form) return no_run;

    const bool is_stream = resolved->is_stream();
    const bool on_active = ref && active_.count(*ref) != 0;
    // Each form stream drawn counts toward the invocation limit unless it is already being drawn,
    // which is the self-drawing case stopped below.
    if (is_stream && (!ref || !on_active)) {
        // Checked before incrementing, so the count never passes the limit.
        if (form_invocations_ >= limits_.max_form_invocations)
            return PdfError::form_invocation_limit(limits_.max_form_invocations);
        ++form_invocations_;
        // Counted in the innermost open recording so a reuse of that walk can charge it again.
        if (!recordings_.empty()) ++recordings_.back().form_invocations;
    }
    if (ref) {
        // Reference counts are kept per indirect form, self-draws included.
        auto& use = s_.form_xobjects[*ref];
        use.references = saturating_add(use.references, 1);
        note_form_reference(*ref);
    }
    VANTLE_TRY(bool transparency, transparency_group_present(*dict));
    if (transparency) s_.pages_with_transparency.insert(current_page_);
    if (!is_stream) {
        // With no stream there are no resources of its own, so the group's color space is checked
        // against the caller's resources.
        StreamFrame group_frame{context, ref, rc, {}};
        VANTLE_CHECK(record_group_color_space(*dict, group_frame, context + "/Group"));
        return no_run;
    }
    if (on_active) return no_run;  // a form drawing itself: counted, not run again

    VANTLE_TRY(ObjectPtr own_resources, resolved_entry(*dict, "Resources"));
    ResourceContext form_rc;
    // Only the form's own Resources are searched; an enclosing form's resources are not inherited,
    // while the page resources and the flags are.
    form_rc.resources = own_resources ? own_resources->as_dictionary() : nullptr;
    form_rc.page_resources = rc.page_resources;
    form_rc.page_resources_without_color_space = rc.page_resources_without_color_space;
    form_rc.inspect_pdfua_content = rc.inspect_pdfua_content;
    form_rc.uncolored_type3_glyph = rc.uncolored_type3_glyph;
    {
        // The group's color space is resolved against the form's own resources.
        StreamFrame group_frame{context, ref, form_rc, {}};
        VANTLE_CHECK(record_group_color_space(*dict, group_frame, context + "/Group"));
    }
    return std::optional<ResourceContext>(form_rc);
}

PdfResult<Unit> ContentExecutor::execute_image(const Dictionary& image_dict, XObjectUseKind kind, const ResourceContext& rc,
                                               StreamFrame* caller, StreamFrame& f, const GraphicsState& gs,
                                               const std::string& context, std::size_t depth) {
    const Dictionary* dict = &image_dict;
    // Only a painted image counts as untagged content; masks, alternates and appearances do not.
    if (f.rc.inspect_pdfua_content && kind == XObjectUseKind::Painted)
        VANTLE_CHECK(record_untagged_content(f, "image XObject"));
    VANTLE_TRY(ObjectPtr smask, resolved_entry(*dict, "SMask"));
    if (smask && !smask->is_null()) s_.pages_with_transparency.insert(current_page_);
    // Image masks carry no color space of their own, so only ordinary painted or alternate images
    // record one.
    if (kind == XObjectUseKind::Painted || kind == XObjectUseKind::Alternate) {
        VANTLE_TRY(std::optional<bool> image_mask, pdf::resolved_bool(doc_, *dict, "ImageMask", max_depth()));
        if (!(image_mask && *image_mask)) {
            if (const ObjectPtr* cs = find(*dict, "ColorSpace")) VANTLE_CHECK(record_color_space(*cs, f, context));
        }
    }
    if (const ObjectPtr* mask = find(*dict, "Mask")) {
        VANTLE_TRY(ObjectPtr mask_resolved, resolve_ptr(*mask));
        const std::string mask_context = context + "/Mask";
        // An array mask is a color-key range, not a stream; it is recorded as an explicit-mask use
        // under its context without being executed.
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
            // A stream mask goes through the full XObject path one level deeper, with "/Mask"
            // added to the context.
            VANTLE_CHECK(execute_xobject(*mask, XObjectUseKind::ExplicitMask, rc, caller, gs, mask_context, depth + 1));
        }
    }
    if (const ObjectPtr* soft = find(*dict, "SMask"))
        VANTLE_CHECK(execute_xobject(*soft, XObjectUseKind::SoftMask, rc, caller, gs, context + "/SMask", depth + 1));
    VANTLE_TRY(ObjectPtr alternates, resolved_entry(*dict, "Alternates"));
    // A missing or non-array Alternates entry is skipped silently.
    if (const pdf::Array* list = alternates ? alternates->as_array() : nullptr) {
        for (std::size_t i = 0; i < list->size(); ++i) {
            VANTLE_TRY(ObjectPtr alt, resolve_ptr((*list)[i]));
            const Dictionary* ad = alt ? alt->as_dictionary() : nullptr;
            // Entries that are not dictionaries, or lack an Image entry, are ignored; the index in
            // the context keeps each alternate's direct key distinct.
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
    VANTLE_TRY(std::unique_ptr<ReusableRun> run, prepare_pattern(value, caller, gs, context));
    // A null run means nothing is left to walk: a shading pattern, an unusable value, a pattern
    // already active, or one already reused.
    if (!run) return Unit{};
    return run_reusable(value, *run, gs, context, depth + 1, false);
}

PdfResult<std::unique_ptr<ReusableRun>> ContentExecutor::prepare_pattern(const ObjectPtr& value, StreamFrame& caller,
                                                                     const GraphicsState& gs,
                                                                     const std::string& context) {
    std::unique_ptr<ReusableRun> none;
    const std::optional<PdfObjectId> ref = value->as_reference();
    // A pattern drawn from inside itself is skipped rather than recursed into.
    if (ref && active_.count(*ref) != 0) return none;
    VANTLE_TRY(ObjectPtr resolved, resolve_ptr(value));
    const Dictionary* dict = resolved ? resolved->dictionary_of() : nullptr;
    if (dict == nullptr) return none;
    VANTLE_TRY(std::optional<std::int64_t> type, pdf::resolved_integer(doc_, *dict, "PatternType", max_depth()));
    auto run = std::make_unique<ReusableRun>();
    run->ref = ref;
    ResourceContext& rc = run->rc;
    rc.page_resources = caller.rc.page_resources;
    // Set for every pattern whatever the caller's flag, unlike glyph procedures, which copy it.
    rc.page_resources_without_color_space = true;
    rc.uncolored_type3_glyph = caller.rc.uncolored_type3_glyph;
    // For a shading pattern only the shading's color space is recorded; there is no content to
    // walk.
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
    // Anything other than a tiling pattern with a stream stops here.
    if (!(type && *type == 1) || !resolved->is_stream()) return none;
    VANTLE_TRY(ObjectPtr own_resources, resolved_entry(*dict, "Resources"));
    rc.resources = own_resources ? own_resources->as_dictionary() : nullptr;

    // A tiling pattern already walked under the same key is not walked again.
    run->key = walk_key('P', resolved.get(), ref, rc, gs);
    if (auto found = find_reusable(run->key)) {
        // Reuse replays the earlier records, and returning no run tells the caller not to walk
        // again.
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
    // Each byte is one character code looked up through the font's simple encoding.
    for (char c : bytes) {
        const auto name = t3->encoding->glyph_name(static_cast<std::uint8_t>(c));
        // Codes with no glyph name, and names missing from CharProcs, draw nothing and are
        // skipped.
        if (!name) continue;
        const ObjectPtr* proc = find(*t3->procs, *name);
        if (proc == nullptr) continue;
        // The depth check is made only for glyphs that have a procedure.
        if (depth + 1 > max_depth()) return depth_error();
        VANTLE_TRY(std::unique_ptr<ReusableRun> run, prepare_glyph(*t3, *proc, caller, gs));
        if (!run) continue;
        // The context names the glyph, e.g. "/CharProc /a" after the caller's context.
        VANTLE_CHECK(run_reusable(*proc, *run, gs, caller.context + "/CharProc /" + utf8_lossy(*name), depth + 1, true));
    }
    return Unit{};
}

PdfResult<std::optional<Type3Font>> ContentExecutor::prepare_type3_font(const SelectedFont& font) {
    // The font value is held by the resources it came from, so its address names it for the run.
    if (auto it = type3_fonts_.find(font.object.get()); it != type3_fonts_.end()) return it->second;
    VANTLE_TRY(std::optional<Type3Font> t3, read_type3_font(font));
    type3_fonts_.emplace(font.object.get(), t3);
    return t3;
}

PdfResult<std::optional<Type3Font>> ContentExecutor::read_type3_font(const SelectedFont& font) {
    const std::optional<Type3Font> none;
    VANTLE_TRY(ObjectPtr resolved, resolve_ptr(font.object));
    const Dictionary* fd = resolved ? resolved->as_dictionary() : nullptr;
    if (fd == nullptr) return none;
    VANTLE_TRY(std::optional<std::string> subtype, pdf::resolved_name(doc_, *fd, "Subtype", max_depth()));
    // Only fonts whose Subtype is Type3 have glyph procedures to run.
    if (!subtype || *subtype != "Type3") return none;
    Type3Font t3;
    VANTLE_TRY(t3.procs, resolved_dictionary_entry(*fd, "CharProcs"));
    if (t3.procs == nullptr) return none;
    // Encodings are cached per resolved font dictionary and shared by every Type3Font read from
    // it.
    auto enc_it = encodings_.find(resolved.get());
    if (enc_it == encodings_.end()) {
        VANTLE_TRY(encodings::SimpleFontEncoding enc, encodings::simple_font_encoding(doc_, *fd, max_depth()));
        enc_it = encodings_.emplace(resolved.get(), std::move(enc)).first;
    }
    // Points into the encoding cache, so that entry must outlive the Type3Font holding it.
    t3.encoding = &enc_it->second;
    VANTLE_TRY(ObjectPtr font_resources, resolved_entry(*fd, "Resources"));
    t3.resources = font_resources ? font_resources->as_dictionary() : nullptr;
    return std::optional<Type3Font>(t3);
}

PdfResult<std::unique_ptr<ReusableRun>> ContentExecutor::prepare_glyph(const Type3Font& t3, const ObjectPtr& proc,
                                                                   StreamFrame& caller, const GraphicsState& gs) {
    std::unique_ptr<ReusableRun> none;
    const std::optional<PdfObjectId> ref = proc->as_reference();
    // A glyph procedure that is already running is not entered again.
    if (ref && active_.count(*ref) != 0) return none;
    VANTLE_TRY(ObjectPtr stream_obj, resolve_ptr(proc));
    const pdf::Stream* stream = stream_obj ? stream_obj->as_stream() : nullptr;
    if (stream == nullptr) return none;
    auto run = std::make_unique<ReusableRun>();
    run->ref = ref;
    ResourceContext& rc = run->rc;
    rc.resources = t3.resources;
    VANTLE_TRY(ObjectPtr own_resources, resolved_entry(stream->dict, "Resources"));
    // A glyph's own Resources dictionary replaces the font's; otherwise the font's resources are
    // used.
    if (own_resources && own_resources->as_dictionary()) rc.resources = own_resources->as_dictionary();
    rc.page_resources = caller.rc.page_resources;
    rc.page_resources_without_color_space = caller.rc.page_resources_without_color_space;
    rc.uncolored_type3_glyph = caller.rc.uncolored_type3_glyph;

    // A glyph procedure already run under the same key is not run again.
    run->key = walk_key('G', stream_obj.get(), ref ? ref : stream->id, rc, gs);
    if (auto found = find_reusable(run->key)) {
        reuse(*found);
        return none;
    }
    return run;
}

}  // namespace vantle::content::detail
