"""Outputs for continuous integration and for runs over many files: JUnit XML, SARIF 2.1.0, the
baseline of accepted failures, and the closing summary table.

Each takes `Outcome`-like records (name, reports, error) after the run, so the validation itself
knows nothing about them.
"""

from __future__ import annotations

import collections
import functools
import json
import os
import pathlib
import re
import urllib.parse
import xml.etree.ElementTree as ET
from dataclasses import dataclass, field
from typing import Iterable, Protocol, Sequence

from . import _vantle
from ._vantle import ValidationFailure, ValidationReport

SARIF_SCHEMA = "https://json.schemastore.org/sarif-2.1.0.json"
BASELINE_VERSION = 2


class OutcomeLike(Protocol):
    name: str  # the file as shown
    key: bytes  # the file as recorded: its path's bytes
    reports: list[ValidationReport]
    verdicts: list[bool]
    error: str | None
    seconds: float  # how long the file's validation took


def error_text(error: BaseException) -> str:
    """What went wrong with one file, for a line that names the file already: an operating-system
    error's own text (str() of one that carries the file name repeats it), else the message."""
    if isinstance(error, OSError) and error.strerror:
        return error.strerror
    return str(error) or type(error).__name__


# --- text from documents and file systems --------------------------------------------------------


def display_name(path: str) -> str:
    """A path as text that can always be printed: undecodable bytes become U+FFFD."""
    return path.encode("utf-8", "surrogateescape").decode("utf-8", "replace")


# C0 and C1 controls, DEL and the Unicode line and paragraph separators: what a terminal or a
# line-based reader takes for a line break or a command.
_CONTROL = re.compile("[\x00-\x1f\x7f-\x9f\u2028\u2029]")
_NAMED_ESCAPES = {"\n": "\\n", "\r": "\\r", "\t": "\\t"}


def _escape(match: re.Match[str]) -> str:
    char = match.group()
    if char in _NAMED_ESCAPES:
        return _NAMED_ESCAPES[char]
    code = ord(char)
    return f"\\x{code:02x}" if code <= 0xFF else f"\\u{code:04x}"


def printable(text: str) -> str:
    """`text` with every control character escaped (\\n, \\r, \\t, else \\xHH or \\uHHHH), so
    that text taken from a document (a name with #0A in it) cannot start a line of its own."""
    return _CONTROL.sub(_escape, text)


# What XML 1.0 cannot hold at all, beyond the controls `printable` escapes: surrogates, U+FFFE, U+FFFF.
_NOT_XML = re.compile("[\ud800-\udfff\ufffe\uffff]")


def markup_text(text: str) -> str:
    """`text` made printable and fit for XML 1.0 (JUnit) and for the viewers of SARIF logs: file
    names and messages carry what a document or a file system holds, control bytes included."""
    return _NOT_XML.sub(_escape, printable(text))


# --- file keys -----------------------------------------------------------------------------------
#
# Results and baselines name a file by its path's bytes, so two names that display alike (invalid
# UTF-8 shown as U+FFFD) stay two files. A record's "file" is the path as text; when the bytes are
# not valid UTF-8 it also has "file_bytes": the bytes with "%" and every byte outside printable ASCII
# written %XX. A record with "file" alone names the UTF-8 bytes of that text.

_KEPT_BYTES = "".join(chr(c) for c in range(0x20, 0x7F) if c != ord("%"))
_ESCAPED_BYTES = re.compile(r"(?:[\x20-\x24\x26-\x7e]|%[0-9A-Fa-f]{2})*")


def file_key(path: str) -> bytes:
    """The key of a path as Python holds it (undecodable bytes as surrogate escapes)."""
    return os.fsencode(path)


def file_bytes_text(key: bytes) -> str | None:
    """The "file_bytes" value of a key, None when the key is valid UTF-8 (its "file" says it all)."""
    try:
        key.decode("utf-8")
        return None
    except UnicodeDecodeError:
        return urllib.parse.quote_from_bytes(key, safe=_KEPT_BYTES)


