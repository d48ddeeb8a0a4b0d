#!/usr/bin/env bash
# Compiles vantle once and installs the Python package from that build.
#
#   bash scripts/build.sh            the package only
#   bash scripts/build.sh --tests    the package and the C++ unit tests, in the same build
#
# Both the package and the tests link the same libraries from build/package, so the C++ is
# compiled once whichever command ran first; a second run compiles only what changed. Parallel jobs
# are one per core, but no more than one per 2 GiB of available memory (a single translation unit
# can take more than a gigabyte). The compiler's progress lines are shown; the whole log is kept in
# build/package.log and its tail printed when the build fails.
set -euo pipefail
cd "$(dirname "$0")/.."
PY="${PYTHON:-python3}"
TESTS=OFF
if [ "${1:-}" = "--tests" ]; then TESTS=ON; fi
WERROR=OFF
if [ "${CI:-}" = "true" ]; then WERROR=ON; fi

cores=$(nproc 2>/dev/null || echo 1)
mem_kib=$(awk '/^MemAvailable:/ {print $2}' /proc/meminfo 2>/dev/null || echo 0)
by_memory=$(( mem_kib / (2 * 1024 * 1024) ))
jobs=$(( cores < by_memory ? cores : by_memory ))
if [ "$jobs" -lt 1 ]; then jobs=1; fi
export CMAKE_BUILD_PARALLEL_LEVEL="${CMAKE_BUILD_PARALLEL_LEVEL:-$jobs}"

mkdir -p build
LOG=build/package.log
: >"$LOG"
echo "build: compiling vantle (C++ tests: $TESTS) with $CMAKE_BUILD_PARALLEL_LEVEL parallel jobs; log in $LOG" >&2
status=0
"$PY" -m pip install --no-build-isolation --no-deps -v \
  -Cbuild-dir=build/package \
  -Ccmake.define.VANTLE_BUILD_TESTS="$TESTS" \
  -Ccmake.define.VANTLE_WERROR="$WERROR" \
  . >"$LOG" 2>&1 &
pip_pid=$!
# Show the compiler's [done/total] lines as they come, while pip runs.
tail -n +1 -f "$LOG" --pid "$pip_pid" | grep --line-buffered -E '^ *\[[0-9]+/[0-9]+\] ' | sed -u 's/^ *//' | cut -c1-110 >&2 || true
wait "$pip_pid" || status=$?
if [ "$status" -ne 0 ]; then
  echo "build: failed (exit $status); the end of $LOG:" >&2
  tail -n 60 "$LOG" >&2
  exit "$status"
fi
echo "build: installed $("$PY" -c 'import vantle, os; print(os.path.dirname(vantle.__file__))')" >&2
