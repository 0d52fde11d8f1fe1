#!/usr/bin/env bash
# The Windows build: cross-compiles zelvor.exe, zelvor-rev1.exe and the test
# programs with Debian's mingw-w64 and runs the tests under Wine on a private
# Xvfb, then installs the library for Windows, static and as zelvor.dll, and
# builds and runs clients against each package (scripts/windows-package.sh).
# One command from a fresh Debian machine (as root, or with the packages below
# installed):
#
#   bash scripts/windows.sh            build, test, check the packages (CI runs this)
#   bash scripts/windows.sh --deps     libpng and GoogleTest for Windows only
#   bash scripts/windows.sh --build    build only
#   bash scripts/windows.sh --package  build, then check the packages only
#   bash scripts/windows.sh -R Screen  build, then pass the options to ctest
#
# zlib for mingw is Debian's; libpng and GoogleTest, which Debian builds for
# no Windows target, are built here from Debian's own sources (libpng's
# source package, /usr/src/googletest) into build/windows-deps, once.
# The programs land in build/windows/app, beside their pictures.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
source scripts/xvfb.sh
source scripts/windows-package.sh
scripts/require-packages.sh cmake make "${windows_packages[@]}" "${display_packages[@]}"

jobs=$(nproc)
deps=$PWD/build/windows-deps
prefix=$deps/prefix
toolchain=$PWD/cmake/mingw-w64.cmake
zlib=/usr/x86_64-w64-mingw32/lib/libz.a

# Static libraries only, so that the programs import nothing but Windows' own.
build_dependency() {
  local name=$1 source=$2
  shift 2
  echo "== $name for Windows ($deps/$name)"
  cmake -S "$source" -B "$deps/$name" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" "$@" >"$deps/$name.log" 2>&1 || { cat "$deps/$name.log" >&2; return 1; }
  cmake --build "$deps/$name" -j "$jobs" >>"$deps/$name.log" 2>&1 || { cat "$deps/$name.log" >&2; return 1; }
  cmake --install "$deps/$name" >>"$deps/$name.log" 2>&1
}

if [ ! -f "$prefix/lib/libpng16.a" ]; then
  libpng=$(bash scripts/debian-source.sh libpng1.6 "$deps/source")
  build_dependency libpng "$libpng" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
    -DZLIB_LIBRARY="$zlib" -DZLIB_INCLUDE_DIR=/usr/x86_64-w64-mingw32/include
fi
if [ ! -f "$prefix/lib/libgtest.a" ]; then
  build_dependency googletest /usr/src/googletest -DBUILD_GMOCK=OFF -Dgtest_disable_pthreads=OFF
fi
[ "${1:-}" = "--deps" ] && exit 0

# Wine runs the build's picture generator and the tests: a prefix of our own,
# one persistent server for all of them (else the first test hands ctest's
# output pipe to the server it starts), and a private Xvfb for the windows.
export WINEPREFIX=$PWD/build/windows-wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
work=$(mktemp -d)
xvfb_pid=""
cleanup() {
  # Only what this script started: our prefix's server and our Xvfb, by id.
  wineserver -k 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
# Wine keeps no pixels of a window beyond the screen's edge, so the screen
# holds the largest window a test reads back (1200 pixels a side).
start_xvfb 1600x1200x24 "$work"
export DISPLAY=$xvfb_display
mkdir -p "$WINEPREFIX"
wineserver -p
wineboot -i >"$work/wineboot.log" 2>&1 || { cat "$work/wineboot.log" >&2; exit 1; }

echo "== zelvor for Windows (build/windows)"
cmake --preset windows >/dev/null
cmake --build --preset windows -j "$jobs"
for program in build/windows/app/zelvor.exe build/windows/app/zelvor-rev1.exe; do
  bash tests/package/check_imports.sh "$program"
done
[ "${1:-}" = "--build" ] && exit 0

if [ "${1:-}" != "--package" ]; then
  echo "== tests under Wine (display $DISPLAY)"
  ctest --preset windows "$@"
  # Options for ctest ask for some tests, not for the rest of the run.
  if [ $# -gt 0 ]; then exit 0; fi
fi
check_windows_packages "$work" "$prefix" "$jobs"
