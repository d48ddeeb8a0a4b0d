#!/usr/bin/env python3
"""Wall time and memory of vantle against the floor of a full parse by qpdf.

Builds its own inputs (cached under build/bench/inputs):
  text-1000p      1,000 pages of text in one font
  fonts-images    60 pages, 40 embedded TrueType fonts and 240 images
  fonts-text      300 pages, 24 embedded TrueType fonts, every printable code shown in 8 of them on
                  each page (the per-font, per-code glyph, width and Unicode checks)
  xmp-large       a one-page document with an XMP packet of about 4 MiB
and, when ../shared/corpus is present, the whole corpus folder (each file with its manifest
profile; times are for the whole folder).

For each input it prints vantle's median wall time over several runs, the median of
`qpdf --check` on the same file(s), their ratio, and vantle's peak resident memory. vantle runs
in a child Python process (one per input) so that its peak RSS is its own; the interpreter and
the imported module alone take the "baseline" RSS printed below the table.

Then the documents of two real producers in ../shared/realdocs, each validated against the
profiles it claims (`validate_claims`), beside `qpdf --check` and beside the floor of inflating
every Flate stream of the file once with zlib; the corpus again, file by file, for the median time
per file, and the command line over it with --jobs 1 and 2; and, when the C++ tool is built
(`--build-tool` builds it), the content walk's throughput in MB of decoded content per second,
and what qpdf alone takes to read every object of each realdoc and of text-1000p and to free them,
with the heap it holds meanwhile: no validation can take less, since every object is read
through qpdf. The last table checks the performance goals.

Usage: run.py [--quick] [--runs N] [--no-corpus] [--build-tool | --no-tool] [--json OUT]
`--quick` uses fewer runs and one pass over every third corpus file, and finishes in under a
minute.
"""
from __future__ import annotations

import argparse
import io
import json
import statistics
import subprocess
import sys
import time
import zlib
from pathlib import Path

REPO = Path(__file__).resolve().parent.parent
CORPUS = REPO.parent / "shared" / "corpus"
REALDOCS = REPO.parent / "shared" / "realdocs"
TOOL_DIR = REPO / "build" / "bench" / "tools"
TOOL = TOOL_DIR / "content_walk_bench"
# qpdf alone reading every object and freeing them: the floor our reader sets under any validation.
READER_TOOL = TOOL_DIR / "reader_floor_bench"
INPUTS_VERSION = "1"  # bump when the generated inputs change

XMP_HEAD = (
    '<?xpacket begin="\ufeff" id="W5M0MpCehiHzreSzNTczkc9d"?>\n'
    '<x:xmpmeta xmlns:x="adobe:ns:meta/">\n'
    '<rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#">\n'
)
XMP_TAIL = '</rdf:RDF>\n</x:xmpmeta>\n<?xpacket end="w"?>'


def pdfa_xmp(extra: str = "") -> bytes:
    return (
        XMP_HEAD
        + '<rdf:Description rdf:about="" xmlns:pdfaid="http://www.aiim.org/pdfa/ns/id/"'
        ' xmlns:dc="http://purl.org/dc/elements/1.1/" xmlns:xmp="http://ns.adobe.com/xap/1.0/">\n'
        "<pdfaid:part>2</pdfaid:part><pdfaid:conformance>B</pdfaid:conformance>\n"
        '<dc:title><rdf:Alt><rdf:li xml:lang="x-default">Benchmark</rdf:li></rdf:Alt></dc:title>\n'
        + extra
        + "</rdf:Description>\n"
        + XMP_TAIL
    ).encode("utf-8")


def save(pdf) -> bytes:
    import pikepdf

    buf = io.BytesIO()
    pdf.save(buf, deterministic_id=True, object_stream_mode=pikepdf.ObjectStreamMode.preserve,
             fix_metadata_version=False)
    return buf.getvalue()


