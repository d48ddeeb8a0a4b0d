// A bounded reader of DER (tag, length, value) for the shape of a PKCS#7 signature. It reads
// definite lengths only (at most four length bytes) and never lets a length reach past the range
// it was given, so a hostile length costs nothing; it does not recurse.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace vantle::stream_safety {

struct DerRange {
    std::size_t begin = 0;
    std::size_t end = 0;  // one past the last byte
};

struct DerTlv {
    std::uint8_t tag = 0;
    DerRange content;
    std::size_t end = 0;  // one past the element (== content.end)
};

// One element starting at `offset`, inside [offset, limit) of `bytes` (limit defaults to the end).
std::optional<DerTlv> der_tlv(std::string_view bytes, std::size_t offset, std::size_t limit = std::string_view::npos);

// The consecutive elements that fill `range` exactly; nothing when they do not.
std::optional<std::vector<DerTlv>> der_children(std::string_view bytes, DerRange range);

// What the shape of a PKCS#7 signature says about its signers.
struct Pkcs7Shape {
    bool has_certificates = false;      // SignedData holds a [0] certificates element
    std::size_t signer_count = 0;       // children of the last SET of SignedData
};

// Reads a /Contents string as ContentInfo { signedData OID, [0] SignedData }; nothing when the
// bytes do not have that shape (padding after the outer element is allowed).
std::optional<Pkcs7Shape> read_pkcs7_shape(std::string_view contents);

}  // namespace vantle::stream_safety
