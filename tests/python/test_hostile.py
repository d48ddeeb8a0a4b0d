"""Hostile input: decompression bombs, deep nesting, reference cycles, page-tree loops, absurd
cross-reference sizes, fan-out of forms, truncated files, and the inputs the fuzzer once crashed on.

Every case runs in a child process under an address-space limit and a timeout, so a blow-up or a
hang shows as a failed test instead of a stuck run. Each case must end in a report or a
`SafetyLimitError` (a truncated file may also be refused with `ParseError`), from both the full
validation and the compliance-only entry point.

`python test_hostile.py --write DIR` writes every case as DIR/<name>.<profile>.pdf, for the
sanitizer run of the C++ driver (scripts/sanitize.sh).
"""
from __future__ import annotations

import functools
import json
import subprocess
import sys
import zlib
from pathlib import Path

import pytest

HERE = Path(__file__).resolve().parent
REPO = HERE.parent.parent
sys.path.insert(0, str(HERE))

from pdf_fixtures import HEADER, xmp_packet  # noqa: E402

GIB = 1 << 30
ADDRESS_SPACE_LIMIT = 3 * GIB   # the child's whole address space, interpreter included
PEAK_RSS_LIMIT_MIB = 512        # well above the default per-stream ceiling (32 MiB) and a parse
CHILD_TIMEOUT = 120             # a guard against hangs, not a speed requirement

REPORT_OR_LIMIT = frozenset({"report", "SafetyLimitError"})
LOADABLE_OR_REFUSED = REPORT_OR_LIMIT | {"ParseError"}


# ---------------------------------------------------------------------------------------------
# Building files


def pdf_file(objects: dict[int, bytes], *, root: int = 1, trailer: bytes = b"", size: int | None = None,
             header: bytes = HEADER, xref: bool = True) -> bytes:
    """A PDF from object bodies (the bytes between "N 0 obj" and "endobj"), with a classic
    cross-reference table, or none when `xref` is false."""
    out = bytearray(header)
    offsets = {}
    for num in sorted(objects):
        offsets[num] = len(out)
        out += b"%d 0 obj\n" % num + objects[num] + b"\nendobj\n"
    top = max(objects) + 1
    xref_at = len(out)
    if xref:
        out += b"xref\n0 %d\n0000000000 65535 f \n" % top
        for n in range(1, top):
            out += b"%010d 00000 n \n" % offsets[n] if n in offsets else b"0000000000 65535 f \n"
    out += b"trailer\n<< /Size %d /Root %d 0 R" % (size if size is not None else top, root)
    out += b" /ID [<00112233445566778899aabbccddeeff> <00112233445566778899aabbccddeeff>]" + trailer
    out += b" >>\nstartxref\n%d\n%%%%EOF\n" % xref_at
    return bytes(out)


def stream(data: bytes, entries: bytes = b"") -> bytes:
    return b"<< /Length %d %s >>\nstream\n" % (len(data), entries) + data + b"\nendstream"


def one_page(content: bytes = b"", *, resources: bytes = b"<< >>", page_extra: bytes = b"",
             catalog_extra: bytes = b"", extra: dict[int, bytes] | None = None, xmp: bytes | None = None,
             content_entries: bytes = b"", **kw) -> bytes:
    """Catalog 1, pages 2, page 3, content 4, metadata 5 (when given), then `extra`."""
    objects = {
        1: b"<< /Type /Catalog /Pages 2 0 R" + (b" /Metadata 5 0 R" if xmp is not None else b"")
           + catalog_extra + b" >>",
        2: b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        3: b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R /Resources "
           + resources + page_extra + b" >>",
        4: stream(content, content_entries),
    }
    if xmp is not None:
        objects[5] = stream(xmp, b"/Type /Metadata /Subtype /XML")
    objects.update(extra or {})
    return pdf_file(objects, **kw)


