#!/usr/bin/env bash
# Runs the C++ unit tests and the C++ driver (vantle_check) over every file of ../shared/corpus,
# the hostile-input cases and the fuzzer regressions, all built with AddressSanitizer and
# UndefinedBehaviorSanitizer. Fails on the first sanitizer report.
#
#   bash scripts/sanitize.sh            (build dir: build/sanitize; override with VANTLE_SANITIZE_BUILD)
#
# A file the driver cannot validate (a parse error, a safety limit) is an ordinary outcome here;
# only a sanitizer report, a crash or a hang fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
PY="${PYTHON:-python3}"
B="${VANTLE_SANITIZE_BUILD:-build/sanitize}"
CORPUS="${VANTLE_CORPUS:-../shared/corpus}"
PER_FILE_TIMEOUT=120

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

cmake -S . -B "$B" -G Ninja -DVANTLE_SANITIZE=ON -DVANTLE_BUILD_TESTS=ON -DVANTLE_BUILD_PYTHON=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$B"

echo "sanitize: C++ unit tests"
ctest --test-dir "$B" --output-on-failure -j2

LOG="$B/vantle_check.log"
: >"$LOG"
failures=0
checked=0
# Runs vantle_check on one file; exit 0 (validated) and 2 (refused with an error) are fine.
check_file() {
  local profile="$1" file="$2" status=0
  local args=()
  if [ -n "$profile" ]; then args=(--profile "$profile"); fi
  timeout "$PER_FILE_TIMEOUT" "$B/vantle_check" "${args[@]}" "$file" >>"$LOG" 2>"$B/last.err" || status=$?
  checked=$((checked + 1))
  if [ "$status" != 0 ] && [ "$status" != 2 ]; then
    failures=$((failures + 1))
    echo "sanitize: FAILED (status $status) on $file" >&2
    head -60 "$B/last.err" >&2
  fi
}

if [ -f "$CORPUS/manifest.tsv" ]; then
  echo "sanitize: vantle_check over $CORPUS"
  while IFS=$'\t' read -r path profile _; do
    check_file "$profile" "$CORPUS/$path"
  done < <(tail -n +2 "$CORPUS/manifest.tsv")
else
  echo "sanitize: no corpus at $CORPUS; skipping it"
fi

echo "sanitize: vantle_check over the hostile-input cases"
HOSTILE="$B/hostile"
rm -rf "$HOSTILE"
"$PY" tests/python/test_hostile.py --write "$HOSTILE"
for f in "$HOSTILE"/*.pdf; do
  profile="${f%.pdf}"; profile="${profile##*.}"
  [ "$profile" = auto ] && profile=""
  check_file "$profile" "$f"
done

echo "sanitize: vantle_check over the fuzzer regressions"
for f in fuzz/regressions/*; do
  [ -f "$f" ] || continue
  case "$f" in
    *.md|*.json) continue ;;
    *.pdf)
      # The structural fuzzer's: the PDF as it stands, its profile in NAME.json.
      profile=$("$PY" -c 'import json,sys; print(json.load(open(sys.argv[1])).get("profile") or "")' "${f%.pdf}.json")
      check_file "$profile" "$f" ;;
    *)
      # libFuzzer's: the first byte is the selector; the driver gets the PDF behind it.
      tail -c +2 "$f" >"$B/regression.pdf"
      check_file 2b "$B/regression.pdf" ;;
  esac
done

echo "sanitize: $checked files checked, $failures failed"
[ "$failures" = 0 ]
