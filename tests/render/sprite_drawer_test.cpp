// SpriteDrawer: band geometry, how reported areas become dirty band
// rectangles, the frame snapshot, and band drawing checked against the plain
// full-frame compositor over many widths, band-image alignments and random
// scenes.
#include "render/sprite_drawer.h"
#include "image/memory_helper.h"
#include "tests/render/random_scene.h"
#include "tests/render/reference_compositor.h"
#include "tests/render/render_test_support.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace zelvor {
namespace {

using testing::SpriteWorld;

constexpr Rect clean{0, 0, 0, 0};
constexpr Colour white{Rgb, {255, 255, 255, 0}};

struct GeometryCase {
  std::int32_t width, height;
  std::uint32_t limit;
  std::uint32_t bandRows;
  std::int32_t bandCount;
  Rect lastBand;  // after marking the whole screen
};

TEST(SpriteDrawerTest, CutsTheScreenIntoBandsOfAtMostTheRequestedRows) {
  GeometryCase const cases[] = {
      {800, 600, 10, 10, 60, {0, 590, 800, 600}},
      {800, 605, 10, 10, 61, {0, 600, 800, 605}},
      {8192, 50, 1, 1, 50, {0, 49, 8192, 50}},
      {9000, 3, 0, 1, 3, {0, 2, 9000, 3}},   // wider than a band allows: single rows
      {61, 45, 134, 45, 1, {0, 0, 61, 45}},  // the height is the smaller
      {7, 1, 1170, 1, 1, {0, 0, 7, 1}},
  };
  for (const GeometryCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.width << " x " << c.height << " limit " << c.limit);
    SpriteWorld world(c.width, c.height, c.limit);
    EXPECT_EQ(world.drawer().getBandRows(), c.bandRows);
    ASSERT_EQ(world.drawer().getBandCount(), c.bandCount);
    world.drawer().invalidate({0, 0, c.width, c.height});
    EXPECT_EQ(world.drawer().getDirtyBounds(c.bandCount - 1), c.lastBand);
    EXPECT_EQ(world.drawer().getDirtyBounds(0).top, 0);
  }
}

TEST(SpriteDrawerTest, AScreenWithoutPixelsHasNoBandsAndNeverBecomesDirty) {
  for (auto [width, height] : {std::pair{0, 600}, {800, 0}, {-5, 10}, {10, -5}}) {
    SpriteWorld world(width, height, 10);
    EXPECT_EQ(world.drawer().getBandCount(), 0);
    world.drawer().invalidate({0, 0, 0, 0});
    world.drawer().invalidate({1, 1, 5, 5});
    EXPECT_FALSE(world.drawer().isDirty());
  }
}

struct InvalidateCase {
  std::string name;
  std::vector<Rect> reports;
  std::map<std::int32_t, Rect> dirtyBands;  // all others clean
  bool dirty;
};

class InvalidateTest : public ::testing::TestWithParam<InvalidateCase> {};

TEST_P(InvalidateTest, GrowsTheDirtyRectanglesOfTheBandsItTouches) {
  const InvalidateCase& c = GetParam();
  SpriteWorld world(800, 600, 10);
  for (const Rect& r : c.reports) world.drawer().invalidate(r);
  for (std::int32_t b = 0; b < world.drawer().getBandCount(); ++b) {
    auto const found = c.dirtyBands.find(b);
    EXPECT_EQ(world.drawer().getDirtyBounds(b), found == c.dirtyBands.end() ? clean : found->second) << "band " << b;
  }
  EXPECT_EQ(world.drawer().isDirty(), c.dirty);
}

std::map<std::int32_t, Rect> everyBand(std::int32_t left = 0, std::int32_t right = 800) {
  std::map<std::int32_t, Rect> bands;
  for (std::int32_t b = 0; b < 60; ++b) bands[b] = {left, 10 * b, right, 10 * b + 10};
  return bands;
}