@functools.lru_cache(maxsize=None)
def flate_bomb(chunk: bytes, count: int) -> bytes:
    """A zlib stream of `chunk` repeated `count` times, built without compressing it all: after a
    full flush the deflate output of the same chunk repeats, so one block is copied."""
    c = zlib.compressobj(9, zlib.DEFLATED, -15)
    block = c.compress(chunk) + c.flush(zlib.Z_FULL_FLUSH)
    end = c.flush(zlib.Z_FINISH)
    adler = 1
    for _ in range(count):
        adler = zlib.adler32(chunk, adler)
    return b"\x78\xda" + block * count + end + adler.to_bytes(4, "big")


def nested(depth: int, open_: bytes, close: bytes, inner: bytes = b"0") -> bytes:
    return open_ * depth + inner + close * depth


# ---------------------------------------------------------------------------------------------
# The cases: name -> (builder, profile, SafetyLimits keywords, allowed outcomes)

XMP_1B = xmp_packet("1", "B")
ONE_GIB_OF_SPACES = (b" " * (1 << 20), 1024)
FORM = b"/Type /XObject /Subtype /Form /BBox [0 0 10 10]"


def case_content_bomb():
    return one_page(flate_bomb(*ONE_GIB_OF_SPACES), content_entries=b"/Filter /FlateDecode", xmp=XMP_1B)


def case_content_bomb_small_limit():
    # 64 MiB of path operators against a 1 MiB ceiling.
    return one_page(flate_bomb(b"0 0 m 1 1 l S\n" * 4681 + b"\n" * 2, 1024), content_entries=b"/Filter /FlateDecode")


def case_xmp_bomb():
    return one_page(extra={5: stream(flate_bomb(*ONE_GIB_OF_SPACES),
                                     b"/Type /Metadata /Subtype /XML /Filter /FlateDecode")},
                    catalog_extra=b" /Metadata 5 0 R")


def case_form_bomb():
    # Ten levels of forms, each drawing the next ten times: 10^10 invocations unless bounded.
    extra = {}
    for level in range(10):
        num = 10 + level
        body = b"/Fm Do " * 10 if level < 9 else b"0 0 1 1 re f"
        res = b"/Resources << /XObject << /Fm %d 0 R >> >>" % (num + 1) if level < 9 else b""
        extra[num] = stream(body, FORM + b" " + res)
    return one_page(b"/Fm Do", resources=b"<< /XObject << /Fm 10 0 R >> >>", extra=extra)


def case_tounicode_range_bomb():
    cmap = (b"/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
            b"1 begincodespacerange <00000000> <FFFFFFFF> endcodespacerange\n"
            + b"1 beginbfrange <00000000> <FFFFFFFF> <0041> endbfrange\n" * 50
            + b"endcmap CMapName currentdict /CMap defineresource pop end end")
    font = (b"<< /Type /Font /Subtype /Type0 /BaseFont /Bomb /Encoding /Identity-H "
            b"/DescendantFonts [11 0 R] /ToUnicode 12 0 R >>")
    cid = (b"<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Bomb "
           b"/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> >>")
    return one_page(b"BT /F1 12 Tf <00410042> Tj ET", resources=b"<< /Font << /F1 10 0 R >> >>",
                    extra={10: font, 11: cid, 12: stream(cmap)})


def case_nested_arrays_in_catalog():
    return one_page(catalog_extra=b" /Deep " + nested(200_000, b"[", b"]"))


def case_nested_dicts_in_page():
    return one_page(page_extra=b" /Deep " + nested(200_000, b"<< /A ", b" >>"))


def case_nested_arrays_in_content():
    return one_page(b"BT " + nested(200_000, b"[", b"]") + b" TJ ET")


def case_nested_xml_in_xmp():
    deep = b"<a>" * 200_000 + b"</a>" * 200_000
    return one_page(xmp=XMP_1B.replace(b"</rdf:RDF>", deep + b"</rdf:RDF>"))


