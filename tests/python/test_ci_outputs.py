"""Outputs for continuous integration and large runs: JUnit, SARIF, --ignore, baselines, the
summary table, --resume after a killed run, and vantle.testing."""

from __future__ import annotations

import json
import os
import re
import shutil
import signal
import subprocess
import sys
import time
import xml.etree.ElementTree as ET
from pathlib import Path

import pytest

import vantle
from vantle.testing import assert_compliant

from conftest import HELD, NOT_A_PDF, held_runs_started, wait_until
from test_cli import lines
from test_hostile import FORM, XMP_1B, one_page, stream

SCHEMA = Path(__file__).parent / "data" / "sarif-2.1.0-subset.schema.json"
CORPUS = Path(__file__).resolve().parents[2].parent / "shared" / "corpus"
HOSTILE = Path(__file__).resolve().parents[2].parent / "shared" / "hostile"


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


def test_junit_cases_carry_their_time(run_cli, folder, write):
    from test_claims import both_claims_xmp
    from conftest import build_pdf

    both = write("set/e_both.pdf", build_pdf(xmp=both_claims_xmp(), version="1.7"))
    suite = ET.fromstring(run_cli(*folder, both, "--format", "junit", "--jobs", "1").stdout).find("testsuite")
    cases = suite.findall("testcase")
    assert [c.get("name").rsplit("/", 1)[-1] for c in cases] == [
        "a_good.pdf [1b]", "b_bad.pdf [2b]", "c_plain.pdf", "e_both.pdf [2b]", "e_both.pdf [ua1]"]
    times = [float(c.get("time")) for c in cases]  # every case, the error's too
    assert all(t >= 0 for t in times)
    assert times[3] == times[4]  # two claims validated over one load share its time
    assert sum(times) <= float(suite.get("time")) + 0.01  # one after the other, within the run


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
    catalogue = {entry["id"]: entry for entry in vantle._vantle._rule_catalogue("2b")}
    for result in run["results"]:
        rule = rules[result["ruleIndex"]]
        assert rule["id"] == result["ruleId"]
        entry = catalogue[rule["id"]]
        assert rule["properties"]["family"] == entry["family"]
        # What the rule requires and the ISO 19005-2 clause it stands for (the file is PDF/A-2b).
        assert rule["shortDescription"]["text"] == entry["description"]
        assert rule["properties"]["clause"] == entry["clause"]
        assert re.fullmatch(r"ISO 19005-2 6(\.\d+)+", entry["clause"]), entry
        assert rule["fullDescription"]["text"] == f"{entry['description']} ({entry['clause']})"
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
    assert {(e["file"], e["rule_id"]) for e in accepted} == {("set/b_bad.pdf", r) for r in rules}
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
        assert re.search(rf"^  2  {rule.split('-', 1)[1]} +2b$", table, re.M), table
    assert "Files with errors: 1" in table and "c_plain.pdf" in table
    assert len(done.stdout.splitlines()) == 3  # the JSON lines stay clean
    text = run_cli(*folder, "--summary").stdout.decode()
    assert "Summary: files failing each rule" in text


def test_summary_groups_a_rule_across_profiles(run_cli, write, bad_header_pdfa2b_pdf):
    from conftest import build_pdf, pdfa_xmp

    files = [write("a.pdf", bad_header_pdfa2b_pdf), write("b.pdf", bad_header_pdfa2b_pdf),
             write("c.pdf", build_pdf(xmp=pdfa_xmp("3", conformance="U"), version="2.0"))]
    assert "PDFA3U-HEADER-001" in {f.rule_id for f in vantle.validate_pdf(str(files[2])).failures}
    table = run_cli(*files, "--summary").stdout.decode().split("Summary: files failing each rule\n")[1]
    rows = table.splitlines()
    # One row per rule, whatever profile's prefix its ids carry, counting files; most files first.
    assert rows[0].split() == ["3", "HEADER-001", "2b,", "3u"]
    assert not any("PDFA" in row for row in rows)
    # Under it, what the rule requires and its clause in each standard it was failed under.
    header = {e["id"]: e for e in vantle._vantle._rule_catalogue("2b")}["PDFA2B-HEADER-001"]
    assert rows[1] == f"     {header['description']} (ISO 19005-2 6.1.2, ISO 19005-3 6.1.2)"
    # Ignored under one profile, the rule still counts under the other.
    ignored = run_cli(*files, "--summary", "--ignore", "PDFA2B-HEADER-001").stdout.decode()
    assert re.search(r"^  1  HEADER-001 +3u$", ignored, re.M), ignored


