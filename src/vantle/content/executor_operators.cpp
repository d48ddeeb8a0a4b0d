// The operator table: every operator PDF 1.4 defines, sorted by its bytes, with the handler that
// gives it an effect on the walk (none for the operators the records do not depend on).
#include <algorithm>
#include <array>

#include "vantle/content/executor_state.hpp"

namespace vantle::content::detail {
namespace {

using E = ContentExecutor;

// Rows are sorted by their operator bytes, one row per operator, 73 in all. A null handler means
// the operator has no effect on the walk's records or state. The compile-time checks below enforce
// the order and uniqueness, and find_operator depends on both.
constexpr std::array<OperatorEntry, 73> kOperators = {{
    {"\"", &E::op_show_text},
    {"'", &E::op_show_text},
    {"B", &E::op_fill_stroke},
    {"B*", &E::op_fill_stroke},
    {"BDC", &E::op_marked_content},
    {"BI", &E::op_inline_image},
    {"BMC", &E::op_marked_content},
    {"BT", nullptr},
    {"BX", nullptr},
    {"CS", &E::op_color_space},
    {"DP", &E::op_marked_content},
    {"Do", &E::op_paint_xobject},
    {"EI", nullptr},
    {"EMC", &E::op_marked_content},
    {"ET", nullptr},
    {"EX", nullptr},
    {"F", &E::op_fill},
    {"G", &E::op_device_color},
    {"ID", nullptr},
    {"J", nullptr},
    {"K", &E::op_device_color},
    {"M", nullptr},
    {"MP", nullptr},
    {"Q", &E::op_restore_state},
    {"RG", &E::op_device_color},
    {"S", &E::op_stroke},
    {"SC", nullptr},
    {"SCN", &E::op_pattern_color},
    {"T*", nullptr},
    {"TD", nullptr},
    {"TJ", &E::op_show_text},
    {"TL", nullptr},
    {"Tc", nullptr},
    {"Td", nullptr},
    {"Tf", &E::op_select_font},
    {"Tj", &E::op_show_text},
    {"Tm", nullptr},
    {"Tr", &E::op_text_rendering_mode},
    {"Ts", nullptr},
    {"Tw", nullptr},
    {"Tz", nullptr},
    {"W", nullptr},
    {"W*", nullptr},
    {"b", &E::op_fill_stroke},
    {"b*", &E::op_fill_stroke},
    {"c", nullptr},
    {"cm", nullptr},
    {"cs", &E::op_color_space},
    {"d", nullptr},
    {"d0", nullptr},
    {"d1", nullptr},
    {"f", &E::op_fill},
    {"f*", &E::op_fill},
    {"g", &E::op_device_color},
    {"gs", &E::op_graphics_state},
    {"h", nullptr},
    {"i", nullptr},
    {"j", nullptr},
    {"k", &E::op_device_color},
    {"l", nullptr},
    {"m", nullptr},
    {"n", nullptr},
    {"q", &E::op_save_state},
    {"re", nullptr},
    {"rg", &E::op_device_color},
    {"ri", &E::op_rendering_intent},
    {"s", &E::op_stroke},
    {"sc", nullptr},
    {"scn", &E::op_pattern_color},
    {"sh", &E::op_paint_shading},
    {"v", nullptr},
    {"w", nullptr},
    {"y", nullptr},
}};

// Orders rows by their operator bytes; the compile-time checks that follow use it.
constexpr bool by_operator(const OperatorEntry& a, const OperatorEntry& b) { return a.op < b.op; }
// A row added out of order fails the build here, instead of silently breaking the first-byte
// ranges the lookup scans.
static_assert(std::ranges::is_sorted(kOperators, by_operator), "the operator table is searched by halving");
// With a duplicate row, the lookup would only ever return the first of the two, so duplicates are
// rejected at compile time.
static_assert(std::ranges::adjacent_find(kOperators, [](const OperatorEntry& a, const OperatorEntry& b) {
                  return a.op == b.op;
              }) == kOperators.end(),
              "each operator has one row");

// Operators are one to three bytes and never hold NUL, so packing them big-endian into a word,
// zero-padded, keeps the byte order: the lookup compares words instead of strings.
constexpr std::uint32_t packed(std::string_view op) {
    // Example: "Tf" packs to 0x54 << 16 | 0x66 << 8 = 0x546600, and "T*" packs to 0x542A00. A
    // shorter operator is zero-padded and no operator byte is NUL, so "B" (0x420000) sorts before
    // "BDC", just as the strings do. The caller must pass a non-empty string.
    std::uint32_t key = static_cast<std::uint8_t>(op[0]) << 16;
    if (op.size() > 1) key |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(op[1])) << 8;
    if (op.size() > 2) key |= static_cast<std::uint8_t>(op[2]);
    return key;
}

// Built at compile time and parallel to kOperators: entry i is the packed key of row i.
constexpr std::array<std::uint32_t, kOperators.size()> packed_operators() {
    std::array<std::uint32_t, kOperators.size()> keys{};
    for (std::size_t i = 0; i < kOperators.size(); ++i) keys[i] = packed(kOperators[i].op);
    return keys;
}
constexpr auto kPackedOperators = packed_operators();
// The packed words must sort as the strings do, so that index i means the same row in both arrays.
static_assert(std::ranges::is_sorted(kPackedOperators), "packing keeps the table's order");

// Where the rows of each first byte begin in the sorted table (rows of byte b are
// [kFirstByte[b], kFirstByte[b + 1])): a lookup halves no more than a dozen rows.
constexpr std::array<std::uint8_t, 257> first_byte_starts() {
    // There are 257 entries, so that starts[b + 1] exists for b = 255; the last one equals
    // kOperators.size(). A uint8_t holds every row index because the table has 73 rows.
    std::array<std::uint8_t, 257> starts{};
    std::size_t row = 0;
    for (std::size_t b = 0; b <= 256; ++b) {
        while (row < kOperators.size() && static_cast<std::uint8_t>(kOperators[row].op[0]) < b) ++row;
        starts[b] = static_cast<std::uint8_t>(row);
    }
    return starts;
}
constexpr auto kFirstByte = first_byte_starts();

// Returns the name in an operation's only operand. It returns null when there is not exactly one
// operand or when that operand is not a name, so handlers that take one name ignore malformed
// operations.
const std::string* single_name(const ContentOperation& op) {
    if (op.operand_count != 1) return nullptr;
    return op.operands[0].as_name();
}

}  // namespace

