"""The compliance-only mode may stop earlier than the full report, never answer differently."""
import concurrent.futures
import os
from pathlib import Path

import pytest

import vantle

CORPUS = Path(__file__).resolve().parents[2].parent / "shared" / "corpus"
MANIFEST = CORPUS / "manifest.tsv"


def _rows():
    with open(MANIFEST) as f:
        next(f)
        return [line.rstrip("\n").split("\t")[:2] for line in f if line.strip()]


def _verdicts(row):
    path, profile = CORPUS / row[0], row[1]
    try:
        full = vantle.validate_pdf(path, profile=profile).is_compliant
    except vantle.ValidationError as e:
        full = type(e).__name__
    try:
        lazy = vantle.is_pdf_compliant(path, profile=profile)
    except vantle.ValidationError as e:
        lazy = type(e).__name__
    return row[0], profile, full, lazy


@pytest.mark.skipif(not MANIFEST.exists(), reason=f"needs the conformance corpus at {CORPUS}")
def test_both_modes_agree_on_every_corpus_file():
    with concurrent.futures.ThreadPoolExecutor(os.cpu_count() or 2) as pool:
        results = list(pool.map(_verdicts, _rows()))
    disagreements = [r for r in results if r[2] != r[3]]
    assert disagreements == []