def case_xmp_entity_expansion():
    dtd = (b'<?xml version="1.0"?><!DOCTYPE x [<!ENTITY a "aaaaaaaaaa">'
           + b"".join(b'<!ENTITY %s "%s">' % (bytes([98 + i]), (b"&%s;" % bytes([97 + i])) * 10) for i in range(9))
           + b"]>")
    return one_page(xmp=dtd + XMP_1B.replace(b"</rdf:Description>", b"<dc:x>&j;</dc:x></rdf:Description>"))


def case_resources_reference_cycle():
    return one_page(b"q Q", resources=b"6 0 R", extra={6: b"7 0 R", 7: b"6 0 R"})


def case_long_reference_chain():
    extra = {n: b"%d 0 R" % (n + 1) for n in range(10, 2010)}
    extra[2010] = b"<< >>"
    return one_page(resources=b"10 0 R", extra=extra)


def case_self_referencing_length():
    objects = {
        1: b"<< /Type /Catalog /Pages 2 0 R >>",
        2: b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        3: b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 9 9] /Contents 4 0 R >>",
        4: b"<< /Length 4 0 R >>\nstream\n0 0 m\nendstream",
    }
    return pdf_file(objects)


def case_form_draws_itself():
    return one_page(b"/Fm Do", resources=b"<< /XObject << /Fm 10 0 R >> >>",
                    extra={10: stream(b"/Fm Do", FORM + b" /Resources << /XObject << /Fm 10 0 R >> >>")})


def case_structure_tree_cycle():
    return one_page(
        b"/P <</MCID 0>> BDC EMC",
        catalog_extra=b" /StructTreeRoot 10 0 R /MarkInfo << /Marked true >>",
        page_extra=b" /StructParents 0",
        extra={10: b"<< /Type /StructTreeRoot /K 11 0 R /RoleMap << /A /B /B /A >> >>",
               11: b"<< /Type /StructElem /S /Sect /P 10 0 R /K [12 0 R] >>",
               12: b"<< /Type /StructElem /S /P /P 11 0 R /Pg 3 0 R /K [0 11 0 R 12 0 R] >>"},
        xmp=xmp_packet(None, None, ua_part="1", title="t"), root=1)


def case_name_tree_cycle():
    return one_page(catalog_extra=b" /Names << /EmbeddedFiles 10 0 R >>",
                    extra={10: b"<< /Kids [11 0 R] >>", 11: b"<< /Kids [10 0 R] >>"})


def case_type0_descendant_is_itself():
    return one_page(b"BT /F1 12 Tf <0001> Tj ET", resources=b"<< /Font << /F1 10 0 R >> >>",
                    extra={10: b"<< /Type /Font /Subtype /Type0 /BaseFont /X /Encoding /Identity-H "
                               b"/DescendantFonts [10 0 R] >>"})


def _tounicode_font(cmap: bytes) -> bytes:
    return one_page(b"BT /F1 12 Tf (AB) Tj ET", resources=b"<< /Font << /F1 10 0 R >> >>",
                    extra={10: b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /ToUnicode 11 0 R >>",
                           11: stream(zlib.compress(cmap), b"/Filter /FlateDecode")})


def case_tounicode_range_to_1mib_value():
    # 65,536 codes onto one 1 MiB value would be 64 GiB of mappings; the range is kept once, never
    # expanded (its last unit runs through the surrogates, so the CMap is malformed).
    return _tounicode_font(b"1 beginbfrange <0000> <FFFF> <" + b"41" * (1 << 20) + b"> endbfrange")


def case_tounicode_ranges_past_budget():
    return _tounicode_font(b"".join(b"1 beginbfrange <%02X00> <%02XFF> <0041> endbfrange\n" % (i, i)
                                    for i in range(256)) * 20)


def case_tounicode_long_values():
    # 65,536 mappings onto 512-byte values (32 MiB expanded): each range keeps its value once.
    value = b"<" + b"0041" * 128 + b">"
    return _tounicode_font(b"".join(b"1 beginbfrange <%02X00> <%02XFF> " % (i, i) + value + b" endbfrange\n"
                                    for i in range(256)))


