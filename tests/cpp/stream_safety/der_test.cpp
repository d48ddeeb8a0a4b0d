/*
 * Tests the DER reader against elements built by hand. tlv writes one element with the shortest
 * length form, and pkcs7 wraps signed-data fields in an outer sequence with a content-type OID and
 * a [0] tag. read_pkcs7_shape must report whether certificates are present and how many signer
 * infos there are, or return nothing for anything it does not read as a signature. der_tlv is also
 * checked to keep element lengths inside the range it is given.
 */
#include "vantle/stream_safety/der.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using vantle::stream_safety::der_tlv;
using vantle::stream_safety::read_pkcs7_shape;

// One DER element with the shortest length form.
std::string tlv(unsigned char tag, const std::string& content) {
    std::string out(1, static_cast<char>(tag));
    const std::size_t n = content.size();
    // Below 0x80 the length is one byte. 0x81 adds one byte for up to 255, and 0x82 adds two
    // big-endian bytes, so content is limited to 65535 bytes.
    if (n < 0x80) {
        out.push_back(static_cast<char>(n));
    } else if (n < 0x100) {
        out += "\x81";
        out.push_back(static_cast<char>(n));
    } else {
        out += "\x82";
        out.push_back(static_cast<char>(n >> 8));
        out.push_back(static_cast<char>(n & 0xFF));
    }
    return out + content;
}

const std::string kSignedDataOid = tlv(0x06, "\x2A\x86\x48\x86\xF7\x0D\x01\x07\x02");
const std::string kVersion = tlv(0x02, "\x01");
const std::string kDigests = tlv(0x31, tlv(0x30, tlv(0x06, "\x60\x86\x48\x01\x65\x03\x04\x02\x01")));
const std::string kContent = tlv(0x30, tlv(0x06, "\x2A\x86\x48\x86\xF7\x0D\x01\x07\x01"));
// 300 bytes of certificate content force the two-byte length form inside this element.
const std::string kCertificates = tlv(0xA0, tlv(0x30, std::string(300, 'c')));
const std::string kSigner = tlv(0x30, kVersion + std::string(20, 's'));

std::string pkcs7(const std::string& signed_data_fields, const std::string& oid = kSignedDataOid) {
    return tlv(0x30, oid + tlv(0xA0, tlv(0x30, signed_data_fields)));
}

struct ShapeCase {
    const char* name;
    std::string bytes;
    std::optional<bool> certificates;  // nothing: not read as a signature
    std::size_t signers;
};

// Trailing zero bytes after the element are accepted. The certificates element is optional, and
// the signer count is the number of elements in the last set, zero included. A different OID, a
// truncated element, an indefinite length, a length past the data and five length bytes all give
// no shape.
TEST(Pkcs7Shape, Cases) {
    const std::string one_signer = tlv(0x31, kSigner);
    const ShapeCase cases[] = {
        {"certificate and one signer", pkcs7(kVersion + kDigests + kContent + kCertificates + one_signer), true, 1},
        {"zero padding after the element",
         pkcs7(kVersion + kDigests + kContent + kCertificates + one_signer) + std::string(2000, '\0'), true, 1},
        {"no certificates", pkcs7(kVersion + kDigests + kContent + one_signer), false, 1},
        {"two signers", pkcs7(kVersion + kDigests + kContent + kCertificates + tlv(0x31, kSigner + kSigner)), true, 2},
        {"no signer infos", pkcs7(kVersion + kDigests + kContent + kCertificates + tlv(0x31, "")), true, 0},
        {"data OID instead of signedData",
         pkcs7(kVersion + kDigests + kContent + kCertificates + one_signer,
               tlv(0x06, "\x2A\x86\x48\x86\xF7\x0D\x01\x07\x01")),
         std::nullopt, 0},
        {"outer element longer than the string", pkcs7(kVersion + kDigests).substr(0, 10), std::nullopt, 0},
        {"indefinite length", std::string("\x30\x80", 2) + kSignedDataOid + std::string(2, '\0'), std::nullopt, 0},
        {"a length of 2^32 - 1", std::string("\x30\x84\xFF\xFF\xFF\xFF", 6) + kSignedDataOid, std::nullopt, 0},
        {"five length bytes (2^32)", std::string("\x30\x85\x01\x00\x00\x00\x00", 7) + kSignedDataOid, std::nullopt,
         0},
        {"empty", "", std::nullopt, 0},
        {"not DER at all", "<not a signature>", std::nullopt, 0},
    };
    for (const ShapeCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto shape = read_pkcs7_shape(c.bytes);
        ASSERT_EQ(shape.has_value(), c.certificates.has_value());
        if (!shape) continue;
        EXPECT_EQ(shape->has_certificates, *c.certificates);
        EXPECT_EQ(shape->signer_count, c.signers);
    }
}

TEST(DerTlv, LengthsStayInsideTheirRange) {
    const std::string long_form = tlv(0x04, std::string(200, 'x'));
    auto t = der_tlv(long_form, 0);
    ASSERT_TRUE(t);
    // 200 bytes take the 0x81 form, so the tag and two length bytes put the content at offset 3.
    EXPECT_EQ(t->content.begin, 3u);
    EXPECT_EQ(t->end, long_form.size());
    // The same element is refused when the range given ends before it does.
    EXPECT_FALSE(der_tlv(long_form, 0, long_form.size() - 1));
    // A lone tag byte with no length byte is refused.
    EXPECT_FALSE(der_tlv(std::string("\x04", 1), 0));
}

}  // namespace
