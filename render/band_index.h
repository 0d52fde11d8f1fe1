// Which draw items meet each band, kept from frame to frame in drawing
// order, so that a frame finds the items of its dirty bands without walking
// every item, and a change costs what it touches.
//
// An entry stands for one item in one band: the item's slot, its drawing
// key (priority, then the sprite's sequence number, which is unique and
// grows with each sprite made, so keys never tie) and the dirty cells
// (dirty_bands.h) its columns span, which lets a band skip an item that
// meets none of its dirty cells without reading the item. Each band keeps a
// sorted list and an unsorted tail of recent insertions: an erase marks its
// entry in the sorted list dead (found by binary search), or takes it out of
// the tail, and once the dead and the tail are a good share of the band the
// band is merged anew, so each change costs a constant share of a merge.
// A band is walked in key order by merging its tail, sorted on the side,
// into the sorted list.
//
// Threads: changed under the Screen's frame lock while no frame is drawn;
// walked by the drawing threads while the render thread holds the lock, a
// band by one thread at a time, without writing it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace zelvor {

struct IndexEntry {
  std::uint64_t sequence;
  std::int32_t priority;
  std::uint32_t slot;  // deadSlot once erased
  std::uint16_t firstCell;
  std::uint16_t lastCell;

  static constexpr std::uint32_t deadSlot = ~std::uint32_t{0};

  // Drawing order: ascending priority, and among equal priorities the order
  // the sprites were made in.
  friend bool drawnBefore(const IndexEntry& a, const IndexEntry& b) {
    return a.priority != b.priority ? a.priority < b.priority : a.sequence < b.sequence;
  }
};

class BandIndex {
 public:
  explicit BandIndex(std::uint32_t bandCount) : bands(bandCount) {}

  void insert(std::uint32_t band, const IndexEntry& entry);
  // Takes out the entry of that key; it must be there.
  void erase(std::uint32_t band, std::int32_t priority, std::uint64_t sequence);
  void clear();

  // The live entries of the band, and all it keeps, dead ones among them:
  // at most an eighth more than the live ones, and a few.
  std::size_t size(std::uint32_t band) const;
  std::size_t stored(std::uint32_t band) const { return bands[band].sorted.size() + bands[band].tail.size(); }

  // Calls visit(entry) for every live entry of the band in drawing order.
  // scratch is the caller's, for the tail sorted on the side.
  template <class Visitor>
  void forEach(std::uint32_t band, std::vector<IndexEntry>& scratch, Visitor&& visit) const;

 private:
  struct Band {
    std::vector<IndexEntry> sorted;  // in drawing order; dead entries keep their key
    std::vector<IndexEntry> tail;    // in insertion order
    std::uint32_t dead = 0;
  };

  // Merges the tail into the sorted list and drops the dead when together
  // they have grown to a share of the band.
  void settle(Band& band);

  std::vector<Band> bands;
};

template <class Visitor>
void BandIndex::forEach(std::uint32_t band, std::vector<IndexEntry>& scratch, Visitor&& visit) const {
  const Band& b = bands[band];
  if (b.tail.empty()) {
    for (const IndexEntry& entry : b.sorted) {
      if (entry.slot != IndexEntry::deadSlot) visit(entry);
    }
    return;
  }
  scratch.assign(b.tail.begin(), b.tail.end());
  std::sort(scratch.begin(), scratch.end(), [](const IndexEntry& x, const IndexEntry& y) { return drawnBefore(x, y); });
  auto tail = scratch.begin();
  for (const IndexEntry& entry : b.sorted) {
    if (entry.slot == IndexEntry::deadSlot) continue;
    for (; tail != scratch.end() && drawnBefore(*tail, entry); ++tail) visit(*tail);
    visit(entry);
  }
  for (; tail != scratch.end(); ++tail) visit(*tail);
}

}  // namespace zelvor
