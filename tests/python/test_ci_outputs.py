"""Outputs for continuous integration and large runs: JUnit, SARIF, --ignore, baselines, the
summary table, --resume after a killed run, and vantle.testing."""

from __future__ import annotations

import json
import os
import signal
import subprocess
import sys
import time
import xml.etree.ElementTree as ET
from pathlib import Path

import pytest

import vantle
from vantle.testing import assert_compliant

SCHEMA = Path(__file__).parent / "data" / "sarif-2.1.0-subset.schema.json"
CORPUS = Path(__file__).resolve().parents[2].parent / "shared" / "corpus"


@pytest.fixture
def folder(write, pdfa1b_pdf, bad_header_pdfa2b_pdf, plain_pdf):
    """One compliant file, one that fails, one that cannot be validated (no declared profile)."""
    return [
        write("set/a_good.pdf", pdfa1b_pdf),
        write("set/b_bad.pdf", bad_header_pdfa2b_pdf),
        write("set/c_plain.pdf", plain_pdf),
    ]


def test_junit_has_a_case_per_file_and_profile(run_cli, folder):
    done = run_cli(folder[0], folder[1], "--format", "junit")
    assert done.returncode == 1
    root = ET.fromstring(done.stdout)
    assert root.tag == "testsuites"
    suite = root.find("testsuite")
    cases = suite.findall("testcase")
    assert [c.get("classname") for c in cases] == ["vantle.1b", "vantle.2b"]
    assert (suite.get("tests"), suite.get("failures"), suite.get("errors")) == ("2", "1", "0")
    assert cases[0].find("failure") is None
    failure = cases[1].find("failure")
    report = vantle.validate_pdf(str(folder[1]))
    for f in report.failures:
        assert f.rule_id in failure.get("message")
        assert f"[{f.rule_id}]" in failure.text and f.message in failure.text
    with_error = ET.fromstring(run_cli(*folder, "--format", "junit").stdout).find("testsuite")
    assert with_error.get("errors") == "1"
    assert with_error.findall("testcase")[2].find("error") is not None


def test_sarif_validates_and_carries_rule_metadata(run_cli, folder):
    jsonschema = pytest.importorskip("jsonschema")
    done = run_cli(*folder, "--format", "sarif")
    log = json.loads(done.stdout)
    jsonschema.validate(log, json.loads(SCHEMA.read_text()))
    run = log["runs"][0]
    report = vantle.validate_pdf(str(folder[1]))
    assert [r["ruleId"] for r in run["results"]] == [f.rule_id for f in report.failures]
    assert [r["message"]["text"] for r in run["results"]] == [f.message for f in report.failures]
    rules = run["tool"]["driver"]["rules"]
    for result in run["results"]:
        rule = rules[result["ruleIndex"]]
        assert rule["id"] == result["ruleId"]
        assert rule["properties"]["family"] != "uncatalogued"
        assert result["locations"][0]["physicalLocation"]["artifactLocation"]["uri"].endswith("b_bad.pdf")
    assert run["invocations"][0]["executionSuccessful"] is False
    assert "c_plain.pdf" in run["invocations"][0]["toolExecutionNotifications"][0]["message"]["text"]


def test_ignore_and_baseline_decide_the_exit_status(run_cli, folder, tmp_path):
    bad = folder[1]
    rules = sorted({f.rule_id for f in vantle.validate_pdf(str(bad)).failures})
    assert run_cli(bad).returncode == 1
    ignores = [arg for rule in rules for arg in ("--ignore", rule)]
    assert run_cli(bad, *ignores).returncode == 0
    assert run_cli(bad, *ignores[:-2]).returncode == 1  # the rule left counts
    # Baseline round trip: what a run writes, a later run accepts; a new file is not covered.
    baseline = tmp_path / "baseline.json"
    assert run_cli(folder[0], bad, "--write-baseline", baseline).returncode == 1
    accepted = json.loads(baseline.read_text())["accepted"]
    assert {(e["file"], e["rule_id"]) for e in accepted} == {(str(bad), r) for r in rules}
    assert run_cli(folder[0], bad, "--baseline", baseline).returncode == 0
    sarif = json.loads(run_cli(bad, "--baseline", baseline, "--format", "sarif").stdout)
    assert sarif["runs"][0]["results"] == []
    other = tmp_path / "other" / "b_bad.pdf"
    other.parent.mkdir()
    other.write_bytes(bad.read_bytes())
    assert run_cli(other, "--baseline", baseline).returncode == 1
    broken = tmp_path / "broken.json"
    broken.write_text("{}")
    done = run_cli(bad, "--baseline", broken)
    assert done.returncode == 2 and b'"accepted"' in done.stderr