// An empty operator, or one longer than three bytes, cannot be in the table and cannot be packed.
// Both are rejected before op[0] is read. For any other operator, only the rows sharing its first
// byte are compared, word against word; an unknown operator gives null.
const OperatorEntry* find_operator(std::string_view op) {
    if (op.empty() || op.size() > 3) return nullptr;
    const std::uint32_t key = packed(op);
    const auto first = static_cast<std::uint8_t>(op[0]);
    // first + 1u is at most 256, which stays within the 257 entries of kFirstByte.
    for (std::size_t row = kFirstByte[first]; row < kFirstByte[first + 1u]; ++row) {
        if (kPackedOperators[row] == key) return &kOperators[row];
    }
    return nullptr;
}

PdfResult<Unit> ContentExecutor::op_save_state(const ContentOperation& op, OperatorStep& step) {
    // A q with operands is treated as malformed and ignored.
    if (op.operand_count != 0) return Unit{};
    // The depth is checked before the push, so the saved-state stack never grows past max_depth().
    if (step.stack.size() >= max_depth()) return depth_error();
    // The charge is made before the copy, so a long font description repeated by many q operators
    // is counted as work.
    if (step.gs.font) VANTLE_CHECK(charge_work(step.gs.font->description.size()));  // the copy below
    step.stack.push_back(step.gs);
    // Passing the nesting limit records a finding, but the state stays pushed and the walk goes on
    // unless add_finding fails.
    if (step.stack.size() > kGraphicsStateNestingLimit)
        return add_finding(s_.excessive_graphics_state_nesting, step.frame,
                           " reaches graphics-state nesting depth " + std::to_string(step.stack.size()), false);
    return Unit{};
}

PdfResult<Unit> ContentExecutor::op_restore_state(const ContentOperation& op, OperatorStep& step) {
    // A Q with operands, or one on an empty stack, leaves the current state as it is, so an
    // unbalanced Q cannot underflow.
    if (op.operand_count == 0 && !step.stack.empty()) {
        step.gs = std::move(step.stack.back());
        step.stack.pop_back();
    }
    return Unit{};
}

