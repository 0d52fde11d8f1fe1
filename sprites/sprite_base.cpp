// SpriteBase: reports through the sprite's weak references; see sprite_base.h.
#include "sprites/sprite_base.h"

#include "render/sprite_drawer.h"
#include "render/sprite_manager.h"

#include <utility>

namespace zelvor {

SpriteBase::SpriteBase(std::weak_ptr<SpriteManager> manager, std::weak_ptr<SpriteDrawer> drawer, std::int32_t id,
                       std::int32_t x, std::int32_t y, std::int32_t priority)
    : manager(std::move(manager)), drawer(std::move(drawer)), id(id), x(x), y(y), priority(priority) {}

void SpriteBase::invalidate() {
  // The strong reference lives only for the call, so the drawer still dies
  // with its Screen.
  if (auto const strong = drawer.lock()) strong->invalidate(bounds());
}

void SpriteBase::detach() {
  manager.reset();
  drawer.reset();
  position = notPlaced;
}

void SpriteBase::noteChanged() {
  if (position == notPlaced) return;
  if (auto const strong = drawer.lock()) strong->refreshItem(position, *this);
}

void SpriteBase::markOrderChanged() {
  if (auto const strong = manager.lock(); strong && !strong->hasOrderChanged()) strong->setOrderChanged();
}

DrawRecord SpriteBase::baseRecord(DrawKind kind) const {
  DrawRecord record{};
  record.kind = kind;
  record.blendMode = blendMode;
  record.opacity = opacity;
  record.rect = bounds();
  return record;
}

}  // namespace zelvor
