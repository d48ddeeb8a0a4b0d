// The content walk: pages, appearance entries, content streams and the per-stream operator loop.
#include "vantle/content/executor.hpp"

#include <algorithm>
#include <limits>
#include <string>
#include <string_view>

#include "vantle/content/executor_state.hpp"
#include "vantle/content/inline_image_limits.hpp"
#include "vantle/content/syntax_limits.hpp"
#include "vantle/core/failure.hpp"

namespace vantle::content {
namespace detail {

// Clamps at the uint64 maximum instead of wrapping, so totals and budgets can only grow. For
// example, max-1 plus 5 gives max.
std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
    return a > std::numeric_limits<std::uint64_t>::max() - b ? std::numeric_limits<std::uint64_t>::max() : a + b;
}
std::uint64_t saturating_mul(std::uint64_t a, std::uint64_t b) {
    // A zero factor returns early, which also keeps the division by b below from dividing by zero.
    if (a == 0 || b == 0) return 0;
    return a > std::numeric_limits<std::uint64_t>::max() / b ? std::numeric_limits<std::uint64_t>::max() : a * b;
}

ContentExecutor::ContentExecutor(const pdf::Document& document, const SafetyLimits& limits,
                                 const TaggedTextLanguage& tagged, ContentCache& cache,
                                 const std::atomic<bool>* cancel)
    : doc_(&document), limits_(limits), tagged_(tagged), cache_(cache), cancel_(cancel) {}

PdfResult<Unit> ContentExecutor::check_cancel() const {
    // A relaxed load is enough: only the flag itself is read, once per page and once per stream
    // run.
    if (cancel_ != nullptr && cancel_->load(std::memory_order_relaxed)) return walk_cancelled();
    return Unit{};
}

const ObjectPtr* ContentExecutor::find(const Dictionary& d, std::string_view key) {
    // Small dictionaries are scanned in order. Above 32 entries, an index is built on first lookup
    // and kept in dict_index_ under the dictionary's address. try_emplace keeps the first of any
    // duplicate keys, so it finds the same entry as the linear scan.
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

PdfResult<ObjectPtr> ContentExecutor::resource_once(const Dictionary* resources, std::string_view category,
                                                    std::string_view name) {
    // A missing resource dictionary or a missing category gives a null object, not an error.
    if (resources == nullptr) return ObjectPtr();
    VANTLE_TRY(const Dictionary* cat, resolved_dictionary_entry(*resources, category));
    if (cat == nullptr) return ObjectPtr();
    const ObjectPtr* v = find(*cat, name);
    return v ? *v : ObjectPtr();
}

PdfResult<ObjectPtr> ContentExecutor::resource(StreamFrame& f, std::string_view category, std::string_view name,
                                               bool track) {
    // The stream's own resources are searched first and the page's second; track records the names
    // that were served from the page.
    VANTLE_TRY(ObjectPtr own, resource_once(f.rc.resources, category, name));
    if (own) {
        // When the stream's resources were themselves taken from an ancestor of the page, a hit
        // here still counts as inherited.
        if (track && f.rc.resources_are_inherited) f.inherited_names.insert(utf8_lossy(name));
        return own;
    }
    // There are no separate page resources, or they are the dictionary already searched, so there
    // is nothing more to try.
    if (f.rc.page_resources == nullptr || f.rc.page_resources == f.rc.resources) return ObjectPtr();
    // When the frame says the page resources are not to be used for colour spaces, a ColorSpace
    // lookup stops without trying them.
    if (f.rc.page_resources_without_color_space && category == "ColorSpace") return ObjectPtr();
    VANTLE_TRY(ObjectPtr page, resource_once(f.rc.page_resources, category, name));
    if (page && track) f.inherited_names.insert(utf8_lossy(name));
    return page;
}

PdfResult<ContentExecutionSummary> ContentExecutor::run(const std::vector<pdf::PageEntry>& pages) {
    // Pages are numbered from 1 in the order given, and that number names them in every finding
    // context.
    std::uint32_t number = 0;
    for (const pdf::PageEntry& entry : pages) {
        VANTLE_CHECK(check_cancel());
        ++number;
        const Dictionary* page = pdf::page_dictionary(*doc_, entry, max_depth());
        // A page that is not a dictionary ends the whole run with an error instead of being
        // skipped.
        if (page == nullptr) return PdfError::unexpected_object("page is not a dictionary");
        current_page_ = number;
        current_page_object_id_ = entry.id();
        VANTLE_TRY(const Dictionary* page_resources, inherited_page_resources(*page));
        if (pdf::contains_key(*page, "AA")) s_.has_page_or_annotation_actions = true;

        // Each page starts with a fresh graphics state, state stack and marked-content stack.
        // marked_ points at this local stack and is reset to null once the page is done.
        GraphicsState gs;
        std::vector<GraphicsState> stack;
        MarkedContentStack marked;
        marked_ = &marked;
        active_.clear();
        const std::string page_context = "page " + std::to_string(number);

        ResourceContext rc;
        rc.resources = page_resources;
        rc.page_resources = page_resources;
        // The page's resources count as inherited when the page has no /Resources of its own and
        // they came from an ancestor.
        rc.resources_are_inherited = !page->has("Resources");
        rc.inspect_pdfua_content = true;
        {
            // The group frame lives in its own block, so it ends before the page content is run.
            StreamFrame group_frame{page_context, std::nullopt, rc, {}};
            VANTLE_CHECK(record_group_color_space(*page, group_frame, page_context + "/Group"));
        }
        if (const ObjectPtr* contents = find(*page, "Contents")) {
            VANTLE_CHECK(execute_contents(*contents, rc, gs, stack, page_context, 0));
            // The page's own streams are released only after they have run; appearance streams
            // below may decode the same objects again.
            release_page_contents(*contents);
        }

        VANTLE_TRY(ObjectPtr annots, resolved_entry(*page, "Annots"));
        if (const pdf::Array* list = annots ? annots->as_array() : nullptr) {
            if (!list->empty()) s_.has_annotations = true;
            // The annotation's index in /Annots goes into its context, so findings can be traced
            // to one annotation.
            for (std::size_t i = 0; i < list->size(); ++i) {
                VANTLE_TRY(ObjectPtr annot, resolve_ptr((*list)[i]));
                const Dictionary* a = annot ? annot->as_dictionary() : nullptr;
                if (a == nullptr) continue;
                VANTLE_TRY(std::optional<std::string> subtype, pdf::resolved_name(doc_, *a, "Subtype", max_depth()));
                if (subtype && *subtype == "Widget") s_.has_widget_annotations = true;
                if (pdf::contains_key(*a, "A") || pdf::contains_key(*a, "AA")) s_.has_page_or_annotation_actions = true;
                VANTLE_TRY(const Dictionary* ap, resolved_dictionary_entry(*a, "AP"));
                if (ap == nullptr) continue;
                // Each of the normal, rollover and down appearance entries is run with the page
                // resources as fallback.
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

// Climbs /Parent links until some node has /Resources. The visited set catches reference cycles
// and the step count caps depth.
PdfResult<const Dictionary*> ContentExecutor::inherited_page_resources(const Dictionary& page) {
    const Dictionary* node = &page;
    std::set<PdfObjectId> visited;
    for (std::size_t steps = 0;; ++steps) {
        if (node->has("Resources")) {
            VANTLE_TRY(ObjectPtr res, resolved_entry(*node, "Resources"));
            // The first /Resources found decides: if it does not resolve to a dictionary, the
            // result is null and nothing higher is tried.
            return res ? res->as_dictionary() : nullptr;
        }
        const ObjectPtr* parent = find(*node, "Parent");
        if (parent == nullptr) return nullptr;
        if (auto id = (*parent)->as_reference()) {
            // A parent reference met a second time means the chain loops, which is reported as too
            // deep.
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
    // A stream is run as an appearance XObject. A dictionary at depth 0 maps appearance states to
    // streams, and each value is tried at depth 1; a dictionary found at depth 1 is ignored.
    if (depth > max_depth()) return depth_error();
    VANTLE_TRY(ObjectPtr resolved, resolve_ptr(value));
    if (!resolved) return Unit{};
    if (resolved->is_stream()) {
        // Each appearance gets its own marked-content stack. The saved pointer is restored before
        // returning, whether the run succeeded or failed.
        MarkedContentStack fresh;
        MarkedContentStack* saved = marked_;
        marked_ = &fresh;
        ResourceContext rc;
        rc.resources = page_resources;
        rc.page_resources = page_resources;
        GraphicsState gs;
        // The unresolved value is passed on, so a reference can still supply the stream's id.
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

namespace {

// The id a content stream is cached and reported under: the reference that named it, else the
// stream's own.
std::optional<PdfObjectId> content_stream_id(const ObjectPtr& value, const pdf::Stream& stream) {
    // A reference names the stream under the id the cache and findings share; a direct stream
    // falls back to its own id, which may be absent.
    if (auto id = value->as_reference()) return id;
    return stream.id;
}

}  // namespace

PdfResult<Unit> ContentExecutor::execute_contents(const ObjectPtr& value, const ResourceContext& rc, GraphicsState& gs,
                                                  std::vector<GraphicsState>& stack, const std::string& context,
                                                  std::size_t depth, bool detect_uncolored_glyph,
                                                  OperandCarry* carry) {
    // The depth test also limits nesting through arrays, because each array item recurses at depth
    // + 1.
    if (depth > max_depth()) return depth_error();
    VANTLE_TRY(ObjectPtr resolved, resolve_ptr(value));
    if (!resolved) return Unit{};
    if (const pdf::Array* items = resolved->as_array()) {
        OperandCarry own;
        // All streams of one array share one carry, and nested arrays reuse the outer one, so
        // operands left at the end of one stream reach the first operator of the next.
        OperandCarry* shared = carry ? carry : &own;
        for (const ObjectPtr& item : *items)
            VANTLE_CHECK(execute_contents(item, rc, gs, stack, context, depth + 1, detect_uncolored_glyph, shared));
        return Unit{};
    }
    const pdf::Stream* stream = resolved->as_stream();
    // Items that are neither arrays nor streams are skipped.
    if (stream == nullptr) return Unit{};
    StreamFrame frame{context, content_stream_id(value, *stream), rc, {}};
    return run_stream(*stream, frame.object_id, frame, gs, stack, depth, detect_uncolored_glyph, carry);
}

// A page's own content streams are seldom drawn again: their decoded bytes and prepared form
// are dropped once the page is walked, so memory does not grow with the page count. A stream that
// is drawn again is decoded once more and then kept.
void ContentExecutor::release_page_contents(const ObjectPtr& contents) {
    // Release is best effort: a resolution error or a non-stream item is skipped quietly.
    auto release = [&](const ObjectPtr& value) {
        auto resolved = resolve_ptr(value);
        if (!resolved.ok() || !resolved.value()) return;
        const pdf::Stream* stream = resolved.value()->as_stream();
        if (stream == nullptr) return;
        const std::optional<PdfObjectId> id = content_stream_id(value, *stream);
        if (!id) return;
        // prepared_ is keyed by the bytes' address. The entry is erased when those bytes are
        // dropped, so a later allocation at the same address cannot match a stale prepared form.
        if (DecodedContent dropped = release_decoded_content(cache_, *id)) prepared_.erase(dropped.get());
    };
    auto resolved = resolve_ptr(contents);
    if (!resolved.ok() || !resolved.value()) return;
    if (const pdf::Array* items = resolved.value()->as_array()) {
        for (const ObjectPtr& item : *items) release(item);
    } else {
        release(contents);
    }
}

namespace {

bool is_number_token(std::string_view t) {
    // Accepts an optional sign, then digits with at most one point, and needs at least one digit.
    // For example, "-.5" passes, while "." and "1.2.3" do not.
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
    // For example, "0 0 0 0 1 1 d1" passes; "0 0 d0" fails at the third token, and a string or
    // array token fails at once.
    for (int i = 0; i < 7; ++i) {
        auto tok = next_content_token(bytes, pos);
        if (!tok || tok->kind != ContentTokenKind::Bare) return false;
        if (i < 6 ? !is_number_token(tok->raw) : tok->raw != "d1") return false;
        pos = tok->end;
    }
    return true;
}

// The lists the raw-syntax scan appends to.
constexpr RuleFailures ContentExecutionSummary::*kSyntaxLists[] = {
    &ContentExecutionSummary::out_of_range_integers, &ContentExecutionSummary::out_of_range_reals,
    &ContentExecutionSummary::underflow_reals_pdfa_2, &ContentExecutionSummary::overlong_names,
    &ContentExecutionSummary::overlong_strings,      &ContentExecutionSummary::overlong_strings_pdfa_2,
};

}  // namespace

PdfResult<std::shared_ptr<const PreparedStream>> ContentExecutor::prepare_stream(const pdf::Stream& stream,
                                                                                 std::optional<PdfObjectId> id) {
    // The decode goes through the shared cache and charges s_.decoded_content_bytes, which
    // execute_content first sets to what the cache already holds.
    VANTLE_TRY(DecodedContent bytes,
               decode_content_stream_cached(*doc_, stream, id, cache_, limits_.max_decoded_stream_size,
                                            limits_.max_total_decoded_content_size, s_.decoded_content_bytes));
    // The prepared form holds the decoded bytes, so their address cannot be reused by another
    // stream while it is in the map.
    if (auto it = prepared_.find(bytes.get()); it != prepared_.end()) return it->second;

    auto prepared = std::make_shared<PreparedStream>();
    prepared->bytes = bytes;
    // The d1 test runs on the full decoded bytes, before inline images are cut out.
    prepared->starts_with_d1 = starts_with_d1(*bytes);
    // Inline images are split out first, so their binary data is not scanned as ordinary content
    // syntax.
    InlineImageTokenization images = tokenize_inline_images(*bytes);
    // Names and numbers inside inline-image dictionaries fall under the same limits.
    inspect_inline_image_limits(images, "/inline image", std::nullopt, limits_.max_reference_depth, prepared->syntax);
    prepared->images = std::move(images.images);
    const std::string_view ordinary = images.ordinary_content();
    // Scanned once with the context left empty; every execution prefixes its own. Unbalanced
    // content gives no raw-syntax findings: where its strings and arrays end is unknown.
    prepared->balanced = inspect_balanced_content_syntax_limits(ordinary, "", std::nullopt, prepared->syntax);
    // storage holds the normalized text only when normalization has to build a new string;
    // otherwise the view points into the input.
    std::string storage;
    const std::string_view normalized = normalize_digit_suffixed_operators(ordinary, storage);
    // The text to parse is compared with the decoded bytes by address and length. When it is the
    // same span nothing is copied; otherwise it is copied into rewritten, because storage ends
    // with this call.
    if (normalized.data() != bytes->data() || normalized.size() != bytes->size())
        prepared->rewritten = std::string(normalized);
    std::shared_ptr<const PreparedStream> shared = std::move(prepared);
    // Later runs of the same decoded bytes, such as a form drawn many times, reuse this prepared
    // form instead of scanning again.
    prepared_.emplace(bytes.get(), shared);
    return shared;
}

PdfResult<Unit> ContentExecutor::charge_work(std::uint64_t units) {
    // Work adds up over every stream run by this executor, not per page, so a form drawn many
    // times keeps charging the same budget.
    work_units_ = saturating_add(work_units_, units);
    const std::uint64_t budget = content_work_budget(limits_);
    if (work_units_ > budget) return PdfError::work_budget_limit("content work units spent over all executions", budget);
    return Unit{};
}

static std::uint64_t operation_work(const ContentOperation& op, const OperatorEntry* entry, const StreamFrame& frame) {
    // For example, an operator with 3 operands costs kOperationWork + 3 * kOperandWork, plus
    // kRecordWork and the context length when it has a handler.
    std::uint64_t units = kOperationWork + op.operand_count * kOperandWork;
    // A handler keys what it records by the stream's context (resource lookups, colour spaces,
    // reuse keys), so its work grows with that text, which nesting and long names make long.
    if (entry && entry->handler) units += kRecordWork + frame.context.size();
    return units;
}

PdfResult<Unit> ContentExecutor::emit_syntax_findings(const PreparedStream& prepared, const StreamFrame& frame) {
    // The findings were scanned once with an empty context; each run prefixes its own context and
    // object id through scratch_ before they are drained into the summary.
    const ContentExecutionSummary& found = prepared.syntax;
    if (found.has_odd_hex_string) s_.has_odd_hex_string = true;
    if (found.has_non_hex_character) s_.has_non_hex_character = true;
    for (auto list : kSyntaxLists) {
        for (const RuleFailure& f : found.*list) (scratch_.*list).emplace_back(frame.context + f.description, frame.object_id);
    }
    return drain_scratch(frame);
}

PdfResult<Unit> ContentExecutor::run_stream(const pdf::Stream& stream, std::optional<PdfObjectId> id,
                                            StreamFrame& frame, GraphicsState& gs, std::vector<GraphicsState>& stack,
                                            std::size_t depth, bool detect_uncolored_glyph, OperandCarry* carry) {
    VANTLE_CHECK(check_cancel());
    VANTLE_TRY(std::shared_ptr<const PreparedStream> prepared, prepare_stream(stream, id));
    // Only the first stream that starts with d1 sets the flag; it stays set for the rest of this
    // frame.
    if (detect_uncolored_glyph && !frame.rc.uncolored_type3_glyph && prepared->starts_with_d1)
        frame.rc.uncolored_type3_glyph = true;
    VANTLE_CHECK(record_inline_images(*prepared, frame));
    // Bytes are charged on every run, cached or not, so drawing content again still costs work.
    VANTLE_CHECK(charge_work(prepared->bytes->size()));
    // Unbalanced content yields no raw-syntax findings, because where its strings and arrays end
    // is unknown.
    if (prepared->balanced) VANTLE_CHECK(emit_syntax_findings(*prepared, frame));

    // Damaged content is executed as a viewer draws it: the parser skips what it cannot read and
    // goes on, so a failure after the damage is still found; operand nesting past the depth limit
    // stops the run.
    ContentParser parser(prepared->operations(), max_depth());
    ContentOperation op;
    ContentParser::Step step;
    while ((step = parser.next(op)) == ContentParser::Step::Operation) {
        // Operands left over from the previous stream of the same array go in front. For example,
        // "1 0 0" at the end of one stream and "rg" at the start of the next make rg with 3
        // operands.
        if (carry && carry->operand_count > 0) {
            op.operands.insert(op.operands.begin(), carry->operands.begin(), carry->operands.end());
            op.operand_count += carry->operand_count;
            op.findings.insert(op.findings.begin(), carry->findings.begin(), carry->findings.end());
            *carry = OperandCarry{};
        }
        if (!op.findings.empty()) {
            emit_operand_findings(op.findings, frame.context + "/" + op.op, frame.object_id, scratch_);
            VANTLE_CHECK(drain_scratch(frame));
        }
        const OperatorEntry* entry = find_operator(op.op);
        VANTLE_CHECK(charge_work(operation_work(op, entry, frame)));
        if (entry == nullptr) {
            // An unknown operator is recorded once, under the first context where it was met.
            s_.undefined_operators.try_emplace(op.op, frame.context);
        } else if (entry->handler != nullptr) {
            VANTLE_CHECK(execute_operation(op, *entry, frame, gs, stack, depth));
        }
    }
    if (step == ContentParser::Step::TooDeep) return depth_error();
    if (carry) {
        // A step other than End here is damage at the tail, since TooDeep has already returned,
        // and it clears any pending operands.
        if (step != ContentParser::Step::End) {
            *carry = OperandCarry{};  // a broken tail ends whatever was pending
        } else if (op.operand_count > 0) {
            carry->operands.insert(carry->operands.end(), op.operands.begin(), op.operands.end());
            carry->operand_count += op.operand_count;
            carry->findings.insert(carry->findings.end(), op.findings.begin(), op.findings.end());
        }
    }
    if (!frame.inherited_names.empty()) {
        std::string names;
        // The names are joined by ", " into a single finding for this stream.
        for (const std::string& n : frame.inherited_names) {
            if (!names.empty()) names += ", ";
            names += n;
        }
        VANTLE_CHECK(add_finding(s_.inherited_resources, frame, " refers to resources inherited from its page: " + names,
                                 true));
    }
    return Unit{};
}

PdfResult<Unit> ContentExecutor::execute_operation(const ContentOperation& op, const OperatorEntry& entry,
                                                   StreamFrame& frame, GraphicsState& gs,
                                                   std::vector<GraphicsState>& stack, std::size_t depth) {
    // The handler is a member-function pointer from the operator table, called on this executor
    // with the step bundle.
    OperatorStep step{frame, gs, stack, depth};
    return (this->*(entry.handler))(op, step);
}

}  // namespace detail

// The budget is the total decoded limit times kContentWorkFactor plus one stream's limit,
// saturating, so very large limits clamp instead of wrapping.
std::uint64_t content_work_budget(const SafetyLimits& limits) {
    return detail::saturating_add(detail::saturating_mul(limits.max_total_decoded_content_size, kContentWorkFactor),
                                  limits.max_decoded_stream_size);
}

std::uint64_t content_record_budget(const SafetyLimits& limits) {
    // The total limit is divided by kContentRecordDivisor and one stream's limit is added,
    // saturating at the uint64 maximum.
    return detail::saturating_add(limits.max_total_decoded_content_size / kContentRecordDivisor,
                                  limits.max_decoded_stream_size);
}

PdfError walk_cancelled() { return PdfError::cancelled(); }

// Strings and arrays add their text in operand order; numbers, names and other operands add
// nothing.
std::string shown_text_bytes(const std::vector<ContentOperand>& operands) {
    std::string out;
    for (const ContentOperand& o : operands) {
        if (o.is_string() || o.is_array()) out += o.text;  // an array holds the bytes it shows
    }
    return out;
}

PdfResult<ContentExecutionSummary> execute_content(const pdf::Document& document,
                                                   const std::vector<pdf::PageEntry>& pages,
                                                   const SafetyLimits& limits,
                                                   const TaggedTextLanguage& tagged_text_language,
                                                   ContentCache& cache, const std::atomic<bool>* cancel) {
    detail::ContentExecutor executor(document, limits, tagged_text_language, cache, cancel);
    std::uint64_t already_counted = 0;
    // Sizes of entries already in the cache, for example from an earlier content check, are
    // counted first, so the total limit covers both passes; released entries still carry their
    // sizes.
    for (const auto& [id, entry] : cache.entries) already_counted = detail::saturating_add(already_counted, entry.size);
    executor.start_total(already_counted);
    return executor.run(pages);
}

PdfResult<ContentExecutionSummary> execute_content(const pdf::Document& document,
                                                   const std::vector<pdf::PageEntry>& pages,
                                                   const SafetyLimits& limits,
                                                   const TaggedTextLanguage& tagged_text_language) {
    // The cache lives only for this call, so nothing is counted in advance.
    ContentCache cache;
    return execute_content(document, pages, limits, tagged_text_language, cache);
}

}  // namespace vantle::content
