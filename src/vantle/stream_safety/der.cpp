/*
 * Reads just enough DER to learn the outline of a PKCS#7 signature. der_tlv decodes one tag and
 * length and checks that the content fits inside a bound. der_children repeats der_tlv until a
 * range is filled exactly. read_pkcs7_shape follows one fixed path with them, ContentInfo then [0]
 * then SignedData, and from there only into its SET. Tags are compared as whole single bytes.
 */
#include "vantle/stream_safety/der.hpp"

#include <algorithm>

namespace vantle::stream_safety {

namespace {

constexpr std::uint8_t kSequence = 0x30;
constexpr std::uint8_t kSet = 0x31;
constexpr std::uint8_t kObjectIdentifier = 0x06;
constexpr std::uint8_t kContextZero = 0xA0;
// 1.2.840.113549.1.7.2, id-signedData.
constexpr std::string_view kSignedDataOid{"\x2A\x86\x48\x86\xF7\x0D\x01\x07\x02", 9};

}  // namespace

// For example, the bytes 30 82 01 00 give tag 0x30, long form with count 2 and length 0x0100 =
// 256. The content then starts at offset + 4, and the call succeeds only if 256 bytes remain
// before limit.
std::optional<DerTlv> der_tlv(std::string_view bytes, std::size_t offset, std::size_t limit) {
    limit = std::min(limit, bytes.size());
    if (offset >= limit || limit - offset < 2) return std::nullopt;
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(bytes[i]); };
    DerTlv tlv;
    tlv.tag = byte(offset);
    std::size_t pos = offset + 1;
    const std::uint8_t first = byte(pos++);
    std::uint64_t length = 0;
    if (first < 0x80) {
        length = first;
    } else {
        const std::size_t count = first & 0x7F;
        // 0x80 is the indefinite form (not DER); more than four length bytes is more than any
        // signature needs.
        if (count == 0 || count > 4 || limit - pos < count) return std::nullopt;
        // With at most four length bytes the value stays below 2^32, so the shifts cannot overflow
        // the 64-bit length.
        for (std::size_t i = 0; i < count; ++i) length = (length << 8) | byte(pos++);
    }
    // The length is compared with the space left rather than adding it to pos, so a huge length
    // cannot wrap past the bound.
    if (length > limit - pos) return std::nullopt;
    tlv.content = {pos, pos + static_cast<std::size_t>(length)};
    tlv.end = tlv.content.end;
    return tlv;
}

std::optional<std::vector<DerTlv>> der_children(std::string_view bytes, DerRange range) {
    std::vector<DerTlv> out;
    std::size_t pos = range.begin;
    // Every element takes at least two bytes, so the loop ends within (end - begin) / 2 steps.
    while (pos < range.end) {
        auto tlv = der_tlv(bytes, pos, range.end);
        if (!tlv) return std::nullopt;
        out.push_back(*tlv);
        pos = tlv->end;
    }
    // Because der_tlv is bounded by range.end, pos can only stop at exactly range.end. This check
    // only confirms that.
    if (pos != range.end) return std::nullopt;
    return out;
}

std::optional<Pkcs7Shape> read_pkcs7_shape(std::string_view contents) {
    auto outer = der_tlv(contents, 0);
    if (!outer || outer->tag != kSequence) return std::nullopt;
    auto info = der_children(contents, outer->content);
    // Only the first two children are examined; any further children of ContentInfo are ignored.
    if (!info || info->size() < 2) return std::nullopt;
    const DerTlv& oid = (*info)[0];
    if (oid.tag != kObjectIdentifier ||
        contents.substr(oid.content.begin, oid.content.end - oid.content.begin) != kSignedDataOid)
        return std::nullopt;
    const DerTlv& wrapper = (*info)[1];
    if (wrapper.tag != kContextZero) return std::nullopt;
    // The SignedData element need not fill the [0] wrapper: any bytes after it inside the wrapper
    // are not read.
    auto signed_data = der_tlv(contents, wrapper.content.begin, wrapper.content.end);
    if (!signed_data || signed_data->tag != kSequence) return std::nullopt;
    auto fields = der_children(contents, signed_data->content);
    if (!fields) return std::nullopt;
    Pkcs7Shape shape;
    const DerTlv* signer_infos = nullptr;
    // A [0] child anywhere marks certificates as present. If several SETs occur, the last one
    // assigned wins, and it decides the signer count.
    for (const DerTlv& f : *fields) {
        if (f.tag == kContextZero) shape.has_certificates = true;
        if (f.tag == kSet) signer_infos = &f;
    }
    // With no SET, signer_count stays 0. A SET whose contents do not split into whole elements
    // makes the entire shape unreadable.
    if (signer_infos) {
        auto signers = der_children(contents, signer_infos->content);
        if (!signers) return std::nullopt;
        shape.signer_count = signers->size();
    }
    return shape;
}

}  // namespace vantle::stream_safety
