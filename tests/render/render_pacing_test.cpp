// When the render thread runs its cycles: a Screen with nothing to draw and
// no callback that asks for every cycle sleeps until something changes (its
// wake-ups are counted, not timed); callbacks run after every cycle or only
// after drawn frames, as registered; and a Screen with a frame rate never
// runs faster than it.
#include "screen/screen.h"

#include "screen/screen_core.h"
#include "sprites/fill_rect_sprite.h"
#include "tests/render/frame_test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <thread>

namespace zelvor {
namespace {

using namespace std::chrono_literals;

constexpr std::int32_t width = 120;
constexpr std::int32_t height = 90;
constexpr Colour grey{Rgb, {90, 90, 90, 0}};

std::uint64_t cyclesOf(const Screen& screen) { return ScreenCore::of(screen).cycles.load(); }

TEST(RenderPacingTest, AScreenWithNothingToDrawSleepsUntilSomethingChanges) {
  for (std::uint32_t const threads : {1u, 2u}) {
    SCOPED_TRACE(::testing::Message() << threads << " drawing threads");
    testing::NullSurface window(width, height);
    Screen screen(window.dc, width, height, ScreenOptions{.drawingThreads = threads});
    auto const sprite = screen.createFillRectSprite(0, {0, 0, 10, 10}, 0, grey);
    sprite->show();
    testing::FrameCounter drawn;
    screen.addFrameCallback(
        [&](Screen&) {
          drawn.tick();
          return false;
        },
        FrameCallbackRuns::AfterDrawnFrames);
    screen.start();
    ASSERT_TRUE(drawn.waitFor(1));
    // A cycle may still be on its way to sleep; after that, none until the
    // scene changes, however long it waits (a safety wake-up comes once a
    // second).
    std::this_thread::sleep_for(50ms);
    std::uint64_t const asleep = cyclesOf(screen);
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(cyclesOf(screen), asleep);
    EXPECT_EQ(drawn.count(), 1);

    // A change from another thread wakes it for one frame, then it sleeps.
    sprite->setPosition(20, 20);
    ASSERT_TRUE(drawn.waitFor(2));
    std::this_thread::sleep_for(50ms);
    EXPECT_LE(cyclesOf(screen), asleep + 2);
    // So does a paint.
    screen.invalidateAll();
    ASSERT_TRUE(drawn.waitFor(3));
    screen.stop();
    EXPECT_EQ(window.pixels()[static_cast<std::size_t>(20 * width + 20)] & 0xFFFFFF, 0x5A5A5Au);
  }
}

TEST(RenderPacingTest, CallbacksRunEveryCycleOrAfterDrawnFramesAsRegistered) {
  testing::NullSurface window(width, height);
  Screen screen(window.dc, width, height, ScreenOptions{.drawingThreads = 2});
  auto const sprite = screen.createFillRectSprite(0, {0, 0, 10, 10}, 0, grey);
  sprite->show();
  testing::FrameCounter everyCycle;
  int afterDrawn = 0;  // the render thread's; read after stop
  screen.addFrameCallback([&](Screen&) {
    everyCycle.tick();
    return false;
  });
  screen.addFrameCallback(
      [&](Screen&) {
        ++afterDrawn;
        return false;
      },
      FrameCallbackRuns::AfterDrawnFrames);
  screen.start();
  // Cycles go on with nothing to draw: only the first frame drew.
  ASSERT_TRUE(everyCycle.waitFor(20));
  screen.stop();
  EXPECT_EQ(afterDrawn, 1);
}

TEST(RenderPacingTest, AScreenWithAFrameRateRunsNoFasterThanIt) {
  testing::NullSurface window(width, height);
  Screen screen(window.dc, width, height, ScreenOptions{.drawingThreads = 1, .framesPerSecond = 40});
  screen.createFillRectSprite(0, {0, 0, width, height}, 0, grey)->show();
  testing::FrameCounter frames;
  screen.addFrameCallback([&](Screen& s) {
    s.invalidateAll();
    frames.tick();
    return false;
  });
  auto const begin = std::chrono::steady_clock::now();
  screen.start();
  ASSERT_TRUE(frames.waitFor(6));
  screen.stop();
  double const seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
  // However slow the machine: never more frames than the rate allows (the
  // first comes at once).
  EXPECT_LE(frames.count(), 1 + static_cast<int>(seconds * 40) + 1);
}

TEST(RenderPacingTest, ARateBeyondWhatTheScreenTakesIsRefused) {
  EXPECT_THROW(Screen(nullptr, width, height, ScreenOptions{.framesPerSecond = 1001}), std::invalid_argument);
}

}  // namespace
}  // namespace zelvor
