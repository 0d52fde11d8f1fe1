// The central property of the renderer, end to end: while frame callbacks
// change a random scene frame after frame, what the Screen shows always
// equals a plain full-frame composition of the sprites drawn, with 1, 2, 3
// and 8 workers, unpaced and paced. On the null window, drawing in place and through band
// images, each frame also presents every dirty band exactly once and no
// clean band; in a client's own DIB section, top-down and bottom-up, the
// frame is read where it was drawn. Also runs under ThreadSanitizer.
#include "screen/screen.h"
#include "screen/screen_core.h"

#include "render/sprite_drawer.h"
#include "sprites/fill_rect_sprite.h"
#include "sprites/image_sprite.h"
#include "tests/render/frame_test_support.h"
#include "tests/render/memory_surface.h"
#include "tests/render/random_scene.h"
#include "tests/render/reference_compositor.h"
#include "tests/render/render_test_support.h"

#ifndef _WIN32
#include "platform/window_system.h"
#endif

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <tuple>

namespace zelvor {
namespace {

struct ScreenSize {
  std::int32_t width, height;
};

// Where the drawing threads draw, for a window: straight into the Screen's
// frame section, or, when the system gives no section, into band images of
// their own. For a client's memory: straight into the client's section,
// exactly the Screen's size, so that a kernel reaching past the first or last
// row of the frame leaves the section's memory (which AddressSanitizer
// reports); in a bottom-up section the top row comes last.
enum class Presentation { InPlace, BandImages, ClientTopDown, ClientBottomUp };

bool drawsForAWindow(Presentation presentation) {
  return presentation == Presentation::InPlace || presentation == Presentation::BandImages;
}

// The Screen's frame rate; 0 leaves it unpaced. A paced render thread sleeps
// to its deadlines and watches no hand-off, so its frames take another path
// through the cycle.
using FramesPerSecond = std::uint32_t;

using CompositionCase = std::tuple<std::uint32_t, ScreenSize, Presentation, FramesPerSecond>;

class ScreenCompositionTest : public ::testing::TestWithParam<CompositionCase> {
 protected:
  void SetUp() override {
    if (std::get<2>(GetParam()) == Presentation::BandImages) {
#ifdef _WIN32
      GTEST_SKIP() << "Windows gives the section; only our layer can be made to refuse it";
#else
      // No section fits: the Screen's construction meets the failure of a
      // system out of memory.
      platform::setDibSectionByteLimit(0);
#endif
    }
  }
  void TearDown() override {
#ifndef _WIN32
    platform::setDibSectionByteLimit(std::numeric_limits<std::int32_t>::max());
#endif
  }
};

// Frames whose callbacks change the scene; one more frame then draws the
// last changes.
constexpr int changingFrames = 40;

TEST_P(ScreenCompositionTest, EveryFrameEqualsTheFullFrameCompositionOfItsSprites) {
  auto const [workers, size, presentation, framesPerSecond] = GetParam();
  std::uint32_t const seed = workers * 100003u + static_cast<std::uint32_t>(size.width * 1009 + size.height);
  SCOPED_TRACE(::testing::Message() << "seed " << seed << ", " << workers << " workers");
  std::optional<testing::NullSurface> window;
  std::optional<testing::MemorySurface> memory;
  if (drawsForAWindow(presentation)) {
    window.emplace(size.width, size.height);
  } else {
    memory.emplace(
        size.width, size.height,
        presentation == Presentation::ClientTopDown ? testing::RowOrder::TopDown : testing::RowOrder::BottomUp);
    ASSERT_NE(memory->bits, nullptr);
  }
  auto const shown = [&] { return window ? window->pixels() : memory->pixels(); };
  // A fresh section cannot tell which way up its rows lie.
  SectionRowOrder const rowOrder = memory ? memory->rowOrder() : SectionRowOrder::Find;
  Screen screen(
      window ? window->dc : memory->dc, size.width, size.height,
      ScreenOptions{.drawingThreads = workers, .sectionRowOrder = rowOrder, .framesPerSecond = framesPerSecond});
  ASSERT_EQ(ScreenCore::of(screen).presenter.drawsInPlace(), presentation != Presentation::BandImages);
  testing::RandomScene scene(seed, size.width, size.height);
  scene.buildOn(screen, 30, testing::RandomScene::Removal::Sometimes);

  auto const composed = [&] {
    testing::Frame frame(size.width, size.height, 0);
    testing::composeReference(frame, scene.visibleRecords());
    return frame;
  };

  // Everything below runs in callbacks on the render thread, while the
  // workers are idle; the test's thread reads it after stop.
  std::vector<Rect> expectedBlits = testing::runsToPresent(ScreenCore::of(screen).scene.getDrawer());
  std::string failure;
  int frame = 0;
  testing::FrameCounter finished;
  screen.addFrameCallback([&](Screen& s) {
    ++frame;
    auto const fail = [&](const std::string& what) {
      if (failure.empty()) failure = "frame " + std::to_string(frame) + ": " + what;
    };
    if (window && window->takeBlits() != expectedBlits) fail("the areas presented are not the dirty runs");
    // The window or the client's memory now shows the scene as the previous
    // callback left it.
    if (frame % 4 == 0 || frame > changingFrames) {
      if (auto const difference = testing::firstDifference(composed(), shown()); !difference.empty()) {
        fail(difference);
      }
    }
    if (frame <= changingFrames) {
      for (int changes = frame % 4 + 1; changes > 0; --changes) scene.change();
    }
    expectedBlits = testing::runsToPresent(ScreenCore::of(s).scene.getDrawer());
    if (frame == changingFrames + 1) finished.tick();
    return false;
  });

  screen.start();
  ASSERT_TRUE(finished.waitFor(1));
  screen.stop();
  EXPECT_EQ(failure, "");
  EXPECT_EQ(testing::firstDifference(composed(), shown()), "");
}

std::string caseName(const ::testing::TestParamInfo<CompositionCase>& info) {
  ScreenSize const size = std::get<1>(info.param);
  std::ostringstream name;
  name << std::get<0>(info.param) << "workers_" << size.width << "x" << size.height;
  switch (std::get<2>(info.param)) {
    case Presentation::InPlace: name << "_inPlace"; break;
    case Presentation::BandImages: name << "_bandImages"; break;
    case Presentation::ClientTopDown: name << "_clientTopDown"; break;
    case Presentation::ClientBottomUp: name << "_clientBottomUp"; break;
  }
  if (std::get<3>(info.param) != 0) name << "_" << std::get<3>(info.param) << "fps";
  return name.str();
}

// Bands of 64 rows with a short last one; five bands of 32 rows, the last
// short; bands of 128 rows; a single band. (The Windows tests' windows fit a
// 1600 × 1200 screen.)
INSTANTIATE_TEST_SUITE_P(WorkersAndSizes, ScreenCompositionTest,
                         ::testing::Combine(::testing::Values(1u, 2u, 3u, 8u),
                                            ::testing::Values(ScreenSize{803, 157}, ScreenSize{1200, 150},
                                                              ScreenSize{320, 203}, ScreenSize{61, 45}),
                                            ::testing::Values(Presentation::InPlace, Presentation::BandImages,
                                                              Presentation::ClientTopDown,
                                                              Presentation::ClientBottomUp),
                                            ::testing::Values(FramesPerSecond{0})),
                         caseName);

// Paced fast enough that a case takes a moment, on a screen of several bands.
INSTANTIATE_TEST_SUITE_P(Paced, ScreenCompositionTest,
                         ::testing::Combine(::testing::Values(1u, 2u, 3u, 8u),
                                            ::testing::Values(ScreenSize{803, 157}, ScreenSize{61, 45}),
                                            ::testing::Values(Presentation::InPlace, Presentation::ClientBottomUp),
                                            ::testing::Values(FramesPerSecond{500})),
                         caseName);

}  // namespace
}  // namespace zelvor
