"""Argument conversion: paths, data, profiles (strings, enumeration members) and limits."""

from __future__ import annotations

import os
import pathlib

import pytest

import vantle
from vantle import SafetyLimits, ValidationProfile


@pytest.mark.parametrize(
    ("spelling", "expected"),
    [
        ("1b", ValidationProfile.PdfA1b),
        ("PDF/A-1B", ValidationProfile.PdfA1b),
        ("pdf-a-1b", ValidationProfile.PdfA1b),
        ("PDFA1B", ValidationProfile.PdfA1b),
        ("PDF/A-2u", ValidationProfile.PdfA2u),
        ("PDFA_2U", ValidationProfile.PdfA2u),
        (" 2u ", ValidationProfile.PdfA2u),
        ("PDF/A-3a", ValidationProfile.PdfA3a),
        ("PDF/UA-1", ValidationProfile.PdfUa1),
        ("pdfua1", ValidationProfile.PdfUa1),
        ("UA1", ValidationProfile.PdfUa1),
        (ValidationProfile.PdfA2b, ValidationProfile.PdfA2b),
        (ValidationProfile.PdfUa1, ValidationProfile.PdfUa1),
    ],
)
def test_profile_spellings_select_the_profile(plain_pdf, spelling, expected):
    report = vantle.validate_pdf_bytes(plain_pdf, profile=spelling)
    assert report.profile is expected


@pytest.mark.parametrize("text", ["PDF/A-9", "PDF/A-4", "a2u", "ua", "pdfa", "pdfua", "", "   ", "1b\x00"])
def test_unknown_profile_text_raises_value_error_with_the_text_as_given(plain_pdf, text):
    for call in (vantle.validate_pdf_bytes, vantle.is_pdf_compliant_bytes):
        with pytest.raises(ValueError) as info:
            call(plain_pdf, profile=text)
        assert str(info.value) == "unknown validation profile: " + text
        assert not isinstance(info.value, vantle.ValidationError)


@pytest.mark.parametrize("profile", [3, 2.0, b"1b", ["1b"], object()])
def test_profile_of_another_type_raises_type_error(plain_pdf, profile):
    with pytest.raises(TypeError, match="^profile must be a ValidationProfile, a string, or None$"):
        vantle.validate_pdf_bytes(plain_pdf, profile=profile)


def test_profile_is_checked_before_any_input_is_read(tmp_path):
    with pytest.raises(ValueError, match="unknown validation profile: PDF/A-9"):
        vantle.validate_pdf(tmp_path / "missing.pdf", profile="PDF/A-9")


@pytest.mark.parametrize("data", ["%PDF-1.4", bytearray(b"%PDF-1.4"), memoryview(b"%PDF-1.4"), None, 3])
def test_data_must_be_bytes(data):
    for call in (vantle.validate_pdf_bytes, vantle.is_pdf_compliant_bytes):
        with pytest.raises(TypeError, match="data"):
            call(data, profile="1b")


@pytest.mark.parametrize("limits", [3, {"max_input_size": 10}, "defaults"])
def test_limits_must_be_safety_limits_or_none(plain_pdf, tmp_path, limits):
    with pytest.raises(TypeError, match="limits"):
        vantle.validate_pdf_bytes(plain_pdf, profile="1b", limits=limits)
    with pytest.raises(TypeError, match="limits"):
        vantle.is_pdf_compliant(tmp_path / "x.pdf", profile="1b", limits=limits)


def test_limits_none_means_defaults(plain_pdf):
    with_none = vantle.validate_pdf_bytes(plain_pdf, profile="1b", limits=None)
    with_defaults = vantle.validate_pdf_bytes(plain_pdf, profile="1b", limits=SafetyLimits())
    assert with_none.to_json() == with_defaults.to_json()


def test_profile_and_limits_are_keyword_only(plain_pdf):
    with pytest.raises(TypeError):
        vantle.validate_pdf_bytes(plain_pdf, "1b")
    assert vantle.validate_pdf_bytes(data=plain_pdf, profile="1b").profile is ValidationProfile.PdfA1b


def test_path_accepts_str_pathlike_and_bytes(write, pdfa1b_pdf):
    path = write("doc.pdf", pdfa1b_pdf)

    class CustomPath:
        def __fspath__(self):
            return str(path)

    for argument in (str(path), path, os.fsencode(path), CustomPath()):
        report = vantle.validate_pdf(argument, profile="1b")
        assert report.source == str(path)
        assert vantle.is_pdf_compliant(argument, profile="1b") is report.is_compliant


@pytest.mark.parametrize("path", [3, None, 1.5])
def test_path_of_another_type_raises_type_error(path):
    for call in (vantle.validate_pdf, vantle.is_pdf_compliant):
        with pytest.raises(TypeError, match="'path'"):
            call(path, profile="1b")


def test_source_of_an_undecodable_path_uses_replacement_characters(tmp_path, pdfa1b_pdf):
    raw = os.fsencode(tmp_path) + b"/caf\xe9.pdf"
    try:
        with open(raw, "wb") as f:
            f.write(pdfa1b_pdf)
    except (OSError, UnicodeError):
        pytest.skip("the file system does not accept undecodable names")
    expected = str(tmp_path) + "/caf\ufffd.pdf"
    assert vantle.validate_pdf(raw, profile="1b").source == expected
    assert vantle.validate_pdf(pathlib.Path(os.fsdecode(raw)), profile="1b").source == expected
