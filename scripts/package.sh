#!/usr/bin/env bash
# Installs zelvor the way a client takes it, static and then shared, each into
# a temporary prefix, and builds against the installed package alone: every
# public header on its own under a client's strict warnings and windows.h's
# macros, and all of them with Xlib's headers in either order (tests/package),
# and the examples, once through find_package and once through pkg-config.
# A client with its own Sleep and timeGetTime then runs a Screen, the shared
# library's dynamic symbols are checked to be all in namespace zelvor, the
# headless example draws and writes a PNG, the surface example draws into
# memory given by pointer and checks it, the walker example draws its
# transformed sprites and checks them, and the particles example emits and
# retires sprites for a while with flat memory. No installed header may name
# a private type (tests/package/check_private_names.sh). The examples' project builds
# Release unless given another build type.
#
#   bash scripts/package.sh          (work in build/package, prefixes in a temporary folder)
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
scripts/require-packages.sh "${build_packages[@]}"

jobs=$(nproc)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
strict=(-Wall -Wextra -Wpedantic -Werror)

for kind in static shared; do
  # The README's install commands, into a temporary prefix; only the shared
  # build adds the switch the README gives for it.
  options=()
  [ "$kind" = shared ] && options=(-DBUILD_SHARED_LIBS=ON)
  build=build/package/$kind
  prefix=$work/$kind
  echo "== $kind library: build and install into a temporary prefix, as the README does"
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" "${options[@]}" >/dev/null
  cmake --build "$build" -j "$jobs" && cmake --install "$build" >/dev/null

  echo "== $kind: every public header alone, strict warnings, windows.h's macros; with Xlib's, either order"
  cmake -S tests/package -B "$work/headers-$kind" -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
  cmake --build "$work/headers-$kind" -j "$jobs" >/dev/null

  echo "== $kind: a client with its own Sleep, timeGetTime and WaitForSingleObject"
  LD_LIBRARY_PATH="$prefix/lib" "$work/headers-$kind/own_names"
  echo "== $kind: the versions of the headers, the library and the package agree"
  LD_LIBRARY_PATH="$prefix/lib" "$work/headers-$kind/api_check"
  if [ "$kind" = shared ]; then
    echo "== shared: every dynamic symbol of libzelvor.so is in namespace zelvor"
    bash tests/package/check_symbols.sh "$prefix/lib/libzelvor.so"
  fi

  echo "== $kind: no installed header names a private type, a friend or an ...Impl operation"
  bash tests/package/check_private_names.sh "$prefix/include"

  echo "== $kind: docs/api.md describes every installed header"
  for header in $(cd "$prefix/include" && find zelvor -name '*.h'); do
    grep -q "$(basename "$header")" docs/api.md || { echo "docs/api.md does not describe $header" >&2; exit 1; }
  done

  echo "== $kind: the examples through find_package(zelvor)"
  cmake -S examples -B "$work/cmake-$kind" -DCMAKE_PREFIX_PATH="$prefix" \
    -DCMAKE_CXX_FLAGS="${strict[*]}" >/dev/null
  cmake --build "$work/cmake-$kind" -j "$jobs" >/dev/null
  grep -qx 'CMAKE_BUILD_TYPE:STRING=Release' "$work/cmake-$kind/CMakeCache.txt" ||
    { echo "the examples' project does not build Release by default" >&2; exit 1; }
  if [ "$kind" = static ]; then
    cmake -S examples -B "$work/debug-$kind" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_BUILD_TYPE=Debug >/dev/null
    grep -qx 'CMAKE_BUILD_TYPE:STRING=Debug' "$work/debug-$kind/CMakeCache.txt" ||
      { echo "the examples' project overrides the build type it is given" >&2; exit 1; }
  fi

  echo "== $kind: the examples through pkg-config"
  export PKG_CONFIG_PATH="$prefix/lib/pkgconfig"
  mkdir -p "$work/pc-$kind"
  # shellcheck disable=SC2046 # pkg-config's output is a list of words
  g++ -std=c++20 "${strict[@]}" examples/bouncing_squares.cpp -o "$work/pc-$kind/bouncing_squares" \
    $(pkg-config --cflags --libs zelvor-main zelvor)
  # shellcheck disable=SC2046
  g++ -std=c++20 "${strict[@]}" examples/headless_frames.cpp -o "$work/pc-$kind/headless_frames" \
    $(pkg-config --cflags --libs zelvor libpng)
  # shellcheck disable=SC2046
  g++ -std=c++20 "${strict[@]}" examples/particles.cpp -o "$work/pc-$kind/particles" \
    $(pkg-config --cflags --libs zelvor)
  # shellcheck disable=SC2046
  g++ -std=c++20 "${strict[@]}" examples/surface_frames.cpp -o "$work/pc-$kind/surface_frames" \
    $(pkg-config --cflags --libs zelvor)
  # shellcheck disable=SC2046
  g++ -std=c++20 "${strict[@]}" examples/walker.cpp -o "$work/pc-$kind/walker" $(pkg-config --cflags --libs zelvor)

  echo "== $kind: the headless example draws"
  for program in "$work/cmake-$kind/headless_frames" "$work/pc-$kind/headless_frames"; do
    LD_LIBRARY_PATH="$prefix/lib" "$program" "$work/frames.png"
    [ -s "$work/frames.png" ] || { echo "no picture from $program" >&2; exit 1; }
    rm "$work/frames.png"
  done
  echo "== $kind: the surface example draws into memory given by pointer"
  for program in "$work/cmake-$kind/surface_frames" "$work/pc-$kind/surface_frames"; do
    LD_LIBRARY_PATH="$prefix/lib" "$program"
  done
  echo "== $kind: the walker mirrors, grows and flashes on its stage"
  for program in "$work/cmake-$kind/walker" "$work/pc-$kind/walker"; do
    LD_LIBRARY_PATH="$prefix/lib" "$program"
  done
  echo "== $kind: particles come and go for a while, memory flat"
  LD_LIBRARY_PATH="$prefix/lib" "$work/cmake-$kind/particles" 10
  LD_LIBRARY_PATH="$prefix/lib" "$work/pc-$kind/particles" 3
done
echo "package: static and shared installs build and run the examples"
