"""Glyph presence, .notdef, widths, subset inventories and the TrueType encoding rules end to end,
with subset font programs built by fontTools."""
from __future__ import annotations

import io

import pikepdf
import pytest
from fontTools.fontBuilder import FontBuilder
from fontTools.misc import eexec
from fontTools.pens.t2CharStringPen import T2CharStringPen
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib import TTFont
from fontTools.ttLib.tables._c_m_a_p import cmap_format_4

import vantle

GLYPHS = [".notdef", "A", "B"]
ADVANCE = 500


def _truetype(cmap: dict[int, str] | None = None, symbol: bool = False) -> bytes:
    fb = FontBuilder(1000, isTTF=True)
    fb.setupGlyphOrder(GLYPHS)
    fb.setupCharacterMap(cmap or {0x41: "A", 0x42: "B"})
    pen = TTGlyphPen(None)
    pen.moveTo((0, 0)); pen.lineTo((500, 0)); pen.lineTo((250, 700)); pen.closePath()
    glyph = pen.glyph()
    fb.setupGlyf({n: glyph for n in GLYPHS})
    fb.setupHorizontalMetrics({n: (ADVANCE, 0) for n in GLYPHS})
    fb.setupHorizontalHeader(ascent=800, descent=-200)
    fb.setupNameTable({"familyName": "Fixture", "styleName": "Regular"})
    fb.setupOS2()
    fb.setupPost()
    if symbol:
        # A lone Microsoft Symbol (3,0) subtable mapping 0xF041 and 0xF042.
        table = cmap_format_4(4)
        table.platformID, table.platEncID, table.language = 3, 0, 0
        table.cmap = {0xF041: "A", 0xF042: "B"}
        fb.font["cmap"].tables = [table]
    out = io.BytesIO(); fb.save(out)
    return out.getvalue()


def _bare_cff() -> bytes:
    fb = FontBuilder(1000, isTTF=False)
    fb.setupGlyphOrder(GLYPHS)
    fb.setupCharacterMap({0x41: "A", 0x42: "B"})
    charstrings = {}
    for name in GLYPHS:
        pen = T2CharStringPen(ADVANCE, None)
        pen.moveTo((0, 0)); pen.lineTo((500, 0)); pen.lineTo((250, 700)); pen.closePath()
        charstrings[name] = pen.getCharString()
    fb.setupCFF("Fixture", {"FullName": "Fixture"}, charstrings, {})
    fb.setupHorizontalMetrics({n: (ADVANCE, 0) for n in GLYPHS})
    fb.setupHorizontalHeader(ascent=800, descent=-200)
    fb.setupNameTable({"familyName": "Fixture", "styleName": "Regular"})
    fb.setupOS2()
    fb.setupPost()
    out = io.BytesIO(); fb.save(out)
    return TTFont(io.BytesIO(out.getvalue())).reader["CFF "]


def _type1(names=("A", "B")) -> bytes:
    """A Type 1 program whose glyphs have width 500 (hsbw 0 500)."""
    hsbw = bytes([139, 248, 136, 13, 14])  # 0 500 hsbw endchar
    body = b""
    for name in (".notdef",) + tuple(names):
        stored = eexec.encrypt(b"xxxx" + hsbw, 4330)[0]
        body += b"/" + name.encode() + b" %d RD " % len(stored) + stored + b" ND\n"
    private = (b"dup /Private 8 dict dup begin\n/lenIV 4 def\n/CharStrings %d dict dup begin\n" % (len(names) + 1)
               + body + b"end\nend\nmark currentfile closefile\n")
    clear = (b"%!PS-AdobeFont-1.0: Fixture 001\n/FontName /Fixture def\n/Encoding StandardEncoding def\n"
             b"currentfile eexec\n")
    return clear + eexec.encrypt(b"abcd" + private, 55665)[0]


TRUETYPE = _truetype()
TRUETYPE_SYMBOL = _truetype(symbol=True)
BARE_CFF = _bare_cff()
TYPE1 = _type1()

MARKS = ("GLYPH", "NOTDEF", "CIDSET", "CHARSET", "TRUETYPE", "CIDTOGIDMAP")


