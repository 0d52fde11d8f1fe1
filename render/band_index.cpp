// The per-band lists of items in drawing order; see band_index.h.
#include "render/band_index.h"

#include <cassert>

namespace zelvor {

namespace {

// A band is merged anew once its dead entries and its tail are more than an
// eighth of its live ones (and a few more, so that small bands do not merge
// at every change): a merge costs the band's length, spread over at least
// that many changes.
constexpr std::size_t settleSlack = 32;

}  // namespace

void BandIndex::insert(std::uint32_t band, const IndexEntry& entry) {
  Band& b = bands[band];
  b.tail.push_back(entry);
  settle(b);
}

void BandIndex::erase(std::uint32_t band, std::int32_t priority, std::uint64_t sequence) {
  Band& b = bands[band];
  IndexEntry const key{sequence, priority, 0, 0, 0};
  auto const found = std::lower_bound(b.sorted.begin(), b.sorted.end(), key,
                                      [](const IndexEntry& x, const IndexEntry& y) { return drawnBefore(x, y); });
  // A dead entry of the same key may still lie in the sorted list while the
  // live one waits in the tail (the sprite left the band and came back).
  if (found != b.sorted.end() && found->sequence == sequence && found->priority == priority &&
      found->slot != IndexEntry::deadSlot) {
    found->slot = IndexEntry::deadSlot;
    ++b.dead;
    settle(b);
    return;
  }
  auto const inTail = std::find_if(b.tail.begin(), b.tail.end(), [&](const IndexEntry& e) {
    return e.sequence == sequence && e.priority == priority;
  });
  assert(inTail != b.tail.end());
  if (inTail == b.tail.end()) return;
  *inTail = b.tail.back();
  b.tail.pop_back();
}

void BandIndex::clear() {
  for (Band& b : bands) {
    b.sorted.clear();
    b.tail.clear();
    b.dead = 0;
  }
}

std::size_t BandIndex::size(std::uint32_t band) const {
  const Band& b = bands[band];
  return b.sorted.size() - b.dead + b.tail.size();
}

void BandIndex::settle(Band& b) {
  std::size_t const pending = b.dead + b.tail.size();
  if (pending * 8 <= b.sorted.size() - b.dead + b.tail.size() + settleSlack * 8) return;
  auto const order = [](const IndexEntry& x, const IndexEntry& y) { return drawnBefore(x, y); };
  std::sort(b.tail.begin(), b.tail.end(), order);
  std::erase_if(b.sorted, [](const IndexEntry& e) { return e.slot == IndexEntry::deadSlot; });
  std::size_t const middle = b.sorted.size();
  b.sorted.insert(b.sorted.end(), b.tail.begin(), b.tail.end());
  std::inplace_merge(b.sorted.begin(), b.sorted.begin() + static_cast<std::ptrdiff_t>(middle), b.sorted.end(), order);
  b.tail.clear();
  b.dead = 0;
}

}  // namespace zelvor
