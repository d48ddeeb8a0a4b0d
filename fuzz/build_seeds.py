#!/usr/bin/env python3
"""Builds the seed corpus of the libFuzzer target.

Every seed is one selector byte followed by a PDF (see fuzz_validate.cpp: the selector's value
modulo 10 is the profile ordinal, 9 meaning "take it from the XMP"; bit 7 picks the
compliance-only entry point). Sources:

- the PDF fixtures of the test suites (tests/**/*.pdf, examples/*.pdf, fuzz/regressions/*),
- documents generated here with the tests' template writer and with pikepdf: XMP packets,
  content streams with text, images, forms, annotations, a structure tree, broken
  cross-reference data,
- the small files of ../shared/corpus when it is present (skip with --no-corpus).

With --xmp it writes XMP packets instead, for the XML reader target (fuzz_xml_reader.cpp).

Usage: build_seeds.py OUTDIR [--no-corpus] [--max-size BYTES] [--xmp]
"""
from __future__ import annotations

import argparse
import hashlib
import json
import io
import sys
from pathlib import Path

REPO = Path(__file__).resolve().parent.parent
sys.path.insert(0, str(REPO / "tests" / "python"))

import pdf_fixtures as fx  # noqa: E402

PROFILES = 9  # ordinals 0-8; 9 means "no profile"


def generated() -> list[tuple[str, bytes]]:
    out: list[tuple[str, bytes]] = []
    out.append(("minimal", fx.minimal_pdf()))
    out.append(("xmp-1b", fx.minimal_pdf(xmp=fx.xmp_packet("1", "B"))))
    out.append(("xmp-2u-title", fx.minimal_pdf(xmp=fx.xmp_packet("2", "U", title="T"))))
    out.append(("xmp-ua", fx.minimal_pdf(xmp=fx.xmp_packet(None, None, ua_part="1", title="T"),
                                         catalog_extra=" /MarkInfo << /Marked true >> /Lang (en)")))
    out.append(("content-ops", fx.minimal_pdf(
        xmp=fx.xmp_packet("2", "B"),
        page_content=b"q 1 0 0 1 10 10 cm 0.5 g 0 0 10 10 re f Q BT /F1 12 Tf (Hi) Tj ET "
                     b"/P <</MCID 0>> BDC EMC BI /W 2 /H 2 /CS /G /BPC 8 ID \x00\x01\x02\x03 EI")))
    out.append(("bad-xref", fx.minimal_pdf(tail=b"\ngarbage after eof\n").replace(b"xref\n0 ", b"xref\n1 ")))
    out.append(("no-eof", fx.minimal_pdf()[:-8]))
    out.append(("flate-content", fx.expand(
        "{{header}}{{object 1 0}}\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n"
        "{{object 2 0}}\n<< /Type /Pages /Kids [3 0 R] /Count 1 >>\nendobj\n"
        "{{object 3 0}}\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 9 9] /Contents 4 0 R >>\nendobj\n"
        "{{object 4 0}}\n<< /Length {{streamlen}} /Filter /FlateDecode >>\nstream\n".encode("latin-1")
        + fx.flate(b"0 0 m 5 5 l S " * 20)
        + b"\nendstream\nendobj\n{{xref}}trailer\n<< /Size 5 /Root 1 0 R >>\n{{startxref}}\n%%EOF\n")))
    try:
        out.extend(rich_documents())
    except Exception as e:  # pikepdf missing or changed: the template seeds still do
        print(f"build_seeds: skipping pikepdf documents: {e}", file=sys.stderr)
    try:
        out.extend(font_program_documents())
    except Exception as e:  # fontTools missing or changed
        print(f"build_seeds: skipping font program documents: {e}", file=sys.stderr)
    return out


