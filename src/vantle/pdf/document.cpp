// The qpdf adapter. qpdf parses every object at load time, so that every reader failure surfaces
// here, as a value, instead of deep inside a rule family; each object is converted into our model
// when it is first asked for, once. qpdf handles are kept for the objects not converted yet and for
// streams, whose data is decoded on demand under a byte ceiling.
#define POINTERHOLDER_TRANSITION 4
#include "vantle/pdf/document.hpp"

#include <qpdf/Constants.h>
#include <qpdf/Pipeline.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFLogger.hh>
#include <qpdf/QPDFObjGen.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFXRefEntry.hh>

#include <zlib.h>

#include <algorithm>
#include <set>
#include <cctype>
#include <charconv>
#include <exception>
#include <limits>
#include <new>
#include <stdexcept>
#include <unordered_map>

#include "vantle/pdf/filters.hpp"

namespace vantle::pdf {

namespace {

// qpdf itself refuses containers nested deeper than a few hundred levels; this bound keeps our own
// recursive conversion safe whatever qpdf hands over. Deeper content becomes Null.
constexpr int kMaxNesting = 1024;

// Key used in the copy of an encrypted file whose password we lack: same length as "Encrypt", so
// no byte offset moves, and qpdf no longer tries to set up decryption.
constexpr std::string_view kEncryptKey = "Encrypt";
constexpr std::string_view kHiddenEncryptKey = "EncrypX";

std::shared_ptr<QPDFLogger> silent_logger() {
    auto logger = QPDFLogger::create();
    logger->setInfo(logger->discard());
    logger->setWarn(logger->discard());
    logger->setError(logger->discard());
    logger->setSave(logger->discard(), false);
    return logger;
}

std::unique_ptr<QPDF> new_reader(bool strict) {
    auto q = std::make_unique<QPDF>();
    q->setLogger(silent_logger());
    q->setSuppressWarnings(true);
    q->setAttemptRecovery(!strict);
    return q;
}

ReaderError reader_error(ReaderErrorKind kind, std::string message) {
    if (message.empty()) message = "unknown reader failure";
    return ReaderError{kind, std::move(message)};
}

bool is_delimiter(unsigned char c) {
    switch (c) {
        case 0: case '\t': case '\n': case '\f': case '\r': case ' ':
        case '(': case ')': case '<': case '>': case '[': case ']': case '{': case '}': case '/': case '%':
            return true;
        default:
            return false;
    }
}

bool contains_ci(std::string_view text, std::string_view word) {
    auto it = std::search(text.begin(), text.end(), word.begin(), word.end(), [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
    });
    return it != text.end();
}

// Renames every "/Encrypt" name token. Returns false when there was none.
bool hide_encrypt_keys(std::string& bytes) {
    bool any = false;
    const std::string needle = "/" + std::string(kEncryptKey);
    for (std::size_t pos = bytes.find(needle); pos != std::string::npos; pos = bytes.find(needle, pos + 1)) {
        std::size_t end = pos + needle.size();
        if (end < bytes.size() && !is_delimiter(static_cast<unsigned char>(bytes[end]))) continue;
        bytes.replace(pos + 1, kHiddenEncryptKey.size(), kHiddenEncryptKey);
        any = true;
    }
    return any;
}

// qpdf reads "n g obj  m h R  endobj" as the integer m followed by junk. Recognise that exact
// shape from the raw bytes so an object that is itself a reference stays a reference.
std::optional<PdfObjectId> top_level_reference(std::string_view bytes, std::int64_t offset) {
    if (offset < 0 || static_cast<std::uint64_t>(offset) >= bytes.size()) return std::nullopt;
    std::size_t p = static_cast<std::size_t>(offset);
    auto skip_ws = [&] {
        while (p < bytes.size()) {
            unsigned char c = static_cast<unsigned char>(bytes[p]);
            if (c == 0 || c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ') {
                ++p;
            } else if (c == '%') {
                while (p < bytes.size() && bytes[p] != '\n' && bytes[p] != '\r') ++p;
            } else {
                break;
            }
        }
    };
    auto integer = [&]() -> std::optional<std::uint64_t> {
        std::size_t start = p;
        std::uint64_t v = 0;
        while (p < bytes.size() && bytes[p] >= '0' && bytes[p] <= '9' && p - start < 12) {
            v = v * 10 + static_cast<std::uint64_t>(bytes[p] - '0');
            ++p;
        }
        if (p == start) return std::nullopt;
        return v;
    };
    auto keyword = [&](std::string_view k) {
        if (bytes.substr(p, k.size()) != k) return false;
        std::size_t end = p + k.size();
        if (end < bytes.size() && !is_delimiter(static_cast<unsigned char>(bytes[end]))) return false;
        p = end;
        return true;
    };
    skip_ws();
    if (!integer()) return std::nullopt;
    skip_ws();
    if (!integer()) return std::nullopt;
    skip_ws();
    if (!keyword("obj")) return std::nullopt;
    skip_ws();
    auto num = integer();
    if (!num) return std::nullopt;
    skip_ws();
    auto gen = integer();
    if (!gen) return std::nullopt;
    skip_ws();
    if (!keyword("R")) return std::nullopt;
    skip_ws();
    if (!keyword("endobj")) return std::nullopt;
    if (*num == 0 || *num > std::numeric_limits<std::uint32_t>::max() || *gen > 0xFFFF) return std::nullopt;
    return PdfObjectId{static_cast<std::uint32_t>(*num), static_cast<std::uint16_t>(*gen)};
}

std::optional<PdfObjectId> to_id(QPDFObjGen og) {
    if (og.getObj() <= 0 || og.getGen() < 0 || og.getGen() > 0xFFFF) return std::nullopt;
    return PdfObjectId{static_cast<std::uint32_t>(og.getObj()), static_cast<std::uint16_t>(og.getGen())};
}

// Collects qpdf's decoded output, refusing to grow past the ceiling. qpdf catches the exception
// and reports failure; `exceeded` tells the two failures apart.
class CeilingSink final : public Pipeline {
public:
    CeilingSink(std::string& out, std::size_t limit) : Pipeline("vantle ceiling", nullptr), out_(out), limit_(limit) {}
    void write(unsigned char const* data, size_t len) override {
        if (len > limit_ || out_.size() > limit_ - len) {
            exceeded = true;
            throw std::length_error("decoded stream exceeds the ceiling");
        }
        out_.append(reinterpret_cast<const char*>(data), len);
    }
    void finish() override {}
    bool exceeded = false;

private:
    std::string& out_;
    std::size_t limit_;
};

std::string filter_names(const Dictionary& dict) {
    const Object* filter = dict.get("Filter");
    if (!filter) return {};
    std::string text;
    auto add = [&](const Object& o) {
        if (const std::string* n = o.as_name()) {
            if (!text.empty()) text += ' ';
            text += '/';
            text += *n;
        }
    };
    if (const Array* arr = filter->as_array()) {
        for (const auto& item : *arr)
            if (item) add(*item);
    } else {
        add(*filter);
    }
    return text;
}

// The filters qpdf decodes at the decode level used here (abbreviations included).
bool all_filters_decodable(const Dictionary& dict) {
    static constexpr std::string_view kDecodable[] = {"FlateDecode",    "Fl",  "LZWDecode",       "LZW",
                                                      "ASCII85Decode",  "A85", "ASCIIHexDecode",  "AHx",
                                                      "RunLengthDecode", "RL", "Crypt"};
    auto known = [](const Object* o) {
        const std::string* n = o ? o->as_name() : nullptr;
        return n && std::find(std::begin(kDecodable), std::end(kDecodable), *n) != std::end(kDecodable);
    };
    const Object* filter = dict.get("Filter");
    if (!filter || filter->is_null()) return true;
    if (const Array* arr = filter->as_array()) {
        for (const auto& item : *arr)
            if (!known(item.get())) return false;
        return true;
    }
    return known(filter);
}

}  // namespace

// The document's indirect objects by id: parallel columns, ids ascending and distinct. An object
// is its converted form, or null until it is first asked for, with its qpdf handle pending until
// then; an object qpdf could not read is marked unreadable.
struct ObjectTable {
    std::vector<PdfObjectId> ids;
    std::vector<ObjectPtr> objects;
    std::vector<QPDFObjectHandle> pending;
    std::vector<bool> unreadable;