def _rules(data: bytes, profile: str) -> list[str]:
    report = vantle.validate_pdf_bytes(data, profile=profile)
    return sorted(f.rule_id for f in report.failures if any(m in f.rule_id for m in MARKS))


def _messages(data: bytes, profile: str, rule: str) -> list[str]:
    report = vantle.validate_pdf_bytes(data, profile=profile)
    return [f.message for f in report.failures if f.rule_id == rule]


def _document(font_for, content: bytes = b"BT /F1 12 Tf (A) Tj ET") -> bytes:
    pdf = pikepdf.new()
    pdf.add_blank_page(page_size=(100, 100))
    page = pdf.pages[0]
    page.Resources = pikepdf.Dictionary(Font=pikepdf.Dictionary(F1=font_for(pdf)))
    page.Contents = pdf.make_stream(content)
    out = io.BytesIO(); pdf.save(out)
    return out.getvalue()


def _descriptor(pdf, name: str, flags: int, **files):
    return pdf.make_indirect(pikepdf.Dictionary(
        Type=pikepdf.Name.FontDescriptor, FontName=pikepdf.Name(name), Flags=flags, FontBBox=[0, 0, 500, 700],
        ItalicAngle=0, Ascent=800, Descent=-200, CapHeight=700, StemV=80, **files))


def _simple(subtype: str, file_key: str, data: bytes, widths=(500, 500, 500), encoding=None, flags: int = 32,
            file_subtype: str | None = None, base_font: str = "/Fixture", charset: str | None = None):
    """A simple font over codes 65–67 (A, B, C)."""
    def build(pdf):
        stream = pdf.make_stream(data)
        if file_subtype:
            stream.Subtype = pikepdf.Name("/" + file_subtype)
        extra = {"CharSet": pikepdf.String(charset)} if charset is not None else {}
        font = pikepdf.Dictionary(Type=pikepdf.Name.Font, Subtype=pikepdf.Name("/" + subtype),
                                  BaseFont=pikepdf.Name(base_font), FirstChar=65, LastChar=67,
                                  Widths=pikepdf.Array(list(widths)),
                                  FontDescriptor=_descriptor(pdf, base_font, flags, **{file_key: stream}, **extra))
        if encoding is not None:
            font.Encoding = encoding
        return pdf.make_indirect(font)
    return build


WIN = pikepdf.Name.WinAnsiEncoding


