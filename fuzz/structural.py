#!/usr/bin/env python3
"""Structure-aware mutation fuzzer: corpus documents are taken apart into their objects, mutated as
an attacker would (swap, duplicate and nest objects, share subtrees, inflate counts, retarget filters,
hide data in object streams and cross-reference streams, break offsets) and written back by our own
writer, which can express what a conforming writer cannot (escaped filter names, double Flate, cut
Flate data, predictor columns of four billion, wrong offsets). Each mutant runs in a child process
under a 4 GiB address-space limit through the four entry points (fuzz/isolated.py); a signal, a
call over the time bound, a peak over 1 GiB, a MemoryError or a non-vantle exception is a finding,
and so is a compliance verdict that differs between the entry points or a compliant report on a page
tree that was written with pages but read as empty.

    python fuzz/structural.py --runs 2000 --seed 1            # a campaign
    python fuzz/structural.py --replay 417 --seed 1 --out x.pdf  # one mutant, rebuilt

Every run is a function of (seed, run number) alone, so a campaign is deterministic and any mutant
can be rebuilt. Findings go to fuzz/regressions/ (NAME.pdf and NAME.json with the profile, the class
and the run's figures), at most --keep per class, the smallest first.
"""
from __future__ import annotations

import argparse
import csv
import hashlib
import json
import os
import random
import re
import sys
import tempfile
import time
import zlib
from dataclasses import dataclass, field
from pathlib import Path

import pikepdf

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))
import isolated  # noqa: E402

REPO = HERE.parent
DEFAULT_CORPUS = REPO.parent / "shared" / "corpus"
MAX_SOURCE_SIZE = 256 << 10   # small sources keep each run cheap; the mutations bring the scale


# ---------------------------------------------------------------------------------------------
# The object model: every indirect object as text, streams with their raw data apart


@dataclass
class Obj:
    gen: int
    head: bytes                  # the object, or a stream's dictionary without /Length, /Filter, /DecodeParms
    raw: bytes | None = None     # stream data as stored (None for non-streams)
    filt: bytes = b""            # the stream's /Filter and /DecodeParms entries, as text
    decoded: bytes | None = None  # the decoded data, filled on first use


@dataclass
class Doc:
    objects: dict[int, Obj]
    trailer: dict[str, bytes]    # key (without slash) -> value text: Root, Info, ID
    pages: list[int] = field(default_factory=list)       # page objects, in tree order
    page_nodes: list[int] = field(default_factory=list)  # /Pages nodes
    contents: list[int] = field(default_factory=list)    # content streams
    hot: int | None = None       # a content stream made large, which the sharing mutations prefer
    version: bytes = b"1.7"

    def next_num(self) -> int:
        return max(self.objects) + 1

    def add(self, head: bytes, raw: bytes | None = None, filt: bytes = b"") -> int:
        num = self.next_num()
        self.objects[num] = Obj(0, head, raw, filt)
        return num


def _unparse(obj) -> bytes:
    return obj.unparse(resolved=True)


def load(data: bytes) -> Doc | None:
    try:
        pdf = pikepdf.open(__import__("io").BytesIO(data))
    except Exception:
        return None
    if pdf.is_encrypted:
        return None
    objects = {}
    for o in pdf.objects:
        try:
            num, gen = o.objgen
            if num == 0:
                continue
            if isinstance(o, pikepdf.Stream):
                d = pikepdf.Dictionary(o.stream_dict)
                filt = b""
                for key in ("/Filter", "/DecodeParms"):
                    if key in d:
                        filt += b" " + key.encode() + b" " + _unparse(d[key])
                        del d[key]
                if "/Length" in d:
                    del d["/Length"]
                if d.get("/Type") == pikepdf.Name.XRef or d.get("/Type") == pikepdf.Name.ObjStm:
                    continue
                raw = o.read_raw_bytes()
                ob = Obj(gen, _unparse(d), raw, filt)
                if not filt:
                    ob.decoded = raw
                objects[num] = ob
            else:
                objects[num] = Obj(gen, _unparse(o))
        except Exception:
            continue
    if not objects:
        return None
    trailer = {}
    for key in ("/Root", "/Info", "/ID"):
        if key in pdf.trailer:
            trailer[key[1:]] = pdf.trailer.get(key).unparse(resolved=False) if key != "/ID" else _unparse(pdf.trailer.ID)
    if "Root" not in trailer:
        return None
    doc = Doc(objects, trailer, version=str(pdf.pdf_version).encode()[:3] or b"1.7")
    # Walk the page tree by hand (pikepdf's page list would repair what we want to keep).
    seen = set()

    def walk(node, depth=0):
        if depth > 64 or not isinstance(node, pikepdf.Dictionary) or not node.is_indirect:
            return
        num = node.objgen[0]
        if num in seen:
            return
        seen.add(num)
        if node.get("/Type") == pikepdf.Name.Pages or "/Kids" in node:
            doc.page_nodes.append(num)
            for kid in node.get("/Kids", []):
                walk(kid, depth + 1)
        else:
            doc.pages.append(num)
            contents = node.get("/Contents")
            items = contents if isinstance(contents, pikepdf.Array) else [contents]
            for c in items:
                if isinstance(c, pikepdf.Stream) and c.is_indirect:
                    doc.contents.append(c.objgen[0])

    try:
        walk(pdf.Root.get("/Pages"))
    except Exception:
        pass
    return doc


