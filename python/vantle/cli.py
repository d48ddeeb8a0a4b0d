"""The ``vantle`` command: validate PDF files, folders of PDF files or standard input.

Without --profile every profile a document declares is validated (a file that claims PDF/A and
PDF/UA gets two reports). Exit status: 0 when every file complies with every claim, 1 when at least
one does not (after --ignore and --baseline), 2 when a file could not be validated (missing,
unreadable, parse, limit or profile error) or on a usage error.
"""

from __future__ import annotations

import argparse
import collections
import concurrent.futures
import inspect
import json
import os
import stat
import sys
import threading
import time
from dataclasses import dataclass, field
from typing import IO, Callable, Iterator, Sequence

from . import _outputs, _vantle
from ._enums import ValidationProfile
from ._outputs import display_name, error_text, file_key, printable
from ._resume import ResumeError, resume_point
from ._vantle import SafetyLimits, ValidationError, ValidationFailure, ValidationReport

EXIT_COMPLIANT = 0
EXIT_NOT_COMPLIANT = 1
EXIT_ERROR = 2

STDIN = "-"
_U64_MAX = 2**64 - 1
_READ_CHUNK = 1 << 20

# The SafetyLimits fields, in constructor order; each becomes a --max-... option.
LIMIT_FIELDS = tuple(inspect.signature(SafetyLimits).parameters)


# --- arguments ---------------------------------------------------------------------------------


def _non_negative(text: str) -> int:
    try:
        value = int(text, 10)
    except ValueError:
        raise argparse.ArgumentTypeError(f"invalid non-negative integer: {text!r}") from None
    if value < 0 or value > _U64_MAX:
        raise argparse.ArgumentTypeError(f"value out of range: {text}")
    return value


def _positive(text: str) -> int:
    value = _non_negative(text)
    if value == 0:
        raise argparse.ArgumentTypeError("must be at least 1")
    return value


def version_text() -> str:
    """The package version and the versions of the libraries the reader is built on."""
    libraries = _vantle._library_versions()
    built_with = ", ".join(f"{name} {version}" for name, version in sorted(libraries.items()))
    return f"vantle {_outputs.package_version()} ({built_with})\n"


def profiles_text() -> str:
    """A table of the profiles: the code --profile takes, the name, the rules a report counts."""
    rows = [("CODE", "PROFILE", "RULES")]
    rows += [(p.value, p.display_name, str(_vantle._rule_total(p.value))) for p in ValidationProfile]
    widths = [max(len(row[i]) for row in rows) for i in range(2)]
    return "".join(f"{code:<{widths[0]}}  {name:<{widths[1]}}  {rules:>5}\n" for code, name, rules in rows)


class _PrintAndExit(argparse.Action):
    """An option that prints a text and ends the command (as --help does), whatever else is given."""

    def __init__(self, option_strings, dest, text: Callable[[], str], **kwargs):
        super().__init__(option_strings, dest, nargs=0, default=argparse.SUPPRESS, **kwargs)
        self.text = text

    def __call__(self, parser, namespace, values, option_string=None):
        sys.stdout.write(self.text())
        sys.stdout.flush()
        parser.exit()


