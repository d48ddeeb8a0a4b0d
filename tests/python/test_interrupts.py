"""Runs that must end cleanly whatever happens around them: an allocation that fails, a stack that
cannot be had, a signal that arrives while the native code works.

Each case runs in a child process: under an address-space limit, or with its own signal handlers,
so neither can disturb the test runner. The child prints one JSON line with what the call ended in.
"""
from __future__ import annotations

import json
import os
import subprocess
import sys
from pathlib import Path

import pytest

HERE = Path(__file__).resolve().parent
HOSTILE = HERE.parent.parent.parent / "shared" / "hostile"

from test_hostile import FORM, XMP_1B, pdf_file, stream  # noqa: E402

MIB = 1 << 20
GIB = 1 << 30
CHILD_TIMEOUT = 120  # a guard against hangs, not a speed requirement

# The child: optional address-space limit, then one call; prints {"outcome": ..., "detail": ...}.
CHILD = r"""
import json, resource, signal, sys, threading, os, time
spec = json.loads(sys.argv[1])
if spec.get("address_space"):
    resource.setrlimit(resource.RLIMIT_AS, (spec["address_space"], spec["address_space"]))
import vantle
limits = spec.get("limits")
if limits == "unlimited":
    limits = vantle.SafetyLimits.unlimited()
elif limits is not None:
    limits = vantle.SafetyLimits(**limits)
if spec.get("alarm"):
    def on_alarm(*_):
        raise TimeoutError("alarm")
    signal.signal(signal.SIGALRM, on_alarm)
    signal.setitimer(signal.ITIMER_REAL, spec["alarm"])
if spec.get("sigint"):
    threading.Timer(spec["sigint"], lambda: os.kill(os.getpid(), signal.SIGINT)).start()
if spec["call"] == "hold":
    # The native module's test hold: a run that does no work for as long as it is told.
    call = lambda seconds, **_: vantle._vantle._hold_for_tests(seconds)
    argument = spec["seconds"]
else:
    call = getattr(vantle, spec["call"])
    argument = open(spec["path"], "rb").read() if spec["call"].endswith("_bytes") else spec["path"]
try:
    value = call(argument, profile=spec.get("profile"), limits=limits)
    result = {"outcome": "report", "detail": value if isinstance(value, bool) else value.is_compliant}
except BaseException as e:  # noqa: BLE001  KeyboardInterrupt included
    result = {"outcome": type(e).__name__, "detail": str(e)}
print(json.dumps(result))
"""


def run_child(**spec) -> dict:
    proc = subprocess.run([sys.executable, "-c", CHILD, json.dumps(spec)], capture_output=True, text=True,
                          timeout=CHILD_TIMEOUT)
    assert proc.returncode == 0, f"child died with status {proc.returncode}:\n{proc.stderr[-3000:]}"
    return json.loads(proc.stdout.strip().splitlines()[-1])


# ---------------------------------------------------------------------------------------------
# C++ exceptions become Python exceptions


def test_sparse_file_over_the_address_space_is_a_memory_error(tmp_path, pdfa1b_pdf):
    # 5 GiB announced, the limit raised past it, 1 GiB of address space: reading stops with a
    # MemoryError when the bytes no longer fit, instead of the process aborting.
    path = tmp_path / "sparse.pdf"
    path.write_bytes(pdfa1b_pdf)
    os.truncate(path, 5 * GIB)
    for call in ("validate_pdf", "is_pdf_compliant"):
        result = run_child(call=call, path=str(path), profile="1b", limits={"max_input_size": 6 * GIB},
                           address_space=GIB)
        assert result["outcome"] == "MemoryError", result


def test_sparse_file_under_the_default_limit_is_refused_unread(tmp_path, pdfa1b_pdf):
    path = tmp_path / "sparse.pdf"
    path.write_bytes(pdfa1b_pdf)
    os.truncate(path, 5 * GIB)
    result = run_child(call="validate_pdf", path=str(path), profile="1b", address_space=GIB)
    assert result == {"outcome": "SafetyLimitError",
                      "detail": f"input is {5 * GIB} bytes, exceeding the 268435456-byte limit"}


