"""End-to-end fixtures for the stream-safety rows: stream /Length and end-of-line markers, filters,
and digital signatures (a real PKCS#7 signature made with `cryptography` at test time)."""
import datetime

import pytest

import vantle
from pdf_fixtures import expand, minimal_pdf

crypto = pytest.importorskip("cryptography")
from cryptography import x509  # noqa: E402
from cryptography.hazmat.primitives import hashes, serialization  # noqa: E402
from cryptography.hazmat.primitives.asymmetric import ec  # noqa: E402
from cryptography.hazmat.primitives.serialization import pkcs7  # noqa: E402
from cryptography.x509.oid import NameOID  # noqa: E402


def rules(data, profile):
    return [f.rule_id for f in vantle.validate_pdf_bytes(data, profile=profile).failures]


def with_stream(raw: bytes) -> bytes:
    """A minimal document with `raw` written as object 6, exactly as given."""
    return minimal_pdf(extra_objects="{{object 6 0}}\n" + raw.decode("latin-1") + "\nendobj\n")


@pytest.mark.parametrize(
    "raw,length,eol",
    [
        (b"<< /Length 10 >>\nstream\r\n0123456789\nendstream", False, False),
        (b"<< /Length 10 >>\nstream\r0123456789\nendstream", False, True),
        (b"<< >>\nstream\n0123456789\nendstream", True, False),
        (b"<< /Length 10 >>\nstream\n0123456789endstream", True, True),
        (b"<< /Length 11 >>\nstream\n0123456789\nendstream", True, False),
        # Data that ends in CR, then the LF marker: the CR is data, the length is right.
        (b"<< /Length 11 >>\nstream\n0123456789\r\nendstream", False, False),
    ],
    ids=["correct", "CR-after-keyword", "no-length", "no-EOL-before-endstream", "length-counts-EOL", "data-ends-in-CR"],
)
def test_stream_length_and_eol(raw, length, eol):
    found = rules(with_stream(raw), "2b")
    assert ("PDFA2B-STREAM-LENGTH-001" in found) == length
    assert ("PDFA2B-STREAM-EOL-001" in found) == eol


def test_forbidden_filters_by_part():
    data = with_stream(b"<< /Length 2 /Filter [/FlateDecode /LZWDecode] >>\nstream\nxx\nendstream")
    assert "PDFA1B-STREAM-LZW-001" in rules(data, "1b")
    found = rules(data, "2b")
    assert "PDFA2B-STREAM-FILTER-001" in found and "PDFA2B-STREAM-LZW-001" not in found


# ---------------------------------------------------------------------------------------------
# Signatures

CONTENTS_HEX_DIGITS = 8192
RANGE_SLOT = b"[0000000000 0000000000 0000000000 0000000000]"


@pytest.fixture(scope="module")
def signer():
    key = ec.generate_private_key(ec.SECP256R1())
    name = x509.Name([x509.NameAttribute(NameOID.COMMON_NAME, "vantle test")])
    now = datetime.datetime.now(datetime.timezone.utc)
    cert = (
        x509.CertificateBuilder()
        .subject_name(name)
        .issuer_name(name)
        .public_key(key.public_key())
        .serial_number(1)
        .not_valid_before(now - datetime.timedelta(days=1))
        .not_valid_after(now + datetime.timedelta(days=1))
        .sign(key, hashes.SHA256())
    )
    return key, cert


def unsigned_file() -> bytes:
    sig = (
        "{{object 6 0}}\n<< /Type /Sig /Filter /Adobe.PPKLite /SubFilter /adbe.pkcs7.detached /ByteRange "
        + RANGE_SLOT.decode()
        + " /Contents <"
        + "0" * CONTENTS_HEX_DIGITS
        + "> >>\nendobj\n"
    )
    return minimal_pdf(extra_objects=sig)