def build_parser() -> argparse.ArgumentParser:
    parser = argparse.ArgumentParser(
        prog="vantle",
        description="Validate PDF files against PDF/A and PDF/UA profiles.",
        epilog="Exit status: 0 all files comply, 1 at least one does not, 2 a file could not be validated "
        "or usage error.",
    )
    parser.add_argument(
        "--version",
        action=_PrintAndExit,
        text=version_text,
        help="print the version of vantle and of the libraries it was built with, and exit",
    )
    parser.add_argument(
        "--list-profiles",
        action=_PrintAndExit,
        text=profiles_text,
        help="print the profile codes --profile takes, with their names and rule counts, and exit",
    )
    parser.add_argument(
        "paths",
        nargs="+",
        metavar="PATH",
        help="a PDF file, a folder (searched recursively for *.pdf, any case), or - for standard input",
    )
    parser.add_argument(
        "--profile",
        metavar="CODE",
        help="profile to apply (1b, 1a, 2b, 2a, 2u, 3b, 3a, 3u, ua1, or spellings such as PDF/A-2b; "
        "--list-profiles shows them); default: every profile the document declares",
    )
    parser.add_argument(
        "--format",
        choices=("text", "json", "jsonl", "junit", "sarif"),
        default="text",
        help="output format: text, json, jsonl (one object per file and profile), junit (JUnit XML) or "
        "sarif (SARIF 2.1.0)",
    )
    parser.add_argument("--output", metavar="FILE", help="write results to FILE instead of standard output")
    parser.add_argument(
        "--jobs",
        type=_positive,
        default=os.cpu_count() or 1,
        metavar="N",
        help="number of files validated at the same time (default: the number of CPUs)",
    )
    parser.add_argument("--fast", action="store_true", help="compliance-only mode: one verdict per file")
    parser.add_argument(
        "--resume",
        metavar="FILE",
        help="JSON lines in FILE: skip the files already recorded there and append the others "
        "(a run cut short can be started again with the same command)",
    )
    parser.add_argument(
        "--summary",
        action="store_true",
        help="end with a table: for each rule, how many files failed it and under which profiles; and "
        "the files that raised errors (with --resume: every file the output holds)",
    )
    parser.add_argument(
        "--ignore",
        action="append",
        default=[],
        metavar="RULE_ID",
        help="do not count failures of RULE_ID (repeatable); an id without its profile prefix "
        "(DEVICE-RGB-001) ignores the rule under every profile; the reports still list them",
    )
    parser.add_argument(
        "--baseline",
        metavar="FILE",
        help="do not count the (file, rule id) pairs accepted in FILE (written by --write-baseline; "
        "files are matched by path, however they are named on the command line)",
    )
    parser.add_argument(
        "--write-baseline",
        metavar="FILE",
        help="write every (file, rule id) pair that failed to FILE, for --baseline",
    )
    parser.add_argument(
        "--max-failures",
        type=_non_negative,
        metavar="N",
        help="list at most N failures per file in text output",
    )
    limits = parser.add_argument_group("safety limits")
    limits.add_argument(
        "--unlimited",
        action="store_true",
        help="disable all safety limits (use only with trusted files); --max-... options still apply",
    )
    for field in LIMIT_FIELDS:
        default = getattr(SafetyLimits, "DEFAULT_" + field.upper())
        limits.add_argument(
            "--" + field.replace("_", "-"),
            dest=field,
            type=_non_negative,
            metavar="N",
            help=f"default: {default}",
        )
    return parser


def limits_from_args(args: argparse.Namespace) -> SafetyLimits:
    limits = SafetyLimits.unlimited() if args.unlimited else SafetyLimits()
    for field in LIMIT_FIELDS:
        value = getattr(args, field)
        if value is not None:
            setattr(limits, field, value)
    return limits


def _check_profile(profile: str | None) -> str | None:
    """The profile parser's message when `profile` names no profile, else None."""
    if profile is None:
        return None
    try:
        # Arguments are converted before any input is read, so an empty buffer checks only the name.
        _vantle.is_pdf_compliant_bytes(b"", profile=profile)
    except (ValueError, TypeError) as error:
        return str(error)
    except ValidationError:
        pass
    return None


# --- inputs ------------------------------------------------------------------------------------


@dataclass
class Input:
    name: str  # as shown to the user and written to "file"
    key: bytes  # the path's bytes, which records and baselines name the file by
    path: str | None  # None for standard input
    error: str | None = None  # set when the input could not even be listed

    @classmethod
    def of_path(cls, path: str, error: str | None = None) -> Input:
        return cls(display_name(path), file_key(path), None if error is not None else path, error)


def expand_inputs(paths: Sequence[str], warn: Callable[[str], None]) -> list[Input]:
    inputs: list[Input] = []
    for path in paths:
        if path == STDIN:
            inputs.append(Input(STDIN, file_key(STDIN), None))
        elif os.path.isdir(path):
            found = list(_walk_pdfs(path))
            if not found:
                warn(f"{display_name(path)}: no PDF files found")
            inputs.extend(found)
        else:
            # Missing and unreadable paths are validated all the same: the error names the file.
            inputs.append(Input.of_path(path))
    return inputs