INSTANTIATE_TEST_SUITE_P(
    Screen800x600, InvalidateTest,
    ::testing::Values(
        InvalidateCase{"WholeScreen", {{0, 0, 800, 600}}, everyBand(), true},
        InvalidateCase{
            "ThreeBands", {{5, 15, 25, 35}}, {{1, {5, 15, 25, 20}}, {2, {5, 20, 25, 30}}, {3, {5, 30, 25, 35}}}, true},
        InvalidateCase{"GrowsABand",
                       {{5, 15, 25, 35}, {100, 12, 110, 13}},
                       {{1, {5, 12, 110, 20}}, {2, {5, 20, 25, 30}}, {3, {5, 30, 25, 35}}},
                       true},
        // Touching the left edge from outside: no pixel of the screen.
        InvalidateCase{"LeftEdgeOnly", {{-10, 100, 0, 120}}, {}, false},
        // An area without pixels changes none (a sprite without area).
        InvalidateCase{"EmptyRectAddsNothing", {{3, 3, 3, 9}, {3, 3, 9, 3}}, {}, false},
        InvalidateCase{"WhollyOffScreen", {{900, 10, 950, 20}, {-50, -50, -10, -10}, {10, 700, 20, 720}}, {}, false},
        InvalidateCase{"PartlyOffScreen", {{-20, 595, 30, 640}}, {{59, {0, 595, 30, 600}}}, true},
        InvalidateCase{"TouchingTheBottomEdge", {{0, 600, 10, 610}}, {}, false},
        InvalidateCase{"BottomRowOfABand", {{7, 29, 8, 30}}, {{2, {7, 29, 8, 30}}}, true},
        // Stored inverted by a fill sprite: it covers no pixel, so nothing is
        // dirty (a band presented with a negative width would be wrong).
        InvalidateCase{"InvertedRect", {{30, 5, 10, 15}, {5, 30, 15, 10}}, {}, false}),
    [](const auto& info) { return info.param.name; });

// A band keeps the areas reported in it: each is a run of its own, near or
// far apart, and those that overlap are joined.
TEST(SpriteDrawerTest, ReportsInOneBandStayApartAsRunsUnlessTheyOverlap) {
  SpriteWorld world(800, 600, 10);
  constexpr std::int32_t cell = DirtyBands::cellWidth;
  world.drawer().invalidate({5, 15, 25, 17});
  world.drawer().invalidate({700, 12, 710, 13});
  world.drawer().invalidate({4 * cell - 3, 11, 4 * cell + 4, 12});
  world.drawer().invalidate({5 * cell, 18, 5 * cell + 1, 19});
  // Two that overlap, and a third that overlaps only what they join into,
  // and one that touches it without overlapping.
  world.drawer().invalidate({300, 10, 310, 13});
  world.drawer().invalidate({305, 12, 320, 14});
  world.drawer().invalidate({312, 10, 325, 11});
  world.drawer().invalidate({325, 10, 330, 20});
  EXPECT_EQ(world.drawer().dirtyRuns(1), (std::vector<Rect>{{5, 15, 25, 17},
                                                            {4 * cell - 3, 11, 4 * cell + 4, 12},
                                                            {5 * cell, 18, 5 * cell + 1, 19},
                                                            {300, 10, 325, 14},
                                                            {325, 10, 330, 20},
                                                            {700, 12, 710, 13}}));
  EXPECT_EQ(world.drawer().getDirtyBounds(1), (Rect{5, 10, 710, 20}));
  EXPECT_EQ(world.drawer().dirtyRuns(0), std::vector<Rect>{});
}

// A band that takes more reports than it keeps falls back to its cells:
// neighbouring dirty cells join into one run, as tall as their reports.
TEST(SpriteDrawerTest, ABandWithManyReportsRunsByCells) {
  SpriteWorld world(800, 600, 10);
  constexpr std::int32_t cell = DirtyBands::cellWidth;
  for (std::size_t k = 0; k <= DirtyBands::keptReports; ++k) world.drawer().invalidate({5, 15, 6, 16});
  world.drawer().invalidate({4 * cell - 3, 11, 4 * cell + 4, 12});
  world.drawer().invalidate({5 * cell, 18, 5 * cell + 1, 19});
  EXPECT_EQ(world.drawer().dirtyRuns(1), (std::vector<Rect>{{5, 15, 6, 16}, {4 * cell - 3, 11, 5 * cell + 1, 19}}));
  // Clean again, the band keeps its reports anew.
  world.drawer().endFrame();
  world.drawer().invalidate({4 * cell - 3, 11, 4 * cell + 4, 12});
  world.drawer().invalidate({5 * cell, 18, 5 * cell + 1, 19});
  EXPECT_EQ(world.drawer().dirtyRuns(1).size(), 2u);
}

