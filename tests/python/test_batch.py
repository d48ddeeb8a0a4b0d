"""vantle.batch.validate_many: threads by default, any concurrent.futures executor, a Dask cluster."""

from __future__ import annotations

import concurrent.futures
import re
import subprocess
import sys
from pathlib import Path

import pytest

import vantle
from vantle.batch import validate_many

from conftest import NOT_A_PDF

CORPUS = Path(__file__).resolve().parents[2].parent / "shared" / "corpus"


def _in_process(path: str) -> list[str] | str:
    try:
        return [r.to_json() for r in vantle.validate_claims(path)]
    except vantle.ValidationError as error:
        return type(error).__name__


def _results(results) -> dict[str, list[str] | str]:
    out = {}
    for result in results:
        assert result.path not in out, "every path is validated once"
        out[result.path] = [r.to_json() for r in result.reports] if result.error is None else result.error_type
    return out


def test_threads_and_a_process_pool_agree_with_in_process_runs(write, pdfa1b_pdf, bad_header_pdfa2b_pdf, plain_pdf):
    paths = [
        str(write("a.pdf", pdfa1b_pdf)),
        str(write("b.pdf", bad_header_pdfa2b_pdf)),
        str(write("c.pdf", plain_pdf)),
        str(write("d.pdf", b"not a pdf")),
    ]
    expected = {p: _in_process(p) for p in paths}
    assert _results(validate_many(paths)) == expected
    assert _results(validate_many(iter(paths), max_pending=1)) == expected
    with concurrent.futures.ProcessPoolExecutor(max_workers=2) as pool:
        assert _results(validate_many(paths, executor=pool)) == expected
    explicit = list(validate_many(paths[:1], profile="2b"))
    assert explicit[0].reports[0].profile.value == "2b"


def test_an_item_that_is_no_path_is_an_error_of_its_own(write, pdfa1b_pdf):
    first, last = str(write("a.pdf", pdfa1b_pdf)), str(write("b.pdf", pdfa1b_pdf))
    results = {r.path: r for r in validate_many([first, None, 3, last], max_pending=1)}
    assert set(results) == {first, "None", "3", last}  # nothing after the bad items is dropped
    assert results[first].is_compliant and results[last].is_compliant
    for bad in ("None", "3"):
        assert results[bad].error_type == "TypeError" and not results[bad].is_compliant
    assert results["None"].error == "path must be str, bytes or os.PathLike, not NoneType"


def test_limits_reach_the_workers_of_a_process_pool(write, pdfa1b_pdf):
    path = str(write("a.pdf", pdfa1b_pdf))
    with concurrent.futures.ProcessPoolExecutor(max_workers=1) as pool:
        results = list(validate_many([path], executor=pool, limits=vantle.SafetyLimits(max_input_size=10)))
    assert results[0].error == f"input is {len(pdfa1b_pdf)} bytes, exceeding the 10-byte limit"


@pytest.fixture
def generated_folder(write, pdfa1b_pdf, bad_header_pdfa2b_pdf, plain_pdf) -> list[str]:
    """Files of every outcome: compliant, failing, two claims, no claim, no PDF at all."""
    from test_claims import both_claims_xmp
    from conftest import build_pdf

    return [
        str(write("set/a.pdf", pdfa1b_pdf)),
        str(write("set/b.pdf", bad_header_pdfa2b_pdf)),
        str(write("set/c.pdf", build_pdf(xmp=both_claims_xmp(), version="1.7"))),
        str(write("set/d.pdf", plain_pdf)),
        str(write("set/sub/e.pdf", NOT_A_PDF)),
    ]


def test_a_dask_local_cluster_gives_the_in_process_reports(generated_folder):
    distributed = pytest.importorskip("distributed")
    paths = list(generated_folder)
    paths += [str(f) for f in sorted(CORPUS.rglob("*.pdf"))[:40]]  # more kinds of report where the corpus is
    expected = {p: _in_process(p) for p in paths}
    with distributed.LocalCluster(
        n_workers=2, threads_per_worker=1, processes=True, dashboard_address=None
    ) as cluster, distributed.Client(cluster) as client:
        got = _results(validate_many(paths, executor=client.get_executor()))
    assert got == expected


def _documented_script() -> str:
    """The complete script of docs/cluster.md, as the page shows it."""
    page = (Path(__file__).resolve().parents[2] / "docs" / "cluster.md").read_text()
    scripts = [block for block in re.findall(r"```python\n(.*?)```", page, re.S) if "__main__" in block]
    assert len(scripts) == 1, "docs/cluster.md shows one complete script"
    return scripts[0]


def test_the_documented_cluster_script_runs_as_written(tmp_path, generated_folder, monkeypatch):
    pytest.importorskip("distributed")
    script = tmp_path / "validate_archive.py"
    script.write_text(_documented_script())
    done = subprocess.run([sys.executable, script.name, "set", "results.jsonl"], cwd=tmp_path, capture_output=True,
                          timeout=300)
    assert done.returncode == 2, done.stderr  # d.pdf and e.pdf cannot be validated
    assert done.stdout.decode() == "2 file(s) not compliant, 2 could not be validated\n"
    errors = [line for line in done.stderr.decode().splitlines() if line.startswith("set/")]
    assert sorted(line.split(":")[0:2] for line in errors) == [["set/d.pdf", " ProfileError"],
                                                               ["set/sub/e.pdf", " ParseError"]]
    monkeypatch.chdir(tmp_path)  # the script names the files as found from there
    in_process = [r.to_json() for p in ("set/a.pdf", "set/b.pdf", "set/c.pdf") for r in vantle.validate_claims(p)]
    assert sorted((tmp_path / "results.jsonl").read_text().splitlines()) == sorted(in_process)