def _walk_pdfs(root: str) -> Iterator[Input]:
    errors: list[OSError] = []
    for directory, dirnames, filenames in os.walk(root, onerror=errors.append):
        dirnames.sort()
        for error in errors:
            name = error.filename if isinstance(error.filename, str) else directory
            yield Input.of_path(name, error.strerror or str(error))
        errors.clear()
        for filename in sorted(filenames):
            if filename.lower().endswith(".pdf"):
                full = os.path.join(directory, filename)
                if _is_regular_file(full):  # a FIFO or device named *.pdf would block or never end
                    yield Input.of_path(full)
    for error in errors:
        name = error.filename if isinstance(error.filename, str) else root
        yield Input.of_path(name, error.strerror or str(error))


def _is_regular_file(path: str) -> bool:
    try:
        return stat.S_ISREG(os.stat(path).st_mode)
    except OSError:
        return True  # listed all the same: validating it reports the error with the file's name


def _file_identity(path: str) -> tuple:
    """What tells files apart: device and inode of a file that exists, else the resolved path."""
    try:
        info = os.stat(path)
    except OSError:
        return ("missing", os.path.realpath(path))
    return info.st_dev, info.st_ino


def output_among_inputs(output: str, inputs: Sequence[Input]) -> bool:
    """Whether an output file is one of the files to validate: opening it for writing would empty
    that PDF before it is read (or a missing input would be read as what was written)."""
    target = _file_identity(output)
    return any(item.path is not None and _file_identity(item.path) == target for item in inputs)


def output_clash(outputs: Sequence[tuple[str, str | None]], inputs: Sequence[Input]) -> str | None:
    """Why the files that options write (option, path) cannot be written, or None: each must be
    none of the inputs and no other option's file."""
    given = [(option, path) for option, path in outputs if path is not None]
    for option, path in given:
        if output_among_inputs(path, inputs):
            return f"{option} {display_name(path)} is one of the files to validate"
    for i, (option, path) in enumerate(given):
        for other, other_path in given[:i]:
            if _file_identity(path) == _file_identity(other_path):
                return f"{option} {display_name(path)} is the file of {other} as well"
    return None


def read_stdin(limit: int) -> bytes:
    """Standard input up to the input-size limit: reading stops one byte past it, so an endless
    stream ends in a limit error rather than running forever."""
    if sys.stdin is None:
        raise OSError("standard input is not available")
    stream = sys.stdin.buffer
    kept = bytearray()
    while len(kept) <= limit:
        chunk = stream.read(min(_READ_CHUNK, limit + 1 - len(kept)))
        if not chunk:
            return bytes(kept)
        kept += chunk
    size = len(kept)
    try:
        # Redirected from a file, the whole size is known without reading it.
        info = os.fstat(stream.fileno())
        if stat.S_ISREG(info.st_mode):
            size = max(size, info.st_size)
    except (OSError, ValueError):
        pass
    raise _vantle.SafetyLimitError(f"input is {size} bytes, exceeding the {limit}-byte limit")


# --- validation --------------------------------------------------------------------------------


@dataclass
class Outcome:
    """One file's result: a report per validated profile (one, or one per claim), or in
    compliance-only mode a verdict per profile, or an error."""

    name: str
    key: bytes
    reports: list[ValidationReport] = field(default_factory=list)
    verdicts: list[bool] = field(default_factory=list)
    error: str | None = None
    hint: str | None = None  # what to do about the error
    seconds: float = 0.0  # how long the validation took

    @property
    def is_compliant(self) -> bool:
        if self.reports:
            return all(r.is_compliant for r in self.reports)
        return bool(self.verdicts) and all(self.verdicts)


# What to do about a document whose declaration names no profile this command can apply.
PROFILE_HINT = "name a profile with --profile CODE (vantle --list-profiles shows the codes)"


def _compliance(data: bytes | None, path: str | None, options: dict) -> list[bool]:
    try:
        if path is None:
            return [_vantle.is_pdf_compliant_bytes(data, **options)]
        return [_vantle.is_pdf_compliant(path, **options)]
    except _vantle.ProfileError as error:
        # Both claims at once: the quick verdict has no single profile, so each claim is validated.
        if options.get("profile") is not None or error.reason != "both_claims":
            raise
    reports = _claims(data, path, options)
    return [r.is_compliant for r in reports]


