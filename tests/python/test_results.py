"""Report objects: attributes, reprs, text and JSON renderings, immutability."""

from __future__ import annotations

import json
import sys
import types

import pytest

import vantle
from vantle import FailureCategory, PdfObjectId, ValidationFailure, ValidationProfile

HEADER_MESSAGE = "the file must start with a PDF header in the form %PDF-n.m"


@pytest.fixture(scope="module")
def failing_report(bad_header_pdfa2b_pdf):
    """PDF/A-2b declared by the document, with a %PDF-2.0 header."""
    return vantle.validate_pdf_bytes(bad_header_pdfa2b_pdf)


@pytest.fixture(scope="module")
def compliant_report(pdfa1b_pdf):
    return vantle.validate_pdf_bytes(pdfa1b_pdf)


def by_rule(report, rule_id) -> ValidationFailure:
    matches = [f for f in report.failures if f.rule_id == rule_id]
    assert matches, f"{rule_id} not in {[f.rule_id for f in report.failures]}"
    return matches[0]


def test_failing_report_attributes(failing_report):
    report = failing_report
    assert report.source is None
    assert report.profile is ValidationProfile.PdfA2b
    assert report.is_compliant is False
    rule_ids = [f.rule_id for f in report.failures]
    assert rule_ids == sorted(rule_ids)
    assert report.rules.total == 144
    assert report.rules.failed == len(set(rule_ids))
    assert report.rules.passed == 144 - report.rules.failed
    assert report.checks.failed >= len(rule_ids)
    header = by_rule(report, "PDFA2B-HEADER-001")
    assert header.message == HEADER_MESSAGE
    assert header.object_id is None
    assert header.category is FailureCategory.Conformance
    assert repr(header) == (
        f'ValidationFailure(rule_id="PDFA2B-HEADER-001", category=Conformance, message="{HEADER_MESSAGE}")'
    )


def test_document_summary(failing_report, three_page_pdf):
    document = failing_report.document
    assert (document.version, document.encrypted, document.page_count, document.object_count) == ("2.0", False, 1, 5)
    assert repr(document) == 'PdfDocument(version="2.0", encrypted=false, page_count=1, object_count=5)'
    assert vantle.validate_pdf_bytes(three_page_pdf, profile="1b").document.page_count == 3


def test_count_and_report_reprs(failing_report):
    report = failing_report
    rules, checks = report.rules, report.checks
    assert repr(rules) == f"ValidationCounts(total=144, passed={rules.passed}, failed={rules.failed})"
    assert repr(checks) == f"ValidationCheckCounts(failed={checks.failed})"
    assert repr(report) == f'ValidationReport(profile="2b", is_compliant=false, failures={len(report.failures)})'


def test_failure_with_object_and_quoted_message(lowercase_conformance_pdf):
    report = vantle.validate_pdf_bytes(lowercase_conformance_pdf, profile=ValidationProfile.PdfA2b)
    failure = by_rule(report, "PDFA2B-ID-CONFORMANCE-001")
    assert failure.message == 'XMP declares PDF/A conformance values ["b"], expected exactly one B'
    assert failure.category is FailureCategory.Metadata
    assert isinstance(failure.object_id, PdfObjectId)
    assert (failure.object_id.object_number, failure.object_id.generation) == (2, 0)
    assert repr(failure.object_id) == "PdfObjectId(2, 0)"
    assert repr(failure) == (
        'ValidationFailure(rule_id="PDFA2B-ID-CONFORMANCE-001", category=Metadata, '
        'message="XMP declares PDF/A conformance values [\\"b\\"], expected exactly one B")'
    )
    assert f"[PDFA2B-ID-CONFORMANCE-001] Metadata: {failure.message} (object 2 0)\n" in str(report)
    listed = json.loads(report.to_json())["failures"]
    assert {"rule": failure.rule_id, "message": failure.message, "object_id": {"object_number": 2, "generation": 0},
            "category": "metadata"} in listed


def test_text_rendering(failing_report):
    text = str(failing_report)
    rules = failing_report.rules
    assert text.startswith(
        "PDF/A validation\n"
        "Profile: PDF/A-2b\n"
        "Result: failed\n"
        f"Rules: {rules.passed} passed, {rules.failed} failed, 144 total\n"
        f"Checks: {failing_report.checks.failed} failed\n"
        "Document: PDF 2.0, 1 page(s), 5 object(s)\n"
    )
    assert f"[PDFA2B-HEADER-001] Conformance: {HEADER_MESSAGE}\n" in text
    assert text.endswith("\n") and not text.endswith("\n\n")


