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
import os, threading, time
import vantle

# The native module's test hold: a run that does no work for ten minutes, released like a validation.
worker = threading.Thread(target=lambda: vantle._vantle._hold_for_tests(600), daemon=True)
worker.start()
# This thread counts meanwhile, which it can only do if the lock was released for the run.
count, deadline = 0, time.monotonic() + 60
while count < 1000 and time.monotonic() < deadline:
    count += 1
    time.sleep(0.001)
print(worker.is_alive(), count)
os._exit(0)  # the worker's run is not waited for
"""


def test_lock_is_released_while_a_run_works():
    import subprocess
    import sys

    result = subprocess.run([sys.executable, "-c", GIL_PROBE], capture_output=True, timeout=120)
    assert result.returncode == 0, result.stderr
    assert result.stdout.decode().split() == ["True", "1000"]
