// Which items a frame draws into each band: in drawing order, every item
// that overlaps one of the band's runs and none that misses all of its dirty
// cells; sprites spanning many bands, beside or beyond the screen, without
// area or stored inverted; a last band shorter than the others; ties of
// priority; consecutive frames of a changing random scene; and nothing
// outside a frame.
#include "render/sprite_drawer.h"

#include "tests/render/random_scene.h"
#include "tests/render/render_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace zelvor {
namespace {

using testing::SpriteWorld;

constexpr Colour grey{Grey, {128, 0, 0, 0}};

// The slots of the items a band is offered, in the order it draws them.
std::vector<std::uint32_t> offered(const SpriteDrawer& drawer, std::int32_t band) {
  std::vector<std::uint32_t> slots;
  drawer.forEachItemInBand(
      band, [&](const DrawItem& item) { slots.push_back(static_cast<std::uint32_t>(&item - &drawer.getItem(0))); });
  return slots;
}

struct BandCase {
  std::string name;
  Rect rect;
  std::int32_t firstBand, endBand;  // the bands it is offered to, on a wholly dirty screen
};

TEST(BandItemsTest, EachBandIsOfferedTheItemsThatReachItInDrawingOrder) {
  // 605 rows: 61 bands of 10 rows, the last one of 5.
  BandCase const cases[] = {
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
  for (const BandCase& c : cases) {
    // Priorities falling with the table's order, so that the drawing order
    // is the table's order reversed; the slots follow the table.
    sprites.push_back(world.fill(id, c.rect, 100 - id, grey));
    sprites.back()->show();
    ++id;
  }
  world.drawer().invalidate({0, 0, 800, 605});
  world.drawer().beginFrame();
  for (std::int32_t band = 0; band < world.drawer().getBandCount(); ++band) {
    std::vector<std::uint32_t> expected;
    for (std::size_t k = std::size(cases); k-- > 0;) {
      if (band >= cases[k].firstBand && band < cases[k].endBand) expected.push_back(static_cast<std::uint32_t>(k));
    }
    EXPECT_EQ(offered(world.drawer(), band), expected) << "band " << band;
  }
  world.drawer().endFrame();
  EXPECT_EQ(offered(world.drawer(), 0), std::vector<std::uint32_t>{});
}

TEST(BandItemsTest, ABandIsOfferedOnlyWhatReachesItsDirtyCells) {
  constexpr std::int32_t cell = DirtyBands::cellWidth;
  SpriteWorld world(800, 600, 10);
  auto const add = [&](std::int32_t id, const Rect& rect) {
    auto sprite = world.fill(id, rect, id, grey);
    sprite->show();
    return sprite;
  };
  auto const background = add(0, {0, 0, 800, 600});
  auto const leftOfIt = add(1, {cell, 0, 3 * cell, 600});            // ends where the dirty cells start
  auto const inside = add(2, {3 * cell + 2, 12, 3 * cell + 9, 14});  // within band 1 only
  auto const across = add(3, {2 * cell, 5, 6 * cell, 25});           // bands 0 to 2
  auto const rightOfIt = add(4, {5 * cell, 0, 7 * cell, 600});       // starts where they end
  world.drawer().endFrame();
  world.drawer().invalidate({3 * cell, 10, 5 * cell, 20});  // band 1 only

  world.drawer().beginFrame();
  EXPECT_EQ(offered(world.drawer(), 0), std::vector<std::uint32_t>{});
  EXPECT_EQ(offered(world.drawer(), 1), (std::vector<std::uint32_t>{0, 2, 3}));
  EXPECT_EQ(offered(world.drawer(), 2), std::vector<std::uint32_t>{});
  EXPECT_EQ(offered(world.drawer(), -1), std::vector<std::uint32_t>{});
  EXPECT_EQ(offered(world.drawer(), 60), std::vector<std::uint32_t>{});
  world.drawer().endFrame();
}

// Ties of priority are drawn in the order the sprites were made, whatever
// the slots they took and whatever priorities they passed through.
TEST(BandItemsTest, EqualPrioritiesAreDrawnInTheOrderTheSpritesWereMade) {
  SpriteWorld world(64, 10, 10);
  auto const a = world.fill(1, {0, 0, 10, 10}, 5, grey);
  auto const gone = world.fill(2, {0, 0, 10, 10}, 5, grey);
  auto const b = world.fill(3, {0, 0, 10, 10}, 5, grey);
  world.scene.remove(*gone);
  auto const c = world.fill(4, {0, 0, 10, 10}, 5, grey);  // takes gone's slot, before b's
  for (const auto& s : {a, b, c}) s->show();
  a->setPriority(6);
  c->setPriority(-1);
  a->setPriority(5);
  c->setPriority(5);
  world.drawer().invalidate({0, 0, 64, 10});
  world.drawer().beginFrame();
  EXPECT_EQ(offered(world.drawer(), 0), (std::vector<std::uint32_t>{0, 2, 1}));  // a, b, c by slot
  world.drawer().endFrame();
}

// Frame after frame of a changing random scene, with areas of every shape
// reported: every band is offered, in drawing order, what overlaps its runs
// and nothing that misses its dirty cells; between frames, even once
// something new is reported, no band is offered anything, and drawing a
// band changes nothing.
TEST(BandItemsTest, ConsecutiveFramesOfARandomSceneOfferWhatTheRunsNeed) {
  for (auto [width, height] : {std::pair{203, 157}, {800, 600}, {37, 9}}) {
    std::uint32_t const seed = static_cast<std::uint32_t>(width * 131 + height);
    SCOPED_TRACE(::testing::Message() << width << " x " << height << ", seed " << seed);
    SpriteWorld world(width, height, 10);
    SpriteDrawer& drawer = world.drawer();
    testing::RandomScene scene(seed, width, height);
    world.build(scene, 60);
    auto& random = scene.generator();
    auto const coordinate = [&](std::int32_t size) {
      return static_cast<std::int32_t>(random() % static_cast<std::uint32_t>(size + 20)) - 10;
    };
    Image bandImage(width, static_cast<std::int32_t>(drawer.getBandRows()), Bgrx32);

    for (int frame = 0; frame < 15; ++frame) {
      SCOPED_TRACE(::testing::Message() << "frame " << frame);
      // The drawing order of every registered sprite's slot.
      std::map<std::uint32_t, std::tuple<std::int32_t, std::uint64_t>> keys;
      world.manager().forEach([&](std::uint32_t slot, const std::shared_ptr<ISprite>& sprite) {
        keys[slot] = {sprite->getPriority(), world.manager().getSequence(slot)};
      });
      // The first frame draws whatever the build reported, later ones what
      // changed, and a few more areas of any size, some off the screen.
      for (int k = 0; k < 3; ++k) {
        std::int32_t const left = coordinate(width), top = coordinate(height);
        drawer.invalidate({left, top, left + coordinate(width / 2), top + coordinate(height / 2)});
      }
      drawer.beginFrame();
      for (std::int32_t band = 0; band < drawer.getBandCount(); ++band) {
        SCOPED_TRACE(::testing::Message() << "band " << band);
        std::vector<std::uint32_t> const given = offered(drawer, band);
        ASSERT_TRUE(std::is_sorted(given.begin(), given.end(),
                                   [&](std::uint32_t x, std::uint32_t y) { return keys.at(x) < keys.at(y); }));
        std::int32_t const bandTop = band * static_cast<std::int32_t>(drawer.getBandRows());
        Rect const bandArea{0, bandTop, width,
                            std::min(height, bandTop + static_cast<std::int32_t>(drawer.getBandRows()))};
        for (const auto& [slot, key] : keys) {
          const DrawItem& item = drawer.getItem(slot);
          if (item.kind == DrawItem::Kind::Nothing) {
            ASSERT_EQ(std::count(given.begin(), given.end(), slot), 0) << "slot " << slot;
            continue;
          }
          bool const drawn = std::count(given.begin(), given.end(), slot) == 1;
          // A moved item may stay filed a band and a cell beyond it.
          std::int32_t const cell = DirtyBands::cellWidth;
          auto const rows = static_cast<std::int32_t>(drawer.getBandRows());
          Rect const filed{item.rect.left - cell, item.rect.top - rows, item.rect.right + cell,
                           item.rect.bottom + rows};
          bool overlapsARun = false;
          bool nearADirtyCell = false;
          for (const Rect& run : drawer.getRuns(band)) {
            overlapsARun = overlapsARun || hasArea(overlap(item.rect, run));
            nearADirtyCell = nearADirtyCell || (filed.left / cell <= (run.right - 1) / cell &&
                                                run.left / cell <= (filed.right - 1) / cell);
          }
          if (overlapsARun) {
            ASSERT_TRUE(drawn) << "slot " << slot;
          }
          if (drawn) {
            ASSERT_TRUE(nearADirtyCell && hasArea(overlap(filed, bandArea))) << "slot " << slot;
          }
        }
      }
      drawer.endFrame();

      drawer.invalidate({0, 0, width, height});
      std::uint8_t* pixels = bandImage.lockPixels();
      std::fill(pixels, pixels + bandImage.getPitch() * bandImage.getHeight(), 0x5A);
      for (std::int32_t band = 0; band < drawer.getBandCount(); ++band) {
        ASSERT_EQ(offered(drawer, band), std::vector<std::uint32_t>{}) << "band " << band;
        drawer.drawBand(band, bandImage);
      }
      EXPECT_EQ(std::count(pixels, pixels + bandImage.getPitch() * bandImage.getHeight(), 0x5A),
                bandImage.getPitch() * bandImage.getHeight());
      bandImage.unlockPixels();
      drawer.endFrame();
      for (int i = 0; i < 4; ++i) scene.change();
    }
  }
}

}  // namespace
}  // namespace zelvor
