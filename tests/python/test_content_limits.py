"""Implementation limits met inside content streams and the object-limit rows they feed."""
import pytest

import vantle
from pdf_fixtures import minimal_pdf, xmp_packet

PROFILES = {"1b": "PDFA1B", "2b": "PDFA2B"}


def failures_of(report, rule):
    return [f for f in report.failures if f.rule_id == rule]


def validate(profile, **kwargs):
    xmp = xmp_packet(part=profile[0], conformance="B")
    return vantle.validate_pdf_bytes(minimal_pdf(xmp=xmp, **kwargs), profile=profile)


# Integers too large for 64 bits stay integers: they saturate and fail the integer row in every
# part, never the real rows (which PDF/A-2 and -3 would pass).
@pytest.mark.parametrize("profile", sorted(PROFILES))
@pytest.mark.parametrize(
    "token,shown",
    [
        ("2147483647", None),
        ("2147483648", "2147483648"),
        ("9223372036854775807", "9223372036854775807"),
        ("9223372036854775808", "9223372036854775807"),
        ("-9223372036854775809", "-9223372036854775808"),
        ("12345678901234567890", "9223372036854775807"),
    ],
)
def test_integer_operands_of_any_size(profile, token, shown):
    report = validate(profile, page_content=f"BT {token} 0 Td ET".encode())
    code = PROFILES[profile]
    assert not failures_of(report, f"{code}-REAL-RANGE-001")
    hits = failures_of(report, f"{code}-INTEGER-RANGE-001")
    if shown is None:
        assert not hits
        return
    assert len(hits) == 1
    assert hits[0].message == f"page 1/Td contains integer value {shown} outside the PDF/A range"
    assert hits[0].object_id.object_number == 5


@pytest.mark.parametrize("profile", sorted(PROFILES))
@pytest.mark.parametrize(
    "content",
    [
        b"/P <</" + b"k" * 200 + b" 0>> BDC EMC",
        b"/P <</MCID 0 /Role /" + b"k" * 200 + b">> BDC EMC",
        b"/P <</A [/" + b"k" * 200 + b"]>> DP",
    ],
    ids=["key", "value", "nested"],
)
def test_names_inside_property_lists(profile, content):
    report = validate(profile, page_content=content)
    hits = failures_of(report, f"{PROFILES[profile]}-NAME-LENGTH-001")
    assert len(hits) == 1
    assert hits[0].message == "page 1 contains a name of 200 bytes, exceeding the 127-byte limit"
    assert hits[0].object_id.object_number == 5


def test_numbers_inside_inline_image_dictionaries():
    report = validate("1b", page_content=b"q BI /W 3000000000 /H 1 /CS /G /BPC 8 ID x EI Q")
    hits = failures_of(report, "PDFA1B-INTEGER-RANGE-001")
    assert [h.message for h in hits] == ["page 1/inline image contains integer value 3000000000 outside the PDF/A range"]


def test_real_minimum_row_names_the_first_object_written():
    tiny = "0." + "0" * 40 + "1"
    extra = f"{{{{object 9 0}}}}\n[{tiny}]\nendobj\n{{{{object 7 0}}}}\n[{tiny}]\nendobj\n"
    report = validate("2b", extra_objects=extra)
    hits = failures_of(report, "PDFA2B-REAL-MINIMUM-001")
    assert len(hits) == 1
    assert hits[0].object_id.object_number == 9


def test_flate_content_cut_short_is_read_through_to_endstream():
    """29 nested q, Flate-compressed and cut to 7 bytes, with /Length 7: those bytes inflate to
    "q q" only, while the one more byte before endstream (where the end-of-line marker stands)
    completes the nesting. A stream broken like this is read through to endstream."""
    import zlib

    cut = zlib.compress(b"q " * 29, 6)[:7]
    extra = "{{object 6 0}}\n<< /Filter /FlateDecode /Length 7 >>\nstream\n" + cut.decode("latin-1") + "\nendstream\nendobj\n"
    data = minimal_pdf(page_contents="6 0 R", extra_objects=extra)
    for call in (vantle.validate_pdf_bytes, vantle.is_pdf_compliant_bytes):
        result = call(data, profile="2b")
        assert not getattr(result, "is_compliant", result)
    rules = {f.rule_id for f in vantle.validate_pdf_bytes(data, profile="2b").failures}
    assert "PDFA2B-GRAPHICS-STATE-NESTING-001" in rules


# PDF/A-2 and -3 hold reals in content to the range objects' reals are held to (ISO 32000-1
# Annex C): 3.403e38 in magnitude. Such a real fails the object-level real-range row, with its
# message, naming the object when every finding lies in that one object.
BIG = "3403" + "9" + "0" * 34 + ".0"  # 3.4039e38
NEAR = "3402" + "0" * 35 + ".5"  # 3.402e38, inside the range
TOO_BIG_OBJECT = "{{object 9 0}}\n[" + BIG + "]\nendobj\n"


@pytest.mark.parametrize(
    "content,extra,failed_object,checks",
    [
        (f"{BIG} 0 0 1 0 0 cm", "", 5, 1),
        (f"-{BIG} 0 0 1 0 0 cm", "", 5, 1),
        ("1" + "0" * 400 + ".0 0 0 1 0 0 cm", "", 5, 1),  # beyond any double
        (f"[{BIG} 1] 0 d", "", 5, 1),
        (f"/P <</Width {BIG}>> BDC EMC", "", 5, 1),
        (f"{BIG} 0 0 1 0 0 cm {BIG} 0 0 1 0 0 cm", "", 5, 2),
        (f"{BIG} 0 0 1 0 0 cm", TOO_BIG_OBJECT, None, 2),
        (f"{NEAR} 0 0 1 0 0 cm", "", None, 0),
        ("40000.5 0 0 1 0 0 cm", "", None, 0),
    ],
    ids=["cm", "negative", "infinite", "dash array", "property list", "twice", "and an object", "near", "pdfa1-only"],
)
@pytest.mark.parametrize("profile", ["2b", "3b"])
def test_content_reals_meet_the_pdfa2_range(profile, content, extra, failed_object, checks):
    report = validate(profile, page_content=content.encode(), extra_objects=extra)
    hits = failures_of(report, f"PDFA{profile[0]}B-REAL-RANGE-001")
    if not checks:
        assert hits == []
        return
    assert [(h.message, h.object_id.object_number if h.object_id else None) for h in hits] == [
        ("a real number is outside the inclusive PDF/A range", failed_object)
    ]
    assert report.checks.failed - validate(profile, extra_objects=extra).checks.failed == (
        checks - (1 if extra else 0)
    )


def test_content_reals_under_pdfa1_keep_their_own_row():
    report = validate("1b", page_content=f"{BIG} 0 0 1 0 0 cm".encode())
    hits = failures_of(report, "PDFA1B-REAL-RANGE-001")
    assert [h.message for h in hits] == ["page 1/cm contains real value inf outside the PDF/A-1 range"]