def test_rule_catalogue_states_each_rule_with_the_clause_of_the_profiles_standard():
    standards = {"1b": "ISO 19005-1", "1a": "ISO 19005-1", "2b": "ISO 19005-2", "2a": "ISO 19005-2",
                 "2u": "ISO 19005-2", "3b": "ISO 19005-3", "3a": "ISO 19005-3", "3u": "ISO 19005-3",
                 "ua1": "ISO 14289-1"}
    prefixes = {"1b": ("PDFA1B-",), "1a": ("PDFA1A-", "PDFA1B-"), "ua1": ("PDFUA1-",)}
    embedding = {}
    for code, standard in standards.items():
        entries = vantle._vantle._rule_catalogue(code)
        ids = [e["id"] for e in entries]
        assert len(ids) == len(set(ids)) > 100
        for e in entries:
            assert set(e) >= {"id", "family", "description", "clause"}
            assert e["id"].startswith(prefixes.get(code, (f"PDFA{code.upper()}-",))), e
            assert re.fullmatch(re.escape(standard) + r" \d+(\.\d+)*", e["clause"]), e
            assert e["description"][0].isupper() and e["description"].endswith("."), e
        embedding[code] = next(e["clause"] for e in entries if e["id"].endswith("FONT-EMBEDDING-001"))
    # One rule, written once in local form, stands for the clause of each part's own numbering.
    assert embedding["1b"] == "ISO 19005-1 6.3.4"
    assert embedding["2u"] == "ISO 19005-2 6.2.11.4.1"
    assert embedding["3a"] == "ISO 19005-3 6.2.11.4.1"
    assert embedding["ua1"] == "ISO 14289-1 7.21.4.1"
    # The catalogue counts what the reports count against: PDF/A-1b and PDF/UA-1 exactly.
    for code in ("1b", "ua1"):
        assert len(vantle._vantle._rule_catalogue(code)) == vantle._vantle._rule_total(code)


def test_ignore_takes_ids_without_the_profile_and_warns_about_unknown_ones(run_cli, write, bad_header_pdfa2b_pdf):
    from conftest import build_pdf, pdfa_xmp

    files = [write("a.pdf", bad_header_pdfa2b_pdf), write("c.pdf", build_pdf(xmp=pdfa_xmp("3", conformance="U"),
                                                                            version="2.0"))]
    failing = sorted({f.rule_id.split("-", 1)[1] for p in files for f in vantle.validate_pdf(str(p)).failures})
    assert "HEADER-001" in failing
    ignores = [arg for rule in failing for arg in ("--ignore", rule)]
    done = run_cli(*files, *ignores)
    assert done.returncode == 0  # under every profile
    assert "warning" not in done.stderr.decode()
    others = [arg for rule in failing if rule != "HEADER-001" for arg in ("--ignore", rule)]
    assert run_cli(*files, *others).returncode == 1
    # Ids that no profile has: a warning each, and the run goes on as without them.
    done = run_cli(files[0], "--ignore", "HEADER-01", "--ignore", "PDFA9B-HEADER-001", "--ignore", "HEADER-01")
    assert done.returncode == 1
    assert lines(done.stderr) == [
        "vantle: warning: --ignore HEADER-01: no profile has a rule with this id",
        "vantle: warning: --ignore PDFA9B-HEADER-001: no profile has a rule with this id",
    ]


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
        pytest.skip(f"needs {count} PDF files of the conformance corpus at {CORPUS}")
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