def _claims(data: bytes | None, path: str | None, options: dict) -> list[ValidationReport]:
    limits = options.get("limits")
    if path is None:
        return _vantle._validate_claims_bytes(data, limits=limits)
    return _vantle._validate_claims(path, limits=limits)


def validate_input(
    item: Input, stdin_data: bytes | None, stdin_error: str | None, options: dict, fast: bool
) -> Outcome:
    started = time.monotonic()
    outcome = _validate_input(item, stdin_data, stdin_error, options, fast)
    outcome.seconds = time.monotonic() - started
    return outcome


def _validate_input(
    item: Input, stdin_data: bytes | None, stdin_error: str | None, options: dict, fast: bool
) -> Outcome:
    if item.error is not None:
        return Outcome(item.name, item.key, error=item.error)
    try:
        data = None
        if item.path is None:
            if stdin_error is not None:
                return Outcome(item.name, item.key, error=stdin_error)
            assert stdin_data is not None
            data = stdin_data
        if fast:
            return Outcome(item.name, item.key, verdicts=_compliance(data, item.path, options))
        if options.get("profile") is None:
            return Outcome(item.name, item.key, reports=_claims(data, item.path, options))
        if data is not None:
            return Outcome(item.name, item.key, reports=[_vantle.validate_pdf_bytes(data, **options)])
        return Outcome(item.name, item.key, reports=[_vantle.validate_pdf(item.path, **options)])
    except _vantle.ProfileError as error:
        return Outcome(item.name, item.key, error=error_text(error), hint=PROFILE_HINT)
    except (ValidationError, OSError, ValueError) as error:
        return Outcome(item.name, item.key, error=error_text(error))
    except Exception as error:  # noqa: BLE001  one file's failure never stops the batch
        return Outcome(item.name, item.key, error=f"internal error: {type(error).__name__}: {error}")


def run_in_order(
    work: Callable[[Input], Outcome],
    inputs: Sequence[Input],
    jobs: int,
    on_done: Callable[[], None],
) -> Iterator[Outcome]:
    """Outcomes in input order, computed on `jobs` threads with a bounded look-ahead.

    The look-ahead is wide enough that one slow file at the head of the queue does not leave the
    other threads idle, and bounded so a huge batch does not hold every report at once."""
    window = max(1, jobs) * 64
    pool = concurrent.futures.ThreadPoolExecutor(max_workers=max(1, min(jobs, len(inputs))))
    pending: collections.deque[concurrent.futures.Future[Outcome]] = collections.deque()
    finished = False
    try:
        queue = iter(inputs)
        while True:
            while len(pending) < window:
                item = next(queue, None)
                if item is None:
                    break
                future = pool.submit(work, item)
                future.add_done_callback(lambda _f: on_done())
                pending.append(future)
            if not pending:
                finished = True
                return
            yield pending.popleft().result()
    finally:
        # Cut short (Ctrl-C, a write error): drop what has not started and do not wait for what
        # is running; the caller decides whether the process waits for it.
        pool.shutdown(wait=finished, cancel_futures=True)


# --- rendering ---------------------------------------------------------------------------------


def failure_text(failure: ValidationFailure) -> str:
    text = f"[{failure.rule_id}] {failure.category.name}: {failure.message}"
    object_id = failure.object_id
    if object_id is not None:
        text += f" (object {object_id.object_number} {object_id.generation})"
    return text


def report_text(report: ValidationReport, max_failures: int | None) -> str:
    """The report's text rendering with every line made printable (messages carry names and text
    from the document), and at most `max_failures` failures listed."""
    text = str(report)
    failures = report.failures
    listed = "".join(failure_text(f) + "\n" for f in failures)
    header = text[: len(text) - len(listed)] if text.endswith(listed) else text
    header = "".join(printable(line) + "\n" for line in header.splitlines())
    shown = failures if max_failures is None else failures[:max_failures]
    body = "".join(printable(failure_text(f)) + "\n" for f in shown)
    if len(shown) == len(failures):
        return header + body
    return f"{header}{body}... {len(failures) - len(shown)} more failure(s) not listed\n"


_FILE_MEMBER = '{"file":'


