#!/usr/bin/env bash
# Builds zlib and libpng from Debian's own source packages with libFuzzer's
# coverage instrumentation and AddressSanitizer, as static libraries for the
# fuzz target only: Debian's binary packages carry no instrumentation, so a
# fuzzer linked against them sees nothing of the decoder.
#
#   bash scripts/fuzz-libraries.sh FOLDER
#
# Installs into FOLDER/install and prints that path. The build is kept: it is
# redone only when the source versions or the flags change.
set -euo pipefail
cd "$(dirname "$0")/.."

folder=$(realpath -m "$1")
flags="-O1 -g -fno-omit-frame-pointer -fsanitize=fuzzer-no-link,address"
prefix=$folder/install
stamp=$prefix/built-with

# The unpacked tree's path is the script's last line of output.
zlib_source=$(bash scripts/debian-source.sh zlib "$folder/source" | tail -n 1)
png_source=$(bash scripts/debian-source.sh libpng1.6 "$folder/source" | tail -n 1)
wanted="$(basename "$zlib_source") $(basename "$png_source") $flags"
if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$wanted" ]; then
  echo "$prefix"
  exit 0
fi

rm -rf "$prefix" "$folder/zlib" "$folder/libpng"
jobs=$(nproc)

# zlib's own configure script (Debian's source drops the Windows files its
# CMake build wants) builds in the tree, so in a copy of it.
cp -a "$zlib_source" "$folder/zlib"
(
  cd "$folder/zlib"
  CC=clang CFLAGS="$flags" ./configure --static --prefix="$prefix" && make -j "$jobs" libz.a && make install
) >"$folder/zlib.log" 2>&1 || { cat "$folder/zlib.log" >&2; exit 1; }

(
  CC=clang cmake -S "$png_source" -B "$folder/libpng" -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_FLAGS_RELEASE="$flags" \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_EXECUTABLES=OFF -DPNG_TESTS=OFF \
    -DZLIB_INCLUDE_DIR="$prefix/include" -DZLIB_LIBRARY="$prefix/lib/libz.a" &&
    cmake --build "$folder/libpng" -j "$jobs" && cmake --install "$folder/libpng"
) >"$folder/libpng.log" 2>&1 || { cat "$folder/libpng.log" >&2; exit 1; }

echo "$wanted" >"$stamp"
echo "$prefix"
