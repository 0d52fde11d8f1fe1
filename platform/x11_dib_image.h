// The XImage through which both X11 copy paths hand 32-bit DIB rows to Xlib:
// XPutImage over the caller's bitmap or a gathered copy (x11_blit.cpp), and
// XShmPutImage over rows in the shared segment (x11_shm.cpp). Private to the
// x11_* files; any thread that holds the presentation connection's mutex.
#pragma once

#include "platform/x11_connection.h"

#include <X11/Xutil.h>

namespace zelvor::platform {

// A ZPixmap of `rows` rows of 0x??RRGGBB words at `data`, `pitch` bytes
// apart, at the screen's depth. Xlib only reads the memory, which stays the
// caller's.
inline XImage describeDibRows(const X11Connections& x11, const void* data, int width, int rows, int pitch) {
  XImage image{};
  image.width = width;
  image.height = rows;
  image.format = ZPixmap;
  image.data = static_cast<char*>(const_cast<void*>(data));
  image.byte_order = LSBFirst;  // 0x??RRGGBB words, blue byte first in memory
  image.bitmap_unit = 32;
  image.bitmap_bit_order = LSBFirst;
  image.bitmap_pad = 32;
  image.depth = x11.depth;
  image.bytes_per_line = pitch;
  image.bits_per_pixel = 32;
  image.red_mask = 0xFF0000;
  image.green_mask = 0xFF00;
  image.blue_mask = 0xFF;
  XInitImage(&image);
  return image;
}

}  // namespace zelvor::platform