def sign(data: bytes, signer, *, end: int | None = None, contents: bytes | None = None) -> bytes:
    """Fills the range slot ([0 b c end-c], the gap being the /Contents string) and signs those bytes."""
    slot = data.index(RANGE_SLOT)
    b = data.index(b"<", data.index(b"/Contents", slot))
    c = data.index(b">", b) + 1
    end = len(data) if end is None else end
    rng = b"[%010d %010d %010d %010d]" % (0, b, c, end - c)
    data = data[:slot] + rng + data[slot + len(rng) :]
    if contents is None:
        key, cert = signer
        signed = data[:b] + data[c:end]
        contents = (
            pkcs7.PKCS7SignatureBuilder()
            .set_data(signed)
            .add_signer(cert, key, hashes.SHA256())
            .sign(serialization.Encoding.DER, [pkcs7.PKCS7Options.DetachedSignature])
        )
    digits = contents.hex().upper().encode().ljust(CONTENTS_HEX_DIGITS, b"0")
    return data[: b + 1] + digits + data[c - 1 :]


def update(data: bytes) -> bytes:
    """An incremental update: one new object, its table and a trailer pointing back."""
    prev = int(data[data.rindex(b"startxref") + 9 :].split()[0])
    at = len(data)
    body = b"7 0 obj\n<< /Producer (update) >>\nendobj\n"
    xref = at + len(body)
    return (
        data
        + body
        + b"xref\n0 1\n0000000000 65535 f \n7 1\n%010d 00000 n \n" % at
        + b"trailer\n<< /Size 8 /Root 1 0 R /Prev %d >>\nstartxref\n%d\n%%%%EOF\n" % (prev, xref)
    )


SIGNATURE_RULES = ("PDFA2B-SIGNATURE-BYTERANGE-001", "PDFA2B-SIGNATURE-CERTIFICATE-001", "PDFA2B-SIGNATURE-SIGNER-COUNT-001")


def signature_rules(data):
    return [r for r in rules(data, "2b") if r in SIGNATURE_RULES]


def test_signed_file_passes(signer):
    assert signature_rules(sign(unsigned_file(), signer)) == []


def test_update_after_a_signature_leaves_bytes_outside_its_range(signer):
    # The range must reach the end of the file; an incremental update adds bytes it does not cover.
    assert signature_rules(update(sign(unsigned_file(), signer))) == ["PDFA2B-SIGNATURE-BYTERANGE-001"]


def test_byte_range_must_reach_the_end_of_the_file(signer):
    data = unsigned_file()
    assert signature_rules(sign(data, signer, end=len(data) - 100)) == ["PDFA2B-SIGNATURE-BYTERANGE-001"]
    assert signature_rules(sign(data, signer, end=len(data) + 100)) == []


def test_signature_without_certificate(signer):
    key, _ = signer
    data = unsigned_file()
    no_certs = (
        pkcs7.PKCS7SignatureBuilder()
        .set_data(b"x")
        .add_signer(signer[1], key, hashes.SHA256())
        .sign(serialization.Encoding.DER, [pkcs7.PKCS7Options.DetachedSignature, pkcs7.PKCS7Options.NoCerts])
    )
    assert signature_rules(sign(data, signer, contents=no_certs)) == ["PDFA2B-SIGNATURE-CERTIFICATE-001"]


def test_hostile_der_length_is_bounded(signer):
    # A SEQUENCE claiming 2^32 - 1 bytes, and one whose length needs five bytes.
    for contents in (bytes.fromhex("3084FFFFFFFF06092A864886F70D010702"), bytes.fromhex("30850100000000")):
        assert signature_rules(sign(unsigned_file(), signer, contents=contents)) == []


def test_freed_stream_object_is_not_measured():
    """A stream object whose cross-reference entry is free is not part of the document: its wrong
    /Length is nobody's business, while the same object in use fails."""
    data = with_stream(b"<< /Length 0 >>\nstream\nq\nQ\nendstream")
    assert "PDFA1B-STREAM-LENGTH-001" in rules(data, "1b")
    xref = data.index(b"xref")
    lines = data[xref:].split(b"\n")
    entry = lines[2 + 6]  # after "xref" and the subsection header: entries 0..n
    assert entry.endswith(b" n ") or entry.endswith(b" n")
    lines[2 + 6] = b"0000000000 00001 f" + entry[len(b"0000000000 00001 f"):]
    freed = data[:xref] + b"\n".join(lines)
    assert "PDFA1B-STREAM-LENGTH-001" not in rules(freed, "1b")
