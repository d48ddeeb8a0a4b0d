/*
 * Checks, without building the document, that the cross-reference and object streams the reader
 * decodes while loading stay within a per-stream and a total decoded size, and that object streams
 * hold no more values than a budget allows. check_internal_streams walks each "obj" keyword and
 * reads the dictionary after it with ValueReader, resolving indirect values through HeaderIndex.
 * filter_steps turns /Filter and /DecodeParms into FilterStep lists; decode_bounded then decodes
 * the stream and count_object_stream_values counts its values. The running totals live in the
 * caller's LoadBudget, which is reset in part and updated. Headers inside other streams' data are
 * skipped unless a cross-reference names them.
 */
#include "vantle/pdf/load_check.hpp"

#include <algorithm>
#include <cstring>
#include <map>
#include <utility>
#include <vector>

#include "vantle/core/byte_classes.hpp"
#include "vantle/pdf/filters.hpp"

namespace vantle::pdf {

namespace {

bool is_space(unsigned char c) { return pdf_byte_class(c) == PdfByteClass::WhiteSpace; }
bool is_delimiter(unsigned char c) { return pdf_byte_class(c) == PdfByteClass::Delimiter; }
// Any byte that is not a regular character, that is, white space or a delimiter, ends a token.
bool ends_token(unsigned char c) { return pdf_byte_class(c) != PdfByteClass::Regular; }

int hex_digit(unsigned char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Nesting beyond this in a stream dictionary is refused by the reader long before it matters here.
constexpr int kMaxDictionaryDepth = 64;
// Values kept from one dictionary entry (a /Filter array, a /DecodeParms array of dictionaries).
constexpr std::size_t kMaxKeptNodes = 4096;

// Just enough of a PDF value to read a stream dictionary's /Type, /Filter, /DecodeParms and /First.
struct Value {
    // Other stands for everything not needed here: strings, reals, booleans, null and other
    // keywords.
    enum class Kind : std::uint8_t { Other, Integer, Name, Array, Dictionary, Reference };
    Kind kind = Kind::Other;
    std::int64_t integer = 0;
    std::uint64_t generation = 0;  // Reference: the object number is `integer`
    std::string name;
    std::vector<Value> items;
    // Kept in file order, duplicates included.
    std::vector<std::pair<std::string, Value>> entries;

    // Scans all entries, so a key that appears twice yields its last value.
    const Value* get(std::string_view key) const {
        const Value* found = nullptr;
        for (const auto& [k, v] : entries)
            if (k == key) found = &v;
        return found;
    }
};

// Reads PDF values from a byte view, starting at a given offset; each call advances `p_` past what
// it consumed.
class ValueReader {
public:
    ValueReader(std::string_view bytes, std::size_t pos) : b_(bytes), p_(pos) {}

    std::size_t position() const { return p_; }

    // Comments count as white space: each runs to the next CR or LF.
    void skip_space() {
        while (p_ < b_.size()) {
            const auto c = static_cast<unsigned char>(b_[p_]);
            if (is_space(c)) {
                ++p_;
            } else if (c == '%') {
                while (p_ < b_.size() && b_[p_] != '\n' && b_[p_] != '\r') ++p_;
            } else {
                break;
            }
        }
    }

    // A dictionary whose entries named in `keep` are read; the others are skipped without storing.
    std::optional<Value> dictionary(std::initializer_list<std::string_view> keep) {
        skip_space();
        // Returns nothing when there is no "<<" here or the dictionary is cut off or malformed;
        // the caller then treats the "obj" as having no stream dictionary.
        if (b_.substr(p_, 2) != "<<") return std::nullopt;
        p_ += 2;
        Value dict;
        dict.kind = Value::Kind::Dictionary;
        for (;;) {
            skip_space();
            if (p_ >= b_.size()) return std::nullopt;
            if (b_.substr(p_, 2) == ">>") {
                p_ += 2;
                return dict;
            }
            if (b_[p_] != '/') return std::nullopt;
            std::string key = name();
            if (std::find(keep.begin(), keep.end(), key) != keep.end()) {
                // Each kept entry gets its own node budget of kMaxKeptNodes.
                std::size_t nodes = 0;
                auto v = value(0, nodes);
                if (!v) return std::nullopt;
                dict.entries.emplace_back(std::move(key), std::move(*v));
            } else if (!skip_value()) {
                return std::nullopt;
            } else {
                skip_reference_tail();
            }
        }
    }

    // A value, with a reference read as one value.
    std::optional<Value> value(int depth, std::size_t& nodes) {
        skip_space();
        // Too deep or too many values refuses the whole value. `nodes` is shared by the whole tree
        // read for one entry, so each item of a wide array counts.
        if (p_ >= b_.size() || depth > kMaxDictionaryDepth || ++nodes > kMaxKeptNodes) return std::nullopt;
        const auto c = static_cast<unsigned char>(b_[p_]);
        Value v;
        if (c == '/') {
            v.kind = Value::Kind::Name;
            v.name = name();
            return v;
        }
        if (c == '[') {
            ++p_;
            v.kind = Value::Kind::Array;
            for (;;) {
                skip_space();
                if (p_ >= b_.size()) return std::nullopt;
                if (b_[p_] == ']') {
                    ++p_;
                    return v;
                }
                auto item = value(depth + 1, nodes);
                if (!item) return std::nullopt;
                v.items.push_back(std::move(*item));
            }
        }
        if (c == '<' && b_.substr(p_, 2) == "<<") {
            p_ += 2;
            v.kind = Value::Kind::Dictionary;
            for (;;) {
                skip_space();
                if (p_ >= b_.size()) return std::nullopt;
                if (b_.substr(p_, 2) == ">>") {
                    p_ += 2;
                    return v;
                }
                if (b_[p_] != '/') return std::nullopt;
                std::string key = name();
                auto item = value(depth + 1, nodes);
                if (!item) return std::nullopt;
                v.entries.emplace_back(std::move(key), std::move(*item));
            }
        }
        // Strings are skipped, not kept, and the value is left as Other; here '<' is a hex string,
        // since "<<" was handled above.
        if (c == '(' || c == '<') {
            if (!skip_string()) return std::nullopt;
            return v;
        }
        // A stray delimiter such as ')' or ']' cannot start a value.
        if (ends_token(c)) return std::nullopt;
        std::string_view word = token();
        if (auto n = integer(word)) {
            // "n g R"?
            const std::size_t save = p_;
            skip_space();
            // A second token is read only when a regular byte follows; otherwise the empty view
            // fails the integer test.
            std::string_view second = p_ < b_.size() && !ends_token(static_cast<unsigned char>(b_[p_])) ? token() : "";
            auto g = integer(second);
            if (g && *g >= 0) {
                skip_space();
                if (p_ < b_.size() && token() == "R") {
                    v.kind = Value::Kind::Reference;
                    v.integer = *n;
                    v.generation = static_cast<std::uint64_t>(*g);
                    return v;
                }
            }
            // Not a reference: the position is rewound so the caller reads the next token again.
            p_ = save;
            v.kind = Value::Kind::Integer;
            v.integer = *n;
        }
        return v;
    }

private:
    // After a skipped integer: the "g R" that makes it a reference, if it is there.
    void skip_reference_tail() {
        // Used only for entries that are not kept; when there is no match, the position goes back
        // to just after the skipped value.
        const std::size_t save = p_;
        skip_space();
        if (p_ < b_.size() && !ends_token(static_cast<unsigned char>(b_[p_])) && integer(token())) {
            skip_space();
            if (p_ < b_.size() && !ends_token(static_cast<unsigned char>(b_[p_])) && token() == "R") return;
        }
        p_ = save;
    }

    // Reads a name after its slash, decoding #xx escapes, so "/A#20B" gives "A B"; a '#' not
    // followed by two hex digits stays as it is.
    std::string name() {
        ++p_;  // the slash
        // The bytes before any escape are taken at once.
        const std::size_t start = p_;
        while (p_ < b_.size() && !ends_token(static_cast<unsigned char>(b_[p_])) && b_[p_] != '#') ++p_;
        std::string out(b_.substr(start, p_ - start));
        while (p_ < b_.size() && !ends_token(static_cast<unsigned char>(b_[p_]))) {
            const auto c = static_cast<unsigned char>(b_[p_]);
            if (c == '#' && p_ + 2 < b_.size()) {
                const int hi = hex_digit(static_cast<unsigned char>(b_[p_ + 1]));
                const int lo = hex_digit(static_cast<unsigned char>(b_[p_ + 2]));
                if (hi >= 0 && lo >= 0) {
                    out.push_back(static_cast<char>(hi * 16 + lo));
                    p_ += 3;
                    continue;
                }
            }
            out.push_back(static_cast<char>(c));
            ++p_;
        }
        return out;
    }

    std::string_view token() {
        const std::size_t start = p_;
        while (p_ < b_.size() && !ends_token(static_cast<unsigned char>(b_[p_]))) ++p_;
        return b_.substr(start, p_ - start);
    }

    // Takes at most 18 digits, so the value stays below 10^18 and cannot overflow int64. A bare
    // sign or any non-digit fails, so "1.5" is not an integer.
    static std::optional<std::int64_t> integer(std::string_view t) {
        if (t.empty()) return std::nullopt;
        std::size_t i = (t[0] == '+' || t[0] == '-') ? 1 : 0;
        if (i == t.size() || t.size() - i > 18) return std::nullopt;
        std::int64_t v = 0;
        for (; i < t.size(); ++i) {
            if (t[i] < '0' || t[i] > '9') return std::nullopt;
            v = v * 10 + (t[i] - '0');
        }
        return t[0] == '-' ? -v : v;
    }

    // A hex string runs to the next '>'. A literal string balances parentheses, with a backslash
    // skipping the byte after it, so "(a(b)c)" ends after the last ')'. An unterminated string
    // fails.
    bool skip_string() {
        if (b_[p_] == '<') {
            const std::size_t end = b_.find('>', p_ + 1);
            if (end == std::string_view::npos) return false;
            p_ = end + 1;
            return true;
        }
        int depth = 0;
        for (; p_ < b_.size(); ++p_) {
            const char c = b_[p_];
            if (c == '\\') {
                ++p_;
            } else if (c == '(') {
                ++depth;
            } else if (c == ')' && --depth == 0) {
                ++p_;
                return true;
            }
        }
        return false;
    }

    // Skips one value without storing it; nesting is counted, not recursed.
    bool skip_value() {
        // Both '[' and '<<' raise one counter, and ']' and '>>' lower it. A single token at depth
        // 0 is therefore one whole value and ends the loop, and a closer with nothing open fails.
        int depth = 0;
        do {
            skip_space();
            if (p_ >= b_.size()) return false;
            const auto c = static_cast<unsigned char>(b_[p_]);
            if (c == '[') {
                if (++depth > kMaxDictionaryDepth) return false;
                ++p_;
            } else if (c == ']') {
                if (--depth < 0) return false;
                ++p_;
            } else if (b_.substr(p_, 2) == "<<") {
                if (++depth > kMaxDictionaryDepth) return false;
                p_ += 2;
            } else if (b_.substr(p_, 2) == ">>") {
                if (--depth < 0) return false;
                p_ += 2;
            } else if (c == '(' || c == '<') {
                if (!skip_string()) return false;
            } else if (c == '/') {
                ++p_;  // a name: its bytes are not needed
                token();
            } else if (ends_token(c)) {
                return false;
            } else {
                // Numbers, keywords and the like are consumed as one token.
                token();
            }
        } while (depth > 0);
        return true;
    }

    std::string_view b_;
    std::size_t p_;
};

// Finds the keyword at `from` or later, standing as a token of its own.
std::size_t find_keyword(std::string_view bytes, std::string_view word, std::size_t from) {
    // A match must be flanked by non-regular bytes or the ends of the view, so "obj" inside
    // "endobj" is passed over because 'd' precedes it.
    for (std::size_t p = bytes.find(word, from); p != std::string_view::npos; p = bytes.find(word, p + 1)) {
        const bool left = p == 0 || ends_token(static_cast<unsigned char>(bytes[p - 1]));
        const std::size_t end = p + word.size();
        const bool right = end == bytes.size() || ends_token(static_cast<unsigned char>(bytes[end]));
        if (left && right) return p;
    }
    return std::string_view::npos;
}

// Where "n g obj" headers stand, for following a reference in a stream dictionary. Built on first
// use; a later header of the same object replaces an earlier one, as incremental updates do.
class HeaderIndex {
public:
    explicit HeaderIndex(std::string_view bytes) : bytes_(bytes) {}

    // Follows a chain of up to 8 references and returns the value at its end. It returns nullptr
    // when an object is not found or the chain is still a reference after 8 hops. A non-reference
    // comes back unchanged, and nullptr stays nullptr.
    const Value* resolve(const Value* v) {
        for (int hops = 0; v && v->kind == Value::Kind::Reference && hops < 8; ++hops) {
            build();
            auto it = values_.find({v->integer, v->generation});
            if (it == values_.end()) {
                auto at = headers_.find({v->integer, v->generation});
                if (at == headers_.end()) return nullptr;
                ValueReader reader(bytes_, at->second);
                std::size_t nodes = 0;
                auto parsed = reader.value(0, nodes);
                // A header whose value does not parse is cached as an Other value, so it is parsed
                // at most once.
                it = values_.emplace(std::make_pair(v->integer, v->generation), parsed.value_or(Value{})).first;
            }
            // Pointers into `values_` stay valid as later entries are inserted, because std::map
            // never moves its elements; callers hold several such pointers at once.
            v = &it->second;
        }
        return v && v->kind == Value::Kind::Reference ? nullptr : v;
    }

private:
    // Indexes each "obj" keyword once, when the first reference is followed. For each one it reads
    // the generation and then the object number backwards from the keyword.
    void build() {
        if (built_) return;
        built_ = true;
        for (std::size_t p = find_keyword(bytes_, "obj", 0); p != std::string_view::npos;
             p = find_keyword(bytes_, "obj", p + 3)) {
            // Two unsigned integers before it.
            std::size_t q = p;
            auto number_before = [&]() -> std::optional<std::uint64_t> {
                while (q > 0 && is_space(static_cast<unsigned char>(bytes_[q - 1]))) --q;
                std::size_t end = q;
                while (q > 0 && bytes_[q - 1] >= '0' && bytes_[q - 1] <= '9' && end - q < 12) --q;
                if (q == end) return std::nullopt;
                std::uint64_t v = 0;
                for (std::size_t i = q; i < end; ++i) v = v * 10 + static_cast<std::uint64_t>(bytes_[i] - '0');
                return v;
            };
            auto gen = number_before();
            auto num = gen ? number_before() : std::nullopt;
            // The stored offset is just after "obj", where the object's value begins; object
            // numbers beyond int64 are dropped.
            if (num && *num <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
                headers_[{static_cast<std::int64_t>(*num), *gen}] = p + 3;
        }
    }

    std::string_view bytes_;
    bool built_ = false;
    std::map<std::pair<std::int64_t, std::uint64_t>, std::size_t> headers_;
    std::map<std::pair<std::int64_t, std::uint64_t>, Value> values_;
};

// A missing, unresolved or non-integer entry gives the fallback, so /Predictor /Up gives 1.
std::int64_t integer_parameter(const Value* parms, std::string_view key, std::int64_t fallback, HeaderIndex& index) {
    const Value* v = parms ? index.resolve(parms->get(key)) : nullptr;
    return v && v->kind == Value::Kind::Integer ? v->integer : fallback;
}

// The filters as the reader would apply them; nothing when one of them is not applied while loading
// (the reader then cannot read the stream either).
std::optional<std::vector<FilterStep>> filter_steps(const Value& dict, HeaderIndex& index) {
    std::vector<FilterStep> steps;
    const Value* filter = index.resolve(dict.get("Filter"));
    // No /Filter means the data is used as it stands: an empty list, not a refusal.
    if (!filter) return steps;
    std::vector<const Value*> names;
    std::vector<const Value*> parms;
    const Value* decode_parms = index.resolve(dict.get("DecodeParms"));
    // An array of filters pairs each filter with the /DecodeParms item at the same index. Items
    // past the end of the parms array, or parms that are not an array, give defaults.
    if (filter->kind == Value::Kind::Array) {
        for (std::size_t i = 0; i < filter->items.size(); ++i) {
            names.push_back(index.resolve(&filter->items[i]));
            const Value* p = nullptr;
            if (decode_parms && decode_parms->kind == Value::Kind::Array && i < decode_parms->items.size())
                p = index.resolve(&decode_parms->items[i]);
            parms.push_back(p);
        }
    } else {
        names.push_back(filter);
        parms.push_back(decode_parms);
    }
    for (std::size_t i = 0; i < names.size(); ++i) {
        // A filter entry that is not a name, or a name the loader does not apply, makes the whole
        // chain unreadable.
        if (!names[i] || names[i]->kind != Value::Kind::Name) return std::nullopt;
        auto kind = loading_filter_kind(names[i]->name);
        if (!kind) return std::nullopt;
        FilterStep step;
        step.kind = *kind;
        // Parms that are not a dictionary, such as null, are ignored, and only Flate and LZW read
        // them. EarlyChange is read for Flate too but is used by LZW alone.
        const Value* p = parms[i] && parms[i]->kind == Value::Kind::Dictionary ? parms[i] : nullptr;
        if (p && (step.kind == FilterStep::Kind::Flate || step.kind == FilterStep::Kind::Lzw)) {
            step.predictor = integer_parameter(p, "Predictor", 1, index);
            step.colors = integer_parameter(p, "Colors", 1, index);
            step.bits_per_component = integer_parameter(p, "BitsPerComponent", 8, index);
            step.columns = integer_parameter(p, "Columns", 1, index);
            step.early_change = integer_parameter(p, "EarlyChange", 1, index);
        }
        steps.push_back(step);
    }
    return steps;
}

// The start of the data after "stream" and its end of line; nothing when "stream" is not there.
std::optional<std::size_t> stream_data_start(std::string_view bytes, std::size_t p) {
    // Requires an end of line after "stream", optionally after spaces or tabs: CR, LF or CR LF. So
    // "stream\r\n" puts the data after the LF, while "stream" followed directly by data is
    // refused.
    if (bytes.substr(p, 6) != "stream") return std::nullopt;
    p += 6;
    while (p < bytes.size() && (bytes[p] == ' ' || bytes[p] == '\t')) ++p;
    if (p < bytes.size() && bytes[p] == '\r') ++p;
    if (p < bytes.size() && bytes[p] == '\n') ++p;
    if (p == 0 || (bytes[p - 1] != '\n' && bytes[p - 1] != '\r')) return std::nullopt;
    return p;
}

std::string offset_text(std::size_t at) { return std::to_string(at); }

}  // namespace

// Counts the values in object stream data, nested ones included and dictionary keys left out. It
// stops as soon as the count passes `stop_after`, so a result above it only means the limit was
// passed. Frames track whether a name inside a dictionary is a key or a value. For example, "<< /A
// 1 0 R >>" counts the dictionary, then 1 and 0, and R takes one back, giving 2.
std::uint64_t count_object_stream_values(std::string_view b, std::uint64_t stop_after) {
    // Frames: 'a' array, 'k' dictionary expecting a key, 'v' dictionary expecting a value.
    constexpr std::size_t kMaxFrames = 4096;
    std::vector<char> frames;
    std::size_t untracked = 0;  // nesting beyond kMaxFrames, counted as arrays
    std::uint64_t count = 0;
    // Every value fills the pending value slot of the innermost dictionary, if it was waiting for
    // one.
    auto value = [&] {
        ++count;
        if (untracked == 0 && !frames.empty() && frames.back() == 'v') frames.back() = 'k';
    };
    std::size_t p = 0;
    while (p < b.size() && count <= stop_after) {
        const auto c = static_cast<unsigned char>(b[p]);
        if (is_space(c)) {
            ++p;
        } else if (c == '%') {
            while (p < b.size() && b[p] != '\n' && b[p] != '\r') ++p;
        } else if (c == '(') {
            // A literal string is skipped with balanced parentheses and backslash escapes; an
            // unterminated one runs to the end of the data.
            int depth = 0;
            for (; p < b.size(); ++p) {
                if (b[p] == '\\') {
                    ++p;
                } else if (b[p] == '(') {
                    ++depth;
                } else if (b[p] == ')' && --depth == 0) {
                    ++p;
                    break;
                }
            }
            value();
        } else if (c == '<' && p + 1 < b.size() && b[p + 1] == '<') {
            value();
            p += 2;
            // Beyond kMaxFrames levels only the depth is counted; inside such levels names are no
            // longer told apart from keys, so every name counts as a value.
            if (frames.size() < kMaxFrames && untracked == 0) frames.push_back('k'); else ++untracked;
        } else if (c == '>' && p + 1 < b.size() && b[p + 1] == '>') {
            p += 2;
            // A closer with nothing open is ignored.
            if (untracked > 0) --untracked; else if (!frames.empty()) frames.pop_back();
        } else if (c == '<') {
            // A hex string with no '>' takes the rest of the data.
            const std::size_t end = b.find('>', p + 1);
            p = end == std::string_view::npos ? b.size() : end + 1;
            value();
        } else if (c == '[') {
            value();
            ++p;
            if (frames.size() < kMaxFrames && untracked == 0) frames.push_back('a'); else ++untracked;
        } else if (c == ']') {
            ++p;
            if (untracked > 0) --untracked; else if (!frames.empty()) frames.pop_back();
        } else if (c == '/') {
            ++p;
            while (p < b.size() && !ends_token(static_cast<unsigned char>(b[p]))) ++p;
            // A name where a key is expected is the key and is not counted; the frame then waits
            // for its value.
            if (untracked == 0 && !frames.empty() && frames.back() == 'k') {
                frames.back() = 'v';
            } else {
                value();
            }
        } else if (is_delimiter(c)) {
            ++p;  // a stray ')', '>', '{' or '}'
        } else {
            const std::size_t start = p;
            while (p < b.size() && !ends_token(static_cast<unsigned char>(b[p]))) ++p;
            // Words that are neither R, numbers, true, false nor null are not counted at all and
            // leave the frames as they are.
            const std::string_view word = b.substr(start, p - start);
            if (word == "R") {
                // "n g R" is one value; its two numbers were counted as two.
                count = count >= 2 ? count - 1 : 0;
                if (untracked == 0 && !frames.empty() && frames.back() == 'v') frames.back() = 'k';
            } else if ((word[0] >= '0' && word[0] <= '9') || word[0] == '+' || word[0] == '-' || word[0] == '.' ||
                       word == "true" || word == "false" || word == "null") {
                // A number after a dictionary key's value (the g of "n g R") must not be taken for
                // a key: leave the frame expecting a key.
                ++count;
                if (untracked == 0 && !frames.empty() && frames.back() == 'v') frames.back() = 'k';
            }
        }
    }
    return count;
}

namespace {

// The offsets that in-use entries of classic cross-reference tables name ("oooooooooo ggggg n").
std::vector<std::size_t> classic_xref_offsets(std::string_view bytes) {
    std::vector<std::size_t> offsets;
    // Reads every classic table after an "xref" keyword, line by line, until a line that does not
    // start with a digit, such as "trailer". Subsection headers like "0 6" start with a digit but
    // fail the entry layout, so they are skipped.
    for (std::size_t x = find_keyword(bytes, "xref", 0); x != std::string_view::npos; x = find_keyword(bytes, "xref", x + 4)) {
        std::size_t p = x + 4;
        for (;;) {
            while (p < bytes.size() && is_space(static_cast<unsigned char>(bytes[p]))) ++p;
            const std::size_t line_end = std::min(bytes.find_first_of("\r\n", p), bytes.size());
            const std::string_view line = bytes.substr(p, line_end - p);
            if (line.empty() || line[0] < '0' || line[0] > '9') break;
            // An in-use entry has a 10-digit offset, a space at column 10, a space at column 16
            // and 'n' at column 17; free entries ('f') name no header.
            if (line.size() >= 18 && line[10] == ' ' && line[16] == ' ' && line[17] == 'n') {
                std::size_t v = 0;
                bool digits = true;
                for (std::size_t i = 0; i < 10; ++i) {
                    if (line[i] < '0' || line[i] > '9') digits = false;
                    v = v * 10 + static_cast<std::size_t>(line[i] - '0');
                }
                if (digits) offsets.push_back(v);
            }
            p = line_end;
        }
    }
    // Sorted so that check_internal_streams can look offsets up with binary_search.
    std::sort(offsets.begin(), offsets.end());
    return offsets;
}

// Where the "n g obj" header that ends at `obj` begins.
std::size_t header_start(std::string_view bytes, std::size_t obj) {
    // Walks back over white space and digits twice, past the generation and then the object
    // number, so for "12 0 obj" it returns the offset of the '1'.
    std::size_t q = obj;
    for (int number = 0; number < 2; ++number) {
        while (q > 0 && is_space(static_cast<unsigned char>(bytes[q - 1]))) --q;
        while (q > 0 && bytes[q - 1] >= '0' && bytes[q - 1] <= '9') --q;
    }
    return q;
}

struct StreamHeader {
    std::size_t obj = 0;         // offset of the "obj" keyword
    std::size_t data_start = 0;
    std::size_t data_end = 0;    // the next "endstream", or the end of the bytes
    // Holds only the kept entries: Type, Filter, DecodeParms, First and W.
    Value dict;
    // Set from /Type /ObjStm.
    bool object_stream = false;
    // Set from /Type /XRef, or for any dictionary with a /W entry.
    bool xref_stream = false;
};

}  // namespace

// Returns the first limit passed, or nothing. `budget.values` starts from `base_values` on every
// call, while `budget.decoded` adds to what the caller brought in. For example, base_values 10 and
// one object stream of 5 values leave values at 15.
std::optional<LoadCheckFailure> check_internal_streams(std::string_view bytes, std::size_t per_stream_ceiling,
                                                       LoadBudget& budget) {
    using Kind = LoadCheckFailure::Kind;
    // One index serves the whole call, including both passes, so each object's header scan and
    // value parse happen once.
    HeaderIndex index(bytes);
    budget.values = budget.base_values;

    // Every stream header from the "obj" keyword at or after `from`, read without decoding
    // anything and without keeping a list: a file can hold millions of headers inside stream data.
    // `visit` returns a failure to stop there, or sets `stop` to end the walk quietly.
    bool stop = false;
    auto each_header = [&](std::size_t from, auto&& visit) {
        std::size_t endstream_at = 0;  // the next "endstream" found so far (searches move forward only)
        bool endstream_known = false;
        for (std::size_t obj = find_keyword(bytes, "obj", from); obj != std::string_view::npos && !stop;
             obj = find_keyword(bytes, "obj", obj + 3)) {
            // Only the entries the checks need are kept; anything else in the dictionary is
            // skipped without storing.
            ValueReader reader(bytes, obj + 3);
            auto dict = reader.dictionary({"Type", "Filter", "DecodeParms", "First", "W"});
            // An "obj" not followed by a dictionary and then "stream" is not a stream header and
            // is passed over.
            if (!dict) continue;
            reader.skip_space();
            const auto data_start = stream_data_start(bytes, reader.position());
            if (!data_start) continue;
            StreamHeader h;
            h.obj = obj;
            h.data_start = *data_start;
            // The last "endstream" found is reused while it still lies at or after this stream's
            // data start, so consecutive headers inside one stream share one search.
            if (!endstream_known || endstream_at < *data_start) {
                endstream_at = find_keyword(bytes, "endstream", *data_start);
                endstream_known = true;
            }
            // With no "endstream" left, the data runs to the end of the bytes.
            h.data_end = endstream_at == std::string_view::npos ? bytes.size() : endstream_at;
            const Value* type = index.resolve(dict->get("Type"));
            h.object_stream = type && type->kind == Value::Kind::Name && type->name == "ObjStm";
            h.xref_stream =
                (type && type->kind == Value::Kind::Name && type->name == "XRef") || dict->get("W") != nullptr;
            h.dict = std::move(*dict);
            if (auto failure = visit(h)) return failure;
        }
        return std::optional<LoadCheckFailure>();
    };

    // Decodes a cross-reference or object stream under the ceilings and counts an object
    // stream's values.
    auto check_stream = [&](const StreamHeader& h) -> std::optional<LoadCheckFailure> {
        const std::size_t obj = h.obj;
        const Value* const dict = &h.dict;
        // The data runs from after the end of line to the next "endstream"; /Length is not read.
        const std::string_view data = bytes.substr(h.data_start, h.data_end - h.data_start);
        const bool object_stream = h.object_stream;

        auto steps = filter_steps(*dict, index);
        if (!steps) return std::nullopt;  // the reader cannot decode it either
        std::optional<DecodeOutcome> decoded;
        // With no filters the data is not decoded and adds nothing to the decoded total.
        if (!steps->empty()) {
            decoded = decode_bounded(data, *steps, per_stream_ceiling);
            // Saturating add: the total sticks at the largest size_t instead of wrapping.
            budget.decoded = decoded->produced > std::numeric_limits<std::size_t>::max() - budget.decoded
                                 ? std::numeric_limits<std::size_t>::max()
                                 : budget.decoded + decoded->produced;
            // Checked before the total, so a stream over its own limit is reported as such even
            // when the total is passed too.
            if (decoded->status == DecodeOutcome::Status::CeilingExceeded)
                return LoadCheckFailure{Kind::StreamCeiling, "a cross-reference or object stream at offset " +
                                                                 offset_text(header_start(bytes, obj)) + " decompresses to more than the limit of " +
                                                                 std::to_string(per_stream_ceiling) + " bytes"};
            if (budget.decoded > budget.max_decoded_total)
                return LoadCheckFailure{Kind::TotalCeiling,
                                        "cross-reference and object streams decompress to more than the total limit of " +
                                            std::to_string(budget.max_decoded_total) + " bytes"};
            // An unsupported predictor leaves bytes the reader cannot use either, so their values
            // are not counted.
            if (decoded->status == DecodeOutcome::Status::Unsupported) return std::nullopt;
        }
        if (!object_stream) return std::nullopt;
        // An unfiltered object stream is counted straight from the file bytes.
        const std::string_view body_all = decoded ? std::string_view(decoded->bytes) : data;
        const Value* first = index.resolve(dict->get("First"));
        // /First skips the object number table at the start. A value that is missing, not positive
        // or beyond the body falls back to 0, and then the table's numbers are counted as values
        // too.
        const std::size_t skip = first && first->kind == Value::Kind::Integer && first->integer > 0 &&
                                         static_cast<std::uint64_t>(first->integer) <= body_all.size()
                                     ? static_cast<std::size_t>(first->integer)
                                     : 0;
        // The room left under the limit, which is zero when the limit is already reached or
        // passed. For example, max 100 with 90 used leaves 10, so finding 11 fails.
        const std::uint64_t room = budget.max_values - std::min(budget.max_values, budget.values);
        const std::uint64_t found = count_object_stream_values(body_all.substr(skip), room);
        if (found > room) {
            // Marks the budget as one past the limit, saturating at the largest value.
            budget.values = budget.max_values == std::numeric_limits<std::uint64_t>::max() ? budget.max_values
                                                                                          : budget.max_values + 1;
            budget.values_exceeded = true;
            return LoadCheckFailure{Kind::TooManyValues, "object streams hold more than " +
                                                             std::to_string(budget.max_values) + " direct objects"};
        }
        budget.values += found;
        return std::nullopt;
    };

    // A header written inside another stream's data is data, unless a cross-reference table names
    // it. With a cross-reference stream anywhere in the file, its entries could name it too: then
    // every header counts. Most files have none, so the walk first assumes there is none and
    // starts over, with the budget as it was, on meeting one.
    const std::size_t decoded_before = budget.decoded;
    // Kept so that a restart can restore the budget exactly as the first pass found it.
    const bool values_exceeded_before = budget.values_exceeded;
    std::size_t failure_at = 0;  // the "obj" keyword of the header that failed
    std::optional<std::vector<std::size_t>> named;  // read on first need
    // The end of the data of the furthest stream counted so far; a header before it lies inside
    // some counted stream's data.
    std::size_t covered_until = 0;
    bool any_xref_stream = false;
    // Without every_header_counts, the first cross-reference stream seen stops the walk. Headers
    // inside counted stream data then count only when a classic table entry points at the start of
    // their "n g obj".
    auto check = [&](const StreamHeader& h, bool every_header_counts) -> std::optional<LoadCheckFailure> {
        if (!every_header_counts && h.xref_stream) {
            any_xref_stream = true;
            stop = true;
            return std::nullopt;
        }
        if (!every_header_counts && h.obj < covered_until) {
            if (!named) named = classic_xref_offsets(bytes);
            const std::size_t start = header_start(bytes, h.obj);
            if (!std::binary_search(named->begin(), named->end(), start)) return std::nullopt;
        }
        // Every stream that counts widens the covered range, even one that is neither an object
        // nor a cross-reference stream.
        covered_until = std::max(covered_until, h.data_end);
        if (!h.object_stream && !h.xref_stream) return std::nullopt;
        failure_at = h.obj;
        return check_stream(h);
    };
    // First pass, on the assumption that there is no cross-reference stream.
    auto failure = each_header(0, [&](const StreamHeader& h) { return check(h, false); });
    // A failure was returned before any cross-reference stream was seen, so the rest of the file
    // is only searched for one.
    if (failure && !any_xref_stream) {
        // Stopped early: the verdict holds only if no cross-reference stream comes later.
        stop = false;
        each_header(failure_at + 3, [&](const StreamHeader& h) {
            if (h.xref_stream) {
                any_xref_stream = true;
                stop = true;
            }
            return std::optional<LoadCheckFailure>();
        });
    }
    // With no cross-reference stream anywhere, the first pass's verdict, failure or none, stands.
    if (!any_xref_stream) return failure;
    // Second pass from the start, with the budget restored and every stream header checked,
    // including those inside other streams' data.
    budget.decoded = decoded_before;
    budget.values = budget.base_values;
    budget.values_exceeded = values_exceeded_before;
    covered_until = 0;
    stop = false;
    return each_header(0, [&](const StreamHeader& h) { return check(h, true); });
}

}  // namespace vantle::pdf