def json_with_file(text: str, name: str, key: bytes) -> str:
    """The report's compact JSON with "file" as its first key (added when the report has none),
    followed by "file_bytes" when the path is not valid UTF-8."""
    if not text.startswith(_FILE_MEMBER):
        text = _FILE_MEMBER + json.dumps(name, ensure_ascii=False) + "," + text[1:]
    escaped = _outputs.file_bytes_text(key)
    if escaped is None:
        return text
    _, end = json.JSONDecoder().raw_decode(text, len(_FILE_MEMBER))
    return text[:end] + ',"file_bytes":' + json.dumps(escaped) + text[end:]


def verdict_json(outcome: Outcome) -> str:
    verdict: dict[str, object] = {"file": outcome.name}
    escaped = _outputs.file_bytes_text(outcome.key)
    if escaped is not None:
        verdict["file_bytes"] = escaped
    verdict["compliant"] = outcome.is_compliant
    return json.dumps(verdict, ensure_ascii=False, separators=(",", ":"))


class Writer:
    """Writes results in input order in the chosen format."""

    def __init__(self, stream: IO[bytes], fmt: str, fast: bool, max_failures: int | None, several: bool):
        self.stream = stream
        self.format = fmt
        self.fast = fast
        self.max_failures = max_failures
        self.several = several
        self.count = 0

    def _write(self, text: str) -> None:
        self.stream.write(text.encode("utf-8", "surrogateescape"))
        self.stream.flush()

    def write_text(self, text: str) -> None:
        self._write(text)

    def begin(self) -> None:
        if self.format == "json" and self.several:
            self._write("[")

    def add(self, outcome: Outcome) -> None:
        """Writes one file's results in one write, so an interrupted run leaves whole files."""
        if self.format in ("junit", "sarif"):
            return  # written at the end, from every outcome
        if self.format == "text":
            if self.fast:
                verdict = "compliant" if outcome.is_compliant else "not compliant"
                self._write(f"{printable(outcome.name)}: {verdict}\n")
                self.count += 1
                return
            parts = []
            for report in outcome.reports:
                text = report_text(report, self.max_failures)
                if self.several or len(outcome.reports) > 1:
                    text = ("\n" if self.count else "") + f"File: {printable(outcome.name)}\n" + text
                parts.append(text)
                self.count += 1
            self._write("".join(parts))
            return
        if self.fast:
            items = [verdict_json(outcome)]
        else:
            items = [json_with_file(report.to_json(), outcome.name, outcome.key) for report in outcome.reports]
        if self.format == "jsonl":
            self._write("".join(item + "\n" for item in items))
        elif self.several:
            self._write("".join(("," if self.count + i else "") + item for i, item in enumerate(items)))
        elif len(items) == 1:
            self._write(items[0] + "\n")
        else:
            # One file that claims two profiles: its reports as an array.
            self._write("[" + ",".join(items) + "]\n")
        self.count += len(items)

    def end(self) -> None:
        if self.format == "json" and self.several:
            self._write("]\n")

    def close_interrupted(self) -> None:
        """Ends output cut short so that what was written stays valid: a JSON array is closed
        (text and JSON lines are written one whole item at a time)."""
        self.end()


class Progress:
    """A one-line progress bar on a terminal: files done, rate and time left."""

    WIDTH = 24

    def __init__(self, stream: IO[str], total: int, enabled: bool):
        self.stream = stream
        self.total = total
        self.enabled = enabled
        self.done = 0
        self.start = time.monotonic()
        self.lock = threading.Lock()
        self.shown = False

    def advance(self) -> None:
        with self.lock:
            self.done += 1
            self._draw()

    def _draw(self) -> None:
        if not self.enabled:
            return
        elapsed = max(time.monotonic() - self.start, 1e-9)
        rate = self.done / elapsed
        filled = self.WIDTH * self.done // max(self.total, 1)
        bar = "#" * filled + "-" * (self.WIDTH - filled)
        left = (self.total - self.done) / rate if rate > 0 else 0.0
        counts = f"{self.done}/{self.total} files, {rate:.1f} files/s, {_duration(left)} left"
        self.stream.write(f"\r[{bar}] {counts}")
        self.stream.flush()
        self.shown = True

    def _clear(self) -> None:
        if self.shown:
            self.stream.write("\r\x1b[K")
            self.stream.flush()
            self.shown = False

    def message(self, text: str) -> None:
        """Prints a line on the same stream without tearing the bar."""
        with self.lock:
            self._clear()
            self.stream.write(text + "\n")
            self.stream.flush()
            if self.done:
                self._draw()

    def finish(self) -> None:
        with self.lock:
            self._clear()
            self.enabled = False