def font_program_documents() -> list[tuple[str, bytes]]:
    """Pages showing text with embedded TrueType, CFF, CID-keyed and Type 1 programs, sound and
    hostile (truncated tables, offsets past the end, INDEX counts beyond the data), so that the
    mutations reach the program readers."""
    import pikepdf
    import test_glyphs as g

    win = pikepdf.Name.WinAnsiEncoding
    fonts = {
        "font-truetype": g._simple("TrueType", "FontFile2", g.TRUETYPE, encoding=win),
        "font-truetype-symbol": g._simple("TrueType", "FontFile2", g.TRUETYPE_SYMBOL, flags=4),
        "font-type1c": g._simple("Type1", "FontFile3", g.BARE_CFF, file_subtype="Type1C"),
        "font-type1": g._simple("Type1", "FontFile", g.TYPE1, base_font="/ABCDEF+Fixture", charset="/A/B"),
        "font-cidtype2": g._type0(b"\x60"),
        "font-hostile-cff": g._simple("Type1", "FontFile3", g._hostile_cff(), file_subtype="Type1C"),
        "font-hostile-truetype": g._simple("TrueType", "FontFile2", g._hostile_truetype(), encoding=win),
    }
    docs = []
    for name, font in fonts.items():
        content = b"BT /F1 12 Tf <00010002> Tj ET" if "cid" in name else b"BT /F1 12 Tf (ABC) Tj ET"
        docs.append((name, g._document(font, content)))
    return docs


def rich_documents() -> list[tuple[str, bytes]]:
    import pikepdf
    from pikepdf import Array, Dictionary, Name, String

    docs = []
    pdf = pikepdf.new()
    pdf.Root.Metadata = pdf.make_stream(fx.xmp_packet("2", "A", title="Seed"), Type=Name.Metadata,
                                        Subtype=Name.XML)
    pdf.Root.MarkInfo = Dictionary(Marked=True)
    pdf.Root.Lang = String("en-US")
    font = pdf.make_indirect(Dictionary(Type=Name.Font, Subtype=Name.Type1, BaseFont=Name.Helvetica,
                                        Encoding=Name.WinAnsiEncoding))
    image = pdf.make_stream(bytes(range(48)), Type=Name.XObject, Subtype=Name.Image, Width=4, Height=4,
                            ColorSpace=Name.DeviceRGB, BitsPerComponent=8)
    form = pdf.make_stream(b"0 0 1 rg 0 0 5 5 re f", Type=Name.XObject, Subtype=Name.Form,
                           BBox=Array([0, 0, 5, 5]))
    gs = Dictionary(Type=Name.ExtGState, CA=0.5, BM=Name.Multiply)
    pdf.add_blank_page(page_size=(200, 200))
    page = pdf.pages[0]
    page.Resources = Dictionary(Font=Dictionary(F1=font), XObject=Dictionary(Im1=image, Fm1=form),
                                ExtGState=Dictionary(G1=gs), ColorSpace=Dictionary(CS0=Array([Name.ICCBased, pdf.make_stream(b"\0" * 128, N=3)])))
    page.Contents = pdf.make_stream(
        b"/P <</MCID 0>> BDC BT /F1 12 Tf 10 10 Td (Seed text) Tj ET EMC "
        b"q /G1 gs 20 0 0 20 50 50 cm /Im1 Do Q /Fm1 Do /CS0 cs 1 0 0 sc 0 0 3 3 re f")
    annot = pdf.make_indirect(Dictionary(Type=Name.Annot, Subtype=Name.Link, Rect=Array([0, 0, 10, 10]), F=4,
                                         A=Dictionary(S=Name.URI, URI=String("http://x"))))
    page.Annots = Array([annot])
    page.StructParents = 0
    struct_root = pdf.make_indirect(Dictionary(Type=Name.StructTreeRoot))
    para = pdf.make_indirect(Dictionary(Type=Name.StructElem, S=Name.P, P=struct_root, Pg=page.obj, K=0))
    table = pdf.make_indirect(Dictionary(Type=Name.StructElem, S=Name.Table, P=struct_root, K=Array([
        Dictionary(Type=Name.StructElem, S=Name.TR, K=Array([Dictionary(Type=Name.StructElem, S=Name.TD,
                                                                         A=Dictionary(O=Name.Table, RowSpan=2))]))])))
    struct_root.K = Array([para, table])
    struct_root.RoleMap = Dictionary(Para=Name.P)
    struct_root.ParentTree = Dictionary(Nums=Array([0, Array([para])]))
    pdf.Root.StructTreeRoot = struct_root
    pdf.Root.OutputIntents = Array([Dictionary(Type=Name.OutputIntent, S=Name.GTS_PDFA1,
                                               OutputConditionIdentifier=String("sRGB"))])
    pdf.Root.AcroForm = Dictionary(Fields=Array([]), NeedAppearances=False)
    docs.append(("rich", save(pdf)))
    docs.append(("rich-objstm", save(pdf, object_streams=True)))
    return docs


