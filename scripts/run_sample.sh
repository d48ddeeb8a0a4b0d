#!/usr/bin/env bash
# Installs what is missing, builds and installs vantle, and validates the shipped sample PDF.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
PY="${PYTHON:-python3}"
bash scripts/build.sh
# The sample declares PDF/A-1b in its own metadata, so no profile is given. Exit status 1 means
# "validated, not compliant", which is still a successful run of the validator.
"$PY" -m vantle examples/sample.pdf || [ $? -eq 1 ]