def case_field_kids_cycle():
    return one_page(catalog_extra=b" /AcroForm << /Fields [10 0 R] >>",
                    extra={10: b"<< /T (a) /Kids [11 0 R] >>", 11: b"<< /T (b) /Parent 10 0 R /Kids [10 0 R] >>"})


def case_outline_loop():
    return one_page(catalog_extra=b" /Outlines 10 0 R",
                    extra={10: b"<< /Type /Outlines /First 11 0 R /Last 11 0 R >>",
                           11: b"<< /Title (x) /Parent 10 0 R /Next 11 0 R /First 11 0 R >>"})


def case_pages_kids_itself():
    return pdf_file({1: b"<< /Type /Catalog /Pages 2 0 R >>",
                     2: b"<< /Type /Pages /Kids [2 0 R] /Count 1 >>"})


def case_pages_two_node_loop():
    return pdf_file({1: b"<< /Type /Catalog /Pages 2 0 R >>",
                     2: b"<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
                     3: b"<< /Type /Pages /Parent 2 0 R /Kids [2 0 R] /Count 1 >>",
                     4: b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 9 9] >>"})


def case_page_listed_many_times():
    return pdf_file({1: b"<< /Type /Catalog /Pages 2 0 R >>",
                     2: b"<< /Type /Pages /Kids [" + b"3 0 R " * 20_000 + b"] /Count 20000 >>",
                     3: b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 9 9] /Contents 4 0 R >>",
                     4: stream(b"0 0 m 1 1 l S")})


def case_page_parent_loop():
    # Inherited attributes are looked up through /Parent, which loops here.
    return pdf_file({1: b"<< /Type /Catalog /Pages 2 0 R >>",
                     2: b"<< /Type /Pages /Kids [3 0 R] /Count 1 /Parent 3 0 R >>",
                     3: b"<< /Type /Page /Parent 2 0 R >>"})


def case_huge_page_count():
    return pdf_file({1: b"<< /Type /Catalog /Pages 2 0 R >>",
                     2: b"<< /Type /Pages /Kids [3 0 R] /Count 2000000000 >>",
                     3: b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 9 9] >>"})


def case_trailer_size_two_billion():
    return one_page(xmp=XMP_1B, size=2_000_000_000)


def case_object_number_two_billion():
    base = one_page(xmp=XMP_1B)
    return base.replace(b"%%EOF", b"1999999999 0 obj\n<< /A 1 >>\nendobj\n%%EOF")


def xref_stream_document(size: int, index: bytes) -> bytes:
    """Catalog 1, page tree 2 with page 3, and a cross-reference stream 4 with the given /Size and /Index."""
    objects = {
        1: b"<< /Type /Catalog /Pages 2 0 R >>",
        2: b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        3: b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] >>",
    }
    body = bytearray(HEADER)
    offsets = {}
    for num, obj in objects.items():
        offsets[num] = len(body)
        body += b"%d 0 obj\n" % num + obj + b"\nendobj\n"
    xref_at = len(body)
    rows = b"\x00" + bytes(4) + b"\xff\xff"  # object 0, free
    rows += b"".join(b"\x01" + offsets[n].to_bytes(4, "big") + b"\x00\x00" for n in (1, 2, 3))
    rows += b"\x01" + xref_at.to_bytes(4, "big") + b"\x00\x00"
    index_entry = b" /Index " + index
    body += (b"4 0 obj\n<< /Type /XRef /Size %d%s /W [1 4 2] /Root 1 0 R /Length %d >>\nstream\n"
             % (size, index_entry, len(rows)) + rows + b"\nendstream\nendobj\n")
    body += b"startxref\n%d\n%%%%EOF\n" % xref_at
    return bytes(body)


def case_xref_stream_size_two_billion():
    return xref_stream_document(2_000_000_000, b"[0 5]")


def case_xref_stream_index_two_billion():
    # The /Index promises two billion entries the stream does not hold.
    return xref_stream_document(2_000_000_000, b"[0 5 5 1999999990]")


