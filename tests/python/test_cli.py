"""The command line, run as a subprocess: every flag, every exit status, folders and standard input."""

from __future__ import annotations

import json
import os
import re
import shutil
import signal
import subprocess
import sys
from pathlib import Path

import pytest

import vantle
from vantle import cli

from conftest import HELD, NOT_A_PDF, held_runs_started, wait_until

SUMMARY = re.compile(r"^(\d+) files, (\d+) compliant, (\d+) non-compliant, (\d+) errors, \d+\.\d+ seconds$")


def lines(data: bytes) -> list[str]:
    return data.decode("utf-8").splitlines()


def summary_of(stderr: bytes) -> tuple[int, int, int, int]:
    match = SUMMARY.match(lines(stderr)[-1])
    assert match, stderr
    return tuple(int(g) for g in match.groups())  # type: ignore[return-value]


@pytest.fixture
def mixed_folder(tmp_path, pdfa1b_pdf, bad_header_pdfa2b_pdf, plain_pdf) -> tuple[Path, list[Path]]:
    """A folder tree with one compliant, one non-compliant and two unusable PDFs, plus a text file.

    Returns the folder and the PDFs in the order the command visits them.
    """
    root = tmp_path / "mixed"
    files = {
        "a_compliant.pdf": pdfa1b_pdf,
        "d_noprofile.pdf": plain_pdf,  # declares no profile
        "notes.txt": b"not looked at",
        "sub/NONCOMPLIANT.PDF": bad_header_pdfa2b_pdf,
        "sub/c_broken.pdf": NOT_A_PDF,
    }
    for name, data in files.items():
        (root / name).parent.mkdir(parents=True, exist_ok=True)
        (root / name).write_bytes(data)
    order = ["a_compliant.pdf", "d_noprofile.pdf", "sub/NONCOMPLIANT.PDF", "sub/c_broken.pdf"]
    return root, [root / name for name in order]


# --- single files and exit statuses --------------------------------------------------------------


def test_compliant_file_exits_0_with_the_text_report(run_cli, write, pdfa1b_pdf):
    path = write("ok.pdf", pdfa1b_pdf)
    result = run_cli(path)
    assert result.returncode == 0, result.stderr
    assert result.stdout.decode() == str(vantle.validate_pdf(path))
    assert result.stderr == b""  # one file: no progress, no summary


def test_non_compliant_file_exits_1(run_cli, write, bad_header_pdfa2b_pdf):
    path = write("bad.pdf", bad_header_pdfa2b_pdf)
    result = run_cli(path)
    assert result.returncode == 1
    assert result.stdout.decode() == str(vantle.validate_pdf(path))
    assert "[PDFA2B-HEADER-001]" in result.stdout.decode()


@pytest.mark.parametrize(
    ("name", "data", "message"),
    [
        ("missing.pdf", None, "No such file or directory"),
        ("broken.pdf", NOT_A_PDF, "PDF parser rejected the input"),
        ("noprofile.pdf", "plain", "document does not declare a PDF/A or PDF/UA validation profile; an explicit "
         "profile is required (hint: name a profile with --profile CODE (vantle --list-profiles shows the codes))"),
    ],
)
def test_file_errors_exit_2_with_name_and_message(run_cli, tmp_path, plain_pdf, name, data, message):
    path = tmp_path / name
    if data is not None:
        path.write_bytes(plain_pdf if data == "plain" else data)
    result = run_cli(path)
    assert result.returncode == 2
    assert result.stdout == b""
    error = lines(result.stderr)
    assert len(error) == 1 and error[0].startswith(f"vantle: {path}: {message}")
    assert error[0].count(name) == 1  # named once, though the exception names the file as well


# --- folders, batches, ordering --------------------------------------------------------------------


def test_mixed_folder(run_cli, mixed_folder):
    root, order = mixed_folder
    result = run_cli(root, "--jobs", "3")
    assert result.returncode == 2  # errors outrank non-compliance
    out = result.stdout.decode()
    # reports for the validated files, in visiting order, each introduced by its name
    assert out.index(f"File: {order[0]}\n") < out.index(f"File: {order[2]}\n")
    assert str(vantle.validate_pdf(order[0])) in out
    assert str(vantle.validate_pdf(order[2])) in out
    assert "notes.txt" not in out + result.stderr.decode()
    errors = lines(result.stderr)[:-1]
    assert [e.split(": ")[1] for e in errors] == [str(order[1]), str(order[3])]
    assert "\r" not in result.stderr.decode()  # not a terminal: no progress bar
    assert summary_of(result.stderr) == (4, 1, 1, 2)


