// The X11 side of one window. Private to the x11_* files.
//
// `id` is created and destroyed on the user-interface connection; `gc` and
// `shm` live on the presentation connection and are used only under its
// mutex. All stay valid while the shared window record is not gone: the
// shared code holds the record's drawMutex around copies, section creation
// and destroy(), and `sharedMemory` and `shm` change only under it.
#pragma once

#include "platform/gdi_blit.h"
#include "platform/window_backend.h"
#include "platform/x11_connection.h"
#include "platform/x11_shm.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace zelvor::platform {

struct X11WindowState {
  std::shared_ptr<X11Connections> connections;  // kept open while the window exists
  ::Window id = 0;
  GC gc = nullptr;
  // Whether copies and sections go through MIT-SHM: the server attaches our
  // segments, the screen has the DIB layout and useX11SharedMemory allows
  // it. Else rows go through the socket with XPutImage.
  bool sharedMemory = false;
  // The ring that copies of a caller's rows go through, attached at the
  // first such copy (a window that only draws in place never has one), of
  // ringBytes bytes.
  std::unique_ptr<X11SharedImages> shm;
  std::size_t ringBytes = 0;
  std::vector<std::uint32_t> rows;  // copy buffer for rows that must be reordered or converted
};

// What useX11SharedMemory last chose, true until then. Read when a window is
// created.
bool x11SharedMemoryWanted();

// Puts the planned rows of a 32-bit DIB on the window, through the
// presentation connection: the one place where pixels leave for the server,
// through the shared segment when the window has one, else the socket.
// Called with the window's drawMutex held; takes the presentation mutex.
int x11CopyDib(X11WindowState& window, const DibCopy& copy, const void* bits);

// The same for rows of a DIB section: a section in a segment on the window's
// presentation connection is put from where it lies, without a copy on our
// side (its rows must ascend in memory: a top-down section); any other goes
// through x11CopyDib.
int x11CopySection(X11WindowState& window, const DibCopy& copy, SectionMemory& memory);

}  // namespace zelvor::platform