def test_summary_counts_files_per_rule_and_lists_errors(run_cli, folder, write, bad_header_pdfa2b_pdf):
    second = write("set/d_bad.pdf", bad_header_pdfa2b_pdf)
    done = run_cli(*folder, second, "--summary", "--format", "jsonl")
    table = done.stderr.decode()
    rules = {f.rule_id for f in vantle.validate_pdf(str(second)).failures}
    for rule in rules:
        assert f"  2  {rule}" in table
    assert "Files with errors: 1" in table and "c_plain.pdf" in table
    assert len(done.stdout.splitlines()) == 3  # the JSON lines stay clean
    text = run_cli(*folder, "--summary").stdout.decode()
    assert "Summary: files failing each rule" in text


@pytest.mark.parametrize(
    "args",
    [
        ("--fast", "--format", "sarif"),
        ("--fast", "--ignore", "X"),
        ("--resume", "out.jsonl", "--format", "json"),
        ("--resume", "out.jsonl", "--output", "x.jsonl"),
    ],
)
def test_combinations_that_cannot_work_are_usage_errors(run_cli, folder, args):
    assert run_cli(folder[0], *args).returncode == 2


def _corpus_files(count: int) -> list[Path]:
    files = sorted(CORPUS.rglob("*.pdf"))[:count]
    if len(files) < count:
        pytest.skip("the conformance corpus is not beside the checkout")
    return files


def test_resume_after_a_killed_run_records_every_file_once(tmp_path):
    files = _corpus_files(400)
    out = tmp_path / "out.jsonl"
    command = [sys.executable, "-m", "vantle", "--resume", str(out), "--jobs", "1", *map(str, files)]
    process = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    deadline = time.monotonic() + 120
    while time.monotonic() < deadline and process.poll() is None:
        if out.exists() and out.read_bytes().count(b"\n") >= 10:
            break
        time.sleep(0.01)
    os.kill(process.pid, signal.SIGKILL)
    process.wait()
    first = out.read_bytes().count(b"\n")
    assert 0 < first < len(files), "the run was meant to be cut short midway"
    # A torn last line, as a kill in the middle of a write leaves it.
    with open(out, "ab") as stream:
        stream.write(b'{"file":"torn')
    subprocess.run(command, capture_output=True, timeout=600, check=False)
    names = [json.loads(line)["file"] for line in out.read_bytes().splitlines()]
    expected = []
    for path in files:
        try:
            expected.extend(str(path) for _ in vantle.validate_claims(str(path)))
        except vantle.ValidationError:
            pass  # errors are reported on standard error, not recorded
    assert sorted(names) == sorted(expected)
    # Resuming a finished run validates nothing more.
    again = subprocess.run(command, capture_output=True, timeout=600, check=False)
    assert out.read_bytes().count(b"\n") == len(expected)
    assert b"already recorded" in again.stderr


def test_assert_compliant(write, pdfa1b_pdf, bad_header_pdfa2b_pdf, plain_pdf):
    assert_compliant(write("good.pdf", pdfa1b_pdf))
    bad = write("bad.pdf", bad_header_pdfa2b_pdf)
    with pytest.raises(AssertionError) as caught:
        assert_compliant(bad)
    message = str(caught.value)
    assert message.splitlines()[0].endswith("does not comply with PDF/A-2b (%d failure(s)):" % len(
        vantle.validate_pdf(str(bad)).failures))
    for failure in vantle.validate_pdf(str(bad)).failures:
        assert f"  [{failure.rule_id}]" in message
    with pytest.raises(vantle.ProfileError):
        assert_compliant(write("plain.pdf", plain_pdf))  # errors are not verdicts: they propagate