@pytest.mark.skipif(not (HOSTILE / "r04_tj_16pages.pdf").exists(), reason="shared hostile files not present")
def test_allocation_failure_on_the_larger_stack_thread(tmp_path):
    # A raised depth limit moves the run to a thread of its own; what that thread throws reaches
    # Python as an exception too. (A run that fits in memory ends with a report.)
    result = run_child(call="validate_pdf", path=str(HOSTILE / "r04_tj_16pages.pdf"), profile="2b",
                       limits={"max_reference_depth": 20000}, address_space=GIB)
    assert result["outcome"] in {"MemoryError", "report", "SafetyLimitError"}, result


# ---------------------------------------------------------------------------------------------
# The larger stack cannot be had


def nested_forms(depth: int) -> bytes:
    """A page drawing a chain of `depth` forms, each drawing the next."""
    extra = {}
    for level in range(depth):
        num = 10 + level
        last = level + 1 == depth
        resources = b"" if last else b" /Resources << /XObject << /Fm %d 0 R >> >>" % (num + 1)
        extra[num] = stream(b"0 0 1 1 re f" if last else b"/Fm Do", FORM + resources)
    objects = {
        1: b"<< /Type /Catalog /Pages 2 0 R /Metadata 5 0 R >>",
        2: b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        3: b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 9 9] /Contents 4 0 R "
           b"/Resources << /XObject << /Fm 10 0 R >> >> >>",
        4: stream(b"/Fm Do"),
        5: stream(XMP_1B, b"/Type /Metadata /Subtype /XML"),
        **extra,
    }
    return pdf_file(objects)


@pytest.mark.parametrize("call", ["validate_pdf", "is_pdf_compliant", "validate_pdf_bytes", "is_pdf_compliant_bytes"])
def test_depth_beyond_any_stack_to_be_had_is_a_safety_limit(tmp_path, call):
    # Every limit lifted asks for a 1 GiB stack, which 768 MiB of address space cannot hold: the run
    # ends with a limit error naming the depth, not in a stack overflow.
    path = tmp_path / "forms.pdf"
    path.write_bytes(nested_forms(1000))
    result = run_child(call=call, path=str(path), profile="1b", limits="unlimited", address_space=768 * MIB)
    assert result == {"outcome": "SafetyLimitError",
                      "detail": "the configured depth of 18446744073709551615 needs a larger stack than could be "
                                "reserved"}
    # With the stack to be had, the same run ends with an answer.
    assert run_child(call=call, path=str(path), profile="1b", limits="unlimited")["outcome"] == "report"


# ---------------------------------------------------------------------------------------------
# Signals while a run works


@pytest.mark.parametrize(("signal_kind", "exception"), [("alarm", "TimeoutError"), ("sigint", "KeyboardInterrupt")])
def test_a_signal_ends_a_long_run_with_the_handlers_exception(signal_kind, exception):
    # A run that would last ten minutes, on any machine and whatever the limits: the child's guard
    # timeout ends the test unless the signal's handler cancels it.
    result = run_child(call="hold", seconds=600, **{signal_kind: 0.5})
    assert result["outcome"] == exception, result
    # Left alone, the same run ends with its answer.
    assert run_child(call="hold", seconds=0.2) == {"outcome": "report", "detail": True}


def test_a_signal_whose_handler_returns_lets_the_run_finish(tmp_path, pdfa1b_pdf):
    child = r"""
import signal, sys, vantle
seen = []
signal.signal(signal.SIGALRM, lambda *_: seen.append("alarm"))
signal.setitimer(signal.ITIMER_REAL, 0.01, 0.01)
results = [vantle.is_pdf_compliant(sys.argv[1], profile="1b") for _ in range(200)]
signal.setitimer(signal.ITIMER_REAL, 0)
print(all(results), bool(seen))
"""
    path = tmp_path / "ok.pdf"
    path.write_bytes(pdfa1b_pdf)
    proc = subprocess.run([sys.executable, "-c", child, str(path)], capture_output=True, text=True,
                          timeout=CHILD_TIMEOUT)
    assert proc.returncode == 0, proc.stderr
    assert proc.stdout.split() == ["True", "True"]
