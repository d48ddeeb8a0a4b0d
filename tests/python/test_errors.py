"""Native errors become the right Python exceptions, with the right texts."""

from __future__ import annotations

import errno
import os
import pickle
import traceback

import pytest

import vantle
from vantle import ParseError, ProfileError, SafetyLimitError, SafetyLimits, ValidationError

from vantle.testing import assert_compliant

from conftest import NOT_A_PDF, build_pdf, pdfa_xmp

MISSING_PROFILE = (
    "document does not declare a PDF/A or PDF/UA validation profile; an explicit profile is required"
)


def test_missing_file_raises_file_not_found_outside_the_validation_hierarchy(tmp_path):
    missing = tmp_path / "missing.pdf"
    for call in (vantle.validate_pdf, vantle.is_pdf_compliant):
        with pytest.raises(FileNotFoundError) as info:
            try:
                call(missing, profile="1b")
            except ValidationError:  # must not catch it
                pytest.fail("FileNotFoundError was caught as a ValidationError")
        assert not str(info.value).startswith("could not read input")
        assert str(info.value)


@pytest.mark.parametrize(
    ("kind", "errno_value"), [("directory", errno.EISDIR), ("nul", errno.EINVAL), ("fifo", errno.EINVAL),
                              ("device", errno.EINVAL)])
def test_other_input_errors_raise_os_error(tmp_path, kind, errno_value):
    # A FIFO (no writer: opening it would wait) and an endless device are refused before opening.
    if kind == "fifo":
        path = str(tmp_path / "pipe.pdf")
        os.mkfifo(path)
    else:
        path = {"directory": str(tmp_path), "nul": str(tmp_path / "a\x00b.pdf"), "device": "/dev/zero"}[kind]
    for call in (vantle.validate_pdf, vantle.is_pdf_compliant):
        with pytest.raises(OSError) as info:
            call(path, profile="1b", limits=SafetyLimits.unlimited())
        assert not isinstance(info.value, (FileNotFoundError, ValidationError))
        assert not str(info.value).startswith("could not read input")
        assert info.value.errno == errno_value
        assert info.value.filename == path
    if kind in ("fifo", "device"):
        assert info.value.strerror == "not a regular file"


def test_every_error_about_a_file_names_it(tmp_path, write, plain_pdf, pdfa1b_pdf):
    missing = str(tmp_path / "missing.pdf")
    undecodable = os.fsdecode(os.fsencode(str(tmp_path)) + b"/gone\xff.pdf")
    broken = str(write("broken.pdf", NOT_A_PDF))
    plain = str(write("plain.pdf", plain_pdf))
    big = str(write("big.pdf", pdfa1b_pdf))
    small = SafetyLimits(max_input_size=10)
    cases = [
        (lambda: assert_compliant(missing), FileNotFoundError, missing),
        (lambda: assert_compliant(missing, profile="1b"), FileNotFoundError, missing),
        (lambda: vantle.validate_pdf(undecodable, profile="1b"), FileNotFoundError, undecodable),
        (lambda: vantle.is_pdf_compliant(missing), FileNotFoundError, missing),
        (lambda: assert_compliant(broken), ParseError, broken),
        (lambda: vantle.validate_pdf(broken, profile="1b"), ParseError, broken),
        (lambda: vantle.is_pdf_compliant(broken, profile="1b"), ParseError, broken),
        (lambda: vantle.validate_claims(plain), ProfileError, plain),
        (lambda: vantle.validate_pdf(big, profile="1b", limits=small), SafetyLimitError, big),
    ]
    for call, kind, path in cases:
        with pytest.raises(kind) as info:
            call()
        error = info.value
        assert error.filename == path
        # What a traceback shows ends with the file's name.
        shown = "".join(traceback.format_exception_only(error))
        assert repr(path) in shown, shown
        if isinstance(error, ValidationError):
            # The message is the one the same bytes give: the name is beside it, not in it.
            with pytest.raises(kind) as from_bytes:
                {ParseError: lambda: vantle.validate_pdf_bytes(NOT_A_PDF, profile="1b"),
                 ProfileError: lambda: vantle.validate_pdf_bytes(plain_pdf),
                 SafetyLimitError: lambda: vantle.validate_pdf_bytes(pdfa1b_pdf, profile="1b", limits=small)}[kind]()
            assert str(error) == str(from_bytes.value)
            assert from_bytes.value.filename is None
            assert pickle.loads(pickle.dumps(error)).filename == path
        else:
            assert error.strerror == "No such file or directory (os error 2)"