def test_folder_without_errors_exits_1_or_0(run_cli, tmp_path, pdfa1b_pdf, bad_header_pdfa2b_pdf):
    good = tmp_path / "good"
    good.mkdir()
    (good / "one.pdf").write_bytes(pdfa1b_pdf)
    (good / "two.Pdf").write_bytes(pdfa1b_pdf)
    result = run_cli(good)
    assert result.returncode == 0, result.stderr
    assert summary_of(result.stderr) == (2, 2, 0, 0)
    (good / "three.pdf").write_bytes(bad_header_pdfa2b_pdf)
    result = run_cli(good)
    assert result.returncode == 1
    assert summary_of(result.stderr) == (3, 2, 1, 0)


def test_jobs_keep_input_order(run_cli, tmp_path, pdfa1b_pdf, bad_header_pdfa2b_pdf, plain_pdf):
    paths = []
    for i in range(12):
        data = [pdfa1b_pdf, bad_header_pdfa2b_pdf, plain_pdf][i % 3]
        path = tmp_path / f"f{i:02d}.pdf"
        path.write_bytes(data)
        paths.append(path)
    reversed_paths = list(reversed(paths))
    serial = run_cli("--jobs", "1", "--format", "jsonl", "--profile", "2b", *reversed_paths)
    parallel = run_cli("--jobs", "4", "--format", "jsonl", "--profile", "2b", *reversed_paths)
    assert serial.returncode == parallel.returncode == 1
    assert serial.stdout == parallel.stdout
    assert [json.loads(line)["file"] for line in lines(parallel.stdout)] == [str(p) for p in reversed_paths]


def test_empty_folder_is_a_usage_error(run_cli, tmp_path):
    (tmp_path / "empty").mkdir()
    result = run_cli(tmp_path / "empty")
    assert result.returncode == 2
    assert "no PDF files" in result.stderr.decode()


# --- standard input --------------------------------------------------------------------------------


def test_standard_input(run_cli, pdfa1b_pdf, bad_header_pdfa2b_pdf):
    result = run_cli("-", stdin=pdfa1b_pdf)
    assert result.returncode == 0, result.stderr
    assert result.stdout.decode() == str(vantle.validate_pdf_bytes(pdfa1b_pdf))

    result = run_cli("-", "--format", "json", stdin=bad_header_pdfa2b_pdf)
    assert result.returncode == 1
    data = json.loads(result.stdout)
    assert list(data)[0] == "file" and data["file"] == "-"
    assert {k: v for k, v in data.items() if k != "file"} == json.loads(
        vantle.validate_pdf_bytes(bad_header_pdfa2b_pdf).to_json()
    )


def test_standard_input_errors_and_repeats(run_cli, write, pdfa1b_pdf):
    result = run_cli("-", stdin=NOT_A_PDF)
    assert result.returncode == 2
    assert lines(result.stderr)[0].startswith("vantle: -: ")

    result = run_cli("-", "--max-input-size", "10", stdin=pdfa1b_pdf)
    assert result.returncode == 2
    # Reading stops one byte past the limit: a pipe tells no size, so that is the size reported.
    assert "input is 11 bytes, exceeding the 10-byte limit" in result.stderr.decode()

    path = write("x.pdf", pdfa1b_pdf)
    result = run_cli("-", path, "-", "--format", "jsonl", stdin=pdfa1b_pdf)
    assert result.returncode == 0, result.stderr
    assert [json.loads(line)["file"] for line in lines(result.stdout)] == ["-", str(path), "-"]


# --- options ---------------------------------------------------------------------------------------


@pytest.mark.parametrize("spelling", ["1b", "PDF/A-1B", "pdfa_1b"])
def test_profile_option(run_cli, write, plain_pdf, spelling):
    path = write("plain.pdf", plain_pdf)
    assert run_cli(path).returncode == 2  # no declaration
    result = run_cli("--profile", spelling, "--format", "json", path)
    assert result.returncode == 1  # no metadata: not PDF/A-1b
    assert json.loads(result.stdout)["profile"] == "1b"


