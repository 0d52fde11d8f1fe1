// The SpriteDrawer's per-band item lists: a band is offered, in drawing
// order, every item that overlaps one of its runs and none that misses all
// of its dirty cells; sprites spanning many bands, beside or beyond the
// screen, without area or stored inverted; a last band shorter than the
// others; consecutive frames of a changing random scene; and nothing offered
// outside a frame.
#include "render/sprite_drawer.h"

#include "sprites/fill_rect_sprite.h"
#include "sprites/image_sprite.h"
#include "tests/render/random_scene.h"
#include "tests/render/render_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace zelvor {
namespace {

using testing::SpriteWorld;

constexpr Colour grey{Grey, {128, 0, 0, 0}};

// The positions in getItems() of the items a band is offered.
std::vector<std::size_t> offered(const SpriteDrawer& drawer, std::int32_t band) {
  std::vector<std::size_t> positions;
  const DrawItem* const first = drawer.getItems().data();
  drawer.forEachItemInBand(band,
                           [&](const DrawItem& item) { positions.push_back(static_cast<std::size_t>(&item - first)); });
  return positions;
}

// What a band must be offered, worked out from the items and runs alone:
// those that draw and overlap a run.
std::vector<std::size_t> overlappingARun(const SpriteDrawer& drawer, std::int32_t band) {
  std::vector<std::size_t> positions;
  const auto& items = drawer.getItems();
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (items[i].kind == DrawItem::Kind::Nothing) continue;
    for (const Rect& run : drawer.getRuns(band)) {
      if (hasArea(overlap(items[i].rect, run))) {
        positions.push_back(i);
        break;
      }
    }
  }
  return positions;
}

// Whether the columns of an item reach a cell that holds part of a run.
bool reachesADirtyCell(const SpriteDrawer& drawer, std::int32_t band, const DrawItem& item) {
  constexpr std::int32_t cell = DirtyBands::cellWidth;
  for (const Rect& run : drawer.getRuns(band)) {
    if (item.rect.left / cell <= (run.right - 1) / cell && run.left / cell <= (item.rect.right - 1) / cell) return true;
  }
  return false;
}

struct BinCase {
  std::string name;
  Rect rect;
  std::int32_t firstBand, endBand;  // the bands it is offered to, on a wholly dirty screen
};

TEST(SpriteDrawerBinsTest, EachBandIsOfferedTheItemsThatReachItInDrawingOrder) {
  // 605 rows: 61 bands of 10 rows, the last one of 5.
  BinCase const cases[] = {
      {"whole screen", {0, 0, 800, 605}, 0, 61},
      {"many bands", {100, 5, 120, 95}, 0, 10},
      {"one band, edge to edge", {0, 20, 5, 30}, 2, 3},
      {"one row", {7, 29, 8, 30}, 2, 3},
      {"across the bottom edge", {-10, 600, 5, 640}, 60, 61},
      {"across the top edge", {300, -40, 310, 1}, 0, 1},
      {"far beyond every edge", {-1000000, -1000000, 1000000, 1000000}, 0, 61},
      {"beside the left edge", {-50, 10, 0, 30}, 0, 0},
      {"beside the right edge", {800, 10, 850, 30}, 0, 0},
      {"above the screen", {10, -30, 20, 0}, 0, 0},
      {"below the screen", {10, 605, 20, 700}, 0, 0},
      {"no width", {10, 10, 10, 20}, 0, 0},
      {"no height", {10, 10, 20, 10}, 0, 0},
      {"stored inverted", {30, 5, 10, 15}, 0, 0},
  };
  SpriteWorld world(800, 605, 10);
  std::vector<std::shared_ptr<FillRectSprite>> sprites;
  std::int32_t id = 0;
  for (const BinCase& c : cases) {
    // Priorities falling with the table's order, so that the drawing order
    // is the table's order reversed.
    sprites.push_back(std::make_shared<FillRectSprite>(world.manager, world.drawer, id, c.rect, 100 - id, grey));
    world.manager->add(sprites.back());
    sprites.back()->showImpl();
    ++id;
  }
  world.drawer->invalidate({0, 0, 800, 605});
  world.drawer->beginFrame();
  ASSERT_EQ(world.drawer->getItems().size(), std::size(cases));

  for (std::int32_t band = 0; band < world.drawer->getBandCount(); ++band) {
    std::vector<std::size_t> expected;
    for (std::size_t k = std::size(cases); k-- > 0;) {
      if (band >= cases[k].firstBand && band < cases[k].endBand) {
        expected.push_back(std::size(cases) - 1 - k);  // its position in the drawing order
      }
    }
    EXPECT_EQ(offered(*world.drawer, band), expected) << "band " << band;
  }
  world.drawer->endFrame();
}

