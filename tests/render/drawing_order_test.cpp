// The drawing order a program sees: ascending priority, and sprites of equal
// priority in the order they were made, whatever calls came in the same
// frame. Each case runs a short script of changes in frame callbacks on the
// render thread, as a program would, and reads the window once the changes
// have been drawn.
#include "screen/screen.h"

#include "sprites/fill_rect_sprite.h"
#include "tests/render/frame_test_support.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace zelvor {
namespace {

constexpr std::int32_t size = 64;
constexpr Colour black{Rgb, {0, 0, 0, 0}};
constexpr Colour red{Rgb, {255, 0, 0, 0}};
constexpr Colour blue{Rgb, {0, 0, 255, 0}};
constexpr std::uint32_t redPixel = 0xFF0000;
constexpr std::uint32_t bluePixel = 0x0000FF;

// Runs the steps in the callbacks of consecutive frames, the first step in
// the first frame's, then lets two more frames draw, and returns the
// window's pixel at (x, y). The callback goes with its last frame.
std::uint32_t pixelAfter(Screen& screen, const testing::NullSurface& window,
                         const std::vector<std::function<void()>>& steps, std::int32_t x, std::int32_t y) {
  testing::FrameCounter frames;
  std::size_t next = 0;
  screen.addFrameCallback([&](Screen&) {
    if (next < steps.size()) steps[next]();
    ++next;
    frames.tick();
    return next >= steps.size() + 2;
  });
  screen.start();
  EXPECT_TRUE(frames.waitFor(static_cast<int>(steps.size()) + 2));
  screen.stop();
  return window.pixels()[static_cast<std::size_t>(y * size + x)];
}

// Raising a sprite in the same frame as another is made on top must still
// raise it.
TEST(DrawingOrderTest, ARaiseInTheFrameASpriteIsMadeInTakesEffect) {
  for (std::uint32_t const threads : {1u, 2u}) {
    SCOPED_TRACE(::testing::Message() << threads << " drawing threads");
    testing::NullSurface window(size, size);
    Screen screen(window.dc, size, size, ScreenOptions{.drawingThreads = threads});
    screen.createFillRectSprite(0, {0, 0, size, size}, 0, black)->show();
    auto const lower = screen.createFillRectSprite(1, {0, 0, 40, 40}, 1, red);
    auto const upper = screen.createFillRectSprite(2, {20, 20, 60, 60}, 2, blue);
    lower->show();
    upper->show();
    std::uint32_t const overlap = pixelAfter(screen, window,
                                             {[] {},
                                              [&] {
                                                screen.createFillRectSprite(3, {50, 0, 52, 2}, 3, black);
                                                lower->setPriority(10);
                                              }},
                                             30, 30);
    EXPECT_EQ(overlap & 0xFFFFFF, redPixel);
    // Redrawing everything draws the same.
    screen.invalidateAll();
    EXPECT_EQ(pixelAfter(screen, window, {}, 30, 30) & 0xFFFFFF, redPixel);
  }
}

// A sprite raised and then set back to its priority goes back under a sprite
// of that priority made after it.
TEST(DrawingOrderTest, ASpriteSetBackToItsPriorityGoesBackToItsPlaceAmongEquals) {
  testing::NullSurface window(size, size);
  Screen screen(window.dc, size, size, ScreenOptions{.drawingThreads = 1});
  screen.createFillRectSprite(0, {0, 0, size, size}, 0, black)->show();
  auto const a = screen.createFillRectSprite(1, {0, 0, 40, 40}, 5, red);
  auto const b = screen.createFillRectSprite(2, {20, 20, 60, 60}, 5, blue);
  a->show();
  b->show();
  EXPECT_EQ(
      pixelAfter(screen, window, {[&] { a->setPriority(6); }, [] {}, [&] { a->setPriority(5); }}, 30, 30) & 0xFFFFFF,
      bluePixel);
}

}  // namespace
}  // namespace zelvor
