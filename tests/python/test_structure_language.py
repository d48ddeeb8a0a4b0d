"""Text inside tagged marked content takes its language from the structure element that owns it."""
import pytest

import vantle
from pdf_fixtures import minimal_pdf, xmp_packet

UA_XMP = xmp_packet(part=None, conformance=None, ua_part="1", title="T")
CONTENT = b"/P <</MCID 0>> BDC BT /F1 12 Tf 72 700 Td (Hi) Tj ET EMC"


def ua_document(element_extra: str, kids: str = "0") -> bytes:
    objects = (
        "{{object 7 0}}\n<< /Type /StructTreeRoot /K 8 0 R >>\nendobj\n"
        "{{object 8 0}}\n<< /Type /StructElem /S /P /P 7 0 R /Pg 3 0 R /K " + kids + element_extra + " >>\nendobj\n"
    )
    data = minimal_pdf(
        xmp=UA_XMP,
        catalog_extra=" /StructTreeRoot 7 0 R /MarkInfo << /Marked true >> /ViewerPreferences << /DisplayDocTitle true >>",
        page_content=CONTENT,
        extra_objects=objects,
        page_resources="<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >>",
    )
    return data


@pytest.mark.parametrize(
    "element_extra,kids,has_language",
    [
        (" /Lang (en-US)", "0", True),
        ("", "0", False),
        (" /Lang (de)", "<< /Type /MCR /MCID 0 /Pg 3 0 R >>", True),
        (" /Lang (de)", "[5 6]", False),  # other MCIDs only
    ],
)
def test_text_language_comes_from_the_owning_element(element_extra, kids, has_language):
    data = ua_document(element_extra, kids)
    ids = [f.rule_id for f in vantle.validate_pdf_bytes(data, profile="ua1").failures]
    assert ("PDFUA1-TEXT-LANGUAGE-001" not in ids) == has_language


def test_structure_element_cycle_is_a_depth_error():
    data = minimal_pdf(
        xmp=UA_XMP,
        catalog_extra=" /StructTreeRoot 7 0 R",
        extra_objects="{{object 7 0}}\n<< /Type /StructTreeRoot /K 8 0 R >>\nendobj\n"
        "{{object 8 0}}\n<< /S /P /K 8 0 R >>\nendobj\n",
    )
    with pytest.raises(vantle.SafetyLimitError):
        vantle.validate_pdf_bytes(data, profile="ua1")


def test_an_operation_may_continue_into_the_next_stream_of_a_contents_array():
    # The tag of a marked-content sequence ends one stream, its property list and BDC begin the
    # next: the streams of a /Contents array are one content stream split between tokens.
    objects = (
        "{{object 7 0}}\n<< /Type /StructTreeRoot /K 8 0 R >>\nendobj\n"
        "{{object 8 0}}\n<< /Type /StructElem /S /P /P 7 0 R /Pg 3 0 R /K 0 /Lang (en) >>\nendobj\n"
        "{{object 9 0}}\n<< /Length {{streamlen}} >>\nstream\n/P\nendstream\nendobj\n"
        "{{object 10 0}}\n<< /Length {{streamlen}} >>\nstream\n<</MCID 0>> BDC BT /F1 12 Tf 72 700 Td (Hi) Tj ET EMC\n"
        "endstream\nendobj\n"
    )
    data = minimal_pdf(
        xmp=UA_XMP,
        catalog_extra=" /StructTreeRoot 7 0 R /MarkInfo << /Marked true >> /ViewerPreferences << /DisplayDocTitle true >>",
        extra_objects=objects,
        page_resources="<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >>",
        page_contents="[9 0 R 10 0 R]",
    )
    ids = [f.rule_id for f in vantle.validate_pdf_bytes(data, profile="ua1").failures]
    assert "PDFUA1-CONTENT-TAGGING-001" not in ids
    assert "PDFUA1-TEXT-LANGUAGE-001" not in ids


@pytest.mark.parametrize("catalog_lang,fails", [("", True), (" /Lang (en)", False)])
def test_outline_items_need_the_catalog_language(catalog_lang, fails):
    # Outline titles carry no language of their own: the actions walk records every item, and
    # without a catalog /Lang each one fails.
    objects = (
        "{{object 7 0}}\n<< /Type /StructTreeRoot /K 8 0 R >>\nendobj\n"
        "{{object 8 0}}\n<< /Type /StructElem /S /P /P 7 0 R /Pg 3 0 R /K 0 /Lang (en) >>\nendobj\n"
        "{{object 9 0}}\n<< /Type /Outlines /First 10 0 R /Last 11 0 R /Count 2 >>\nendobj\n"
        "{{object 10 0}}\n<< /Title (One) /Parent 9 0 R /Next 11 0 R >>\nendobj\n"
        "{{object 11 0}}\n<< /Title (Two) /Parent 9 0 R /Prev 10 0 R >>\nendobj\n"
    )
    data = minimal_pdf(
        xmp=UA_XMP,
        catalog_extra=" /StructTreeRoot 7 0 R /MarkInfo << /Marked true >> /ViewerPreferences "
        "<< /DisplayDocTitle true >> /Outlines 9 0 R" + catalog_lang,
        page_content=CONTENT,
        extra_objects=objects,
        page_resources="<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >>",
    )
    failures = [f for f in vantle.validate_pdf_bytes(data, profile="ua1").failures
                if f.rule_id == "PDFUA1-OUTLINE-LANGUAGE-001"]
    assert bool(failures) == fails
    if fails:
        assert "outline item" in failures[0].message
    assert vantle.is_pdf_compliant_bytes(data, profile="ua1") is False or not fails
