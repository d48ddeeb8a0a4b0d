#!/usr/bin/env bash
# Installs what is missing, builds and installs vantle, and validates the shipped sample PDFs.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
PY="${PYTHON:-python3}"
bash scripts/build.sh

# The samples: one page declaring PDF/A-1b, with and without the output intent its colours need.
# First one line per sample (and the count on standard error), then the full report of the one
# that fails. Exit status 1 means "validated, not compliant", which is what that sample is for.
echo "Two samples, one that passes and one that fails on purpose:"
"$PY" -m vantle --fast examples/sample-passes.pdf examples/sample-fails.pdf || [ $? -eq 1 ]
echo
echo "The full report of examples/sample-fails.pdf:"
"$PY" -m vantle examples/sample-fails.pdf || [ $? -eq 1 ]