# Simple fonts: each shown byte needs a glyph, not .notdef, with the width /Widths states (±1).
@pytest.mark.parametrize(
    "font, content, expected_1b, expected_2b, expected_ua1",
    [
        pytest.param(_simple("TrueType", "FontFile2", TRUETYPE, encoding=WIN), b"(AB)", [], [], [],
                     id="truetype-clean"),
        pytest.param(_simple("TrueType", "FontFile2", TRUETYPE, encoding=WIN), b"(AC)",
                     ["PDFA1B-TRUETYPE-GLYPH-PRESENCE-001"],
                     ["PDFA2B-NOTDEF-GLYPH-001", "PDFA2B-TRUETYPE-GLYPH-PRESENCE-001"],
                     ["PDFUA1-FONT-GLYPH-PRESENCE-001"], id="truetype-missing-glyph"),
        pytest.param(_simple("TrueType", "FontFile2", TRUETYPE, widths=(501, 502, 500), encoding=WIN), b"(AB)",
                     ["PDFA1B-TRUETYPE-GLYPH-WIDTH-001"], ["PDFA2B-TRUETYPE-GLYPH-WIDTH-001"],
                     ["PDFUA1-FONT-GLYPH-WIDTH-001"], id="truetype-width-off"),
        pytest.param(_simple("TrueType", "FontFile2", TRUETYPE_SYMBOL, flags=4), b"(AB)", [], [], [],
                     id="symbolic-truetype-f0xx"),
        pytest.param(_simple("TrueType", "FontFile2", TRUETYPE_SYMBOL, flags=4), b"(AC)",
                     ["PDFA1B-TRUETYPE-GLYPH-PRESENCE-001"],
                     ["PDFA2B-NOTDEF-GLYPH-001", "PDFA2B-TRUETYPE-GLYPH-PRESENCE-001"],
                     ["PDFUA1-FONT-GLYPH-PRESENCE-001"], id="symbolic-truetype-missing"),
        pytest.param(_simple("Type1", "FontFile3", BARE_CFF, file_subtype="Type1C"), b"(AB)", [], [], [],
                     id="type1c-clean"),
        pytest.param(_simple("Type1", "FontFile3", BARE_CFF, file_subtype="Type1C"), b"(AC)",
                     ["PDFA1B-TYPE1-GLYPH-PRESENCE-001"], ["PDFA2B-TYPE1-GLYPH-PRESENCE-001"],
                     ["PDFUA1-FONT-GLYPH-PRESENCE-001"], id="type1c-missing-glyph"),
        pytest.param(_simple("Type1", "FontFile3", BARE_CFF, widths=(500, 600, 500), file_subtype="Type1C"),
                     b"(AB)", ["PDFA1B-TRUETYPE-GLYPH-WIDTH-001"], ["PDFA2B-TRUETYPE-GLYPH-WIDTH-001"],
                     ["PDFUA1-FONT-GLYPH-WIDTH-001"], id="type1c-width-off"),
        pytest.param(_simple("Type1", "FontFile3", BARE_CFF, file_subtype="Type1C",
                             encoding=pikepdf.Dictionary(Differences=[65, pikepdf.Name("/.notdef")])),
                     b"(A)", [], ["PDFA2B-NOTDEF-GLYPH-001"], ["PDFUA1-NOTDEF-GLYPH-001"], id="type1c-notdef-shown"),
        pytest.param(_simple("Type1", "FontFile", TYPE1), b"(AB)", [], [], [], id="type1-clean"),
        # A glyph the program lacks has no width to compare (not a width of 0).
        pytest.param(_simple("Type1", "FontFile", TYPE1), b"(AC)",
                     ["PDFA1B-TYPE1-GLYPH-PRESENCE-001"], ["PDFA2B-TYPE1-GLYPH-PRESENCE-001"],
                     ["PDFUA1-FONT-GLYPH-PRESENCE-001"], id="type1-missing-glyph"),
        pytest.param(_simple("Type1", "FontFile", TYPE1, widths=(501.5, 500, 500)), b"(A)",
                     ["PDFA1B-TRUETYPE-GLYPH-WIDTH-001"], ["PDFA2B-TRUETYPE-GLYPH-WIDTH-001"],
                     ["PDFUA1-FONT-GLYPH-WIDTH-001"], id="type1-width-off"),
        pytest.param(_simple("Type1", "FontFile", TYPE1, widths=(501, 500, 500)), b"(A)", [], [], [],
                     id="type1-width-within-tolerance"),
    ],
)
def test_simple_font_glyphs(font, content, expected_1b, expected_2b, expected_ua1):
    data = _document(font, b"BT /F1 12 Tf " + content + b" Tj ET")
    assert _rules(data, "1b") == expected_1b
    assert _rules(data, "2b") == expected_2b
    assert _rules(data, "ua1") == expected_ua1


def test_width_message_prints_three_decimals():
    data = _document(_simple("Type1", "FontFile", TYPE1, widths=(501.5, 500, 500)))
    [message] = _messages(data, "2b", "PDFA2B-TRUETYPE-GLYPH-WIDTH-001")
    assert "has rendered byte 65 width 500.000 in its embedded Type1 program but 501.500 in /Widths" in message


def test_missing_truetype_glyph_message_names_the_byte():
    data = _document(_simple("TrueType", "FontFile2", TRUETYPE, encoding=WIN), b"BT /F1 12 Tf (C) Tj ET")
    [message] = _messages(data, "2b", "PDFA2B-TRUETYPE-GLYPH-PRESENCE-001")
    assert "has no embedded TrueType glyph for rendered byte 67" in message