def case_xref_prev_loop():
    base = one_page(xmp=XMP_1B)
    at = base.rindex(b"startxref\n") + len(b"startxref\n")
    xref_at = int(base[at:].split(b"\n")[0])
    return base.replace(b"/Root 1 0 R", b"/Root 1 0 R /Prev %d" % xref_at)


def case_uncompressed_array_two_million():
    # Two million direct objects written out plainly: refused before the reader holds them all.
    return one_page(extra={10: b"[" + b"0 " * 2_000_000 + b"]"})


def case_objstm_array_two_million():
    # The same inside an object stream, which the reader parses whole before anything is seen.
    body = b"10 0\n[" + b"0 " * 2_000_000 + b"]"
    objstm = b"<< /Type /ObjStm /N 1 /First 5 /Filter /FlateDecode /Length %d >>\nstream\n"
    data = zlib.compress(body, 9)
    return one_page(extra={11: objstm % len(data) + data + b"\nendstream"})


def case_content_predictor_columns_4g():
    # A 4-billion-column predictor row on a content stream: refused before a row is allocated.
    return one_page(zlib.compress(b"0 0 m"), content_entries=b"/Filter /FlateDecode "
                    b"/DecodeParms << /Predictor 12 /Columns 4294967295 >>")


IMAGE_JPX = b"/Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceRGB"


def _jpx_page(data: bytes, filters: bytes) -> bytes:
    return one_page(b"/Im Do", resources=b"<< /XObject << /Im 10 0 R >> >>",
                    extra={10: stream(data, IMAGE_JPX + b" /Filter " + filters)})


def case_jpeg2000_nested_header_boxes():
    # A million jp2h boxes, each holding the next: a box walk that recursed would go a million deep.
    levels = 1_000_000
    data = b"".join((8 * (levels - i)).to_bytes(4, "big") + b"jp2h" for i in range(levels))
    return _jpx_page(zlib.compress(data), b"[/FlateDecode /JPXDecode]")


def case_jpeg2000_flate_bomb():
    return _jpx_page(flate_bomb(*ONE_GIB_OF_SPACES), b"[/FlateDecode /JPXDecode]")


def _sample_document() -> bytes:
    font = b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"
    return one_page(zlib.compress(b"BT /F1 12 Tf 10 10 Td (truncated) Tj ET " * 50), xmp=XMP_1B,
                    content_entries=b"/Filter /FlateDecode", resources=b"<< /Font << /F1 10 0 R >> >>",
                    extra={10: font})


def truncated(fraction: float):
    def build():
        data = _sample_document()
        return data[: max(1, int(len(data) * fraction))]
    return build


def truncated_before(marker: bytes):
    def build():
        data = _sample_document()
        return data[: data.rindex(marker)]
    return build


