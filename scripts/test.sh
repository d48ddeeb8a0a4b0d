#!/usr/bin/env bash
# Builds everything and runs every test: C++ units under ctest, then the Python package and pytest.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
PY="${PYTHON:-python3}"
WERROR=OFF
if [ "${CI:-}" = "true" ]; then WERROR=ON; fi

cmake -S . -B build/tests -G Ninja -DVANTLE_BUILD_TESTS=ON -DVANTLE_BUILD_PYTHON=OFF -DVANTLE_WERROR=$WERROR >/dev/null
cmake --build build/tests
ctest --test-dir build/tests --output-on-failure -j2

"$PY" -m pip install -q --no-build-isolation .
"$PY" -m pytest -q tests/python
