"""The module surface: members and their order, exception classes, signatures, enumerations."""

from __future__ import annotations

import inspect
import re
from pathlib import Path

import pytest

import vantle
from vantle import _vantle
from vantle._enums import FailureCategory, ValidationProfile

MEMBERS = [
    "ValidationError",
    "ParseError",
    "SafetyLimitError",
    "ProfileError",
    "SafetyLimits",
    "PdfObjectId",
    "ValidationFailure",
    "ValidationCounts",
    "ValidationCheckCounts",
    "PdfDocument",
    "ValidationReport",
    "validate_pdf",
    "validate_pdf_bytes",
    "is_pdf_compliant",
    "is_pdf_compliant_bytes",
]


def test_members_are_registered_in_order():
    # Single-underscore members are the package's own helpers (vantle.validate_claims and the
    # machine-readable outputs call them), not part of the module's public face.
    public = [name for name in vars(_vantle) if not name.startswith("_")]
    assert public == MEMBERS


def test_package_reexports_native_members_and_enums():
    for name in MEMBERS:
        assert getattr(vantle, name) is getattr(_vantle, name)
        assert name in vantle.__all__
    assert vantle.ValidationProfile is ValidationProfile
    assert vantle.FailureCategory is FailureCategory


@pytest.mark.parametrize(
    ("name", "base"),
    [
        ("ValidationError", Exception),
        ("ParseError", _vantle.ValidationError),
        ("SafetyLimitError", _vantle.ValidationError),
        ("ProfileError", _vantle.ValidationError),
    ],
)
def test_exception_classes(name, base):
    cls = getattr(_vantle, name)
    assert cls.__bases__ == (base,)
    assert f"{cls.__module__}.{cls.__qualname__}" == f"_vantle.{name}"
    assert cls.__doc__ is None


@pytest.mark.parametrize("name", MEMBERS[4:11])
def test_classes_report_native_module(name):
    assert getattr(_vantle, name).__module__ == "_vantle"
    assert getattr(_vantle, name).__qualname__ == name


@pytest.mark.parametrize(
    ("function", "signature"),
    [
        (_vantle.validate_pdf, "(path, *, profile=None, limits=None)"),
        (_vantle.validate_pdf_bytes, "(data, *, profile=None, limits=None)"),
        (_vantle.is_pdf_compliant, "(path, *, profile=None, limits=None)"),
        (_vantle.is_pdf_compliant_bytes, "(data, *, profile=None, limits=None)"),
        (_vantle.SafetyLimits.unlimited, "()"),
    ],
)
def test_function_signatures(function, signature):
    assert str(inspect.signature(function)) == signature


def test_safety_limits_signature_is_keyword_only_with_none_defaults():
    parameters = inspect.signature(_vantle.SafetyLimits).parameters
    assert list(parameters) == [
        "max_input_size",
        "max_decoded_stream_size",
        "max_total_decoded_content_size",
        "max_form_invocations",
        "max_object_count",
        "max_reference_depth",
        "max_xref_revisions",
        "max_table_span",
        "max_table_grid_rows",
        "max_table_grid_columns",
        "max_table_grid_cells",
        "max_unicode_cmap_mappings",
    ]
    for parameter in parameters.values():
        assert parameter.kind is inspect.Parameter.KEYWORD_ONLY
        assert parameter.default is None


def test_to_json_signature():
    assert _vantle.ValidationReport.to_json.__text_signature__ == "($self)"


@pytest.mark.parametrize(
    "cls",
    [
        _vantle.PdfObjectId,
        _vantle.ValidationFailure,
        _vantle.ValidationCounts,
        _vantle.ValidationCheckCounts,
        _vantle.PdfDocument,
        _vantle.ValidationReport,
    ],
)
def test_result_classes_cannot_be_built_from_python(cls):
    with pytest.raises(TypeError):
        cls()


def test_enumerations_have_the_short_codes():
    assert [p.value for p in ValidationProfile] == ["1b", "1a", "2b", "2a", "2u", "3b", "3a", "3u", "ua1"]
    assert ValidationProfile("ua1") is ValidationProfile.PdfUa1
    assert isinstance(ValidationProfile.PdfA2b, str) and ValidationProfile.PdfA2b == "2b"
    assert [c.value for c in FailureCategory] == ["metadata", "conformance"]
    assert FailureCategory("conformance") is FailureCategory.Conformance


# Every entry the interpreter calls (module functions, methods, getters and setters, type slots)
# goes through the one translator, so that a C++ exception escaping it (an allocation that fails
# while a result is built) becomes a Python exception and never ends the process.
@pytest.mark.parametrize(
    "kind, exception, text",
    [
        ("bad_alloc", MemoryError, ""),
        ("runtime_error", RuntimeError, "internal error in the validator: thrown for a test"),
        ("other", RuntimeError, "internal error in the validator: unknown exception"),
    ],
)
def test_a_native_exception_becomes_a_python_exception(kind, exception, text):
    with pytest.raises(exception) as info:
        _vantle._throw_for_tests(kind)
    assert str(info.value) == text


BINDING = Path(__file__).resolve().parent.parent.parent / "src" / "python"


def entries(source: str) -> list[str]:
    """What each method table, getter/setter table and type slot of a binding file names."""
    found = []
    # {"name", function, FLAGS ...} rows of a PyMethodDef table, {"name", getter, setter, ...} of a
    # PyGetSetDef table (lambdas included), and {Py_tp_x, reinterpret_cast<void*>(function)} slots.
    for table in re.finditer(r"(?:PyMethodDef|PyGetSetDef) \w+(?:<\w+>)?\[\] = \{(.*?)\n\};", source, re.S):
        for row in re.finditer(r'\{"[^"]+",\s*(.*?),\s*(?:METH_|nullptr, "|guarded<[^>]*>, "|\w+, ")', table.group(1), re.S):
            found.append(row.group(1).strip())
    found += re.findall(r"\{Py_tp_(?:new|dealloc|repr|str|richcompare|init|call|hash|iter|iternext),\s*"
                        r"reinterpret_cast<void\*>\((.*?)\)\}", source)
    found += re.findall(r"\.(?:get|set) = (\w.*?);", source)
    return found


def test_every_entry_of_the_binding_is_guarded():
    unguarded = []
    for path in sorted(BINDING.glob("*.?pp")):
        for entry in entries(path.read_text()):
            if entry in ("nullptr",) or "guarded<" in entry:
                continue
            unguarded.append(f"{path.name}: {entry[:60]}")
    assert not unguarded, unguarded
    # The scan itself sees the tables: the module's functions among them.
    assert any("guarded<py_validate_pdf>" in e for e in entries((BINDING / "functions.cpp").read_text()))
