// SpriteManager: slots, sequence numbers and lookup; see sprite_manager.h.
#include "render/sprite_manager.h"

#include "sprites/sprite_core.h"

#include <algorithm>
#include <tuple>
#include <utility>

namespace zelvor {

SpriteManager::~SpriteManager() = default;

SpriteManager::Registration SpriteManager::add(std::shared_ptr<ISprite> sprite) {
  std::uint32_t slot = 0;
  if (!freeSlots.empty()) {
    slot = freeSlots.back();
    sprites[slot] = std::move(sprite);
    freeSlots.pop_back();
  } else {
    // All three grow first, so that a failure leaves the slots as they
    // were, and so that freeing a slot never needs memory.
    growFor(sprites.size() + 1);
    slot = static_cast<std::uint32_t>(sprites.size());
    sprites.push_back(std::move(sprite));
    sequences.push_back(0);
  }
  sequences[slot] = nextSequence++;
  return {slot, sequences[slot]};
}

void SpriteManager::growFor(std::size_t slots) {
  if (slots <= sprites.capacity() && slots <= sequences.capacity() && slots <= freeSlots.capacity()) return;
  // Doubling, so that making n sprites costs n moves in all.
  std::size_t const room = std::max<std::size_t>(slots, 2 * sprites.capacity());
  sprites.reserve(room);
  sequences.reserve(room);
  freeSlots.reserve(room);
}

void SpriteManager::remove(std::uint32_t slot) noexcept {
  // Last, as this may be the last reference to the sprite.
  std::shared_ptr<ISprite> const released = std::move(sprites[slot]);
  freeSlots.push_back(slot);
}

std::shared_ptr<ISprite> SpriteManager::find(std::int32_t id) const {
  std::shared_ptr<ISprite> first;
  std::tuple<std::int32_t, std::uint64_t> firstKey{};
  forEach([&](std::uint32_t slot, const std::shared_ptr<ISprite>& sprite) {
    const SpriteState& state = SpriteCore::of(*sprite).state;
    if (state.id != id) return;
    std::tuple<std::int32_t, std::uint64_t> const key{state.priority, sequences[slot]};
    if (!first || key < firstKey) {
      first = sprite;
      firstKey = key;
    }
  });
  return first;
}

}  // namespace zelvor