def text_document(pages: int = 1000) -> bytes:
    import pikepdf
    from pikepdf import Dictionary, Name

    pdf = pikepdf.new()
    pdf.Root.Metadata = pdf.make_stream(pdfa_xmp(), Type=Name.Metadata, Subtype=Name.XML)
    font = pdf.make_indirect(Dictionary(Type=Name.Font, Subtype=Name.Type1, BaseFont=Name.Helvetica,
                                        Encoding=Name.WinAnsiEncoding))
    resources = pdf.make_indirect(Dictionary(Font=Dictionary(F1=font)))
    words = "the quick brown fox jumps over the lazy dog and keeps running through the field".split()
    for n in range(pages):
        pdf.add_blank_page(page_size=(612, 792))
        lines = [b"BT /F1 10 Tf 12 TL 72 740 Td"]
        for i in range(50):
            text = " ".join(words[(n + i + k) % len(words)] for k in range(12))
            lines.append(b"(" + text.encode() + b") '")
        lines.append(b"ET")
        page = pdf.pages[n]
        page.Resources = resources
        page.Contents = pdf.make_stream(zlib.compress(b"\n".join(lines)), Filter=Name.FlateDecode)
    return save(pdf)


def truetype_font(family: str) -> bytes:
    """A small TrueType program with box glyphs for the printable ASCII range."""
    from fontTools.fontBuilder import FontBuilder
    from fontTools.pens.ttGlyphPen import TTGlyphPen

    names = [".notdef"] + [f"g{c}" for c in range(32, 127)]
    fb = FontBuilder(1000, isTTF=True)
    fb.setupGlyphOrder(names)
    fb.setupCharacterMap({c: f"g{c}" for c in range(32, 127)})
    glyphs = {}
    for i, name in enumerate(names):
        pen = TTGlyphPen(None)
        if name not in (".notdef", "g32"):
            w = 100 + (i * 37) % 300
            pen.moveTo((50, 0)); pen.lineTo((50, 700)); pen.lineTo((50 + w, 700)); pen.lineTo((50 + w, 0))
            pen.closePath()
        glyphs[name] = pen.glyph()
    fb.setupGlyf(glyphs)
    fb.setupHorizontalMetrics({n: (500, 50) for n in names})
    fb.setupHorizontalHeader(ascent=800, descent=-200)
    fb.setupNameTable({"familyName": family, "styleName": "Regular"})
    fb.setupOS2(sTypoAscender=800, usWinAscent=800, usWinDescent=200)
    fb.setupPost()
    buf = io.BytesIO()
    fb.save(buf)
    return buf.getvalue()


def embedded_truetype_fonts(pdf, count: int, prefix: str) -> list:
    """`count` WinAnsi TrueType fonts with embedded programs, named prefix00, prefix01, ..."""
    from pikepdf import Array, Dictionary, Name

    fonts = []
    for i in range(count):
        family = f"{prefix}{i:02d}"
        program = truetype_font(family)
        descriptor = Dictionary(Type=Name.FontDescriptor, FontName=Name("/" + family), Flags=32,
                                FontBBox=Array([0, -200, 1000, 800]), ItalicAngle=0, Ascent=800,
                                Descent=-200, CapHeight=700, StemV=80,
                                FontFile2=pdf.make_stream(program, Length1=len(program)))
        fonts.append(pdf.make_indirect(Dictionary(
            Type=Name.Font, Subtype=Name.TrueType, BaseFont=Name("/" + family), FirstChar=32, LastChar=126,
            Widths=Array([500] * 95), Encoding=Name.WinAnsiEncoding,
            FontDescriptor=pdf.make_indirect(descriptor))))
    return fonts