# Subset Type 1 fonts list their glyphs in /CharSet; PDF/UA-1 wants the list exactly.
@pytest.mark.parametrize(
    "charset, shown, expected_2b, expected_ua1",
    [
        pytest.param("/A/B", b"(AB)", [], [], id="exact"),
        pytest.param("/A", b"(AB)", ["PDFA2B-TYPE1-SUBSET-CHARSET-001"], ["PDFUA1-FONT-TYPE1-CHARSET-001"],
                     id="rendered-glyph-not-listed"),
        pytest.param("/A/B/C", b"(A)", [], ["PDFUA1-FONT-TYPE1-CHARSET-001"], id="lists-a-glyph-not-in-program"),
        # Only PDF/A-1 requires the /CharSet (test_font_mends.py has the PDF/A-1 side).
        pytest.param(None, b"(A)", [], [], id="no-charset"),
    ],
)
def test_type1_subset_charset(charset, shown, expected_2b, expected_ua1):
    # The rendered check reads glyph names through /Encoding (no StandardEncoding fallback).
    font = _simple("Type1", "FontFile", TYPE1, base_font="/ABCDEF+Fixture", charset=charset, encoding=WIN)
    data = _document(font, b"BT /F1 12 Tf " + shown + b" Tj ET")
    assert _rules(data, "2b") == expected_2b
    assert _rules(data, "ua1") == expected_ua1


def _type0(cidset: bytes | None, cid_to_gid=pikepdf.Name.Identity, program: bytes = TRUETYPE, widths=(1, [500, 500])):
    def build(pdf):
        files = {"FontFile2": pdf.make_stream(program)}
        if cidset is not None:
            files["CIDSet"] = pdf.make_stream(cidset)
        cid = pikepdf.Dictionary(
            Type=pikepdf.Name.Font, Subtype=pikepdf.Name.CIDFontType2, BaseFont=pikepdf.Name("/ABCDEF+Fixture"),
            CIDSystemInfo=pikepdf.Dictionary(Registry=pikepdf.String("Adobe"), Ordering=pikepdf.String("Identity"),
                                             Supplement=0),
            FontDescriptor=_descriptor(pdf, "/ABCDEF+Fixture", 4, **files), W=list(widths))
        if cid_to_gid is not None:
            cid.CIDToGIDMap = cid_to_gid
        return pdf.make_indirect(pikepdf.Dictionary(
            Type=pikepdf.Name.Font, Subtype=pikepdf.Name.Type0, BaseFont=pikepdf.Name("/ABCDEF+Fixture"),
            Encoding=pikepdf.Name("/Identity-H"), DescendantFonts=[pdf.make_indirect(cid)]))
    return build


# CIDFonts: CID 0 is .notdef, CIDs beyond the program are missing, and a subset's /CIDSet must
# hold every rendered CID (PDF/A) and every CID of its program (PDF/UA-1).
@pytest.mark.parametrize(
    "font, content, expected_1b, expected_2b, expected_ua1",
    [
        pytest.param(_type0(b"\x60"), b"<00010002>", [], [], [], id="cidset-complete"),
        pytest.param(_type0(b"\x40"), b"<00010002>", ["PDFA1B-CID-SUBSET-CIDSET-001"],
                     ["PDFA2B-CID-SUBSET-CIDSET-001"], ["PDFUA1-CID-SUBSET-CIDSET-001"], id="cidset-misses-used-cid"),
        pytest.param(_type0(b"\x40"), b"<0001>", [], [], ["PDFUA1-CID-SUBSET-CIDSET-001"],
                     id="cidset-misses-unused-program-cid"),
        pytest.param(_type0(None), b"<0001>", ["PDFA1B-CID-SUBSET-CIDSET-001"], [], [], id="no-cidset"),
        pytest.param(_type0(b"\xE0"), b"<0000>", [], ["PDFA2B-NOTDEF-GLYPH-001"], ["PDFUA1-NOTDEF-GLYPH-001"],
                     id="cid-0-shown"),
        pytest.param(_type0(b"\xFF"), b"<0005>",
                     ["PDFA1B-TRUETYPE-GLYPH-PRESENCE-001"], ["PDFA2B-TRUETYPE-GLYPH-PRESENCE-001"],
                     ["PDFUA1-FONT-GLYPH-PRESENCE-001"], id="cid-beyond-program"),
        pytest.param(_type0(b"\x60", widths=(1, [600, 500])), b"<0001>", ["PDFA1B-TRUETYPE-GLYPH-WIDTH-001"],
                     ["PDFA2B-TRUETYPE-GLYPH-WIDTH-001"], ["PDFUA1-FONT-GLYPH-WIDTH-001"], id="cid-width-off"),
        pytest.param(_type0(b"\x60", cid_to_gid=None), b"<0001>", ["PDFA1B-CIDTOGIDMAP-001"],
                     ["PDFA2B-CIDTOGIDMAP-001"], ["PDFUA1-CIDTOGIDMAP-001"], id="no-cidtogidmap"),
    ],
)
def test_cidfont_glyphs(font, content, expected_1b, expected_2b, expected_ua1):
    data = _document(font, b"BT /F1 12 Tf " + content + b" Tj ET")
    assert _rules(data, "1b") == expected_1b
    assert _rules(data, "2b") == expected_2b
    assert _rules(data, "ua1") == expected_ua1


