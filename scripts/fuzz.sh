#!/usr/bin/env bash
# Fuzzes the PNG loader with libFuzzer (clang, AddressSanitizer, UBSan) through
# a zlib and a libpng built with the same instrumentation from Debian's source
# packages, seeded with the shared PNG test data. CI runs it for 30 seconds.
#
#   bash scripts/fuzz.sh [seconds]      (default 180)
#
# Builds tests/fuzz in build/fuzz with CXX=clang++, keeps the instrumented
# libraries in build/fuzz-libraries and the grown corpus in build/fuzz/corpus,
# and writes any crashing input to build/fuzz/findings/ (and fails).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/require-packages.sh cmake make clang libclang-rt-14-dev dpkg-dev

seconds=${1:-180}
folder=build/fuzz
testdata=${ZELVOR_TESTDATA:-../shared/testdata}

libraries=$(bash scripts/fuzz-libraries.sh build/fuzz-libraries)
CXX=clang++ cmake -S tests/fuzz -B "$folder" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DZELVOR_FUZZ_LIBRARIES="$libraries" >/dev/null
cmake --build "$folder" -j "$(nproc)"

mkdir -p "$folder/corpus" "$folder/findings"
seeds=()
if [ -d "$testdata" ]; then
  seeds+=("$testdata")
else
  echo "fuzz.sh: no PNG test data at $testdata; starting from the grown corpus alone"
fi

"$folder/png_loader_fuzz" \
  -max_total_time="$seconds" -max_len=65536 -rss_limit_mb=2048 -timeout=10 \
  -dict=tests/fuzz/png.dict -artifact_prefix="$folder/findings/" -print_final_stats=1 \
  "$folder/corpus" "${seeds[@]}"