def test_json_rendering_of_byte_input(failing_report):
    text = failing_report.to_json()
    assert text.startswith('{"profile":"2b","compliant":false,')
    data = json.loads(text)
    assert text == json.dumps(data, separators=(",", ":"), ensure_ascii=False)  # compact, keys in order
    assert list(data) == ["profile", "compliant", "rules", "checks", "failures"]
    rules = failing_report.rules
    assert data["rules"] == {"total": 144, "passed": rules.passed, "failed": rules.failed}
    assert data["checks"] == {"failed": failing_report.checks.failed}
    assert [f["rule"] for f in data["failures"]] == [f.rule_id for f in failing_report.failures]
    header = {"rule": "PDFA2B-HEADER-001", "message": HEADER_MESSAGE, "object_id": None, "category": "conformance"}
    assert header in data["failures"]


def test_compliant_report(compliant_report):
    report = compliant_report
    assert report.is_compliant is True
    assert report.failures == []
    assert report.profile is ValidationProfile.PdfA1b
    assert (report.rules.total, report.rules.passed, report.rules.failed, report.checks.failed) == (134, 134, 0, 0)
    assert str(report) == (
        "PDF/A validation\n"
        "Profile: PDF/A-1b\n"
        "Result: no failures in implemented checks\n"
        "Rules: 134 passed, 0 failed, 134 total\n"
        "Checks: 0 failed\n"
        "Document: PDF 1.4, 1 page(s), 5 object(s)\n"
    )
    assert report.to_json() == (
        '{"profile":"1b","compliant":true,"rules":{"total":134,"passed":134,"failed":0},'
        '"checks":{"failed":0},"failures":[]}'
    )


def test_compliance_only_calls_agree_with_reports(pdfa1b_pdf, bad_header_pdfa2b_pdf, write):
    assert vantle.is_pdf_compliant_bytes(pdfa1b_pdf) is True
    assert vantle.is_pdf_compliant_bytes(bad_header_pdfa2b_pdf) is False
    assert vantle.is_pdf_compliant(write("a.pdf", pdfa1b_pdf)) is True
    assert vantle.is_pdf_compliant(write("b.pdf", bad_header_pdfa2b_pdf)) is False


def test_path_report_has_source_and_json_file(write, pdfa1b_pdf):
    path = write("folder/doc.pdf", pdfa1b_pdf)
    report = vantle.validate_pdf(path)
    assert report.source == str(path)
    data = json.loads(report.to_json())
    assert list(data)[0] == "file" and data["file"] == str(path)


def test_pdfua_profile(plain_pdf, pdfua_pdf):
    report = vantle.validate_pdf_bytes(plain_pdf, profile="ua1")
    assert report.profile is ValidationProfile.PdfUa1
    assert report.profile.value == "ua1"
    assert report.rules.total == 104
    assert str(report).startswith("PDF/UA validation\nProfile: PDF/UA-1\n")
    assert json.loads(report.to_json())["profile"] == "ua1"
    assert repr(report).startswith('ValidationReport(profile="ua1", ')
    assert all(not f.rule_id.startswith("PDFA") for f in report.failures)
    assert vantle.validate_pdf_bytes(pdfua_pdf).profile is ValidationProfile.PdfUa1


def test_attribute_access_builds_fresh_objects(failing_report):
    report = failing_report
    assert report.failures is not report.failures
    assert report.rules is not report.rules
    assert report.document is not report.document
    failures = report.failures
    failures.clear()
    assert len(report.failures) == len(failures_of(report)) > 0


def failures_of(report):
    return json.loads(report.to_json())["failures"]


@pytest.mark.parametrize(
    ("attribute", "value"),
    [("is_compliant", True), ("source", "x"), ("profile", "1b"), ("failures", []), ("rules", None)],
)
def test_report_attributes_are_read_only(failing_report, attribute, value):
    with pytest.raises(AttributeError):
        setattr(failing_report, attribute, value)
    with pytest.raises(AttributeError):
        failing_report.failures[0].message = "changed"
    with pytest.raises(AttributeError):
        failing_report.rules.total = 0


def test_enumerations_are_imported_at_each_access(failing_report, plain_pdf, monkeypatch):
    fake = types.ModuleType("vantle._enums")

    class ValidationProfile(str):
        pass

    class FailureCategory(str):
        pass

    fake.ValidationProfile = ValidationProfile
    fake.FailureCategory = FailureCategory
    monkeypatch.setitem(sys.modules, "vantle._enums", fake)
    assert type(failing_report.profile) is ValidationProfile and failing_report.profile == "2b"
    assert type(failing_report.failures[0].category) is FailureCategory

    monkeypatch.setitem(sys.modules, "vantle._enums", None)  # the import now fails
    with pytest.raises(ImportError):
        failing_report.profile
    with pytest.raises(ImportError):
        failing_report.failures[0].category
    with pytest.raises(ImportError):
        vantle.validate_pdf_bytes(plain_pdf, profile="1b")
    # without a profile nothing needs converting
    with pytest.raises(vantle.ProfileError):
        vantle.validate_pdf_bytes(plain_pdf)