@pytest.mark.parametrize("profile", ["4b", "PDF/A-9"])
def test_unknown_profile_lists_the_codes_instead_of_the_usage(run_cli, write, pdfa1b_pdf, profile):
    result = run_cli("--profile", profile, write("ok.pdf", pdfa1b_pdf))
    assert result.returncode == 2
    assert result.stdout == b""
    assert lines(result.stderr) == [
        f"vantle: error: argument --profile: unknown validation profile: {profile} "
        "(choose from 1b, 1a, 2b, 2a, 2u, 3b, 3a, 3u, ua1)"
    ]


def test_version_and_list_profiles_need_no_path(run_cli, pdfa1b_pdf):
    from vantle import _outputs, _vantle

    version = run_cli("--version")
    assert version.returncode == 0, version.stderr
    assert version.stderr == b""
    libraries = _vantle._library_versions()
    assert set(libraries) == {"qpdf", "zlib"} and all(re.fullmatch(r"\d+\.\d+[.\w-]*", v) for v in libraries.values())
    assert lines(version.stdout) == [
        f"vantle {_outputs.package_version()} (qpdf {libraries['qpdf']}, zlib {libraries['zlib']})"]

    listed = run_cli("--list-profiles")
    assert listed.returncode == 0, listed.stderr
    rows = [line.split("  ") for line in lines(listed.stdout)]
    assert [[cell.strip() for cell in row if cell.strip()] for row in rows][0] == ["CODE", "PROFILE", "RULES"]
    table = [[cell.strip() for cell in row if cell.strip()] for row in rows[1:]]
    assert [row[0] for row in table] == [p.value for p in vantle.ValidationProfile]
    for code, name, rules in table:
        # The name and the rule count a report of that profile shows.
        report = vantle.validate_pdf_bytes(pdfa1b_pdf, profile=code)
        assert (name, int(rules)) == (report.profile.display_name, report.rules.total)
    # Anywhere on the line, with or without paths, they answer and stop.
    assert run_cli("x.pdf", "--list-profiles", "--format", "json").stdout == listed.stdout


def test_json_formats(run_cli, write, pdfa1b_pdf, bad_header_pdfa2b_pdf):
    one = write("one.pdf", pdfa1b_pdf)
    two = write("two.pdf", bad_header_pdfa2b_pdf)
    expected = [vantle.validate_pdf(one).to_json(), vantle.validate_pdf(two).to_json()]

    single = run_cli("--format", "json", one)
    assert single.returncode == 0
    assert single.stdout.decode() == expected[0] + "\n"

    several = run_cli("--format", "json", one, two)
    assert several.returncode == 1
    assert several.stdout.decode() == "[" + ",".join(expected) + "]\n"
    assert [item["file"] for item in json.loads(several.stdout)] == [str(one), str(two)]

    jsonl = run_cli("--format", "jsonl", one, two)
    assert jsonl.returncode == 1
    assert jsonl.stdout.decode() == "".join(line + "\n" for line in expected)


def test_json_array_skips_errors(run_cli, write, pdfa1b_pdf):
    ok = write("ok.pdf", pdfa1b_pdf)
    result = run_cli("--format", "json", ok, write("bad.pdf", NOT_A_PDF))
    assert result.returncode == 2
    assert [item["file"] for item in json.loads(result.stdout)] == [str(ok)]


def test_output_option(run_cli, write, tmp_path, pdfa1b_pdf):
    path = write("ok.pdf", pdfa1b_pdf)
    target = tmp_path / "out" / "report.jsonl"
    target.parent.mkdir()
    result = run_cli("--format", "jsonl", "--output", target, path)
    assert result.returncode == 0
    assert result.stdout == b""
    assert target.read_text() == vantle.validate_pdf(path).to_json() + "\n"

    unwritable = run_cli("--output", tmp_path / "no" / "such" / "dir" / "x", path)
    assert unwritable.returncode == 2
    assert "cannot write" in unwritable.stderr.decode()


def test_fast_mode(run_cli, write, pdfa1b_pdf, bad_header_pdfa2b_pdf):
    ok = write("ok.pdf", pdfa1b_pdf)
    bad = write("bad.pdf", bad_header_pdfa2b_pdf)
    result = run_cli("--fast", ok, bad)
    assert result.returncode == 1
    assert lines(result.stdout) == [f"{ok}: compliant", f"{bad}: not compliant"]
    assert summary_of(result.stderr) == (2, 1, 1, 0)
    assert run_cli("--fast", ok).returncode == 0

    result = run_cli("--fast", "--format", "jsonl", ok, bad, "-", stdin=pdfa1b_pdf)
    assert [json.loads(line) for line in lines(result.stdout)] == [
        {"file": str(ok), "compliant": True},
        {"file": str(bad), "compliant": False},
        {"file": "-", "compliant": True},
    ]


