"""``python -m vantle``: the command-line validator."""

import sys

from .cli import main

if __name__ == "__main__":
    sys.exit(main())
