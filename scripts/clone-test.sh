#!/usr/bin/env bash
# Runs the plain test build from a fresh clone in a temporary folder, where no
# PNG corpus lies beside the repository: the way a new user meets the tests.
# The corpus's suite must say in one line that it is skipped, and everything
# else must pass.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
scripts/require-packages.sh "${build_packages[@]}" "${display_packages[@]}" "${test_packages[@]}"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
git clone -q . "$work/zelvor"
cd "$work/zelvor"
unset ZELVOR_TESTDATA
cmake --preset test 2>&1 >/dev/null | tee "$work/configure.log"
grep -q "no PNG corpus in" "$work/configure.log" || { echo "the missing corpus was not reported" >&2; exit 1; }
cmake --build --preset test -j "$(nproc)" >/dev/null
ctest --preset test -j "$(nproc)"