def _duration(seconds: float) -> str:
    seconds = int(seconds + 0.5)
    if seconds < 60:
        return f"{seconds}s"
    minutes, seconds = divmod(seconds, 60)
    if minutes < 60:
        return f"{minutes}m{seconds:02d}s"
    hours, minutes = divmod(minutes, 60)
    return f"{hours}h{minutes:02d}m"


# --- main --------------------------------------------------------------------------------------


def main(argv: Sequence[str] | None = None) -> int:
    stderr = sys.stderr

    def error_line(text: str) -> None:
        stderr.write(f"vantle: {printable(text)}\n")
        stderr.flush()

    try:
        return _main(argv, error_line)
    except KeyboardInterrupt:
        # Ctrl-C before the batch began (standard input, listing folders): nothing was written.
        error_line("interrupted")
        return EXIT_INTERRUPTED


EXIT_INTERRUPTED = 130  # 128 + SIGINT, as shells report it


def _main(argv: Sequence[str] | None, error_line: Callable[[str], None]) -> int:
    parser = build_parser()
    try:
        args = parser.parse_args(argv)
    except SystemExit as exit_request:  # --help, or a usage error (argparse exits with 2)
        code = exit_request.code
        return code if isinstance(code, int) else EXIT_ERROR
    plan = _plan_run(args, parser, error_line)
    if isinstance(plan, int):
        return plan
    if plan.resuming and not plan.inputs:
        _print_summary(plan.summary, args, sys.stderr)
        return EXIT_COMPLIANT if plan.recorded_compliant else EXIT_NOT_COMPLIANT
    counts = _run_batch(args, plan, error_line)
    if isinstance(counts, int):
        return counts
    return _finish(args, plan, counts, error_line)


@dataclass
class _Plan:
    """What a run validates and how, settled before the first file is read."""

    options: dict
    limits: SafetyLimits
    acceptance: _outputs.Acceptance
    inputs: list
    resuming: bool = False
    append: bool = False
    recorded_compliant: bool = True  # the records an interrupted run left in --resume's file
    summary: _outputs.Summary | None = None


@dataclass
class _Counts:
    compliant: int = 0
    not_compliant: int = 0
    errors: int = 0
    seconds: float = 0.0
    baseline: set = field(default_factory=set)


def _plan_run(
    args: argparse.Namespace, parser: argparse.ArgumentParser, error_line: Callable[[str], None]
) -> _Plan | int:
    """The options, the inputs and the resume point; an exit status when the run cannot start."""
    stderr = sys.stderr
    profile_problem = _check_profile(args.profile)
    if profile_problem is not None:
        # The codes say what to type; the whole usage would bury them.
        codes = ", ".join(p.value for p in ValidationProfile)
        error_line(f"error: argument --profile: {profile_problem} (choose from {codes})")
        return EXIT_ERROR

    usage_problem = _check_combinations(args)
    if usage_problem is not None:
        parser.print_usage(stderr)
        error_line(f"error: {usage_problem}")
        return EXIT_ERROR
    known = _outputs.catalogued_rule_ids()
    for rule in dict.fromkeys(args.ignore):
        if rule not in known:
            error_line(f"warning: --ignore {rule}: no profile has a rule with this id")
    acceptance = _outputs.Acceptance(ignored_rules=frozenset(args.ignore))
    if args.baseline is not None:
        try:
            acceptance.accepted = _outputs.read_baseline(args.baseline)
        except _outputs.BaselineError as error:
            error_line(f"error: {error}")
            return EXIT_ERROR

    limits = limits_from_args(args)
    plan = _Plan({"profile": args.profile, "limits": limits}, limits, acceptance, expand_inputs(args.paths, error_line))
    if not plan.inputs:
        error_line("error: no PDF files to validate")
        return EXIT_ERROR
    clash = output_clash(
        [("--output", args.output), ("--resume", args.resume), ("--write-baseline", args.write_baseline)], plan.inputs
    )
    if clash is not None:
        error_line(f"error: {clash}")
        return EXIT_ERROR
    plan.summary = _outputs.Summary(acceptance) if args.summary else None
    if args.resume is not None:
        plan.resuming = True
        args.output, args.format = args.resume, "jsonl"
        try:
            recorded = resume_point(args.resume)
        except OSError as error:
            error_line(f"error: cannot resume {display_name(args.resume)}: {error.strerror or error}")
            return EXIT_ERROR
        except ResumeError as error:
            error_line(f"error: cannot resume {display_name(args.resume)}: {error}")
            return EXIT_ERROR
        plan.append = True
        skipped = sum(1 for item in plan.inputs if item.key in recorded.keys)
        plan.inputs = [item for item in plan.inputs if item.key not in recorded.keys]
        if skipped:
            error_line(f"resuming: {skipped} file(s) already recorded in {display_name(args.resume)}")
        plan.recorded_compliant = recorded.complies(acceptance)
        if plan.summary is not None:
            recorded.summarise(plan.summary)  # the table covers the whole output, not this run alone
    return plan


