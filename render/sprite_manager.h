// SpriteManager: owns every sprite of a Screen and keeps them in drawing
// order, ascending priority (higher priorities are drawn later, on top).
//
// The order is re-sorted lazily: add and a sprite's markOrderChanged set
// orderChanged, and the SpriteDrawer's beginFrame sorts before reading the
// entries. The manager also keeps the list of sprites whose state changed
// since the drawer last looked, so that a frame reads again only those.
// No lock of its own: every call happens under the Screen's frame lock, or
// before the render thread starts. Render workers never touch it.
#pragma once

#include "sprites/sprite.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace zelvor {

class SpriteBase;

struct SpriteEntry {
  std::int32_t id;  // the sprite's id when it was added; never updated
  std::shared_ptr<ISprite> sprite;
};

class SpriteManager {
 public:
  SpriteManager() = default;
  virtual ~SpriteManager();
  SpriteManager(const SpriteManager&) = delete;
  SpriteManager& operator=(const SpriteManager&) = delete;

  // Appends the sprite; the order is sorted again before the next frame.
  void add(std::shared_ptr<ISprite> sprite);

  // The first entry with that id in the current order, or empty.
  std::shared_ptr<ISprite> find(std::int32_t id) const;

  // Sorts by priority when the order is stale. Stable: sprites of equal
  // priority keep the order in which they were added.
  void sortIfNeeded();

  bool hasOrderChanged() const { return orderChanged; }
  // A sprite's priority changed: the next sort looks at every entry.
  void setOrderChanged();

  // After sortIfNeeded, in ascending priority.
  const std::vector<SpriteEntry>& getEntries() const { return entries; }

  // A sprite's state changed (SpriteBase tells, once until the next
  // takeChanges): its record is to be read again.
  void noteChanged(SpriteBase& sprite);

  // What changed since the last call, after sortIfNeeded: either every entry
  // (all; the first call, or after the order changed), or the positions in
  // getEntries() of those that did, in no particular order. The positions
  // stay valid until the next change of order.
  struct Changes {
    bool all;
    std::span<const std::uint32_t> positions;
  };
  Changes takeChanges();

 private:
  // Tells every SpriteBase its position, so that noteChanged can name it.
  void renumber();

  bool orderChanged = false;
  // Entries [0, sorted) were in order at the last sort; unless appendedOnly
  // is false, nothing but add has changed the order since.
  std::size_t sorted = 0;
  bool appendedOnly = true;
  bool allChanged = true;
  std::vector<SpriteEntry> entries;
  // Per entry, the same sprite as a SpriteBase, or null for another ISprite,
  // which cannot tell its changes and is read again every frame.
  std::vector<SpriteBase*> bases;
  std::vector<std::uint32_t> changed;
  std::vector<std::uint32_t> untold;  // positions of the entries without a base
  std::vector<std::uint32_t> taken;   // what the last takeChanges returned
};

}  // namespace zelvor