def decoded(doc: Doc, num: int) -> bytes | None:
    """The decoded data of a stream (Flate only, else None)."""
    ob = doc.objects[num]
    if ob.decoded is not None:
        return ob.decoded
    if ob.raw is None:
        return None
    if re.fullmatch(rb"\s*/Filter\s*(/FlateDecode|\[\s*/FlateDecode\s*\])\s*", ob.filt):
        try:
            d = zlib.decompressobj()
            ob.decoded = d.decompress(ob.raw, 64 << 20)
        except zlib.error:
            return None
        return ob.decoded
    return None


# ---------------------------------------------------------------------------------------------
# Encodings: the forms of a filter the reader applies, written the way an attacker would


def z(data: bytes) -> bytes:
    return zlib.compress(data, 6)


def bomb(prefix: bytes, total: int, pad: bytes = b" ") -> bytes:
    """A zlib stream of `prefix` then padding up to `total` bytes, built without compressing the
    padding: after a full flush the deflate output of the same chunk repeats, so one block is copied."""
    chunk_size = 1 << 20
    c = zlib.compressobj(9, zlib.DEFLATED, -15)
    head = c.compress(prefix) + c.flush(zlib.Z_FULL_FLUSH)
    chunk = pad * chunk_size
    block = c.compress(chunk) + c.flush(zlib.Z_FULL_FLUSH)
    count = max(0, (total - len(prefix)) // chunk_size)
    end = c.flush(zlib.Z_FINISH)
    # Adler-32 of the padding in closed form: m equal bytes c move (a, b) to
    # (a + m c, b + m a + c m (m + 1) / 2), modulo 65521.
    adler = zlib.adler32(prefix)
    a, b, m, c = adler & 0xFFFF, adler >> 16, count * chunk_size, pad[0]
    a, b = (a + m * c) % 65521, (b + m * a + c * m * (m + 1) // 2) % 65521
    adler = (b << 16) | a
    return b"\x78\xda" + head + block * count + end + adler.to_bytes(4, "big")


FILTER_FORMS = ("flate", "array", "escaped", "escaped2", "short", "double", "double_escaped", "hex_flate",
                "cut", "unknown", "columns", "none")


def encode(data: bytes, form: str, rng: random.Random) -> tuple[bytes, bytes]:
    """(the /Filter and /DecodeParms entries, the encoded data) for one filter form."""
    if form == "none":
        return b"", data
    if form == "flate":
        return b" /Filter /FlateDecode", z(data)
    if form == "array":
        return b" /Filter [/FlateDecode]", z(data)
    if form == "escaped":
        return b" /Filter /Fl#61teDecode", z(data)
    if form == "escaped2":
        return b" /Filter [/#46#6cate#44ecode]", z(data)
    if form == "short":
        return b" /Filter /Fl", z(data)
    if form == "double":
        return b" /Filter [/FlateDecode /FlateDecode]", z(z(data))
    if form == "double_escaped":
        return b" /Filter [/Fl /Fl#61teDecode]", z(z(data))
    if form == "hex_flate":
        return b" /Filter [/ASCIIHexDecode /FlateDecode]", z(data).hex().encode() + b">"
    if form == "cut":
        packed = z(data)
        return b" /Filter /FlateDecode", packed[: max(2, int(len(packed) * rng.uniform(0.1, 0.9)))]
    if form == "unknown":
        return b" /Filter /" + rng.choice([b"NoSuchDecode", b"Crypt", b"JBIG2Decode", b"LZWDecode"]), data
    if form == "columns":
        cols = rng.choice([4294967295, 2147483647, 1 << 28, 65535 * 65535, 1000000])
        pred = rng.choice([2, 10, 12, 15])
        return b" /Filter /FlateDecode /DecodeParms << /Predictor %d /Columns %d /Colors %d >>" % (
            pred, cols, rng.choice([1, 4, 32])), z(data)
    raise ValueError(form)


def encode_bomb(prefix: bytes, total: int, form: str) -> tuple[bytes, bytes]:
    """The decompression bomb of `prefix` padded to `total`, behind one of the Flate forms."""
    packed = bomb(prefix, total)
    entries = {"flate": b" /Filter /FlateDecode", "array": b" /Filter [/FlateDecode]",
               "escaped": b" /Filter /Fl#61teDecode", "escaped2": b" /Filter [/#46#6cate#44ecode]",
               "short": b" /Filter /Fl"}
    if form in entries:
        return entries[form], packed
    if form in ("double", "double_escaped"):
        return (b" /Filter [/FlateDecode /FlateDecode]" if form == "double" else b" /Filter [/Fl /Fl#61teDecode]"), z(packed)
    return b" /Filter /FlateDecode", packed


# ---------------------------------------------------------------------------------------------
# Writer options, chosen by the mutations and filled in at random


@dataclass
class WriteOptions:
    xref: str = "table"                  # "table" or "stream"
    xref_form: str = "flate"             # filter form of a cross-reference stream
    xref_pad: int = 0                    # decoded padding of the cross-reference stream (bomb)
    xref_predictor: bool = False
    objstm: float = 0.0                  # share of eligible objects put in object streams
    objstm_per: int = 100
    objstm_form: str = "flate"
    objstm_pad: int = 0                  # decoded padding of one object stream (bomb)
    objstm_n: int | None = None          # a forged /N
    update: list[int] = field(default_factory=list)  # objects re-written in an incremental update's object stream
    update_form: str = "flate"
    update_pad: int = 0
    prev_loop: bool = False


def _obj_bytes(num: int, ob: Obj) -> bytes:
    if ob.raw is None:
        return b"%d %d obj\n" % (num, ob.gen) + ob.head + b"\nendobj\n"
    head = ob.head.rstrip()
    head = head[:-2].rstrip() if head.endswith(b">>") else b"<<"
    return (b"%d %d obj\n" % (num, ob.gen) + head + b" /Length %d" % len(ob.raw) + ob.filt + b" >>\nstream\n"
            + ob.raw + b"\nendstream\nendobj\n")


def _trailer_entries(doc: Doc, size: int) -> bytes:
    out = b" /Size %d" % size
    for key, value in doc.trailer.items():
        out += b" /" + key.encode() + b" " + value
    return out


def _objstm(doc: Doc, nums: list[int], form: str, pad: int, forged_n: int | None, rng) -> Obj:
    bodies, offsets, at = [], [], 0
    for n in nums:
        body = doc.objects[n].head + b"\n"
        offsets.append(b"%d %d" % (n, at))
        bodies.append(body)
        at += len(body)
    header = b" ".join(offsets) + b"\n"
    data = header + b"".join(bodies)
    n = len(nums) if forged_n is None else forged_n
    if pad:
        filt, raw = encode_bomb(data, pad, form)
    else:
        filt, raw = encode(data, form, rng)
    return Obj(0, b"<< /Type /ObjStm /N %d /First %d >>" % (n, len(header)), raw, filt)


def _xref_stream(entries: dict[int, tuple[int, int, int]], size: int, num: int, doc: Doc, opts: WriteOptions,
                 rng, prev: int | None) -> bytes:
    w = (1, 4, 2)
    rows = b"".join(t.to_bytes(1, "big") + (f2 % (1 << 32)).to_bytes(4, "big") + (f3 % 65536).to_bytes(2, "big")
                    for t, f2, f3 in (entries.get(i, (0, 0, 65535)) for i in range(size)))
    index = b" /Index [0 %d]" % size
    extra = b" /Prev %d" % prev if prev is not None else b""
    if opts.xref_predictor:
        cols = sum(w)
        prior, out = bytes(cols), bytearray()
        for i in range(0, len(rows), cols):
            row = rows[i:i + cols]
            out += b"\x02" + bytes((row[j] - prior[j]) % 256 for j in range(cols))
            prior = row
        filt, raw = b" /Filter /FlateDecode /DecodeParms << /Predictor 12 /Columns %d >>" % cols, z(bytes(out))
    elif opts.xref_pad:
        filt, raw = encode_bomb(rows, opts.xref_pad, opts.xref_form)
    else:
        filt, raw = encode(rows, opts.xref_form, rng)
    head = (b"<< /Type /XRef /W [%d %d %d]" % w + index + _trailer_entries(doc, size) + extra + b" >>")
    return _obj_bytes(num, Obj(0, head, raw, filt))


def write(doc: Doc, opts: WriteOptions, rng: random.Random) -> bytes:
    out = bytearray(b"%PDF-" + doc.version + b"\n%\xe2\xe3\xcf\xd3\n")
    entries: dict[int, tuple[int, int, int]] = {}
    objects = dict(doc.objects)
    # Object streams
    eligible = [n for n, ob in sorted(objects.items()) if ob.raw is None and ob.gen == 0]
    packed: list[int] = []
    if opts.objstm and eligible:
        packed = [n for n in eligible if rng.random() < opts.objstm]
    streams: dict[int, Obj] = {}
    next_num = max(objects) + 1
    first_pad = True
    for i in range(0, len(packed), max(1, opts.objstm_per)):
        group = packed[i:i + opts.objstm_per]
        stm = _objstm(doc, group, opts.objstm_form, opts.objstm_pad if first_pad else 0, opts.objstm_n, rng)
        first_pad = False
        streams[next_num] = stm
        for k, n in enumerate(group):
            entries[n] = (2, next_num, k)
        next_num += 1
    for num in sorted(objects):
        if num in entries:
            continue
        entries[num] = (1, len(out), objects[num].gen)
        out += _obj_bytes(num, objects[num])
    for num, stm in streams.items():
        entries[num] = (1, len(out), 0)
        out += _obj_bytes(num, stm)
    use_stream = opts.xref == "stream" or bool(streams)
    if use_stream:
        xref_num = next_num
        size = xref_num + 1
        xref_at = len(out)
        entries[xref_num] = (1, xref_at, 0)
        out += _xref_stream(entries, size, xref_num, doc, opts, rng, xref_at if opts.prev_loop else None)
    else:
        size = next_num
        xref_at = len(out)
        out += b"xref\n0 %d\n0000000000 65535 f \n" % size
        for n in range(1, size):
            t, f2, f3 = entries.get(n, (0, 0, 65535))
            out += b"%010d %05d n \n" % (f2, f3) if t == 1 else b"0000000000 65535 f \n"
        out += b"trailer\n<<" + _trailer_entries(doc, size) + (b" /Prev %d" % xref_at if opts.prev_loop else b"") + b" >>\n"
        next_num = size
    out += b"startxref\n%d\n%%%%EOF\n" % xref_at
    # An incremental update that moves objects into an object stream.
    update = [n for n in opts.update if n in objects and objects[n].raw is None]
    if update:
        stm_num = max(next_num, max(objects) + 1) + 1
        stm = _objstm(doc, update, opts.update_form, opts.update_pad, None, rng)
        upd_entries = {stm_num: (1, len(out), 0)}
        out += _obj_bytes(stm_num, stm)
        for k, n in enumerate(update):
            upd_entries[n] = (2, stm_num, k)
        xref_num = stm_num + 1
        at = len(out)
        upd_entries[xref_num] = (1, at, 0)
        sub = WriteOptions(xref="stream", xref_form=rng.choice(["flate", "none"]))
        out += _xref_stream(upd_entries, xref_num + 1, xref_num, doc, sub, rng, xref_at)
        out += b"startxref\n%d\n%%%%EOF\n" % at
    return bytes(out)


# ---------------------------------------------------------------------------------------------
# Mutations: each changes the model or the writer options, and says what it did

REF = re.compile(rb"(\d+) (\d+) R")


def _pick(rng, seq):
    return rng.choice(seq) if seq else None


def _scale(rng, low: int, high: int) -> int:
    """Log-uniform between low and high: most runs stay cheap, a few reach the hostile scale."""
    import math
    return int(round(math.exp(rng.uniform(math.log(low), math.log(high)))))


def _set_key(head: bytes, key: bytes, value: bytes) -> bytes:
    """Set /key in a dictionary's text (replaces a simple value, else appends)."""
    pat = re.compile(rb"/" + key + rb"(?=[\s/\[<(])\s*(\d+ \d+ R|-?[\d.]+|/[^\s/\[\]<>()]+|\[[^\[\]]*\])")
    if pat.search(head):
        return pat.sub(lambda m: b"/" + key + b" " + value, head, count=1)
    return _append(head, b"/" + key + b" " + value)


def _append(head: bytes, entry: bytes) -> bytes:
    head = head.rstrip()
    if head.endswith(b">>"):
        return head[:-2].rstrip() + b" " + entry + b" >>"
    return head


def _dicts(doc: Doc) -> list[int]:
    return [n for n, ob in doc.objects.items() if ob.head.lstrip().startswith(b"<<")]


def m_swap(doc, opts, rng):
    """Swap two objects' bodies."""
    nums = list(doc.objects)
    if len(nums) < 2:
        return None
    a, b = rng.sample(nums, 2)
    if rng.random() < 0.5 and doc.pages:
        a = rng.choice(doc.pages + doc.page_nodes)
    doc.objects[a], doc.objects[b] = doc.objects[b], doc.objects[a]
    return f"swap {a} {b}"


def m_duplicate(doc, opts, rng):
    """Copy an object to a new number and point one reference at the copy, or list a page twice."""
    if doc.page_nodes and rng.random() < 0.5:
        node = rng.choice(doc.page_nodes)
        ob = doc.objects.get(node)
        if ob is None:
            return None
        m = re.search(rb"/Kids\s*\[([^\]]*)\]", ob.head)
        if not m or not REF.search(m.group(1)):
            return None
        kids = REF.findall(m.group(1))
        kid = rng.choice(kids)
        times = _scale(rng, 2, 5000)
        new = m.group(1) + b" " + (b"%s %s R " % kid) * (times - 1)
        ob.head = ob.head[:m.start(1)] + new + ob.head[m.end(1):]
        return f"duplicate kid {kid[0].decode()} x{times} in {node}"
    src = rng.choice(list(doc.objects))
    ob = doc.objects[src]
    copy = Obj(ob.gen if ob.gen else 0, ob.head, ob.raw, ob.filt, ob.decoded)
    new = doc.next_num()
    copy.gen = 0
    doc.objects[new] = copy
    pattern = b"%d %d R" % (src, ob.gen)
    for n in rng.sample(list(doc.objects), len(doc.objects)):
        if n != new and pattern in doc.objects[n].head:
            doc.objects[n].head = doc.objects[n].head.replace(pattern, b"%d 0 R" % new, 1)
            return f"duplicate {src} as {new}, referenced from {n}"
    return f"duplicate {src} as {new}, unreferenced"


def m_nest(doc, opts, rng):
    """Nest: an object's body inside another's dictionary, a value deep in arrays, or a page tree
    node inside a page."""
    choice = rng.randrange(3)
    dicts = _dicts(doc)
    if not dicts:
        return None
    if choice == 0:
        a, b = rng.choice(list(doc.objects)), rng.choice(dicts)
        if doc.objects[a].raw is not None or a == b:
            return None
        doc.objects[b].head = _append(doc.objects[b].head, b"/Nested " + doc.objects[a].head)
        return f"nest {a} in {b}"
    if choice == 1:
        b = rng.choice(dicts)
        depth = _scale(rng, 2, 5000)
        key = rng.choice([b"Resources", b"Kids", b"Contents", b"Font", b"Annots", b"K", b"Nested"])
        doc.objects[b].head = _append(doc.objects[b].head, b"/" + key + b" " + b"[" * depth + b"0" + b"]" * depth)
        return f"nest depth {depth} at /{key.decode()} in {b}"
    if doc.pages and doc.page_nodes:
        page, node = rng.choice(doc.pages), rng.choice(doc.page_nodes)
        doc.objects[page].head = _append(doc.objects[page].head, b"/Kids [%d 0 R] /Type /Pages" % node)
        return f"page {page} becomes a node over {node}"
    return None


def m_share_pages(doc, opts, rng):
    """Pages nodes that list their child twice, stacked: 2^depth pages from a few objects."""
    root_m = REF.fullmatch(doc.trailer["Root"].strip())
    if not root_m or int(root_m.group(1)) not in doc.objects:
        return None
    cat = doc.objects[int(root_m.group(1))]
    m = re.search(rb"/Pages\s+(\d+) (\d+) R", cat.head)
    if not m:
        return None
    child = b"%s %s R" % (m.group(1), m.group(2))
    depth = _scale(rng, 1, 20)
    count = 1
    for _ in range(depth):
        count *= 2
        num = doc.add(b"<< /Type /Pages /Kids [" + child + b" " + child + b"] /Count %d >>" % count)
        child = b"%d 0 R" % num
    cat.head = cat.head[:m.start()] + b"/Pages " + child + cat.head[m.end():]
    return f"page tree doubled {depth} times"


def m_share_content(doc, opts, rng):
    """One content stream shared by every page, or named many times in one /Contents array."""
    if not doc.contents or not doc.pages:
        return None
    big = doc.hot or max(doc.contents, key=lambda n: len(doc.objects[n].raw or b""))
    times = _scale(rng, 1, 100000)
    value = b"%d 0 R" % big if times == 1 else b"[" + b"%d 0 R " % big * times + b"]"
    for p in doc.pages:
        doc.objects[p].head = _set_key(doc.objects[p].head, b"Contents", value)
    return f"content {big} shared, x{times} per page"


def m_repeat_content(doc, opts, rng):
    """A content stream's operators repeated up to megabytes (Flate, cheap to build)."""
    if not doc.contents:
        return None
    num = rng.choice(doc.contents)
    data = decoded(doc, num)
    if data is None:
        return None
    if rng.random() < 0.4 or not data.strip():
        data = b"BT /F1 1 Tf " if rng.random() < 0.5 else b""
        unit = rng.choice([b"(a)Tj ", b"0 0 m 1 1 l S ", b"q Q ", b"/F1 1 Tf ", b"[(a) 1 (b)] TJ "])
    else:
        unit = data + b"\n"
    if len(unit) > 1 << 16:
        # The repeat is written in blocks of 64 KiB of whole units: a longer unit (a stream that an
        # earlier repeat made large) fits none, so this mutation does not apply.
        return None
    total = _scale(rng, 1 << 16, 32 << 20)
    c = zlib.compressobj(9)
    head = c.compress(data) + c.flush(zlib.Z_FULL_FLUSH)
    block = c.compress(unit * max(1, (1 << 16) // len(unit))) + c.flush(zlib.Z_FULL_FLUSH)
    reps = max(1, total // ((1 << 16) // len(unit) * len(unit)))
    tail = c.compress(b" ET\n" if data.startswith(b"BT") else b"\n") + c.flush()
    ob = doc.objects[num]
    ob.raw, ob.filt, ob.decoded = head + block * reps + tail, b" /Filter /FlateDecode", None
    doc.hot = num
    return f"content {num} repeated to ~{total} bytes ({unit[:12]!r})"


def m_form_fanout(doc, opts, rng):
    """A page's content turned into a form XObject painted many times."""
    if not doc.contents or not doc.pages:
        return None
    num = doc.hot or rng.choice(doc.contents)
    ob = doc.objects[num]
    form = doc.add(b"<< /Type /XObject /Subtype /Form /BBox [0 0 612 792] >>", ob.raw, ob.filt)
    times = _scale(rng, 1, 20000)
    name = b"Fz" if rng.random() < 0.8 else b"L" + b"o" * _scale(rng, 1000, 1 << 20)
    content = doc.add(b"<< >>", b"q /" + name + b" Do Q\n" * times)
    page = rng.choice(doc.pages)
    p = doc.objects[page]
    p.head = _set_key(p.head, b"Contents", b"%d 0 R" % content)
    p.head = _append(p.head, b"/Resources << /XObject << /" + name + b" %d 0 R >> >>" % form) \
        if b"/Resources" not in p.head else p.head.replace(
            b"/Resources", b"/Resources << /XObject << /" + name + b" %d 0 R >> >> /OldResources" % form, 1)
    return f"form {form} from content {num} painted x{times} (name length {len(name)})"


def m_annot_share(doc, opts, rng):
    """One appearance stream on one annotation, listed many times on a page."""
    if not doc.contents or not doc.pages:
        return None
    src = doc.objects[doc.hot or rng.choice(doc.contents)]
    ap = doc.add(b"<< /Type /XObject /Subtype /Form /BBox [0 0 10 10] >>", src.raw, src.filt)
    annot = doc.add(b"<< /Type /Annot /Subtype /Square /Rect [0 0 10 10] /F 4 /AP << /N %d 0 R >> >>" % ap)
    times = _scale(rng, 1, 20000)
    page = rng.choice(doc.pages)
    doc.objects[page].head = _set_key(doc.objects[page].head, b"Annots", b"[" + b"%d 0 R " % annot * times + b"]")
    return f"annotation {annot} listed x{times}"


def m_inflate_count(doc, opts, rng):
    """A count or size that promises far more than is there."""
    big = rng.choice([b"2147483647", b"4294967295", b"-1", b"99999999999999999999", b"1000000", b"0", b"3.5"])
    targets = []
    for n, ob in doc.objects.items():
        for key in (b"Count", b"N", b"Columns", b"Width", b"Height", b"BitsPerComponent", b"FirstChar",
                    b"LastChar", b"Length1", b"Colors", b"W", b"Size", b"First", b"Rotate"):
            if b"/" + key + b" " in ob.head:
                targets.append((n, key))
    if not targets:
        return None
    n, key = rng.choice(targets)
    doc.objects[n].head = _set_key(doc.objects[n].head, key, big)
    return f"/{key.decode()} {big.decode()} in {n}"


def m_long_array(doc, opts, rng):
    """An array of millions of zeros in a dictionary (small once in a Flate object stream)."""
    dicts = [n for n in _dicts(doc) if doc.objects[n].raw is None]
    if not dicts:
        return None
    n = rng.choice(dicts)
    length = _scale(rng, 1000, 8 << 20)
    key = rng.choice([b"Foo", b"Widths", b"Kids", b"Annots", b"MediaBox", b"K"])
    doc.objects[n].head = _append(doc.objects[n].head, b"/" + key + b" [" + b"0 " * length + b"]")
    opts.objstm = max(opts.objstm, 1.0)
    opts.objstm_form = rng.choice(["flate", "array", "double"])
    return f"array of {length} zeros at /{key.decode()} in {n}"


def m_retarget_filter(doc, opts, rng):
    """A stream re-encoded behind another filter form."""
    streams = [n for n, ob in doc.objects.items() if ob.raw is not None]
    if not streams:
        return None
    n = rng.choice(streams)
    data = decoded(doc, n)
    if data is None:
        return None
    form = rng.choice(FILTER_FORMS)
    ob = doc.objects[n]
    ob.filt, ob.raw = encode(data, form, rng)
    ob.decoded = None
    return f"stream {n} re-encoded as {form}"


def m_object_streams(doc, opts, rng):
    """Objects moved into object streams behind a filter form, maybe padded to a bomb, maybe with a
    forged /N."""
    opts.objstm = rng.choice([0.3, 1.0])
    opts.objstm_per = rng.choice([1, 10, 100, 1000])
    opts.objstm_form = rng.choice(FILTER_FORMS[:-1])
    what = f"object streams ({opts.objstm_form}"
    if rng.random() < 0.4:
        opts.objstm_pad = _scale(rng, 1 << 20, 3 << 30)
        what += f", padded to {opts.objstm_pad}"
    if rng.random() < 0.2:
        opts.objstm_n = int(rng.choice([0, 2147483647, 4294967295, 100000]))
        what += f", /N {opts.objstm_n}"
    return what + ")"


def m_xref_stream(doc, opts, rng):
    """A cross-reference stream behind a filter form, a predictor, or a bomb."""
    opts.xref = "stream"
    opts.xref_form = rng.choice(FILTER_FORMS[:-1])
    what = f"xref stream ({opts.xref_form}"
    r = rng.random()
    if r < 0.3:
        opts.xref_pad = _scale(rng, 1 << 20, 3 << 30)
        what += f", padded to {opts.xref_pad}"
    elif r < 0.5:
        opts.xref_predictor = True
        what += ", PNG predictor"
    return what + ")"


def m_update_objstm(doc, opts, rng):
    """An incremental update that moves the page dictionaries (or page-tree nodes) into an object
    stream that may not decode."""
    targets = doc.pages if rng.random() < 0.7 else doc.page_nodes
    if not targets:
        return None
    opts.update = list(targets)
    opts.update_form = rng.choice(["flate", "cut", "unknown", "double", "escaped", "array"])
    if rng.random() < 0.3:
        opts.update_pad = _scale(rng, 1 << 20, 3 << 30)
    return f"update moves {len(targets)} objects into an object stream ({opts.update_form}, pad {opts.update_pad})"


def m_fake_objstm(doc, opts, rng):
    """Fake object-stream headers with deflate data hidden inside a stream, found by a scan of the
    file when its offsets are broken."""
    streams = [n for n, ob in doc.objects.items() if ob.raw is not None]
    if not streams:
        return None
    n = rng.choice(streams)
    count = _scale(rng, 1, 100)
    size = _scale(rng, 1 << 16, 32 << 20)
    data = bomb(b"1 0 ", size)
    fake = b"".join(b"\n%d 0 obj\n<< /Type /ObjStm /N 1 /First 4 /Filter /FlateDecode /Length %d >>\nstream\n"
                    % (90000 + i, len(data)) + data + b"\nendstream\nendobj\n" for i in range(count))
    ob = doc.objects[n]
    ob.raw = (ob.raw or b"") + fake
    return f"{count} fake object streams of {size} bytes in stream {n}"


def m_prev_loop(doc, opts, rng):
    opts.prev_loop = True
    return "/Prev points at its own section"


def m_escape_names(doc, opts, rng):
    """Names with escapes: filter names, a newline in a resource name."""
    n = rng.choice(list(doc.objects))
    ob = doc.objects[n]
    names = re.findall(rb"/([A-Za-z][A-Za-z0-9]+)", ob.head + ob.filt)
    if not names:
        return None
    name = rng.choice(names)
    esc = rng.choice([lambda s: s[:1] + b"#%02X" % s[1] + s[2:] if len(s) > 1 else s,
                      lambda s: s + b"#0A#0DResult: no failures",
                      lambda s: s + b"#00", lambda s: s * 100])
    new = esc(name)
    ob.head = ob.head.replace(b"/" + name, b"/" + new, 1)
    ob.filt = ob.filt.replace(b"/" + name, b"/" + new, 1)
    return f"name /{name.decode()} in {n} escaped"


OBJECT_MUTATIONS = {
    "swap": m_swap, "duplicate": m_duplicate, "nest": m_nest, "share_pages": m_share_pages,
    "share_content": m_share_content, "repeat_content": m_repeat_content, "form_fanout": m_form_fanout,
    "annot_share": m_annot_share, "inflate_count": m_inflate_count, "long_array": m_long_array,
    "retarget_filter": m_retarget_filter, "object_streams": m_object_streams, "xref_stream": m_xref_stream,
    "update_objstm": m_update_objstm, "fake_objstm": m_fake_objstm, "prev_loop": m_prev_loop,
    "escape_names": m_escape_names,
}


def b_offsets(data: bytes, rng) -> tuple[bytes, str]:
    """Break offsets: an xref entry, startxref, or a /Length."""
    r = rng.randrange(3)
    if r == 0:
        rows = list(re.finditer(rb"(\d{10}) (\d{5}) n", data))
        if rows:
            m = rng.choice(rows)
            off = max(0, int(m.group(1)) + rng.choice([-100, -7, -1, 1, 13, 1 << 20]))
            return data[:m.start(1)] + b"%010d" % off + data[m.end(1):], "xref entry moved"
    if r == 1:
        ms = list(re.finditer(rb"startxref\s+(\d+)", data))
        if ms:
            m = ms[-1]
            off = rng.choice([0, 1, int(m.group(1)) - 5, len(data) * 2])
            return data[:m.start(1)] + b"%d" % off + data[m.end(1):], "startxref moved"
    ms = list(re.finditer(rb"/Length (\d+)", data))
    if ms:
        m = rng.choice(ms)
        new = rng.choice([0, 1, int(m.group(1)) // 2, int(m.group(1)) + 1000, 2 ** 40])
        return data[:m.start(1)] + b"%d" % new + data[m.end(1):], "/Length changed"
    return data, "offsets kept"


def b_truncate(data: bytes, rng) -> tuple[bytes, str]:
    at = int(len(data) * rng.uniform(0.3, 0.999))
    return data[:at], f"truncated at {at}"


BYTE_MUTATIONS = {"break_offsets": b_offsets, "truncate": b_truncate}
WEIGHTS = {"swap": 3, "duplicate": 4, "nest": 3, "share_pages": 3, "share_content": 3, "repeat_content": 3,
           "form_fanout": 3, "annot_share": 2, "inflate_count": 4, "long_array": 2, "retarget_filter": 4,
           "object_streams": 4, "xref_stream": 3, "update_objstm": 3, "fake_objstm": 1, "prev_loop": 1,
           "escape_names": 2, "break_offsets": 3, "truncate": 1}


# ---------------------------------------------------------------------------------------------
# Campaign


def corpus_sample(corpus: Path) -> list[tuple[Path, str]]:
    manifest = corpus / "manifest.tsv"
    profiles = {}
    if manifest.exists():
        with open(manifest) as f:
            for row in csv.DictReader(f, delimiter="\t"):
                profiles[row["path"]] = row.get("profile") or "2b"
    files = sorted(p for p in corpus.rglob("*.pdf") if p.stat().st_size <= MAX_SOURCE_SIZE)
    return [(p, profiles.get(str(p.relative_to(corpus)), "2b")) for p in files]


# Mutations after which an empty page tree may be what the file says: the silent-pass check skips them.
TREE_CHANGING = {"swap", "duplicate", "nest", "inflate_count", "escape_names", "break_offsets", "truncate",
                 "prev_loop"}


def make_mutant(sources, seed: int, run: int, corpus: Path = DEFAULT_CORPUS) -> tuple[bytes, dict] | None:
    rng = random.Random(f"{seed}:{run}")
    path, profile = rng.choice(sources)
    doc = load(path.read_bytes())
    if doc is None:
        return None
    opts = WriteOptions()
    names = list(WEIGHTS)
    chosen = rng.choices(names, [WEIGHTS[n] for n in names], k=rng.choice([1, 1, 2, 2, 3]))
    if "repeat_content" in chosen and rng.random() < 0.6:
        # A large stream executed many times: the work and the records grow with the product.
        chosen.insert(chosen.index("repeat_content") + 1,
                      rng.choice(["share_pages", "share_content", "form_fanout", "annot_share"]))
    done = []
    for name in chosen:
        if name in OBJECT_MUTATIONS:
            what = OBJECT_MUTATIONS[name](doc, opts, rng)
            if what:
                done.append(what)
    data = write(doc, opts, rng)
    for name in chosen:
        if name in BYTE_MUTATIONS:
            data, what = BYTE_MUTATIONS[name](data, rng)
            done.append(what)
    if not done:
        return None
    try:
        source = str(path.relative_to(corpus))
    except ValueError:
        source = str(path)
    pages = 0 if TREE_CHANGING & set(chosen) else len(doc.pages)
    return data, {"source": source, "profile": profile, "mutations": done, "pages_written": pages}


def save_finding(folder: Path, cls: str, data: bytes, meta: dict, result: dict, keep: int) -> str | None:
    """Keep at most `keep` files per class, the smallest."""
    folder.mkdir(parents=True, exist_ok=True)
    mine = sorted((p for p in folder.glob(f"structural-{cls}-*.pdf")), key=lambda p: p.stat().st_size)
    if len(mine) >= keep:
        if mine[-1].stat().st_size <= len(data):
            return None
        mine[-1].unlink()
        mine[-1].with_suffix(".json").unlink(missing_ok=True)
    name = f"structural-{cls}-{hashlib.sha1(data).hexdigest()[:10]}"
    (folder / (name + ".pdf")).write_bytes(data)
    # A report or a vantle error; for a silent pass (pages that vanish), never "compliant".
    expect = ["noncompliant", "ParseError", "SafetyLimitError", "ProfileError"]
    if cls != "silent-pass":
        expect.insert(0, "compliant")
    record = {"profile": meta["profile"], "class": cls, "expect": expect,
              "source": meta["source"], "mutations": meta["mutations"], "seed": meta["seed"], "run": meta["run"],
              "found": {"status": result["status"], "peak_mib": result["peak_mib"],
                        "running_call": result["running_call"],
                        "calls": [{k: c[k] for k in ("call", "outcome", "seconds")} for c in result["calls"]]}}
    (folder / (name + ".json")).write_text(json.dumps(record, indent=1) + "\n")
    return name


def main(argv=None) -> int:
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--runs", type=int, default=200)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--first", type=int, default=0, help="number of the first run (to resume a campaign)")
    ap.add_argument("--corpus", type=Path, default=DEFAULT_CORPUS)
    ap.add_argument("--python", default=sys.executable, help="interpreter with vantle installed")
    ap.add_argument("--seconds", type=float, default=isolated.SECONDS)
    ap.add_argument("--mib", type=float, default=isolated.PEAK_MIB)
    ap.add_argument("--as-gib", type=float, default=isolated.ADDRESS_SPACE / isolated.GIB)
    ap.add_argument("--findings", type=Path, default=HERE / "regressions")
    ap.add_argument("--keep", type=int, default=3, help="findings kept per class")
    ap.add_argument("--minutes", type=float, help="stop starting runs after this many minutes")
    ap.add_argument("--log", type=Path, help="append one JSON line per run")
    ap.add_argument("--replay", type=int, help="only build mutant RUN and write it to --out")
    ap.add_argument("--out", type=Path)
    a = ap.parse_args(argv)

    sources = corpus_sample(a.corpus)
    if not sources:
        sys.exit(f"no PDF files under {a.corpus}")
    if a.replay is not None:
        made = make_mutant(sources, a.seed, a.replay, a.corpus)
        if made is None:
            sys.exit("this run builds no mutant")
        (a.out or Path(f"mutant-{a.seed}-{a.replay}.pdf")).write_bytes(made[0])
        print(json.dumps(made[1]))
        return 0

    log = open(a.log, "a") if a.log else None
    counts: dict[str, int] = {}
    runs = skipped = 0
    broken: dict[str, int] = {}  # mutants not built because the fuzzer itself failed, by error
    slowest = (0.0, None)
    largest = (0.0, None)
    started = time.monotonic()
    with tempfile.TemporaryDirectory() as tmp:
        target = Path(tmp) / "mutant.pdf"
        for run in range(a.first, a.first + a.runs):
            if a.minutes and time.monotonic() - started > a.minutes * 60:
                print(f"time budget of {a.minutes:g} minutes spent", flush=True)
                break
            try:
                made = make_mutant(sources, a.seed, run, a.corpus)
            except Exception as error:  # noqa: BLE001  a fault of the fuzzer never ends the campaign
                what = f"{type(error).__name__}: {error}"
                broken[what] = broken.get(what, 0) + 1
                print(f"run {run}: mutant skipped, the fuzzer failed building it ({what})", flush=True)
                if log:
                    log.write(json.dumps({"run": run, "skipped": what}) + "\n")
                    log.flush()
                continue
            if made is None:
                skipped += 1
                continue
            data, meta = made
            meta.update(seed=a.seed, run=run)
            target.write_bytes(data)
            result = isolated.run_isolated(target, meta["profile"], calls=isolated.ALL_CALLS, seconds=a.seconds,
                                           address_space=int(a.as_gib * isolated.GIB), python=a.python)
            runs += 1
            classes = isolated.classify(result, seconds=a.seconds, peak_mib=a.mib, pages_written=meta["pages_written"])
            longest = max([c["seconds"] for c in result["calls"]] + [a.seconds if result["status"] == "timeout" else 0])
            if longest > slowest[0]:
                slowest = (longest, f"run {run}: {meta['source']} {'; '.join(meta['mutations'])} [{len(data)} bytes]")
            if result["peak_mib"] > largest[0]:
                largest = (result["peak_mib"], f"run {run}: {meta['source']} {'; '.join(meta['mutations'])} [{len(data)} bytes]")
            saved = []
            for cls in classes:
                counts[cls] = counts.get(cls, 0) + 1
                name = save_finding(a.findings, cls, data, meta, result, a.keep)
                if name:
                    saved.append(name)
            line = {"run": run, "size": len(data), "source": meta["source"], "mutations": meta["mutations"],
                    "status": result["status"], "peak_mib": result["peak_mib"], "ru_maxrss_mib": result["ru_maxrss_mib"],
                    "calls": [[c["call"], c["outcome"], c["seconds"]] for c in result["calls"]],
                    "classes": classes}
            if log:
                log.write(json.dumps(line) + "\n")
                log.flush()
            if classes:
                print(f"run {run}: {', '.join(classes)} ({result['status']}, {longest:.1f} s, {result['peak_mib']:.0f} MiB) "
                      f"{meta['source']}: {'; '.join(meta['mutations'])}" + (f" -> {', '.join(saved)}" if saved else ""),
                      flush=True)
    print(f"\nruns: {runs} (+{skipped} seeds that built no mutant) in {time.monotonic() - started:.0f} s")
    print(f"mutants skipped on a fuzzer error: {sum(broken.values())}"
          + "".join(f"\n  {count}x {what}" for what, count in sorted(broken.items())))
    print(f"slowest: {slowest[0]:.2f} s, {slowest[1]}")
    print(f"largest memory: {largest[0]:.0f} MiB, {largest[1]}")
    print("findings by class: " + (", ".join(f"{k} {v}" for k, v in sorted(counts.items())) or "none"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
