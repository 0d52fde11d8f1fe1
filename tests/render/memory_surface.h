// A client's own memory for a Screen to draw into, made as a program makes it
// with the Windows calls: a memory device context holding a 32-bit DIB
// section, top-down or bottom-up. The test's thread makes and frees it and
// reads it once the render thread has stopped; frame callbacks read it on the
// render thread.
#pragma once

#include "platform/win32.h"
#include "screen/screen.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zelvor::testing {

enum class RowOrder { TopDown, BottomUp };

class MemorySurface {
 public:
  // A zero-filled section of width × height pixels selected into a new
  // memory device context; bits is null when the system refused either.
  // Pixels of other than 32 bits (which Windows makes and our layer refuses)
  // are for the Screen to refuse: at and pixels read 32-bit pixels only.
  MemorySurface(int width, int height, RowOrder order, WORD bitsPerPixel = 32)
      : width(width), height(height), order(order), dc(CreateCompatibleDC(nullptr)) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = order == RowOrder::TopDown ? -height : height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = bitsPerPixel;
    info.bmiHeader.biCompression = BI_RGB;
    void* first = nullptr;
    bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &first, nullptr, 0);
    previous = dc != nullptr && bitmap != nullptr ? SelectObject(dc, bitmap) : nullptr;
    if (previous != nullptr) bits = static_cast<std::uint32_t*>(first);
  }
  // Frees them in the order Windows asks for: the stock bitmap back in, the
  // context, then the section.
  ~MemorySurface() {
    if (previous != nullptr) SelectObject(dc, previous);
    if (dc != nullptr) DeleteDC(dc);
    if (bitmap != nullptr) DeleteObject(bitmap);
  }
  MemorySurface(const MemorySurface&) = delete;
  MemorySurface& operator=(const MemorySurface&) = delete;

  // Pixel (x, y) of the picture, row 0 at the top whichever way the rows lie
  // in memory.
  std::uint32_t& at(int x, int y) const {
    int const memoryRow = order == RowOrder::TopDown ? y : height - 1 - y;
    return bits[std::size_t(memoryRow) * std::size_t(width) + std::size_t(x)];
  }

  // The picture's top-left columns × rows pixels, top row first, as they
  // are (the fourth byte too).
  std::vector<std::uint32_t> pixels(int columns, int rows) const {
    std::vector<std::uint32_t> picture;
    picture.reserve(std::size_t(columns) * std::size_t(rows));
    for (int y = 0; y < rows; ++y) {
      for (int x = 0; x < columns; ++x) picture.push_back(at(x, y));
    }
    return picture;
  }
  std::vector<std::uint32_t> pixels() const { return pixels(width, height); }

  // The option that tells a Screen which way up the rows lie, for pictures
  // whose pixels cannot (a fresh section's).
  SectionRowOrder rowOrder() const {
    return order == RowOrder::TopDown ? SectionRowOrder::TopDown : SectionRowOrder::BottomUp;
  }

  int const width;
  int const height;
  RowOrder const order;
  HDC const dc;
  HBITMAP bitmap = nullptr;
  HGDIOBJ previous = nullptr;  // what dc held before the section
  std::uint32_t* bits = nullptr;
};

}  // namespace zelvor::testing