    std::size_t size() const { return ids.size(); }

    void reserve(std::size_t n) {
        ids.reserve(n);
        objects.reserve(n);
        pending.reserve(n);
        unreadable.reserve(n);
    }

    void push(PdfObjectId id, ObjectPtr converted, QPDFObjectHandle handle, bool failed) {
        ids.push_back(id);
        objects.push_back(std::move(converted));
        pending.push_back(std::move(handle));
        unreadable.push_back(failed);
    }

    std::ptrdiff_t find(PdfObjectId id) const {
        // Most files number their objects 1, 2, 3 ... without gaps: object n then stands at n - 1.
        // The ids are sorted and distinct, so a match there is the one the search would find.
        if (const std::size_t guess = std::size_t{id.object_number} - 1; guess < ids.size() && ids[guess] == id)
            return static_cast<std::ptrdiff_t>(guess);
        auto it = std::lower_bound(ids.begin(), ids.end(), id);
        if (it == ids.end() || *it != id) return -1;
        return it - ids.begin();
    }

    // Orders the rows by id, keeping the first of rows with the same id.
    void sort_unique() {
        if (std::is_sorted(ids.begin(), ids.end()) && std::adjacent_find(ids.begin(), ids.end()) == ids.end()) return;
        std::vector<std::size_t> order(ids.size());
        for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
        std::stable_sort(order.begin(), order.end(), [&](auto a, auto b) { return ids[a] < ids[b]; });
        ObjectTable sorted;
        sorted.reserve(order.size());
        for (auto i : order) {
            if (!sorted.ids.empty() && sorted.ids.back() == ids[i]) continue;
            sorted.push(ids[i], std::move(objects[i]), std::move(pending[i]), unreadable[i]);
        }
        *this = std::move(sorted);
    }
};

struct Document::Impl {
    // qpdf reads stream data from `bytes` lazily, so they must outlive `qpdf`: either the caller's
    // (LoadOptions::borrow_bytes) or `owned`.
    std::string owned;
    std::string_view bytes;
    std::unique_ptr<QPDF> qpdf;
    ObjectTable table;
    Dictionary trailer;
    std::string version;
    std::optional<EncryptionState> encryption;
    bool content_unavailable = false;
    std::vector<QPDFObjectHandle> streams;  // Stream::handle - 1
    ObjectPtr null_object = make_null();
    // Arrays of numbers are where elements come by the million; the common small integers and the
    // booleans are shared, so such an element costs one pointer.
    static constexpr std::int64_t kSharedIntegers = 256;
    std::vector<ObjectPtr> small_integers;
    ObjectPtr true_object, false_object;
    // Names are interned: a file repeats a few hundred names (/Type, /Font, /Length) across all
    // its objects, and each is one shared object.
    std::unordered_map<std::string, ObjectPtr> names;