# --- hostile text in the machine-readable outputs --------------------------------------------------

# Controls, and what XML 1.0 cannot hold at all.
NOT_FOR_MARKUP = re.compile("[\x00-\x08\x0b\x0c\x0e-\x1f\x7f-\x9f\ud800-\udfff\ufffe\uffff]")


def test_junit_and_sarif_stay_well_formed_whatever_names_and_messages_hold(run_cli, write):
    jsonschema = pytest.importorskip("jsonschema")
    # An XObject name and an operator with a line break, controls, U+FFFE and U+FFFF: the message
    # carries them all; so do the file names.
    name = b"/Fm#0A#01#1B#EF#BF#BE#EF#BF#BF"
    forged = one_page(name + b" Do", resources=b"<< /XObject << " + name + b" 10 0 R >> >>", xmp=XMP_1B,
                      extra={10: stream(b"0 0 m foo\x1bbar", FORM)})
    message = vantle.validate_pdf_bytes(forged, profile="1b").failures[0].message
    assert NOT_FOR_MARKUP.search(message)
    paths = [write("set/forged\x01\x1b[2J\ufffe.pdf", forged), write("set/broken\x01.pdf", NOT_A_PDF)]
    r23 = HOSTILE / "r23_junit_control_chars.pdf"
    if r23.exists():
        paths.append(r23)
    escaped = "/Fm\\n\\x01\\x1b\\ufffe\\uffff: foo\\x1bbar"

    junit = run_cli(*paths, "--format", "junit")
    assert junit.returncode == 2  # the broken file
    root = ET.fromstring(junit.stdout)  # well-formed XML
    texts = [t for node in root.iter() for t in [node.text or "", *node.attrib.values()]]
    assert not any(NOT_FOR_MARKUP.search(t) for t in texts)
    cases = root.find("testsuite").findall("testcase")
    assert cases[0].get("name").endswith("set/forged\\x01\\x1b[2J\\ufffe.pdf [1b]")
    assert escaped in cases[0].find("failure").text
    assert cases[1].get("name").endswith("set/broken\\x01.pdf") and cases[1].find("error") is not None
    if r23.exists():
        assert "/Bad\\x01\\x1b[2JSub" in cases[2].find("failure").text

    sarif = run_cli(*paths, "--format", "sarif")
    log = json.loads(sarif.stdout)
    jsonschema.validate(log, json.loads(SCHEMA.read_text()))
    run = log["runs"][0]
    texts = [r["message"]["text"] for r in run["results"]]
    texts += [n["message"]["text"] for n in run["invocations"][0]["toolExecutionNotifications"]]
    assert not any(NOT_FOR_MARKUP.search(t) for t in texts)
    assert any(escaped in t for t in texts)


# --- --resume and --baseline files -----------------------------------------------------------------


def jsonl_line(path: Path) -> bytes:
    return vantle.validate_pdf(str(path)).to_json().encode() + b"\n"


def test_ctrl_c_during_resume_keeps_every_whole_line(run_cli, write, tmp_path, pdfa1b_pdf, bad_header_pdfa2b_pdf,
                                                    start_held_cli):
    files = [write("set/a.pdf", pdfa1b_pdf), write("set/b.pdf", bad_header_pdfa2b_pdf), write("set/c.pdf", pdfa1b_pdf)]
    out = tmp_path / "out.jsonl"
    assert run_cli("--resume", out, *files[:2]).returncode == 1  # an earlier run recorded a and b
    earlier = out.read_bytes()
    assert earlier == jsonl_line(files[0]) + jsonl_line(files[1])
    # a and b stand; c is validated, then the held file is running when Ctrl-C comes.
    held = write(HELD, pdfa1b_pdf)
    process = start_held_cli("--resume", out, "--jobs", "1", *files, held)
    wait_until(lambda: out.read_bytes().count(b"\n") == 3 and held_runs_started(held) == 1, "c recorded, held running")
    process.send_signal(signal.SIGINT)
    _, err = process.communicate(timeout=60)
    assert process.returncode == 130
    assert err.decode().splitlines() == [f"vantle: resuming: 2 file(s) already recorded in {out}", "vantle: interrupted"]
    assert out.read_bytes() == earlier + jsonl_line(files[2])
    # And the run goes on from there.
    again = run_cli("--resume", out, *files)
    assert again.returncode == 1
    assert out.read_bytes() == earlier + jsonl_line(files[2])


