#!/usr/bin/env bash
# Builds everything once and runs every test: C++ units under ctest, then the Python package under
# pytest. The package and the C++ tests share one build (scripts/build.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
PY="${PYTHON:-python3}"

bash scripts/build.sh --tests
ctest --test-dir build/package --output-on-failure -j2
"$PY" -m pytest -q -rs tests/python
