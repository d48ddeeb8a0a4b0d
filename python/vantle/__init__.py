"""vantle: PDF/A and PDF/UA conformance validation with a native core."""

from __future__ import annotations

import os as _os
import sys as _sys

from . import _vantle
from ._enums import FailureCategory, ValidationProfile
from ._vantle import *  # noqa: F403  (the native module defines no __all__; re-export every public name)

# The native module's classes report `_vantle` as their module; under that name pickle looks them
# up, so results and errors can cross process boundaries (a top-level `_vantle` module installed
# beside this package does the same for a process that has not imported vantle yet).
_sys.modules.setdefault("_vantle", _vantle)


def validate_claims(path_or_bytes, limits=None):
    """One ValidationReport per profile the document declares, its PDF/A claim first.

    A file that declares both PDF/A and PDF/UA gets two reports from one load. `path_or_bytes` is
    a path (str or os.PathLike) or a bytes-like object holding the PDF; `limits` a SafetyLimits or
    None. A document that declares no profile raises ProfileError, as validate_pdf does.
    """
    if isinstance(path_or_bytes, (bytes, bytearray, memoryview)):
        return _vantle._validate_claims_bytes(path_or_bytes, limits=limits)
    if isinstance(path_or_bytes, _os.PathLike):
        path_or_bytes = _os.fspath(path_or_bytes)
    return _vantle._validate_claims(path_or_bytes, limits=limits)


__all__ = [name for name in dir(_vantle) if not name.startswith("_")] + [
    "FailureCategory",
    "ValidationProfile",
    "validate_claims",
]
