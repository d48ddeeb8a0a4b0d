#!/usr/bin/env bash
# Builds the libFuzzer target with clang and runs it.
#
#   bash fuzz/run.sh [SECONDS] [extra libFuzzer flags...]     (default 60 seconds)
#
# Needs clang and libFuzzer (Debian: apt-get install clang libclang-rt-14-dev); installs them when
# missing and running as root. Build: build/fuzz; seeds: build/fuzz/seeds (rebuilt each run from
# the test fixtures, see build_seeds.py); the growing corpus: build/fuzz/corpus; crashes, leaks and
# timeouts: build/fuzz/findings/. Each finding becomes a regression fixture in fuzz/regressions/
# once fixed (see fuzz/README.md). Prints the number of executions at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
SECONDS_TO_RUN="${1:-60}"
shift || true
B="${VANTLE_FUZZ_BUILD:-build/fuzz}"
PY="${PYTHON:-python3}"

if ! command -v clang++ >/dev/null || ! ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1; then
  SUDO=""
  if [ "$(id -u)" != 0 ] && command -v sudo >/dev/null; then SUDO=sudo; fi
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq clang libclang-rt-14-dev >/dev/null
fi

# The build puts a clang-compatible copy of qpdf's JSON.hh first on the include path (see
# fuzz/qpdf_clang_compat.py).
CC=clang CXX=clang++ cmake -S . -B "$B" -G Ninja -DVANTLE_FUZZ=ON -DVANTLE_BUILD_PYTHON=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
# VANTLE_FUZZ_TARGET=xml runs the XML reader against its pugixml oracle on XMP packets instead.
TARGET="${VANTLE_FUZZ_TARGET:-validate}"
if [ "$TARGET" = xml ]; then
  EXE=vantle_fuzz_xml; SEED_FLAGS=--xmp; DICT=(); RUN="$B/xml"
else
  EXE=vantle_fuzz; SEED_FLAGS=; DICT=(-dict=fuzz/pdf.dict); RUN="$B"
fi
cmake --build "$B" --target "$EXE"

rm -rf "$RUN/seeds"
"$PY" fuzz/build_seeds.py "$RUN/seeds" $SEED_FLAGS
mkdir -p "$RUN/corpus" "$RUN/findings"
set +e
"$B/$EXE" -max_total_time="$SECONDS_TO_RUN" -max_len=262144 -timeout=10 -rss_limit_mb=2048 \
  "${DICT[@]}" -artifact_prefix="$RUN/findings/" -print_final_stats=1 "$@" \
  "$RUN/corpus" "$RUN/seeds" 2>&1 | tee "$RUN/last-run.log" | grep -E "^#[0-9]+ +(pulse|DONE)|ERROR|SUMMARY|stat::|Done"
status=${PIPESTATUS[0]}
set -e
echo "fuzz ($TARGET): executions $(grep -oP 'stat::number_of_executed_units: *\K[0-9]+' "$RUN/last-run.log" || echo '?'), exit status $status, findings in $RUN/findings/"
exit "$status"
