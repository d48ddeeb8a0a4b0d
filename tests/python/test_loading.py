"""Loading edge cases: encryption, Info extraction, object limits, catalog and page tree."""
import io

import pikepdf
import pytest

import vantle
from pdf_fixtures import expand, minimal_pdf, xmp_packet

XMP_1B = xmp_packet(part="1", conformance="B")


def rule_ids(report):
    return [f.rule_id for f in report.failures]


def encrypted(user: str, aes: bool, xmp: bytes | None = XMP_1B) -> bytes:
    src = pikepdf.open(io.BytesIO(minimal_pdf(xmp=xmp)))
    out = io.BytesIO()
    enc = pikepdf.Encryption(owner="owner", user=user, R=6 if aes else 3, aes=aes, metadata=aes,
                             allow=pikepdf.Permissions(extract=False))
    src.save(out, encryption=enc)
    return out.getvalue()


@pytest.mark.parametrize("aes", [False, True], ids=["rc4", "aes"])
def test_encrypted_with_empty_password_is_read_and_fails_encryption(aes):
    report = vantle.validate_pdf_bytes(encrypted("", aes), profile="3b")
    assert report.document.encrypted
    assert "PDFA3B-ENCRYPTION-001" in rule_ids(report)
    msg = [f.message for f in report.failures if f.rule_id == "PDFA3B-ENCRYPTION-001"][0]
    assert msg == "PDF/A-1b does not permit encryption"
    # The content was decrypted, so the other rows saw the catalog and its metadata.
    assert report.document.page_count == 1
    assert "PDFA3B-CATALOG-001" not in rule_ids(report)


@pytest.mark.parametrize("aes", [False, True], ids=["rc4", "aes"])
def test_encrypted_with_unknown_password_reports_only_encryption(aes):
    data = encrypted("secret", aes)
    report = vantle.validate_pdf_bytes(data, profile="2b")
    assert rule_ids(report) == ["PDFA2B-ENCRYPTION-001"]
    assert report.document.encrypted
    assert report.document.page_count == 0
    assert report.document.object_count > 0
    assert vantle.is_pdf_compliant_bytes(data, profile="2b") is False


@pytest.mark.parametrize("p,fails", [(-4, False), (252, True), (None, True)])
def test_pdfua_encryption_permission_bit_10(p, fails):
    # A hand-written encryption dictionary: qpdf cannot decrypt it, the /P value is what matters.
    p_entry = "" if p is None else f" /P {p}"
    data = minimal_pdf(
        xmp=xmp_packet(part=None, conformance=None, ua_part="1", title="T"),
        trailer_extra=" /Encrypt 7 0 R /ID [<00112233445566778899aabbccddeeff> <00112233445566778899aabbccddeeff>]",
        extra_objects="{{object 7 0}}\n<< /Filter /Standard /V 1 /R 2 /O <"
        + "00" * 32 + "> /U <" + "00" * 32 + ">" + p_entry + " >>\nendobj\n",
    )
    report = vantle.validate_pdf_bytes(data, profile="ua1")
    assert report.document.encrypted
    assert ("PDFUA1-ENCRYPTION-P-001" in rule_ids(report)) == fails
    if fails:
        f = [f for f in report.failures if f.rule_id == "PDFUA1-ENCRYPTION-P-001"][0]
        assert f.object_id is not None and f.object_id.object_number == 7


def test_two_out_of_range_integers_aggregate_into_one_failure_with_two_checks():
    two = "{{object 7 0}}\n<< /Big 3000000000 >>\nendobj\n{{object 8 0}}\n[3000000000]\nendobj\n"
    report = vantle.validate_pdf_bytes(minimal_pdf(xmp=XMP_1B, extra_objects=two), profile="1b")
    hits = [f for f in report.failures if f.rule_id == "PDFA1B-INTEGER-RANGE-001"]
    assert len(hits) == 1 and hits[0].object_id is None
    assert hits[0].message == "an integer is outside the inclusive PDF/A-1 range"
    assert report.rules.failed == len(set(rule_ids(report)))
    assert report.checks.failed == len(report.failures) + 1

    one = "{{object 7 0}}\n<< /Big 3000000000 >>\nendobj\n"
    report = vantle.validate_pdf_bytes(minimal_pdf(xmp=XMP_1B, extra_objects=one), profile="1b")
    hits = [f for f in report.failures if f.rule_id == "PDFA1B-INTEGER-RANGE-001"]
    assert len(hits) == 1 and hits[0].object_id.object_number == 7


