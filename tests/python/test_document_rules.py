"""End-to-end fixtures for the document-level rows and the driver's collection, renaming and counting."""
import pytest

import vantle
from pdf_fixtures import HEADER, expand, flate, minimal_pdf, xmp_packet

GOOD_XMP_1B = xmp_packet(part="1", conformance="B")


def rules(report):
    return [f.rule_id for f in report.failures]


def validate(data, profile):
    return vantle.validate_pdf_bytes(data, profile=profile)


@pytest.mark.parametrize(
    "header,profile,fails",
    [
        (b"%PDF-1.7\n%\xe2\xe3\xcf\xd3\n", "1b", False),
        (b"%PDF-2.0\n%\xe2\xe3\xcf\xd3\n", "2b", True),
        (b"%PDF-2.0\n%\xe2\xe3\xcf\xd3\n", "1b", False),
    ],
)
def test_header_row_depends_on_part(header, profile, fails):
    code = {"1b": "PDFA1B", "2b": "PDFA2B"}[profile]
    xmp = xmp_packet(part=profile[0], conformance="B")
    report = validate(minimal_pdf(header=header, xmp=xmp), profile)
    assert (f"{code}-HEADER-001" in rules(report)) == fails


def test_missing_binary_comment_and_post_eof_data():
    report = validate(minimal_pdf(header=b"%PDF-1.4\n", xmp=GOOD_XMP_1B, tail=b"\ngarbage after eof\n"), "1b")
    assert "PDFA1B-HEADER-BINARY-COMMENT-001" in rules(report)
    assert "PDFA1B-POST-EOF-DATA-001" in rules(report)


def test_trailer_id_required_in_raw_last_trailer_for_pdfa2():
    report = validate(minimal_pdf(xmp=xmp_packet(part="2", conformance="B"), trailer_extra=""), "2b")
    assert "PDFA2B-TRAILER-ID-001" in rules(report)


def test_metadata_rows_and_categories():
    # No metadata at all: the structure row and the schema row are metadata; the header row is not.
    report = validate(minimal_pdf(header=b"%PDF-1.7\n"), "1b")
    by_rule = {f.rule_id: f for f in report.failures}
    assert by_rule["PDFA1B-METADATA-STRUCTURE-001"].category.value == "metadata"
    assert by_rule["PDFA1B-METADATA-STRUCTURE-001"].object_id is None
    assert by_rule["PDFA1B-ID-SCHEMA-001"].category.value == "metadata"
    assert by_rule["PDFA1B-HEADER-BINARY-COMMENT-001"].category.value == "conformance"


def _pdf_with_flate_metadata(xmp: bytes) -> bytes:
    packed = flate(xmp)
    template = (
        b"{{header}}{{object 1 0}}\n<< /Type /Catalog /Pages 2 0 R /Metadata 4 0 R >>\nendobj\n"
        b"{{object 2 0}}\n<< /Type /Pages /Kids [3 0 R] /Count 1 >>\nendobj\n"
        b"{{object 3 0}}\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << >> >>\nendobj\n"
        b"{{object 4 0}}\n<< /Type /Metadata /Subtype /XML /Filter /FlateDecode /Length {{streamlen}} >>\nstream\n"
        + packed + b"\nendstream\nendobj\n"
        b"{{xref}}trailer\n<< /Size 5 /Root 1 0 R /ID [<00112233445566778899aabbccddeeff> <00112233445566778899aabbccddeeff>] >>\n"
        b"{{startxref}}\n%%EOF\n"
    )
    return expand(template)


@pytest.mark.parametrize(
    "profile,part,fails_filter,fails_part",
    [
        ("1b", "1", True, False),
        ("2b", "2", False, False),
        ("3b", "3", False, False),
        # The compressed packet is still read: a wrong part is found through the filter.
        ("2b", "1", False, True),
    ],
)
def test_metadata_filter_is_forbidden_by_pdfa1_only(profile, part, fails_filter, fails_part):
    report = validate(_pdf_with_flate_metadata(xmp_packet(part=part, conformance="B")), profile)
    code = "PDFA" + profile.upper()
    assert (f"{code}-METADATA-FILTER-001" in rules(report)) == fails_filter
    assert (f"{code}-ID-PART-001" in rules(report)) == fails_part
    assert not any("XMP-001" in r for r in rules(report))


def test_metadata_that_is_a_dictionary():
    data = minimal_pdf(catalog_extra=" /Metadata << /Type /Metadata >>")
    report = validate(data, "1b")
    msgs = {f.rule_id: f.message for f in report.failures}
    assert msgs["PDFA1B-XMP-001"] == (
        "XMP metadata cannot be parsed: required object has an unexpected type: Metadata is not a stream"
    )


def test_conformance_lower_case_is_reported_renamed():
    report = validate(minimal_pdf(xmp=xmp_packet(part="2", conformance="b")), "2b")
    f = [f for f in report.failures if f.rule_id == "PDFA2B-ID-CONFORMANCE-001"]
    assert f and f[0].message == 'XMP declares PDF/A conformance values ["b"], expected exactly one B'


def test_part_mismatch():
    report = validate(minimal_pdf(xmp=xmp_packet(part="1", conformance="B")), "2b")
    f = [f for f in report.failures if f.rule_id == "PDFA2B-ID-PART-001"]
    assert f and f[0].message == 'XMP declares PDF/A part values ["1"], expected exactly one value 2'