def record_key(record: dict) -> bytes:
    """The key of a record with "file" (and maybe "file_bytes"); ValueError when they are malformed."""
    file = record.get("file")
    if not isinstance(file, str):
        raise ValueError('no "file" string')
    escaped = record.get("file_bytes")
    if escaped is None:
        return file.encode("utf-8", "surrogatepass")
    if not isinstance(escaped, str) or not _ESCAPED_BYTES.fullmatch(escaped):
        raise ValueError('"file_bytes" is not a %-escaped string')
    return urllib.parse.unquote_to_bytes(escaped)


# --- rule ids ------------------------------------------------------------------------------------
#
# Reports name a rule with the prefix of the profile they apply it under ("PDFA2B-HEADER-001",
# "PDFA3U-HEADER-001"); without the prefix ("HEADER-001") it names the rule whatever the profile.

_PROFILE_PREFIX = re.compile(r"(?:PDFA[1-3][ABU]|PDFUA1)-(?=.)")
PROFILE_CODES = ("1b", "1a", "2b", "2a", "2u", "3b", "3a", "3u", "ua1")


def rule_without_profile(rule_id: str) -> str:
    """The rule id without its profile prefix: "PDFA2B-HEADER-001" gives "HEADER-001"."""
    match = _PROFILE_PREFIX.match(rule_id)
    return rule_id[match.end() :] if match else rule_id


@functools.cache
def rule_catalogue(profile: str) -> dict[str, dict[str, str]]:
    """The rules of a profile by the id its reports give them: each with its family, what it
    requires (description) and the clause of the profile's standard ("ISO 19005-2 6.1.2")."""
    return {entry["id"]: entry for entry in _vantle._rule_catalogue(profile)}


@functools.cache
def catalogued_rule_ids() -> frozenset[str]:
    """Every rule id as some profile's reports name it, and every such id without its prefix."""
    ids = {rule for code in PROFILE_CODES for rule in rule_catalogue(code)}
    return frozenset(ids | {rule_without_profile(rule) for rule in ids})


def failure_line(failure: ValidationFailure) -> str:
    text = f"[{failure.rule_id}] {failure.category.name}: {failure.message}"
    object_id = failure.object_id
    if object_id is not None:
        text += f" (object {object_id.object_number} {object_id.generation})"
    return text


# --- accepted failures ---------------------------------------------------------------------------


@dataclass
class Acceptance:
    """Failures that do not count against the verdict: rules ignored everywhere (--ignore, by full id
    or by the id without its profile prefix, which ignores the rule under every profile) and
    (file, rule id) pairs accepted by a baseline file."""

    ignored_rules: frozenset[str] = frozenset()
    accepted: frozenset[tuple[bytes, str]] = frozenset()  # (baseline_path(file key), rule id)

    def counts(self, key: bytes, rule_id: str) -> bool:
        if rule_id in self.ignored_rules or rule_without_profile(rule_id) in self.ignored_rules:
            return False
        return not self.accepted or (baseline_path(key), rule_id) not in self.accepted

    def remaining(self, key: bytes, report: ValidationReport) -> list[ValidationFailure]:
        return [f for f in report.failures if self.counts(key, f.rule_id)]

    def complies(self, key: bytes, report: ValidationReport) -> bool:
        return not self.remaining(key, report)


class BaselineError(ValueError):
    pass


def parse_json(text: str | bytes) -> object:
    """JSON from a file the user names: ValueError with what is wrong for text that is not UTF-8 or
    not JSON, nesting too deep for the parser included."""
    try:
        if isinstance(text, bytes):
            text = text.decode("utf-8")
        return json.loads(text)
    except UnicodeDecodeError:
        raise ValueError("not UTF-8 text") from None
    except json.JSONDecodeError as error:
        raise ValueError(f"not JSON ({error})") from None
    except RecursionError:
        raise ValueError("not JSON this parser can read (nested too deeply)") from None


# A baseline names each file by its path relative to the baseline's own folder, normalised, so
# that `docs`, `./docs`, `docs/` and the absolute path name the same files, and a checkout can move.
# Version 1 files named them as typed, relative to the folder the command ran in.
STDIN_KEY = b"-"


