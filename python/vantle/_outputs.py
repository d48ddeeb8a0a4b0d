"""Outputs for continuous integration and for runs over many files: JUnit XML, SARIF 2.1.0, the
baseline of accepted failures, and the closing summary table.

Each takes `Outcome`-like records (name, reports, error) after the run, so the validation itself
knows nothing about them.
"""

from __future__ import annotations

import collections
import json
import os
import pathlib
import urllib.parse
import xml.etree.ElementTree as ET
from dataclasses import dataclass, field
from typing import Iterable, Protocol, Sequence

from . import _vantle
from ._vantle import ValidationFailure, ValidationReport

SARIF_SCHEMA = "https://json.schemastore.org/sarif-2.1.0.json"
BASELINE_VERSION = 1


class OutcomeLike(Protocol):
    name: str
    reports: list[ValidationReport]
    error: str | None


def failure_line(failure: ValidationFailure) -> str:
    text = f"[{failure.rule_id}] {failure.category.name}: {failure.message}"
    object_id = failure.object_id
    if object_id is not None:
        text += f" (object {object_id.object_number} {object_id.generation})"
    return text


# --- accepted failures ---------------------------------------------------------------------------


@dataclass
class Acceptance:
    """Failures that do not count against the verdict: rule ids ignored everywhere (--ignore) and
    (file, rule id) pairs accepted by a baseline file."""

    ignored_rules: frozenset[str] = frozenset()
    accepted: frozenset[tuple[str, str]] = frozenset()

    def counts(self, file: str, failure: ValidationFailure) -> bool:
        rule = failure.rule_id
        return rule not in self.ignored_rules and (file, rule) not in self.accepted

    def remaining(self, file: str, report: ValidationReport) -> list[ValidationFailure]:
        return [f for f in report.failures if self.counts(file, f)]

    def complies(self, file: str, report: ValidationReport) -> bool:
        return not self.remaining(file, report)


class BaselineError(ValueError):
    pass


def read_baseline(path: str) -> frozenset[tuple[str, str]]:
    """The (file, rule id) pairs of a baseline written by --write-baseline."""
    try:
        with open(path, "rb") as stream:
            data = json.loads(stream.read().decode("utf-8"))
    except OSError as error:
        raise BaselineError(f"cannot read baseline {path}: {error.strerror or error}") from None
    except (UnicodeDecodeError, json.JSONDecodeError) as error:
        raise BaselineError(f"baseline {path} is not JSON: {error}") from None
    entries = data.get("accepted") if isinstance(data, dict) else None
    if not isinstance(entries, list):
        raise BaselineError(f'baseline {path} has no "accepted" list')
    pairs = set()
    for entry in entries:
        if (
            not isinstance(entry, dict)
            or not isinstance(entry.get("file"), str)
            or not isinstance(entry.get("rule_id"), str)
        ):
            raise BaselineError(f'baseline {path}: every entry needs "file" and "rule_id" strings')
        pairs.add((entry["file"], entry["rule_id"]))
    return frozenset(pairs)


def baseline_pairs(outcome: OutcomeLike) -> set[tuple[str, str]]:
    return {(outcome.name, f.rule_id) for r in outcome.reports for f in r.failures}


def baseline_json(pairs: Iterable[tuple[str, str]]) -> str:
    """The (file, rule id) pairs, sorted, as the baseline file's text."""
    data = {"version": BASELINE_VERSION, "accepted": [{"file": f, "rule_id": r} for f, r in sorted(set(pairs))]}
    return json.dumps(data, ensure_ascii=False, indent=1) + "\n"


# --- summary -------------------------------------------------------------------------------------


class Summary:
    """For each rule id, how many files failed it (most first, then by id), and the files whose
    validation ended in an error. Fed one outcome at a time, so a long run keeps only counts."""

    def __init__(self, acceptance: Acceptance):
        self.acceptance = acceptance
        self.per_rule: collections.Counter[str] = collections.Counter()
        self.errors: list[tuple[str, str]] = []

    def add(self, outcome: OutcomeLike) -> None:
        if outcome.error is not None:
            self.errors.append((outcome.name, outcome.error))
            return
        rules = {f.rule_id for r in outcome.reports for f in self.acceptance.remaining(outcome.name, r)}
        self.per_rule.update(rules)

    def text(self) -> str:
        lines = ["Summary: files failing each rule"]
        if self.per_rule:
            width = max(len(str(n)) for n in self.per_rule.values())
            for rule, count in sorted(self.per_rule.items(), key=lambda item: (-item[1], item[0])):
                lines.append(f"  {count:>{width}}  {rule}")
        else:
            lines.append("  (no failures)")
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
        if outcome.error is not None:
            tests += 1
            errors += 1
            case = ET.SubElement(suite, "testcase", classname="vantle", name=outcome.name)
            ET.SubElement(case, "error", message=outcome.error, type="ValidationError").text = outcome.error
            continue
        for report in outcome.reports:
            tests += 1
            code = _profile_code(report)
            case = ET.SubElement(suite, "testcase", classname=f"vantle.{code}", name=f"{outcome.name} [{code}]")
            remaining = acceptance.remaining(outcome.name, report)
            if remaining:
                failures += 1
                rules = sorted({f.rule_id for f in remaining})
                message = f"{len(rules)} rule(s) failed: " + ", ".join(rules)
                node = ET.SubElement(case, "failure", message=message, type="NotCompliant")
                node.text = "\n".join(failure_line(f) for f in remaining)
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
    catalogues: dict[str, dict[str, str]] = field(default_factory=dict)
    rules: list[dict] = field(default_factory=list)
    index: dict[str, int] = field(default_factory=dict)

    def family(self, profile: str, rule_id: str) -> str | None:
        catalogue = self.catalogues.get(profile)
        if catalogue is None:
            catalogue = dict(_vantle._rule_catalogue(profile))
            self.catalogues[profile] = catalogue
        return catalogue.get(rule_id)

    def rule_index(self, profile: str, failure: ValidationFailure) -> int:
        rule_id = failure.rule_id
        if rule_id not in self.index:
            family = self.family(profile, rule_id)
            rule = {
                "id": rule_id,
                "shortDescription": {"text": f"{family or 'uncatalogued'} rule {rule_id}"},
                "defaultConfiguration": {"level": "error"},
                "properties": {"family": family or "uncatalogued", "category": failure.category.name},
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
                    "message": {"text": f"{outcome.name}: {outcome.error}"},
                    "locations": [{"physicalLocation": {"artifactLocation": {"uri": uri}}}],
                }
            )
            continue
        for report in outcome.reports:
            code = _profile_code(report)
            for failure in acceptance.remaining(outcome.name, report):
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
                        "message": {"text": failure.message},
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
