// zelvor without a display: draws frames into memory of the program's own and
// writes the last one to a PNG file.
//
//   headless_frames [output.png]      (default frames.png)
//
// The memory is a DIB section selected into a memory device context, made
// with the Windows calls (on Linux zelvor provides them), and the Screen
// draws straight into it. The Screen's render thread never starts: the
// program draws each frame when it wants it (renderFrame), with the
// Screen's drawing threads, and the memory holds the frame whole once the
// call returns. A video encoder would take every frame there; this program
// keeps the last.
#include <zelvor/screen/screen.h>
#include <zelvor/sprites/fill_rect_sprite.h>

#include <png.h>

#include <cstdint>
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <vector>

using namespace zelvor::win32;

namespace {

constexpr int width = 320, height = 200, frameCount = 30;

// width × height pixels of 0x??RRGGBB, top row first, in a DIB section
// selected into a memory device context of its own: what the Screen is given.
class FrameMemory {
 public:
  FrameMemory() {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // negative: top-down, the top row first in memory
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* first = nullptr;
    bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &first, nullptr, 0);
    dc = CreateCompatibleDC(nullptr);
    previous = bitmap != nullptr && dc != nullptr ? SelectObject(dc, bitmap) : nullptr;
    if (previous == nullptr) {
      release();
      throw std::runtime_error("cannot make a memory device context holding a DIB section");
    }
    bits = static_cast<const std::uint32_t*>(first);
  }
  ~FrameMemory() { release(); }
  FrameMemory(const FrameMemory&) = delete;
  FrameMemory& operator=(const FrameMemory&) = delete;

  HDC deviceContext() const { return dc; }
  std::vector<std::uint32_t> pixels() const { return {bits, bits + width * height}; }

 private:
  // In the order Windows asks for: the context's first bitmap back in, the
  // context, then the section.
  void release() {
    if (previous != nullptr) SelectObject(dc, previous);
    if (dc != nullptr) DeleteDC(dc);
    if (bitmap != nullptr) DeleteObject(bitmap);
  }

  HBITMAP bitmap = nullptr;
  HDC dc = nullptr;
  HGDIOBJ previous = nullptr;
  const std::uint32_t* bits = nullptr;
};

// Writes 0x??RRGGBB pixels, top row first, as an opaque RGB PNG.
bool writePng(const char* fileName, std::vector<std::uint32_t> pixels) {
  for (std::uint32_t& pixel : pixels) pixel |= 0xFF000000u;  // opaque: in memory, B, G, R, A
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = width;
  image.height = height;
  image.format = PNG_FORMAT_BGRA;
  return png_image_write_to_file(&image, fileName, 0, pixels.data(), 0, nullptr) != 0;
}

}  // namespace

int main(int argc, char** argv) try {
  const char* const fileName = argc > 1 ? argv[1] : "frames.png";
  FrameMemory const memory;
  std::vector<std::uint32_t> lastFrame;
  {
    // A fresh section's pixels cannot show which way up its rows lie: say it.
    zelvor::ScreenOptions options;
    options.sectionRowOrder = zelvor::SectionRowOrder::TopDown;
    zelvor::Screen screen(memory.deviceContext(), width, height, options);
    screen.createFillRectSprite(0, {0, 0, width, height}, 0, {zelvor::Rgb, {250, 245, 235, 0}})->show();
    // A row of squares, each blended differently over a sliding bar.
    auto bar = screen.createFillRectSprite(1, {0, 80, 60, 120}, 1, {zelvor::Rgb, {40, 90, 200, 0}});
    bar->show();
    zelvor::BlendMode const modes[] = {zelvor::Normal, zelvor::Add, zelvor::Subtract, zelvor::Multiply};
    for (int i = 0; i < 4; ++i) {
      auto square =
          screen.createFillRectSprite(2 + i, {20 + 75 * i, 60, 80 + 75 * i, 140}, 2, {zelvor::Rgb, {220, 120, 40, 0}});
      square->setBlendMode(modes[i]);
      square->setOpacity(160);
      square->show();
    }

    // The bar moves 8 pixels a frame; each frame is drawn on demand.
    for (int frame = 0; frame < frameCount; ++frame) {
      if (frame > 0) bar->setPosition(bar->getX() + 8, bar->getY());
      screen.renderFrame();
    }
    lastFrame = memory.pixels();
  }
  if (!writePng(fileName, lastFrame)) {
    std::fprintf(stderr, "headless_frames: cannot write %s\n", fileName);
    return 1;
  }
  std::printf("%d frames drawn, %dx%d pixels written to %s\n", frameCount, width, height, fileName);
  return 0;
} catch (const std::exception& error) {
  std::fprintf(stderr, "headless_frames: %s\n", error.what());
  return 1;
}
