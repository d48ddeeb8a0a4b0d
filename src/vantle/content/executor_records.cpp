// The records of the walk: colour spaces, graphics-state dictionaries, fonts and shown text,
// marked content and the tagging and language findings.
#include <charconv>

#include "vantle/content/executor_state.hpp"
#include "vantle/language/language.hpp"

namespace vantle::content::detail {

// Each new entry starts as a copy of the one below it, so its counters are cumulative. The top
// entry alone tells whether any enclosing level has ActualText, Lang, Artifact, tagged content or
// tagged language. The innermost MCID is inherited from the outer levels unless this level has its
// own.
void MarkedContentStack::push(const MarkedContent& mc, bool mcid_has_language) {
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

PdfResult<Unit> ContentExecutor::hold(std::size_t bytes) {
    // held_bytes_ is the running total of memory held by records. It saturates instead of
    // wrapping, and going past content_record_budget ends the walk with a work-budget error.
    held_bytes_ = saturating_add(held_bytes_, bytes);
    const std::uint64_t budget = content_record_budget(limits_);
    if (held_bytes_ > budget) return PdfError::work_budget_limit("bytes of content records held", budget);
    return Unit{};
}

namespace {

// The key is the description, a NUL, and then "number generation" when an object is attached. The
// NUL keeps the description apart from the id.
std::string finding_key(std::string_view description, std::optional<PdfObjectId> id) {
    std::string key(description);
    key.push_back('\0');
    if (id) key += std::to_string(id->object_number) + " " + std::to_string(id->generation);
    return key;
}

}  // namespace

// Deduplicates in two layers. The frame's seen map, kept per list and keyed by suffix, skips
// rebuilding the description when this frame has already met the same suffix. finding_index_, kept
// for the whole run and keyed by full description and object, merges equal findings from different
// frames. A hit in either layer only raises repeats, and every call is noted for the current
// recording.
PdfResult<Unit> ContentExecutor::add_finding(RuleFailures& list, const StreamFrame& f, std::string_view suffix,
                                             bool with_object) {
    auto& seen = f.findings[&list];
    if (auto local = seen.find(suffix); local != seen.end()) {
        RuleFailure& held = list[local->second];
        held.repeats = saturating_add(held.repeats, 1);
        note_record(&Recording::findings, std::pair<RuleFailures*, std::size_t>(&list, local->second));
        return Unit{};
    }
    // With with_object false, no id is attached, so the same description met in different objects
    // merges into one finding.
    const std::optional<PdfObjectId> id = with_object ? f.object_id : std::nullopt;
    std::string description = f.context;
    description += suffix;
    auto& index = finding_index_[&list];
    std::string key = finding_key(description, id);
    auto [it, inserted] = index.try_emplace(key, list.size());
    if (inserted) {
        // Twice the key is charged: once for the key held in the index, and once for the
        // description held in the list, which the key contains.
        VANTLE_CHECK(hold(2 * key.size()));
        list.emplace_back(std::move(description), id);
    } else {
        RuleFailure& held = list[it->second];
        held.repeats = saturating_add(held.repeats, 1);
    }
    // The suffix is remembered for this frame whether the finding is new or merged, so the next
    // identical suffix takes the fast path above.
    seen.emplace(std::string(suffix), it->second);
    note_record(&Recording::findings, std::pair<RuleFailures*, std::size_t>(&list, it->second));
    return Unit{};
}

// Moves the findings the operand checks left in scratch_ into the summary under this frame. It
// must be given the frame that produced them, because each suffix is cut at this frame's context
// length.
PdfResult<Unit> ContentExecutor::drain_scratch(const StreamFrame& f) {
    // The lists the operand checks append to; each description starts with the frame's context.
    constexpr RuleFailures ContentExecutionSummary::*kLists[] = {
        &ContentExecutionSummary::out_of_range_integers,  &ContentExecutionSummary::out_of_range_reals,
        &ContentExecutionSummary::out_of_range_reals_pdfa_2, &ContentExecutionSummary::underflow_reals_pdfa_2,
        &ContentExecutionSummary::overlong_names,         &ContentExecutionSummary::overlong_strings,
        &ContentExecutionSummary::overlong_strings_pdfa_2,
    };
    for (auto list : kLists) {
        RuleFailures& from = scratch_.*list;
        for (RuleFailure& finding : from) {
            const std::string_view text(finding.description);
            // std::min guards against a description shorter than the context; in that case the
            // suffix is empty.
            const std::string_view suffix = text.substr(std::min(text.size(), f.context.size()));
            if (list == &ContentExecutionSummary::underflow_reals_pdfa_2) {
                // Its row counts entries, not repeats: every occurrence is held.
                VANTLE_CHECK(hold(f.context.size() + suffix.size()));
                note_unrepeatable();
                s_.underflow_reals_pdfa_2.emplace_back(f.context + std::string(suffix), finding.object_id);
                continue;
            }
            // Each counted repeat is replayed through add_finding, so the merged counts match what
            // recording every occurrence directly would give.
            for (std::uint64_t i = 0; i < finding.repeats; ++i)
                VANTLE_CHECK(add_finding(s_.*list, f, suffix, finding.object_id.has_value()));
        }
        // Each list is cleared after it is moved, so the next frame's checks start from empty
        // lists.
        from.clear();
    }
    return Unit{};
}

PdfResult<Unit> ContentExecutor::record_extgstate(ResourceKey key, const ObjectPtr& dictionary) {
    // Uses are keyed by resource key and dictionary address together. One dictionary reached under
    // two keys gives two entries.
    auto [it, inserted] = extgstate_index_.try_emplace({key, dictionary.get()}, s_.extgstates.size());
    // Noted before the branch, so both new and repeated uses are logged for the current recording.
    note_record(&Recording::extgstates, it->second);
    if (!inserted) {
        ExtGStateUse& use = s_.extgstates[it->second];
        use.occurrences = saturating_add(use.occurrences, 1);
        return Unit{};
    }
    // Only a direct key holds a string, and it is charged twice: once for the index and once for
    // the entry. Indirect keys are charged nothing.
    if (!key.is_indirect()) VANTLE_CHECK(hold(2 * std::get<std::string>(key.key).size()));
    s_.extgstates.push_back(ExtGStateUse{std::move(key), dictionary});
    return Unit{};
}

PdfResult<Unit> ContentExecutor::record_inline_images(const PreparedStream& prepared, StreamFrame& frame) {
    if (prepared.images.empty()) return Unit{};
    const std::string image_context = frame.context + "/inline image";
    // For each inline image, its colour space is recorded, except inside an uncolored glyph. For
    // LZW, an invalid PDF/A-2 filter and Interpolate, only the first image's context is kept;
    // later images do not overwrite it.
    for (const InlineImage& image : prepared.images) {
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

PdfResult<std::string> ContentExecutor::record_text_showing(const ContentOperation& op, StreamFrame& f,
                                                            const GraphicsState& gs) {
    // Text shown with no nonstroking colour space selected marks default gray as used, even when
    // the operation shows no bytes.
    if (!gs.nonstroking_color_space_selected) s_.uses_default_gray = true;
    std::string bytes = shown_text_bytes(op.operands);
    // An empty result tells op_show_text to skip the glyph procedures.
    if (bytes.empty()) return bytes;
    if (f.rc.inspect_pdfua_content) {
        note_marked_read();
        // Tagged language from the structure counts only when the page's object id is known.
        const bool tagged_language = current_page_object_id_.has_value() && marked_->any_tagged_language();
        if (!marked_->any_lang() && !tagged_language)
            VANTLE_CHECK(add_finding(s_.text_language_failures, f, " text has no local, inherited, or catalog /Lang", true));
        VANTLE_CHECK(record_untagged_content(f, "text"));
    }
    // Font use is recorded only while a font is selected.
    if (gs.font) VANTLE_CHECK(record_font_use(*gs.font, gs.rendering_mode, bytes));
    return bytes;
}

PdfResult<Unit> ContentExecutor::paint(bool fill, bool stroke, const StreamFrame& f, const GraphicsState& gs) {
    // Painting either side without a selected colour space for that side marks default gray as
    // used.
    if (fill && !gs.nonstroking_color_space_selected) s_.uses_default_gray = true;
    else if (stroke && !gs.stroking_color_space_selected) s_.uses_default_gray = true;
    // A finding needs a nonzero overprint mode and a painted side that uses ICC CMYK with
    // overprint enabled on that side. Example: f with op true, OPM 1 and an ICCBased space with N
    // 4 gives a finding; the same with OPM 0 gives none.
    if (gs.overprint_mode != 0 && ((stroke && gs.stroking_icc_cmyk && gs.stroking_overprint) ||
                                   (fill && gs.nonstroking_icc_cmyk && gs.nonstroking_overprint))) {
        VANTLE_CHECK(add_finding(s_.icc_cmyk_overprint, f,
                                 " paints ICCBased CMYK with overprint mode " + std::to_string(gs.overprint_mode) +
                                     " and enabled overprinting",
                                 false));
    }
    if (f.rc.inspect_pdfua_content) return record_untagged_content(f, "path painting");
    return Unit{};
}

// Facts are computed once per resolved dictionary address and cached. The caller must pass a
// dictionary; op_graphics_state checks that first. CA or ca below 1, an SMask other than null or
// None, or a BM other than Normal or Compatible means transparency.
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
    // OP, op and OPM are resolved. A value of the wrong type leaves its optional empty, so
    // op_graphics_state keeps the current state for that entry.
    VANTLE_TRY(ObjectPtr op_s, resolved_entry(d, "OP"));
    if (op_s) facts.op_stroking = op_s->as_bool();
    VANTLE_TRY(ObjectPtr op_n, resolved_entry(d, "op"));
    if (op_n) facts.op_nonstroking = op_n->as_bool();
    VANTLE_TRY(ObjectPtr opm, resolved_entry(d, "OPM"));
    if (opm) facts.opm = opm->as_integer();
    // The lookup at the top missed, so this emplace is the one that adds the facts.
    auto [it, inserted] = extgstate_facts_.emplace(resolved.get(), facts);
    (void)inserted;
    return &it->second;
}

// Follows Default spaces and ColorSpace resources to the space a value stands for, and returns the
// value itself when nothing replaces it. depth bounds the recursion through nested names and array
// components.
PdfResult<ObjectPtr> ContentExecutor::resolve_color_space(const ObjectPtr& value, StreamFrame& f, std::size_t depth) {
    if (depth > max_depth()) return depth_error();
    VANTLE_TRY(ObjectPtr resolved, resolve_ptr(value));
    if (!resolved) return value;
    if (const std::string* name = resolved->as_name()) {
        std::string_view device, default_name;
        // The abbreviated names G, RGB and CMYK are treated as the matching device families.
        if (*name == "DeviceGray" || *name == "G") device = "DeviceGray", default_name = "DefaultGray";
        else if (*name == "DeviceRGB" || *name == "RGB") device = "DeviceRGB", default_name = "DefaultRGB";
        else if (*name == "DeviceCMYK" || *name == "CMYK") device = "DeviceCMYK", default_name = "DefaultCMYK";
        if (!device.empty()) {
            VANTLE_TRY(ObjectPtr found, resource(f, "ColorSpace", default_name, false));
            // A Default space in the resources replaces the device space. Without one, an
            // abbreviated name comes back as the full device name. Example: "RGB" with no
            // DefaultRGB gives the name DeviceRGB.
            if (found) return resolve_color_space(found, f, depth + 1);
            if (*name == device) return resolved;
            return pdf::make_name(std::string(device));
        }
        // Any other name is looked up in the ColorSpace resources. A name that is not found,
        // Pattern for instance, is returned unchanged.
        VANTLE_TRY(ObjectPtr found, resource(f, "ColorSpace", *name));
        if (!found) return resolved;
        VANTLE_TRY(ObjectPtr found_resolved, resolve_ptr(found));
        if (found_resolved) {
            // When a named resource is itself a device name, that name is removed from the frame's
            // inherited_names before the device name is followed.
            if (const std::string* inner = found_resolved->as_name()) {
                if (*inner == "DeviceGray" || *inner == "DeviceRGB" || *inner == "DeviceCMYK" || *inner == "G" ||
                    *inner == "RGB" || *inner == "CMYK")
                    f.inherited_names.erase(utf8_lossy(*name));
            }
        }
        return resolve_color_space(found, f, depth + 1);
    }
    // For Separation and DeviceN the alternate space (index 2) is followed, and for Indexed the
    // base space (index 1). Any other family is returned as it is. A new array is built only when
    // the followed component changed.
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

// Resolves the value, notes whether it is Pattern or ICCBased with N 4, and records it once per
// context and resolved space. A null result records nothing and returns a selection with every
// flag false.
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
        std::string key = context;
        key.push_back('\0');
        if (const std::string* name = result->as_name()) {
            key += "N" + *name;
        } else {
            // A space that is not a name is keyed by its object's address. Equal contents in two
            // objects therefore give two entries.
            const Object* identity = result.get();
            key.push_back('P');
            key.append(reinterpret_cast<const char*>(&identity), sizeof identity);
        }
        const std::size_t key_size = key.size();
        auto [it, inserted] = color_space_index_.try_emplace(std::move(key), s_.selected_color_spaces.size());
        // The entry index is returned so record_default_color_space can reuse it.
        sel.entry = it->second;
        note_record(&Recording::color_spaces, it->second);
        if (inserted) {
            // The charge covers the index key and the context string the entry holds.
            VANTLE_CHECK(hold(key_size + context.size()));
            // Held by its entry, so that its address names no other space while the index keys it.
            s_.selected_color_spaces.push_back(SelectedColorSpace{result, context});
        } else {
            SelectedColorSpace& held = s_.selected_color_spaces[it->second];
            held.occurrences = saturating_add(held.occurrences, 1);
        }
    }
    return sel;
}

PdfResult<Unit> ContentExecutor::record_default_color_space(std::string_view default_name,
                                                            std::string_view device_name, StreamFrame& f) {
    // "DefaultGray", "DefaultRGB", "DefaultCMYK": told apart by their eighth letter.
    const std::size_t family = default_name[7] == 'G' ? 0 : default_name[7] == 'R' ? 1 : 2;
    // Each frame remembers, per device family, the entry selected when no Default space was found.
    // Later device colour operators in that frame then only count occurrences.
    std::optional<std::size_t>& known = f.device_color_space_entries[family];
    if (known) {
        // The same lookups would find no Default space again and select the same entry.
        note_record(&Recording::color_spaces, *known);
        SelectedColorSpace& held = s_.selected_color_spaces[*known];
        held.occurrences = saturating_add(held.occurrences, 1);
        return Unit{};
    }
    VANTLE_TRY(ObjectPtr found, resource(f, "ColorSpace", default_name, false));
    const std::string context = f.context + "/" + std::string(default_name);
    // When a Default space exists, known stays empty, so every later operator repeats the lookup
    // and records the Default space again.
    if (found) {
        VANTLE_CHECK(record_color_space(found, f, context));
    } else {
        VANTLE_TRY(ColorSpaceSelection sel, record_color_space(pdf::make_name(std::string(device_name)), f, context));
        known = sel.entry;
    }
    return Unit{};
}

// True only when Group resolves to a dictionary whose S is the name Transparency.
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
    // A transparency group marks current_page_. The group's CS, when present, is recorded under
    // the given context.
    if (s && *s == "Transparency") s_.pages_with_transparency.insert(current_page_);
    if (const ObjectPtr* cs = find(*group, "CS")) VANTLE_CHECK(record_color_space(*cs, f, context));
    return Unit{};
}

// Records a showing against its font: one FontUse per font key, and one FontTextRun per distinct
// bytes, MCID, page and ActualText flag. last_run_ holds each font's latest run, so consecutive
// identical showings skip building the index key.
PdfResult<Unit> ContentExecutor::record_font_use(const SelectedFont& font, std::int64_t mode,
                                                 const std::string& bytes) {
    note_marked_read();
    auto [it, inserted] = font_indices_.try_emplace(font.key, s_.fonts.size());
    if (inserted) {
        // The charge covers the description, plus the key string when the font is direct.
        VANTLE_CHECK(hold(font.description.size() +
                          (font.key.is_indirect() ? 0 : std::get<std::string>(font.key.key).size())));
        FontUse use;
        use.key = font.key;
        use.object = font.object;
        use.description = font.description;
        use.rendering_mode = mode;
        s_.fonts.push_back(std::move(use));
        // run_index_ and last_run_ grow in step with s_.fonts and are indexed by the font's entry.
        run_index_.emplace_back();
        last_run_.push_back(nullptr);
    }
    FontUse& use = s_.fonts[it->second];
    const std::optional<std::int64_t> mcid = marked_->innermost_mcid();
    // The page matters only with a marked-content id (the two name a structure element's
    // content); without one, the same text on every page is one run, so memory does not grow
    // with the page count.
    const std::optional<PdfObjectId> page = mcid ? current_page_object_id_ : std::nullopt;
    const bool actual_text = marked_->any_actual_text();
    std::pair<std::size_t, bool>* found = last_run_[it->second];
    // The cached run is reused only when all four fields match; any difference falls back to the
    // index.
    if (found != nullptr) {
        const FontTextRun& last = use.text_runs[found->first];
        if (last.shown_bytes != bytes || last.marked_content_id != mcid || last.page_object_id != page ||
            last.actual_text_present != actual_text)
            found = nullptr;
    }
    if (found != nullptr) {
        FontTextRun& held = use.text_runs[found->first];
        held.repeats = saturating_add(held.repeats, 1);
        note_record(&Recording::text_runs, std::pair<std::size_t, std::size_t>(it->second, found->first));
    } else {
        // bytes NUL mcid NUL "number generation" flag, built in place.
        std::string key;
        key.reserve(bytes.size() + 48);
        key.append(bytes);
        key.push_back('\0');
        const auto append_decimal = [&key](std::int64_t v) {
            char digits[24];
            const auto end = std::to_chars(digits, digits + sizeof digits, v).ptr;
            key.append(digits, static_cast<std::size_t>(end - digits));
        };
        if (mcid) append_decimal(*mcid);
        key.push_back('\0');
        if (page) {
            append_decimal(page->object_number);
            key.push_back(' ');
            append_decimal(page->generation);
        }
        key.push_back(actual_text ? '1' : '0');
        const std::size_t key_size = key.size();
        // The value pairs the run's index in text_runs with whether its bytes are already in
        // shown_bytes.
        auto [entry, new_run] = run_index_[it->second].try_emplace(std::move(key), use.text_runs.size(), false);
        if (new_run) {
            // The charge covers the index key and the run's own copy of the bytes.
            VANTLE_CHECK(hold(2 * key_size));
            use.text_runs.push_back(FontTextRun{bytes, mcid, page, actual_text});
        } else {
            FontTextRun& held = use.text_runs[entry->second.first];
            held.repeats = saturating_add(held.repeats, 1);
        }
        note_record(&Recording::text_runs, std::pair<std::size_t, std::size_t>(it->second, entry->second.first));
        found = &entry->second;  // unordered_map values keep their address
        last_run_[it->second] = found;
    }
    // Mode 3 showings add nothing to shown_bytes and do not make the run visible. A run's bytes
    // are appended at most once, however often it repeats. Example: "Hi" shown five times in mode
    // 0 adds two bytes. A run first shown in mode 3 still adds its bytes on a later visible
    // showing.
    if (mode != 3 && !found->second) {
        VANTLE_CHECK(hold(bytes.size()));
        use.shown_bytes += bytes;
        use.text_runs[found->first].visible = true;
        found->second = true;
    }
    return Unit{};
}

// Marks the current recording, and every form from form_stack_marked_ to the top of form_stack_,
// as containing an MCID. Moving form_stack_marked_ up to the top means later MCIDs skip the forms
// already marked.
void ContentExecutor::record_form_mcid() {
    if (!recordings_.empty()) recordings_.back().met_mcid = true;
    for (std::size_t i = form_stack_marked_; i < form_stack_.size(); ++i)
        s_.form_xobjects[form_stack_[i]].contains_mcid = true;
    form_stack_marked_ = form_stack_.size();
}

PdfResult<Unit> ContentExecutor::record_untagged_content(const StreamFrame& f, std::string_view what) {
    note_marked_read();
    // Content inside any Artifact or MCID-tagged level needs no finding; anything else gets a
    // finding tied to the stream's object.
    if (marked_->any_artifact() || marked_->any_tagged()) return Unit{};
    return add_finding(s_.untagged_content, f,
                       " contains " + std::string(what) + " that is neither /Artifact nor tagged real content", true);
}

PdfResult<Unit> ContentExecutor::record_artifact_if_nested(bool is_artifact, const StreamFrame& f) {
    note_marked_read();
    // An Artifact opened while any enclosing level is tagged gives a finding.
    if (is_artifact && marked_->any_tagged())
        return add_finding(s_.artifacts_inside_tagged_content, f,
                           " contains /Artifact marked content inside tagged content", true);
    return Unit{};
}

PdfResult<Unit> ContentExecutor::record_tagged_content_if_nested_in_artifact(bool is_tagged, const StreamFrame& f) {
    note_marked_read();
    // Tagged content opened while any enclosing level is an Artifact gives a finding.
    if (is_tagged && marked_->any_artifact())
        return add_finding(s_.tagged_content_inside_artifacts, f,
                           " contains tagged content inside /Artifact marked content", true);
    return Unit{};
}

// Reads what a BDC or DP property list contributes. Dictionaries that come from Properties
// resources are cached by address. lang_fails holds the results of the general, PDF/A-2/3 and
// PDF/UA-1 language-tag checks, in that order.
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
    // Lang and ActualText count as present by key alone, whatever their value. actual_text_string,
    // alt_string and e_string also require a string value.
    p.lang_present = pdf::contains_key(d, "Lang");
    p.actual_text_present = pdf::contains_key(d, "ActualText");
    VANTLE_TRY(ObjectPtr actual, entry("ActualText"));
    p.actual_text_string = actual && actual->is_string();
    VANTLE_TRY(ObjectPtr alt, entry("Alt"));
    p.alt_string = alt && alt->is_string();
    VANTLE_TRY(ObjectPtr e, entry("E"));
    p.e_string = e && e->is_string();
    const language::LanguageTagPredicate predicates[3] = {&language::is_language_tag, &language::is_language_tag_pdfa23,
                                                         &language::is_language_tag_pdfua1};
    for (int i = 0; i < 3; ++i)
        p.lang_fails[i] = language::inspect_dictionary_with(doc_, d, "", std::nullopt, predicates[i], max_depth()).has_value();
    if (cacheable) property_facts_.emplace(resolved.get(), p);
    return p;
}

