# The Debian packages each command needs (sourced by the scripts).
# shellcheck disable=SC2034
build_packages=(cmake g++ make pkg-config libpng-dev zlib1g-dev libx11-dev libxext-dev)
display_packages=(xvfb x11-utils xdotool)
test_packages=(googletest libgtest-dev libbenchmark-dev libxtst-dev clang libclang-rt-14-dev libpixman-1-dev libsdl2-dev)
# The Windows cross build and its tests under Wine.
windows_packages=(mingw-w64 g++-mingw-w64-x86-64-posix libz-mingw-w64-dev googletest dpkg-dev wine wine64 xvfb)
