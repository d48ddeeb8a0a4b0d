#!/usr/bin/env bash
# Installs whatever is missing to build and test vantle on a fresh Debian machine. Idempotent:
# a second run installs nothing.
set -euo pipefail

DEB_PACKAGES=(
  build-essential cmake ninja-build pkg-config
  libqpdf-dev qpdf libpugixml-dev libfreetype-dev zlib1g-dev poppler-data
  libgtest-dev nlohmann-json3-dev libfmt-dev
)
PY_PACKAGES=(scikit-build-core pytest pikepdf fonttools cryptography jsonschema "dask[distributed]")

SUDO=""
if [ "$(id -u)" != 0 ] && command -v sudo >/dev/null; then SUDO=sudo; fi

missing=()
for p in "${DEB_PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing Debian packages: ${missing[*]}" >&2
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}" >/dev/null
fi

PY="${PYTHON:-python3}"
py_missing=()
for p in "${PY_PACKAGES[@]}"; do
  mod="${p//-/_}"
  case "$p" in fonttools) mod=fontTools ;; "dask[distributed]") mod=distributed ;; esac
  if ! "$PY" -c "import $mod" 2>/dev/null; then py_missing+=("$p"); fi
done
if [ ${#py_missing[@]} -gt 0 ]; then
  echo "setup: installing Python packages: ${py_missing[*]}" >&2
  "$PY" -m pip install -q "${py_missing[@]}"
fi