def fonts_images_document(pages: int = 60, fonts: int = 40, images_per_page: int = 4) -> bytes:
    import pikepdf
    from pikepdf import Dictionary, Name

    pdf = pikepdf.new()
    pdf.Root.Metadata = pdf.make_stream(pdfa_xmp(), Type=Name.Metadata, Subtype=Name.XML)
    font_objs = embedded_truetype_fonts(pdf, fonts, "Bench")
    for n in range(pages):
        pdf.add_blank_page(page_size=(612, 792))
        page = pdf.pages[n]
        used = [font_objs[(n * 3 + k) % fonts] for k in range(6)]
        xobjects = {}
        ops = [b"BT 12 TL 72 740 Td"]
        for k, _ in enumerate(used):
            ops.append(b"/F%d 11 Tf (Page %d in font %d: sphinx of black quartz, judge my vow) '" % (k, n, k))
        ops.append(b"ET")
        for k in range(images_per_page):
            size = 48 + 16 * k
            raw = bytes(((x * 7 + y * 3 + n + k) & 0xFF) for y in range(size) for x in range(size * 3))
            xobjects[f"/Im{k}"] = pdf.make_stream(zlib.compress(raw), Type=Name.XObject, Subtype=Name.Image,
                                                  Width=size, Height=size, ColorSpace=Name.DeviceRGB,
                                                  BitsPerComponent=8, Filter=Name.FlateDecode)
            ops.append(b"q %d 0 0 %d %d 100 cm /Im%d Do Q" % (size, size, 72 + 120 * k, k))
        page.Resources = Dictionary(Font=Dictionary({f"/F{k}": f for k, f in enumerate(used)}),
                                    XObject=Dictionary(xobjects))
        page.Contents = pdf.make_stream(zlib.compress(b"\n".join(ops)), Filter=Name.FlateDecode)
    return save(pdf)


def fonts_text_document(pages: int = 300, fonts: int = 24, per_page: int = 8) -> bytes:
    """Many fonts and many shown codes: each page shows all 95 printable codes in `per_page` of the
    fonts, so the glyph and Unicode checks meet every (font, code) pair on many pages."""
    import pikepdf
    from pikepdf import Dictionary, Name

    pdf = pikepdf.new()
    pdf.Root.Metadata = pdf.make_stream(pdfa_xmp(), Type=Name.Metadata, Subtype=Name.XML)
    font_objs = embedded_truetype_fonts(pdf, fonts, "Text")
    every_code = bytes(range(32, 127)).replace(b"\\", b"\\\\").replace(b"(", b"\\(").replace(b")", b"\\)")
    for n in range(pages):
        pdf.add_blank_page(page_size=(612, 792))
        page = pdf.pages[n]
        used = [font_objs[(n * 5 + k) % fonts] for k in range(per_page)]
        ops = [b"BT 14 TL 36 760 Td"]
        for k in range(per_page):
            ops.append(b"/F%d 9 Tf (" % k + every_code + b") '")
        ops.append(b"ET")
        page.Resources = Dictionary(Font=Dictionary({f"/F{k}": f for k, f in enumerate(used)}))
        page.Contents = pdf.make_stream(zlib.compress(b"\n".join(ops)), Filter=Name.FlateDecode)
    return save(pdf)


def large_xmp_document(target: int = 4 << 20) -> bytes:
    import pikepdf
    from pikepdf import Name

    items = []
    size = 0
    i = 0
    while size < target:
        item = f'<rdf:li>keyword number {i} with some padding text to make it longer</rdf:li>\n'
        items.append(item)
        size += len(item)
        i += 1
    extra = "<dc:subject><rdf:Bag>\n" + "".join(items) + "</rdf:Bag></dc:subject>\n"
    extra += "".join(f"<xmp:Label>{'label ' * 20}</xmp:Label>\n" for _ in range(1))
    pdf = pikepdf.new()
    pdf.Root.Metadata = pdf.make_stream(pdfa_xmp(extra), Type=Name.Metadata, Subtype=Name.XML)
    pdf.add_blank_page(page_size=(612, 792))
    return save(pdf)


GENERATED = {
    "text-1000p": text_document,
    "fonts-images": fonts_images_document,
    "fonts-text": fonts_text_document,
    "xmp-large": large_xmp_document,
}


def build_inputs(folder: Path) -> dict[str, list[tuple[Path, str]]]:
    folder.mkdir(parents=True, exist_ok=True)
    inputs: dict[str, list[tuple[Path, str]]] = {}
    for name, make in GENERATED.items():
        path = folder / f"{name}-v{INPUTS_VERSION}.pdf"
        if not path.exists():
            t0 = time.perf_counter()
            tmp = path.with_suffix(".tmp")
            tmp.write_bytes(make())
            tmp.rename(path)
            print(f"built {path.name} ({path.stat().st_size / 1e6:.1f} MB) in {time.perf_counter() - t0:.1f}s",
                  file=sys.stderr)
        inputs[name] = [(path, "2b")]
    return inputs


