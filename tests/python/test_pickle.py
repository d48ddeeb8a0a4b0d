"""Results and errors cross process boundaries: every class pickles, keeps `_vantle` as its module,
and arrives in another process as itself."""

from __future__ import annotations

import concurrent.futures
import multiprocessing
import pickle
import subprocess
import sys

import pytest

import vantle
from vantle import ParseError, ProfileError, SafetyLimitError, ValidationError

from conftest import NOT_A_PDF
from test_hostile import XMP_1B, one_page, stream


@pytest.fixture(scope="module")
def report_with_object_ids() -> vantle.ValidationReport:
    # A filtered metadata stream: failures that name the stream's object id.
    doc = one_page(extra={5: stream(XMP_1B, b"/Type /Metadata /Subtype /XML /Filter /ASCIIHexDecode")},
                   catalog_extra=b" /Metadata 5 0 R")
    return vantle.validate_pdf_bytes(doc, profile="1b")


def roundtrip(value):
    for protocol in range(pickle.HIGHEST_PROTOCOL + 1):
        copy = pickle.loads(pickle.dumps(value, protocol=protocol))
        assert type(copy) is type(value)
        assert type(copy).__module__ == "_vantle"
    return copy


def test_a_report_and_its_parts_round_trip(write, bad_header_pdfa2b_pdf, report_with_object_ids):
    path = write("bad.pdf", bad_header_pdfa2b_pdf)
    for report in (vantle.validate_pdf(path), report_with_object_ids):
        copy = roundtrip(report)
        assert (str(copy), copy.to_json(), repr(copy)) == (str(report), report.to_json(), repr(report))
        assert (copy.source, copy.profile, copy.is_compliant) == (report.source, report.profile, report.is_compliant)
        for part in ("rules", "checks", "document"):
            assert repr(roundtrip(getattr(report, part))) == repr(getattr(report, part))
        for failure, failure_copy in zip(report.failures, copy.failures, strict=True):
            assert repr(roundtrip(failure)) == repr(failure) == repr(failure_copy)
            assert failure_copy.category is failure.category
    ids = [f.object_id for f in report_with_object_ids.failures if f.object_id is not None]
    assert ids, "the fixture should give a failure with an object id"
    copy = roundtrip(ids[0])
    assert (copy.object_number, copy.generation) == (ids[0].object_number, ids[0].generation)


def test_a_report_of_bytes_keeps_no_source(pdfa1b_pdf):
    assert roundtrip(vantle.validate_pdf_bytes(pdfa1b_pdf)).source is None


@pytest.mark.parametrize("cls", [ValidationError, ParseError, SafetyLimitError, ProfileError])
def test_each_exception_round_trips(cls):
    copy = roundtrip(cls("some message"))
    assert copy.args == ("some message",)


def test_a_raised_error_round_trips():
    with pytest.raises(ParseError) as info:
        vantle.validate_pdf_bytes(NOT_A_PDF, profile="1b")
    copy = roundtrip(info.value)
    assert str(copy) == str(info.value)


def test_limits_round_trip():
    for limits in (vantle.SafetyLimits(), vantle.SafetyLimits(max_input_size=10, max_table_span=3),
                   vantle.SafetyLimits.unlimited()):
        copy = roundtrip(limits)
        assert copy == limits and repr(copy) == repr(limits)
        assert copy is not limits


def test_a_state_that_is_not_one_is_refused():
    with pytest.raises(TypeError):
        vantle.PdfObjectId._restore("nonsense")
    with pytest.raises(TypeError):
        vantle.ValidationReport._restore((None,))
    with pytest.raises(TypeError):
        vantle.SafetyLimits._restore((1, 2))
    with pytest.raises(TypeError):
        vantle.SafetyLimits._restore({"max_nothing": 1})


@pytest.mark.parametrize("method", ["fork", "spawn"])
def test_process_pool_delivers_reports_and_errors(method, pdfa1b_pdf):
    context = multiprocessing.get_context(method)
    with concurrent.futures.ProcessPoolExecutor(1, mp_context=context) as pool:
        report = pool.submit(vantle.validate_pdf_bytes, pdfa1b_pdf).result()
        assert str(report) == str(vantle.validate_pdf_bytes(pdfa1b_pdf))
        with pytest.raises(ParseError) as info:
            pool.submit(vantle.validate_pdf_bytes, NOT_A_PDF, profile="1b").result()
        assert str(info.value).startswith("PDF parser rejected the input: ")


def test_unpickling_in_a_fresh_interpreter(pdfa1b_pdf):
    # Nothing imported yet: the classes are found under the module name they carry.
    blob = pickle.dumps((vantle.validate_pdf_bytes(pdfa1b_pdf), SafetyLimitError("limit")))
    child = "import pickle, sys; r, e = pickle.loads(sys.stdin.buffer.read()); print(type(e).__name__, r.is_compliant)"
    proc = subprocess.run([sys.executable, "-c", child], input=blob, capture_output=True, timeout=120)
    assert proc.returncode == 0, proc.stderr
    assert proc.stdout.decode().split() == ["SafetyLimitError", "True"]
