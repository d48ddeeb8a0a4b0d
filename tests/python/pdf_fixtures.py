"""A small PDF writer for test fixtures.

Fixtures are written as readable templates; the placeholders nobody wants to count by hand are
expanded here:

    {{header}}            %PDF-1.7 plus a binary comment line
    {{object N G}}        "N G obj" — its offset is recorded for the cross-reference table
    {{streamlen}}         the length of the stream data that follows (up to "endstream")
    {{xref}}              a classic cross-reference table of the recorded objects
    {{startxref}}         "startxref\\n<offset of the last xref>"

Everything else is copied byte for byte, so a test says exactly how its file is broken.
"""
from __future__ import annotations

import re
import zlib

HEADER = b"%PDF-1.7\n%\xe2\xe3\xcf\xd3\n"
XMP_NS_PDFAID = "http://www.aiim.org/pdfa/ns/id/"
XMP_NS_PDFUAID = "http://www.aiim.org/pdfua/ns/id/"

_TOKEN = re.compile(rb"\{\{(header|object (\d+) (\d+)|streamlen|xref|startxref)\}\}")


def expand(template: bytes | str, header: bytes = HEADER) -> bytes:
    if isinstance(template, str):
        template = template.encode("latin-1")
    out = bytearray()
    offsets: dict[int, tuple[int, int]] = {}
    last_xref = 0
    pos = 0
    pending_len: list[int] = []
    for m in _TOKEN.finditer(template):
        out += template[pos : m.start()]
        pos = m.end()
        tok = m.group(1)
        if tok == b"header":
            out += header
        elif tok.startswith(b"object"):
            num, gen = int(m.group(2)), int(m.group(3))
            offsets[num] = (len(out), gen)
            out += b"%d %d obj" % (num, gen)
        elif tok == b"streamlen":
            # Length of the data between "stream\n" and "\nendstream" after this point.
            rest = template[pos:]
            start = rest.find(b"stream") + len(b"stream")
            if rest[start : start + 2] == b"\r\n":
                start += 2
            elif rest[start : start + 1] in (b"\n", b"\r"):
                start += 1
            end = rest.find(b"endstream", start)
            if rest[end - 1 : end] == b"\n":
                end -= 1
            out += str(end - start).encode()
        elif tok == b"xref":
            last_xref = len(out)
            size = max(offsets, default=0) + 1
            out += b"xref\n0 %d\n0000000000 65535 f \n" % size
            for n in range(1, size):
                if n in offsets:
                    off, gen = offsets[n]
                    out += b"%010d %05d n \n" % (off, gen)
                else:
                    out += b"0000000000 65535 f \n"
        elif tok == b"startxref":
            out += b"startxref\n%d" % last_xref
    out += template[pos:]
    return bytes(out)


def xmp_packet(part: str | None = "1", conformance: str | None = "B", extra: str = "", ua_part: str | None = None,
               title: str | None = None) -> bytes:
    props = []
    if part is not None:
        props.append(f"<pdfaid:part>{part}</pdfaid:part>")
    if conformance is not None:
        props.append(f"<pdfaid:conformance>{conformance}</pdfaid:conformance>")
    if ua_part is not None:
        props.append(f"<pdfuaid:part>{ua_part}</pdfuaid:part>")
    if title is not None:
        props.append(
            '<dc:title><rdf:Alt><rdf:li xml:lang="x-default">' + title + "</rdf:li></rdf:Alt></dc:title>"
        )
    body = "".join(props) + extra
    return (
        '<?xpacket begin="\ufeff" id="W5M0MpCehiHzreSzNTczkc9d"?>\n'
        '<x:xmpmeta xmlns:x="adobe:ns:meta/">\n'
        '<rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#">\n'
        '<rdf:Description rdf:about=""'
        f' xmlns:pdfaid="{XMP_NS_PDFAID}" xmlns:pdfuaid="{XMP_NS_PDFUAID}"'
        ' xmlns:dc="http://purl.org/dc/elements/1.1/">\n'
        f"{body}\n"
        "</rdf:Description>\n</rdf:RDF>\n</x:xmpmeta>\n"
        '<?xpacket end="w"?>'
    ).encode("utf-8")


def minimal_pdf(
    *,
    header: bytes = HEADER,
    xmp: bytes | None = None,
    catalog_extra: str = "",
    trailer_extra: str = " /ID [<00112233445566778899aabbccddeeff> <00112233445566778899aabbccddeeff>]",
    page_content: bytes = b"",
    extra_objects: str = "",
    tail: bytes = b"\n",
    page_resources: str = "<< >>",
    page_contents: str = "5 0 R",
) -> bytes:
    """One page, an optional XMP stream as object 4, and free-form extra catalog entries/objects."""
    meta = " /Metadata 4 0 R" if xmp is not None else ""
    parts = [
        "{{header}}",
        "{{object 1 0}}\n<< /Type /Catalog /Pages 2 0 R" + meta + catalog_extra + " >>\nendobj\n",
        "{{object 2 0}}\n<< /Type /Pages /Kids [3 0 R] /Count 1 >>\nendobj\n",
        "{{object 3 0}}\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents " + page_contents + " /Resources " + page_resources + " >>\nendobj\n",
    ]
    template = "".join(parts).encode("latin-1")
    if xmp is not None:
        template += (
            b"{{object 4 0}}\n<< /Type /Metadata /Subtype /XML /Length {{streamlen}} >>\nstream\n"
            + xmp
            + b"\nendstream\nendobj\n"
        )
    template += (
        b"{{object 5 0}}\n<< /Length {{streamlen}} >>\nstream\n" + page_content + b"\nendstream\nendobj\n"
    )
    template += extra_objects.encode("latin-1")
    template += b"{{xref}}trailer\n<< /Size {{size}} /Root 1 0 R" + trailer_extra.encode("latin-1") + b" >>\n{{startxref}}\n%%EOF" + tail
    # /Size is one more than the highest object number written.
    nums = [int(n) for n in re.findall(rb"\{\{object (\d+) \d+\}\}", template)]
    template = template.replace(b"{{size}}", str(max(nums) + 1).encode())
    return expand(template, header=header)


def flate(data: bytes) -> bytes:
    return zlib.compress(data)