def test_bytes_that_are_no_pdf_raise_parse_error():
    for call in (vantle.validate_pdf_bytes, vantle.is_pdf_compliant_bytes):
        with pytest.raises(ParseError) as info:
            call(NOT_A_PDF, profile="1b")
        assert isinstance(info.value, ValidationError)
        assert str(info.value)


def test_file_that_is_no_pdf_raises_parse_error(write):
    with pytest.raises(ParseError):
        vantle.validate_pdf(write("junk.pdf", NOT_A_PDF), profile="2b")


def test_undeclared_profile_raises_profile_error(plain_pdf):
    for call in (vantle.validate_pdf_bytes, vantle.is_pdf_compliant_bytes):
        with pytest.raises(ProfileError) as info:
            call(plain_pdf)
        assert str(info.value) == MISSING_PROFILE
        assert isinstance(info.value, ValidationError)


def test_unsupported_declaration_raises_profile_error(lowercase_conformance_pdf):
    with pytest.raises(ProfileError) as info:
        vantle.validate_pdf_bytes(lowercase_conformance_pdf)
    assert str(info.value) == (
        "document has an invalid validation profile declaration: "
        'pdfaid:part 2 and pdfaid:conformance Some("b") do not identify a supported PDF/A profile'
    )


def test_two_part_values_raise_profile_error():
    data = build_pdf(xmp=pdfa_xmp("1", "2"))
    with pytest.raises(ProfileError) as info:
        vantle.validate_pdf_bytes(data)
    assert str(info.value) == (
        "document has an invalid validation profile declaration: "
        'expected exactly one pdfaid:part value, found ["1", "2"]'
    )


def test_an_explicit_profile_needs_no_declaration(plain_pdf, lowercase_conformance_pdf):
    assert vantle.validate_pdf_bytes(plain_pdf, profile="1b").profile == "1b"
    assert vantle.validate_pdf_bytes(lowercase_conformance_pdf, profile="2b").profile == "2b"


def test_input_size_limit_on_bytes():
    data = b"%PDF-1.4\n" + b"x" * 11
    assert len(data) == 20
    for call in (vantle.validate_pdf_bytes, vantle.is_pdf_compliant_bytes):
        with pytest.raises(SafetyLimitError) as info:
            call(data, profile="1b", limits=SafetyLimits(max_input_size=10))
        assert str(info.value) == "input is 20 bytes, exceeding the 10-byte limit"
        assert isinstance(info.value, ValidationError)


def test_input_size_limit_on_files_is_checked_before_parsing(write, pdfa1b_pdf):
    path = write("big.pdf", pdfa1b_pdf)
    size = len(pdfa1b_pdf)
    with pytest.raises(SafetyLimitError) as info:
        vantle.validate_pdf(path, profile="1b", limits=SafetyLimits(max_input_size=size - 1))
    assert str(info.value) == f"input is {size} bytes, exceeding the {size - 1}-byte limit"
    # exactly at the limit is accepted
    vantle.validate_pdf(path, profile="1b", limits=SafetyLimits(max_input_size=size))
    # garbage over the limit is refused for its size, not its content
    junk = write("junk.pdf", NOT_A_PDF)
    with pytest.raises(SafetyLimitError):
        vantle.is_pdf_compliant(junk, profile="1b", limits=SafetyLimits(max_input_size=1))


def test_object_count_limit(plain_pdf):
    with pytest.raises(SafetyLimitError, match=r"^PDF contains \d+ objects, exceeding the 2-object limit$"):
        vantle.validate_pdf_bytes(plain_pdf, profile="1b", limits=SafetyLimits(max_object_count=2))
