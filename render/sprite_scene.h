// SpriteScene: the sprites of one Screen as the render side keeps them: the
// link every sprite call goes through (its lock is the Screen's frame lock),
// the SpriteManager that owns the sprites, and the SpriteDrawer that hears
// of their changes and draws them.
//
// Threads: made and destroyed by the Screen's owner; every other call
// under the frame lock (lock()).
#pragma once

#include "render/sprite_drawer.h"
#include "render/sprite_manager.h"
#include "sprites/sprite_link.h"

#include <cstdint>
#include <memory>

namespace zelvor {

class SpriteScene {
 public:
  SpriteScene(std::int32_t width, std::int32_t height, std::uint32_t bandRowsLimit);
  // Unregisters every sprite, under the lock: calls on them from then on
  // store and report nothing, on whatever thread they come.
  ~SpriteScene();
  SpriteScene(const SpriteScene&) = delete;
  SpriteScene& operator=(const SpriteScene&) = delete;

  FrameLock& lock() const { return link->lock; }
  const std::shared_ptr<SceneLink>& getLink() const { return link; }

  // Registers a sprite made with getLink() and never registered: from now on
  // its changes are drawn. On failure (out of memory) it is not registered.
  void add(const std::shared_ptr<ISprite>& sprite);
  // Takes one of this scene's sprites out: its area is redrawn without it.
  // False, doing nothing, when it is not registered here.
  bool remove(const ISprite& sprite) noexcept;
  // Whether the sprite was made for this scene (registered here or not).
  bool owns(const ISprite& sprite) const;

  SpriteManager& getManager() { return manager; }
  const SpriteManager& getManager() const { return manager; }
  SpriteDrawer& getDrawer() { return drawer; }
  const SpriteDrawer& getDrawer() const { return drawer; }

 private:
  std::shared_ptr<SceneLink> const link;
  SpriteDrawer drawer;
  // Declared last so that it goes first, letting its sprites go while the
  // drawer that held their items is still there.
  SpriteManager manager;
};

}  // namespace zelvor
