// What the window layer can tell about the window system beyond the Windows
// calls' results. POSIX only; any thread.
//
// Losing the X server is the one failure that does not come back to the
// caller as a failed call: Xlib leaves no way out of a broken connection, so
// the first thread to notice ends the process with exit code 1 after one line
// on standard error, `PROGRAM: lost the connection to X display ":N"`, and
// no destructor runs (see x11_connection.cpp).
#pragma once

#include "platform/win32.h"

#include <cstddef>
#include <string>

namespace zelvor::platform {

// Why the last window-system connection or window creation failed, for
// instance `cannot open X display ":99"`; empty when nothing failed.
std::string lastWindowSystemError();

// How copies to the window reach the window system: "MIT-SHM" (rows written
// into memory shared with the X server), "XPutImage" (rows sent through the
// socket, also after useX11SharedMemory(false)), or "" when the window is
// not a live X11 window. For tests and benchmarks; any thread.
std::string windowTransport(HWND window);

// Whether X11 windows created from now on may present through MIT-SHM (the
// default) or must send their rows through the socket, which tests and
// benchmarks choose in order to reach that path on any server. Any thread.
void useX11SharedMemory(bool wanted);

// Asks the X server to report, once it has read every DIB section put so
// far, with an event that the next GdiFlush reads instead of making a round
// trip to learn it. A drawing thread calls it after its last BitBlt of a
// frame, where Windows would send its batch of them with GdiFlush. Any
// thread.
void requestBlitConfirmation();

// The most bytes CreateDIBSection gives one section (2^31 - 1 unless set);
// larger ones fail with ERROR_NOT_ENOUGH_MEMORY, as a system out of memory
// fails them. Tests lower it to reach that failure. Any thread.
void setDibSectionByteLimit(std::size_t bytes);

}  // namespace zelvor::platform
