// A Screen drawing into memory its client gives by pointer (PixelMemory): top
// row first or last in memory, rows exactly as long as the frame's or longer,
// at any byte alignment. While frame callbacks change a random scene with
// every kind of call, each frame equals a full-frame composition of its
// sprites, read where it was drawn, with 1, 2 and 3 drawing threads, and no
// byte outside the frame's pixels changes: neither a long pitch's padding
// nor the memory around the frame. A buffer exactly as large as the frame
// lets AddressSanitizer see any access past its ends. Also: what the
// constructor refuses.
//
// Frame callbacks read the memory on the render thread; the test's thread
// reads it after stop.
#include "screen/screen.h"
#include "screen/screen_core.h"

#include "tests/render/frame_test_support.h"
#include "tests/render/random_scene.h"
#include "tests/render/reference_compositor.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

namespace zelvor {
namespace {

// A program's own pixels: width × height frame pixels, rows pitch bytes apart
// (negative: the top row last in memory), margin bytes before the first
// memory row and after the last. Every byte that is not a frame pixel holds
// a value of its own position.
class ClientBuffer {
 public:
  ClientBuffer(std::int32_t width, std::int32_t height, std::int32_t pitch, std::size_t margin, std::uint32_t fill)
      : width(width), height(height), pitch(pitch) {
    std::size_t const span = std::size_t(std::abs(pitch)) * std::size_t(height - 1) + std::size_t(width) * 4;
    size = margin + span + margin;
    bytes = std::make_unique<std::uint8_t[]>(size);
    framePixel.assign(size, false);
    top = bytes.get() + margin + (pitch < 0 ? span - std::size_t(width) * 4 : 0);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = outsideByte(i);
    for (std::int32_t y = 0; y < height; ++y) {
      for (std::int32_t x = 0; x < width; ++x) {
        std::size_t const at = offsetOf(x, y);
        for (std::size_t b = 0; b < 4; ++b) framePixel[at + b] = true;
        std::memcpy(&bytes[at], &fill, 4);
      }
    }
  }

  PixelMemory memory() const { return {top, pitch, width, height}; }

  // The frame's pixels, top row first.
  std::vector<std::uint32_t> pixels() const {
    std::vector<std::uint32_t> frame(std::size_t(width) * std::size_t(height));
    for (std::int32_t y = 0; y < height; ++y) {
      for (std::int32_t x = 0; x < width; ++x) {
        std::memcpy(&frame[std::size_t(y) * std::size_t(width) + std::size_t(x)], &bytes[offsetOf(x, y)], 4);
      }
    }
    return frame;
  }

  // Empty when every byte outside the frame's pixels is as it was made.
  std::string firstChangeOutside() const {
    for (std::size_t i = 0; i < size; ++i) {
      if (!framePixel[i] && bytes[i] != outsideByte(i)) return "byte " + std::to_string(i) + " outside the frame";
    }
    return {};
  }

 private:
  static std::uint8_t outsideByte(std::size_t i) { return static_cast<std::uint8_t>(0xA5 ^ (i * 7)); }
  std::size_t offsetOf(std::int32_t x, std::int32_t y) const {
    return std::size_t(top - bytes.get() + std::ptrdiff_t(y) * pitch + std::ptrdiff_t(x) * 4);
  }