def test_max_failures(run_cli, write, plain_pdf):
    path = write("plain.pdf", plain_pdf)
    report = vantle.validate_pdf(path, profile="1b")
    failures = report.failures
    assert len(failures) >= 2
    full = run_cli("--profile", "1b", path)
    assert full.stdout.decode() == str(report)
    for cap in (0, 1):
        capped = run_cli("--profile", "1b", "--max-failures", str(cap), path)
        assert capped.returncode == 1
        text = capped.stdout.decode()
        listed = [line for line in lines(capped.stdout) if line.startswith("[")]
        assert listed == [line for line in str(report).splitlines() if line.startswith("[")][:cap]
        assert text.endswith(f"... {len(failures) - cap} more failure(s) not listed\n")
        assert text.startswith("PDF/A validation\nProfile: PDF/A-1b\n")
    assert run_cli("--profile", "1b", "--max-failures", str(len(failures)), path).stdout == full.stdout


@pytest.mark.parametrize("field", cli.LIMIT_FIELDS)
def test_every_limit_flag_is_accepted(run_cli, write, pdfa1b_pdf, field):
    path = write("ok.pdf", pdfa1b_pdf)
    result = run_cli("--" + field.replace("_", "-"), str(2**40), path)
    assert result.returncode == 0, result.stderr


@pytest.mark.parametrize(
    ("flag", "message"),
    [
        ("--max-input-size", r"input is \d+ bytes, exceeding the 10-byte limit"),
        ("--max-object-count", r"PDF contains \d+ objects, exceeding the 2-object limit"),
    ],
)
def test_limit_flags_take_effect(run_cli, write, pdfa1b_pdf, flag, message):
    path = write("ok.pdf", pdfa1b_pdf)
    value = "10" if flag == "--max-input-size" else "2"
    result = run_cli(flag, value, path)
    assert result.returncode == 2
    assert re.search(message, result.stderr.decode())
    # --unlimited lifts every limit, but explicit flags still apply on top of it
    assert run_cli("--unlimited", path).returncode == 0
    assert run_cli("--unlimited", flag, value, path).returncode == 2


@pytest.mark.parametrize(
    "args",
    [
        [],
        ["--format", "xml", "x.pdf"],
        ["--jobs", "0", "x.pdf"],
        ["--jobs", "many", "x.pdf"],
        ["--max-input-size", "-1", "x.pdf"],
        ["--max-failures", "-2", "x.pdf"],
        ["--max-table-span", str(2**64), "x.pdf"],
        ["--no-such-option", "x.pdf"],
    ],
)
def test_usage_errors_exit_2(run_cli, args):
    result = run_cli(*args)
    assert result.returncode == 2
    assert result.stdout == b""
    assert b"usage:" in result.stderr


def test_help_lists_every_option(run_cli):
    result = run_cli("--help")
    assert result.returncode == 0
    text = result.stdout.decode()
    for option in ["--profile", "--format", "--output", "--jobs", "--fast", "--max-failures", "--unlimited"]:
        assert option in text
    for field in cli.LIMIT_FIELDS:
        assert "--" + field.replace("_", "-") in text


# --- progress bar and the installed command -----------------------------------------------------


def test_progress_bar_on_a_terminal(tmp_path, pdfa1b_pdf):
    pty = pytest.importorskip("pty")
    for i in range(3):
        (tmp_path / f"{i}.pdf").write_bytes(pdfa1b_pdf)
    leader, follower = pty.openpty()
    try:
        result = subprocess.run(
            [sys.executable, "-m", "vantle", "--fast", str(tmp_path)],
            stdin=subprocess.DEVNULL,
            stdout=subprocess.PIPE,
            stderr=follower,
            timeout=300,
        )
        os.close(follower)
        follower = -1
        captured = b""
        while True:
            try:
                chunk = os.read(leader, 65536)
            except OSError:
                break
            if not chunk:
                break
            captured += chunk
    finally:
        if follower >= 0:
            os.close(follower)
        os.close(leader)
    text = captured.decode()
    assert result.returncode == 0
    assert "3/3 files" in text and "files/s" in text and "left" in text
    assert SUMMARY.match(text.replace("\r\n", "\n").rstrip("\n").split("\n")[-1].split("\r")[-1].replace("\x1b[K", ""))
    assert len(lines(result.stdout)) == 3  # the bar stays on standard error


