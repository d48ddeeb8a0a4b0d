#!/usr/bin/env bash
# Prints how many catalogued rule ids have a row, per family: the project's completeness figure.
# Needs the C++ test build (bash scripts/test.sh makes it).
set -euo pipefail
cd "$(dirname "$0")/.."
exec build/package/vantle_validation_tests --gtest_filter=RuleCatalogue.ImplementedPerFamily