def test_resume_refuses_a_file_that_is_no_output_of_it(run_cli, write, tmp_path, pdfa1b_pdf, bad_header_pdfa2b_pdf):
    files = [write("a.pdf", pdfa1b_pdf), write("b.pdf", bad_header_pdfa2b_pdf)]
    records = jsonl_line(files[0]) + jsonl_line(files[1])
    cases = {
        "text output": (run_cli(*files).stdout, "its first line is not JSON"),
        "JSON array": (run_cli("--format", "json", *files).stdout, "its first line is not a vantle record"),
        "notes": (b"to do: validate the archive\n", "its first line is not JSON"),
        "a torn line of something else": (b"x", "its first line is not a vantle record"),
        "a damaged line amid records": (records[:-10] + b"\n" + records, "line 2 is not JSON"),
    }
    for what, (content, problem) in cases.items():
        out = tmp_path / "out.jsonl"
        out.write_bytes(content)
        result = run_cli("--resume", out, *files)
        assert result.returncode == 2, what
        assert result.stdout == b""
        assert len(result.stderr.decode().splitlines()) == 1, what
        assert result.stderr.decode().startswith(f"vantle: error: cannot resume {out}: {problem}"), (what, result.stderr)
        assert out.read_bytes() == content, what  # untouched
    # A torn last line is cut, with the lines of the file it belongs to, and nothing more.
    out.write_bytes(records + jsonl_line(files[0])[:25])
    assert run_cli("--resume", out, *files).returncode == 1
    assert out.read_bytes() == records


@pytest.mark.parametrize(
    ("option", "content", "problem"),
    [
        ("--baseline", b"[" * 100000, "is not JSON this parser can read (nested too deeply)"),
        ("--baseline", b'{"accepted": [{"file": "\xff.pdf", "rule_id": "R"}]}', "is not UTF-8 text"),
        ("--baseline", b'{"accepted": [{"file": "a.pdf", "file_bytes": 7, "rule_id": "R"}]}',
         '"file_bytes" is not a %-escaped string'),
        ("--resume", b"[" * 100000 + b"\n", "its first line is not JSON this parser can read (nested too deeply)"),
        ("--resume", b'{"file":"\xff.pdf","compliant":true}\n{"file":"b.pdf","compliant":true}\n',
         "its first line is not UTF-8 text"),
        ("--resume", b'{"file":"a.pdf","compliant":false,"failures":[1]}\n{"file":"b.pdf","compliant":true}\n',
         'its first line is not a vantle record ("failures" is not a list of failures with a "rule")'),
        ("--resume", b'{"file":"a.pdf","compliant":true}\n{"file":"b.pdf"}\n{"file":"c.pdf","compliant":true}\n',
         'line 2 is not a vantle record (no "compliant" true or false)'),
    ],
    ids=["baseline-deep", "baseline-not-utf8", "baseline-bad-key", "resume-deep", "resume-not-utf8",
         "resume-bad-failures", "resume-no-verdict"],
)
def test_malformed_baseline_and_resume_files_exit_2_with_one_line(run_cli, write, tmp_path, pdfa1b_pdf, option,
                                                                   content, problem):
    path = tmp_path / "given.json"
    path.write_bytes(content)
    result = run_cli(write("ok.pdf", pdfa1b_pdf), option, path)
    assert result.returncode == 2
    assert len(result.stderr.decode().splitlines()) == 1, result.stderr
    assert result.stderr.decode().startswith("vantle: error: ")
    assert problem in result.stderr.decode()
    assert path.read_bytes() == content