# TrueType encodings: symbolic fonts take no /Encoding and one cmap; non-symbolic ones a standard
# encoding whose names reach the program through a (3,1) cmap.
@pytest.mark.parametrize(
    "font, expected_1b, expected_2b, expected_ua1",
    [
        pytest.param(_simple("TrueType", "FontFile2", TRUETYPE_SYMBOL, flags=4, encoding=WIN),
                     ["PDFA1B-TRUETYPE-SYMBOLIC-ENCODING-001"], ["PDFA2B-TRUETYPE-SYMBOLIC-ENCODING-001"],
                     ["PDFUA1-TRUETYPE-SYMBOLIC-ENCODING-001"], id="symbolic-with-encoding"),
        pytest.param(_simple("TrueType", "FontFile2", TRUETYPE_SYMBOL, flags=4,
                             encoding=pikepdf.Dictionary(Differences=[65, pikepdf.Name.A])), [], [], [],
                     id="symbolic-differences-only"),
        # fontTools writes a (0,3) and a (3,1) subtable: two, none of them (3,0).
        pytest.param(_simple("TrueType", "FontFile2", TRUETYPE, flags=4),
                     ["PDFA1B-TRUETYPE-SYMBOLIC-CMAP-001"], ["PDFA2B-TRUETYPE-SYMBOLIC-CMAP-001"],
                     ["PDFUA1-TRUETYPE-SYMBOLIC-CMAP-001"], id="symbolic-two-cmaps"),
        pytest.param(_simple("TrueType", "FontFile2", TRUETYPE),
                     ["PDFA1B-TRUETYPE-NONSYMBOLIC-ENCODING-001"], ["PDFA2B-TRUETYPE-NONSYMBOLIC-ENCODING-001"],
                     ["PDFUA1-TRUETYPE-NONSYMBOLIC-ENCODING-001"], id="nonsymbolic-without-encoding"),
        pytest.param(_simple("TrueType", "FontFile2", TRUETYPE_SYMBOL, encoding=WIN),
                     # The Unicode lookup skips (3,0), so 'A' finds no glyph either.
                     ["PDFA1B-TRUETYPE-GLYPH-PRESENCE-001", "PDFA1B-TRUETYPE-NONSYMBOLIC-ENCODING-001"],
                     ["PDFA2B-NOTDEF-GLYPH-001", "PDFA2B-TRUETYPE-GLYPH-PRESENCE-001",
                      "PDFA2B-TRUETYPE-NONSYMBOLIC-CMAP-001"],
                     ["PDFUA1-FONT-GLYPH-PRESENCE-001", "PDFUA1-TRUETYPE-NONSYMBOLIC-CMAP-001",
                      "PDFUA1-TRUETYPE-NONSYMBOLIC-ENCODING-001"],
                     id="nonsymbolic-only-symbol-cmap"),
        pytest.param(_simple("TrueType", "FontFile2", TRUETYPE,
                             encoding=pikepdf.Dictionary(BaseEncoding=WIN, Differences=[65, pikepdf.Name.A])),
                     ["PDFA1B-TRUETYPE-NONSYMBOLIC-ENCODING-001"], [], [], id="compliant-differences"),
        pytest.param(_simple("TrueType", "FontFile2", TRUETYPE,
                             encoding=pikepdf.Dictionary(BaseEncoding=WIN, Differences=[65, pikepdf.Name("/uni0041")])),
                     ["PDFA1B-TRUETYPE-NONSYMBOLIC-ENCODING-001"], ["PDFA2B-TRUETYPE-NONSYMBOLIC-ENCODING-001"],
                     ["PDFUA1-TRUETYPE-NONSYMBOLIC-ENCODING-001"], id="differences-outside-glyph-list"),
    ],
)
def test_truetype_encoding_rules(font, expected_1b, expected_2b, expected_ua1):
    data = _document(font, b"BT /F1 12 Tf (A) Tj ET")
    assert _rules(data, "1b") == expected_1b
    assert _rules(data, "2b") == expected_2b
    assert _rules(data, "ua1") == expected_ua1