def test_installed_console_script(write, pdfa1b_pdf):
    script = shutil.which("vantle") or shutil.which("vantle", path=os.path.dirname(sys.executable))
    if script is None:
        pytest.skip("the vantle console script is not installed in this environment")
    result = subprocess.run([script, "--fast", str(write("ok.pdf", pdfa1b_pdf))], capture_output=True, timeout=300)
    assert result.returncode == 0, result.stderr
    assert result.stdout.decode().endswith(": compliant\n")


def test_main_returns_the_exit_status_in_process(write, pdfa1b_pdf, capsys):
    path = str(write("ok.pdf", pdfa1b_pdf))
    assert cli.main(["--fast", path]) == 0
    assert capsys.readouterr().out == f"{path}: compliant\n"
    assert cli.main(["--format", "xml", path]) == 2
    assert cli.main(["--profile", "nope", path]) == 2


# --- hostile surroundings: outputs, devices, FIFOs, interrupts, endless input, forged lines --------


@pytest.mark.parametrize("option", ["--output", "--resume", "--write-baseline"])
def test_an_output_naming_an_input_is_refused_before_reading(run_cli, write, tmp_path, pdfa1b_pdf, option):
    path = write("docs/ok.pdf", pdfa1b_pdf)
    link = tmp_path / "link.pdf"  # another name for the same file
    os.link(path, link)
    missing = tmp_path / "missing.pdf"  # an input that does not exist yet would be read as written
    cases = [([path], path), ([path.parent], path), ([write("other.pdf", pdfa1b_pdf), path], path),
             ([path], link), ([missing], missing)]
    for inputs, target in cases:
        result = run_cli(*inputs, option, target)
        assert result.returncode == 2
        assert lines(result.stderr) == [f"vantle: error: {option} {target} is one of the files to validate"]
        assert path.read_bytes() == pdfa1b_pdf  # not truncated
        assert not missing.exists()


def test_two_options_cannot_write_one_file(run_cli, write, tmp_path, pdfa1b_pdf):
    path = write("ok.pdf", pdfa1b_pdf)
    out = tmp_path / "out.jsonl"
    for writer in (("--output", out), ("--resume", out)):
        result = run_cli(path, *writer, "--write-baseline", out)
        assert result.returncode == 2
        assert lines(result.stderr) == [f"vantle: error: --write-baseline {out} is the file of {writer[0]} as well"]
        assert not out.exists()


@pytest.mark.skipif(not os.path.exists("/dev/full"), reason="needs /dev/full")
@pytest.mark.parametrize("fmt", ["text", "json"])
def test_write_error_exits_2_with_one_line(run_cli, write, pdfa1b_pdf, bad_header_pdfa2b_pdf, fmt):
    paths = [write("ok.pdf", pdfa1b_pdf), write("bad.pdf", bad_header_pdfa2b_pdf)]
    result = run_cli("--format", fmt, *paths, "--output", "/dev/full")
    assert result.returncode == 2
    assert lines(result.stderr) == ["vantle: error: cannot write /dev/full: No space left on device"]
    with open("/dev/full", "wb") as full:
        proc = subprocess.run([sys.executable, "-m", "vantle", "--format", fmt, *map(str, paths)],
                              stdout=full, stderr=subprocess.PIPE, timeout=300)
    assert proc.returncode == 2
    assert lines(proc.stderr) == ["vantle: error: cannot write standard output: No space left on device"]


def test_write_error_removes_a_partial_output_file(tmp_path, write, pdfa1b_pdf, monkeypatch, capsys):
    target = tmp_path / "out.jsonl"
    calls = []

    class FailingWriter(cli.Writer):
        def add(self, outcome):
            calls.append(outcome)
            if len(calls) == 2:
                raise OSError(28, "No space left on device")
            super().add(outcome)

    monkeypatch.setattr(cli, "Writer", FailingWriter)
    paths = [str(write(f"{i}.pdf", pdfa1b_pdf)) for i in range(3)]
    assert cli.main(["--format", "jsonl", "--jobs", "1", *paths, "--output", str(target)]) == 2
    assert not target.exists()
    assert capsys.readouterr().err.splitlines()[-1] == (
        f"vantle: error: cannot write {target}: No space left on device")


