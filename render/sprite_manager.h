// SpriteManager: owns every sprite registered with a Screen, each under a
// slot (a small number the render side keeps its per-sprite records under,
// reused once the sprite is removed) and a sequence number (unique, growing
// with each sprite made, never reused), which orders sprites of equal
// priority by their making.
//
// No lock of its own: every call happens under the Screen's frame lock.
// Drawing threads never touch it.
#pragma once

#include "sprites/sprite.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace zelvor {

class SpriteManager {
 public:
  SpriteManager() = default;
  virtual ~SpriteManager();
  SpriteManager(const SpriteManager&) = delete;
  SpriteManager& operator=(const SpriteManager&) = delete;

  struct Registration {
    std::uint32_t slot;
    std::uint64_t sequence;
  };

  // Holds the sprite under a free slot; it must not be held already.
  Registration add(std::shared_ptr<ISprite> sprite);
  // Lets go of the sprite in that slot and frees the slot.
  void remove(std::uint32_t slot) noexcept;

  // The sprite of that id drawn first (the lowest priority, then the
  // earliest made), or empty.
  std::shared_ptr<ISprite> find(std::int32_t id) const;

  // Calls visit(slot, sprite) for every sprite held (a shared pointer), in
  // slot order.
  template <class Visitor>
  void forEach(Visitor&& visit) const {
    for (std::uint32_t slot = 0; slot < sprites.size(); ++slot) {
      if (sprites[slot]) visit(slot, sprites[slot]);
    }
  }

  std::size_t size() const { return sprites.size() - freeSlots.size(); }
  // One more than the highest slot in use or free: every slot is below it.
  std::uint32_t getSlotCount() const { return static_cast<std::uint32_t>(sprites.size()); }
  std::uint64_t getSequence(std::uint32_t slot) const { return sequences[slot]; }

  // The next sprite's sequence number; for tests near the end of the range.
  void setNextSequence(std::uint64_t next) { nextSequence = next; }

 private:
  // Room for that many slots in every list, the free ones among them.
  void growFor(std::size_t slots);

  std::vector<std::shared_ptr<ISprite>> sprites;  // null for a free slot
  std::vector<std::uint64_t> sequences;
  std::vector<std::uint32_t> freeSlots;
  std::uint64_t nextSequence = 0;
};

}  // namespace zelvor
