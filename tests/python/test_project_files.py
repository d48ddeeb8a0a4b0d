"""What a newcomer meets first: the sample command, the pre-commit hooks, the test configuration."""

from __future__ import annotations

import os
import re
import subprocess
import sys
from pathlib import Path

import pytest

import vantle

ROOT = Path(__file__).resolve().parents[2]


def test_the_samples_are_what_the_script_makes_and_one_passes(tmp_path):
    made = subprocess.run([sys.executable, ROOT / "scripts" / "make_sample.py", tmp_path], capture_output=True,
                          timeout=120)
    assert made.returncode == 0, made.stderr
    for name in ("sample-passes.pdf", "sample-fails.pdf"):
        assert (tmp_path / name).read_bytes() == (ROOT / "examples" / name).read_bytes(), name
    passes = vantle.validate_pdf(ROOT / "examples" / "sample-passes.pdf")
    fails = vantle.validate_pdf(ROOT / "examples" / "sample-fails.pdf")
    assert passes.is_compliant and passes.profile == "1b"
    assert [f.rule_id for f in fails.failures] == ["PDFA1B-DEVICE-RGB-001"]


def test_the_sample_command_shows_both_samples_before_the_full_report():
    # The part of run_sample.sh after the build, run as written (the build is the installed package's).
    script = (ROOT / "scripts" / "run_sample.sh").read_text()
    assert "\n# The samples" in script
    sample_part = "set -euo pipefail\n" + script[script.index("\n# The samples"):]
    done = subprocess.run(["bash", "-c", sample_part], cwd=ROOT, capture_output=True, timeout=120,
                          env={**os.environ, "PY": sys.executable})
    assert done.returncode == 0, done.stderr
    out = done.stdout.decode().splitlines()
    assert out[1:3] == ["examples/sample-passes.pdf: compliant", "examples/sample-fails.pdf: not compliant"]
    report = "\n".join(out[3:])
    assert "Result: failed" in report and "[PDFA1B-DEVICE-RGB-001]" in report
    assert report.count("Result:") == 1


def test_the_pre_commit_hooks_run_one_command_built_or_installed():
    yaml = pytest.importorskip("yaml")
    hooks = {hook["id"]: hook for hook in yaml.safe_load((ROOT / ".pre-commit-hooks.yaml").read_text())}
    assert {hook["language"] for hook in hooks.values()} == {"python", "system"}
    isolated, system = hooks["vantle"], hooks["vantle-system"]
    assert isolated["language"] == "python" and system["language"] == "system"
    same = ("entry", "args", "files", "require_serial")
    assert {k: isolated.get(k) for k in same} == {k: system.get(k) for k in same}
    assert system["entry"] == "vantle"
    assert 'vantle = "vantle.cli:main"' in (ROOT / "pyproject.toml").read_text()  # the command the entry names
    files = re.compile(system["files"])
    assert files.search("docs/Manual.PDF") and files.search("a.pdf") and not files.search("a.pdf.txt")
    readme = (ROOT / "README.md").read_text()
    assert "id: vantle-system" in readme and "language: system" in readme


def test_skipped_tests_say_why(tmp_path):
    (tmp_path / "test_needs_corpus.py").write_text(
        "import pytest\n\ndef test_corpus():\n    pytest.skip('needs the conformance corpus at ../shared/corpus')\n")
    done = subprocess.run([sys.executable, "-m", "pytest", "-q", "-c", ROOT / "pyproject.toml", "--rootdir", tmp_path,
                           "-p", "no:cacheprovider", tmp_path], capture_output=True, timeout=120, cwd=tmp_path)
    assert done.returncode == 0, done.stdout
    reason = "SKIPPED [1] test_needs_corpus.py:4: needs the conformance corpus at ../shared/corpus"
    assert reason in done.stdout.decode()