def test_names_that_display_alike_are_different_files(run_cli, tmp_path, pdfa1b_pdf, bad_header_pdfa2b_pdf):
    folder = tmp_path / "set"
    folder.mkdir()

    def named(raw: bytes, data: bytes) -> str:
        path = os.fsdecode(os.fsencode(folder) + b"/" + raw)
        Path(path).write_bytes(data)
        return path

    first = named(b"a\xfe\xff.pdf", pdfa1b_pdf)
    last = named(b"z.pdf", pdfa1b_pdf)
    out = tmp_path / "out.jsonl"
    assert run_cli("--resume", out, first, last).returncode == 0
    records = [json.loads(line) for line in out.read_bytes().splitlines()]
    assert records[0]["file_bytes"] == f"{folder}/a%FE%FF.pdf" and records[0]["file"] == f"{folder}/a\ufffd\ufffd.pdf"
    assert "file_bytes" not in records[1]  # a UTF-8 name is recorded as it always was
    # A second file shown as the first one: it was never validated, so it is not skipped.
    second = named(b"a\xff\xfe.pdf", bad_header_pdfa2b_pdf)
    result = run_cli("--resume", out, first, second, last)
    assert result.returncode == 1
    assert b"resuming: 2 file(s) already recorded" in result.stderr
    recorded = [json.loads(line).get("file_bytes") for line in out.read_bytes().splitlines()]
    assert recorded == [f"{folder}/a%FE%FF.pdf", None, f"{folder}/a%FF%FE.pdf"]

    # Baselines: the failures accepted for one file are not accepted for the other.
    bad_first = named(b"b\xfe\xff.pdf", bad_header_pdfa2b_pdf)
    bad_second = named(b"b\xff\xfe.pdf", bad_header_pdfa2b_pdf)
    baseline = tmp_path / "baseline.json"
    assert run_cli(bad_first, "--write-baseline", baseline).returncode == 1
    assert {e.get("file_bytes") for e in json.loads(baseline.read_text())["accepted"]} == {"set/b%FE%FF.pdf"}
    assert run_cli(bad_first, "--baseline", baseline).returncode == 0
    assert run_cli(bad_second, "--baseline", baseline).returncode == 1


# --- baselines name files however they were typed ---------------------------------------------------


def test_a_baseline_matches_every_spelling_of_its_files(run_cli, tmp_path, write, bad_header_pdfa2b_pdf, pdfa1b_pdf):
    bad = write("docs/sub/bad.pdf", bad_header_pdfa2b_pdf)
    write("docs/good.pdf", pdfa1b_pdf)
    spellings = ["docs", "./docs", "docs/", str(tmp_path / "docs"), "docs/sub/../sub/bad.pdf"]
    for written in spellings:
        baseline = tmp_path / "ci" / "baseline.json"
        baseline.parent.mkdir(exist_ok=True)
        assert run_cli(written, "--write-baseline", baseline, cwd=tmp_path).returncode == 1
        entries = json.loads(baseline.read_text())["accepted"]
        assert {e["file"] for e in entries} == {"../docs/sub/bad.pdf"}, written  # from the baseline's folder
        for given in spellings:
            assert run_cli(given, "--baseline", baseline, cwd=tmp_path).returncode == 0, (written, given)
        # From another folder, and with the checkout moved: the same files, so the same answer.
        assert run_cli("../docs", "--baseline", "baseline.json", cwd=tmp_path / "ci").returncode == 0
    # The checkout moved: the folders' layout is what counts.
    moved = tmp_path / "moved"
    shutil.copytree(tmp_path / "docs", moved / "docs")
    shutil.copytree(tmp_path / "ci", moved / "ci")
    assert run_cli(moved / "docs", "--baseline", moved / "ci" / "baseline.json").returncode == 0
    # Another file of the same name is another file.
    other = write("elsewhere/docs/sub/bad.pdf", bad_header_pdfa2b_pdf)
    assert run_cli(other, "--baseline", moved / "ci" / "baseline.json").returncode == 1


