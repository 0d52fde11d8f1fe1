// How the renderer copies pixels to a window: StretchDIBits from its own
// memory, BitBlt from a DIB section, through the one seam that lets tests on
// every system read back which rectangles were copied
// (null_window::takeBlits). Windows keeps no such record, so there the
// copy also notes its destination for the windows tests made; the POSIX
// layer's null windows note it themselves. Any thread.
#pragma once

#include "platform/win32.h"

#ifndef _WIN32
#include "platform/window_system.h"
#endif

namespace zelvor::platform {

#ifdef _WIN32
int copyToWindow(HDC dc, int xDest, int yDest, int destWidth, int destHeight, int xSrc, int ySrc, int srcWidth,
                 int srcHeight, const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop);
BOOL blitToWindow(HDC dest, int xDest, int yDest, int width, int height, HDC source, int xSrc, int ySrc, DWORD rop);
// A drawing thread has made its last BitBlt of the frame. Windows may hold a
// thread's BitBlt calls in a batch of that thread until it calls GdiFlush:
// here they are sent.
inline void finishBlits() { GdiFlush(); }
#else
inline int copyToWindow(HDC dc, int xDest, int yDest, int destWidth, int destHeight, int xSrc, int ySrc, int srcWidth,
                        int srcHeight, const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop) {
  return StretchDIBits(dc, xDest, yDest, destWidth, destHeight, xSrc, ySrc, srcWidth, srcHeight, bits, info, usage,
                       rop);
}
inline BOOL blitToWindow(HDC dest, int xDest, int yDest, int width, int height, HDC source, int xSrc, int ySrc,
                         DWORD rop) {
  return BitBlt(dest, xDest, yDest, width, height, source, xSrc, ySrc, rop);
}
// A drawing thread has made its last BitBlt of the frame. Our layer batches
// nothing, each BitBlt is on its way when it returns: here the server is
// asked for the word that it has read them, so that the render thread's
// GdiFlush before the next frame need not wait for it.
inline void finishBlits() { requestBlitConfirmation(); }
#endif

}  // namespace zelvor::platform
