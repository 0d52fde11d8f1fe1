#!/usr/bin/env bash
# Builds zelvor and runs every test: once in an ordinary build (warnings are
# errors), once more under AddressSanitizer and UndefinedBehaviorSanitizer, and
# the threading suites under ThreadSanitizer, each in its own build folder.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
scripts/require-packages.sh "${build_packages[@]}" "${display_packages[@]}" "${test_packages[@]}"

jobs=$(nproc)
summary=()

# Each build is a preset of CMakePresets.json: `cmake --preset NAME`, then
# `cmake --build --preset NAME` and `ctest --preset NAME` run one by hand.
run_suite() {
  local name=$1 preset=$2
  echo "== $name: configure and build (build/$preset)"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  echo "== $name: run"
  local log="build/$preset/ctest.log" status=0
  ctest --preset "$preset" -j "$jobs" | tee "$log" || status=$?
  summary+=("$name: $(grep -E 'tests passed|tests failed' "$log" | tail -n 1)")
  return "$status"
}

status=0
run_suite "plain" test || status=1
run_suite "address+undefined sanitizers" asan || status=1
run_suite "thread sanitizer" tsan || status=1

echo
printf '%s\n' "${summary[@]}"
exit "$status"