def test_counts_against_profile_totals():
    totals = {"1b": 134, "1a": 140, "2b": 144, "2a": 154, "2u": 146, "3b": 146, "3a": 156, "3u": 148, "ua1": 104}
    data = minimal_pdf()
    for code, total in totals.items():
        report = validate(data, code)
        assert report.rules.total == total
        assert report.rules.failed == len(set(rules(report)))
        assert report.rules.passed == total - report.rules.failed
        assert report.checks.failed >= report.rules.failed
        assert rules(report) == sorted(rules(report))
        for rule in rules(report):
            if code not in ("1b", "1a", "ua1"):
                assert not rule.startswith(("PDFA1B-", "PDFA1A-"))


def test_level_a_requires_marked_content():
    data = minimal_pdf(xmp=xmp_packet(part="1", conformance="A"), catalog_extra=" /MarkInfo 7 0 R",
                       extra_objects="{{object 7 0}}\n<< /Suspects false >>\nendobj\n")
    report = validate(data, "1a")
    f = [f for f in report.failures if f.rule_id == "PDFA1A-TAGGED-DOCUMENT-001"]
    assert f and f[0].object_id is not None and f[0].object_id.object_number == 7


def test_pdfua_document_flags():
    xmp = xmp_packet(part=None, conformance=None, ua_part="1", title="T")
    data = minimal_pdf(xmp=xmp, catalog_extra=" /MarkInfo << /Marked true /Suspects true >>")
    report = validate(data, "ua1")
    got = rules(report)
    assert "PDFUA1-SUSPECTS-001" in got
    assert "PDFUA1-TAGGED-DOCUMENT-001" not in got
    assert "PDFUA1-VIEWER-PREFERENCES-001" in got
    assert "PDFUA1-STRUCT-TREE-ROOT-001" in got
    assert "PDFUA1-METADATA-TITLE-001" not in got


def test_missing_catalog_is_reported_with_root_reference():
    data = expand(
        "{{header}}{{object 1 0}}\n<< /Type /Page >>\nendobj\n{{xref}}trailer\n<< /Size 2 /Root 1 0 R >>\n"
        "{{startxref}}\n%%EOF\n",
        header=HEADER,
    )
    report = validate(data, "1b")
    f = [f for f in report.failures if f.rule_id == "PDFA1B-CATALOG-001"]
    assert f and f[0].object_id.object_number == 1
    assert report.document.page_count == 0


def test_modes_agree_on_compliance_for_simple_fixtures():
    samples = [minimal_pdf(), minimal_pdf(xmp=GOOD_XMP_1B), minimal_pdf(header=b"%PDF-1.4\n", xmp=GOOD_XMP_1B)]
    for data in samples:
        for code in ("1b", "2b", "ua1"):
            full = validate(data, code).is_compliant
            assert vantle.is_pdf_compliant_bytes(data, profile=code) == full


def test_declared_profile_comes_from_xmp():
    report = vantle.validate_pdf_bytes(minimal_pdf(xmp=xmp_packet(part="2", conformance="U")))
    assert report.profile.value == "2u"


@pytest.mark.parametrize(
    "xmp,message",
    [
        (None, "document does not declare a PDF/A or PDF/UA validation profile; an explicit profile is required"),
        (xmp_packet(part="2", conformance="b"),
         'document has an invalid validation profile declaration: pdfaid:part 2 and pdfaid:conformance Some("b") '
         "do not identify a supported PDF/A profile"),
        (xmp_packet(part="1", conformance="B",
                    extra='</rdf:Description><rdf:Description rdf:about="" xmlns:pdfaid="http://www.aiim.org/pdfa/ns/id/">'
                          "<pdfaid:part>2</pdfaid:part>"),
         'document has an invalid validation profile declaration: expected exactly one pdfaid:part value, found '
         '["1", "2"]'),
        (xmp_packet(part="1", conformance="B", ua_part="1"),
         "document has an invalid validation profile declaration: both PDF/A and PDF/UA identification schemas "
         "are present"),
        (xmp_packet(part=None, conformance=None, ua_part="2"),
         "document has an invalid validation profile declaration: pdfuaid:part 2 does not identify a supported "
         "PDF/UA profile"),
    ],
)
def test_declared_profile_errors(xmp, message):
    with pytest.raises(vantle.ProfileError) as e:
        vantle.validate_pdf_bytes(minimal_pdf(xmp=xmp))
    assert str(e.value) == message


@pytest.mark.parametrize("content", ["/", "\n", "\n   \n"], ids=["self-closing", "line-break", "indented"])
def test_pretty_printed_empty_struct_property_reads_as_self_closing(content):
    ns = ('xmlns:xmpMM="http://ns.adobe.com/xap/1.0/mm/" '
          'xmlns:stRef="http://ns.adobe.com/xap/1.0/sType/ResourceRef#"')
    attrs = f'{ns} stRef:instanceID="uuid:1" stRef:documentID="uuid:2"'
    prop = (f"<xmpMM:DerivedFrom {attrs}/>" if content == "/"
            else f"<xmpMM:DerivedFrom {attrs}>{content}</xmpMM:DerivedFrom>")
    report = validate(minimal_pdf(xmp=xmp_packet(part="1", conformance="B", extra=prop)), "1b")
    assert not [r for r in rules(report) if "XMP" in r or "-ID-" in r]
