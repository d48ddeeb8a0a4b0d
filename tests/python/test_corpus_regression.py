"""Agreement with the conformance corpus must not drop below the recorded baseline.

The corpus lives beside the repository (<repo>/../shared/corpus, with manifest.tsv: path, profile,
expected verdict). Every file is validated with its profile; a file that raises anything but
`vantle.ValidationError` fails the test, and so does an agreement below
corpus_baseline.json. When agreement rises, raise the baseline with it (the failure message of
the check below prints the new figure); lowering it needs a note in the issue that explains why.

The validation runs in a child process, so that a crash or a hang shows as a failed test.
"""
from __future__ import annotations

import json
import subprocess
import sys
from pathlib import Path

import pytest

HERE = Path(__file__).resolve().parent
REPO = HERE.parent.parent
CORPUS = REPO.parent / "shared" / "corpus"
MANIFEST = CORPUS / "manifest.tsv"
BASELINE = HERE / "corpus_baseline.json"
TIMEOUT = 1200  # seconds for the whole corpus; a guard against hangs only

CHILD = r"""
import concurrent.futures, json, sys
import vantle
rows = json.load(sys.stdin)

def run(row):
    path, profile, expected = row
    try:
        report = vantle.validate_pdf(path, profile=profile)
        verdict = "compliant" if report.is_compliant else "noncompliant"
        return {"verdict": verdict, "error": None, "foreign": None}
    except vantle.ValidationError as e:  # a refused file counts as a non-compliant verdict
        return {"verdict": "noncompliant", "error": f"{type(e).__name__}: {e}", "foreign": None}
    except BaseException as e:
        return {"verdict": None, "error": None, "foreign": f"{type(e).__name__}: {e}"}

with concurrent.futures.ThreadPoolExecutor(2) as pool:
    results = list(pool.map(run, rows))
print(json.dumps(results))
"""


def load_manifest() -> list[tuple[str, str, str]]:
    rows = []
    with open(MANIFEST) as f:
        next(f)
        for line in f:
            rel, profile, expected = line.rstrip("\n").split("\t")
            rows.append((str(CORPUS / rel), profile, expected))
    return rows


@pytest.fixture(scope="module")
def corpus_results():
    if not MANIFEST.exists():
        pytest.skip(f"no corpus at {CORPUS}")
    rows = load_manifest()
    try:
        proc = subprocess.run([sys.executable, "-c", CHILD], input=json.dumps(rows), capture_output=True,
                              text=True, timeout=TIMEOUT)
    except subprocess.TimeoutExpired:
        pytest.fail(f"validating the corpus did not finish within {TIMEOUT}s")
    assert proc.returncode == 0, f"the validating process died (status {proc.returncode}):\n{proc.stderr[-4000:]}"
    return rows, json.loads(proc.stdout.strip().splitlines()[-1])


def test_no_file_raises_anything_but_validation_error(corpus_results):
    rows, results = corpus_results
    foreign = [(row[0], r["foreign"]) for row, r in zip(rows, results) if r["foreign"]]
    assert not foreign, "\n".join(f"{p}: {e}" for p, e in foreign[:20])


def test_agreement_does_not_drop_below_baseline(corpus_results):
    rows, results = corpus_results
    baseline = json.loads(BASELINE.read_text())
    agreed = sum(r["verdict"] == row[2] for row, r in zip(rows, results))
    total = len(rows)
    figure = f"agreement {agreed}/{total} ({100 * agreed / total:.1f}%)"
    if total == baseline["total"]:
        assert agreed >= baseline["agreed"], f"{figure} is below the baseline {baseline['agreed']}/{total}"
    else:
        # The corpus changed size: compare rates.
        assert agreed / total >= baseline["agreed"] / baseline["total"], (
            f"{figure} is below the baseline rate {baseline['agreed']}/{baseline['total']}")
    if agreed > baseline["agreed"]:
        print(f"\n{figure}: above the baseline {baseline['agreed']}/{baseline['total']}; raise {BASELINE.name}")
