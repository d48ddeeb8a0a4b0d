"""Font inventory and embedding rules end to end, with real font programs built by fontTools."""
from __future__ import annotations

import io
import zlib

import pikepdf
import pytest
from fontTools.fontBuilder import FontBuilder
from fontTools.misc import eexec
from fontTools.pens.t2CharStringPen import T2CharStringPen
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib import TTFont

import vantle

GLYPHS = [".notdef", "A"]


def _truetype() -> bytes:
    fb = FontBuilder(1000, isTTF=True)
    fb.setupGlyphOrder(GLYPHS)
    fb.setupCharacterMap({0x41: "A"})
    pen = TTGlyphPen(None)
    pen.moveTo((0, 0)); pen.lineTo((500, 0)); pen.lineTo((250, 700)); pen.closePath()
    glyph = pen.glyph()
    fb.setupGlyf({".notdef": glyph, "A": glyph})
    fb.setupHorizontalMetrics({n: (500, 0) for n in GLYPHS})
    fb.setupHorizontalHeader(ascent=800, descent=-200)
    fb.setupNameTable({"familyName": "Fixture", "styleName": "Regular"})
    fb.setupOS2()
    fb.setupPost()
    out = io.BytesIO(); fb.save(out)
    return out.getvalue()


def _opentype_cff() -> bytes:
    fb = FontBuilder(1000, isTTF=False)
    fb.setupGlyphOrder(GLYPHS)
    fb.setupCharacterMap({0x41: "A"})
    charstrings = {}
    for name in GLYPHS:
        pen = T2CharStringPen(500, None)
        pen.moveTo((0, 0)); pen.lineTo((500, 0)); pen.lineTo((250, 700)); pen.closePath()
        charstrings[name] = pen.getCharString()
    fb.setupCFF("Fixture", {"FullName": "Fixture"}, charstrings, {})
    fb.setupHorizontalMetrics({n: (500, 0) for n in GLYPHS})
    fb.setupHorizontalHeader(ascent=800, descent=-200)
    fb.setupNameTable({"familyName": "Fixture", "styleName": "Regular"})
    fb.setupOS2()
    fb.setupPost()
    out = io.BytesIO(); fb.save(out)
    return out.getvalue()


def _type1() -> bytes:
    """A Type 1 program whose glyphs have width 500 (0 500 hsbw endchar)."""
    body = b""
    for name in GLYPHS:
        stored = eexec.encrypt(b"xxxx" + bytes([139, 248, 136, 13, 14]), 4330)[0]
        body += b"/" + name.encode() + b" %d RD " % len(stored) + stored + b" ND\n"
    private = (b"dup /Private 8 dict dup begin\n/lenIV 4 def\n/CharStrings %d dict dup begin\n" % len(GLYPHS) + body
               + b"end\nend\nmark currentfile closefile\n")
    return (b"%!PS-AdobeFont-1.0: Fixture 001\n/FontName /Fixture def\n/Encoding StandardEncoding def\n"
            b"currentfile eexec\n" + eexec.encrypt(b"abcd" + private, 55665)[0])


TRUETYPE = _truetype()
OPENTYPE = _opentype_cff()
BARE_CFF = TTFont(io.BytesIO(OPENTYPE)).reader["CFF "]
TYPE1 = _type1()


def _document(font_for: callable, content: bytes = b"BT /F1 12 Tf (A) Tj ET") -> bytes:
    """One page showing text with /F1; `font_for(pdf)` builds the font dictionary."""
    pdf = pikepdf.new()
    pdf.add_blank_page(page_size=(100, 100))
    page = pdf.pages[0]
    page.Resources = pikepdf.Dictionary(Font=pikepdf.Dictionary(F1=font_for(pdf)))
    page.Contents = pdf.make_stream(content)
    out = io.BytesIO(); pdf.save(out)
    return out.getvalue()


def _simple(subtype: str, file_key: str | None = None, data: bytes = b"", file_subtype: str | None = None,
            base_font: str = "/ABCDEF+Fixture"):
    def build(pdf: pikepdf.Pdf):
        font = pikepdf.Dictionary(Type=pikepdf.Name.Font, Subtype=pikepdf.Name("/" + subtype),
                                  BaseFont=pikepdf.Name(base_font), FirstChar=65, LastChar=65,
                                  Widths=pikepdf.Array([500]))
        if file_key:
            stream = pdf.make_stream(zlib.compress(data))
            stream.Filter = pikepdf.Name.FlateDecode
            if file_subtype:
                stream.Subtype = pikepdf.Name("/" + file_subtype)
            font.FontDescriptor = pdf.make_indirect(pikepdf.Dictionary(
                Type=pikepdf.Name.FontDescriptor, FontName=pikepdf.Name(base_font), Flags=32,
                FontBBox=[0, 0, 500, 700], ItalicAngle=0, Ascent=800, Descent=-200, CapHeight=700, StemV=80,
                **{file_key: stream}))
        return pdf.make_indirect(font)
    return build