// A gs operation is ignored when its operand is not a single name, when the resource is missing,
// or when the value does not resolve to a dictionary.
PdfResult<Unit> ContentExecutor::op_graphics_state(const ContentOperation& op, OperatorStep& step) {
    const std::string* name = single_name(op);
    if (name == nullptr) return Unit{};
    VANTLE_TRY(ObjectPtr value, resource(step.frame, "ExtGState", *name));
    if (!value) return Unit{};
    // The key is built from the unresolved value. An indirect ExtGState is therefore keyed by its
    // object, while a direct one is keyed by the frame's context.
    ResourceKey key = resource_key(value, step.frame.context + "/ExtGState");
    VANTLE_TRY(ObjectPtr resolved, resolve_ptr(value));
    if (!resolved || resolved->dictionary_of() == nullptr) return Unit{};
    VANTLE_CHECK(record_extgstate(std::move(key), resolved));
    VANTLE_TRY(const ExtGStateFacts* facts, extgstate_facts(resolved));
    // Transparency in the dictionary marks current_page_, not the stream that named it.
    if (facts->transparency) s_.pages_with_transparency.insert(current_page_);
    GraphicsState& gs = step.gs;
    // Only the entries the dictionary actually has override the state; absent entries keep the
    // current values.
    if (facts->op_stroking) gs.stroking_overprint = *facts->op_stroking;
    if (facts->op_nonstroking) gs.nonstroking_overprint = *facts->op_nonstroking;
    if (facts->opm) gs.overprint_mode = *facts->opm;
    return Unit{};
}

PdfResult<Unit> ContentExecutor::op_select_font(const ContentOperation& op, OperatorStep& step) {
    GraphicsState& gs = step.gs;
    // The font is cleared before any check. A malformed Tf, or one naming a missing resource,
    // therefore leaves no font selected, and later text records no font use and runs no glyph
    // procedures.
    gs.font.reset();
    if (op.operand_count != 2) return Unit{};
    const std::string* name = op.operands[0].as_name();
    if (name == nullptr) return Unit{};
    VANTLE_TRY(ObjectPtr value, resource(step.frame, "Font", *name));
    if (!value) return Unit{};
    SelectedFont font;
    // An indirect font is keyed by its object id, so every resource name that refers to it shares
    // one record. A direct font is keyed by the frame's context and its name.
    if (auto id = value->as_reference()) {
        font.key = ResourceKey::indirect(*id);
        font.description = "font object " + std::to_string(id->object_number) + " " + std::to_string(id->generation);
    } else {
        font.key = ResourceKey::direct(step.frame.context + "/Font/" + *name);  // each direct font apart
        font.description = "direct font /" + utf8_lossy(*name) + " in " + step.frame.context;
    }
    font.object = value;
    gs.font = std::move(font);
    return Unit{};
}

PdfResult<Unit> ContentExecutor::op_text_rendering_mode(const ContentOperation& op, OperatorStep& step) {
    // A missing or non-integer operand keeps the previous mode. record_font_use treats mode 3 as
    // invisible text.
    if (op.operand_count == 1)
        if (auto mode = op.operands[0].as_integer()) step.gs.rendering_mode = *mode;
    return Unit{};
}

PdfResult<Unit> ContentExecutor::op_show_text(const ContentOperation& op, OperatorStep& step) {
    // The text is recorded first. Type 3 glyph procedures run only when bytes were shown and a
    // font is selected.
    VANTLE_TRY(std::string bytes, record_text_showing(op, step.frame, step.gs));
    if (bytes.empty() || !step.gs.font) return Unit{};
    // The glyph procedures run on copies of the state: the font outlives the call.
    return execute_type3_glyphs(*step.gs.font, bytes, step.frame, step.gs, step.depth);
}

PdfResult<Unit> ContentExecutor::op_paint_xobject(const ContentOperation& op, OperatorStep& step) {
    const std::string* name = single_name(op);
    if (name == nullptr) return Unit{};
    VANTLE_TRY(ObjectPtr value, resource(step.frame, "XObject", *name));
    if (!value) return Unit{};
    // The current frame is passed as the parent, and its context, extended by the resource name,
    // names the XObject's records.
    return execute_xobject(value, XObjectUseKind::Painted, step.frame.rc, &step.frame, step.gs,
                           step.frame.context + "/XObject /" + utf8_lossy(*name), step.depth);
}

