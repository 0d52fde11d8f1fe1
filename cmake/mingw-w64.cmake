# Cross build for 64-bit Windows with Debian's mingw-w64 (the POSIX-threads
# flavour, whose std::thread and std::mutex the render workers use). Programs
# and zelvor.dll are linked statically, so that they import only Windows' own
# libraries (and a client of the DLL the DLL besides), and programs run under
# Wine for the tests and the build's picture generator.
#
# ZELVOR_WINDOWS_PREFIX names the folder that holds libpng (and GoogleTest)
# built for mingw (scripts/windows.sh builds them from Debian's source
# packages). A client's CMAKE_PREFIX_PATH names where it installed zelvor for
# Windows: those folders hold Windows files too, so they are searched as they
# are instead of inside the other roots.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(triplet x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${triplet}-gcc-posix)
set(CMAKE_CXX_COMPILER ${triplet}-g++-posix)
set(CMAKE_RC_COMPILER ${triplet}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${triplet} ${ZELVOR_WINDOWS_PREFIX} ${CMAKE_PREFIX_PATH})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
set(CMAKE_SHARED_LINKER_FLAGS_INIT -static)
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
