// The Screen's frame section (see frame_section.h).
#include "screen/frame_section.h"

namespace zelvor {

std::unique_ptr<FrameSection> FrameSection::create(HDC windowDc, std::int32_t width, std::int32_t height) {
  if (width <= 0 || width > INT32_MAX / 4 || height <= 0) return nullptr;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  // Top-down, so band rows lie in memory as in a band image. Exactly the
  // screen's rows: the drawing kernels read and write a destination's pixels
  // and nothing past a row's last, as a client's section of the Screen's own
  // size needs too.
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP const bitmap = CreateDIBSection(windowDc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (bitmap == nullptr) return nullptr;
  HDC const memoryDc = CreateCompatibleDC(windowDc);
  HGDIOBJ const previous = memoryDc != nullptr ? SelectObject(memoryDc, bitmap) : nullptr;
  if (previous == nullptr) {
    if (memoryDc != nullptr) DeleteDC(memoryDc);
    DeleteObject(bitmap);
    return nullptr;
  }
  return std::unique_ptr<FrameSection>(
      new FrameSection(bitmap, memoryDc, previous, SectionRows{static_cast<std::uint8_t*>(bits), width * 4}));
}

FrameSection::FrameSection(HBITMAP bitmap, HDC memoryDc, HGDIOBJ previous, SectionRows rows)
    : bitmap(bitmap), memoryDc(memoryDc), previous(previous), rows(rows) {}

FrameSection::~FrameSection() {
  SelectObject(memoryDc, previous);
  DeleteDC(memoryDc);
  // Waits until the window system has read the section for the last time.
  DeleteObject(bitmap);
}

}  // namespace zelvor
