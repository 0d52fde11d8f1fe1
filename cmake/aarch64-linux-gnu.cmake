# Cross compiling for 64-bit ARM Linux with Debian's cross compiler
# (g++-aarch64-linux-gnu), against Debian's arm64 library packages installed
# beside the machine's own (dpkg --add-architecture arm64): those keep their
# libraries in the multiarch folder /usr/lib/aarch64-linux-gnu, which the
# library architecture below makes CMake search instead of the machine's.
# scripts/arm64.sh installs all of it. Programs built here, the tests and the
# picture generator the build runs, go through qemu-user.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

# The cross compiler's own C and C++ runtime lives under this prefix; qemu
# looks there first for every file a program opens (the loader and libstdc++
# included) and falls back to the machine's root for the rest, where the arm64
# packages' libraries are.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64 -L /usr/aarch64-linux-gnu)
