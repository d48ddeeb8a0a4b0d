"""Run vantle on one file in a child process, under an address-space limit and a time bound per call,
and report each call's outcome and time and the child's peak memory.

Shared by the structural fuzzer (fuzz/structural.py) and the hostile-folder test
(tests/python/test_hostile_folder.py).

The child prints one JSON line before and after each call, so the parent knows which call is running
and kills the child once that call has used more processor time than its bound (all threads), or has
run four times the bound (at least 30 s) in wall time (a call that blocks). A call's time is its processor time, so
that a busy shared machine does not turn a slow run into a timeout; its wall time is kept beside it.
Peak memory is the child's VmHWM:
it starts afresh at exec, whereas the ru_maxrss of a child started with vfork carries the parent's
high-water mark. The parent also samples VmHWM while it waits, so a child that is killed still has a
figure; ru_maxrss from wait4 is kept beside it for reference.
"""
from __future__ import annotations

import json
import os
import selectors
import signal
import subprocess
import sys
import tempfile
import time

GIB = 1 << 30
ADDRESS_SPACE = 4 * GIB   # as batch systems and containers set it
SECONDS = 10.0            # per call
PEAK_MIB = 1024

PATH_CALLS = ("validate_pdf", "is_pdf_compliant")
ALL_CALLS = ("validate_pdf_bytes", "is_pdf_compliant_bytes", "validate_pdf", "is_pdf_compliant")
VANTLE_ERRORS = frozenset({"ParseError", "SafetyLimitError", "ProfileError", "ValidationError"})
VERDICTS = frozenset({"compliant", "noncompliant"})

WORKER = r"""
import json, resource, sys, time
limit = int(sys.argv[1])
if limit:
    resource.setrlimit(resource.RLIMIT_AS, (limit, limit))
import vantle
path, profile, limits, calls = sys.argv[2], json.loads(sys.argv[3]), json.loads(sys.argv[4]), sys.argv[5].split(",")
limits = vantle.SafetyLimits(**limits) if limits else None

def hwm_mib():
    with open("/proc/self/status") as f:
        return next(int(l.split()[1]) for l in f if l.startswith("VmHWM:")) / 1024

data = None
for call in calls:
    if call.endswith("_bytes") and data is None:
        with open(path, "rb") as f:
            data = f.read()
    print(json.dumps({"start": call}), flush=True)
    detail = None
    t, c = time.perf_counter(), time.process_time()
    try:
        value = getattr(vantle, call)(data if call.endswith("_bytes") else path, profile=profile, limits=limits)
        if isinstance(value, bool):
            outcome = "compliant" if value else "noncompliant"
        else:
            outcome = "compliant" if value.is_compliant else "noncompliant"
            detail = {"pages": value.document.page_count, "failures": len(value.failures)}
    except vantle.ValidationError as e:
        outcome, detail = type(e).__name__, str(e)[:300]
    except MemoryError as e:
        outcome, detail = "MemoryError", str(e)[:300]
    except BaseException as e:
        outcome, detail = "exception " + type(e).__name__, str(e)[:300]
    seconds, wall = time.process_time() - c, time.perf_counter() - t
    print(json.dumps({"call": call, "outcome": outcome, "seconds": round(seconds, 3), "wall": round(wall, 3),
                      "detail": detail, "hwm_mib": round(hwm_mib(), 1)}), flush=True)
"""


def _hwm_mib(pid: int) -> float:
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1]) / 1024
    except OSError:
        pass
    return 0.0


def _cpu_seconds(pid: int) -> float:
    try:
        with open(f"/proc/{pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")
    except (OSError, IndexError, ValueError):
        return 0.0


