#!/usr/bin/env python3
"""Writes examples/sample.pdf: a one-page PDF declaring PDF/A-1b in its XMP metadata."""
import os
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "python"))

from pdf_fixtures import minimal_pdf, xmp_packet  # noqa: E402


def main() -> None:
    data = minimal_pdf(
        xmp=xmp_packet(part="1", conformance="B", title="vantle sample"),
        catalog_extra=" /Lang (en-US)",
        page_content=b"0 0 1 rg 72 72 468 648 re f",
        trailer_extra=" /ID [<5a1e5a1e5a1e5a1e5a1e5a1e5a1e5a1e> <5a1e5a1e5a1e5a1e5a1e5a1e5a1e5a1e>]",
    )
    out = os.path.join(ROOT, "examples", "sample.pdf")
    with open(out, "wb") as f:
        f.write(data)
    print(out)


if __name__ == "__main__":
    main()
