"""The structural fuzzer (fuzz/structural.py) itself: a mutation that cannot apply declines, and a
campaign goes on past a mutant that the fuzzer fails to build."""
from __future__ import annotations

import random
import sys
from pathlib import Path

REPO = Path(__file__).resolve().parent.parent.parent
sys.path.insert(0, str(REPO / "fuzz"))

import structural  # noqa: E402


class LateDraws(random.Random):
    """Every draw in [0, 1) is 0.9: the repeat takes the stream's own operators as its unit."""

    def random(self) -> float:
        return 0.9


def test_repeating_a_stream_longer_than_a_block_declines():
    content = b"0 0 m 1 1 l S\n" * 6000  # 84,000 bytes, an earlier repeat's size
    doc = structural.Doc({1: structural.Obj(0, b"<< >>", content, b"", content)}, {"Root": b"1 0 R"}, contents=[1])
    assert structural.m_repeat_content(doc, structural.WriteOptions(), LateDraws(1)) is None
    assert doc.objects[1].raw == content
    # A short stream is repeated as before.
    doc.objects[1] = structural.Obj(0, b"<< >>", content[:14], b"", content[:14])
    assert structural.m_repeat_content(doc, structural.WriteOptions(), LateDraws(1)).startswith("content 1 repeated")


def test_a_campaign_goes_on_past_a_mutant_the_fuzzer_fails_to_build(tmp_path, monkeypatch, capsys, plain_pdf):
    (tmp_path / "corpus").mkdir()
    (tmp_path / "corpus" / "one.pdf").write_bytes(plain_pdf)

    def make_mutant(sources, seed, run, corpus):
        if run % 2:
            raise ZeroDivisionError("integer division or modulo by zero")
        return None  # a seed that builds no mutant

    monkeypatch.setattr(structural, "make_mutant", make_mutant)
    log = tmp_path / "runs.jsonl"
    assert structural.main(["--runs", "5", "--corpus", str(tmp_path / "corpus"), "--log", str(log)]) == 0
    out = capsys.readouterr().out
    assert "run 1: mutant skipped, the fuzzer failed building it (ZeroDivisionError: " in out
    assert "mutants skipped on a fuzzer error: 2\n  2x ZeroDivisionError: integer division or modulo by zero" in out
    assert "(+3 seeds that built no mutant)" in out
    assert log.read_text().count('"skipped"') == 2