def run_isolated(path: str | os.PathLike, profile: str | None, *, calls=PATH_CALLS, limits: dict | None = None,
                 seconds: float = SECONDS, address_space: int = ADDRESS_SPACE, python: str = sys.executable,
                 startup_grace: float = 20.0) -> dict:
    """Run `calls` on the file at `path`, one after the other, in one child process.

    Returns {"calls": [{"call", "outcome", "seconds" (processor), "wall", "detail", "hwm_mib"}...],
    "peak_mib", "ru_maxrss_mib", "status" ("ok", "timeout", "signal SIGABRT", "exit 1"),
    "running_call" (the call in progress when the child was killed or died), "stderr"}. A call that
    has used `seconds` of processor time, or four times that (at least 30 s) in wall time, is
    killed (status "timeout")."""
    argv = [python, "-c", WORKER, str(address_space), os.fspath(path), json.dumps(profile),
            json.dumps(limits or {}), ",".join(calls)]
    with tempfile.TemporaryFile() as err:
        proc = subprocess.Popen(argv, stdout=subprocess.PIPE, stderr=err, stdin=subprocess.DEVNULL)
        sel = selectors.DefaultSelector()
        sel.register(proc.stdout, selectors.EVENT_READ)
        os.set_blocking(proc.stdout.fileno(), False)
        results, buf, peak, running, timed_out = [], b"", 0.0, None, False
        deadline = time.monotonic() + startup_grace
        cpu_start = 0.0
        eof = False
        while not eof:
            now = time.monotonic()
            if now > deadline or (running and _cpu_seconds(proc.pid) - cpu_start > seconds):
                timed_out = True
                break
            for _key, _ in sel.select(timeout=min(0.1, max(0.0, deadline - now))):
                chunk = proc.stdout.read()
                if not chunk:
                    eof = True
                    break
                buf += chunk
                while b"\n" in buf:
                    line, buf = buf.split(b"\n", 1)
                    try:
                        msg = json.loads(line)
                    except ValueError:
                        continue
                    if "start" in msg:
                        running = msg["start"]
                        cpu_start = _cpu_seconds(proc.pid)
                        deadline = time.monotonic() + max(4 * seconds, 30.0)
                    else:
                        results.append(msg)
                        peak = max(peak, msg.get("hwm_mib", 0.0))
                        running = None
                        deadline = time.monotonic() + startup_grace
            peak = max(peak, _hwm_mib(proc.pid))
        if timed_out:
            proc.kill()
        sel.close()
        proc.stdout.close()
        _, wstatus, usage = os.wait4(proc.pid, 0)
        proc.returncode = os.waitstatus_to_exitcode(wstatus)
        err.seek(0)
        stderr = err.read()[-3000:].decode("utf-8", "replace")
    if timed_out:
        status = "timeout"
    elif proc.returncode < 0:
        status = "signal " + signal.Signals(-proc.returncode).name
    elif proc.returncode > 0 or len(results) < len(calls):
        status = f"exit {proc.returncode}"
    else:
        status = "ok"
    return {"calls": results, "peak_mib": round(peak, 1), "ru_maxrss_mib": round(usage.ru_maxrss / 1024, 1),
            "status": status, "running_call": running if status != "ok" else None, "stderr": stderr}


def classify(result: dict, *, seconds: float = SECONDS, peak_mib: float = PEAK_MIB,
             pages_written: int | None = None) -> list[str]:
    """The finding classes of one isolated run (empty when it ended soundly)."""
    classes = []
    status = result["status"]
    if status == "timeout" or any(c["seconds"] > seconds for c in result["calls"]):
        classes.append("timeout")
    if status.startswith(("signal", "exit")):
        classes.append("crash")
    if result["peak_mib"] > peak_mib:
        classes.append("memory")
    outcomes = [c["outcome"] for c in result["calls"]]
    if "MemoryError" in outcomes:
        classes.append("MemoryError")
    if any(o.startswith("exception") for o in outcomes):
        classes.append("exception")
    # Both modes must agree on compliance whenever both give a verdict (an error in one mode may be
    # a verdict in the other: the compliance-only run stops at the first failure).
    if len({o for o in outcomes if o in VERDICTS}) > 1:
        classes.append("disagreement")
    # A page tree that was written with pages but read as empty, and then called compliant.
    if pages_written:
        for c in result["calls"]:
            if c["outcome"] == "compliant" and isinstance(c["detail"], dict) and c["detail"].get("pages") == 0:
                classes.append("silent-pass")
                break
    return classes