def _run_batch(args: argparse.Namespace, plan: _Plan, error_line: Callable[[str], None]) -> _Counts | int:
    """Validates the inputs and writes their results; an exit status when the run cannot go on."""
    stderr = sys.stderr
    inputs, options, acceptance, summary = plan.inputs, plan.options, plan.acceptance, plan.summary
    stdin_data: bytes | None = None
    stdin_error: str | None = None
    if any(item.path is None and item.error is None for item in inputs):
        try:
            stdin_data = read_stdin(plan.limits.max_input_size)
        except (ValidationError, OSError) as error:
            stdin_error = str(error)

    output_name = display_name(args.output) if args.output is not None else "standard output"
    if args.output is not None:
        try:
            out_stream: IO[bytes] = open(args.output, "ab" if plan.append else "wb")  # noqa: SIM115  closed below
        except OSError as error:
            error_line(f"error: cannot write {output_name}: {error.strerror or error}")
            return EXIT_ERROR
    else:
        out_stream = sys.stdout.buffer

    several = len(inputs) > 1
    progress = Progress(stderr, len(inputs), enabled=several and stderr.isatty())
    writer = Writer(out_stream, args.format, args.fast, args.max_failures, several)
    counts = _Counts()
    kept: list[Outcome] = []  # for the outputs written at the end
    keep = args.format in ("junit", "sarif")
    started = time.monotonic()
    pool_busy = threading.Event()  # set while validations may still be running on the pool

    def work(item: Input) -> Outcome:
        return validate_input(item, stdin_data, stdin_error, options, args.fast)

    def silence_stdout() -> None:
        # Later flushes (at exit) must not fail again on a closed pipe or a full disk.
        devnull = os.open(os.devnull, os.O_WRONLY)
        os.dup2(devnull, sys.stdout.fileno())
        os.close(devnull)

    try:
        try:
            writer.begin()
            pool_busy.set()
            for outcome in run_in_order(work, inputs, args.jobs, progress.advance):
                if summary is not None:
                    summary.add(outcome)
                if keep:
                    kept.append(outcome)
                if outcome.error is not None:
                    counts.errors += 1
                    line = f"vantle: {printable(outcome.name)}: {printable(outcome.error)}"
                    if outcome.hint is not None:
                        line += f" (hint: {outcome.hint})"
                    progress.message(line)
                    continue
                if args.write_baseline is not None:
                    counts.baseline |= _outputs.baseline_pairs(outcome)
                if _complies(outcome, acceptance):
                    counts.compliant += 1
                else:
                    counts.not_compliant += 1
                writer.add(outcome)
            pool_busy.clear()
            if args.format == "junit":
                writer.write_text(_outputs.junit_xml(kept, acceptance, time.monotonic() - started))
            elif args.format == "sarif":
                writer.write_text(_outputs.sarif_json(kept, acceptance, _outputs.package_version()))
            writer.end()
            if out_stream is not sys.stdout.buffer:
                out_stream.close()
        except BrokenPipeError:
            # The reader went away (for example `vantle ... | head`): stop quietly.
            silence_stdout()
            progress.finish()
            return EXIT_ERROR
        except OSError as error:
            # A full disk or a device that refuses writes: the results are lost, say so once.
            progress.finish()
            if out_stream is sys.stdout.buffer:
                silence_stdout()
            elif plan.resuming:
                _close_quietly(out_stream)  # the lines already written stand; a torn one is redone
            else:
                _discard(out_stream, args.output)
            error_line(f"error: cannot write {output_name}: {error.strerror or error}")
            return EXIT_ERROR
    except KeyboardInterrupt:
        progress.finish()
        if out_stream is sys.stdout.buffer:
            try:
                writer.close_interrupted()
            except OSError:
                silence_stdout()
        elif plan.resuming:
            # What a later --resume starts from: every whole line stays (a torn one is redone).
            _close_quietly(out_stream)
        else:
            _discard(out_stream, args.output)  # a partial file would pass for a complete one
        error_line("interrupted")
        if pool_busy.is_set():
            # Validations still running on the pool would hold the exit until they finish, and
            # nothing is waiting for their results: end the process now.
            try:
                sys.stdout.flush()
            except OSError:
                pass
            os._exit(EXIT_INTERRUPTED)
        return EXIT_INTERRUPTED
    progress.finish()
    counts.seconds = time.monotonic() - started
    return counts


