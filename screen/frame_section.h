// The Screen's frame in a DIB section: memory as large as the window's
// client area, into which the drawing threads draw their bands in place and
// from which BitBlt presents them, so no band is copied on its way to the
// window system where that system reads the memory itself (MIT-SHM on X11).
// SectionRows says where a frame's rows lie in a section, the Screen's own or
// one its client gave it (client_section.h).
//
// Threads: made and freed by the Screen's owner; drawing threads write
// disjoint bands of rows and present them (BitBlt) at the same time; the
// render thread waits for the window system to finish reading (GdiFlush)
// before any of them writes in a new frame.
#pragma once

#include "../platform/win32.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace zelvor {

// Row y of a frame, top row first, lies at top + y × pitch. The pitch is
// negative in a bottom-up section, whose top row comes last in memory: the
// drawing code steps from row to row by the pitch and never assumes its sign.
struct SectionRows {
  std::uint8_t* top = nullptr;
  std::int32_t pitch = 0;

  std::uint8_t* row(std::int32_t y) const { return top + static_cast<std::ptrdiff_t>(y) * pitch; }
};

class FrameSection {
 public:
  // Null when the system cannot give such a section (out of memory, a size
  // it refuses, an empty screen); the Screen then draws into band images of
  // its own.
  static std::unique_ptr<FrameSection> create(HDC windowDc, std::int32_t width, std::int32_t height);
  ~FrameSection();
  FrameSection(const FrameSection&) = delete;
  FrameSection& operator=(const FrameSection&) = delete;

  // Top-down: the pitch is the width × 4.
  const SectionRows& getRows() const { return rows; }
  // The memory device context holding the section, BitBlt's source.
  HDC getMemoryDC() const { return memoryDc; }

 private:
  FrameSection(HBITMAP bitmap, HDC memoryDc, HGDIOBJ previous, SectionRows rows);

  HBITMAP bitmap;
  HDC memoryDc;
  HGDIOBJ previous;  // what memoryDc held before the section
  SectionRows rows;
};

}  // namespace zelvor
