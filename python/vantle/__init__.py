"""vantle: PDF/A and PDF/UA conformance validation with a native core."""

from __future__ import annotations

import sys as _sys

from . import _vantle
from ._enums import FailureCategory, ValidationProfile
from ._vantle import *  # noqa: F403  (the native module defines no __all__; re-export every public name)

# The native module's classes report `_vantle` as their module; under that name pickle looks them
# up, so results and errors can cross process boundaries (a top-level `_vantle` module installed
# beside this package does the same for a process that has not imported vantle yet).
_sys.modules.setdefault("_vantle", _vantle)

__all__ = [name for name in dir(_vantle) if not name.startswith("_")] + [
    "FailureCategory",
    "ValidationProfile",
]