TEST(SpriteDrawerTest, ItemsOfSpritesThatShowNothingDrawNothing) {
  SpriteWorld world(100, 100, 10);
  auto picture = std::make_shared<Image>(2, 2, Gray8);
  auto const shown = world.image(1, 3, 4, 9, picture);
  auto const hidden = world.fill(2, Rect{0, 0, 5, 5}, 5, white);
  auto const transparent = world.fill(3, Rect{0, 0, 1, 1}, 0, white);
  auto const offScreen = world.fill(4, Rect{-9, 0, 0, 9}, 7, white);
  auto const clipped = world.fill(5, Rect{95, -5, 105, 5}, 7, white);
  shown->show();
  transparent->setOpacity(0);
  transparent->show();
  offScreen->show();
  clipped->show();

  using Kind = DrawItem::Kind;
  SpriteDrawer& drawer = world.drawer();
  EXPECT_EQ(drawer.getItem(0).kind, Kind::Image);
  EXPECT_EQ(drawer.getItem(0).rect, (Rect{3, 4, 5, 6}));
  EXPECT_TRUE(drawer.getItem(0).whole);
  EXPECT_EQ(drawer.getItem(1).kind, Kind::Nothing);
  EXPECT_EQ(drawer.getItem(2).kind, Kind::Nothing);
  EXPECT_EQ(drawer.getItem(3).kind, Kind::Nothing);
  EXPECT_EQ(drawer.getItem(4).kind, Kind::Fill);
  EXPECT_EQ(drawer.getItem(4).rect, (Rect{95, 0, 100, 5}));
  EXPECT_FALSE(drawer.getItem(4).whole);
}

// A sprite's item follows it at each change, moved whole or cut anew at the
// screen's edges, without any frame.
TEST(SpriteDrawerTest, ItemsFollowTheirSprites) {
  SpriteWorld world(100, 100, 10);
  auto const sprite = world.fill(1, Rect{0, 0, 5, 5}, 1, white);
  sprite->show();
  const DrawItem& item = world.drawer().getItem(0);
  sprite->setPosition(50, 60);
  EXPECT_EQ(item.rect, (Rect{50, 60, 55, 65}));
  sprite->setPosition(97, 60);
  EXPECT_EQ(item.rect, (Rect{97, 60, 100, 65}));
  EXPECT_FALSE(item.whole);
  sprite->setPosition(20, 30);
  EXPECT_EQ(item.rect, (Rect{20, 30, 25, 35}));
  EXPECT_TRUE(item.whole);
  sprite->hide();
  sprite->setPosition(25, 35);
  EXPECT_EQ(item.kind, DrawItem::Kind::Nothing);
  sprite->show();
  EXPECT_EQ(item.rect, (Rect{25, 35, 30, 40}));
  world.scene.remove(*sprite);
  EXPECT_EQ(item.kind, DrawItem::Kind::Nothing);
}

TEST(SpriteDrawerTest, AFrameWithNothingDirtyHasNoRuns) {
  SpriteWorld world(100, 100, 10);
  auto const sprite = world.fill(1, Rect{0, 0, 5, 5}, 0, white);
  world.drawer().beginFrame();
  EXPECT_TRUE(world.drawer().getRuns(0).empty());
  world.drawer().endFrame();
  sprite->show();
  world.drawer().beginFrame();
  EXPECT_EQ(world.drawer().getRuns(0).size(), 1u);
  world.drawer().endFrame();
  EXPECT_FALSE(world.drawer().isDirty());
}

// A band image of one band's height over a band buffer whose first pixel is
// shifted by a number of pixels, so that the kernels' head, body and tail
// split falls differently.
std::shared_ptr<Image> makeBandImage(const SpriteDrawer& drawer, std::int32_t shiftPixels) {
  std::size_t const pitch = std::size_t(drawer.getWidth()) * 4;
  auto buffer = MemoryHelper::allocateBuffer(pitch * drawer.getBandRows() + 64);
  std::shared_ptr<std::uint8_t[]> shifted(buffer, buffer.get() + 4 * shiftPixels);
  return std::make_shared<Image>(drawer.getWidth(), static_cast<std::int32_t>(drawer.getBandRows()),
                                 static_cast<std::int32_t>(pitch), std::move(shifted));
}

// One frame as the render loop and its workers draw it, on one thread: when
// the drawer is dirty, every dirty band drawn into a band image that still
// holds garbage, and each of its runs copied to the window as presentBand
// places it.
void drawFrameByBands(SpriteDrawer& drawer, IImage& bandImage, testing::Frame& window, std::mt19937& random) {
  if (!drawer.isDirty()) return;
  drawer.beginFrame();
  for (std::int32_t b = 0; b < drawer.getBandCount(); ++b) {
    if (drawer.getRuns(b).empty()) continue;
    std::uint8_t* pixels = bandImage.lockPixels();
    for (std::int32_t i = 0; i < bandImage.getPitch() * bandImage.getHeight(); ++i) {
      pixels[i] = static_cast<std::uint8_t>(random());
    }
    drawer.drawBand(b, bandImage);
    std::int32_t const bandTop = b * static_cast<std::int32_t>(drawer.getBandRows());
    for (const Rect& r : drawer.getRuns(b)) {
      for (std::int32_t y = r.top; y < r.bottom; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(pixels + (y - bandTop) * bandImage.getPitch());
        for (std::int32_t x = r.left; x < r.right; ++x) {
          window.pixels[std::size_t(y) * std::size_t(window.width) + std::size_t(x)] = row[x] & 0xFFFFFF;
        }
      }
    }
    bandImage.unlockPixels();
  }
  drawer.endFrame();
}