PdfResult<Unit> ContentExecutor::op_color_space(const ContentOperation& op, OperatorStep& step) {
    // Inside an uncolored Type 3 glyph, colour operators record nothing and leave the state
    // unchanged.
    if (step.frame.rc.uncolored_type3_glyph) return Unit{};
    const std::string* name = single_name(op);
    if (name == nullptr) return Unit{};
    VANTLE_TRY(ColorSpaceSelection sel,
               record_color_space(pdf::make_name(*name), step.frame, step.frame.context + "/" + op.op));
    GraphicsState& gs = step.gs;
    // Only CS and cs map to this handler: CS sets the stroking side and cs the nonstroking side.
    if (op.op == "CS") {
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

PdfResult<Unit> ContentExecutor::op_device_color(const ContentOperation& op, OperatorStep& step) {
    if (step.frame.rc.uncolored_type3_glyph) return Unit{};
    const char first = op.op[0];
    // Each device colour operator records its Default space under the frame, or the device space
    // when there is none: g/G for gray, k/K for CMYK, and rg/RG for RGB.
    if (first == 'g' || first == 'G') VANTLE_CHECK(record_default_color_space("DefaultGray", "DeviceGray", step.frame));
    else if (first == 'k' || first == 'K') VANTLE_CHECK(record_default_color_space("DefaultCMYK", "DeviceCMYK", step.frame));
    else VANTLE_CHECK(record_default_color_space("DefaultRGB", "DeviceRGB", step.frame));
    GraphicsState& gs = step.gs;
    // An uppercase first letter (G, K, RG) means the stroking side and a lowercase one the
    // nonstroking side. A device colour clears that side's Pattern flag.
    if (first >= 'A' && first <= 'Z') {
        gs.stroking_pattern = false;
        gs.stroking_color_space_selected = true;
    } else {
        gs.nonstroking_pattern = false;
        gs.nonstroking_color_space_selected = true;
    }
    return Unit{};
}

PdfResult<Unit> ContentExecutor::op_pattern_color(const ContentOperation& op, OperatorStep& step) {
    if (step.frame.rc.uncolored_type3_glyph) return Unit{};
    const ContentOperand* last = op.last();
    // Only a trailing name operand names a pattern. It is honoured only while that side's colour
    // space is Pattern; otherwise the operation just sets component values and is ignored here.
    if (last == nullptr || !last->is_name()) return Unit{};
    if (!(op.op == "SCN" ? step.gs.stroking_pattern : step.gs.nonstroking_pattern)) return Unit{};
    VANTLE_TRY(ObjectPtr value, resource(step.frame, "Pattern", *last->as_name()));
    if (!value) return Unit{};
    return execute_pattern(value, step.frame, step.gs, step.frame.context + "/Pattern /" + utf8_lossy(*last->as_name()),
                           step.depth);
}

PdfResult<Unit> ContentExecutor::op_paint_shading(const ContentOperation& op, OperatorStep& step) {
    if (step.frame.rc.uncolored_type3_glyph) return Unit{};
    const std::string* name = single_name(op);
    if (name == nullptr) return Unit{};
    VANTLE_TRY(ObjectPtr value, resource(step.frame, "Shading", *name));
    if (!value) return Unit{};
    VANTLE_TRY(ObjectPtr resolved, resolve_ptr(value));
    // A shading that does not resolve to a dictionary is ignored. Only its ColorSpace is recorded,
    // under a context that names the shading resource.
    const Dictionary* shading = resolved ? resolved->dictionary_of() : nullptr;
    if (shading == nullptr) return Unit{};
    if (step.frame.rc.inspect_pdfua_content) VANTLE_CHECK(record_untagged_content(step.frame, "shading"));
    if (const ObjectPtr* cs = find(*shading, "ColorSpace"))
        VANTLE_CHECK(record_color_space(*cs, step.frame, step.frame.context + "/Shading /" + utf8_lossy(*name)));
    return Unit{};
}

PdfResult<Unit> ContentExecutor::op_rendering_intent(const ContentOperation& op, OperatorStep& step) {
    if (const std::string* name = single_name(op)) {
        // try_emplace keeps each nonstandard intent name once, with the context where it first
        // appeared.
        if (!is_standard_rendering_intent(*name)) s_.invalid_rendering_intents.try_emplace(*name, step.frame.context);
    }
    return Unit{};
}

PdfResult<Unit> ContentExecutor::op_inline_image(const ContentOperation&, OperatorStep& step) {
    // Only whether the inline image is tagged is checked here; its dictionary entries are not
    // read.
    if (step.frame.rc.inspect_pdfua_content) return record_untagged_content(step.frame, "inline image");
    return Unit{};
}

PdfResult<Unit> ContentExecutor::op_fill(const ContentOperation& op, OperatorStep& step) {
    // Fill, stroke and fill-and-stroke operators take no operands, so any operand makes the
    // operation malformed and it is ignored.
    if (op.operand_count != 0) return Unit{};
    return paint(true, false, step.frame, step.gs);
}

PdfResult<Unit> ContentExecutor::op_stroke(const ContentOperation& op, OperatorStep& step) {
    if (op.operand_count != 0) return Unit{};
    return paint(false, true, step.frame, step.gs);
}

PdfResult<Unit> ContentExecutor::op_fill_stroke(const ContentOperation& op, OperatorStep& step) {
    if (op.operand_count != 0) return Unit{};
    return paint(true, true, step.frame, step.gs);
}

PdfResult<Unit> ContentExecutor::op_marked_content(const ContentOperation& op, OperatorStep& step) {
    // BMC, BDC, DP and EMC all share marked_content_operator.
    return marked_content_operator(op, step.frame);
}

}  // namespace vantle::content::detail