    std::ptrdiff_t find(PdfObjectId id) const { return table.find(id); }
    void push(PdfObjectId id, ObjectPtr converted, QPDFObjectHandle handle, bool failed) {
        table.push(id, std::move(converted), std::move(handle), failed);
    }

    const ObjectPtr& at(std::size_t i) {
        std::vector<ObjectPtr>& objects = table.objects;
        if (!objects[i]) {
            QPDFObjectHandle h = std::move(table.pending[i]);
            table.pending[i] = QPDFObjectHandle();
            ObjectPtr converted;
            try {
                converted = h.isInitialized() ? convert(h, 0, true) : null_object;
            } catch (const std::bad_alloc&) {
                throw;
            } catch (const std::exception&) {
                converted = null_object;
            }
            objects[i] = converted ? std::move(converted) : null_object;
        }
        return objects[i];
    }

    ObjectPtr integer(std::int64_t v) {
        if (v < 0 || v >= kSharedIntegers) return make_integer(v);
        if (small_integers.empty()) small_integers.resize(static_cast<std::size_t>(kSharedIntegers));
        ObjectPtr& slot = small_integers[static_cast<std::size_t>(v)];
        if (!slot) slot = make_integer(v);
        return slot;
    }

    ObjectPtr boolean(bool b) {
        ObjectPtr& slot = b ? true_object : false_object;
        if (!slot) slot = make_bool(b);
        return slot;
    }

