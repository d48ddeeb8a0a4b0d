"""Font readings that real producers' documents depend on (see "Deliberate deviations" in
docs/architecture.md): CMaps read with PostScript's delimiters, Type 1 widths computed with `div`,
/CharSet optional after PDF/A-1, ToUnicode mappings counted one per pair and per range code,
TrueType codes without a glyph name selecting .notdef, and font programs the glyph checks must read
(collections, OpenType in FontFile3) or that have no readable glyphs."""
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
from fontTools.ttLib.ttCollection import TTCollection

import vantle

GLYPHS = [".notdef", "A", "B"]
MARKS = ("GLYPH", "NOTDEF", "CHARSET", "UNICODE")


def _rules(data: bytes, profile: str, limits=None, marks=MARKS) -> list[str]:
    report = vantle.validate_pdf_bytes(data, profile=profile, limits=limits)
    return sorted(f.rule_id for f in report.failures if any(m in f.rule_id for m in marks))


def _document(font_for, content: bytes) -> bytes:
    pdf = pikepdf.new()
    pdf.add_blank_page(page_size=(100, 100))
    page = pdf.pages[0]
    page.Resources = pikepdf.Dictionary(Font=pikepdf.Dictionary(F1=font_for(pdf)))
    page.Contents = pdf.make_stream(b"BT /F1 12 Tf " + content + b" Tj ET")
    out = io.BytesIO(); pdf.save(out)
    return out.getvalue()


def _descriptor(pdf, name: str, flags: int, **entries):
    return pdf.make_indirect(pikepdf.Dictionary(
        Type=pikepdf.Name.FontDescriptor, FontName=pikepdf.Name(name), Flags=flags, FontBBox=[0, 0, 500, 700],
        ItalicAngle=0, Ascent=800, Descent=-200, CapHeight=700, StemV=80, **entries))


def _truetype(cmap: dict[int, str], symbol: bool = False) -> bytes:
    fb = FontBuilder(1000, isTTF=True)
    fb.setupGlyphOrder(GLYPHS)
    fb.setupCharacterMap(cmap)
    pen = TTGlyphPen(None)
    pen.moveTo((0, 0)); pen.lineTo((500, 0)); pen.lineTo((250, 700)); pen.closePath()
    glyph = pen.glyph()
    fb.setupGlyf({n: glyph for n in GLYPHS})
    fb.setupHorizontalMetrics({n: (500, 0) for n in GLYPHS})
    fb.setupHorizontalHeader(ascent=800, descent=-200)
    fb.setupNameTable({"familyName": "Fixture", "styleName": "Regular"})
    fb.setupOS2()
    fb.setupPost()
    if symbol:
        # A lone Microsoft Symbol (3,0) subtable.
        table = cmap_format_4(4)
        table.platformID, table.platEncID, table.language = 3, 0, 0
        table.cmap = cmap
        fb.font["cmap"].tables = [table]
    out = io.BytesIO(); fb.save(out)
    return out.getvalue()


def _cmap_program(body: bytes) -> bytes:
    return (b"/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
            b"/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> def\n"
            b"/CMapName /Fixture def\n/CMapType 2 def\n" + body +
            b"\nendcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n")


def _type0(encoding=pikepdf.Name("/Identity-H"), to_unicode: bytes | None = None):
    """A Type 0 font over a TrueType CIDFont holding glyphs 1 and 2 (CIDs through Identity)."""
    program = _truetype({0x41: "A", 0x42: "B"})

    def build(pdf):
        cid = pikepdf.Dictionary(
            Type=pikepdf.Name.Font, Subtype=pikepdf.Name.CIDFontType2, BaseFont=pikepdf.Name("/Fixture"),
            CIDSystemInfo=pikepdf.Dictionary(Registry=pikepdf.String("Adobe"), Ordering=pikepdf.String("Identity"),
                                             Supplement=0),
            FontDescriptor=_descriptor(pdf, "/Fixture", 4, FontFile2=pdf.make_stream(program)),
            CIDToGIDMap=pikepdf.Name.Identity, DW=500)
        font = pikepdf.Dictionary(
            Type=pikepdf.Name.Font, Subtype=pikepdf.Name.Type0, BaseFont=pikepdf.Name("/Fixture"),
            DescendantFonts=[pdf.make_indirect(cid)])
        if isinstance(encoding, bytes):
            stream = pdf.make_stream(_cmap_program(encoding))
            stream.Type = pikepdf.Name.CMap
            stream.CMapName = pikepdf.Name("/Fixture")
            stream.CIDSystemInfo = pikepdf.Dictionary(Registry=pikepdf.String("Adobe"),
                                                      Ordering=pikepdf.String("Identity"), Supplement=0)
            font.Encoding = stream
        else:
            font.Encoding = encoding
        if to_unicode is not None:
            font.ToUnicode = pdf.make_stream(_cmap_program(to_unicode))
        return pdf.make_indirect(font)
    return build


