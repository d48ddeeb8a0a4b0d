"""JPEG 2000 images as a real encoder writes them (Pillow's OpenJPEG), judged end to end."""
from __future__ import annotations

import io
import zlib

import pikepdf
import pytest
from PIL import Image, features

import vantle

pytestmark = pytest.mark.skipif(not features.check("jpg_2000"), reason="Pillow without JPEG 2000")


def _jpeg2000(mode: str, kind: str) -> bytes:
    bands = {"L": 0, "LA": (0, 255), "RGB": (10, 20, 30), "RGBA": (10, 20, 30, 255)}[mode]
    out = io.BytesIO()
    Image.new(mode, (8, 8), bands).save(out, format="JPEG2000", no_jp2=(kind == "j2k"))
    return out.getvalue()


def _document(data: bytes, filters: list[str]) -> bytes:
    pdf = pikepdf.new()
    pdf.add_blank_page(page_size=(100, 100))
    page = pdf.pages[0]
    if filters[0] == "/FlateDecode":
        data = zlib.compress(data)
    image = pdf.make_stream(data)
    image.Type = pikepdf.Name.XObject
    image.Subtype = pikepdf.Name.Image
    image.Width = 8
    image.Height = 8
    image.Filter = pikepdf.Array([pikepdf.Name(f) for f in filters]) if len(filters) > 1 else pikepdf.Name(filters[0])
    page.Resources = pikepdf.Dictionary(XObject=pikepdf.Dictionary(Im1=image))
    page.Contents = pdf.make_stream(b"q 8 0 0 8 0 0 cm /Im1 Do Q")
    out = io.BytesIO()
    pdf.save(out)
    return out.getvalue()


def _jpeg2000_rules(data: bytes) -> list[str]:
    report = vantle.validate_pdf_bytes(data, profile="2b")
    return sorted(f"{f.rule_id}: {f.message}" for f in report.failures if "JPEG2000" in f.rule_id)


# Grey, RGB and RGBA have 1, 3 and 4 channels and pass; grey with alpha has 2. Each as a JP2 file
# and as a bare codestream, stored as is and behind Flate.
@pytest.mark.parametrize("filters", [["/JPXDecode"], ["/FlateDecode", "/JPXDecode"]])
@pytest.mark.parametrize("kind", ["jp2", "j2k"])
@pytest.mark.parametrize(
    "mode, expected",
    [
        ("L", []),
        ("RGB", []),
        ("RGBA", []),
        ("LA", ["PDFA2B-JPEG2000-CHANNELS-001: has 2 colour channels"]),
    ],
)
def test_encoder_output(mode, expected, kind, filters):
    assert _jpeg2000_rules(_document(_jpeg2000(mode, kind), filters)) == expected