PdfResult<Unit> ContentExecutor::marked_content_operator(const ContentOperation& op, StreamFrame& f) {
    const std::string& o = op.op;
    // EMC pops, and BMC pushes a level that carries only the Artifact flag.
    if (o == "EMC") {
        marked_->pop();
        return Unit{};
    }
    const ContentOperand* first = op.first();
    const bool is_artifact = first != nullptr && first->name_is("Artifact");
    if (o == "BMC") {
        VANTLE_CHECK(record_artifact_if_nested(is_artifact, f));
        MarkedContent mc;
        mc.is_artifact = is_artifact;
        marked_->push(mc, false);
        return Unit{};
    }
    // BDC and DP: the last operand is the property list.
    std::optional<PropertyFacts> props;
    // The property list is either a Properties resource name, which is cacheable, or an inline
    // dictionary, which is not cacheable; anything else gives no facts.
    if (op.operand_count >= 1) {
        const ContentOperand& last = op.operands.back();
        if (const std::string* name = last.as_name()) {
            VANTLE_TRY(ObjectPtr found, resource(f, "Properties", *name));
            if (found) {
                VANTLE_TRY(ObjectPtr resolved, resolve_ptr(found));
                if (resolved && resolved->is_dictionary()) {
                    VANTLE_TRY(PropertyFacts p, property_facts(resolved, true));
                    props = p;
                }
            }
        } else if (last.is_dictionary()) {
            VANTLE_TRY(PropertyFacts p, property_facts(last.dictionary, false));
            props = p;
        }
    }
    // Artifact nesting is checked for DP as well as BDC, but only BDC pushes a level.
    VANTLE_CHECK(record_artifact_if_nested(is_artifact, f));
    if (o == "BDC") {
        // For a Span, the ActualText, Alt and E strings give findings only when neither its own
        // Lang, an enclosing Lang, nor tagged language with a known page supplies a language.
        // ActualText counts by key presence, while Alt and E need strings.
        if (props && first != nullptr && first->name_is("Span")) {
            note_marked_read();
            const bool language_source = props->lang_present || marked_->any_lang() ||
                                         (current_page_object_id_.has_value() && marked_->any_tagged_language());
            if (!language_source) {
                if (props->actual_text_present)
                    VANTLE_CHECK(add_finding(s_.span_actual_text_language_failures, f,
                        " Span marked content /ActualText has no local, inherited, or catalog /Lang", true));
                if (props->alt_string)
                    VANTLE_CHECK(add_finding(s_.span_alt_text_language_failures, f,
                        " Span marked content /Alt has no local, inherited, or catalog /Lang", true));
                if (props->e_string)
                    VANTLE_CHECK(add_finding(s_.span_expansion_text_language_failures, f,
                        " Span marked content /E has no local, inherited, or catalog /Lang", true));
            }
        }
        MarkedContent mc;
        if (props) {
            mc.mcid = props->mcid;
            mc.actual_text_present = props->actual_text_string;
            mc.lang_present = props->lang_present;
        }
        mc.is_artifact = is_artifact;
        // Only an MCID makes content tagged. The nesting check runs before the push, so it sees
        // only the enclosing levels.
        mc.is_tagged_content = mc.mcid.has_value();
        if (mc.mcid) record_form_mcid();
        VANTLE_CHECK(record_tagged_content_if_nested_in_artifact(mc.is_tagged_content, f));
        // Tagged language requires both a page id and an MCID, looked up together in tagged_.
        const bool has_language = mc.mcid && current_page_object_id_ &&
                                  tagged_.count({*current_page_object_id_, *mc.mcid}) != 0;
        marked_->push(mc, has_language);
    }
    // Lang findings are added for both BDC and DP without an object id, so equal descriptions
    // merge across objects.
    if (props) {
        constexpr std::string_view text = " marked-content property list /Lang is not an RFC 1766 language identifier";
        if (props->lang_fails[0]) VANTLE_CHECK(add_finding(s_.language_failures, f, text, false));
        if (props->lang_fails[1]) VANTLE_CHECK(add_finding(s_.language_failures_pdfa23, f, text, false));
        if (props->lang_fails[2]) VANTLE_CHECK(add_finding(s_.language_failures_pdfua1, f, text, false));
    }
    return Unit{};
}

}  // namespace vantle::content::detail