def corpus_inputs() -> list[tuple[Path, str]]:
    rows = []
    manifest = CORPUS / "manifest.tsv"
    with open(manifest) as f:
        next(f)
        for line in f:
            rel, profile, _ = line.rstrip("\n").split("\t")
            rows.append((CORPUS / rel, profile))
    return rows


# Runs in the child: validates the files `runs` times, prints one JSON line.
CHILD = r"""
import json, sys, time

def status_kib(key):
    with open("/proc/self/status") as f:
        return next(int(line.split()[1]) for line in f if line.startswith(key + ":"))

def hwm_kib():
    # VmHWM starts afresh at exec, unlike ru_maxrss, which keeps the parent's peak.
    return status_kib("VmHWM")

import vantle
files, runs = json.load(sys.stdin), int(sys.argv[1])
per_file = "per-file" in sys.argv[2:]
base = hwm_kib()
file_base = status_kib("RssFile")
if "warm" in sys.argv[2:]:
    # One untimed pass first: the times are of a process that has validated before.
    for path, profile in files:
        try:
            vantle.validate_claims(path) if profile == "claims" else vantle.validate_pdf(path, profile=profile)
        except vantle.ValidationError:
            pass
times, file_times, errors = [], [[] for _ in files], 0
for _ in range(runs):
    t0 = time.perf_counter()
    for i, (path, profile) in enumerate(files):
        t1 = time.perf_counter()
        try:
            if profile == "claims":
                vantle.validate_claims(path)
            else:
                vantle.validate_pdf(path, profile=profile)
        except vantle.ValidationError:
            errors += 1
        if per_file:
            file_times[i].append(time.perf_counter() - t1)
    times.append(time.perf_counter() - t0)
peak = hwm_kib()
# Pages of the shared libraries (vantle's module, qpdf, the C++ runtime) first touched by the runs:
# part of the peak, the same for any input.
out = {"times": times, "baseline_kib": base, "peak_kib": peak, "library_pages_kib": status_kib("RssFile") - file_base,
       "errors": errors // runs}
if per_file:
    out["file_times"] = [min(t) for t in file_times]
print(json.dumps(out))
"""


def time_vantle(files: list[tuple[Path, str]], runs: int, per_file: bool = False, warm: bool = False) -> dict:
    arg = json.dumps([(str(p), prof) for p, prof in files])
    cmd = [sys.executable, "-c", CHILD, str(runs)] + (["per-file"] if per_file else []) + (["warm"] if warm else [])
    out = subprocess.run(cmd, input=arg, capture_output=True, text=True)
    if out.returncode != 0:
        raise SystemExit(f"vantle run failed:\n{out.stderr}")
    return json.loads(out.stdout.strip().splitlines()[-1])


def qpdf_start_seconds(runs: int = 20) -> float:
    times = []
    for _ in range(runs):
        t0 = time.perf_counter()
        subprocess.run(["qpdf", "--version"], stdout=subprocess.DEVNULL)
        times.append(time.perf_counter() - t0)
    return statistics.median(times)


