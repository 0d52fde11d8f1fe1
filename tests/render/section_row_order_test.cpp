// Which way up the rows of a client's DIB section lie, as a Screen made for
// its memory device context learns it: from pixels that tell, read and never
// written (a write into the section, even one put back at once, could undo a
// write of the client's made meanwhile), or as the client says in
// ScreenOptions::sectionRowOrder; a section that cannot tell and was not told
// is refused, and so is one that tells otherwise than said.
//
// The test's thread makes the Screens; no render thread runs.
#include "screen/screen.h"
#include "screen/screen_core.h"

#include "runtime/exception.h"
#include "tests/render/memory_surface.h"
#include "tests/support/read_only_pages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace zelvor {
namespace {

using testing::MemorySurface;
using testing::RowOrder;

// What the client's section holds when the Screen is made, (x, y) in the
// picture, row 0 at the top.
enum class Content {
  Fresh,           // all zero, as CreateDIBSection makes it
  Labelled,        // every pixel its own colour
  OneDeepPixel,    // all zero but one pixel just above the middle row
  MirroredRows,    // row y the same as row height - 1 - y, rows unlike each other
  FourthByteOnly,  // rows unlike only in the byte GetPixel leaves out
};

void fill(MemorySurface& memory, Content content) {
  for (int y = 0; y < memory.height; ++y) {
    int const mirrored = std::min(y, memory.height - 1 - y);
    for (int x = 0; x < memory.width; ++x) {
      std::uint32_t pixel = 0;
      switch (content) {
        case Content::Fresh: break;
        case Content::Labelled: pixel = 0xA5000000u | std::uint32_t(y) << 12 | std::uint32_t(x); break;
        case Content::OneDeepPixel:
          pixel = y == memory.height / 2 - 1 && x == memory.width - 1 ? 0x00102030u : 0u;
          break;
        case Content::MirroredRows: pixel = 0x00400000u | std::uint32_t(mirrored) << 8 | std::uint32_t(x); break;
        case Content::FourthByteOnly: pixel = std::uint32_t(y) << 24 | 0x00303030u; break;
      }
      memory.at(x, y) = pixel;
    }
  }
}

// What making the Screen gives: its top row where the picture's top row is
// and its bottom row where the picture's row height - 1 is, or the refusal.
std::string outcome(const MemorySurface& memory, std::int32_t width, std::int32_t height, SectionRowOrder said) {
  try {
    Screen screen(memory.dc, width, height, ScreenOptions{.sectionRowOrder = said});
    const FramePresenter& presenter = ScreenCore::of(screen).presenter;
    auto const* const top = reinterpret_cast<const std::uint8_t*>(&memory.at(0, 0));
    auto const* const bottom = reinterpret_cast<const std::uint8_t*>(&memory.at(0, height - 1));
    if (presenter.sectionRow(0) != top || presenter.sectionRow(height - 1) != bottom) return "rows upside down";
    return "taken";
  } catch (const Exception& refusal) {
    return std::string("refused: ") + refusal.what();
  }
}

TEST(SectionRowOrderTest, LearntFromPixelsThatTellOrTakenAsSaidElseRefused) {
  constexpr auto find = SectionRowOrder::Find;
  constexpr auto topDown = SectionRowOrder::TopDown;
  constexpr auto bottomUp = SectionRowOrder::BottomUp;
  struct Case {
    const char* what;
    int width, height;  // of the section; the Screen takes its top-left 5 x 1 or 5 x 4
    RowOrder order;
    Content content;
    SectionRowOrder said;
    const char* expected;  // "taken", or words of the refusal
  };
  const Case cases[] = {
      {"labelled, found", 7, 6, RowOrder::TopDown, Content::Labelled, find, "taken"},
      {"labelled, found", 7, 6, RowOrder::BottomUp, Content::Labelled, find, "taken"},
      {"one pixel tells, outside the Screen's corner", 7, 9, RowOrder::TopDown, Content::OneDeepPixel, find, "taken"},
      {"one pixel tells, outside the Screen's corner", 7, 9, RowOrder::BottomUp, Content::OneDeepPixel, find, "taken"},
      {"fresh, said", 7, 6, RowOrder::TopDown, Content::Fresh, topDown, "taken"},
      {"fresh, said", 7, 6, RowOrder::BottomUp, Content::Fresh, bottomUp, "taken"},
      {"labelled, said rightly", 7, 6, RowOrder::BottomUp, Content::Labelled, bottomUp, "taken"},
      {"fresh, not said", 7, 6, RowOrder::TopDown, Content::Fresh, find,
       "reads the same either way up (as a fresh one does), so its pixels cannot tell which way up its rows lie: set "
       "ScreenOptions::sectionRowOrder"},
      {"fresh, not said", 7, 6, RowOrder::BottomUp, Content::Fresh, find, "set ScreenOptions::sectionRowOrder"},
      {"mirrored rows, not said", 7, 6, RowOrder::BottomUp, Content::MirroredRows, find,
       "set ScreenOptions::sectionRowOrder"},
      {"unlike in the fourth byte alone, not said", 7, 6, RowOrder::TopDown, Content::FourthByteOnly, find,
       "set ScreenOptions::sectionRowOrder"},
      {"labelled, said wrongly", 7, 6, RowOrder::TopDown, Content::Labelled, bottomUp,
       "DIB section lies top-down, but ScreenOptions::sectionRowOrder says SectionRowOrder::BottomUp"},
      {"labelled, said wrongly", 7, 6, RowOrder::BottomUp, Content::Labelled, topDown,
       "DIB section lies bottom-up, but ScreenOptions::sectionRowOrder says SectionRowOrder::TopDown"},
      {"one row lies the same either way", 7, 1, RowOrder::TopDown, Content::Fresh, find, "taken"},
      {"one row lies the same either way", 7, 1, RowOrder::BottomUp, Content::Fresh, topDown, "taken"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(::testing::Message() << test.what << ", " << test.width << " x " << test.height
                                      << (test.order == RowOrder::TopDown ? ", top-down" : ", bottom-up"));
    MemorySurface memory(test.width, test.height, test.order);
    ASSERT_NE(memory.bits, nullptr);
    fill(memory, test.content);
    auto const before = memory.pixels();
    std::string const result = outcome(memory, 5, std::min(test.height, 4), test.said);
    if (std::string(test.expected) == "taken") {
      EXPECT_EQ(result, "taken");
    } else {
      EXPECT_NE(result.find(std::string("refused: ")), std::string::npos) << result;
      EXPECT_NE(result.find(test.expected), std::string::npos) << result;
      EXPECT_NE(result.find("zelvor::Screen::Screen"), std::string::npos) << result;
    }
    EXPECT_EQ(memory.pixels(), before);
  }
}

// The section's pages are read-only while the Screen is made: a single
// write into them, even one put back at once, ends the test program.
TEST(SectionRowOrderTest, MakingTheScreenWritesNoByteOfTheSection) {
  // 256 × 64 pixels of 4 bytes fill 16 pages of 4 KiB exactly.
  constexpr int width = 256, height = 64;
  struct Case {
    RowOrder order;
    Content content;
    bool said;
  };
  for (Case const c :
       {Case{RowOrder::TopDown, Content::Labelled, false}, Case{RowOrder::BottomUp, Content::Labelled, false},
        Case{RowOrder::TopDown, Content::Fresh, true}, Case{RowOrder::BottomUp, Content::Fresh, true}}) {
    SCOPED_TRACE(::testing::Message() << (c.order == RowOrder::TopDown ? "top-down" : "bottom-up")
                                      << (c.said ? ", fresh, said" : ", labelled, found"));
    MemorySurface memory(width, height, c.order);
    ASSERT_NE(memory.bits, nullptr);
    fill(memory, c.content);
    auto const before = memory.pixels();
    SectionRowOrder const said = c.said ? memory.rowOrder() : SectionRowOrder::Find;
    {
      testing::ReadOnlyPages const guard(memory.bits, std::size_t(width) * height * 4);
      ASSERT_EQ(guard.protectedBytes(), std::size_t(width) * height * 4) << "the section lies on whole pages";
      Screen const screen(memory.dc, width, height, ScreenOptions{.sectionRowOrder = said});
      EXPECT_TRUE(ScreenCore::of(screen).presenter.drawsInPlace());
    }
    EXPECT_EQ(memory.pixels(), before);
  }
}

}  // namespace
}  // namespace zelvor