# Ghostscript writes CMap tokens with no space between them: <01><0041>. '<' and '>' end a
# token in PostScript, in ToUnicode and encoding CMaps alike.
@pytest.mark.parametrize("font, content, profile, expected", [
    pytest.param(_type0(to_unicode=b"1 begincodespacerange <0000><FFFF> endcodespacerange\n"
                                   b"2 beginbfchar <0001><0041>\n<0002><0042> endbfchar"),
                 b"<00010002>", "2u", [], id="tounicode-bfchar-run-together"),
    pytest.param(_type0(to_unicode=b"1 beginbfrange <0001><0002><0041> endbfrange"),
                 b"<00010002>", "ua1", [], id="tounicode-bfrange-run-together"),
    pytest.param(_type0(to_unicode=b"1 beginbfrange <0001><0002>[<0041><0042>] endbfrange"),
                 b"<0001>", "2u", ["PDFA2U-UNICODE-MAPPING-001"], id="tounicode-array-destination-still-malformed"),
    # The encoding CMap's code space written <00><ff> now parses, so the rendered CID 0 is seen.
    pytest.param(_type0(encoding=b"1 begincodespacerange <00><ff> endcodespacerange\n"
                                 b"2 begincidrange <00><00>0 <41><42>1 endcidrange"),
                 b"<0041>", "2b", ["PDFA2B-NOTDEF-GLYPH-001"], id="encoding-cmap-run-together"),
    pytest.param(_type0(encoding=b"1 begincodespacerange <00> <ff> endcodespacerange\n"
                                 b"2 begincidrange <00> <00> 0 <41> <42> 1 endcidrange"),
                 b"<0041>", "2b", ["PDFA2B-NOTDEF-GLYPH-001"], id="encoding-cmap-spaced"),
    pytest.param(_type0(encoding=b"1 begincodespacerange <00><ff> endcodespacerange\n"
                                 b"2 begincidrange <00><00>0 <41><42>1 endcidrange"),
                 b"<4142>", "2b", [], id="encoding-cmap-run-together-clean"),
])
def test_cmaps_are_tokenized_with_postscript_delimiters(font, content, profile, expected):
    assert _rules(_document(font, content), profile) == expected


def _type1(glyphs: dict[str, bytes]) -> bytes:
    """A Type 1 program with the given plain charstrings."""
    body = b""
    for name, charstring in glyphs.items():
        stored = eexec.encrypt(b"xxxx" + charstring, 4330)[0]
        body += b"/" + name.encode() + b" %d RD " % len(stored) + stored + b" ND\n"
    private = (b"dup /Private 8 dict dup begin\n/lenIV 4 def\n/CharStrings %d dict dup begin\n" % len(glyphs)
               + body + b"end\nend\nmark currentfile closefile\n")
    clear = (b"%!PS-AdobeFont-1.0: Fixture 001\n/FontName /Fixture def\n/Encoding StandardEncoding def\n"
             b"currentfile eexec\n")
    return clear + eexec.encrypt(b"abcd" + private, 55665)[0]