CASES = {
    # decompression bombs
    "content-flate-bomb": (case_content_bomb, "1b", {}, REPORT_OR_LIMIT),
    "content-flate-bomb-1mib-limit": (case_content_bomb_small_limit, "2b", {"max_decoded_stream_size": 1 << 20},
                                      REPORT_OR_LIMIT),
    "xmp-flate-bomb": (case_xmp_bomb, "2b", {}, REPORT_OR_LIMIT),
    "form-fan-out": (case_form_bomb, "2b", {}, REPORT_OR_LIMIT),
    "tounicode-range-bomb": (case_tounicode_range_bomb, "2u", {}, REPORT_OR_LIMIT),
    "xmp-entity-expansion": (case_xmp_entity_expansion, None, {}, REPORT_OR_LIMIT | {"ProfileError"}),
    "jpeg2000-flate-bomb": (case_jpeg2000_flate_bomb, "2b", {}, REPORT_OR_LIMIT),
    # nesting
    "nested-arrays-catalog": (case_nested_arrays_in_catalog, "1b", {}, REPORT_OR_LIMIT),
    # The reader refuses nesting this deep, so the page cannot be read: a parse error, never a
    # document that passes with its page gone.
    "nested-dicts-page": (case_nested_dicts_in_page, "2b", {}, LOADABLE_OR_REFUSED),
    "nested-arrays-content": (case_nested_arrays_in_content, "ua1", {}, REPORT_OR_LIMIT),
    "nested-xml-xmp": (case_nested_xml_in_xmp, "1b", {}, REPORT_OR_LIMIT),
    # reference cycles and chains
    "resources-reference-cycle": (case_resources_reference_cycle, "1b", {}, REPORT_OR_LIMIT),
    "reference-chain-2000": (case_long_reference_chain, "1b", {}, REPORT_OR_LIMIT),
    "length-refers-to-its-stream": (case_self_referencing_length, "2b", {}, REPORT_OR_LIMIT),
    "form-draws-itself": (case_form_draws_itself, "2b", {}, REPORT_OR_LIMIT),
    "structure-tree-cycle": (case_structure_tree_cycle, "ua1", {}, REPORT_OR_LIMIT),
    "structure-tree-cycle-1a": (case_structure_tree_cycle, "1a", {}, REPORT_OR_LIMIT),
    "name-tree-cycle": (case_name_tree_cycle, "2b", {}, REPORT_OR_LIMIT),
    "type0-descendant-itself": (case_type0_descendant_is_itself, "2u", {}, REPORT_OR_LIMIT),
    # ToUnicode CMaps: the mapping budget counts bytes, and a range is charged before it expands
    "tounicode-range-to-1mib-value": (case_tounicode_range_to_1mib_value, "ua1", {}, {"report"}),
    # (the compliance mode stops at the missing identification before it reaches the fonts)
    "tounicode-ranges-past-budget": (case_tounicode_ranges_past_budget, "ua1", {}, REPORT_OR_LIMIT),
    "tounicode-long-values": (case_tounicode_long_values, "ua1", {}, {"report"}),
    "field-kids-cycle": (case_field_kids_cycle, "ua1", {}, REPORT_OR_LIMIT),
    "outline-loop": (case_outline_loop, "2b", {}, REPORT_OR_LIMIT),
    # page trees
    "pages-kids-itself": (case_pages_kids_itself, "1b", {}, REPORT_OR_LIMIT),
    "pages-two-node-loop": (case_pages_two_node_loop, "2b", {}, REPORT_OR_LIMIT),
    "page-listed-20000-times": (case_page_listed_many_times, "ua1", {}, REPORT_OR_LIMIT),
    "page-parent-loop": (case_page_parent_loop, "1b", {}, REPORT_OR_LIMIT),
    "page-count-two-billion": (case_huge_page_count, "2b", {}, REPORT_OR_LIMIT),
    # cross-reference sizes
    "trailer-size-two-billion": (case_trailer_size_two_billion, None, {}, REPORT_OR_LIMIT),
    "object-number-two-billion": (case_object_number_two_billion, "1b", {}, REPORT_OR_LIMIT),
    "xref-stream-size-two-billion": (case_xref_stream_size_two_billion, "2b", {}, REPORT_OR_LIMIT),
    "xref-stream-index-two-billion": (case_xref_stream_index_two_billion, "2b", {}, LOADABLE_OR_REFUSED),
    "jpeg2000-nested-header-boxes": (case_jpeg2000_nested_header_boxes, "2b", {}, {"report"}),
    # predictor rows sized before any data is read
    "content-predictor-columns-4g": (case_content_predictor_columns_4g, "2b", {}, REPORT_OR_LIMIT),
    # direct objects beyond the object budget
    "array-two-million-zeros": (case_uncompressed_array_two_million, "2b", {}, {"SafetyLimitError"}),
    "objstm-array-two-million-zeros": (case_objstm_array_two_million, "2b", {}, {"SafetyLimitError"}),
    # The reader refuses a /Prev loop in strict mode and recovery is tried only after a failed
    # indirect object, so a clean ParseError is a fine end.
    "xref-prev-loop": (case_xref_prev_loop, "1b", {}, LOADABLE_OR_REFUSED),
    # truncated files
    **{f"truncated-{int(f * 100)}pct": (truncated(f), "1b", {}, LOADABLE_OR_REFUSED)
       for f in (0.001, 0.1, 0.5, 0.9, 0.99)},
    "truncated-before-xref": (truncated_before(b"\nxref\n"), "1b", {}, LOADABLE_OR_REFUSED),
    "truncated-before-startxref": (truncated_before(b"startxref"), "1b", {}, LOADABLE_OR_REFUSED),
    "truncated-in-stream": (truncated_before(b"\nendstream"), "1b", {}, LOADABLE_OR_REFUSED),
}


