// SpriteManager: owns every sprite of a Screen and keeps them in drawing
// order, ascending priority (higher priorities are drawn later, on top).
//
// The order is re-sorted lazily: add and a sprite's markOrderChanged set
// orderChanged, and the SpriteDrawer's beginFrame sorts before reading the
// entries. Every SpriteBase knows its position here, so that it can tell
// the drawer which of its items to make again when it changes; the layout
// count tells the drawer when positions have moved.
// No lock of its own: every call happens under the Screen's frame lock, or
// before the render thread starts. Render workers never touch it.
#pragma once

#include "sprites/sprite.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace zelvor {

class SpriteBase;

struct SpriteEntry {
  std::int32_t id;  // the sprite's id when it was added; never updated
  // Null once the sprite is removed, until a sort closes the gap.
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

  // Takes the sprite out and lets it go: its entry is left empty until a
  // later sortIfNeeded closes the gaps, and a SpriteBase no longer reaches
  // this manager or its drawer. Returns the position it had, or none when it
  // is not one of this manager's.
  std::optional<std::uint32_t> remove(const ISprite& sprite);

  // Whether the sprite is one of this manager's.
  bool holds(const ISprite& sprite) const { return positionOf(sprite).has_value(); }

  // The first entry with that id in the current order, or empty.
  std::shared_ptr<ISprite> find(std::int32_t id) const;

  // Sorts by priority when the order is stale, and closes the gaps removed
  // sprites left once they are a quarter of the entries (or when it sorts
  // anyway). Stable: sprites of equal priority keep the order in which they
  // were added.
  void sortIfNeeded();

  bool hasOrderChanged() const { return orderChanged; }
  // A sprite's priority changed: the next sort looks at every entry.
  void setOrderChanged();

  // After sortIfNeeded, in ascending priority; removed sprites leave empty
  // entries until the next sort.
  const std::vector<SpriteEntry>& getEntries() const { return entries; }

  // Goes up whenever entries change their positions (a sort that moves
  // anything, gaps closed), so that whoever keeps something per position
  // knows to read every entry again.
  std::uint64_t getLayout() const { return layout; }

  // The positions whose records nobody has been told of since the last
  // call: the sprites added since, and every sprite that is not a
  // SpriteBase (which cannot tell its changes).
  std::span<const std::uint32_t> takeUnread();

 private:
  std::optional<std::uint32_t> positionOf(const ISprite& sprite) const;
  void closeGaps();
  // Tells every SpriteBase its position.
  void renumber();

  bool orderChanged = false;
  // Entries [0, sorted) were in order at the last sort; unless appendedOnly
  // is false, nothing but add has changed the order since.
  std::size_t sorted = 0;
  bool appendedOnly = true;
  std::uint64_t layout = 0;
  std::size_t gaps = 0;  // empty entries
  std::vector<SpriteEntry> entries;
  // Per entry, the same sprite as a SpriteBase, or null for another ISprite.
  std::vector<SpriteBase*> bases;
  std::vector<std::uint32_t> added;   // since the last takeUnread
  std::vector<std::uint32_t> untold;  // positions of the entries without a base
  std::vector<std::uint32_t> unread;  // what the last takeUnread returned
};

}  // namespace zelvor
