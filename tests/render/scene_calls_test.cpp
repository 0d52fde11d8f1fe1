// Random sequences of every sprite call, many of them between two frames:
// making, removing, showing, hiding, moving, priorities changed and changed
// back, opacity, blend mode, colour, size, picture and part of a picture.
// After each frame (drawn on demand, so that it settles exactly there) the
// window equals the full-frame composition of the scene, with 1, 2, 3 and 8
// drawing threads and many seeds. A failure names the seed and the calls
// that led to it. Also runs under ThreadSanitizer.
#include "screen/screen.h"

#include "tests/render/frame_test_support.h"
#include "tests/render/random_scene.h"
#include "tests/render/reference_compositor.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

namespace zelvor {
namespace {

// Three bands of 128 rows, the last short.
constexpr std::int32_t width = 160;
constexpr std::int32_t height = 300;
constexpr int seedsPerCase = 25;
constexpr int frames = 24;

class SceneCallsTest : public ::testing::TestWithParam<std::uint32_t> {};

TEST_P(SceneCallsTest, EveryFrameEqualsTheFullFrameCompositionOfItsSprites) {
  std::uint32_t const threads = GetParam();
  for (std::uint32_t seed = threads * 1000; seed < threads * 1000 + seedsPerCase; ++seed) {
    testing::NullSurface window(width, height);
    Screen screen(window.dc, width, height, ScreenOptions{.drawingThreads = threads});
    testing::RandomScene scene(seed, width, height);
    scene.buildOn(screen, 20, testing::RandomScene::Removal::Sometimes);
    std::string calls = "built:\n" + scene.takeLog();
    std::mt19937 batches(seed);
    for (int frame = 0; frame < frames; ++frame) {
      // From one call to a dozen and a half between two frames.
      for (int n = static_cast<int>(batches() % 18) + 1; n > 0; --n) scene.change();
      calls += "before frame " + std::to_string(frame) + ":\n" + scene.takeLog();
      screen.renderFrame();
      testing::Frame expected(width, height, 0);
      testing::composeReference(expected, scene.visibleRecords());
      std::string const difference = testing::firstDifference(expected, window.pixels());
      ASSERT_EQ(difference, "") << "seed " << seed << ", " << threads << " drawing threads, frame " << frame
                                << "; the calls:\n"
                                << calls;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(DrawingThreads, SceneCallsTest, ::testing::Values(1u, 2u, 3u, 8u));

}  // namespace
}  // namespace zelvor
