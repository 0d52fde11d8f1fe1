// The Windows services zelvor calls: kernel objects, files, the clock and
// the window and graphics services of the one demonstration window.
//
// Code outside platform/ includes only this header. On Windows it is the
// system's own headers; elsewhere it declares the same names, types and
// constants in namespace zelvor::win32, implemented by this folder on POSIX
// threads and Xlib (or on an in-memory "null" window for tests). Code inside
// namespace zelvor sees them unqualified either way; code outside says
// `using namespace zelvor::win32;` once.
#pragma once

#ifdef _WIN32
#include <windows.h>

// These build on windows.h's types, so they come after it.
#include <mmsystem.h>
#include <process.h>
#else
#include "kernel_services.h"
#include "window_services.h"
#endif

// On Windows the services are the system's, in the global namespace, and
// this namespace stays empty; it exists so that `using namespace
// zelvor::win32;` compiles everywhere.
namespace zelvor::win32 {}

// zelvor's own code reaches the services unqualified, as it reaches the
// system's on Windows.
namespace zelvor {
using namespace win32;
}