  std::int32_t width, height, pitch;
  std::size_t size = 0;
  std::unique_ptr<std::uint8_t[]> bytes;
  std::vector<bool> framePixel;
  std::uint8_t* top = nullptr;
};

struct Layout {
  const char* name;
  bool bottomUp;
  std::int32_t extraPitch;  // bytes past a row's pixels
  std::size_t margin;
};

// Failures name the layout, not its bytes.
void PrintTo(const Layout& layout, std::ostream* out) { *out << layout.name; }

const Layout layouts[] = {
    {"topDownTight", false, 0, 0},    {"bottomUpTight", true, 0, 0},   {"topDownPadded", false, 36, 96},
    {"bottomUpPadded", true, 36, 96}, {"topDownOddRows", false, 3, 5},  // rows start at every byte offset
    {"bottomUpOddRows", true, 7, 1},
};

using MemoryCase = std::tuple<std::uint32_t, Layout>;

class PixelMemoryTest : public ::testing::TestWithParam<MemoryCase> {};

// Frames whose callbacks change the scene; one more frame then draws the
// last changes.
constexpr int changingFrames = 40;
constexpr std::uint32_t initialFill = 0x5A3C1E0Fu;

TEST_P(PixelMemoryTest, EveryFrameEqualsTheCompositionAndNothingOutsideItChanges) {
  auto const [workers, layout] = GetParam();
  // Three bands of 64 rows, the last short.
  constexpr std::int32_t width = 803, height = 157;
  std::int32_t const rowBytes = width * 4 + layout.extraPitch;
  ClientBuffer buffer(width, height, layout.bottomUp ? -rowBytes : rowBytes, layout.margin, initialFill);
  std::uint32_t const seed = workers * 7919u + static_cast<std::uint32_t>(rowBytes);
  SCOPED_TRACE(::testing::Message() << "seed " << seed);

  Screen screen(buffer.memory(), ScreenOptions{.drawingThreads = workers});
  EXPECT_EQ(screen.getDC(), nullptr);
  EXPECT_TRUE(ScreenCore::of(screen).presenter.drawsInPlace());
  testing::RandomScene scene(seed, width, height);
  scene.buildOn(screen, 30, testing::RandomScene::Removal::Sometimes);
  auto const composed = [&] {
    testing::Frame frame(width, height, initialFill);
    testing::composeReference(frame, scene.visibleRecords());
    return frame;
  };

  std::string failure;
  int frame = 0;
  testing::FrameCounter finished;
  screen.addFrameCallback([&](Screen&) {
    ++frame;
    auto const fail = [&](const std::string& what) {
      if (failure.empty()) failure = "frame " + std::to_string(frame) + ": " + what;
    };
    // The memory now holds the scene as the previous callback left it.
    if (frame % 4 == 0 || frame > changingFrames) {
      if (auto const difference = testing::firstDifference(composed(), buffer.pixels()); !difference.empty()) {
        fail(difference);
      }
      if (auto const outside = buffer.firstChangeOutside(); !outside.empty()) fail(outside);
    }
    if (frame <= changingFrames) {
      for (int changes = frame % 4 + 1; changes > 0; --changes) scene.change();
    }
    if (frame == changingFrames + 1) finished.tick();
    return false;
  });
  screen.start();
  ASSERT_TRUE(finished.waitFor(1));
  screen.stop();
  EXPECT_EQ(failure, "");
  EXPECT_EQ(testing::firstDifference(composed(), buffer.pixels()), "");
  EXPECT_EQ(buffer.firstChangeOutside(), "");
  EXPECT_EQ(screen.takeFailure(), nullptr);
}

std::string caseName(const ::testing::TestParamInfo<MemoryCase>& info) {
  std::ostringstream name;
  name << std::get<0>(info.param) << "threads_" << std::get<1>(info.param).name;
  return name.str();
}

INSTANTIATE_TEST_SUITE_P(ThreadsAndLayouts, PixelMemoryTest,
                         ::testing::Combine(::testing::Values(1u, 2u, 3u), ::testing::ValuesIn(layouts)), caseName);

TEST(PixelMemoryRefusalTest, RefusesWhatCannotBeDrawnIntoWithAClearMessage) {
  std::vector<std::uint8_t> pixels(64 * 4 * 8);
  void* const p = pixels.data();
  struct Case {
    const char* what;
    PixelMemory memory;
    ScreenOptions options;
    const char* words;
  };
  const Case cases[] = {
      {"no pixels", {nullptr, 32, 8, 8}, {}, "No pixels given"},
      {"a pitch one byte short", {p, 31, 8, 8}, {}, "Pitch of 31 bytes, shorter than a row of 8 pixels (32 bytes)"},
      {"a negative pitch one byte short", {p, -31, 8, 8}, {}, "Pitch of -31 bytes, shorter than a row of 8 pixels"},
      {"no pitch", {p, 0, 8, 8}, {}, "Pitch of 0 bytes"},
      {"the most negative pitch, as short", {p, std::numeric_limits<std::int32_t>::min(), 8, 8}, {}, nullptr},
      {"no width", {p, 32, 0, 8}, {}, "Screen size without pixels"},
      {"a negative height", {p, 32, 8, -1}, {}, "Screen size without pixels"},
      {"no pixels and no size", {nullptr, 0, 0, 0}, {}, "Screen size without pixels"},
      {"a side too long", {p, 32, 8, Screen::maxSide + 1}, {}, "Screen size too large"},
      {"too many drawing threads",
       {p, 32, 8, 8},
       {.drawingThreads = ScreenOptions::maxDrawingThreads + 1},
       "Too many drawing threads"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    if (test.words == nullptr) {
      // |INT32_MIN| is no short row: the memory is the client's word.
      EXPECT_NO_THROW(Screen(test.memory, test.options));
      continue;
    }
    try {
      Screen const screen(test.memory, test.options);
      ADD_FAILURE() << "taken";
    } catch (const std::invalid_argument& refusal) {
      std::string const message = refusal.what();
      EXPECT_NE(message.find(test.words), std::string::npos) << message;
      EXPECT_NE(message.find("zelvor::Screen::Screen"), std::string::npos) << message;
    }
  }
}

}  // namespace
}  // namespace zelvor
