// SpriteManager: slots reused as sprites come and go, sequence numbers that
// never repeat, lookup by id in drawing order, and the sprites it lets go.
#include "render/sprite_manager.h"

#include "sprites/sprite_core.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace zelvor {
namespace {

std::shared_ptr<FillRectSprite> makeSprite(std::int32_t id, std::int32_t priority) {
  return makeFillRectSprite(std::make_shared<SceneLink>(), id, {0, 0, 1, 1}, priority, {Rgb, {1, 2, 3, 0}});
}

TEST(SpriteManagerTest, SlotsAreReusedAndSequencesNeverRepeat) {
  SpriteManager manager;
  auto const a = manager.add(makeSprite(1, 0));
  auto const b = manager.add(makeSprite(2, 0));
  EXPECT_EQ(a.slot, 0u);
  EXPECT_EQ(b.slot, 1u);
  EXPECT_LT(a.sequence, b.sequence);
  manager.remove(a.slot);
  EXPECT_EQ(manager.size(), 1u);
  auto const c = manager.add(makeSprite(3, 0));
  EXPECT_EQ(c.slot, a.slot);
  EXPECT_GT(c.sequence, b.sequence);
  EXPECT_EQ(manager.getSequence(c.slot), c.sequence);
  EXPECT_EQ(manager.getSlotCount(), 2u);
}

// Sprites that come and go, as a particle system makes them: the slots stay
// within the most that were alive at once.
TEST(SpriteManagerTest, SpritesThatComeAndGoKeepTheSlotsBounded) {
  SpriteManager manager;
  std::vector<std::uint32_t> alive;
  for (int i = 0; i < 100; ++i) alive.push_back(manager.add(makeSprite(i, 0)).slot);
  for (int round = 0; round < 5000; ++round) {
    manager.remove(alive.front());
    alive.erase(alive.begin());
    alive.push_back(manager.add(makeSprite(round, 0)).slot);
  }
  EXPECT_EQ(manager.size(), 100u);
  EXPECT_EQ(manager.getSlotCount(), 100u);
}

TEST(SpriteManagerTest, FindReturnsTheSpriteOfThatIdDrawnFirst) {
  SpriteManager manager;
  auto const later = makeSprite(50, 5);
  auto const earlier = makeSprite(50, 2);
  auto const tiedFirst = makeSprite(40, 7);
  auto const tiedSecond = makeSprite(40, 7);
  for (const auto& s : {later, earlier, tiedFirst, tiedSecond}) manager.add(s);
  EXPECT_EQ(manager.find(50), earlier);
  EXPECT_EQ(manager.find(40), tiedFirst);
  EXPECT_EQ(manager.find(41), nullptr);
}

TEST(SpriteManagerTest, RemovingAndDestroyingLetTheSpritesGo) {
  auto manager = std::make_unique<SpriteManager>();
  std::weak_ptr<FillRectSprite> removed;
  std::weak_ptr<FillRectSprite> kept;
  {
    auto a = makeSprite(1, 0);
    auto b = makeSprite(2, 0);
    removed = a;
    kept = b;
    manager->remove(manager->add(a).slot);
    manager->add(b);
  }
  EXPECT_TRUE(removed.expired());
  EXPECT_FALSE(kept.expired());
  EXPECT_EQ(manager->find(1), nullptr);
  manager.reset();
  EXPECT_TRUE(kept.expired());
}

}  // namespace
}  // namespace zelvor