def test_nonsymbolic_cmap_message_counts_subtables():
    data = _document(_simple("TrueType", "FontFile2", TRUETYPE_SYMBOL, encoding=WIN))
    [message] = _messages(data, "2b", "PDFA2B-TRUETYPE-NONSYMBOLIC-CMAP-001")
    assert "has 1 cmap subtables including a Microsoft Symbol cmap" in message


def _hostile_cff() -> bytes:
    """A Type1C program whose CharStrings INDEX announces 65535 elements in a handful of bytes, and
    whose DICT real never ends."""
    header = bytes([1, 0, 4, 1])
    names = bytes([0, 1, 1, 1, 5]) + b"Test"
    top = bytes([29, 0, 0, 0, 40, 17, 30, 0x12, 0x34])
    tops = bytes([0, 1, 1, 1, 1 + len(top)]) + top
    program = header + names + tops + bytes([0, 0, 0, 0])
    return program + bytes(40 - len(program)) + bytes([0xFF, 0xFF, 4, 0, 0, 0, 1])


def _hostile_truetype() -> bytes:
    """The fixture program with its last tables cut short and every table offset of the directory
    after the first pointing past the end."""
    data = bytearray(TRUETYPE[: len(TRUETYPE) - 40])
    tables = int.from_bytes(data[4:6], "big")
    for i in range(1, tables):
        data[12 + 16 * i + 8: 12 + 16 * i + 12] = (0x7FFFFFF0).to_bytes(4, "big")
    return bytes(data)


@pytest.mark.parametrize("program, key, subtype, file_subtype", [
    (_hostile_cff(), "FontFile3", "Type1", "Type1C"),
    (_hostile_truetype(), "FontFile2", "TrueType", None),
    (TYPE1[:200] + b"\xff" * 5000, "FontFile", "Type1", None),
])
def test_hostile_programs_end_in_a_report(program, key, subtype, file_subtype):
    font = _simple(subtype, key, program, encoding=WIN, file_subtype=file_subtype)
    data = _document(font, b"BT /F1 12 Tf (ABC) Tj ET")
    for profile in ("1b", "2b", "ua1"):
        report = vantle.validate_pdf_bytes(data, profile=profile)
        assert report.failures is not None


# A CIDFontType0 whose CFF program is not CID-keyed selects glyphs by CID as glyph index.
@pytest.mark.parametrize("content, expected", [
    (b"<00010002>", []),
    (b"<0005>", ["PDFA2B-TRUETYPE-GLYPH-PRESENCE-001"]),
])
def test_name_keyed_cff_in_a_cidfont(content, expected):
    def build(pdf):
        program = pdf.make_stream(BARE_CFF)
        program.Subtype = pikepdf.Name.CIDFontType0C
        cid = pikepdf.Dictionary(
            Type=pikepdf.Name.Font, Subtype=pikepdf.Name.CIDFontType0, BaseFont=pikepdf.Name("/Fixture"),
            CIDSystemInfo=pikepdf.Dictionary(Registry=pikepdf.String("Adobe"), Ordering=pikepdf.String("Identity"),
                                             Supplement=0),
            FontDescriptor=_descriptor(pdf, "/Fixture", 4, FontFile3=program), DW=500)
        return pdf.make_indirect(pikepdf.Dictionary(
            Type=pikepdf.Name.Font, Subtype=pikepdf.Name.Type0, BaseFont=pikepdf.Name("/Fixture"),
            Encoding=pikepdf.Name("/Identity-H"), DescendantFonts=[pdf.make_indirect(cid)]))
    data = _document(build, b"BT /F1 12 Tf " + content + b" Tj ET")
    assert _rules(data, "2b") == expected
