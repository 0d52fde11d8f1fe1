// SpriteManager: registry, lazy sort and the positions of the sprites;
// see sprite_manager.h.
#include "render/sprite_manager.h"

#include "sprites/sprite_base.h"

#include <algorithm>
#include <utility>

namespace zelvor {

SpriteManager::~SpriteManager() = default;

void SpriteManager::add(std::shared_ptr<ISprite> sprite) {
  std::int32_t const id = sprite->getId();
  auto* const base = dynamic_cast<SpriteBase*>(sprite.get());
  entries.push_back({id, std::move(sprite)});
  bases.push_back(base);
  auto const position = static_cast<std::uint32_t>(entries.size() - 1);
  if (base) {
    base->position = position;
  } else {
    untold.push_back(position);
  }
  added.push_back(position);
  orderChanged = true;
}

std::optional<std::uint32_t> SpriteManager::positionOf(const ISprite& sprite) const {
  if (const auto* const base = dynamic_cast<const SpriteBase*>(&sprite)) {
    if (base->position < bases.size() && bases[base->position] == base) return base->position;
    return std::nullopt;
  }
  auto const found =
      std::find_if(entries.begin(), entries.end(), [&](const SpriteEntry& e) { return e.sprite.get() == &sprite; });
  if (found == entries.end()) return std::nullopt;
  return static_cast<std::uint32_t>(found - entries.begin());
}

std::optional<std::uint32_t> SpriteManager::remove(const ISprite& sprite) {
  std::optional<std::uint32_t> const position = positionOf(sprite);
  if (!position) return std::nullopt;
  if (SpriteBase* const base = bases[*position]) {
    base->detach();
  } else {
    untold.erase(std::find(untold.begin(), untold.end(), *position));
  }
  bases[*position] = nullptr;
  // Last, as this may be the last reference to the sprite.
  entries[*position].sprite.reset();
  ++gaps;
  return position;
}

std::shared_ptr<ISprite> SpriteManager::find(std::int32_t id) const {
  auto const found =
      std::find_if(entries.begin(), entries.end(), [id](const SpriteEntry& e) { return e.sprite && e.id == id; });
  return found == entries.end() ? nullptr : found->sprite;
}

void SpriteManager::closeGaps() {
  std::size_t kept = 0;
  std::size_t keptOfSorted = 0;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (!entries[i].sprite) continue;
    if (i < sorted) ++keptOfSorted;
    entries[kept] = std::move(entries[i]);
    bases[kept] = bases[i];
    ++kept;
  }
  entries.resize(kept);
  bases.resize(kept);
  sorted = keptOfSorted;
  gaps = 0;
  renumber();
  ++layout;
  added.clear();
}

void SpriteManager::sortIfNeeded() {
  // Each gap costs a frame a look, and closing them all costs a look at
  // every entry: closing them once they are a quarter of the entries costs
  // each removal a constant share.
  if (gaps > 0 && (orderChanged || gaps * 4 > entries.size())) closeGaps();
  if (!orderChanged) return;
  orderChanged = false;
  // Sprites added since the last sort with priorities that keep the order
  // (as a scene that adds sprites on top does) need no sort, and every other
  // sprite keeps its position. Anything else, a change of priority above
  // all, sorts the whole list.
  bool const appendedInOrder =
      appendedOnly && std::is_sorted(entries.begin() + static_cast<std::ptrdiff_t>(sorted > 0 ? sorted - 1 : 0),
                                     entries.end(), [](const SpriteEntry& a, const SpriteEntry& b) {
                                       return a.sprite->getPriority() < b.sprite->getPriority();
                                     });
  appendedOnly = true;
  sorted = entries.size();
  if (appendedInOrder) return;

  // Each priority is read once, not at every comparison.
  std::vector<std::pair<std::int32_t, std::uint32_t>> keys(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    keys[i] = {entries[i].sprite->getPriority(), static_cast<std::uint32_t>(i)};
  }
  std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<SpriteEntry> sortedEntries;
  std::vector<SpriteBase*> sortedBases;
  sortedEntries.reserve(entries.size());
  sortedBases.reserve(entries.size());
  for (const auto& key : keys) {
    sortedEntries.push_back(std::move(entries[key.second]));
    sortedBases.push_back(bases[key.second]);
  }
  entries = std::move(sortedEntries);
  bases = std::move(sortedBases);
  renumber();
  ++layout;
  added.clear();
}

void SpriteManager::setOrderChanged() {
  orderChanged = true;
  appendedOnly = false;
}

std::span<const std::uint32_t> SpriteManager::takeUnread() {
  unread.swap(added);
  added.clear();
  unread.insert(unread.end(), untold.begin(), untold.end());
  return unread;
}

void SpriteManager::renumber() {
  untold.clear();
  for (std::size_t i = 0; i < bases.size(); ++i) {
    if (bases[i]) {
      bases[i]->position = static_cast<std::uint32_t>(i);
    } else {
      untold.push_back(static_cast<std::uint32_t>(i));
    }
  }
}

}  // namespace zelvor
