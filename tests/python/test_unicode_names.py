"""End-to-end fixtures for the name-encoding rule: font and colourant names that are not UTF-8
once #-decoded, through the page resources walk and the driver."""
import vantle
from pdf_fixtures import minimal_pdf


def rules(data, profile):
    return [f.rule_id for f in vantle.validate_pdf_bytes(data, profile=profile).failures]


def with_font(base_font: str) -> bytes:
    return minimal_pdf(
        page_resources="<< /Font << /F1 6 0 R >> >>",
        extra_objects="{{object 6 0}}\n<< /Type /Font /Subtype /Type1 /BaseFont " + base_font + " >>\nendobj\n",
    )


def test_font_name_not_utf8_only_for_parts_2_and_3():
    bad = with_font("/#C3#28")
    report = vantle.validate_pdf_bytes(bad, profile="2b")
    found = [f for f in report.failures if f.rule_id == "PDFA2B-UNICODE-NAME-001"]
    assert len(found) == 1
    assert found[0].message == "a font /BaseFont name is not valid UTF-8"
    assert found[0].object_id is not None and found[0].object_id.object_number == 6
    assert "PDFA3B-UNICODE-NAME-001" in rules(bad, "3b")
    assert not any("UNICODE-NAME" in r for r in rules(bad, "1b"))
    assert not any("UNICODE-NAME" in r for r in rules(with_font("/Caf#C3#A9"), "2b"))


def test_forms_listing_each_other_validate():
    # 64 forms, each naming every form in its resources: a walk that counted references as nesting
    # would end the run with the depth error.
    count = 64
    xobjects = " ".join(f"/X{i} {10 + i} 0 R" for i in range(count))
    objects = "".join(
        "{{object %d 0}}\n<< /Type /XObject /Subtype /Form /BBox [0 0 1 1] /Resources << /XObject << %s >> >> "
        "/Length 0 >>\nstream\n\nendstream\nendobj\n" % (10 + i, xobjects)
        for i in range(count)
    )
    data = minimal_pdf(page_resources="<< /XObject << " + xobjects + " >> >>", extra_objects=objects)
    assert not any("UNICODE-NAME" in r for r in rules(data, "2b"))