# ---------------------------------------------------------------------------------------------
# Running a case in a child process

CHILD = r"""
import json, resource, sys
limit = int(sys.argv[4])
resource.setrlimit(resource.RLIMIT_AS, (limit, limit))
import vantle
path, profile, limits = sys.argv[1], json.loads(sys.argv[2]), json.loads(sys.argv[3])
limits = vantle.SafetyLimits(**limits) if limits else None
result = {}
for mode, call in (("full", vantle.validate_pdf), ("compliance", vantle.is_pdf_compliant)):
    try:
        value = call(path, profile=profile, limits=limits)
        result[mode] = {"outcome": "report",
                        "detail": value if isinstance(value, bool) else sorted({f.rule_id for f in value.failures})}
    except vantle.ValidationError as e:
        result[mode] = {"outcome": type(e).__name__, "detail": str(e)}
with open("/proc/self/status") as f:  # VmHWM starts afresh at exec, unlike ru_maxrss
    result["peak_rss_mib"] = next(int(l.split()[1]) for l in f if l.startswith("VmHWM:")) / 1024
print(json.dumps(result))
"""


def run_isolated(tmp_path: Path, data: bytes, profile: str | None, limits: dict) -> dict:
    path = tmp_path / "input.pdf"
    path.write_bytes(data)
    try:
        proc = subprocess.run(
            [sys.executable, "-c", CHILD, str(path), json.dumps(profile), json.dumps(limits), str(ADDRESS_SPACE_LIMIT)],
            capture_output=True, text=True, timeout=CHILD_TIMEOUT)
    except subprocess.TimeoutExpired:
        pytest.fail(f"validation did not finish within {CHILD_TIMEOUT}s")
    if proc.returncode != 0:
        pytest.fail(f"child exited with status {proc.returncode}:\n{proc.stderr[-4000:]}")
    return json.loads(proc.stdout.strip().splitlines()[-1])


def check(result: dict, allowed: frozenset[str]) -> None:
    for mode in ("full", "compliance"):
        outcome = result[mode]
        assert outcome["outcome"] in allowed, f"{mode}: {outcome}"
    assert result["peak_rss_mib"] < PEAK_RSS_LIMIT_MIB, result


@pytest.mark.parametrize("name", sorted(CASES))
def test_hostile_input_ends_cleanly(name, tmp_path):
    build, profile, limits, allowed = CASES[name]
    check(run_isolated(tmp_path, build(), profile, limits), allowed)


# The limit that stops a run names its configured value (full validation).
LIMIT_ERRORS = {
    "xmp-bomb": (case_xmp_bomb, {"max_decoded_stream_size": 1 << 20},
                 "XMP metadata stream exceeds the decoded-size limit: "),
    "content-bomb": (case_content_bomb_small_limit, {"max_decoded_stream_size": 1 << 20},
                     "a content stream exceeds the decoded-size limit of 1048576 bytes"),
    "form-fan-out": (case_form_bomb, {"max_form_invocations": 100},
                     "Form XObject invocations exceed the configured limit of 100"),
    "content-predictor-columns-4g": (case_content_predictor_columns_4g, {},
                                     "a content stream exceeds the decoded-size limit of 33554432 bytes"),
    "page-tree-loop": (case_pages_two_node_loop, {"max_reference_depth": 9},
                       "reference chain exceeds the configured depth of 9"),
    "page-parent-loop": (case_page_parent_loop, {"max_reference_depth": 9},
                         "reference chain exceeds the configured depth of 9"),
}