def _finish(args: argparse.Namespace, plan: _Plan, counts: _Counts, error_line: Callable[[str], None]) -> int:
    """The baseline, the summary, the count line; the exit status."""
    stderr = sys.stderr
    if args.write_baseline is not None:
        try:
            with open(args.write_baseline, "w", encoding="utf-8") as stream:
                stream.write(_outputs.baseline_json(counts.baseline, args.write_baseline))
        except OSError as error:
            error_line(f"error: cannot write {display_name(args.write_baseline)}: {error.strerror or error}")
            return EXIT_ERROR
    _print_summary(plan.summary, args, stderr)

    if len(plan.inputs) > 1:
        stderr.write(
            f"{len(plan.inputs)} files, {counts.compliant} compliant, {counts.not_compliant} non-compliant, "
            f"{counts.errors} errors, {counts.seconds:.2f} seconds\n"
        )
        stderr.flush()

    if counts.errors:
        return EXIT_ERROR
    if counts.not_compliant or not plan.recorded_compliant:
        return EXIT_NOT_COMPLIANT
    return EXIT_COMPLIANT


def _print_summary(summary: _outputs.Summary | None, args: argparse.Namespace, stderr: IO[str]) -> None:
    if summary is None:
        return
    # Beside machine-readable output on standard output the table goes to standard error.
    machine = args.format != "text" and args.output is None
    target = stderr if machine else sys.stdout
    target.write(printable_lines(summary.text()))
    target.flush()


def _check_combinations(args: argparse.Namespace) -> str | None:
    if args.resume is not None:
        if args.output is not None:
            return "--resume names the output file; do not give --output as well"
        if args.format not in ("text", "jsonl"):
            return "--resume writes JSON lines; --format must be jsonl or left out"
    if args.fast:
        needs_failures = [
            name
            for name, given in (
                ("--format junit", args.format == "junit"),
                ("--format sarif", args.format == "sarif"),
                ("--ignore", bool(args.ignore)),
                ("--baseline", args.baseline is not None),
                ("--write-baseline", args.write_baseline is not None),
            )
            if given
        ]
        if needs_failures:
            return f"{needs_failures[0]} needs the failures: it cannot be combined with --fast"
    return None


def _complies(outcome: Outcome, acceptance: _outputs.Acceptance) -> bool:
    if outcome.reports:
        return all(acceptance.complies(outcome.key, r) for r in outcome.reports)
    return outcome.is_compliant


def printable_lines(text: str) -> str:
    return "".join(printable(line) + "\n" for line in text.splitlines())


def _close_quietly(stream: IO[bytes]) -> None:
    try:
        stream.close()
    except OSError:
        pass


def _discard(stream: IO[bytes], path: str) -> None:
    """Closes and removes an output file that could not be completed (a regular file only: a
    device such as /dev/full stays)."""
    _close_quietly(stream)
    try:
        if stat.S_ISREG(os.stat(path).st_mode):
            os.remove(path)
    except OSError:
        pass


if __name__ == "__main__":
    sys.exit(main())