TEST(SpriteDrawerBinsTest, ABandIsOfferedOnlyWhatReachesItsDirtyCells) {
  constexpr std::int32_t cell = DirtyBands::cellWidth;
  SpriteWorld world(800, 600, 10);
  auto const add = [&](std::int32_t id, const Rect& rect) {
    auto sprite = std::make_shared<FillRectSprite>(world.manager, world.drawer, id, rect, id, grey);
    world.manager->add(sprite);
    sprite->showImpl();
    return sprite;
  };
  auto const background = add(0, {0, 0, 800, 600});
  auto const leftOfIt = add(1, {cell, 0, 3 * cell, 600});            // ends where the dirty cells start
  auto const inside = add(2, {3 * cell + 2, 12, 3 * cell + 9, 14});  // within band 1 only
  auto const across = add(3, {2 * cell, 5, 6 * cell, 25});           // bands 0 to 2
  auto const rightOfIt = add(4, {5 * cell, 0, 7 * cell, 600});       // starts where they end
  world.drawer->invalidate({3 * cell, 10, 5 * cell, 20});            // band 1 only

  world.drawer->beginFrame();
  EXPECT_EQ(offered(*world.drawer, 0), std::vector<std::size_t>{});
  EXPECT_EQ(offered(*world.drawer, 1), (std::vector<std::size_t>{0, 2, 3}));
  EXPECT_EQ(offered(*world.drawer, 2), std::vector<std::size_t>{});
  EXPECT_EQ(offered(*world.drawer, -1), std::vector<std::size_t>{});
  EXPECT_EQ(offered(*world.drawer, 60), std::vector<std::size_t>{});
  world.drawer->endFrame();
}

// Frame after frame of a changing random scene, with areas of every shape
// reported: every band is offered, in drawing order, what overlaps its runs
// and nothing that misses its dirty cells; between frames, even once
// something new is reported, no band is offered anything, and drawing a
// band changes nothing.
TEST(SpriteDrawerBinsTest, ConsecutiveFramesOfARandomSceneOfferWhatTheRunsNeed) {
  for (auto [width, height] : {std::pair{203, 157}, {800, 600}, {37, 9}}) {
    std::uint32_t const seed = static_cast<std::uint32_t>(width * 131 + height);
    SCOPED_TRACE(::testing::Message() << width << " x " << height << ", seed " << seed);
    SpriteWorld world(width, height, 10);
    testing::RandomScene scene(seed, width, height);
    world.build(scene, 60);
    auto& random = scene.generator();
    auto const coordinate = [&](std::int32_t size) {
      return static_cast<std::int32_t>(random() % static_cast<std::uint32_t>(size + 20)) - 10;
    };
    Image bandImage(width, static_cast<std::int32_t>(world.drawer->getBandRows()), Bgrx32);

    for (int frame = 0; frame < 15; ++frame) {
      SCOPED_TRACE(::testing::Message() << "frame " << frame);
      // The first frame draws whatever the build reported, later ones what
      // changed, and a few more areas of any size, some off the screen.
      for (int k = 0; k < 3; ++k) {
        std::int32_t const left = coordinate(width), top = coordinate(height);
        world.drawer->invalidate({left, top, left + coordinate(width / 2), top + coordinate(height / 2)});
      }
      world.drawer->beginFrame();
      for (std::int32_t band = 0; band < world.drawer->getBandCount(); ++band) {
        SCOPED_TRACE(::testing::Message() << "band " << band);
        std::vector<std::size_t> const given = offered(*world.drawer, band);
        ASSERT_TRUE(std::is_sorted(given.begin(), given.end()));
        std::vector<std::size_t> const needed = overlappingARun(*world.drawer, band);
        ASSERT_TRUE(std::includes(given.begin(), given.end(), needed.begin(), needed.end()));
        for (std::size_t const position : given) {
          const DrawItem& item = world.drawer->getItems()[position];
          ASSERT_NE(item.kind, DrawItem::Kind::Nothing);
          ASSERT_TRUE(reachesADirtyCell(*world.drawer, band, item)) << "item " << position;
        }
      }
      world.drawer->endFrame();

      for (int i = 0; i < 4; ++i) scene.change();
      world.drawer->invalidate({0, 0, width, height});
      std::uint8_t* pixels = bandImage.lockPixels();
      std::fill(pixels, pixels + bandImage.getPitch() * bandImage.getHeight(), 0x5A);
      for (std::int32_t band = 0; band < world.drawer->getBandCount(); ++band) {
        ASSERT_EQ(offered(*world.drawer, band), std::vector<std::size_t>{}) << "band " << band;
        world.drawer->drawBand(band, bandImage);
      }
      EXPECT_EQ(std::count(pixels, pixels + bandImage.getPitch() * bandImage.getHeight(), 0x5A),
                bandImage.getPitch() * bandImage.getHeight());
      bandImage.unlockPixels();
    }
  }
}

}  // namespace
}  // namespace zelvor
