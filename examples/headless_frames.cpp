// zelvor without a display: draws frames into an in-memory window and writes
// what the window shows to a PNG file.
//
//   headless_frames [output.png]      (default frames.png)
//
// The in-memory window (zelvor::null_window) receives the finished bands
// exactly as a real window would, so this is also how zelvor's own tests look
// at pixels.
#include <zelvor/platform/null_window.h>
#include <zelvor/runtime/event.h>
#include <zelvor/screen/screen.h>
#include <zelvor/sprites/fill_rect_sprite.h>

#include <png.h>

#include <cstdint>
#include <cstdio>
#include <exception>
#include <vector>

using namespace zelvor::win32;

namespace {

constexpr int width = 320, height = 200, frameCount = 30;

// Writes 0x00RRGGBB pixels, top row first, as an opaque RGB PNG.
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
  HWND const window = zelvor::null_window::createSurface(width, height);
  HDC const dc = GetDC(window);
  {
    zelvor::Screen screen(dc, width, height);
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

    // Frame callbacks run on the render thread; the bar moves 8 pixels a
    // frame, and after the last frame the main thread is let go.
    zelvor::Event done;
    int frames = 0;
    screen.addFrameCallback([&](zelvor::Screen&) {
      bar->setPosition(bar->getX() + 8, bar->getY());
      if (++frames == frameCount) done.set();
      return frames == frameCount;
    });
    screen.start();
    done.wait(10000);
    screen.stop();  // the frame in progress ends before the render thread does
  }
  bool const written = writePng(fileName, zelvor::null_window::pixels(window));
  ReleaseDC(window, dc);
  DestroyWindow(window);
  if (!written) {
    std::fprintf(stderr, "headless_frames: cannot write %s\n", fileName);
    return 1;
  }
  std::printf("%d frames drawn, %dx%d pixels written to %s\n", frameCount, width, height, fileName);
  return 0;
} catch (const std::exception& error) {
  std::fprintf(stderr, "headless_frames: %s\n", error.what());
  return 1;
}
