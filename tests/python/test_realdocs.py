"""Documents from real producers (<repo>/../shared/realdocs): each row of expected.tsv gives the
verdict a correct validator reaches for a file under a profile and exactly which rules fail it,
written without the profile prefix and the serial number (PDFA2B-DEVICE-CMYK-001 is DEVICE-CMYK).
Every row must agree exactly, in both modes: the full report and the compliance-only answer.
"""
from __future__ import annotations

import re
from pathlib import Path

import pytest

import vantle

REALDOCS = Path(__file__).resolve().parent.parent.parent.parent / "shared" / "realdocs"
EXPECTED = REALDOCS / "expected.tsv"


def rows():
    if not EXPECTED.is_file():
        return []
    out = []
    for line in EXPECTED.read_text().splitlines()[1:]:
        if not line.strip():
            continue
        name, profile, verdict, failures = (line.split("\t") + [""])[:4]
        rules = frozenset(r for r in failures.split(",") if r)
        out.append(pytest.param(name, profile, verdict, rules, id=f"{name}-{profile}"))
    return out


def short_rule(rule_id: str) -> str:
    return re.sub(r"^[A-Z0-9]+-(.*)-\d{3}$", r"\1", rule_id)


@pytest.mark.skipif(not EXPECTED.is_file(), reason=f"no real-producer documents at {REALDOCS}")
@pytest.mark.parametrize("name, profile, verdict, rules", rows())
def test_real_document_verdict(name, profile, verdict, rules):
    path = REALDOCS / name
    report = vantle.validate_pdf(path, profile=profile)
    failing = {short_rule(f.rule_id) for f in report.failures}
    assert ("compliant" if report.is_compliant else "noncompliant") == verdict, sorted(failing)
    assert failing == rules, f"unexpected {sorted(failing - rules)}, missing {sorted(rules - failing)}"
    assert vantle.is_pdf_compliant(path, profile=profile) == report.is_compliant