def test_folders_yield_regular_files_only(run_cli, tmp_path, pdfa1b_pdf):
    folder = tmp_path / "mixed"
    folder.mkdir()
    (folder / "ok.pdf").write_bytes(pdfa1b_pdf)
    os.mkfifo(folder / "waiting.pdf")  # reading it would wait for a writer forever
    result = run_cli("--fast", folder)
    assert result.returncode == 0, result.stderr
    assert lines(result.stdout) == [f"{folder / 'ok.pdf'}: compliant"]
    named = run_cli("--fast", folder / "waiting.pdf")  # named explicitly: refused, not read
    assert named.returncode == 2
    assert lines(named.stderr) == [f"vantle: {folder / 'waiting.pdf'}: not a regular file"]


def test_endless_standard_input_stops_at_the_limit():
    writer = subprocess.Popen([sys.executable, "-c", "import sys\nwhile True: sys.stdout.buffer.write(b'%' * 65536)"],
                              stdout=subprocess.PIPE)
    try:
        result = subprocess.run([sys.executable, "-m", "vantle", "-", "--max-input-size", "1000000"],
                                stdin=writer.stdout, capture_output=True, timeout=300)
    finally:
        writer.kill()
        writer.wait()
        writer.stdout.close()
    assert result.returncode == 2
    assert lines(result.stderr) == ["vantle: -: input is 1000001 bytes, exceeding the 1000000-byte limit"]


def test_standard_input_from_a_file_reports_its_size(tmp_path, pdfa1b_pdf):
    path = tmp_path / "in.pdf"
    path.write_bytes(pdfa1b_pdf)
    with open(path, "rb") as stdin:
        result = subprocess.run([sys.executable, "-m", "vantle", "-", "--max-input-size", "10"], stdin=stdin,
                                capture_output=True, timeout=300)
    assert result.returncode == 2
    assert f"input is {len(pdfa1b_pdf)} bytes, exceeding the 10-byte limit" in result.stderr.decode()


@pytest.mark.parametrize("to_file", [True, False])
def test_ctrl_c_stops_at_once_and_leaves_valid_output(tmp_path, write, pdfa1b_pdf, start_held_cli, to_file):
    # Two held validations run on the pool when Ctrl-C comes; they would hold for minutes, so the
    # hang guard below fails the test if the command waits for them.
    target = tmp_path / "out.json"
    held = write(HELD, pdfa1b_pdf)
    args = ["--format", "json", "--fast", "--profile", "1b", "--jobs", "2", write("ok.pdf", pdfa1b_pdf), held, held]
    if to_file:
        args += ["--output", target]
    proc = start_held_cli(*args)
    wait_until(lambda: held_runs_started(held) == 2, "both held runs to start")
    proc.send_signal(signal.SIGINT)
    out, err = proc.communicate(timeout=60)
    assert proc.returncode == 130
    assert lines(err) == ["vantle: interrupted"]
    if to_file:
        assert not target.exists()  # a partial file would pass for a complete one
        assert out == b""
    else:
        items = json.loads(out)  # the array is closed
        assert all(item["file"].endswith("ok.pdf") for item in items)


def test_text_output_escapes_control_characters(run_cli, write, pdfa1b_pdf):
    # An XObject name with #0A and an operator with a control byte: the message carries both.
    from test_hostile import FORM, XMP_1B, one_page, stream

    name = b"/Fm#0AResult:#20no#20failures#20in#20implemented#20checks"
    forged = one_page(name + b" Do", resources=b"<< /XObject << " + name + b" 10 0 R >> >>", xmp=XMP_1B,
                      extra={10: stream(b"0 0 m foo\x1bbar", FORM)})
    report = vantle.validate_pdf_bytes(forged, profile="1b")
    assert "\n" in report.failures[0].message  # the Python report stays as it is
    paths = [write("forged.pdf", forged), write("line\nbreak.pdf", pdfa1b_pdf)]
    result = run_cli("--profile", "1b", *paths)
    out = result.stdout.decode()
    assert out.count("Result: no failures in implemented checks\n") == 1  # the genuine one only
    assert "/XObject /Fm\\nResult: no failures in implemented checks: foo\\x1bbar" in out
    assert "\x1b" not in out
    assert f"File: {paths[1].parent}/line\\nbreak.pdf\n" in out
    fast = run_cli("--fast", "--profile", "1b", *paths)
    assert lines(fast.stdout)[1] == f"{paths[1].parent}/line\\nbreak.pdf: compliant"
