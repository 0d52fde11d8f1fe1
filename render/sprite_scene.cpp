// Registration of a Screen's sprites; see sprite_scene.h.
#include "render/sprite_scene.h"

#include "sprites/sprite_core.h"

namespace zelvor {

SpriteScene::SpriteScene(std::int32_t width, std::int32_t height, std::uint32_t bandRowsLimit)
    : link(std::make_shared<SceneLink>()), drawer(width, height, bandRowsLimit) {
  // The drawer hears of every sprite change through the link, so a sprite's later calls reach
  // drawer.spriteChanged.
  link->listener = &drawer;
}

SpriteScene::~SpriteScene() {
  FrameLockGuard const guard(link->lock);
  // Under the lock, so a sprite call on another thread either finishes before this or finds no
  // listener.
  link->listener = nullptr;
  manager.forEach([](std::uint32_t, const std::shared_ptr<ISprite>& sprite) {
    SpriteCore::of(*sprite).slot = SpriteCore::unregistered;
  });
}

void SpriteScene::add(const std::shared_ptr<ISprite>& sprite) {
  SpriteCore& core = SpriteCore::of(*sprite);
  // The slot is taken before the drawer makes the item, and freed again if that throws, so manager
  // and drawer keep the same slots.
  SpriteManager::Registration const registration = manager.add(sprite);
  try {
    drawer.add(registration.slot, registration.sequence, core.state);
  } catch (...) {
    manager.remove(registration.slot);
    throw;
  }
  // Set only after both succeeded, so a failed add leaves the sprite unregistered.
  core.slot = registration.slot;
}

bool SpriteScene::remove(const ISprite& sprite) noexcept {
  SpriteCore& core = SpriteCore::of(const_cast<ISprite&>(sprite));
  // False for a sprite of another scene's link or one already removed.
  if (core.link != link || core.slot == SpriteCore::unregistered) return false;
  std::uint32_t const slot = core.slot;
  core.slot = SpriteCore::unregistered;
  drawer.remove(slot);
  // Last: the manager's may be the last reference to the sprite.
  manager.remove(slot);
  return true;
}

bool SpriteScene::owns(const ISprite& sprite) const { return SpriteCore::of(sprite).link == link; }

}  // namespace zelvor
