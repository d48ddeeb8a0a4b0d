"""Test helpers: assert in a test suite that PDFs comply.

    from vantle.testing import assert_compliant

    def test_manual_is_archivable():
        assert_compliant("build/manual.pdf", profile="2b")
"""

from __future__ import annotations

import os

from . import _vantle
from ._outputs import failure_line

__all__ = ["assert_compliant"]


def assert_compliant(path: str | os.PathLike[str], profile: str | None = None, limits=None) -> None:
    """Raises AssertionError, listing every failure one per line, unless the file complies with
    `profile` (default: with every profile it declares). Errors that stop validation (a missing
    file, a parse or limit error, no declared profile) propagate as they are, each naming the file
    (`filename`, shown in the traceback)."""
    path = os.fspath(path)
    if profile is None:
        reports = _vantle._validate_claims(path, limits=limits)
    else:
        reports = [_vantle.validate_pdf(path, profile=profile, limits=limits)]
    problems = []
    for report in reports:
        if report.is_compliant:
            continue
        failures = report.failures
        lines = [f"{path} does not comply with {report.profile.display_name} ({len(failures)} failure(s)):"]
        lines.extend("  " + failure_line(f) for f in failures)
        problems.append("\n".join(lines))
    if problems:
        raise AssertionError("\n".join(problems))