def test_a_version_1_baseline_names_files_from_the_folder_it_was_run_in(run_cli, tmp_path, write,
                                                                       bad_header_pdfa2b_pdf):
    bad = write("docs/bad.pdf", bad_header_pdfa2b_pdf)
    rules = sorted({f.rule_id for f in vantle.validate_pdf(str(bad)).failures})
    baseline = tmp_path / "ci" / "old.json"
    baseline.parent.mkdir()
    baseline.write_text(json.dumps({"version": 1, "accepted": [{"file": "docs/bad.pdf", "rule_id": r} for r in rules]}))
    assert run_cli("./docs", "--baseline", baseline, cwd=tmp_path).returncode == 0
    assert run_cli(bad, "--baseline", baseline, cwd=tmp_path).returncode == 0
    assert run_cli(bad, "--baseline", baseline, cwd=tmp_path / "ci").returncode == 1


# --- --resume: whole lines stand, the summary covers the whole output ---------------------------------


def test_resume_keeps_the_last_whole_line_and_redoes_a_torn_one(run_cli, write, tmp_path, pdfa1b_pdf,
                                                                bad_header_pdfa2b_pdf):
    from test_claims import both_claims_xmp
    from conftest import build_pdf

    files = [write("set/a.pdf", pdfa1b_pdf), write("set/b.pdf", bad_header_pdfa2b_pdf),
             write("set/c.pdf", build_pdf(xmp=both_claims_xmp(), version="1.7"))]
    out = tmp_path / "out.jsonl"
    lines_of = {}
    for path in files:
        lines_of[path] = b"".join(r.to_json().encode() + b"\n" for r in vantle.validate_claims(str(path)))
    complete = b"".join(lines_of[p] for p in files)
    cases = {
        # nothing torn: every file stands, the last one too
        "whole": (complete, 3, complete),
        # a torn line of c's second claim: c's first line goes with it
        "second claim torn": (complete[:-30], 2, complete),
        # c's first line torn after its name: only c is redone
        "new file torn": (lines_of[files[0]] + lines_of[files[1]] + lines_of[files[2]].split(b'"profile"')[0]
                          + b'"pro', 2, complete),
        # torn inside the name: c cannot be told from b, so b is redone too
        "name torn": (lines_of[files[0]] + lines_of[files[1]] + b'{"file":"' + str(files[2]).encode()[:5],
                      1, lines_of[files[0]] + lines_of[files[1]] + lines_of[files[2]]),
    }
    for what, (content, recorded, result) in cases.items():
        out.write_bytes(content)
        done = run_cli("--resume", out, *files)
        assert done.returncode == 1, what
        assert lines(done.stderr)[0] == f"vantle: resuming: {recorded} file(s) already recorded in {out}", what
        assert out.read_bytes() == result, what


def test_resume_summary_covers_the_whole_output(run_cli, write, tmp_path, pdfa1b_pdf, bad_header_pdfa2b_pdf):
    good, bad = write("a.pdf", pdfa1b_pdf), write("b.pdf", bad_header_pdfa2b_pdf)
    out = tmp_path / "out.jsonl"
    assert run_cli("--resume", out, bad).returncode == 1
    expected = run_cli(bad, good, "--summary").stdout.decode().split("Summary:")[1]
    for given in ([bad, good], [bad]):  # one file left to validate, or none
        done = run_cli("--resume", out, *given, "--summary")
        assert done.returncode == 1
        assert done.stdout.decode().split("Summary:")[1] == expected
        assert "HEADER-001" in expected and "(no failures)" not in expected
    fast = tmp_path / "fast.jsonl"
    assert run_cli("--resume", fast, "--fast", bad).returncode == 1
    table = run_cli("--resume", fast, "--fast", bad, good, "--summary").stdout.decode()
    assert "  1 file(s) not compliant, rules not recorded (--fast)" in table and "(no failures)" not in table
