"""Shared fixtures: small PDF documents built in memory with pikepdf."""

from __future__ import annotations

import io
import os
import subprocess
import sys
import time
from pathlib import Path
from typing import Callable

import pikepdf
import pytest

NOT_A_PDF = b"this is plainly not a PDF document\n"

_XMP_HEAD = (
    b'<?xpacket begin="\xef\xbb\xbf" id="W5M0MpCehiHzreSzNTczkc9d"?>\n'
    b'<x:xmpmeta xmlns:x="adobe:ns:meta/">\n'
    b'<rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#">\n'
)
_XMP_TAIL = b"</rdf:RDF>\n</x:xmpmeta>\n" + b" " * 64 + b'\n<?xpacket end="w"?>'


def pdfa_xmp(*parts: str, conformance: str | None = "B") -> bytes:
    """An XMP packet declaring PDF/A identification with the given part values and conformance.

    A property may appear once per description, so each further part value gets a description of its own.
    """
    open_description = b'<rdf:Description rdf:about="" xmlns:pdfaid="http://www.aiim.org/pdfa/ns/id/">\n'
    body = open_description
    for index, part in enumerate(parts):
        if index:
            body += b"</rdf:Description>\n" + open_description
        body += b"<pdfaid:part>" + part.encode() + b"</pdfaid:part>\n"
    if conformance is not None:
        body += b"<pdfaid:conformance>" + conformance.encode() + b"</pdfaid:conformance>\n"
    body += b"</rdf:Description>\n"
    return _XMP_HEAD + body + _XMP_TAIL


def pdfua_xmp(part: str = "1") -> bytes:
    """An XMP packet declaring PDF/UA identification, with a dc:title."""
    body = (
        b'<rdf:Description rdf:about="" xmlns:pdfuaid="http://www.aiim.org/pdfua/ns/id/">\n'
        b"<pdfuaid:part>" + part.encode() + b"</pdfuaid:part>\n"
        b"</rdf:Description>\n"
        b'<rdf:Description rdf:about="" xmlns:dc="http://purl.org/dc/elements/1.1/">\n'
        b'<dc:title><rdf:Alt><rdf:li xml:lang="x-default">Test</rdf:li></rdf:Alt></dc:title>\n'
        b"</rdf:Description>\n"
    )
    return _XMP_HEAD + body + _XMP_TAIL


def build_pdf(*, xmp: bytes | None = None, version: str = "1.4", pages: int = 1) -> bytes:
    """A minimal document: blank pages with empty content, optional uncompressed XMP metadata.

    Objects are numbered catalog 1, metadata 2 (when present), then the page tree.
    """
    pdf = pikepdf.new()
    if xmp is not None:
        pdf.Root.Metadata = pdf.make_stream(xmp, Type=pikepdf.Name.Metadata, Subtype=pikepdf.Name.XML)
    for _ in range(pages):
        pdf.add_blank_page(page_size=(200, 200))
    out = io.BytesIO()
    pdf.save(
        out,
        force_version=version,
        object_stream_mode=pikepdf.ObjectStreamMode.disable,
        compress_streams=False,
        fix_metadata_version=False,
        deterministic_id=True,
    )
    return out.getvalue()


@pytest.fixture(scope="session")
def plain_pdf() -> bytes:
    """No XMP: no declared profile."""
    return build_pdf()


@pytest.fixture(scope="session")
def pdfa1b_pdf() -> bytes:
    """Declares PDF/A-1b and meets its requirements: header, binary comment, /ID, bare XMP, no content."""
    return build_pdf(xmp=pdfa_xmp("1", conformance="B"))


@pytest.fixture(scope="session")
def bad_header_pdfa2b_pdf() -> bytes:
    """Declares PDF/A-2b but has a %PDF-2.0 header, which PDF/A-2 forbids."""
    return build_pdf(xmp=pdfa_xmp("2", conformance="B"), version="2.0")


@pytest.fixture(scope="session")
def lowercase_conformance_pdf() -> bytes:
    """Declares pdfaid:part 2 with conformance "b" (lower case): no supported declaration."""
    return build_pdf(xmp=pdfa_xmp("2", conformance="b"))


@pytest.fixture(scope="session")
def pdfua_pdf() -> bytes:
    """Declares PDF/UA-1 (untagged, so it does not comply)."""
    return build_pdf(xmp=pdfua_xmp("1"), version="1.7")


@pytest.fixture(scope="session")
def three_page_pdf() -> bytes:
    return build_pdf(pages=3)


@pytest.fixture
def write(tmp_path: Path) -> Callable[[str, bytes], Path]:
    """Writes bytes to a file under tmp_path (creating folders) and returns its path."""

    def _write(name: str, data: bytes) -> Path:
        path = tmp_path / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_bytes(data)
        return path

    return _write


@pytest.fixture
def run_cli() -> Callable[..., subprocess.CompletedProcess[bytes]]:
    """Runs ``python -m vantle`` with the given arguments as a subprocess."""

    def _run(*args: str | os.PathLike[str], stdin: bytes | None = None, cwd: Path | None = None):
        return subprocess.run(
            [sys.executable, "-m", "vantle", *map(str, args)],
            input=stdin if stdin is not None else b"",
            capture_output=True,
            cwd=cwd,
            timeout=300,
        )

    return _run


# The command line, run as it is, except that a file named HELD takes as long as the test needs:
# its validation is the native module's test hold, a run that does no work and sees signals and the
# cancel flag like a validation. Each held run that starts appends a line to HELD + ".started".
# So a test can interrupt runs in progress whatever this machine's speed and the limits.
HELD = "held.pdf"
_HELD_CLI = r"""
import os, sys
from vantle import _vantle, cli

def held(call):
    def run(path, *args, **kwargs):
        if os.path.basename(os.fsdecode(path)) == "held.pdf":
            with open(os.fsdecode(path) + ".started", "a") as marker:
                marker.write("started\n")
            _vantle._hold_for_tests(600)
            raise RuntimeError("the held run was not interrupted")
        return call(path, *args, **kwargs)
    return run

for name in ("validate_pdf", "is_pdf_compliant", "_validate_claims"):
    setattr(_vantle, name, held(getattr(_vantle, name)))
sys.exit(cli.main(sys.argv[1:]))
"""


def wait_until(condition: Callable[[], bool], what: str, seconds: float = 120) -> None:
    deadline = time.monotonic() + seconds
    while not condition():
        assert time.monotonic() < deadline, f"gave up waiting: {what}"
        time.sleep(0.02)


@pytest.fixture
def start_held_cli():
    """Starts ``vantle`` with the given arguments, files named HELD held; returns the process.
    Every process started is killed at the end of the test if it is still running."""
    started: list[subprocess.Popen[bytes]] = []

    def _start(*args: str | os.PathLike[str]) -> subprocess.Popen[bytes]:
        process = subprocess.Popen([sys.executable, "-c", _HELD_CLI, *map(str, args)], stdin=subprocess.DEVNULL,
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        started.append(process)
        return process

    yield _start
    for process in started:
        if process.poll() is None:
            process.kill()
            process.communicate()


def held_runs_started(held: Path) -> int:
    marker = held.parent / (held.name + ".started")
    return marker.read_text().count("started") if marker.exists() else 0
