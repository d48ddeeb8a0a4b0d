"""Resuming a JSON-lines output: which files an interrupted run already recorded, and where the
output is cut back to (a torn last line and the last file's lines, nothing else)."""

from __future__ import annotations

import itertools
import json
from dataclasses import dataclass, field

from . import _outputs


class ResumeError(ValueError):
    """A --resume file that is not a JSON-lines output of vantle: it is left as it is."""


@dataclass
class RecordedResult:
    """One line of a JSON-lines output: a verdict, or the rule ids a report lists."""

    key: bytes
    compliant: bool
    rules: list[str] | None  # None for a verdict of --fast
    profile: str = ""  # the profile code of a report


@dataclass
class Recorded:
    """The results a JSON-lines output holds, once cut back to whole files."""

    results: list[RecordedResult] = field(default_factory=list)

    @property
    def keys(self) -> set[bytes]:
        return {result.key for result in self.results}

    def summarise(self, summary: _outputs.Summary) -> None:
        """Adds every recorded file to the summary: a file's lines (one per claim) are adjacent."""
        for _key, lines in itertools.groupby(self.results, key=lambda result: result.key):
            results = list(lines)
            if results[0].rules is None:
                summary.add_verdict(all(result.compliant for result in results))
            else:
                summary.add_failures(results[0].key, [(r.profile, r.rules or []) for r in results])

    def complies(self, acceptance: _outputs.Acceptance) -> bool:
        """Whether every recorded result complies, after acceptance."""
        for result in self.results:
            if result.rules is None:
                if not result.compliant:
                    return False
            elif any(acceptance.counts(result.key, rule) for rule in result.rules):
                return False
        return True


def _recorded_result(line: bytes) -> RecordedResult:
    """A line as written to a JSON-lines output (a report with "file" first, or a verdict);
    ValueError saying what is wrong otherwise."""
    item = _outputs.parse_json(line)
    if not isinstance(item, dict) or next(iter(item), None) != "file":
        raise ValueError('not a vantle record (an object whose first key is "file")')
    try:
        key = _outputs.record_key(item)
    except ValueError as error:
        raise ValueError(f"not a vantle record ({error})") from None
    compliant = item.get("compliant")
    if not isinstance(compliant, bool):
        raise ValueError('not a vantle record (no "compliant" true or false)')
    if "failures" not in item:
        return RecordedResult(key, compliant, None)
    failures = item["failures"]
    if not isinstance(failures, list) or not all(
        isinstance(f, dict) and isinstance(f.get("rule"), str) for f in failures
    ):
        raise ValueError('not a vantle record ("failures" is not a list of failures with a "rule")')
    profile = item.get("profile")
    return RecordedResult(key, compliant, [f["rule"] for f in failures], profile if isinstance(profile, str) else "")


def _torn_line_key(torn: bytes) -> bytes | None:
    """The file a torn record names, when the torn part holds its "file" (and "file_bytes", which
    follows it when present) whole; else None."""
    if not torn.startswith(_RECORD_START):
        return None
    try:
        text = torn.decode("utf-8", "ignore")
        decoder = json.JSONDecoder()
        file, end = decoder.raw_decode(text, len(_RECORD_START))
        record = {"file": file}
        rest = text[end:]
        if rest.startswith(_FILE_BYTES_MEMBER):
            record["file_bytes"], _ = decoder.raw_decode(rest, len(_FILE_BYTES_MEMBER))
        elif _FILE_BYTES_MEMBER.startswith(rest):
            return None  # cut where "file_bytes" may have followed
        return _outputs.record_key(record)
    except ValueError:
        return None


def resume_point(path: str) -> Recorded:
    """The results already recorded in a JSON-lines output, after cutting it back to what is known
    to be whole.

    Each file's lines (one per claimed profile) are written at once, so only a run killed
    mid-write leaves anything to cut: a torn last line, which is removed with the whole lines of
    the same file before it (that file is validated again). When the torn part is too short to say
    which file it belongs to, the lines of the last file recorded go with it. Nothing else is ever
    removed: a file whose whole lines are not all vantle records is refused (ResumeError) and left
    as it is. A missing file is an empty record."""
    try:
        stream = open(path, "r+b")  # noqa: SIM115  closed below
    except FileNotFoundError:
        return Recorded()
    with stream:
        data = stream.read()
        whole = data.rfind(b"\n") + 1  # the torn last line, if any, starts here
        results: list[RecordedResult] = []
        ends: list[int] = []
        offset = 0
        number = 0
        while offset < whole:
            number += 1
            end = data.index(b"\n", offset) + 1
            try:
                results.append(_recorded_result(data[offset:end]))
            except ValueError as error:
                if number == 1:
                    raise ResumeError(f"its first line is {error}: not a JSON-lines output of vantle") from None
                raise ResumeError(f"line {number} is {error}") from None
            ends.append(end)
            offset = end
        torn = data[whole:]
        if not results and not _RECORD_START.startswith(torn[: len(_RECORD_START)]):
            # Only a torn line, which is not the start of a record: some other file.
            raise ResumeError("its first line is not a vantle record: not a JSON-lines output of vantle")
        if torn and results:
            # The torn line's file, when it can be told, else the last file recorded, is redone whole.
            redone = _torn_line_key(torn)
            if redone is None:
                redone = results[-1].key
            while results and results[-1].key == redone:
                results.pop()
                ends.pop()
        keep = ends[-1] if ends else 0
        if keep != len(data):
            stream.truncate(keep)
        return Recorded(results)


# How every line of a JSON-lines output starts, and the member that follows "file" for a path
# that is not UTF-8.
_RECORD_START = b'{"file":'
_FILE_BYTES_MEMBER = ',"file_bytes":'