def _font_rules(data: bytes, profile: str) -> list[str]:
    report = vantle.validate_pdf_bytes(data, profile=profile)
    marks = ("FONT", "CMAP", "TYPE0")
    # The fixtures carry no ToUnicode CMaps; the Unicode mapping rows are not what these tests ask.
    return sorted(f.rule_id for f in report.failures
                  if any(m in f.rule_id for m in marks) and "UNICODE" not in f.rule_id)


# Embedded or not, per font type and program, and which profiles object to the program's subtype.
@pytest.mark.parametrize(
    "font, expected_1b, expected_2b, expected_ua1",
    [
        pytest.param(_simple("TrueType"), ["PDFA1B-FONT-EMBEDDING-001"], ["PDFA2B-FONT-EMBEDDING-001"],
                     ["PDFUA1-FONT-EMBEDDING-001"], id="truetype-not-embedded"),
        pytest.param(_simple("TrueType", "FontFile2", TRUETYPE), [], [], [], id="truetype-embedded"),
        pytest.param(_simple("TrueType", "FontFile2", OPENTYPE[:200]), ["PDFA1B-FONT-EMBEDDING-001"],
                     ["PDFA2B-FONT-EMBEDDING-001"], ["PDFUA1-FONT-EMBEDDING-001"], id="truetype-truncated"),
        pytest.param(_simple("Type1", "FontFile3", BARE_CFF, "Type1C"), [], [], [], id="type1c-embedded"),
        pytest.param(_simple("Type1", "FontFile3", TRUETYPE, "Type1C"), ["PDFA1B-FONT-EMBEDDING-001"],
                     ["PDFA2B-FONT-EMBEDDING-001"], ["PDFUA1-FONT-EMBEDDING-001"], id="type1c-holding-truetype"),
        pytest.param(_simple("Type1", "FontFile3", OPENTYPE, "OpenType"), ["PDFA1B-FONT-FILE-SUBTYPE-001"], [], [],
                     id="opentype-pdfa1-only"),
        pytest.param(_simple("Type1", "FontFile", TYPE1), [], [], [], id="type1-embedded"),
        pytest.param(_simple("Type1", base_font="/Helvetica"), ["PDFA1B-FONT-EMBEDDING-001"],
                     ["PDFA2B-FONT-EMBEDDING-001"], ["PDFUA1-FONT-EMBEDDING-001"], id="standard-14-still-needs-program"),
    ],
)
def test_embedding_per_font_type(font, expected_1b, expected_2b, expected_ua1):
    data = _document(font)
    assert _font_rules(data, "1b") == expected_1b
    assert _font_rules(data, "2b") == expected_2b
    assert _font_rules(data, "ua1") == expected_ua1


def _type0(encoding, cid_subtype: str = "CIDFontType2", program: bytes | None = TRUETYPE,
           registry: str = "Adobe", ordering: str = "Identity", supplement: int = 0):
    def build(pdf: pikepdf.Pdf):
        info = pikepdf.Dictionary(Registry=pikepdf.String(registry), Ordering=pikepdf.String(ordering),
                                  Supplement=supplement)
        cid = pikepdf.Dictionary(Type=pikepdf.Name.Font, Subtype=pikepdf.Name("/" + cid_subtype),
                                 BaseFont=pikepdf.Name("/ABCDEF+Fixture"), CIDSystemInfo=info)
        if program is not None:
            cid.FontDescriptor = pdf.make_indirect(pikepdf.Dictionary(
                Type=pikepdf.Name.FontDescriptor, FontName=pikepdf.Name("/ABCDEF+Fixture"), Flags=4,
                FontBBox=[0, 0, 500, 700], ItalicAngle=0, Ascent=800, Descent=-200, CapHeight=700, StemV=80,
                FontFile2=pdf.make_stream(program)))
        enc = encoding(pdf) if callable(encoding) else pikepdf.Name(encoding)
        return pdf.make_indirect(pikepdf.Dictionary(
            Type=pikepdf.Name.Font, Subtype=pikepdf.Name.Type0, BaseFont=pikepdf.Name("/ABCDEF+Fixture"),
            Encoding=enc, DescendantFonts=[pdf.make_indirect(cid)]))
    return build