@functools.lru_cache(maxsize=65536)
def baseline_path(key: bytes) -> bytes:
    """A file key as baselines compare it: the absolute path, normalised (standard input as it is)."""
    if key == STDIN_KEY:
        return key
    return os.path.abspath(key)


def _relative_key(key: bytes, folder: bytes) -> bytes:
    if key == STDIN_KEY:
        return key
    relative = os.path.relpath(baseline_path(key), folder)
    return b"./-" if relative == STDIN_KEY else relative  # a file named "-" is not standard input


def read_baseline(path: str) -> frozenset[tuple[bytes, str]]:
    """The (file, rule id) pairs of a baseline written by --write-baseline, each file as
    `baseline_path` gives it."""
    name = display_name(path)
    try:
        with open(path, "rb") as stream:
            data = parse_json(stream.read())
    except OSError as error:
        raise BaselineError(f"cannot read baseline {name}: {error.strerror or error}") from None
    except ValueError as error:
        raise BaselineError(f"baseline {name} is {error}") from None
    entries = data.get("accepted") if isinstance(data, dict) else None
    if not isinstance(entries, list):
        raise BaselineError(f'baseline {name} has no "accepted" list')
    version = data.get("version", 1)
    folder = os.path.dirname(os.path.abspath(os.fsencode(path))) if version != 1 else os.getcwdb()
    pairs = set()
    for entry in entries:
        if not isinstance(entry, dict) or not isinstance(entry.get("rule_id"), str):
            raise BaselineError(f'baseline {name}: every entry needs "file" and "rule_id" strings')
        try:
            key = record_key(entry)
        except ValueError as error:
            raise BaselineError(f"baseline {name}: an entry has {error}") from None
        if key != STDIN_KEY:
            key = os.path.join(folder, key)
        pairs.add((baseline_path(key), entry["rule_id"]))
    return frozenset(pairs)


def baseline_pairs(outcome: OutcomeLike) -> set[tuple[bytes, str]]:
    return {(outcome.key, f.rule_id) for r in outcome.reports for f in r.failures}


def baseline_json(pairs: Iterable[tuple[bytes, str]], path: str) -> str:
    """The (file key, rule id) pairs as the text of the baseline file at `path`: sorted, each file
    relative to that file's folder."""
    folder = os.path.dirname(os.path.abspath(os.fsencode(path)))
    accepted = []
    for key, rule in sorted({(_relative_key(key, folder), rule) for key, rule in pairs}):
        entry = {"file": display_name(os.fsdecode(key))}
        escaped = file_bytes_text(key)
        if escaped is not None:
            entry["file_bytes"] = escaped
        entry["rule_id"] = rule
        accepted.append(entry)
    data = {"version": BASELINE_VERSION, "accepted": accepted}
    return json.dumps(data, ensure_ascii=False, indent=1) + "\n"


# --- summary -------------------------------------------------------------------------------------