@pytest.mark.parametrize("name", sorted(LIMIT_ERRORS))
def test_limit_error_names_the_configured_limit(name, tmp_path):
    build, limits, message = LIMIT_ERRORS[name]
    result = run_isolated(tmp_path, build(), "2b", limits)
    assert result["full"]["outcome"] == "SafetyLimitError", result
    assert result["full"]["detail"].startswith(message), result
    check(result, REPORT_OR_LIMIT)


def test_reference_cycle_in_resources_is_a_depth_error_or_absent(tmp_path):
    # A cycle is either cut (the value counts as absent) or reported as the depth error with the
    # configured depth; it never loops.
    result = run_isolated(tmp_path, case_resources_reference_cycle(), "1b", {"max_reference_depth": 7})
    check(result, REPORT_OR_LIMIT)
    for mode in ("full", "compliance"):
        if result[mode]["outcome"] == "SafetyLimitError":
            assert result[mode]["detail"] == "reference chain exceeds the configured depth of 7", result


# ---------------------------------------------------------------------------------------------
# The shared hostile files about loading: streams the reader decodes by itself (r01, r06), pages in
# object streams it cannot read (r02), arrays of millions of elements (r11). Each sibling .json
# names the profile and the outcomes a sound run may give.

SHARED_HOSTILE = REPO.parent / "shared" / "hostile"
LOADING_FILES = sorted(p for prefix in ("r01_", "r02_", "r06_", "r11_") for p in SHARED_HOSTILE.glob(prefix + "*.pdf"))


def verdict(result: dict, mode: str) -> str:
    outcome = result[mode]
    if outcome["outcome"] != "report":
        return outcome["outcome"]
    compliant = outcome["detail"] if mode == "compliance" else not outcome["detail"]
    return "compliant" if compliant else "noncompliant"


@pytest.mark.skipif(not LOADING_FILES, reason="the shared hostile folder is not there")
@pytest.mark.parametrize("path", LOADING_FILES, ids=[p.stem for p in LOADING_FILES])
def test_shared_loading_file_gives_a_sound_outcome(path, tmp_path):
    meta = json.loads(path.with_suffix(".json").read_text())
    result = run_isolated(tmp_path, path.read_bytes(), meta.get("profile"), {})
    for mode in ("full", "compliance"):
        assert verdict(result, mode) in meta["expect"], (mode, result)
    assert result["peak_rss_mib"] < PEAK_RSS_LIMIT_MIB, result


# ---------------------------------------------------------------------------------------------
# Fuzzer findings: libFuzzer's files in fuzz/regressions/ hold the raw fuzzer input (selector byte,
# then the PDF). The structural fuzzer's NAME.pdf + NAME.json there are replayed, with their
# profile and under the hostile bounds, by test_hostile_folder.py.

FUZZ_PROFILES = ["1b", "1a", "2b", "2a", "2u", "3b", "3a", "3u", "ua1", None]
REGRESSIONS = sorted(p for p in (REPO / "fuzz" / "regressions").glob("*")
                     if p.is_file() and p.suffix not in (".md", ".json", ".pdf"))


@pytest.mark.parametrize("path", REGRESSIONS, ids=[p.name for p in REGRESSIONS])
def test_fuzzer_finding_stays_fixed(path, tmp_path):
    raw = path.read_bytes()
    selector = raw[0] if raw else 9
    # The fuzz target uses tighter limits; defaults must be at least as safe.
    result = run_isolated(tmp_path, raw[1:], FUZZ_PROFILES[selector % 10], {})
    check(result, REPORT_OR_LIMIT | {"ParseError", "ProfileError"})


def write_cases(folder: Path) -> None:
    folder.mkdir(parents=True, exist_ok=True)
    for name, (build, profile, _, _) in CASES.items():
        (folder / f"{name}.{profile or 'auto'}.pdf").write_bytes(build())


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "--write":
        write_cases(Path(sys.argv[2]))
    else:
        sys.exit("usage: test_hostile.py --write DIR")
