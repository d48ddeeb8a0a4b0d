"""The name the native module carries: results and errors of `vantle` say they come from `_vantle`,
so pickle finds their classes here, in any process, and this module is that native module."""

import sys

from vantle import _vantle as _native

sys.modules[__name__] = _native