struct BandCase {
  std::int32_t width, height;
};

using Pictures = testing::RandomScene::Pictures;

class BandDrawingTest : public ::testing::TestWithParam<std::tuple<BandCase, std::int32_t, Pictures>> {};

// The first frame draws everything; the later ones only what changed. Every
// frame equals the full-frame composition, and no picture is left locked.
TEST_P(BandDrawingTest, FramesDrawnBandByBandEqualTheFullFrameComposition) {
  auto const [size, shift, pictures] = GetParam();
  std::uint32_t const seed = static_cast<std::uint32_t>(size.width * 7919 + size.height * 31 + shift);
  SCOPED_TRACE(::testing::Message() << "seed " << seed);
  SpriteWorld world(size.width, size.height, 8192u / static_cast<std::uint32_t>(size.width));
  testing::RandomScene scene(seed, size.width, size.height, pictures);
  world.build(scene, 40);
  auto bandImage = makeBandImage(world.drawer(), shift);
  testing::Frame window(size.width, size.height, 0xFFFFFF);

  for (int frame = 0; frame < 12; ++frame) {
    drawFrameByBands(world.drawer(), *bandImage, window, scene.generator());
    testing::Frame expected(size.width, size.height, 0);
    testing::composeReference(expected, scene.visibleRecords());
    ASSERT_EQ(testing::firstDifference(expected, window.pixels), "") << "frame " << frame;
    ASSERT_EQ(scene.heldLocks(), 0);
    for (int i = 0; i < 3; ++i) scene.change();
  }
}

std::string bandCaseName(const ::testing::TestParamInfo<std::tuple<BandCase, std::int32_t, Pictures>>& info) {
  BandCase const size = std::get<0>(info.param);
  return std::to_string(size.width) + "x" + std::to_string(size.height) + "_shift" +
         std::to_string(std::get<1>(info.param)) + (std::get<2>(info.param) == Pictures::Foreign ? "_foreign" : "");
}

INSTANTIATE_TEST_SUITE_P(WidthsAndAlignments, BandDrawingTest,
                         ::testing::Combine(::testing::Values(BandCase{1, 40}, BandCase{7, 13}, BandCase{16, 57},
                                                              BandCase{61, 45}, BandCase{203, 157}, BandCase{803, 33}),
                                            ::testing::Values(0, 1, 2, 3), ::testing::Values(Pictures::Images)),
                         bandCaseName);

// Pictures of another class than Image are locked for every read.
INSTANTIATE_TEST_SUITE_P(ForeignPictures, BandDrawingTest,
                         ::testing::Combine(::testing::Values(BandCase{61, 45}, BandCase{803, 33}),
                                            ::testing::Values(0, 3), ::testing::Values(Pictures::Foreign)),
                         bandCaseName);

TEST(SpriteDrawerTest, DrawsOnlyInsideTheDirtyRectangleAndNothingAfterEndFrame) {
  SpriteWorld world(40, 30, 10);
  auto const sprite = world.fill(1, Rect{0, 0, 40, 30}, 0, Colour{Rgb, {10, 20, 30, 0}});
  sprite->show();
  world.drawer().endFrame();
  world.drawer().invalidate({5, 12, 9, 14});  // band 1 only

  auto bandImage = std::make_shared<Image>(40, 10, Bgrx32);
  auto* pixels = reinterpret_cast<std::uint32_t*>(bandImage->lockPixels());
  std::fill(pixels, pixels + 400, 0xDEADBEEFu);

  world.drawer().beginFrame();
  world.drawer().drawBand(0, *bandImage);  // clean band: nothing
  world.drawer().drawBand(1, *bandImage);
  for (std::int32_t y = 0; y < 10; ++y) {
    for (std::int32_t x = 0; x < 40; ++x) {
      bool const inside = x >= 5 && x < 9 && y >= 2 && y < 4;
      EXPECT_EQ(pixels[y * 40 + x] & 0xFFFFFF, inside ? 0x0A141Eu : 0xADBEEFu) << x << ", " << y;
    }
  }
  world.drawer().endFrame();

  std::fill(pixels, pixels + 400, 0xDEADBEEFu);
  world.drawer().drawBand(1, *bandImage);
  EXPECT_EQ(std::count(pixels, pixels + 400, 0xDEADBEEFu), 400);
}

}  // namespace
}  // namespace zelvor
