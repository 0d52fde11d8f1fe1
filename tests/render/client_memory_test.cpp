// A Screen drawing into its client's own memory: a DIB section selected into
// a memory device context, either way up, larger than the Screen or not at
// all usable. That every frame equals a full-frame composition is shown with
// the others in screen_composition_test.cpp, how the rows' order is learnt in
// section_row_order_test.cpp; here, that the Screen draws exactly its own
// corner of a larger section, leaves the client's objects and pixels as it
// found them, and refuses with a clear message what it cannot draw into, and
// a handle that is no device context at all.
#include "screen/screen.h"

#include "runtime/exception.h"
#include "sprites/fill_rect_sprite.h"
#include "sprites/image_sprite.h"
#include "tests/render/frame_test_support.h"
#include "tests/render/memory_surface.h"
#include "tests/render/random_scene.h"
#include "tests/render/reference_compositor.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>

namespace zelvor {
namespace {

using testing::MemorySurface;
using testing::RowOrder;

constexpr std::uint32_t untouched = 0x5A5A5A5A;

TEST(ClientMemoryTest, DrawsItsCornerOfALargerSectionAndNothingElse) {
  // Three bands of 64 rows, the last short; the section has columns to the
  // right and rows below that are not the Screen's.
  constexpr int width = 803, height = 157, extraColumns = 5, extraRows = 3;
  for (RowOrder const order : {RowOrder::TopDown, RowOrder::BottomUp}) {
    SCOPED_TRACE(order == RowOrder::TopDown ? "top-down" : "bottom-up");
    MemorySurface memory(width + extraColumns, height + extraRows, order);
    ASSERT_NE(memory.bits, nullptr);
    for (int y = 0; y < memory.height; ++y) {
      for (int x = 0; x < memory.width; ++x) memory.at(x, y) = untouched;
    }
    testing::RandomScene scene(20231, width, height);
    {
      Screen screen(memory.dc, width, height, ScreenOptions{.drawingThreads = 2, .sectionRowOrder = memory.rowOrder()});
      // Sprites reach past every edge of the Screen.
      scene.buildOn(screen, 30);
      testing::FrameCounter frames;
      screen.addFrameCallback([&](Screen&) {
        frames.tick();
        return false;
      });
      screen.start();
      ASSERT_TRUE(frames.waitFor(1));
      screen.stop();
    }
    testing::Frame expected(width, height, untouched);
    testing::composeReference(expected, scene.visibleRecords());
    EXPECT_EQ(testing::firstDifference(expected, memory.pixels(width, height)), "");
    for (int y = 0; y < memory.height; ++y) {
      for (int x = y < height ? width : 0; x < memory.width; ++x) {
        ASSERT_EQ(memory.at(x, y), untouched) << "pixel (" << x << ", " << y << ") is not the Screen's";
      }
    }
    EXPECT_EQ(GetCurrentObject(memory.dc, OBJ_BITMAP), memory.bitmap) << "the client's section stays selected";
  }
}

// Learning which way up the rows lie touches a pixel of the client's; making
// the Screen leaves every pixel as it was, one-row sections too.
TEST(ClientMemoryTest, MakingTheScreenLeavesTheClientsPixelsAsTheyWere) {
  struct Case {
    int width, height;
    RowOrder order;
  };
  for (Case const c : {Case{7, 5, RowOrder::TopDown}, Case{7, 5, RowOrder::BottomUp}, Case{7, 1, RowOrder::TopDown},
                       Case{7, 1, RowOrder::BottomUp}}) {
    SCOPED_TRACE(::testing::Message() << c.width << " x " << c.height
                                      << (c.order == RowOrder::TopDown ? ", top-down" : ", bottom-up"));
    MemorySurface memory(c.width, c.height, c.order);
    ASSERT_NE(memory.bits, nullptr);
    for (int y = 0; y < c.height; ++y) {
      for (int x = 0; x < c.width; ++x) memory.at(x, y) = 0xA5000000u | std::uint32_t(y) << 8 | std::uint32_t(x);
    }
    auto const before = memory.pixels();
    { Screen const screen(memory.dc, c.width, c.height); }
    EXPECT_EQ(memory.pixels(), before);
  }
}

// The message the Screen's constructor refuses the context with, after the
// kind of exception; empty when it takes it.
std::string refusalOf(HDC dc, std::int32_t width, std::int32_t height, const ScreenOptions& options = {}) {
  try {
    Screen const screen(dc, width, height, options);
  } catch (const Exception& refusal) {
    return std::string("Exception: ") + refusal.what();
  } catch (const std::invalid_argument& refusal) {
    return std::string("invalid_argument: ") + refusal.what();
  }
  return {};
}

void expectRefused(HDC dc, const std::string& words) {
  HGDIOBJ const held = GetCurrentObject(dc, OBJ_BITMAP);
  std::string const refusal = refusalOf(dc, 40, 30, ScreenOptions{.sectionRowOrder = SectionRowOrder::TopDown});
  EXPECT_EQ(refusal.rfind("Exception: ", 0), 0u) << refusal;
  EXPECT_NE(refusal.find(words), std::string::npos) << "refused with: \"" << refusal << "\"";
  EXPECT_NE(refusal.find("zelvor::Screen::Screen"), std::string::npos) << refusal;
  EXPECT_EQ(GetCurrentObject(dc, OBJ_BITMAP), held) << "the context holds what it held";
}

TEST(ClientMemoryTest, RefusesAMemoryContextItCannotDrawInto) {
  struct Case {
    const char* what;
    int width, height;
    RowOrder order;
    WORD bitsPerPixel;
    const char* words;
  };
  const Case cases[] = {
      {"one column too few", 39, 30, RowOrder::TopDown, 32,
       "DIB section of 39 x 30 pixels, smaller than the "
       "Screen's 40 x 30"},
      {"one row too few", 40, 29, RowOrder::BottomUp, 32,
       "DIB section of 40 x 29 pixels, smaller than the "
       "Screen's 40 x 30"},
      {"24-bit pixels", 40, 30, RowOrder::TopDown, 24, "DIB section of 24 bits per pixel"},
      {"24-bit pixels", 40, 30, RowOrder::BottomUp, 24, "DIB section of 24 bits per pixel"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    MemorySurface const memory(test.width, test.height, test.order, test.bitsPerPixel);
    ASSERT_NE(memory.previous, nullptr);
    expectRefused(memory.dc, test.words);
  }
  {
    SCOPED_TRACE("nothing selected");
    HDC const empty = CreateCompatibleDC(nullptr);
    ASSERT_NE(empty, nullptr);
    expectRefused(empty, "holds no DIB section");
    DeleteDC(empty);
  }
#ifdef _WIN32
  {
    SCOPED_TRACE("a device-dependent bitmap");
    HDC const memory = CreateCompatibleDC(nullptr);
    HBITMAP const bitmap = CreateCompatibleBitmap(memory, 40, 30);
    HGDIOBJ const previous = SelectObject(memory, bitmap);
    ASSERT_NE(previous, nullptr);
    expectRefused(memory, "holds no DIB section");
    SelectObject(memory, previous);
    DeleteDC(memory);
    DeleteObject(bitmap);
  }
#endif
  MemorySurface const fits(40, 30, RowOrder::BottomUp);
  EXPECT_EQ(refusalOf(fits.dc, 40, 30, ScreenOptions{.sectionRowOrder = fits.rowOrder()}), "")
      << "a section of the Screen's own size";
}

// Taken, such a handle made a Screen that ran, drew, presented nowhere and
// reported nothing.
TEST(ClientMemoryTest, RefusesAHandleThatNamesNoDeviceContext) {
  MemorySurface const memory(8, 8, RowOrder::TopDown);
  ASSERT_NE(memory.bits, nullptr);
  HDC const deleted = CreateCompatibleDC(nullptr);
  ASSERT_TRUE(DeleteDC(deleted));
  struct Case {
    const char* what;
    HDC dc;
    const char* words;
  };
  const Case cases[] = {
      {"made up", reinterpret_cast<HDC>(std::uintptr_t{0x1234}), "names no device context the system knows"},
      {"a deleted memory context", deleted, "names no device context the system knows"},
      {"a bitmap", reinterpret_cast<HDC>(memory.bitmap), "not a window's or a memory device context"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    std::string const refusal = refusalOf(test.dc, 8, 8);
    EXPECT_EQ(refusal.rfind("invalid_argument: ", 0), 0u) << refusal;
    EXPECT_NE(refusal.find(test.words), std::string::npos) << refusal;
    EXPECT_NE(refusal.find("zelvor::Screen::Screen"), std::string::npos) << refusal;
  }
}

}  // namespace
}  // namespace zelvor
