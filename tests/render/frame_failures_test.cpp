// What a Screen does with the failures of its frames and how its frames
// end: anything a frame callback or a band throws is kept (the first, the
// latest and how many) and never ends the process or holds up a frame; a
// render thread that cannot make its drawing threads makes start throw;
// stop leaves the memory showing every change made before it, and frames on
// demand draw what changed and are complete when the call returns.
#include "screen/screen.h"

#include "runtime/exception.h"
#include "screen/screen_core.h"
#include "sprites/fill_rect_sprite.h"
#include "sprites/image_sprite.h"
#include "tests/render/frame_test_support.h"
#include "tests/render/random_scene.h"
#include "tests/render/reference_compositor.h"

#ifndef _WIN32
#include "platform/handle_table.h"
#endif

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>

namespace zelvor {
namespace {

constexpr std::int32_t width = 200;
constexpr std::int32_t height = 150;
constexpr Colour grey{Rgb, {90, 90, 90, 0}};

// What the failure holds: an int's value, or a standard exception's text.
std::string describe(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (int value) {
    return "int " + std::to_string(value);
  } catch (const std::exception& e) {
    return e.what();
  }
}

TEST(FrameFailuresTest, WhateverACallbackThrowsIsKeptFirstLatestAndCounted) {
  testing::NullSurface window(width, height);
  Screen screen(window.dc, width, height, ScreenOptions{.drawingThreads = 2});
  int calls = 0;
  testing::FrameCounter frames;
  screen.addFrameCallback([&](Screen&) -> bool {
    ++calls;
    frames.tick();
    if (calls == 1) throw 42;
    if (calls == 2) throw std::runtime_error("second");
    if (calls == 3) throw std::logic_error("third");
    return false;
  });
  screen.start();
  ASSERT_TRUE(frames.waitFor(5));
  screen.stop();
  FrameFailures const failures = screen.takeFailures();
  EXPECT_EQ(failures.count, 3u);
  EXPECT_EQ(describe(failures.first), "int 42");
  EXPECT_EQ(describe(failures.latest), "third");
  EXPECT_EQ(screen.takeFailures().count, 0u);
  EXPECT_EQ(screen.takeFailure(), nullptr);
}

// A picture whose pixels throw something that is no std::exception when a
// drawing thread reads them.
class ThrowingImage : public IImage {
 public:
  std::int32_t getWidth() const override { return 8; }
  std::int32_t getHeight() const override { return 8; }
  PixelFormat getFormat() const override { return Bgra32; }
  std::int32_t getPitch() const override { return 32; }
  std::uint8_t* lockPixels() override { throw 7; }
  const std::uint8_t* lockPixelsConst() const override { throw 7; }
  void unlockPixels() override {}
  void unlockPixelsConst() const override {}
};

// Every drawing thread meets the picture in its bands; the frames still end,
// and each failure is kept.
TEST(FrameFailuresTest, ABandThatThrowsAnythingEndsOnlyItsShareOfTheFrame) {
  for (std::uint32_t const threads : {1u, 2u, 3u}) {
    SCOPED_TRACE(::testing::Message() << threads << " drawing threads");
    testing::NullSurface window(width, height);
    Screen screen(window.dc, width, height, ScreenOptions{.drawingThreads = threads});
    screen.createFillRectSprite(0, {0, 0, width, height}, 0, grey)->show();
    for (std::int32_t y = 0; y < height; y += 16)
      screen.createImageSprite(1, 4, y, 1, std::make_shared<ThrowingImage>())->show();
    testing::FrameCounter frames;
    screen.addFrameCallback([&](Screen& s) {
      s.invalidateAll();
      frames.tick();
      return false;
    });
    screen.start();
    ASSERT_TRUE(frames.waitFor(3));
    screen.stop();
    FrameFailures const failures = screen.takeFailures();
    EXPECT_GE(failures.count, 3u);
    EXPECT_EQ(describe(failures.first), "int 7");
    // On demand, the frame's first failure is thrown once it is drawn.
    screen.invalidateAll();
    try {
      screen.renderFrame();
      ADD_FAILURE() << "no failure thrown";
    } catch (int value) {
      EXPECT_EQ(value, 7);
    }
  }
}

#ifndef _WIN32
// Our layer can run out of handles on demand; Windows cannot be made to.
TEST(FrameFailuresTest, StartThrowsWhenTheRenderThreadCannotMakeItsDrawingThreads) {
  testing::NullSurface window(width, height);
  Screen screen(window.dc, width, height, ScreenOptions{.drawingThreads = 2});
  screen.createFillRectSprite(0, {0, 0, width, height}, 0, grey)->show();
  // Room for the render thread's own handle, none for its drawing threads'.
  platform::setHandleLimit(platform::liveHandles() + 1);
  EXPECT_THROW(screen.start(), Win32Exception);
  platform::setHandleLimit(platform::defaultHandleLimit());
  // Started again, it draws.
  screen.start();
  screen.stop();
  EXPECT_EQ(window.pixels()[0] & 0xFFFFFF, 0x5A5A5Au);
}
#endif

// The last callback's changes are drawn before stop returns, every time.
TEST(FrameEndTest, StopLeavesTheMemoryShowingEveryChangeMadeBeforeIt) {
  for (int run = 0; run < 20; ++run) {
    testing::NullSurface window(width, height);
    Screen screen(window.dc, width, height, ScreenOptions{.drawingThreads = 2});
    screen.createFillRectSprite(0, {0, 0, width, height}, 0, grey)->show();
    auto const moving = screen.createFillRectSprite(1, {0, 0, 10, 10}, 1, {Rgb, {250, 10, 10, 0}});
    moving->show();
    testing::FrameCounter frames;
    int step = 0;
    screen.addFrameCallback([&](Screen&) {
      ++step;
      moving->setPosition(step % (width - 10), step % (height - 10));
      frames.tick();
      return false;
    });
    screen.start();
    ASSERT_TRUE(frames.waitFor(2 + run % 3));
    screen.stop();
    std::int32_t const x = step % (width - 10), y = step % (height - 10);
    EXPECT_EQ(window.pixels()[static_cast<std::size_t>(y * width + x)] & 0xFFFFFF, 0xFA0A0Au) << "run " << run;
    EXPECT_FALSE(ScreenCore::of(screen).scene.getDrawer().isDirty()) << "run " << run;
  }
}

TEST(FrameEndTest, FramesOnDemandDrawWhatChangedAndOnlyWhileNoRenderThreadRuns) {
  testing::NullSurface window(width, height);
  Screen screen(window.dc, width, height, ScreenOptions{.drawingThreads = 3});
  testing::RandomScene scene(5, width, height);
  scene.buildOn(screen, 30, testing::RandomScene::Removal::Sometimes);
  for (int frame = 0; frame < 10; ++frame) {
    screen.renderFrame();
    testing::Frame expected(width, height, 0);
    testing::composeReference(expected, scene.visibleRecords());
    ASSERT_EQ(testing::firstDifference(expected, window.pixels()), "") << "frame " << frame;
    // Nothing changed: nothing is drawn.
    window.takeBlits();
    screen.renderFrame();
    ASSERT_TRUE(window.takeBlits().empty());
    for (int k = 0; k < 5; ++k) scene.change();
  }
  screen.start();
  EXPECT_THROW(screen.renderFrame(), std::logic_error);
  screen.stop();
}

}  // namespace
}  // namespace zelvor