def test_info_values_are_read_like_the_reference_validator():
    info = (
        "{{object 7 0}}\n<< /Title <FEFF0041> /Trapped /True /CreationDate (D:2024) /Keywords 3.0"
        " /Subject (ends in nul\\000) /Author 99 0 R /Custom (never recorded) >>\nendobj\n"
    )
    data = minimal_pdf(trailer_extra=" /Info 7 0 R", extra_objects=info)
    report = vantle.validate_pdf_bytes(data, profile="1b")
    # Info mirrors are compared with the XMP for PDF/A-1: a missing XMP lists the Info values.
    messages = " | ".join(f.message for f in report.failures)
    assert 'Info Title "A"' in messages
    assert 'Info Keywords "3.0"' in messages
    assert 'Info Subject "ends in nul"' in messages
    assert "Author" not in messages and "Custom" not in messages


def test_trailer_without_root_has_no_catalog():
    data = expand("{{header}}{{object 1 0}}\n<< /A 1 >>\nendobj\n{{xref}}trailer\n<< /Size 2 >>\n{{startxref}}\n%%EOF\n")
    report = vantle.validate_pdf_bytes(data, profile="1b")
    assert "PDFA1B-CATALOG-001" in rule_ids(report)
    assert report.document.page_count == 0


@pytest.mark.parametrize(
    "kids,error",
    [
        ("[2 0 R]", vantle.SafetyLimitError),  # a node that is its own descendant
        ("[6 0 R]", vantle.ParseError),  # /Type /Foo
    ],
)
def test_page_tree_errors_stop_the_run(kids, error):
    data = expand(
        "{{header}}{{object 1 0}}\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n"
        "{{object 2 0}}\n<< /Type /Pages /Kids " + kids + " /Count 1 >>\nendobj\n"
        "{{object 6 0}}\n<< /Type /Foo >>\nendobj\n"
        "{{xref}}trailer\n<< /Size 7 /Root 1 0 R >>\n{{startxref}}\n%%EOF\n"
    )
    with pytest.raises(error) as e:
        vantle.validate_pdf_bytes(data, profile="1b")
    if error is vantle.ParseError:
        assert str(e.value) == (
            "required object has an unexpected type: page tree node has a missing or unrecognized /Type"
        )
    else:
        assert str(e.value) == "reference chain exceeds the configured depth of 256"


@pytest.mark.parametrize(
    "pages",
    [
        "<< /Type /Pages /Kids [] /Count 1 >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",  # its only kid is an empty /Pages node
        "<< /Type /Pages /Kids [null 7 0 R] /Count 1 >>",  # kids that are no nodes
        "<< /Type /Pages /Count 0 >>",
    ],
    ids=["empty-kids", "empty-subtree", "no-node-kids", "no-kids"],
)
def test_page_tree_without_a_page_is_a_parse_error(pages):
    data = expand(
        "{{header}}{{object 1 0}}\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n"
        "{{object 2 0}}\n" + pages + "\nendobj\n"
        "{{object 3 0}}\n<< /Type /Pages /Kids [] /Count 0 >>\nendobj\n"
        "{{object 7 0}}\n(not a node)\nendobj\n"
        "{{xref}}trailer\n<< /Size 8 /Root 1 0 R >>\n{{startxref}}\n%%EOF\n"
    )
    for call in (vantle.validate_pdf_bytes, vantle.is_pdf_compliant_bytes):
        with pytest.raises(vantle.ParseError) as e:
            call(data, profile="2b")
        assert str(e.value) == "PDF parser rejected the input: the document's page tree holds no page"


def test_shared_page_subtree_is_listed_twice():
    data = expand(
        "{{header}}{{object 1 0}}\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n"
        "{{object 2 0}}\n<< /Type /Pages /Kids [3 0 R 3 0 R] /Count 2 >>\nendobj\n"
        "{{object 3 0}}\n<< /Type /Pages /Kids [4 0 R] /Count 1 >>\nendobj\n"
        "{{object 4 0}}\n<< /Type /Page /MediaBox [0 0 10 10] >>\nendobj\n"
        "{{xref}}trailer\n<< /Size 5 /Root 1 0 R >>\n{{startxref}}\n%%EOF\n"
    )
    assert vantle.validate_pdf_bytes(data, profile="1b").document.page_count == 2


