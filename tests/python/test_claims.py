"""Documents that claim PDF/A and PDF/UA together: one report per claim, from one call."""

from __future__ import annotations

import json
import pickle
import traceback

import pytest

import vantle
from conftest import _XMP_HEAD, _XMP_TAIL, build_pdf


def both_claims_xmp(pdfa_part: str = "2", conformance: str = "B") -> bytes:
    body = (
        b'<rdf:Description rdf:about="" xmlns:pdfaid="http://www.aiim.org/pdfa/ns/id/">\n'
        b"<pdfaid:part>" + pdfa_part.encode() + b"</pdfaid:part>\n"
        b"<pdfaid:conformance>" + conformance.encode() + b"</pdfaid:conformance>\n"
        b"</rdf:Description>\n"
        b'<rdf:Description rdf:about="" xmlns:pdfuaid="http://www.aiim.org/pdfua/ns/id/">\n'
        b"<pdfuaid:part>1</pdfuaid:part>\n"
        b"</rdf:Description>\n"
    )
    return _XMP_HEAD + body + _XMP_TAIL


@pytest.fixture(scope="module")
def both_claims_pdf() -> bytes:
    return build_pdf(xmp=both_claims_xmp(), version="1.7")


def test_both_claims_give_the_two_single_profile_reports(both_claims_pdf, write):
    path = write("both.pdf", both_claims_pdf)
    with pytest.raises(vantle.ProfileError, match="both PDF/A and PDF/UA"):
        vantle.validate_pdf(str(path))  # a single report still needs a profile
    for source in (str(path), path, both_claims_pdf):
        reports = vantle.validate_claims(source)
        assert [r.profile for r in reports] == [vantle.ValidationProfile.PdfA2b, vantle.ValidationProfile.PdfUa1]
        for report in reports:
            if isinstance(source, bytes):
                single = vantle.validate_pdf_bytes(source, profile=report.profile)
            else:
                single = vantle.validate_pdf(str(path), profile=report.profile)
            assert report.to_json() == single.to_json()


@pytest.mark.parametrize(
    ("xmp", "expected"),
    [
        (b"pdfa", ["1b"]),
        (b"pdfua", ["ua1"]),
    ],
)
def test_a_single_claim_gives_one_report(pdfa1b_pdf, pdfua_pdf, xmp, expected):
    data = pdfa1b_pdf if xmp == b"pdfa" else pdfua_pdf
    reports = vantle.validate_claims(data)
    assert [r.profile.value for r in reports] == expected
    assert reports[0].to_json() == vantle.validate_pdf_bytes(data).to_json()


def test_no_claim_and_a_malformed_claim_are_profile_errors(plain_pdf, lowercase_conformance_pdf):
    with pytest.raises(vantle.ProfileError, match="does not declare"):
        vantle.validate_claims(plain_pdf)
    with pytest.raises(vantle.ProfileError, match="do not identify a supported PDF/A profile"):
        vantle.validate_claims(build_pdf(xmp=both_claims_xmp(conformance="b")))


def test_cli_validates_every_claim(run_cli, write, both_claims_pdf):
    path = write("both.pdf", both_claims_pdf)
    done = run_cli(path, "--format", "jsonl")
    items = [json.loads(line) for line in done.stdout.splitlines()]
    assert [(i["file"], i["profile"]) for i in items] == [(str(path), "2b"), (str(path), "ua1")]
    # The PDF/UA claim fails (the document is not tagged), so the file fails.
    assert done.returncode == 1
    text = run_cli(path).stdout.decode()
    assert text.count("File: ") == 2
    single = run_cli(path, "--format", "json")
    assert [i["profile"] for i in json.loads(single.stdout)] == ["2b", "ua1"]
    fast = run_cli(path, "--fast")
    assert fast.returncode == 1 and b"not compliant" in fast.stdout


@pytest.mark.parametrize("source", ["path", "bytes"])
def test_a_profile_error_keeps_its_message_and_ends_with_a_hint(both_claims_pdf, plain_pdf, write, source):
    both = str(write("both.pdf", both_claims_pdf)) if source == "path" else both_claims_pdf
    plain = str(write("plain.pdf", plain_pdf)) if source == "path" else plain_pdf
    call = vantle.validate_pdf if source == "path" else vantle.validate_pdf_bytes
    cases = [
        (both, "document has an invalid validation profile declaration: both PDF/A and PDF/UA identification "
               "schemas are present", "validate_claims()", "both_claims"),
        (plain, "document does not declare a PDF/A or PDF/UA validation profile; an explicit profile is required",
         "profile=", "missing"),
    ]
    for data, message, advice, reason in cases:
        with pytest.raises(vantle.ProfileError) as info:
            call(data)
        error = info.value
        assert str(error) == message  # the message stays exactly as it is
        assert advice in error.hint
        assert error.reason == reason  # what code compares instead of the message's text
        assert traceback.format_exception_only(error)[-1] == f"hint: {error.hint}\n"  # what a reader sees last
        assert pickle.loads(pickle.dumps(error)).hint == error.hint
    assert not hasattr(vantle.ParseError("x"), "hint") and vantle.ProfileError("x").hint is None
    assert vantle.ProfileError("x").reason is None
