"""vantle: PDF/A and PDF/UA conformance validation with a native core."""

from __future__ import annotations

from . import _vantle
from ._enums import FailureCategory, ValidationProfile
from ._vantle import *  # noqa: F403  (the native module defines no __all__; re-export every public name)

__all__ = [name for name in dir(_vantle) if not name.startswith("_")] + [
    "FailureCategory",
    "ValidationProfile",
]
