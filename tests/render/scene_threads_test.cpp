// Sprite calls from a program's own threads while the Screen's render thread
// draws: an input thread moves, shows, hides, recolours, fades, reorders,
// makes and removes sprites, alone and in batches under a SceneLock, while
// frame callbacks move sprites of their own. Once the threads are done and
// the Screen has stopped, the window equals the full-frame composition of
// every sprite; ThreadSanitizer sees every call of it. Also the calls that
// would wait for the render thread from a thread that holds the scene lock.
#include "screen/screen.h"

#include "sprites/fill_rect_sprite.h"
#include "sprites/sprite_core.h"
#include "tests/render/frame_test_support.h"
#include "tests/render/random_scene.h"
#include "tests/render/reference_compositor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

namespace zelvor {
namespace {

constexpr std::int32_t width = 300;
constexpr std::int32_t height = 200;

class SceneThreadsTest : public ::testing::TestWithParam<std::uint32_t> {};

TEST_P(SceneThreadsTest, AnInputThreadChangesSpritesWhileFramesAreDrawn) {
  std::uint32_t const threads = GetParam();
  testing::NullSurface window(width, height);
  Screen screen(window.dc, width, height, ScreenOptions{.drawingThreads = threads});

  // The callbacks' own sprites, above every priority of the random scene,
  // half of them translucent.
  std::vector<std::shared_ptr<FillRectSprite>> moved;
  for (std::int32_t k = 0; k < 6; ++k) {
    moved.push_back(screen.createFillRectSprite(1000 + k, {10 * k, 10 * k, 10 * k + 30, 10 * k + 20}, 5000 + k,
                                                {Rgb, {static_cast<std::uint8_t>(40 * k), 90, 200, 0}}));
    moved.back()->setOpacity(k % 2 == 0 ? 255 : 100);
    moved.back()->show();
  }
  std::int32_t step = 0;
  testing::FrameCounter frames;
  screen.addFrameCallback([&](Screen&) {
    ++step;
    for (std::size_t k = 0; k < moved.size(); ++k) {
      auto const offset = static_cast<std::int32_t>(k);
      moved[k]->setPosition((step * 3 + offset * 40) % width - 15, (step + 7 * offset) % height);
    }
    frames.tick();
    return false;
  });

  testing::RandomScene scene(threads * 7919u, width, height);
  scene.buildOn(screen, 40, testing::RandomScene::Removal::Sometimes);
  screen.start();
  std::thread input([&] {
    std::mt19937 random(threads);
    for (int round = 0; round < 300; ++round) {
      if (round % 3 == 0) {
        // A batch: all of it shows in one frame.
        SceneLock const lock(screen);
        for (int n = static_cast<int>(random() % 12); n > 0; --n) scene.change();
      } else {
        scene.change();
      }
      // Now and then a frame in between, so that the calls meet many frames.
      if (round % 25 == 0) frames.waitFor(frames.count() + 1);
    }
  });
  input.join();
  ASSERT_TRUE(frames.waitFor(frames.count() + 2));
  screen.stop();

  // Every visible sprite in drawing order: the scene's, then the
  // callbacks' above them.
  std::vector<DrawRecord> drawn = scene.visibleRecords();
  for (const auto& sprite : moved) drawn.push_back(drawRecordOf(*sprite));
  testing::Frame expected(width, height, 0);
  testing::composeReference(expected, drawn);
  EXPECT_EQ(testing::firstDifference(expected, window.pixels()), "") << "the calls:\n" << scene.takeLog();
}

// A thread that holds the scene lock may not wait for the render thread,
// which needs the lock to finish its frame: stop and start refuse it at
// once; frames on demand are its to draw.
TEST(SceneLockTest, CallsThatWaitForTheRenderThreadRefuseAHolderOfTheLock) {
  testing::NullSurface window(width, height);
  Screen screen(window.dc, width, height, ScreenOptions{.drawingThreads = 2});
  auto const sprite = screen.createFillRectSprite(1, {0, 0, 10, 10}, 0, {Rgb, {9, 9, 9, 0}});
  {
    SceneLock const lock(screen);
    sprite->show();
    EXPECT_THROW(screen.start(), std::logic_error);
    screen.renderFrame();
  }
  EXPECT_EQ(window.pixels()[0] & 0xFFFFFF, 0x090909u);
  screen.start();
  {
    SceneLock const lock(screen);
    EXPECT_THROW(screen.stop(), std::logic_error);
    EXPECT_THROW(screen.renderFrame(), std::logic_error);
    sprite->setColour({Rgb, {7, 7, 7, 0}});
  }
  screen.stop();
  EXPECT_EQ(window.pixels()[0] & 0xFFFFFF, 0x070707u);
}

INSTANTIATE_TEST_SUITE_P(DrawingThreads, SceneThreadsTest, ::testing::Values(1u, 2u, 8u));

}  // namespace
}  // namespace zelvor