def test_more_object_headers_than_the_limit_fail_before_loading():
    extra = "".join("{{object %d 0}}\nnull\nendobj\n" % n for n in range(7, 40))
    data = minimal_pdf(extra_objects=extra)
    with pytest.raises(vantle.SafetyLimitError) as e:
        vantle.validate_pdf_bytes(data, profile="1b", limits=vantle.SafetyLimits(max_object_count=10))
    assert "objects, exceeding the 10-object limit" in str(e.value)


def test_xmp_over_the_stream_ceiling_is_a_safety_limit():
    data = minimal_pdf(xmp=XMP_1B)
    with pytest.raises(vantle.SafetyLimitError) as e:
        vantle.validate_pdf_bytes(data, profile="1b", limits=vantle.SafetyLimits(max_decoded_stream_size=100))
    assert str(e.value).startswith("XMP metadata stream exceeds the decoded-size limit: ")


@pytest.mark.parametrize(
    "data",
    [
        b"",
        b"not a pdf at all",
        b"%PDF-1.7\n1 0 obj\n<< /Type /Catalog",  # truncated
        b"garbage" * 100 + minimal_pdf(xmp=XMP_1B)[:200],
    ],
    ids=["empty", "text", "truncated", "garbage-then-truncated"],
)
def test_bad_input_gives_a_report_or_a_parse_error(data):
    try:
        report = vantle.validate_pdf_bytes(data, profile="1b")
    except vantle.ParseError:
        return
    assert not report.is_compliant


def test_garbage_before_the_header_still_loads():
    data = b"junk before the header\n" + minimal_pdf(xmp=XMP_1B)
    report = vantle.validate_pdf_bytes(data, profile="1b")
    assert report.document.page_count == 1
    assert "PDFA1B-HEADER-001" in rule_ids(report)


def _pikepdf_saved(**save_args) -> bytes:
    src = pikepdf.open(io.BytesIO(minimal_pdf(xmp=XMP_1B)))
    out = io.BytesIO()
    src.save(out, **save_args)
    return out.getvalue()


def test_cross_reference_streams_and_object_streams_load():
    data = _pikepdf_saved(object_stream_mode=pikepdf.ObjectStreamMode.generate)
    assert b"/ObjStm" in data and b"/XRef" in data
    report = vantle.validate_pdf_bytes(data, profile="2b")
    assert report.document.page_count == 1
    assert "PDFA2B-CATALOG-001" not in rule_ids(report)


def test_incremental_update_is_read_through_its_prev_chain():
    base = minimal_pdf(xmp=XMP_1B)
    xref_at = int(base.rsplit(b"startxref", 1)[1].split()[0])
    update_obj = len(base)
    update = b"3 0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 5 0 R >>\nendobj\n"
    xref = len(base) + len(update)
    update += (
        b"xref\n3 1\n%010d 00000 n \ntrailer\n<< /Size 6 /Root 1 0 R /Prev %d"
        b" /ID [<00112233445566778899aabbccddeeff> <00112233445566778899aabbccddeeff>] >>\nstartxref\n%d\n%%%%EOF\n"
        % (update_obj, xref_at, xref)
    )
    report = vantle.validate_pdf_bytes(base + update, profile="1b")
    assert report.document.page_count == 1
    assert "PDFA1B-CATALOG-001" not in rule_ids(report)


def test_broken_cross_reference_offsets_are_repaired():
    data = bytearray(minimal_pdf(xmp=XMP_1B))
    # Shift every in-use offset by 3 bytes: the table now points into the middle of objects.
    start = data.index(b"xref\n")
    table = data[start:].split(b"trailer")[0]
    fixed = table
    for line in table.split(b"\n"):
        if line.endswith(b" n "):
            off = int(line[:10])
            fixed = fixed.replace(line, b"%010d" % (off + 3) + line[10:])
    data[start:start + len(table)] = fixed
    report = vantle.validate_pdf_bytes(bytes(data), profile="1b")
    assert report.document.page_count == 1


def test_missing_cross_reference_table_is_a_report_or_parse_error():
    data = minimal_pdf(xmp=XMP_1B)
    data = data[: data.index(b"xref\n")] + b"trailer\n<< /Root 1 0 R >>\n%%EOF\n"
    try:
        report = vantle.validate_pdf_bytes(data, profile="1b")
    except vantle.ParseError:
        return
    assert report.document.page_count in (0, 1)