    ObjectPtr convert(QPDFObjectHandle h, int depth, bool top_level) {
        if (!top_level && h.isIndirect()) {
            if (auto id = to_id(h.getObjGen())) return make_reference(*id);
            return null_object;
        }
        if (depth > kMaxNesting) return null_object;
        switch (h.getTypeCode()) {
            case ::ot_boolean:
                return boolean(h.getBoolValue());
            case ::ot_integer:
                return integer(h.getIntValue());
            case ::ot_real: {
                std::string text = h.getRealValue();
                std::string_view sv = text;
                if (!sv.empty() && sv.front() == '+') sv.remove_prefix(1);
                double v = 0.0;
                auto [ptr, ec] = std::from_chars(sv.data(), sv.data() + sv.size(), v);
                if (ec != std::errc{}) v = 0.0;
                (void)ptr;
                return make_real(v);
            }
            case ::ot_string:
                return make_string(h.getStringValue());
            case ::ot_name: {
                std::string n = h.getName();
                if (!n.empty() && n.front() == '/') n.erase(0, 1);
                auto [it, inserted] = names.try_emplace(std::move(n));
                if (inserted) it->second = make_name(it->first);
                return it->second;
            }
            case ::ot_array: {
                Array items;
                const int n = h.getArrayNItems();
                items.reserve(static_cast<std::size_t>(std::max(n, 0)));
                for (int i = 0; i < n; ++i) items.push_back(convert(h.getArrayItem(i), depth + 1, false));
                return make_array(std::move(items));
            }
            case ::ot_dictionary:
                return make_dictionary(convert_dictionary(h, depth));
            case ::ot_stream: {
                Stream s;
                s.dict = convert_dictionary(h.getDict(), depth);
                s.id = to_id(h.getObjGen());
                streams.push_back(h);
                s.handle = streams.size();
                auto o = std::make_shared<Object>();
                o->value = std::move(s);
                return o;
            }
            default:  // null, reserved, operators, inline images, unresolved, destroyed
                return null_object;
        }
    }

    Dictionary convert_dictionary(QPDFObjectHandle h, int depth) {
        Dictionary d;
        if (depth + 1 > kMaxNesting) return d;
        const auto entries = h.getDictAsMap();
        d.entries.reserve(entries.size());
        for (auto& [key, value] : entries) {
            std::string_view k = key;
            if (!k.empty() && k.front() == '/') k.remove_prefix(1);
            d.entries.emplace_back(std::string(k), convert(value, depth + 1, false));
        }
        return d;
    }

