"""Validations on several Python threads at once give the same results as one after another."""

from __future__ import annotations

import concurrent.futures

import vantle
from vantle import SafetyLimits


def outcome(call, *args, **kwargs):
    try:
        result = call(*args, **kwargs)
    except Exception as error:  # noqa: BLE001
        return ("error", type(error).__name__, str(error))
    if isinstance(result, bool):
        return ("verdict", result)
    return ("report", result.to_json(), str(result), repr(result))


def test_threads_give_identical_results(pdfa1b_pdf, bad_header_pdfa2b_pdf, plain_pdf, pdfua_pdf, write):
    path = write("doc.pdf", bad_header_pdfa2b_pdf)
    cases = [
        (vantle.validate_pdf_bytes, (pdfa1b_pdf,), {}),
        (vantle.validate_pdf_bytes, (bad_header_pdfa2b_pdf,), {}),
        (vantle.validate_pdf_bytes, (plain_pdf,), {"profile": "2u"}),
        (vantle.validate_pdf_bytes, (pdfua_pdf,), {}),
        (vantle.validate_pdf_bytes, (plain_pdf,), {}),
        (vantle.validate_pdf_bytes, (plain_pdf,), {"profile": "1b", "limits": SafetyLimits(max_input_size=10)}),
        (vantle.validate_pdf, (path,), {}),
        (vantle.is_pdf_compliant, (path,), {}),
        (vantle.is_pdf_compliant_bytes, (pdfa1b_pdf,), {}),
    ]
    expected = [outcome(call, *args, **kwargs) for call, args, kwargs in cases]
    work = cases * 12
    with concurrent.futures.ThreadPoolExecutor(max_workers=8) as pool:
        results = list(pool.map(lambda case: outcome(case[0], *case[1], **case[2]), work))
    assert results == expected * 12


GIL_PROBE = r"""
import os, sys, threading
import vantle

fifo, source = sys.argv[1], sys.argv[2]
result = []
worker = threading.Thread(target=lambda: result.append(vantle.validate_pdf(fifo, profile="1b")))
worker.start()
# The worker is blocked reading the pipe; this thread can only feed it if the lock was released.
with open(fifo, "wb") as pipe, open(source, "rb") as data:
    pipe.write(data.read())
worker.join()
print(type(result[0]).__name__, result[0].source == fifo)
"""


def test_lock_is_released_while_reading(tmp_path, pdfa1b_pdf):
    import os
    import subprocess
    import sys

    fifo = tmp_path / "pipe.pdf"
    os.mkfifo(fifo)
    source = tmp_path / "source.pdf"
    source.write_bytes(pdfa1b_pdf)
    # A validation that kept the interpreter lock while reading would deadlock here.
    result = subprocess.run(
        [sys.executable, "-c", GIL_PROBE, str(fifo), str(source)], capture_output=True, timeout=120
    )
    assert result.returncode == 0, result.stderr
    assert result.stdout.decode().split() == ["ValidationReport", "True"]