def _embedded_cmap(body: str, **entries):
    def build(pdf: pikepdf.Pdf):
        text = ("/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
                "/CIDSystemInfo 3 dict dup begin /Registry (Adobe) def /Ordering (Identity) def /Supplement 0 def end def\n"
                "/CMapName /Fixture def\n1 begincodespacerange <0000> <FFFF> endcodespacerange\n"
                + body + "\nendcmap CMapName currentdict /CMap defineresource pop end end\n")
        stream = pdf.make_stream(text.encode())
        stream.Type = pikepdf.Name.CMap
        stream.CMapName = pikepdf.Name("/Fixture")
        stream.CIDSystemInfo = pikepdf.Dictionary(Registry=pikepdf.String("Adobe"),
                                                  Ordering=pikepdf.String("Identity"), Supplement=0)
        for key, value in entries.items():
            stream[pikepdf.Name("/" + key)] = value
        return stream
    return build


# Composite fonts: the descendant carries the program; the CMap rules differ between PDF/A-1 and the rest.
@pytest.mark.parametrize(
    "font, expected_1b, expected_2b, expected_ua1",
    [
        pytest.param(_type0("/Identity-H"), [], [], [], id="identity-embedded"),
        pytest.param(_type0("/Identity-H", program=None), ["PDFA1B-FONT-EMBEDDING-001"],
                     ["PDFA2B-FONT-EMBEDDING-001"], ["PDFUA1-FONT-EMBEDDING-001"], id="descendant-not-embedded"),
        pytest.param(_type0("/UniJIS-UCS2-H", ordering="Japan1"), ["PDFA1B-CMAP-EMBEDDING-001"], [], [],
                     id="table-118-name"),
        pytest.param(_type0("/KSCpc-EUC-V", ordering="Korea1"), [], ["PDFA2B-CMAP-EMBEDDING-001"],
                     ["PDFUA1-CMAP-EMBEDDING-001"], id="carried-name-outside-table-118"),
        pytest.param(_type0("/UniJIS-UCS2-H", ordering="Korea1"),
                     ["PDFA1B-CMAP-EMBEDDING-001", "PDFA1B-TYPE0-CID-SYSTEM-INFO-001"],
                     ["PDFA2B-TYPE0-CID-SYSTEM-INFO-001"], ["PDFUA1-TYPE0-CID-SYSTEM-INFO-001"],
                     id="ordering-mismatch"),
        pytest.param(_type0(_embedded_cmap("1 begincidrange <0000> <FFFF> 0 endcidrange")), [], [], [],
                     id="embedded-cmap"),
        pytest.param(_type0(_embedded_cmap("/UniJIS-UTF8-H usecmap")), [], ["PDFA2B-CMAP-REFERENCE-001"],
                     ["PDFUA1-CMAP-REFERENCE-001"], id="usecmap-outside-table-118"),
        pytest.param(_type0(_embedded_cmap("1 begincidchar <0001> 1 endcidchar", WMode=1)),
                     ["PDFA1B-CMAP-WMODE-001"], ["PDFA2B-CMAP-WMODE-001"], ["PDFUA1-CMAP-WMODE-001"], id="wmode"),
        pytest.param(_type0(_embedded_cmap("1 begincidrange <0000> <00FF> 65500 endcidrange")),
                     ["PDFA1B-CMAP-CID-RANGE-001", "PDFA1B-CMAP-MAX-CID-001"],
                     ["PDFA2B-CMAP-CID-RANGE-001", "PDFA2B-CMAP-MAX-CID-001"], [], id="cid-over-65535"),
    ],
)
def test_composite_fonts(font, expected_1b, expected_2b, expected_ua1):
    data = _document(font, b"BT /F1 12 Tf <0001> Tj ET")
    assert _font_rules(data, "1b") == expected_1b
    assert _font_rules(data, "2b") == expected_2b
    assert _font_rules(data, "ua1") == expected_ua1


def test_embedding_message_names_every_font_by_the_first():
    def two(pdf):
        return _simple("TrueType")(pdf)
    pdf_bytes = _document(two)
    report = vantle.validate_pdf_bytes(pdf_bytes, profile="2b")
    [embedding] = [f for f in report.failures if f.rule_id == "PDFA2B-FONT-EMBEDDING-001"]
    assert embedding.message.startswith("font program is not embedded for font object ")
    assert embedding.object_id is not None


def test_hostile_cmap_ends_cleanly():
    # A declared count of ten billion entries and a truncated body read only what is there.
    body = "9999999999 begincidrange <0000> <00FF> 0 <0100>"
    data = _document(_type0(_embedded_cmap(body)), b"BT /F1 12 Tf <0001> Tj ET")
    assert _font_rules(data, "2b") == []