    // The encryption facts from the trailer's /Encrypt: its reference id and the raw /P.
    EncryptionState encryption_state(const Object& encrypt) {
        EncryptionState state;
        const Object* dict_object = &encrypt;
        if (auto id = encrypt.as_reference()) {
            state.dictionary_id = id;
            auto at = find(*id);
            dict_object = at < 0 ? nullptr : this->at(static_cast<std::size_t>(at)).get();
        }
        if (dict_object) {
            if (const Dictionary* dict = dict_object->dictionary_of()) {
                if (const Object* p = dict->get("P")) state.permissions = p->as_integer();
            }
        }
        return state;
    }
};

namespace {

// Has qpdf read every object of the cross-reference table (conversion into our model waits until
// an object is asked for). In strict mode any warning or exception while reading one object fails
// the load as an indirect-object failure; in lenient mode the object is kept as unreadable.
std::optional<ReaderError> read_object_table(Document::Impl& impl, bool strict, bool content_readable,
                                             std::optional<PdfObjectId> only_readable) {
    QPDF& q = *impl.qpdf;
    auto table = q.getXRefTable();
    impl.table.reserve(table.size());
    std::set<int> damaged_object_streams;
    for (const auto& [og, entry] : table) {
        auto id = to_id(og);
        if (!id) continue;
        if (!content_readable && (!only_readable || *only_readable != *id)) {
            impl.push(*id, impl.null_object, QPDFObjectHandle(), false);
            continue;
        }
        QPDFObjectHandle h;
        bool failed = false;
        try {
            h = q.getObjectByObjGen(og);
            h.getTypeCode();  // makes qpdf parse it now
        } catch (const std::bad_alloc&) {
            return reader_error(ReaderErrorKind::DecompressionMemoryLimit,
                                "the reader ran out of memory while reading object " + std::to_string(id->object_number) +
                                    " " + std::to_string(id->generation));
        } catch (const std::exception& e) {
            if (strict && content_readable) return reader_error(ReaderErrorKind::IndirectObject, e.what());
            h = QPDFObjectHandle();
            failed = true;
        }
        ObjectPtr converted;
        // qpdf parses a whole object stream when the first of its objects is asked for, so the
        // warnings of a damaged stream come with that first object; the objects it lost come back
        // as Null later without warnings of their own.
        const bool compressed = entry.getType() == 2;
        if (compressed && q.anyWarnings()) damaged_object_streams.insert(entry.getObjStreamNumber());
        if (compressed && !failed && (!h.isInitialized() || h.isNull()) &&
            damaged_object_streams.count(entry.getObjStreamNumber()))
            failed = true;
        if (q.anyWarnings()) {
            auto warnings = q.getWarnings();
            bool repaired = false;
            if (h.isInitialized() && h.isInteger() && entry.getType() == 1) {
                if (auto ref = top_level_reference(impl.bytes, entry.getOffset())) {
                    converted = make_reference(*ref);
                    repaired = true;
                }
            }
            if (!repaired && strict && content_readable)
                return reader_error(ReaderErrorKind::IndirectObject, warnings.front().what());
            // A Null that came with warnings is what qpdf gives for an object it could not read.
            if (!repaired && (!h.isInitialized() || h.isNull())) failed = true;
        }
        if (failed) converted = impl.null_object;
        if (converted) h = QPDFObjectHandle();
        impl.push(*id, std::move(converted), std::move(h), failed);
    }
    // qpdf's table is ordered by (number, generation) already; ids outside our ranges were
    // dropped, so order is kept. Guard against duplicates all the same.
    impl.table.sort_unique();
    return std::nullopt;
}

// Opens `impl.bytes`. Returns the qpdf exception's error code and text on failure.
constexpr const char* kOutOfMemory = "the reader ran out of memory";

struct OpenFailure {
    qpdf_error_code_e code = qpdf_e_internal;
    std::string message;
    bool out_of_memory = false;
};

std::optional<OpenFailure> open_reader(Document::Impl& impl, bool strict) {
    impl.qpdf = new_reader(strict);
    try {
        impl.qpdf->processMemoryFile("input", impl.bytes.data(), impl.bytes.size(), "");
        impl.qpdf->getWarnings();  // opening warnings are not failures; drop them
        return std::nullopt;
    } catch (const QPDFExc& e) {
        return OpenFailure{e.getErrorCode(), e.what()};
    } catch (const std::bad_alloc&) {
        return OpenFailure{qpdf_e_internal, kOutOfMemory, true};
    } catch (const std::exception& e) {
        return OpenFailure{qpdf_e_internal, e.what()};
    } catch (...) {
        return OpenFailure{qpdf_e_internal, "unknown reader failure"};
    }
}

bool is_encryption_failure(const OpenFailure& f) {
    return f.code == qpdf_e_password || contains_ci(f.message, "encrypt") || contains_ci(f.message, "password");
}

}  // namespace

Document::Document(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Document::~Document() = default;

Result<std::unique_ptr<Document>, ReaderError> Document::load(std::string_view bytes, const LoadOptions& options) {
    auto impl = std::make_unique<Impl>();
    try {
        LoadBudget own_budget;
        if (auto refused = check_internal_streams(bytes, options.max_decoded_stream_size,
                                                  options.budget ? *options.budget : own_budget))
            return reader_error(ReaderErrorKind::DecompressionMemoryLimit, std::move(refused->message));
        if (options.borrow_bytes) {
            impl->bytes = bytes;
        } else {
            impl->owned.assign(bytes.data(), bytes.size());
            impl->bytes = impl->owned;
        }
        bool content_readable = true;
        if (auto failure = open_reader(*impl, options.strict)) {
            // A password we do not have (or an encryption qpdf cannot set up): hide /Encrypt from
            // qpdf so the file structure can still be read, then put the key back in the trailer.
            bool retried = false;
            if (is_encryption_failure(*failure)) {
                std::string hidden(impl->bytes);
                if (hide_encrypt_keys(hidden)) {
                    auto second = std::make_unique<Impl>();
                    second->owned = std::move(hidden);
                    second->bytes = second->owned;
                    if (!open_reader(*second, options.strict)) {
                        QPDFObjectHandle t = second->qpdf->getTrailer();
                        if (t.isDictionary() && t.hasKey("/" + std::string(kHiddenEncryptKey))) {
                            impl = std::move(second);
                            content_readable = false;
                            retried = true;
                        }
                    }
                }
            }
            if (!retried)
                return reader_error(failure->out_of_memory ? ReaderErrorKind::DecompressionMemoryLimit
                                                           : ReaderErrorKind::Other,
                                    failure->message);
        }

        QPDF& q = *impl->qpdf;
        impl->version = q.getPDFVersion();
        {
            ObjectPtr trailer = impl->convert(q.getTrailer(), 0, true);
            if (const Dictionary* d = trailer->as_dictionary()) impl->trailer = *d;
            if (!content_readable) {
                for (auto& [k, v] : impl->trailer.entries)
                    if (k == kHiddenEncryptKey) k = std::string(kEncryptKey);
            }
            q.getWarnings();
        }
        const Object* encrypt = impl->trailer.get(kEncryptKey);
        std::optional<PdfObjectId> encrypt_id = encrypt ? encrypt->as_reference() : std::nullopt;

        if (auto err = read_object_table(*impl, options.strict, content_readable, encrypt_id)) return *err;

        if (!content_readable) {
            impl->content_unavailable = true;
            impl->encryption = encrypt ? impl->encryption_state(*encrypt) : EncryptionState{};
        } else if (q.isEncrypted()) {
            EncryptionState state = encrypt ? impl->encryption_state(*encrypt) : EncryptionState{};
            if (!state.permissions) {
                int r = 0, p = 0;
                if (q.isEncrypted(r, p)) state.permissions = p;
            }
            impl->encryption = state;
            // The content is decrypted: the trailer no longer describes an encrypted document.
            auto& entries = impl->trailer.entries;
            entries.erase(std::remove_if(entries.begin(), entries.end(),
                                         [](const auto& e) { return e.first == kEncryptKey; }),
                          entries.end());
        }
        q.getWarnings();
    } catch (const std::bad_alloc&) {
        return reader_error(ReaderErrorKind::DecompressionMemoryLimit, kOutOfMemory);
    } catch (const std::exception& e) {
        return reader_error(ReaderErrorKind::Other, e.what());
    } catch (...) {
        return reader_error(ReaderErrorKind::Other, "unknown reader failure");
    }
    return std::unique_ptr<Document>(new Document(std::move(impl)));
}

std::unique_ptr<Document> Document::from_objects(std::vector<std::pair<PdfObjectId, ObjectPtr>> objects,
                                                 Dictionary trailer, std::string version,
                                                 std::optional<EncryptionState> encryption) {
    auto impl = std::make_unique<Impl>();
    std::stable_sort(objects.begin(), objects.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& [id, object] : objects) {
        if (!impl->table.ids.empty() && impl->table.ids.back() == id) {
            impl->table.objects.back() = object ? std::move(object) : impl->null_object;  // last one wins
            continue;
        }
        impl->push(id, object ? std::move(object) : impl->null_object, QPDFObjectHandle(), false);
    }
    impl->trailer = std::move(trailer);
    impl->version = std::move(version);
    impl->encryption = std::move(encryption);
    return std::unique_ptr<Document>(new Document(std::move(impl)));
}

const Object* Document::object(PdfObjectId id) const {
    auto at = impl_->find(id);
    return at < 0 ? nullptr : impl_->at(static_cast<std::size_t>(at)).get();
}

ObjectPtr Document::object_ptr(PdfObjectId id) const {
    auto at = impl_->find(id);
    return at < 0 ? nullptr : impl_->at(static_cast<std::size_t>(at));
}

bool Document::unreadable(PdfObjectId id) const {
    auto at = impl_->find(id);
    return at >= 0 && impl_->table.unreadable[static_cast<std::size_t>(at)];
}

std::uint64_t Document::direct_object_count(std::uint64_t stop_after) const {
    // Counted on our model: every object is converted here, once, as it would be when first asked
    // for (and every one is asked for later). Loading has already weighed the values of the file
    // and of its object streams against the same budget, so converting them is bounded. An
    // explicit stack: nesting depth is whatever the file wrote.
    std::uint64_t count = 0;
    std::vector<const Object*> objects;
    auto over = [&] { return count > stop_after; };
    for (std::size_t i = 0; i < impl_->table.size() && !over(); ++i) {
        ++count;
        objects.push_back(impl_->at(i).get());
        while (!objects.empty() && !over()) {
            const Object* o = objects.back();
            objects.pop_back();
            if (const Array* a = o->as_array()) {
                count += a->size();
                for (const auto& e : *a)
                    if (e && (e->is_array() || e->dictionary_of())) objects.push_back(e.get());
            } else if (const Dictionary* d = o->dictionary_of()) {
                count += d->size();
                for (const auto& [k, v] : d->entries)
                    if (v && (v->is_array() || v->dictionary_of())) objects.push_back(v.get());
            }
        }
    }
    return count;
}

const std::vector<PdfObjectId>& Document::object_ids() const { return impl_->table.ids; }
std::size_t Document::object_count() const { return impl_->table.size(); }
const Dictionary& Document::trailer() const { return impl_->trailer; }
const std::string& Document::version() const { return impl_->version; }
const std::optional<EncryptionState>& Document::encryption() const { return impl_->encryption; }
bool Document::content_unavailable() const { return impl_->content_unavailable; }

namespace {

const Object* follow(Document::Impl& impl, const Object* o) {
    for (int hops = 0; o && o->is_reference() && hops < 8; ++hops) {
        const auto at = impl.find(*o->as_reference());
        o = at < 0 ? nullptr : impl.at(static_cast<std::size_t>(at)).get();
    }
    return o && !o->is_reference() ? o : nullptr;
}

// qpdf allocates its predictor rows before it reads any data, so a /Columns in the billions would
// allocate gigabytes ahead of every ceiling: such a row is refused here first.
bool predictor_rows_fit(Document::Impl& impl, const Dictionary& dict, std::size_t limit) {
    const Object* parms = follow(impl, dict.get("DecodeParms"));
    std::vector<const Object*> each;
    if (const Array* arr = parms ? parms->as_array() : nullptr) {
        for (const auto& p : *arr) each.push_back(follow(impl, p.get()));
    } else {
        each.push_back(parms);
    }
    auto integer = [&](const Dictionary& d, std::string_view key, std::int64_t fallback) {
        const Object* v = follow(impl, d.get(key));
        return v && v->is_integer() ? *v->as_integer() : fallback;
    };
    for (const Object* p : each) {
        const Dictionary* d = p ? p->as_dictionary() : nullptr;
        if (!d || integer(*d, "Predictor", 1) < 2) continue;
        FilterStep step;
        step.colors = integer(*d, "Colors", 1);
        step.bits_per_component = integer(*d, "BitsPerComponent", 8);
        step.columns = integer(*d, "Columns", 1);
        // Parameters qpdf refuses are left to it; it allocates nothing for them.
        if (step.colors < 1 || step.columns < 1) continue;
        const std::int64_t bits = step.bits_per_component;
        if (bits != 1 && bits != 2 && bits != 4 && bits != 8 && bits != 16) continue;
        if (!predictor_row_bytes(step, limit)) return false;
    }
    return true;
}

Result<std::string, DecodeError> pipe_stream(Document::Impl& impl, const Stream& stream, std::size_t limit,
                                             bool decode, bool* warned = nullptr) {
    if (!impl.qpdf || stream.handle == 0 || stream.handle > impl.streams.size())
        return DecodeError{DecodeError::Kind::Failed, "stream data is not available"};
    if (decode && !predictor_rows_fit(impl, stream.dict, limit))
        return DecodeError{DecodeError::Kind::CeilingExceeded,
                           "predictor rows exceed the decoded-size limit of " + std::to_string(limit) + " bytes"};
    QPDFObjectHandle h = impl.streams[stream.handle - 1];
    if (stream.id && to_id(h.getObjGen()) != stream.id)
        return DecodeError{DecodeError::Kind::Failed, "stream data is not available"};

    std::string out;
    CeilingSink sink(out, limit);
    bool attempted = false;
    bool ok = false;
    std::string thrown;
    try {
        ok = h.pipeStreamData(&sink, &attempted, 0, decode ? qpdf_dl_specialized : qpdf_dl_none, false, false);
    } catch (const std::bad_alloc&) {
        // Running out of memory says nothing about the data: never read it as undecodable.
        return DecodeError{DecodeError::Kind::CeilingExceeded,
                           "the reader ran out of memory decoding a stream under the limit of " + std::to_string(limit) +
                               " bytes"};
    } catch (const std::exception& e) {
        thrown = e.what();
    } catch (...) {
        thrown = "unknown reader failure";
    }
    std::vector<QPDFExc> warnings;
    try {
        warnings = impl.qpdf->getWarnings();
    } catch (...) {
    }
    const std::string names = filter_names(stream.dict);
    auto unsupported = [&] {
        return DecodeError{DecodeError::Kind::Unsupported,
                           names.empty() ? "stream filters are not supported" : "unsupported stream filter: " + names};
    };
    if (sink.exceeded) {
        // qpdf falls back to piping the stored bytes when it cannot decode a filter; a ceiling hit
        // then says nothing about the decoded size.
        if (decode && !all_filters_decodable(stream.dict)) return unsupported();
        return DecodeError{DecodeError::Kind::CeilingExceeded,
                           "decoded stream data exceeds the limit of " + std::to_string(limit) + " bytes"};
    }
    if (!ok || !thrown.empty()) {
        std::string message = !thrown.empty()      ? thrown
                              : !warnings.empty() ? std::string(warnings.back().what())
                                                  : "could not read stream data";
        return DecodeError{DecodeError::Kind::Failed, std::move(message), decode ? std::move(out) : std::string()};
    }
    // Success without filtering means qpdf could not apply the filters and handed over the stored
    // bytes.
    if (decode && !attempted && stream.dict.get("Filter")) return unsupported();
    if (warned) *warned = !warnings.empty();
    return out;
}

}  // namespace

Result<std::string, DecodeError> Document::decode_stream(const Stream& stream, std::size_t limit,
                                                         bool* warned) const {
    if (warned) *warned = false;
    return pipe_stream(*impl_, stream, limit, true, warned);
}

Result<std::string, DecodeError> Document::raw_stream_data(const Stream& stream, std::size_t limit) const {
    return pipe_stream(*impl_, stream, limit, false);
}

}  // namespace vantle::pdf
