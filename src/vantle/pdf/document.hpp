// A document as loaded by the PDF object reader: object table, trailer, version, encryption state,
// and stream decoding under a byte ceiling. The only door to qpdf.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vantle/core/errors.hpp"
#include "vantle/pdf/load_check.hpp"
#include "vantle/pdf/object.hpp"

namespace vantle::pdf {

struct LoadOptions {
    bool strict = true;                     // strict: qpdf's recovery off; lenient: recovery on
    std::size_t max_decoded_stream_size = 33554432;  // per-stream decompression ceiling
    // What the loads of one run may spend together (decoding before the reader sees the file, and
    // direct objects); without it each load has only the per-stream ceiling.
    LoadBudget* budget = nullptr;
    // The caller keeps the bytes alive and unchanged for as long as the document lives, so the
    // document reads them in place instead of holding its own copy.
    bool borrow_bytes = false;
};

struct EncryptionState {
    std::optional<std::int64_t> permissions;  // /P exactly as written (signed; callers take its 32-bit pattern)
    std::optional<PdfObjectId> dictionary_id;
};

// Why a stream could not be decoded.
struct DecodeError {
    enum class Kind : std::uint8_t { CeilingExceeded, Unsupported, Failed };
    DecodeError() = default;
    DecodeError(Kind k, std::string m, std::string p = {})
        : kind(k), message(std::move(m)), partial(std::move(p)) {}

    Kind kind = Kind::Failed;
    std::string message;
    // Failed: what the filters produced before the data broke off (a Flate stream cut short
    // still yields its first part), within the ceiling.
    std::string partial;
};

class Document {
public:
    ~Document();
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    // Loads from bytes; every reader exception becomes a ReaderError.
    //
    // Before the reader sees the bytes, the cross-reference and object streams it would decode by
    // itself are decoded here under the ceiling (check_internal_streams); passing a ceiling, or the
    // budget's total, fails with ReaderErrorKind::DecompressionMemoryLimit, and so does too many
    // direct objects (the budget then says values_exceeded), or the reader running out of memory.
    //
    // Strict loading fails with ReaderErrorKind::IndirectObject when any object of the
    // cross-reference table cannot be read cleanly at its position (the reader had to warn or
    // throw while reading it); failures while opening the file (header, startxref, xref,
    // trailer) are ReaderErrorKind::Other. Lenient loading lets the reader rebuild the
    // cross-reference table and turns unreadable objects into Null.
    //
    // Encrypted files are opened with the empty password. When that works, the content is
    // decrypted, /Encrypt is taken out of trailer() and encryption() describes it. When a
    // password is needed, the document still loads with /Encrypt left in trailer(), the
    // encryption dictionary readable, every other object Null, and content_unavailable() true.
    static Result<std::unique_ptr<Document>, ReaderError> load(std::string_view bytes, const LoadOptions& options);

    // A document built from objects already in memory (tests, and code that synthesises small
    // documents). Its streams have no data: decoding them fails.
    static std::unique_ptr<Document> from_objects(std::vector<std::pair<PdfObjectId, ObjectPtr>> objects,
                                                  Dictionary trailer, std::string version = "1.7",
                                                  std::optional<EncryptionState> encryption = std::nullopt);

    // The object table: the object with this id, or nullptr. Objects are converted from the
    // reader's form when first asked for, once each.
    const Object* object(PdfObjectId id) const;
    ObjectPtr object_ptr(PdfObjectId id) const;
    // Every id in the table, ascending.
    const std::vector<PdfObjectId>& object_ids() const;
    std::size_t object_count() const;
    // The reader failed to read this object (lenient loading then gives Null): a damaged object
    // stream, an unreadable filter, broken syntax. A Null written as such is readable.
    bool unreadable(PdfObjectId id) const;
    // Direct objects in the loaded table (every top-level value, array element and dictionary or
    // stream-dictionary value), counted up to `stop_after` + 1. Converts the objects it counts.
    std::uint64_t direct_object_count(std::uint64_t stop_after) const;

    const Dictionary& trailer() const;
    const std::string& version() const;  // e.g. "1.7"
    const std::optional<EncryptionState>& encryption() const;
    // The document is encrypted with a password we do not have: only the trailer, the object
    // ids and the encryption dictionary could be read.
    bool content_unavailable() const;

    // Decodes a stream with its filters. Output above `limit` bytes fails with CeilingExceeded.
    // `warned`, when given, tells whether the reader decoded with a warning (a Flate stream that
    // ends before its end marker decodes, with a warning, to what it holds).
    Result<std::string, DecodeError> decode_stream(const Stream& stream, std::size_t limit,
                                                   bool* warned = nullptr) const;
    // The stream's bytes as stored (after decryption, before filters).
    Result<std::string, DecodeError> raw_stream_data(const Stream& stream, std::size_t limit) const;

    struct Impl;

private:
    explicit Document(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace vantle::pdf