def time_qpdf(files: list[tuple[Path, str]], runs: int) -> list[float]:
    times = []
    for _ in range(runs):
        t0 = time.perf_counter()
        for path, _ in files:
            # Exit status 2 or 3 (errors or warnings found) still means the file was parsed.
            subprocess.run(["qpdf", "--check", str(path)], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        times.append(time.perf_counter() - t0)
    return times


def print_table(headers: list[str], rows: list[list[str]]) -> None:
    """A Markdown table: the first column left-aligned, the others right-aligned."""
    print("| " + " | ".join(headers) + " |")
    print("|---|" + "---:|" * (len(headers) - 1))
    for row in rows:
        print("| " + " | ".join(row) + " |")


def flate_streams(path: Path) -> list[bytes]:
    """The stored bytes of every stream whose only filter is FlateDecode."""
    import pikepdf

    out = []
    with pikepdf.open(path) as pdf:
        for obj in pdf.objects:
            if not isinstance(obj, pikepdf.Stream):
                continue
            f = obj.get("/Filter")
            if isinstance(f, pikepdf.Array):
                f = f[0] if len(f) == 1 else None
            if f == pikepdf.Name.FlateDecode:
                out.append(obj.read_raw_bytes())
    return out


def time_inflate(path: Path, runs: int) -> tuple[float, int]:
    """Median seconds to inflate every Flate stream of the file once with zlib, and the bytes out."""
    streams = flate_streams(path)
    times, total = [], 0
    for _ in range(runs):
        t0 = time.perf_counter()
        total = 0
        for data in streams:
            try:
                total += len(zlib.decompressobj().decompress(data))
            except zlib.error:
                pass
        times.append(time.perf_counter() - t0)
    return statistics.median(times), total


def build_tool() -> bool:
    TOOL_DIR.mkdir(parents=True, exist_ok=True)
    configure = ["cmake", "-S", str(REPO), "-B", str(TOOL_DIR), "-G", "Ninja", "-DVANTLE_BUILD_TOOLS=ON",
                 "-DVANTLE_BUILD_PYTHON=OFF", "-DCMAKE_BUILD_TYPE=Release"]
    build = ["cmake", "--build", str(TOOL_DIR), "--target", "content_walk_bench", "reader_floor_bench"]
    for cmd in (configure, build):
        if subprocess.run(cmd, stdout=subprocess.DEVNULL).returncode != 0:
            return False
    return TOOL.exists()


def reader_floor(paths: list[Path], runs: int) -> list[dict]:
    out = subprocess.run([str(READER_TOOL), "--runs", str(runs)] + [str(p) for p in paths], capture_output=True,
                         text=True)
    return [json.loads(line) for line in out.stdout.splitlines() if line.startswith("{")]


def content_walk(paths: list[Path], runs: int) -> list[dict]:
    out = subprocess.run([str(TOOL), "--runs", str(runs)] + [str(p) for p in paths], capture_output=True, text=True)
    return [json.loads(line) for line in out.stdout.splitlines() if line.startswith("{")]


def realdoc_rows(runs: int) -> list[dict]:
    rows = []
    for path in sorted(REALDOCS.glob("*.pdf")):
        # Small files: more runs, after a warm-up, so that the median is of steady runs.
        v = time_vantle([(path, "claims")], runs, warm=True)
        q = time_qpdf([(path, "")], runs)
        inflate_s, inflated = time_inflate(path, runs)
        row = {"file": path.name, "vantle_s": statistics.median(v["times"]), "qpdf_check_s": statistics.median(q),
               "inflate_s": inflate_s, "inflated_mb": inflated / 1e6, "errors": v["errors"]}
        row["qpdf_ratio"] = row["vantle_s"] / row["qpdf_check_s"]
        row["inflate_ratio"] = row["vantle_s"] / inflate_s if inflate_s else float("nan")
        rows.append(row)
        print(f"{path.name}: vantle {row['vantle_s']:.3f}s qpdf {row['qpdf_check_s']:.3f}s "
              f"inflate {inflate_s:.4f}s", file=sys.stderr)
    return rows


def main() -> int:
    ap = argparse.ArgumentParser()
    ap.add_argument("--quick", action="store_true", help="fewer runs; finishes in under a minute")
    ap.add_argument("--runs", type=int, help="runs per input (default 5, quick 3)")
    ap.add_argument("--no-corpus", action="store_true")
    ap.add_argument("--json", help="write the results here")
    ap.add_argument("--build-tool", action="store_true",
                    help="configure and build the content-walk tool (build/bench/tools) when it is missing")
    ap.add_argument("--no-tool", action="store_true",
                    help="skip the content-walk tool (it measures the tree it was built from, not the package)")
    a = ap.parse_args()
    runs = a.runs or (3 if a.quick else 5)
    corpus_runs = 1 if a.quick else max(1, runs // 2)

    inputs = build_inputs(REPO / "build" / "bench" / "inputs")
    if not a.no_corpus and (CORPUS / "manifest.tsv").exists():
        if a.quick:
            inputs["corpus (every 3rd file)"] = corpus_inputs()[::3]
        else:
            inputs["corpus"] = corpus_inputs()

    results = []
    for name, files in inputs.items():
        n = corpus_runs if name.startswith("corpus") else runs
        v = time_vantle(files, n)
        q = time_qpdf(files, n)
        size = sum(p.stat().st_size for p, _ in files)
        row = {
            "input": name,
            "files": len(files),
            "size_mb": size / 1e6,
            "runs": n,
            "vantle_s": statistics.median(v["times"]),
            "qpdf_check_s": statistics.median(q),
            "peak_rss_mib": v["peak_kib"] / 1024,
            "baseline_rss_mib": v["baseline_kib"] / 1024,
            "library_pages_mib": v["library_pages_kib"] / 1024,
            "errors": v["errors"],
        }
        row["ratio"] = row["vantle_s"] / row["qpdf_check_s"] if row["qpdf_check_s"] else float("nan")
        results.append(row)
        print(f"{name}: vantle {row['vantle_s']:.3f}s qpdf {row['qpdf_check_s']:.3f}s", file=sys.stderr)

    print_table(["input", "files", "size (MB)", "runs", "vantle median (s)", "qpdf --check median (s)", "ratio",
                 "vantle peak RSS (MiB)"],
                [[r["input"] + (f" ({r['errors']} raised)" if r["errors"] else ""), str(r["files"]),
                  f"{r['size_mb']:.1f}", str(r["runs"]), f"{r['vantle_s']:.3f}", f"{r['qpdf_check_s']:.3f}",
                  f"{r['ratio']:.2f}", f"{r['peak_rss_mib']:.0f}"] for r in results])
    base = min(r["baseline_rss_mib"] for r in results)
    start = qpdf_start_seconds()
    print(f"\nBaseline RSS of the interpreter with vantle imported: {base:.0f} MiB.")
    for r in results:
        if r["files"] > 1:
            floor = r["qpdf_check_s"] - r["files"] * start
            r["qpdf_check_less_start_s"] = floor
            print(f"{r['input']}: qpdf starts one process per file ({start * 1000:.1f} ms each, `qpdf --version`), "
                  f"vantle validates in one process; without the process starts qpdf takes {floor:.3f}s "
                  f"and the ratio is {r['vantle_s'] / floor:.2f}." if floor > 0 else "")
    goals = []
    report = {"inputs": results}

    if REALDOCS.exists():
        docs = realdoc_rows(max(runs, 9))
        report["realdocs"] = docs
        print()
        print_table(["file", "vantle median (s)", "qpdf --check median (s)", "ratio", "inflate all Flate streams (s)",
                     "ratio"],
                    [[d["file"] + (f" ({d['errors']} raised)" if d["errors"] else ""), f"{d['vantle_s']:.3f}",
                      f"{d['qpdf_check_s']:.3f}", f"{d['qpdf_ratio']:.2f}", f"{d['inflate_s']:.4f}",
                      f"{d['inflate_ratio']:.1f}"] for d in docs])
        worst_q = max(d["qpdf_ratio"] for d in docs)
        worst_i = max(d["inflate_ratio"] for d in docs)
        goals.append(("realdocs: vantle / qpdf --check, worst", f"{worst_q:.2f}", "<= 0.25", worst_q <= 0.25))
        goals.append(("realdocs: vantle / inflating every stream, worst", f"{worst_i:.1f}", "<= 6", worst_i <= 6))

    if not a.no_corpus and (CORPUS / "manifest.tsv").exists():
        files = corpus_inputs()[::3] if a.quick else corpus_inputs()
        v = time_vantle(files, 1 if a.quick else 2, per_file=True)
        per_file = statistics.median(v["file_times"]) * 1000
        report["corpus_median_ms"] = per_file
        print(f"\nCorpus file by file ({len(files)} files, best of {1 if a.quick else 2} each): "
              f"median {per_file:.2f} ms per file.")
        goals.append(("corpus: median per file (ms)", f"{per_file:.2f}", "< 1", per_file < 1))
        # The command line over the corpus folder, --jobs 2 against --jobs 1 (benchmarks/cli_jobs.py).
        sys.path.insert(0, str(Path(__file__).resolve().parent))
        from cli_jobs import wall

        wall(str(CORPUS), 2)  # warm the page cache
        one = statistics.median(wall(str(CORPUS), 1) for _ in range(1 if a.quick else 3))
        two = statistics.median(wall(str(CORPUS), 2) for _ in range(1 if a.quick else 3))
        report["cli_jobs_s"] = {"1": one, "2": two}
        print(f"Command line over the corpus: --jobs 1 {one:.2f} s, --jobs 2 {two:.2f} s, speed-up {one / two:.2f}x.")
        goals.append(("command line over the corpus: --jobs 2 speed-up", f"{one / two:.2f}", ">= 1.8", one / two >= 1.8))

    if not a.no_tool and not (TOOL.exists() and READER_TOOL.exists()) and a.build_tool:
        print("building the content-walk tool ...", file=sys.stderr)
        build_tool()
    if TOOL.exists() and not a.no_tool:
        walk_inputs = [p for p, _ in inputs["text-1000p"]] + sorted(REALDOCS.glob("*.pdf"))
        walks = content_walk(walk_inputs, runs)
        report["content_walk"] = walks
        print()
        print_table(["file", "decoded content (MB)", "walk (s)", "walk MB/s", "decode and walk (s)", "MB/s"],
                    [[Path(w["file"]).name, f"{w['decoded_mb']:.2f}", f"{w['walk_s']:.4f}", f"{w['walk_mb_per_s']:.0f}",
                      f"{w['decode_walk_s']:.4f}", f"{w['decode_walk_mb_per_s']:.0f}"] for w in walks])
        text = next((w for w in walks if "text-1000p" in w["file"]), None)
        if text:
            goals.append(("content walk on text-1000p (MB/s)", f"{text['walk_mb_per_s']:.0f}", ">= 150",
                          text["walk_mb_per_s"] >= 150))
    elif not a.no_tool:
        print(f"\n(content walk: {TOOL} is not built; run with --build-tool)")
    if READER_TOOL.exists() and not a.no_tool and REALDOCS.exists():
        # What qpdf alone needs to read each file: a validation cannot take less than this, since it
        # reads every object through qpdf.
        floor_inputs = sorted(REALDOCS.glob("*.pdf")) + [p for p, _ in inputs["text-1000p"]]
        floors = reader_floor(floor_inputs, max(runs, 9))
        report["reader_floor"] = floors
        docs_by_name = {d["file"]: d for d in report.get("realdocs", [])}
        rows = []
        for f in floors:
            name = Path(f["file"]).name
            d = docs_by_name.get(name)
            reader_s = (f["parse_ms"] + f["free_ms"]) / 1000
            rows.append([name, f"{f['parse_ms']:.1f}", f"{f['free_ms']:.1f}",
                         f"{reader_s / d['qpdf_check_s']:.2f}" if d else "—",
                         f"{reader_s / d['inflate_s']:.1f}" if d and d["inflate_s"] else "—",
                         f"{f['heap_kib'] / 1024:.1f}", f"{2 * f['bytes'] / (1 << 20):.1f}"])
        print()
        print_table(["file", "qpdf reads every object (ms)", "qpdf frees them (ms)", "both / qpdf --check",
                     "both / inflating", "heap qpdf holds (MiB)", "2x file size (MiB)"], rows)

    text_row = next((r for r in results if r["input"] == "text-1000p"), None)
    if text_row:
        size_mib = text_row["size_mb"] * 1e6 / (1 << 20)
        over = text_row["peak_rss_mib"] - base
        goals.append(("text-1000p: peak RSS over the baseline (MiB)",
                      f"{over:.1f} ({text_row['library_pages_mib']:.1f} of it library code pages)",
                      f"<= {2 * size_mib:.1f} (2x size)", over <= 2 * size_mib))

    print()
    print_table(["goal", "measured", "target", "met"],
                [[name, measured, target, "yes" if met else "no"] for name, measured, target, met in goals])
    report["goals"] = [{"goal": g[0], "measured": g[1], "target": g[2], "met": g[3]} for g in goals]
    if a.json:
        Path(a.json).write_text(json.dumps(report, indent=1))
    return 0


if __name__ == "__main__":
    sys.exit(main())
