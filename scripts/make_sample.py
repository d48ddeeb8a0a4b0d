#!/usr/bin/env python3
"""Writes the two sample PDFs into examples/ (or the folder given): the same one-page document
declaring PDF/A-1b, twice:

- sample-passes.pdf carries an sRGB output intent, so its blue rectangle (DeviceRGB) is allowed:
  it complies;
- sample-fails.pdf has no output intent, so the same rectangle fails PDFA1B-DEVICE-RGB-001.

Both are written by our own fixture writer (tests/python/pdf_fixtures.py); the ICC profile is built
here. Running this script again gives the same bytes.
"""
from __future__ import annotations

import os
import struct
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "python"))

from pdf_fixtures import minimal_pdf, xmp_packet  # noqa: E402

EXAMPLES = os.path.join(ROOT, "examples")

ID = " /ID [<5a1e5a1e5a1e5a1e5a1e5a1e5a1e5a1e> <5a1e5a1e5a1e5a1e5a1e5a1e5a1e5a1e>]"
BLUE_RECTANGLE = b"0.2 0.4 0.8 rg 72 72 468 648 re f"


def _s15f16(*values: float) -> bytes:
    return b"".join(struct.pack(">i", round(v * 65536)) for v in values)


def _text_description(text: str) -> bytes:
    ascii_text = text.encode("ascii") + b"\0"
    # ASCII part, then empty Unicode and ScriptCode parts (the ScriptCode field is 67 bytes).
    return b"desc" + bytes(4) + struct.pack(">I", len(ascii_text)) + ascii_text + bytes(8) + bytes(3) + bytes(67)


def srgb_icc_profile() -> bytes:
    """A small ICC version 2.1 display profile of sRGB: matrix (primaries adapted to D50) and a 2.2
    gamma curve, which is what PDF/A-1 output intents accept."""
    curve = b"curv" + bytes(4) + struct.pack(">IH", 1, round(2.2 * 256)) + bytes(2)
    tags = [
        (b"desc", _text_description("vantle sample sRGB")),
        (b"cprt", b"text" + bytes(4) + b"No copyright, use freely\0"),
        (b"wtpt", b"XYZ " + bytes(4) + _s15f16(0.9642, 1.0, 0.8249)),
        (b"rXYZ", b"XYZ " + bytes(4) + _s15f16(0.4361, 0.2225, 0.0139)),
        (b"gXYZ", b"XYZ " + bytes(4) + _s15f16(0.3851, 0.7169, 0.0971)),
        (b"bXYZ", b"XYZ " + bytes(4) + _s15f16(0.1431, 0.0606, 0.7141)),
        (b"rTRC", curve),
        (b"gTRC", curve),
        (b"bTRC", curve),
    ]
    table_size = 4 + 12 * len(tags)
    offset = 128 + table_size
    table = struct.pack(">I", len(tags))
    data = b""
    for signature, body in tags:
        table += signature + struct.pack(">II", offset + len(data), len(body))
        data += body + bytes(-len(body) % 4)
    size = 128 + table_size + len(data)
    header = (
        struct.pack(">I", size)
        + bytes(4)  # preferred CMM
        + bytes([2, 0x10, 0, 0])  # version 2.1
        + b"mntrRGB XYZ "
        + struct.pack(">6H", 2024, 1, 1, 0, 0, 0)  # a fixed date, so the bytes never change
        + b"acsp"
        + bytes(4 + 4 + 4 + 4 + 8)  # platform, flags, manufacturer, model, attributes
        + struct.pack(">I", 0)  # perceptual intent
        + _s15f16(0.9642, 1.0, 0.8249)  # the D50 illuminant
        + bytes(4 + 16 + 28)  # creator, profile id, reserved
    )
    assert len(header) == 128
    return header + table + data


def sample(with_output_intent: bool) -> bytes:
    catalog = " /Lang (en-US)"
    extra = ""
    if with_output_intent:
        icc = srgb_icc_profile().decode("latin-1")
        catalog += " /OutputIntents [7 0 R]"
        extra = (
            "{{object 6 0}}\n<< /N 3 /Length {{streamlen}} >>\nstream\n" + icc + "\nendstream\nendobj\n"
            "{{object 7 0}}\n<< /Type /OutputIntent /S /GTS_PDFA1 /OutputConditionIdentifier (sRGB)"
            " /Info (sRGB IEC61966-2.1) /DestOutputProfile 6 0 R >>\nendobj\n"
        )
    return minimal_pdf(
        xmp=xmp_packet(part="1", conformance="B", title="vantle sample"),
        catalog_extra=catalog,
        page_content=BLUE_RECTANGLE,
        extra_objects=extra,
        trailer_extra=ID,
    )


def main(folder: str = EXAMPLES) -> None:
    for name, data in (("sample-passes.pdf", sample(True)), ("sample-fails.pdf", sample(False))):
        path = os.path.join(folder, name)
        with open(path, "wb") as f:
            f.write(data)
        print(path)


if __name__ == "__main__":
    main(*sys.argv[1:2])