def save(pdf, object_streams: bool = False) -> bytes:
    import pikepdf

    buf = io.BytesIO()
    pdf.save(buf, deterministic_id=True, compress_streams=object_streams,
             object_stream_mode=pikepdf.ObjectStreamMode.generate if object_streams else pikepdf.ObjectStreamMode.disable)
    return buf.getvalue()


def fixture_files(max_size: int, with_corpus: bool) -> list[tuple[str, bytes]]:
    found = []
    for pattern_root in (REPO / "tests", REPO / "examples"):
        for path in sorted(pattern_root.rglob("*.pdf")):
            if path.stat().st_size <= max_size:
                found.append((path.name, path.read_bytes()))
    corpus = REPO.parent / "shared" / "corpus"
    if with_corpus and corpus.is_dir():
        for path in sorted(corpus.rglob("*.pdf")):
            if path.stat().st_size <= max_size:
                found.append((path.name, path.read_bytes()))
    return found


def xmp_seeds(with_corpus: bool) -> list[bytes]:
    """XMP packets for the XML reader target: the fixtures' packets and every /Metadata stream of
    the corpus (read with pikepdf when it is installed)."""
    packets = [fx.xmp_packet("1", "B"), fx.xmp_packet("2", "U", title="T"),
               fx.xmp_packet(None, None, ua_part="1", title="T")]
    corpus = REPO.parent / "shared" / "corpus"
    if with_corpus and corpus.is_dir():
        try:
            import pikepdf
        except ImportError:
            return packets
        for path in sorted(corpus.rglob("*.pdf")):
            try:
                with pikepdf.open(path) as pdf:
                    metadata = pdf.Root.get("/Metadata")
                    if metadata is not None:
                        packets.append(metadata.read_bytes())
            except Exception:  # an unreadable file is a seed of the other target, not this one
                continue
    return packets


def main() -> int:
    ap = argparse.ArgumentParser()
    ap.add_argument("outdir", type=Path)
    ap.add_argument("--no-corpus", action="store_true")
    ap.add_argument("--max-size", type=int, default=64 * 1024)
    ap.add_argument("--xmp", action="store_true", help="XMP packets for the XML reader target")
    a = ap.parse_args()
    a.outdir.mkdir(parents=True, exist_ok=True)
    if a.xmp:
        packets = xmp_seeds(not a.no_corpus)
        for packet in packets:
            (a.outdir / hashlib.sha1(packet).hexdigest()).write_bytes(packet)
        print(f"build_seeds: {len(packets)} XMP seeds in {a.outdir}")
        return 0
    seeds: list[bytes] = []
    docs = generated() + fixture_files(a.max_size, not a.no_corpus)
    for i, (_, data) in enumerate(docs):
        # Spread the documents over the profiles; generated ones also get "no profile" and the
        # compliance-only mode, which the corpus files reach through mutation of the selector.
        seeds.append(bytes([i % PROFILES]) + data)
        if i < 16:
            seeds.append(bytes([9]) + data)
            seeds.append(bytes([0x80 | ((i + 3) % 10)]) + data)
    # Earlier findings: libFuzzer's as they stand (they carry their own selector byte), the
    # structural fuzzer's (NAME.pdf beside NAME.json) behind the selector of their profile.
    codes = ["1b", "1a", "2b", "2a", "2u", "3b", "3a", "3u", "ua1"]
    for path in sorted((REPO / "fuzz" / "regressions").glob("*")):
        if not path.is_file() or path.suffix in (".md", ".json"):
            continue
        if path.suffix == ".pdf":
            side = path.with_suffix(".json")
            profile = json.loads(side.read_text()).get("profile") if side.exists() else None
            seeds.append(bytes([codes.index(profile) if profile in codes else 9]) + path.read_bytes())
        else:
            seeds.append(path.read_bytes())
    for seed in seeds:
        (a.outdir / hashlib.sha1(seed).hexdigest()).write_bytes(seed)
    print(f"build_seeds: {len(seeds)} seeds in {a.outdir}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