def _number(v: int) -> bytes:
    if -107 <= v <= 107:
        return bytes([v + 139])
    if 108 <= v <= 1131:
        return bytes([247 + (v - 108) // 256, (v - 108) % 256])
    return bytes([255]) + v.to_bytes(4, "big", signed=True)


HSBW, DIV, SBW, ENDCHAR, RMOVETO = bytes([13]), bytes([12, 12]), bytes([12, 7]), bytes([14]), bytes([21])


def _type1_font(charstring: bytes, width: float, charset: str | None = None, base_font: str = "/Fixture"):
    """A Type 1 font whose glyph A has the given charstring and /Widths entry `width`."""
    program = _type1({".notdef": _number(0) + _number(250) + HSBW + ENDCHAR, "A": charstring,
                      "B": _number(0) + _number(500) + HSBW + ENDCHAR})

    def build(pdf):
        extra = {"CharSet": pikepdf.String(charset)} if charset is not None else {}
        return pdf.make_indirect(pikepdf.Dictionary(
            Type=pikepdf.Name.Font, Subtype=pikepdf.Name.Type1, BaseFont=pikepdf.Name(base_font), FirstChar=65,
            LastChar=66, Widths=[width, 500], Encoding=pikepdf.Name.WinAnsiEncoding,
            FontDescriptor=_descriptor(pdf, base_font, 32, FontFile=pdf.make_stream(program), **extra)))
    return build


# pdfTeX's fonts compute widths with `div` before hsbw; a width that cannot be computed is not 0.
@pytest.mark.parametrize("charstring, width, expected", [
    pytest.param(_number(86) + _number(1125) + _number(2) + DIV + HSBW + ENDCHAR, 562.5, [], id="div-hsbw"),
    pytest.param(_number(86) + _number(1125) + _number(2) + DIV + HSBW + ENDCHAR, 600,
                 ["PDFA2B-TRUETYPE-GLYPH-WIDTH-001"], id="div-hsbw-differs"),
    pytest.param(_number(0) + _number(0) + _number(1001) + _number(2) + DIV + _number(0) + SBW + ENDCHAR, 500.5,
                 [], id="div-sbw"),
    pytest.param(_number(86) + _number(1125) + _number(0) + DIV + HSBW + ENDCHAR, 562.5, [], id="division-by-zero"),
    pytest.param(_number(10) + _number(10) + RMOVETO + ENDCHAR, 500, [], id="no-hsbw"),
])
def test_type1_widths_with_div(charstring, width, expected):
    assert _rules(_document(_type1_font(charstring, width), b"(A)"), "2b") == expected


# Only PDF/A-1 requires a Type 1 subset's /CharSet; an incomplete one fails every part.
SIMPLE_A = _number(0) + _number(500) + HSBW + ENDCHAR


@pytest.mark.parametrize("charset, profile, expected", [
    pytest.param(None, "1b", ["PDFA1B-TYPE1-SUBSET-CHARSET-001"], id="missing-1b"),
    pytest.param(None, "2b", [], id="missing-2b"),
    pytest.param(None, "3b", [], id="missing-3b"),
    pytest.param("/B", "1b", ["PDFA1B-TYPE1-SUBSET-CHARSET-001"], id="incomplete-1b"),
    pytest.param("/B", "2b", ["PDFA2B-TYPE1-SUBSET-CHARSET-001"], id="incomplete-2b"),
    pytest.param("/B", "3b", ["PDFA3B-TYPE1-SUBSET-CHARSET-001"], id="incomplete-3b"),
    pytest.param("/A/B", "2b", [], id="complete-2b"),
])
def test_type1_subset_charset_optional_after_pdfa1(charset, profile, expected):
    font = _type1_font(SIMPLE_A, 500, charset=charset, base_font="/ABCDEF+Fixture")
    assert _rules(_document(font, b"(A)"), profile) == expected


# ToUnicode mappings count one per bfchar pair and hi - lo + 1 per range,
# whatever the length of their values; a long value is no fault.
LONG_VALUE = b"<" + b"0041" * 32 + b">"  # 64 bytes


FIVE_MAPPINGS = (b"2 beginbfchar <0001> <0041> <0002> <0042> endbfchar "
                 b"1 beginbfrange <0003> <0005> <0043> endbfrange")
THREE_LONG = (b"3 beginbfchar <0001> " + LONG_VALUE + b" <0002> " + LONG_VALUE + b" <0003> " + LONG_VALUE +
              b" endbfchar")


@pytest.mark.parametrize("to_unicode, max_mappings, error", [
    pytest.param(THREE_LONG, 5, None, id="three-64-byte-values-under-5"),
    pytest.param(b"1 beginbfrange <0001> <0002> " + LONG_VALUE + b" endbfrange", 2, None, id="range-of-2-under-2"),
    pytest.param(b"2 beginbfchar <0001> <" + b"0041" * 300 + b"> <0002> <" + b"0042" * 300 + b"> endbfchar", 5, None,
                 id="600-byte-values"),
    pytest.param(FIVE_MAPPINGS, 5, None, id="at-the-limit"),
    pytest.param(FIVE_MAPPINGS, 4, "ToUnicode CMap expands to 5 mappings, exceeding the configured 4-mapping limit",
                 id="one-past-the-limit"),
    pytest.param(THREE_LONG, 2, "ToUnicode CMap expands to 3 mappings, exceeding the configured 2-mapping limit",
                 id="limit-error-counts-pairs"),
    pytest.param(b"1 beginbfrange <0000> <00FF> " + LONG_VALUE + b" endbfrange", 100,
                 "ToUnicode CMap expands to 256 mappings, exceeding the configured 100-mapping limit",
                 id="limit-error-counts-range-codes"),
])
def test_tounicode_mappings_counted_per_pair_and_range_code(to_unicode, max_mappings, error):
    data = _document(_type0(to_unicode=to_unicode), b"<00010002>")
    limits = vantle.SafetyLimits(max_unicode_cmap_mappings=max_mappings)
    if error is None:
        assert _rules(data, "ua1", limits) == []
    else:
        with pytest.raises(vantle.SafetyLimitError, match=error):
            vantle.validate_pdf_bytes(data, profile="ua1", limits=limits)


def _truetype_font(program: bytes, flags: int, encoding=None, first: int = 0, widths=None):
    def build(pdf):
        font = pikepdf.Dictionary(
            Type=pikepdf.Name.Font, Subtype=pikepdf.Name.TrueType, BaseFont=pikepdf.Name("/Fixture"),
            FirstChar=first, LastChar=first + len(widths) - 1, Widths=widths,
            FontDescriptor=_descriptor(pdf, "/Fixture", flags, FontFile2=pdf.make_stream(program)))
        if encoding is not None:
            font.Encoding = encoding
        return pdf.make_indirect(font)
    return build


# The cmap maps U+0000 (and 0xF000) to a glyph, as real fonts' "null" glyph does.
NULL_MAPPED = _truetype({0x00: "B", 0x41: "A"})
SYMBOL_NULL_MAPPED = _truetype({0xF000: "B", 0xF041: "A"}, symbol=True)
WIDTHS = [500] * 66


# Under WinAnsiEncoding (or MacRomanEncoding) a code without a glyph name selects .notdef, even
# when the cmap holds a glyph for the character the byte would be; a symbolic font without an
# /Encoding selects by code through its (3,0) cmap and keeps its glyphs.
NOTDEF_2B = ["PDFA2B-NOTDEF-GLYPH-001", "PDFA2B-TRUETYPE-GLYPH-PRESENCE-001"]
NOTDEF_UA1 = ["PDFUA1-FONT-GLYPH-PRESENCE-001", "PDFUA1-NOTDEF-GLYPH-001"]


@pytest.mark.parametrize("font, content, expected_2b, expected_ua1", [
    pytest.param(_truetype_font(NULL_MAPPED, 32, pikepdf.Name.WinAnsiEncoding, widths=WIDTHS), b"<00>",
                 NOTDEF_2B, NOTDEF_UA1, id="winansi-byte-0"),
    pytest.param(_truetype_font(NULL_MAPPED, 32, pikepdf.Name.MacRomanEncoding, widths=WIDTHS), b"<00>",
                 NOTDEF_2B, NOTDEF_UA1, id="macroman-byte-0"),
    pytest.param(_truetype_font(NULL_MAPPED, 32, pikepdf.Name.WinAnsiEncoding, widths=WIDTHS), b"(A)", [], [],
                 id="winansi-named-code"),
    pytest.param(_truetype_font(NULL_MAPPED, 32, pikepdf.Dictionary(
                     BaseEncoding=pikepdf.Name.WinAnsiEncoding, Differences=[0, pikepdf.Name.A]), widths=WIDTHS),
                 b"<00>", [], [], id="differences-name-the-code"),
    pytest.param(_truetype_font(SYMBOL_NULL_MAPPED, 4, widths=WIDTHS), b"<00>", [], [], id="symbolic-byte-0"),
    pytest.param(_truetype_font(SYMBOL_NULL_MAPPED, 4, widths=WIDTHS), b"(A)", [], [], id="symbolic-named-code"),
])
def test_truetype_code_without_glyph_name_is_notdef(font, content, expected_2b, expected_ua1):
    data = _document(font, content)
    assert _rules(data, "2b", marks=("GLYPH", "NOTDEF")) == expected_2b
    assert _rules(data, "ua1", marks=("GLYPH", "NOTDEF")) == expected_ua1


def _sfnt(cmap: dict[int, str], ps_name: str = "Fixture", cff: bool = False) -> bytes:
    """A TrueType (glyf) or CFF-flavoured OpenType program whose glyphs A and B have advance 500."""
    fb = FontBuilder(1000, isTTF=not cff)
    fb.setupGlyphOrder(GLYPHS)
    fb.setupCharacterMap(cmap)
    if cff:
        charstrings = {}
        for name in GLYPHS:
            pen = T2CharStringPen(500, None)
            pen.moveTo((0, 0)); pen.lineTo((500, 0)); pen.lineTo((250, 700)); pen.closePath()
            charstrings[name] = pen.getCharString()
        fb.setupCFF(ps_name, {"FullName": ps_name}, charstrings, {})
    else:
        pen = TTGlyphPen(None)
        pen.moveTo((0, 0)); pen.lineTo((500, 0)); pen.lineTo((250, 700)); pen.closePath()
        glyph = pen.glyph()
        fb.setupGlyf({n: glyph for n in GLYPHS})
    fb.setupHorizontalMetrics({n: (500, 0) for n in GLYPHS})
    fb.setupHorizontalHeader(ascent=800, descent=-200)
    fb.setupNameTable({"familyName": ps_name, "styleName": "Regular", "psName": ps_name})
    fb.setupOS2()
    fb.setupPost()
    out = io.BytesIO(); fb.save(out)
    return out.getvalue()


def _collection(*members: bytes) -> bytes:
    collection = TTCollection()
    collection.fonts = [TTFont(io.BytesIO(m)) for m in members]
    out = io.BytesIO(); collection.save(out)
    return out.getvalue()


def _embedded_font(subtype: str, key: str, program: bytes, base_font: str = "/Fixture", file_subtype=None):
    def build(pdf):
        stream = pdf.make_stream(program)
        if file_subtype:
            stream.Subtype = pikepdf.Name(file_subtype)
        return pdf.make_indirect(pikepdf.Dictionary(
            Type=pikepdf.Name.Font, Subtype=pikepdf.Name("/" + subtype), BaseFont=pikepdf.Name(base_font), FirstChar=65,
            LastChar=66, Widths=[500, 500], Encoding=pikepdf.Name.WinAnsiEncoding,
            FontDescriptor=_descriptor(pdf, base_font, 32, **{key: stream})))
    return build


GLYPHLESS = _sfnt({}, "Empty-Regular")
WITH_A = _sfnt({0x41: "A"}, "Second-Regular")
TT_MISSING = ["PDFA2B-NOTDEF-GLYPH-001", "PDFA2B-TRUETYPE-GLYPH-PRESENCE-001"]


# The glyph checks read a TrueType collection (its first font, or the one /BaseFont names), an
# OpenType program in FontFile3 (its glyf or CFF table), and take a program whose glyphs cannot be
# read to have none of the glyphs shown, instead of passing over these programs.
@pytest.mark.parametrize("font, content, expected", [
    pytest.param(_embedded_font("TrueType", "FontFile2", _collection(GLYPHLESS, WITH_A)), b"(A)", TT_MISSING,
                 id="collection-first-font"),
    pytest.param(_embedded_font("TrueType", "FontFile2", _collection(GLYPHLESS, WITH_A), "/ABCDEF+Second-Regular"),
                 b"(A)", [], id="collection-named-font"),
    pytest.param(_embedded_font("TrueType", "FontFile2", _collection(WITH_A, GLYPHLESS), "/Empty-Regular"),
                 b"(A)", TT_MISSING, id="collection-named-glyphless-font"),
    pytest.param(_embedded_font("TrueType", "FontFile3", GLYPHLESS, file_subtype="/OpenType"), b"(A)", TT_MISSING,
                 id="opentype-glyf-without-the-glyph"),
    pytest.param(_embedded_font("TrueType", "FontFile3", WITH_A, file_subtype="/OpenType"), b"(A)", [],
                 id="opentype-glyf-with-the-glyph"),
    # A Type 1 font selects the glyphs of the CFF table by name, whatever the cmap holds.
    pytest.param(_embedded_font("Type1", "FontFile3", _sfnt({}, cff=True), file_subtype="/OpenType"), b"(A)", [],
                 id="opentype-cff-with-the-glyph"),
    pytest.param(_embedded_font("Type1", "FontFile3", _sfnt({}, cff=True), file_subtype="/OpenType"), b"(C)",
                 ["PDFA2B-TYPE1-GLYPH-PRESENCE-001"], id="opentype-cff-without-the-glyph"),
    pytest.param(_embedded_font("Type1", "FontFile3", GLYPHLESS, file_subtype="/OpenType"), b"(A)",
                 ["PDFA2B-TYPE1-GLYPH-PRESENCE-001"], id="opentype-without-a-cff-table-for-type1"),
    pytest.param(_embedded_font("Type1", "FontFile", _type1({".notdef": SIMPLE_A, "A": SIMPLE_A})), b"(A)", [],
                 id="type1-readable"),
    pytest.param(_embedded_font("Type1", "FontFile", _type1({".notdef": SIMPLE_A, "A": SIMPLE_A}).split(b"eexec")[0]
                                + b"eexec\n" + bytes(range(7, 250)) * 20), b"(A)",
                 ["PDFA2B-TYPE1-GLYPH-PRESENCE-001"], id="type1-garbage-encrypted-part"),
])
def test_glyph_checks_read_every_embedded_program(font, content, expected):
    assert _rules(_document(font, content), "2b", marks=("GLYPH", "NOTDEF")) == expected
