// PixelMemory: memory of a program's own that a Screen draws into, given by
// pointer: an SDL surface's pixels, a buffer for a texture upload, a video
// frame. No device context or GDI object is involved, on Linux as on
// Windows. It only describes the memory, which stays the program's.
//
// Threads: a plain value; the Screen made over the memory says when its
// pixels may be read (screen.h).
#pragma once

#include <cstdint>

namespace zelvor {

// width × height pixels of 4 bytes, each a std::uint32_t 0x??RRGGBB: blue in
// the lowest byte, then green, red and a fourth byte without meaning, as in
// a 32-bit DIB section. Row y, 0 at the top, starts at
// static_cast<std::uint8_t*>(pixels) + y × pitch. Rows that lie bottom-up in
// memory have a negative pitch, and pixels then points at the top row, the
// last in memory. |pitch| may exceed width × 4: the bytes past a row's
// pixels are never touched. Rows need no alignment.
struct PixelMemory {
  void* pixels = nullptr;
  std::int32_t pitch = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
};

}  // namespace zelvor
