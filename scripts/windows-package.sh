# shellcheck shell=bash
# Sourced by scripts/windows.sh once libpng for Windows is built and its Wine
# server runs. check_windows_packages installs zelvor for Windows as the
# README's Windows section does, static and then as zelvor.dll, each into a
# temporary prefix, checks the layout, and builds against the installed
# package alone with the same toolchain, as a client would: every public
# header after windows.h, all of them before and after it, api_check and
# section_frames (tests/package) and the examples (bouncing squares,
# particles, surface frames) through find_package, section_frames again
# through pkg-config. The clients then run
# under Wine, the DLL's beside nothing but zelvor.dll; every file's imports
# are Windows' own (and zelvor.dll for its clients), and the DLL exports
# zelvor's names alone.
#
#   check_windows_packages WORK DEPS JOBS
#
# builds in build/windows-package, installs and builds the clients in WORK,
# takes libpng's .pc file from the prefix DEPS (build/windows-deps/prefix) and
# runs JOBS compilers at a time.

check_windows_packages() {
  local work=$1 deps=$2 jobs=$3 kind build install client also
  local toolchain=$PWD/cmake/mingw-w64.cmake
  local strict=(-Wall -Wextra -Wpedantic -Werror)
  for kind in static shared; do
    local options=() layout=(lib/libzelvor.a)
    also=()
    if [ "$kind" = shared ]; then
      options=(-DBUILD_SHARED_LIBS=ON)
      layout=(bin/zelvor.dll lib/libzelvor.dll.a)
      also=(zelvor.dll)
    fi
    build=build/windows-package/$kind
    install=$work/zelvor-$kind
    client=$work/client-$kind
    echo "== Windows $kind library: build and install into a temporary prefix, as the README does"
    cmake --preset windows-library -B "$build" -DCMAKE_INSTALL_PREFIX="$install" "${options[@]}" >/dev/null
    cmake --build "$build" --target zelvor_library -j "$jobs" && cmake --install "$build" >/dev/null
    layout+=(include/zelvor/screen/screen.h include/zelvor/version.h lib/cmake/zelvor/zelvor-config.cmake
      lib/pkgconfig/zelvor.pc lib/pkgconfig/zelvor-main.pc)
    for file in "${layout[@]}"; do
      [ -f "$install/$file" ] || { echo "the Windows $kind package has no $file" >&2; return 1; }
    done
    if [ "$kind" = shared ]; then
      bash tests/package/check_imports.sh "$install/bin/zelvor.dll"
      bash tests/package/check_symbols.sh "$install/bin/zelvor.dll"
    fi

    # The static package alone must lead FindPNG to libpng: no hint of where
    # it is is given here.
    echo "== Windows $kind: every header after windows.h, all before and after it; clients through find_package"
    cmake -S tests/package -B "$client" --toolchain "$toolchain" -DCMAKE_PREFIX_PATH="$install" >/dev/null
    cmake --build "$client" -j "$jobs" >/dev/null
    cmake -S examples -B "$work/examples-$kind" --toolchain "$toolchain" -DCMAKE_PREFIX_PATH="$install" \
      -DCMAKE_CXX_FLAGS="${strict[*]}" >/dev/null
    cmake --build "$work/examples-$kind" -j "$jobs" >/dev/null

    echo "== Windows $kind: section_frames through pkg-config"
    # Windows' .pc files only: zelvor's, libpng's and mingw's zlib. The client
    # calls GDI itself.
    local flags
    flags=$(PKG_CONFIG_LIBDIR="$install/lib/pkgconfig:$deps/lib/pkgconfig:/usr/x86_64-w64-mingw32/lib/pkgconfig" \
      pkg-config --static --cflags --libs zelvor-main zelvor)
    # shellcheck disable=SC2086 # pkg-config's output is a list of words
    x86_64-w64-mingw32-g++-posix -std=c++20 "${strict[@]}" -O2 -static tests/package/section_frames.cpp \
      -o "$client/section_frames_pc.exe" $flags -lgdi32

    echo "== Windows $kind: what the clients import; run under Wine"
    [ "$kind" = shared ] && cp "$install/bin/zelvor.dll" "$client/"
    for program in "$client"/*.exe "$work/examples-$kind"/*.exe; do
      bash tests/package/check_imports.sh "$program" "${also[@]}"
    done
    for program in api_check section_frames section_frames_pc; do
      wine "$client/$program.exe"
    done
    [ "$kind" = shared ] && cp "$install/bin/zelvor.dll" "$work/examples-$kind/"
    wine "$work/examples-$kind/surface_frames.exe"
    wine "$work/examples-$kind/particles.exe" 10
  done
  echo "Windows package: static and shared installs build and run their clients under Wine"
}
