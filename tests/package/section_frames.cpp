// A Windows client without a window: its Screen draws into a DIB section of
// the client's own, selected into a memory device context, and the client
// compares what it finds there after the last frame, pixel by pixel, with the
// frame that the blend rule <zelvor/pixels/colour.h> states gives. Built
// against an installed zelvor, static or zelvor.dll, and run under Wine by
// scripts/windows.sh.
//
// Threads: the render thread moves the bar in the frame callback and lets
// the main thread go after the last frame; the main thread reads the section
// only once the Screen is gone, when no drawing thread runs.
//
// Exit code 0 when every pixel is as expected; otherwise one line on standard
// error.
#include <windows.h>

#include <zelvor/runtime/event.h>
#include <zelvor/screen/screen.h>
#include <zelvor/sprites/fill_rect_sprite.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int width = 320, height = 200, frameCount = 30, barStep = 8;

// One filled rectangle of the scene, in drawing order.
struct Fill {
  zelvor::Rect rect;
  zelvor::Colour colour;
  zelvor::BlendMode mode;
  std::uint8_t opacity;
  std::int32_t priority;
};

// A cream background; a bar that moves barStep pixels a frame for all frames
// but the last; over them, four squares of one colour, each blended
// differently at opacity 160. The bar ends under the last square.
std::vector<Fill> scene(int barX) {
  std::vector<Fill> fills{
      {{0, 0, width, height}, {zelvor::Rgb, {250, 245, 235, 0}}, zelvor::Normal, 255, 0},
      {{barX, 80, barX + 60, 120}, {zelvor::Rgb, {40, 90, 200, 0}}, zelvor::Normal, 255, 1},
  };
  zelvor::BlendMode const modes[] = {zelvor::Normal, zelvor::Add, zelvor::Subtract, zelvor::Multiply};
  for (int i = 0; i < 4; ++i) {
    fills.push_back({{20 + 75 * i, 60, 80 + 75 * i, 140}, {zelvor::Rgb, {220, 120, 40, 0}}, modes[i], 160, 2});
  }
  return fills;
}

// result = (B(d, c) × W + d × (256 − W)) >> 8 with W = scale256(opacity): the
// rule for an opaque colour, for the modes the scene uses.
std::uint32_t blendChannel(zelvor::BlendMode mode, std::uint32_t d, std::uint32_t c, std::uint8_t opacity) {
  std::uint32_t blended = c;  // Normal
  if (mode == zelvor::Add) blended = d + c > 255 ? 255 : d + c;
  if (mode == zelvor::Subtract) blended = d > c ? d - c : 0;
  if (mode == zelvor::Multiply) blended = (d * zelvor::scale256(c)) >> 8;
  std::uint32_t const weight = zelvor::scale256(opacity);
  return (blended * weight + d * (256 - weight)) >> 8;
}

// The scene drawn whole, 0x00RRGGBB, top row first.
std::vector<std::uint32_t> expectedFrame(const std::vector<Fill>& fills) {
  std::vector<std::uint32_t> frame(std::size_t(width) * height, 0);
  for (const Fill& fill : fills) {
    std::uint32_t const colour = zelvor::toPixel(fill.colour);
    for (int y = fill.rect.top; y < fill.rect.bottom; ++y) {
      for (int x = fill.rect.left; x < fill.rect.right; ++x) {
        std::uint32_t& pixel = frame[std::size_t(y) * width + x];
        std::uint32_t result = 0;
        for (int shift : {0, 8, 16}) {
          result |= blendChannel(fill.mode, (pixel >> shift) & 0xFF, (colour >> shift) & 0xFF, fill.opacity) << shift;
        }
        pixel = result;
      }
    }
  }
  return frame;
}

// A top-down 32-bit DIB section selected into a memory device context of its
// own, for as long as the object lives.
class ClientSection {
 public:
  ClientSection() {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    dc = CreateCompatibleDC(nullptr);
    if (bitmap && dc) previous = SelectObject(dc, bitmap);
  }
  ~ClientSection() {
    if (previous) SelectObject(dc, previous);
    if (dc) DeleteDC(dc);
    if (bitmap) DeleteObject(bitmap);
  }
  ClientSection(const ClientSection&) = delete;
  ClientSection& operator=(const ClientSection&) = delete;

  bool ready() const { return previous != nullptr; }
  HDC deviceContext() const { return dc; }

  // 0x00RRGGBB, top row first; the Screen's fourth byte is not a colour.
  std::vector<std::uint32_t> pixels() const {
    GdiFlush();
    auto const* const first = static_cast<const std::uint32_t*>(bits);
    std::vector<std::uint32_t> result(first, first + std::size_t(width) * height);
    for (std::uint32_t& pixel : result) pixel &= 0x00FFFFFFu;
    return result;
  }

 private:
  void* bits = nullptr;
  HBITMAP bitmap = nullptr;
  HDC dc = nullptr;
  HGDIOBJ previous = nullptr;
};

// Empty when equal; else the first difference and how many pixels differ.
std::string firstDifference(const std::vector<std::uint32_t>& expected, const std::vector<std::uint32_t>& actual) {
  std::size_t differing = 0, first = 0;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    if (expected[i] != actual[i] && differing++ == 0) first = i;
  }
  if (differing == 0) return {};
  char text[160];
  std::snprintf(text, sizeof text, "pixel (%zu, %zu) is 0x%06X, expected 0x%06X (%zu pixels differ)", first % width,
                first / width, static_cast<unsigned>(actual[first]), static_cast<unsigned>(expected[first]), differing);
  return text;
}

int fail(const std::string& what) {
  std::fprintf(stderr, "section_frames: %s\n", what.c_str());
  return 1;
}

}  // namespace

int main() try {
  ClientSection section;
  if (!section.ready()) return fail("no DIB section in a memory device context");

  std::vector<Fill> const start = scene(0);
  int frames = 0;
  bool finished = false;
  {
    // A fresh section's pixels cannot show which way up its rows lie: say it.
    zelvor::ScreenOptions options;
    options.sectionRowOrder = zelvor::SectionRowOrder::TopDown;
    zelvor::Screen screen(section.deviceContext(), width, height, options);
    std::vector<std::shared_ptr<zelvor::FillRectSprite>> sprites;
    for (const Fill& fill : start) {
      auto sprite = screen.createFillRectSprite(std::int32_t(sprites.size()), fill.rect, fill.priority, fill.colour);
      sprite->setBlendMode(fill.mode);
      sprite->setOpacity(fill.opacity);
      sprite->show();
      sprites.push_back(sprite);
    }
    // The bar stays put after the last frame, so whatever frame the render
    // thread starts before stop() takes effect draws nothing new.
    zelvor::Event done;
    auto const& bar = sprites[1];
    screen.addFrameCallback([&](zelvor::Screen&) {
      if (++frames < frameCount) {
        bar->setPosition(bar->getX() + barStep, bar->getY());
        return false;
      }
      done.set();
      return true;
    });
    screen.start();
    finished = done.wait(20000);
    screen.stop();
  }
  if (!finished)
    return fail("the Screen drew " + std::to_string(frames) + " of " + std::to_string(frameCount) + " frames in 20 s");

  std::string const difference = firstDifference(expectedFrame(scene(barStep * (frameCount - 1))), section.pixels());
  if (!difference.empty()) return fail("after " + std::to_string(frameCount) + " frames " + difference);
  std::printf("section_frames: %d frames drawn into the client's own DIB section, all %d x %d pixels as expected\n",
              frameCount, width, height);
  return 0;
} catch (const std::exception& error) {
  return fail(error.what());
}
