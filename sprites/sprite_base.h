// SpriteBase: the state every sprite keeps and the operations that only store
// or return it, written once for FillRectSprite and ImageSprite. A derived
// class adds its geometry (bounds) and its self-description (getDrawRecord).
// Threads as for every sprite: one at a time, under the Screen's frame lock.
#pragma once

#include "../pixels/rect.h"
#include "../runtime/api.h"
#include "sprite.h"

#include <cstdint>
#include <memory>

namespace zelvor {

class SpriteDrawer;
class SpriteManager;

class ZELVOR_API SpriteBase : public ISprite {
 public:
  std::int32_t getId() const override { return id; }
  void setPositionImpl(std::int32_t newX, std::int32_t newY) override {
    x = newX;
    y = newY;
    noteChanged();
  }
  std::int32_t getX() const override { return x; }
  std::int32_t getY() const override { return y; }
  void setPriorityImpl(std::int32_t value) override { priority = value; }
  std::int32_t getPriority() const override { return priority; }
  void showImpl() override {
    visible = true;
    noteChanged();
  }
  void hideImpl() override {
    visible = false;
    noteChanged();
  }
  bool isVisible() const override { return visible; }
  void setBlendModeImpl(BlendMode mode) override {
    blendMode = mode;
    noteChanged();
  }
  BlendMode getBlendMode() const override { return blendMode; }
  void setOpacityImpl(std::uint8_t value) override {
    opacity = value;
    noteChanged();
  }
  std::uint8_t getOpacity() const override { return opacity; }
  // Reports bounds() to the drawer, if it still exists.
  void invalidate() override;

  // Whether a Screen holds the sprite: from its creation until it is removed
  // or the Screen goes.
  bool isRegistered() const { return position != notPlaced && !manager.expired(); }
  // Marks the manager's order stale, if the manager still exists.
  void markOrderChanged() override;

 protected:
  // Hidden, Normal, opaque.
  SpriteBase(std::weak_ptr<SpriteManager> manager, std::weak_ptr<SpriteDrawer> drawer, std::int32_t id, std::int32_t x,
             std::int32_t y, std::int32_t priority);

  // The screen area the sprite covers, unclipped.
  virtual Rect bounds() const = 0;
  // The parts of a DrawRecord every sprite fills alike: kind, mode, opacity
  // and bounds; the rest is the derived class's.
  DrawRecord baseRecord(DrawKind kind) const;

  // Stores a change of what the sprite shows (store does it) and reports the
  // areas whose pixels may change, as setPosition does: the bounds before
  // and, if they moved, after; nothing for a hidden or transparent sprite.
  template <class Store>
  void changeLook(Store&& store);

  // What getDrawRecord or isVisible returns has changed: the drawer, if it
  // still exists, makes this sprite's draw item again now, while the sprite
  // is in the processor's cache, so that a frame need not read the sprites
  // at all. Every operation that stores calls it; a priority is the
  // manager's business (it sorts).
  void noteChanged();

 private:
  friend class SpriteManager;

  // Taken out of its manager: the sprite keeps what it stores but reports
  // to nobody from now on.
  void detach();

  // Declared so that destruction releases the drawer, then the manager; a
  // derived class's members (a picture) go before either.
  std::weak_ptr<SpriteManager> manager;
  std::weak_ptr<SpriteDrawer> drawer;
  std::int32_t id;
  std::int32_t x;
  std::int32_t y;
  std::int32_t priority;
  bool visible = false;
  BlendMode blendMode = Normal;
  std::uint8_t opacity = 255;
  // Kept by the manager that holds the sprite: its position there, or
  // notPlaced before it is added.
  static constexpr std::uint32_t notPlaced = ~std::uint32_t{0};
  std::uint32_t position = notPlaced;
};

template <class Store>
void SpriteBase::changeLook(Store&& store) {
  bool const shown = visible && opacity != 0;
  Rect const before = bounds();
  if (shown) invalidate();
  store();
  noteChanged();
  if (shown && bounds() != before) invalidate();
}

}  // namespace zelvor