class Summary:
    """For each rule (the id without its profile prefix), how many files failed it and under which
    profiles, most files first, with what the rule requires and its clauses; the files that failed
    without their rules recorded (--fast); and the files whose validation ended in an error. Fed one
    file at a time, so a long run keeps only counts."""

    def __init__(self, acceptance: Acceptance):
        self.acceptance = acceptance
        self.per_rule: collections.Counter[str] = collections.Counter()
        self.profiles: dict[str, set[str]] = collections.defaultdict(set)
        # The ids each rule was reported under, per profile code: where its clauses are looked up.
        self.reported: dict[str, set[tuple[str, str]]] = collections.defaultdict(set)
        self.verdicts_only = 0
        self.errors: list[tuple[str, str]] = []

    def add(self, outcome: OutcomeLike) -> None:
        if outcome.error is not None:
            self.errors.append((outcome.name, outcome.error))
        elif outcome.reports:
            self.add_failures(
                outcome.key,
                [(_profile_code(r), [f.rule_id for f in r.failures]) for r in outcome.reports],
            )
        elif not all(outcome.verdicts):
            self.verdicts_only += 1

    def add_failures(self, key: bytes, failed: Sequence[tuple[str, Sequence[str]]]) -> None:
        """One file's failed rule ids, per profile code."""
        rules: set[str] = set()
        for profile, rule_ids in failed:
            for rule_id in rule_ids:
                if self.acceptance.counts(key, rule_id):
                    rule = rule_without_profile(rule_id)
                    rules.add(rule)
                    self.profiles[rule].add(profile)
                    self.reported[rule].add((profile, rule_id))
        self.per_rule.update(rules)

    def add_verdict(self, compliant: bool) -> None:
        """One file recorded with a verdict and no rules."""
        if not compliant:
            self.verdicts_only += 1

    def requirement(self, rule: str) -> str:
        """What the rule requires and its clause under each standard it was failed under:
        "The file begins with ... (ISO 19005-2 6.1.2, ISO 19005-3 6.1.2)"; empty when no profile
        catalogues it."""
        order = {code: i for i, code in enumerate(PROFILE_CODES)}
        description = ""
        clauses: list[str] = []
        for profile, rule_id in sorted(self.reported[rule], key=lambda item: (order.get(item[0], 99), item[1])):
            entry = rule_catalogue(profile).get(rule_id) if profile in order else None
            if entry is None:
                continue
            description = description or entry["description"]
            if entry["clause"] and entry["clause"] not in clauses:
                clauses.append(entry["clause"])
        if not description:
            return ""
        return f"{description} ({', '.join(clauses)})" if clauses else description

    def text(self) -> str:
        lines = ["Summary: files failing each rule"]
        if self.per_rule:
            width = max(len(str(n)) for n in self.per_rule.values())
            rule_width = max(len(rule) for rule in self.per_rule)
            for rule, count in sorted(self.per_rule.items(), key=lambda item: (-item[1], item[0])):
                profiles = ", ".join(code for code in PROFILE_CODES if code in self.profiles[rule])
                lines.append(f"  {count:>{width}}  {rule:<{rule_width}}  {profiles}")
                about = self.requirement(rule)
                if about:
                    lines.append(f"  {'':>{width}}  {about}")
        elif not self.verdicts_only:
            lines.append("  (no failures)")
        if self.verdicts_only:
            lines.append(f"  {self.verdicts_only} file(s) not compliant, rules not recorded (--fast)")
        lines.append(f"Files with errors: {len(self.errors)}")
        lines.extend(f"  {name}: {error}" for name, error in self.errors)
        return "\n".join(lines) + "\n"


# --- JUnit ---------------------------------------------------------------------------------------


def _profile_code(report: ValidationReport) -> str:
    return str(report.profile.value)


def junit_xml(outcomes: Sequence[OutcomeLike], acceptance: Acceptance, seconds: float) -> str:
    """One test case per (file, profile); a failure lists the rule ids and messages that count; a
    file that could not be validated is a test case with an error."""
    suite = ET.Element("testsuite", name="vantle")
    tests = failures = errors = 0
    for outcome in outcomes:
        name = markup_text(outcome.name)
        if outcome.error is not None:
            tests += 1
            errors += 1
            case = ET.SubElement(suite, "testcase", classname="vantle", name=name, time=f"{outcome.seconds:.3f}")
            error = markup_text(outcome.error)
            ET.SubElement(case, "error", message=error, type="ValidationError").text = error
            continue
        # The claims of one file are validated over one load: each case gets its share of the time,
        # so that the cases add up to the time spent.
        share = f"{outcome.seconds / max(1, len(outcome.reports)):.3f}"
        for report in outcome.reports:
            tests += 1
            code = _profile_code(report)
            case = ET.SubElement(suite, "testcase", classname=f"vantle.{code}", name=f"{name} [{code}]", time=share)
            remaining = acceptance.remaining(outcome.key, report)
            if remaining:
                failures += 1
                rules = sorted({f.rule_id for f in remaining})
                message = f"{len(rules)} rule(s) failed: " + ", ".join(rules)
                node = ET.SubElement(case, "failure", message=message, type="NotCompliant")
                node.text = "\n".join(markup_text(failure_line(f)) for f in remaining)
    suite.set("tests", str(tests))
    suite.set("failures", str(failures))
    suite.set("errors", str(errors))
    suite.set("skipped", "0")
    suite.set("time", f"{seconds:.3f}")
    root = ET.Element("testsuites", name="vantle", tests=str(tests), failures=str(failures), errors=str(errors))
    root.set("time", f"{seconds:.3f}")
    root.append(suite)
    ET.indent(root)
    return '<?xml version="1.0" encoding="UTF-8"?>\n' + ET.tostring(root, encoding="unicode") + "\n"


