#!/usr/bin/env bash
# Builds zelvor for 64-bit ARM (AArch64) with Debian's cross compiler, in
# Release (the `arm64` preset, in build/arm64), and runs the suites that need
# no display under qemu-aarch64: the pixel kernels (the NEON table against the
# narrow one and the reference model), images, sprites, and the frame
# pipeline's composition on the null window. The demonstration programs are
# built as well, not run.
#
# One command on a fresh Debian machine: as root it adds Debian's arm64
# architecture and installs the cross compiler, qemu-user and the arm64
# builds of the libraries the program and its tests link; otherwise it prints
# what to run.
set -euo pipefail
cd "$(dirname "$0")/.."

arm64_packages=(cmake make g++-aarch64-linux-gnu qemu-user
  libpng-dev:arm64 zlib1g-dev:arm64 libx11-dev:arm64 libxext-dev:arm64 libgtest-dev:arm64)

if ! dpkg --print-foreign-architectures | grep -qx arm64; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "zelvor's arm64 build needs Debian's arm64 packages:" >&2
    echo "  sudo dpkg --add-architecture arm64 && sudo apt-get update" >&2
    echo "  sudo apt-get install -y ${arm64_packages[*]}" >&2
    exit 1
  fi
  echo "Adding Debian's arm64 architecture"
  dpkg --add-architecture arm64
fi
# Installs whatever is missing, after an apt-get update that now also lists
# the arm64 packages.
scripts/require-packages.sh "${arm64_packages[@]}"

if [ -z "${CMAKE_CXX_COMPILER_LAUNCHER:-}" ] && command -v ccache >/dev/null; then
  export CMAKE_CXX_COMPILER_LAUNCHER=ccache
fi

jobs=$(nproc)
echo "== arm64: configure and build (build/arm64)"
cmake --preset arm64 >/dev/null
cmake --build --preset arm64 -j "$jobs"
echo "== arm64: run under qemu-aarch64"
ctest --preset arm64 -j "$jobs"
