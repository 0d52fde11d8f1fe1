// zelvor drawing into a surface of another library's kind: a struct with
// pixels, pitch, width and height, as an SDL surface, a buffer for a texture
// upload or a video frame has them. The Screen is given the memory by
// pointer (zelvor::PixelMemory): no window, device context or GDI object, on
// Linux as on Windows. Each frame a square crosses the surface; the program
// "uploads" every frame in the frame callback, where the surface holds the
// frame whole, then checks the last one and that the bytes past each row
// (the surface's padding) were never touched.
//
//   surface_frames
//
// Exit code 0 when every check holds; otherwise one line on standard error.
#include <zelvor/runtime/event.h>
#include <zelvor/screen/screen.h>
#include <zelvor/sprites/fill_rect_sprite.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <vector>

namespace {

constexpr int frameCount = 40;
constexpr std::uint32_t waitLimitMs = 10000;
constexpr std::uint8_t paddingByte = 0xEE;

// What another library hands over: 4-byte pixels 0x??RRGGBB (blue in the
// lowest byte), rows pitch bytes apart, top row first, each padded to a
// multiple of 64 bytes as some libraries align them.
struct Surface {
  int w = 0, h = 0, pitch = 0;
  std::vector<std::uint8_t> storage;
  void* pixels = nullptr;

  Surface(int width, int height)
      : w(width), h(height), pitch((width * 4 + 63) / 64 * 64), storage(std::size_t(pitch) * height, paddingByte) {
    pixels = storage.data();
  }
  std::uint32_t pixel(int x, int y) const {
    std::uint32_t value = 0;
    std::memcpy(&value, storage.data() + std::size_t(y) * pitch + std::size_t(x) * 4, sizeof value);
    return value & 0x00FFFFFFu;
  }
  bool paddingUntouched() const {
    for (int y = 0; y < h; ++y) {
      for (int i = w * 4; i < pitch; ++i) {
        if (storage[std::size_t(y) * pitch + std::size_t(i)] != paddingByte) return false;
      }
    }
    return true;
  }
};

int fail(const char* what) {
  std::fprintf(stderr, "surface_frames: %s\n", what);
  return 1;
}

}  // namespace

int main() try {
  Surface surface(250, 120);  // 1000 bytes a row, padded to 1024
  zelvor::Colour const sky{zelvor::Rgb, {30, 60, 120, 0}};
  zelvor::Colour const sun{zelvor::Rgb, {250, 200, 40, 0}};
  std::uint64_t uploaded = 0;
  {
    // A bottom-up frame, as a video encoder may want it, would be
    // {row h - 1's address, -pitch, w, h}.
    zelvor::Screen screen(zelvor::PixelMemory{surface.pixels, surface.pitch, surface.w, surface.h});
    screen.createFillRectSprite(0, {0, 0, surface.w, surface.h}, 0, sky)->show();
    auto square = screen.createFillRectSprite(1, {0, 40, 40, 80}, 1, sun);
    square->show();

    // Frame callbacks run on the render thread once the frame is drawn: the
    // surface holds it whole, as a texture upload wants it.
    zelvor::Event done;
    int frames = 0;
    screen.addFrameCallback([&](zelvor::Screen&) {
      for (int y = 0; y < surface.h; ++y) uploaded += surface.pixel(surface.w / 2, y);
      if (++frames == frameCount) {
        done.set();
        return true;
      }
      square->setPosition(square->getX() + 5, square->getY());
      return false;
    });
    screen.start();
    bool const drawn = done.wait(waitLimitMs);
    screen.stop();
    if (!drawn) return fail("the frames were not drawn in time");
  }

  // The square stopped at x = 5 × (frameCount - 1).
  int const left = 5 * (frameCount - 1);
  std::uint32_t const skyPixel = zelvor::toPixel(sky) & 0x00FFFFFFu;
  std::uint32_t const sunPixel = zelvor::toPixel(sun) & 0x00FFFFFFu;
  if (surface.pixel(left, 40) != sunPixel || surface.pixel(left + 39, 79) != sunPixel) {
    return fail("the square is not where the last frame put it");
  }
  if (surface.pixel(left - 1, 60) != skyPixel || surface.pixel(left + 40, 60) != skyPixel ||
      surface.pixel(left, 39) != skyPixel || surface.pixel(0, 0) != skyPixel) {
    return fail("the sky is not around the square");
  }
  if (!surface.paddingUntouched()) return fail("a byte of the surface's padding changed");
  std::printf("surface_frames: %d frames drawn into a %dx%d surface (pitch %d), padding untouched (sum %llu)\n",
              frameCount, surface.w, surface.h, surface.pitch, static_cast<unsigned long long>(uploaded));
  return 0;
} catch (const std::exception& error) {
  return fail(error.what());
}
