"""SafetyLimits: construction, defaults, conversion errors, assignment, unlimited(), repr."""

from __future__ import annotations

import pytest

from vantle import SafetyLimits

U64_MAX = 18446744073709551615

DEFAULTS = {
    "max_input_size": 268435456,
    "max_decoded_stream_size": 33554432,
    "max_total_decoded_content_size": 268435456,
    "max_form_invocations": 10000,
    "max_object_count": 1000000,
    "max_reference_depth": 256,
    "max_xref_revisions": 1024,
    "max_table_span": 1024,
    "max_table_grid_rows": 1024,
    "max_table_grid_columns": 1024,
    "max_table_grid_cells": 1000000,
    "max_unicode_cmap_mappings": 1000000,
}


def test_defaults_and_class_attributes():
    limits = SafetyLimits()
    for field, default in DEFAULTS.items():
        assert getattr(limits, field) == default
        constant = getattr(SafetyLimits, "DEFAULT_" + field.upper())
        assert type(constant) is int and constant == default


def test_none_takes_the_default_and_values_are_kept():
    limits = SafetyLimits(max_object_count=None, max_input_size=10, max_table_span=0, max_reference_depth=U64_MAX)
    assert limits.max_object_count == SafetyLimits.DEFAULT_MAX_OBJECT_COUNT
    assert limits.max_input_size == 10
    assert limits.max_table_span == 0
    assert limits.max_reference_depth == U64_MAX


def test_arguments_are_keyword_only_and_known():
    with pytest.raises(TypeError):
        SafetyLimits(10)
    with pytest.raises(TypeError, match="max_input_sizes"):
        SafetyLimits(max_input_sizes=10)


@pytest.mark.parametrize(
    ("value", "error"),
    [("10", TypeError), (1.5, TypeError), (-1, OverflowError), (U64_MAX + 1, OverflowError)],
)
def test_conversion_errors_name_the_argument(value, error):
    with pytest.raises(error, match="max_form_invocations"):
        SafetyLimits(max_form_invocations=value)
    limits = SafetyLimits()
    with pytest.raises(error, match="max_form_invocations"):
        limits.max_form_invocations = value
    assert limits.max_form_invocations == SafetyLimits.DEFAULT_MAX_FORM_INVOCATIONS


def test_integer_like_values_convert():
    class Index:
        def __index__(self):
            return 7

    assert SafetyLimits(max_table_span=Index()).max_table_span == 7
    assert SafetyLimits(max_table_span=True).max_table_span == 1


def test_assignment_stores_without_further_checks():
    limits = SafetyLimits()
    limits.max_input_size = 0
    limits.max_table_grid_cells = U64_MAX
    assert limits.max_input_size == 0
    assert limits.max_table_grid_cells == U64_MAX
    with pytest.raises(TypeError):
        limits.max_input_size = None
    with pytest.raises(AttributeError):
        del limits.max_input_size


def test_unlimited():
    limits = SafetyLimits.unlimited()
    assert isinstance(limits, SafetyLimits)
    assert all(getattr(limits, field) == U64_MAX for field in DEFAULTS)
    assert limits.max_reference_depth == 18446744073709551615
    assert SafetyLimits.unlimited.__doc__ == "Disable all configurable safety limits. Use only with trusted files."


def test_repr_lists_all_fields_in_order():
    assert repr(SafetyLimits(max_input_size=10)) == (
        "SafetyLimits(max_input_size=10, max_decoded_stream_size=33554432, "
        "max_total_decoded_content_size=268435456, max_form_invocations=10000, max_object_count=1000000, "
        "max_reference_depth=256, max_xref_revisions=1024, max_table_span=1024, max_table_grid_rows=1024, "
        "max_table_grid_columns=1024, max_table_grid_cells=1000000, max_unicode_cmap_mappings=1000000)"
    )
    assert repr(SafetyLimits.unlimited()).count("=18446744073709551615") == 12


def test_equality_and_copies_are_independent():
    import copy

    limits = SafetyLimits(max_object_count=5)
    assert limits == SafetyLimits(max_object_count=5)
    assert limits != SafetyLimits()
    assert limits != "SafetyLimits(max_object_count=5)"
    for duplicate in (copy.copy(limits), copy.deepcopy(limits)):
        assert duplicate == limits and duplicate is not limits
        duplicate.max_object_count = 6
        assert limits.max_object_count == 5
