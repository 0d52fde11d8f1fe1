// How the renderer copies pixels to a window: StretchDIBits, through the one
// seam that lets tests on every system read back which rectangles were
// copied (null_window::takeBlits). Windows keeps no such record, so there the
// copy also notes its destination for the windows tests made; the POSIX
// layer's null windows note it themselves. Any thread.
#pragma once

#include "platform/win32.h"

namespace zelvor::platform {

#ifdef _WIN32
int copyToWindow(HDC dc, int xDest, int yDest, int destWidth, int destHeight, int xSrc, int ySrc, int srcWidth,
                 int srcHeight, const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop);
#else
inline int copyToWindow(HDC dc, int xDest, int yDest, int destWidth, int destHeight, int xSrc, int ySrc, int srcWidth,
                        int srcHeight, const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop) {
  return StretchDIBits(dc, xDest, yDest, destWidth, destHeight, xSrc, ySrc, srcWidth, srcHeight, bits, info, usage,
                       rop);
}
#endif

}  // namespace zelvor::platform
