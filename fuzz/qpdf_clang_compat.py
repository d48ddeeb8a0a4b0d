#!/usr/bin/env python3
"""Writes a clang-compatible copy of qpdf's <qpdf/JSON.hh> into OUTDIR/qpdf/JSON.hh.

qpdf 11's JSON.hh declares `virtual ~JSON_array() = default;` inside class JSON, for a nested
struct holding std::vector<JSON>. In C++20 the vector destructor is constexpr, and clang (up to
at least 16, with libstdc++ 12) instantiates it at that point, while JSON is still incomplete,
and rejects the header. GCC accepts it. The copy declares that destructor in the class and
defaults it after the class is complete, which is the same function; libqpdf is untouched.

Only the clang builds (the fuzz target) put OUTDIR first on the include path.
Usage: qpdf_clang_compat.py OUTDIR [SOURCE_HEADER]
"""
import re
import sys
from pathlib import Path

out = Path(sys.argv[1]) / "qpdf"
src = Path(sys.argv[2] if len(sys.argv) > 2 else "/usr/include/qpdf/JSON.hh")
text = src.read_text()
decl = "virtual ~JSON_array() = default;"
if decl not in text:
    sys.exit(f"qpdf_clang_compat: {src} has no '{decl}'; the copy is not needed or must be redone")
text = text.replace(decl, "virtual ~JSON_array();")
# The first top-level "};" closes class JSON.
m = re.search(r"^};\s*$", text, flags=re.M)
text = text[: m.end()] + "\ninline JSON::JSON_array::~JSON_array() = default;\n" + text[m.end():]
out.mkdir(parents=True, exist_ok=True)
(out / "JSON.hh").write_text(text)
