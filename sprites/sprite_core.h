// A sprite's private part: its state, its link to the Screen that made it,
// and the handle the render side knows it by while it is registered. Every
// public sprite call goes through here: it takes the link's lock (the
// Screen's frame lock), reads or stores the state and, when the state
// changed and the sprite is registered, tells the listener.
//
// Also the library's own ways to make sprites (only a Screen makes them for
// clients) and to read what one draws.
#pragma once

#include "sprites/fill_rect_sprite.h"
#include "sprites/image_sprite.h"
#include "sprites/sprite.h"
#include "sprites/sprite_link.h"
#include "sprites/sprite_state.h"

#include <cstdint>
#include <memory>

namespace zelvor {

using SpriteCore = ISprite::Core;

struct ISprite::Core {
  static constexpr std::uint32_t unregistered = ~std::uint32_t{0};

  Core(std::shared_ptr<SceneLink> link, SpriteState state) : link(std::move(link)), state(std::move(state)) {}

  static SpriteCore& of(ISprite& sprite);
  static const SpriteCore& of(const ISprite& sprite);

  // store(state) returns whether it changed anything; if so, and the sprite
  // is registered with a Screen that lives, the listener hears of it.
  template <class Store>
  void update(SpriteChange change, Store&& store) {
    FrameLockGuard const lock(link->lock);
    if (!store(state)) return;
    if (slot != unregistered && link->listener) link->listener->spriteChanged(slot, state, change);
  }

  template <class Read>
  auto read(Read&& read) const {
    FrameLockGuard const lock(link->lock);
    return read(state);
  }

  std::shared_ptr<SceneLink> const link;
  // Both guarded by link->lock. The slot is written only by the render
  // side, when it registers and unregisters the sprite.
  std::uint32_t slot = unregistered;
  SpriteState state;
};

// Hidden, Normal, opaque sprites linked to `link` but registered nowhere:
// the Screen registers what it makes; tests use them as they are. A null
// picture throws std::invalid_argument.
std::shared_ptr<FillRectSprite> makeFillRectSprite(std::shared_ptr<SceneLink> link, std::int32_t id, const Rect& rect,
                                                   std::int32_t priority, const Colour& colour);
std::shared_ptr<ImageSprite> makeImageSprite(std::shared_ptr<SceneLink> link, std::int32_t id, std::int32_t x,
                                             std::int32_t y, std::int32_t priority, std::shared_ptr<IImage> image);

// What the sprite draws now, read under its lock.
DrawRecord drawRecordOf(const ISprite& sprite);

}  // namespace zelvor
