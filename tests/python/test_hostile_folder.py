"""The hostile files of ../shared/hostile and the structural fuzzer's findings (fuzz/regressions/*.pdf)
end soundly: in both modes (validate_pdf and is_pdf_compliant), in a child process under a 4 GiB
address-space limit, each call within 10 s (or the tighter `seconds` of the file's .json) and the
child within 1 GiB, with an outcome the .json's "expect" list allows (a verdict or a vantle error
class), never a signal, a MemoryError or another exception; when both modes give a verdict, the same.

The child runner is fuzz/isolated.py, the one the structural fuzzer uses. A call's time is its
processor time, so that a busy machine does not fail a run that is fast on its own; a call that
blocks is still stopped by a wall-time bound.
"""
from __future__ import annotations

import json
import shutil
import subprocess
import sys
from pathlib import Path

import pytest

REPO = Path(__file__).resolve().parent.parent.parent
HOSTILE = REPO.parent / "shared" / "hostile"
REGRESSIONS = REPO / "fuzz" / "regressions"
sys.path.insert(0, str(REPO / "fuzz"))

import isolated  # noqa: E402

# Files that do not end soundly yet: their fixes live on other branches. Empty this once they are
# merged; a file that passes meanwhile shows as XPASS.
EXPECTED_TO_FAIL: dict[str, str] = {
}

# What every file may end with when its .json does not say.
ANY_SOUND_END = ["compliant", "noncompliant", "ParseError", "SafetyLimitError", "ProfileError"]

# The sparse 5 GiB input spends its time having the kernel hand over gigabytes of zero pages until
# the address space runs out: 7-12 s on the 2-core machines CI uses, whatever vantle does. The bound
# still tells a sound end from a hang.
SPARSE_SECONDS = 30.0


def _case(path: Path, reason_key: str):
    meta = json.loads(path.with_suffix(".json").read_text()) if path.with_suffix(".json").exists() else {}
    profile = meta.get("profile")
    profile = None if profile in (None, "None") else profile
    case = (path, profile, meta.get("expect") or ANY_SOUND_END, float(meta.get("seconds", isolated.SECONDS)))
    marks = []
    if reason_key in EXPECTED_TO_FAIL:
        marks.append(pytest.mark.xfail(strict=False, reason=EXPECTED_TO_FAIL[reason_key]))
    return pytest.param(*case, id=path.name, marks=marks)


HOSTILE_FILES = sorted(HOSTILE.glob("*.pdf")) if HOSTILE.is_dir() else []
FINDINGS = sorted(REGRESSIONS.glob("*.pdf"))


def check(result: dict, expect: list[str], seconds: float, *, peak_mib: float | None = isolated.PEAK_MIB) -> None:
    assert result["status"] == "ok", (
        f"child ended with {result['status']} (call running: {result['running_call']}): {result['stderr'][-800:]}")
    for call in result["calls"]:
        assert call["outcome"] in expect, f"{call['call']}: {call['outcome']} ({call['detail']}), expected one of {expect}"
        assert call["seconds"] <= seconds, f"{call['call']} took {call['seconds']} s (bound {seconds} s)"
    verdicts = {c["outcome"] for c in result["calls"]} & isolated.VERDICTS
    assert len(verdicts) <= 1, f"the entry points disagree: {result['calls']}"
    if peak_mib is not None:
        assert result["peak_mib"] <= peak_mib, f"peak memory {result['peak_mib']} MiB (bound {peak_mib} MiB)"


@pytest.mark.skipif(not HOSTILE_FILES, reason=f"no hostile files in {HOSTILE}")
@pytest.mark.parametrize("path, profile, expect, seconds", [_case(p, p.stem) for p in HOSTILE_FILES])
def test_hostile_file_ends_soundly(path, profile, expect, seconds):
    # r09_inject is about the command line's text output; here it only has to end soundly.
    result = isolated.run_isolated(path, profile, calls=isolated.PATH_CALLS, seconds=seconds)
    check(result, expect, seconds)


@pytest.mark.parametrize("path, profile, expect, seconds", [_case(p, p.stem) for p in FINDINGS])
def test_structural_fuzzer_finding_ends_soundly(path, profile, expect, seconds):
    # All four entry points, as the fuzzer ran them.
    result = isolated.run_isolated(path, profile, calls=isolated.ALL_CALLS, seconds=seconds)
    check(result, expect, seconds)


@pytest.mark.skipif(not (HOSTILE / "r12_forms1000.pdf").exists(), reason="no r12_forms1000.pdf")
def test_deep_limits_without_a_larger_stack_do_not_abort():
    # Raised limits ask for a thread with a stack of about 1 GiB; under a 1 GiB address space it
    # cannot be had, and the run must still end with a report or a vantle error.
    limits = {"max_reference_depth": 10**9, "max_form_invocations": 10**9}
    result = isolated.run_isolated(HOSTILE / "r12_forms1000.pdf", "2b", calls=isolated.PATH_CALLS, limits=limits,
                                   address_space=isolated.GIB)
    check(result, ANY_SOUND_END, isolated.SECONDS)


def test_sparse_5gib_input_with_raised_input_limit(tmp_path):
    # max_input_size raised to 6 GiB, a 5 GiB file (a valid PDF, then a hole), a 4 GiB address
    # space: the input cannot be held, so a clean error (vantle's or MemoryError) is the sound end,
    # within the time bound. Its memory is bounded by the address space, not by 1 GiB.
    source = REPO / "examples"
    pdfs = sorted(source.glob("*.pdf")) or sorted((REPO.parent / "shared" / "corpus").rglob("*.pdf"))[:1]
    if not pdfs:
        pytest.skip("no PDF to start the sparse file with")
    big = tmp_path / "big.pdf"
    shutil.copyfile(pdfs[0], big)
    try:
        subprocess.run(["truncate", "-s", "5G", str(big)], check=True, capture_output=True)
    except (OSError, subprocess.CalledProcessError) as e:
        pytest.skip(f"cannot make a sparse 5 GiB file here: {e}")
    if big.stat().st_blocks * 512 > (1 << 30):
        pytest.skip("the filesystem does not keep the file sparse")
    result = isolated.run_isolated(big, "2b", calls=isolated.PATH_CALLS, limits={"max_input_size": 6 << 30},
                                   seconds=SPARSE_SECONDS)
    check(result, ANY_SOUND_END + ["MemoryError"], SPARSE_SECONDS, peak_mib=None)