# --- SARIF ---------------------------------------------------------------------------------------


def artifact_uri(name: str) -> str:
    """A file name as a SARIF artifact URI: relative paths stay relative (CI systems resolve them
    against the checkout), absolute ones become file: URIs."""
    path = pathlib.PurePath(name)
    if path.is_absolute():
        return pathlib.Path(name).as_uri()
    return urllib.parse.quote(path.as_posix())


@dataclass
class _RuleTable:
    rules: list[dict] = field(default_factory=list)
    index: dict[str, int] = field(default_factory=dict)

    def rule_index(self, profile: str, failure: ValidationFailure) -> int:
        rule_id = failure.rule_id
        if rule_id not in self.index:
            entry = rule_catalogue(profile).get(rule_id)
            if entry is None:
                rule = {
                    "id": rule_id,
                    "shortDescription": {"text": f"uncatalogued rule {rule_id}"},
                    "defaultConfiguration": {"level": "error"},
                    "properties": {"family": "uncatalogued", "category": failure.category.name},
                }
            else:
                rule = {
                    "id": rule_id,
                    "shortDescription": {"text": entry["description"]},
                    "fullDescription": {"text": f"{entry['description']} ({entry['clause']})"},
                    "defaultConfiguration": {"level": "error"},
                    "properties": {
                        "family": entry["family"],
                        "category": failure.category.name,
                        "clause": entry["clause"],
                    },
                }
            self.index[rule_id] = len(self.rules)
            self.rules.append(rule)
        return self.index[rule_id]


def sarif_json(outcomes: Sequence[OutcomeLike], acceptance: Acceptance, version: str) -> str:
    """SARIF 2.1.0: one run, one result per failure that counts, rule metadata from the catalogue;
    files that could not be validated are tool execution notifications."""
    table = _RuleTable()
    results = []
    notifications = []
    for outcome in outcomes:
        uri = artifact_uri(outcome.name)
        if outcome.error is not None:
            notifications.append(
                {
                    "level": "error",
                    "message": {"text": markup_text(f"{outcome.name}: {outcome.error}")},
                    "locations": [{"physicalLocation": {"artifactLocation": {"uri": uri}}}],
                }
            )
            continue
        for report in outcome.reports:
            code = _profile_code(report)
            for failure in acceptance.remaining(outcome.key, report):
                location: dict = {"physicalLocation": {"artifactLocation": {"uri": uri}}}
                object_id = failure.object_id
                if object_id is not None:
                    location["logicalLocations"] = [
                        {"name": f"{object_id.object_number} {object_id.generation} obj", "kind": "object"}
                    ]
                results.append(
                    {
                        "ruleId": failure.rule_id,
                        "ruleIndex": table.rule_index(code, failure),
                        "level": "error",
                        "message": {"text": markup_text(failure.message)},
                        "locations": [location],
                        "properties": {"profile": code},
                    }
                )
    run = {
        "tool": {
            "driver": {
                "name": "vantle",
                "version": version,
                "rules": table.rules,
            }
        },
        "invocations": [
            {"executionSuccessful": not notifications, "toolExecutionNotifications": notifications}
        ],
        "results": results,
    }
    log = {"$schema": SARIF_SCHEMA, "version": "2.1.0", "runs": [run]}
    return json.dumps(log, ensure_ascii=False, indent=1) + "\n"


def package_version() -> str:
    try:
        from importlib.metadata import version

        return version("vantle")
    except Exception:  # noqa: BLE001  an uninstalled checkout has no metadata
        return os.environ.get("VANTLE_VERSION", "0")
