// Screen without its render thread: band height, sprite factories, marking
// the whole screen dirty; and its presenter's copies of a band's runs to the
// window, from a band image and from the frame section.
#include "screen/screen.h"
#include "screen/screen_core.h"

#include "render/sprite_drawer.h"
#include "render/sprite_manager.h"
#include "sprites/fill_rect_sprite.h"
#include "sprites/image_sprite.h"
#include "tests/render/frame_test_support.h"
#include "tests/render/render_test_support.h"

#include <gtest/gtest.h>

#include <span>
#include <stdexcept>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace zelvor {
namespace {

using testing::NullSurface;

TEST(ScreenTest, AsksForAPowerOfTwoOfRowsThatFitIn256KiB) {
  struct Case {
    std::int32_t width;
    std::uint32_t rows;
  };
  for (Case c : {Case{800, 64}, Case{1920, 32}, Case{3840, 16}, Case{1024, 64}, Case{1025, 32}, Case{65536, 1},
                 Case{65537, 1}, Case{1, 128}, Case{0, 128}}) {
    EXPECT_EQ(bandRowsFor(c.width), c.rows) << "width " << c.width;
  }
}

// A size without pixels, or one whose frame could not be addressed, and
// options out of range, are refused before anything is made.
TEST(ScreenTest, RefusesSizesAndOptionsItCannotDraw) {
  struct Case {
    std::int32_t width, height;
    std::uint32_t drawingThreads;
    const char* message;  // null: accepted
  };
  Case const cases[] = {
      {0, 100, 0, "Screen size without pixels in zelvor::Screen::Screen method."},
      {-5, 100, 0, "Screen size without pixels in zelvor::Screen::Screen method."},
      {100, 0, 0, "Screen size without pixels in zelvor::Screen::Screen method."},
      {100000, 100000, 0, "Screen size too large in zelvor::Screen::Screen method."},
      {32768, 1, 0, "Screen size too large in zelvor::Screen::Screen method."},
      {30000, 30000, 0, "Screen size too large in zelvor::Screen::Screen method."},
      {100, 100, 65, "Too many drawing threads in zelvor::Screen::Screen method."},
      {1, 1, 64, nullptr},
      {32767, 1, 1, nullptr},
      {8192, 8192, 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.width << " x " << c.height << ", " << c.drawingThreads << " threads");
    try {
      Screen const screen(nullptr, c.width, c.height, ScreenOptions{.drawingThreads = c.drawingThreads});
      EXPECT_EQ(c.message, nullptr);
      EXPECT_EQ(screen.getWidth(), c.width);
    } catch (const std::invalid_argument& e) {
      ASSERT_NE(c.message, nullptr) << e.what();
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

TEST(ScreenTest, BuildsItsDrawerForTheScreenSize) {
  Screen const screen(nullptr, 800, 605);
  const SpriteDrawer& drawer = ScreenCore::of(screen).scene.getDrawer();
  EXPECT_EQ(drawer.getWidth(), 800);
  EXPECT_EQ(drawer.getBandRows(), 64u);
  EXPECT_EQ(drawer.getBandCount(), 10);
  EXPECT_FALSE(drawer.isDirty());
  EXPECT_EQ(ScreenCore::of(screen).scene.getManager().size(), 0u);
  EXPECT_EQ(screen.getWidth(), 800);
  EXPECT_EQ(screen.getHeight(), 605);
}

TEST(ScreenTest, CreatesHiddenRegisteredSpritesWiredToItsDrawerAndManager) {
  Screen screen(nullptr, 100, 100);
  auto picture = std::make_shared<Image>(6, 4, Bgra32);
  auto image = screen.createImageSprite(7, 10, 20, 3, picture);
  Colour const colour{Rgba, {1, 2, 3, 4}};
  auto fill = screen.createFillRectSprite(8, {1, 2, 5, 9}, -6, colour);

  EXPECT_EQ(image->getBounds(), (Rect{10, 20, 16, 24}));
  EXPECT_EQ(image->getPriority(), 3);
  EXPECT_EQ(image->getImage(), picture);
  EXPECT_EQ(fill->getBounds(), (Rect{1, 2, 5, 9}));
  EXPECT_EQ(fill->getPriority(), -6);
  DrawRecord const record = drawRecordOf(*fill);
  EXPECT_EQ(std::memcmp(&record.colour, &colour, sizeof colour), 0);
  EXPECT_FALSE(image->isVisible());
  EXPECT_FALSE(fill->isVisible());

  EXPECT_EQ(screen.findSprite(7), image);
  EXPECT_EQ(screen.findSprite(8), fill);
  EXPECT_TRUE(image->isRegistered());
  EXPECT_TRUE(fill->isRegistered());
  const SpriteDrawer& drawer = ScreenCore::of(screen).scene.getDrawer();
  EXPECT_FALSE(drawer.isDirty());  // nothing shows yet

  image->show();
  EXPECT_EQ(drawer.getDirtyBounds(0), (Rect{10, 20, 16, 24}));
}

TEST(ScreenTest, RemovingASpriteRedrawsItsAreaAndLeavesItInert) {
  Screen screen(nullptr, 100, 100);
  auto sprite = screen.createFillRectSprite(1, {10, 20, 30, 40}, 0, {Rgb, {1, 2, 3, 0}});
  sprite->show();
  SpriteDrawer& drawer = ScreenCore::of(screen).scene.getDrawer();
  screen.renderFrame();

  screen.removeSprite(sprite);
  EXPECT_EQ(drawer.getDirtyBounds(0), (Rect{10, 20, 30, 40}));
  EXPECT_EQ(screen.findSprite(1), nullptr);
  EXPECT_FALSE(sprite->isRegistered());
  EXPECT_EQ(drawer.getItem(0).kind, DrawItem::Kind::Nothing);
  screen.renderFrame();

  // Calls on it store and report nothing; removing it again does nothing.
  sprite->setPosition(50, 50);
  sprite->hide();
  sprite->show();
  EXPECT_FALSE(drawer.isDirty());
  EXPECT_EQ(sprite->getX(), 50);
  screen.removeSprite(sprite);
}

TEST(ScreenTest, RemovingWhatIsNotItsSpriteSaysSo) {
  Screen screen(nullptr, 100, 100);
  Screen other(nullptr, 100, 100);
  auto theirs = other.createFillRectSprite(1, {0, 0, 5, 5}, 0, {Rgb, {1, 2, 3, 0}});
  struct Case {
    const char* what;
    std::shared_ptr<ISprite> sprite;
    const char* message;
  };
  for (const Case& c :
       {Case{"no sprite", nullptr, "No sprite given in zelvor::Screen::removeSprite method."},
        Case{"another Screen's", theirs, "Sprite of another Screen in zelvor::Screen::removeSprite method."}}) {
    SCOPED_TRACE(c.what);
    try {
      screen.removeSprite(c.sprite);
      ADD_FAILURE() << "no exception";
    } catch (const std::invalid_argument& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
  EXPECT_EQ(other.findSprite(1), theirs);
  EXPECT_THROW(screen.createImageSprite(2, 0, 0, 0, nullptr), std::invalid_argument);
  EXPECT_EQ(screen.findSprite(2), nullptr);
}

TEST(ScreenTest, InvalidateAllMarksEveryBandWhole) {
  Screen screen(nullptr, 800, 605);
  screen.invalidateAll();
  const SpriteDrawer& drawer = ScreenCore::of(screen).scene.getDrawer();
  EXPECT_TRUE(drawer.isDirty());
  for (std::int32_t b = 0; b < drawer.getBandCount(); ++b) {
    EXPECT_EQ(drawer.getDirtyBounds(b), (Rect{0, 64 * b, 800, std::min(64 * b + 64, 605)}));
  }
}

// Gives pixel (x, r) of a band a value naming both.
void labelRows(IImage& band) {
  for (std::int32_t r = 0; r < band.getHeight(); ++r) {
    auto* const row = reinterpret_cast<std::uint32_t*>(band.lockPixels() + std::ptrdiff_t(r) * band.getPitch());
    for (std::int32_t x = 0; x < band.getWidth(); ++x) row[x] = 0xAA000000u | std::uint32_t(r) << 12 | x;
  }
}

// A band image labelled so.
std::shared_ptr<Image> makeLabelledBand(std::int32_t width, std::int32_t rows) {
  auto band = std::make_shared<Image>(width, rows, Bgrx32);
  labelRows(*band);
  return band;
}

// An 800 × 45 null window that was sent the rows of a band labelled as
// 0xAA000000 | r << 12 | x (band row r, column x) shows band row y - bandTop
// on client row y inside rect, the label's top byte dropped, and the class
// brush's white everywhere else.
void expectOnlyRectShowsBandRows(const NullSurface& surface, const Rect& rect, std::int32_t bandTop) {
  auto const pixels = surface.pixels();
  for (std::int32_t y = 0; y < 45; ++y) {
    for (std::int32_t x = 0; x < 800; ++x) {
      bool const inside = x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom;
      std::uint32_t const expected = inside ? (std::uint32_t(y - bandTop) << 12 | x) : 0xFFFFFF;
      ASSERT_EQ(pixels[std::size_t(y) * 800 + std::size_t(x)], expected) << "client (" << x << ", " << y << ")";
    }
  }
}

TEST(ScreenTest, PresentBandPutsBandRowROnClientRowBandTopPlusR) {
  struct Case {
    Rect rect;
    std::int32_t bandTop;
  };
  // A whole band, part of a band, a single pixel, and the last band of a
  // screen whose height is not a multiple of the band height.
  for (Case c : {Case{{0, 20, 800, 30}, 20}, Case{{5, 23, 17, 27}, 20}, Case{{799, 39, 800, 40}, 30},
                 Case{{3, 40, 411, 45}, 40}}) {
    SCOPED_TRACE(::testing::Message() << "band top " << c.bandTop);
    NullSurface surface(800, 45);
    Screen screen(surface.dc, 800, 45);
    auto band = makeLabelledBand(800, 10);
    ScreenCore::of(screen).presenter.presentBand(*band, std::span(&c.rect, 1), c.bandTop);
    EXPECT_EQ(surface.takeBlits(), std::vector<Rect>{c.rect});
    expectOnlyRectShowsBandRows(surface, c.rect, c.bandTop);
  }
}

// Drawing in place: band row r of the section's rows for a band at bandTop is
// client row bandTop + r, and presenting copies exactly the rectangle asked
// for, also in a short last band.
TEST(ScreenTest, SectionRowsOfABandLandOnItsClientRows) {
  struct Case {
    Rect rect;
    std::int32_t bandTop;
    std::int32_t rows;  // of the view: 10, or what remains of a 45-row screen
  };
  for (Case c : {Case{{0, 20, 800, 30}, 20, 10}, Case{{5, 23, 17, 27}, 20, 10}, Case{{799, 39, 800, 40}, 30, 10},
                 Case{{3, 40, 411, 45}, 40, 5}}) {
    SCOPED_TRACE(::testing::Message() << "band top " << c.bandTop);
    NullSurface surface(800, 45);
    Screen screen(surface.dc, 800, 45);
    FramePresenter& presenter = ScreenCore::of(screen).presenter;
    ASSERT_TRUE(presenter.drawsInPlace());
    Image band = presenter.sectionRows(c.bandTop, 10);
    ASSERT_EQ(band.getWidth(), 800);
    ASSERT_EQ(band.getHeight(), c.rows);
    ASSERT_EQ(band.getPitch(), 800 * 4);
    labelRows(band);
    presenter.presentSection(std::span(&c.rect, 1));
    EXPECT_EQ(surface.takeBlits(), std::vector<Rect>{c.rect});
    expectOnlyRectShowsBandRows(surface, c.rect, c.bandTop);
  }
}

TEST(ScreenTest, AnEmptyScreenOrOneWithoutAWindowDrawsThroughBandImages) {
  NullSurface surface(16, 16);
  EXPECT_FALSE(FramePresenter(surface.dc, 0, 16).drawsInPlace());
  EXPECT_FALSE(FramePresenter(surface.dc, 16, 0).drawsInPlace());
  EXPECT_FALSE(FramePresenter(nullptr, 16, 16).drawsInPlace());
  EXPECT_TRUE(FramePresenter(surface.dc, 16, 16).drawsInPlace());
}

}  // namespace
}  // namespace zelvor
