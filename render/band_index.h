// Which draw items meet each band, kept from frame to frame in drawing
// order, so that a frame finds the items of its dirty bands without walking
// every item, and a change costs what it touches.
//
// An entry stands for one item in one band: the item's slot, its drawing
// key (priority, then the sprite's sequence number, which is unique and
// grows with each sprite made, so keys never tie) and the dirty cells
// (dirty_bands.h) its columns span, which lets a band skip an item that
// meets none of its dirty cells without reading the item. Each band keeps
// one list of all its entries, and one per cell of the entries that reach
// it: a band with one or two dirty cells walks their short lists instead of
// the band's (a sprite that moved among thousands), and needs to test no
// entry's cells.
//
// Each list is a sorted part and a tail of recent insertions: an erase
// marks its entry in the sorted part dead (found by binary search), or takes
// it out of the tail, and once the dead and the tail are a good share of the
// list it is merged anew, so each change costs a constant share of a merge.
// The tail is sorted before a frame walks the band (prepare), only where it
// took new entries; a walk then merges the two sorted parts.
//
// Threads: changed and prepared under the Screen's frame lock while no
// frame is drawn; walked by the drawing threads while the render thread
// holds the lock, a band by one thread at a time, without writing it.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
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
  BandIndex(std::uint32_t bandCount, std::uint32_t cellsPerBand);

  // Files the entry in the band and under each cell it reaches.
  void insert(std::uint32_t band, const IndexEntry& entry);
  // Takes out the entry of that key and those cells; it must be there.
  void erase(std::uint32_t band, const IndexEntry& entry);
  void clear();

  // The live entries of the band, and all its list keeps, dead ones among
  // them: at most an eighth more than the live ones, and a few.
  std::size_t size(std::uint32_t band) const { return lists[band * listsPerBand].size(); }
  std::size_t stored(std::uint32_t band) const { return lists[band * listsPerBand].stored(); }

  // Makes the band's lists ready to walk: sorts what their tails took since.
  void prepare(std::uint32_t band);

  // The live entries that reach one cell of the band.
  std::size_t sizeInCell(std::uint32_t band, std::uint32_t cell) const {
    return lists[band * listsPerBand + 1 + cell].size();
  }

  // Calls visit(entry) for every live entry of the band, or of those that
  // reach one of the given cells (at most maxMergedCells, ascending), each
  // once, in drawing order; the band must have been prepared since its last
  // change.
  static constexpr std::size_t maxMergedCells = 32;
  template <class Visitor>
  void forEach(std::uint32_t band, Visitor&& visit) const {
    lists[band * listsPerBand].walk(visit);
  }
  template <class Visitor>
  void forEachInCells(std::uint32_t band, std::span<const std::uint32_t> cells, Visitor&& visit) const;

 private:
  class List {
   public:
    void insert(const IndexEntry& entry);
    void erase(std::int32_t priority, std::uint64_t sequence);
    void clear();
    std::size_t size() const { return sorted.size() - dead + tail.size(); }
    std::size_t stored() const { return sorted.size() + tail.size(); }
    // Inline: a band with a change asks it of each of its lists.
    void prepare() {
      if (tailSorted != tail.size()) sortTail();
    }
    template <class Visitor>
    void walk(Visitor&& visit) const;

    // The live entries in drawing order, one at a time.
    class Cursor {
     public:
      Cursor() = default;
      explicit Cursor(const List& list)
          : sorted(list.sorted.data()),
            sortedEnd(sorted + list.sorted.size()),
            tail(list.tail.data()),
            tailEnd(tail + list.tail.size()) {
        skipDead();
      }
      // The next entry, or null at the end.
      const IndexEntry* peek() const {
        if (sorted == sortedEnd) return tail == tailEnd ? nullptr : tail;
        if (tail == tailEnd || drawnBefore(*sorted, *tail)) return sorted;
        return tail;
      }
      void advance() {
        if (peek() == sorted) {
          ++sorted;
          skipDead();
        } else {
          ++tail;
        }
      }

     private:
      void skipDead() {
        while (sorted != sortedEnd && sorted->slot == IndexEntry::deadSlot) ++sorted;
      }
      const IndexEntry* sorted = nullptr;
      const IndexEntry* sortedEnd = nullptr;
      const IndexEntry* tail = nullptr;
      const IndexEntry* tailEnd = nullptr;
    };

   private:
    // Merges the tail into the sorted part and drops the dead when together
    // they have grown to a share of the list.
    void settle();
    void sortTail();

    std::vector<IndexEntry> sorted;  // in drawing order; dead entries keep their key
    // In drawing order up to tailSorted, then as inserted.
    std::vector<IndexEntry> tail;
    std::size_t tailSorted = 0;
    std::uint32_t dead = 0;
  };

  std::uint32_t listsPerBand;
  std::vector<List> lists;  // per band: the whole band, then its cells
  // Per band: whether a list of it took entries since it was last prepared.
  std::vector<std::uint8_t> changed;
};

template <class Visitor>
void BandIndex::List::walk(Visitor&& visit) const {
  auto next = tail.begin();
  for (const IndexEntry& entry : sorted) {
    if (entry.slot == IndexEntry::deadSlot) continue;
    for (; next != tail.end() && drawnBefore(*next, entry); ++next) visit(*next);
    visit(entry);
  }
  for (; next != tail.end(); ++next) visit(*next);
}

// The cells' lists merged: a heap of their cursors, smallest key on top. An
// entry that reaches several of the cells is in each of their lists under
// the same key, so its copies come out one after another, and all but the
// first are skipped.
template <class Visitor>
void BandIndex::forEachInCells(std::uint32_t band, std::span<const std::uint32_t> cells, Visitor&& visit) const {
  const List* const lists = &this->lists[band * listsPerBand + 1];
  if (cells.size() == 1) {
    lists[cells[0]].walk(visit);
    return;
  }
  std::array<List::Cursor, maxMergedCells> cursors{};
  std::size_t count = 0;
  for (std::uint32_t const cell : cells) {
    cursors[count] = List::Cursor(lists[cell]);
    if (cursors[count].peek()) ++count;
  }
  // Orders the heap so that the cursor with the next entry is on top.
  auto const later = [](const List::Cursor& a, const List::Cursor& b) { return drawnBefore(*b.peek(), *a.peek()); };
  std::make_heap(cursors.begin(), cursors.begin() + static_cast<std::ptrdiff_t>(count), later);
  std::uint64_t last = 0;
  bool any = false;
  while (count > 0) {
    std::pop_heap(cursors.begin(), cursors.begin() + static_cast<std::ptrdiff_t>(count), later);
    List::Cursor& next = cursors[count - 1];
    const IndexEntry& entry = *next.peek();
    if (!any || entry.sequence != last) visit(entry);
    any = true;
    last = entry.sequence;
    next.advance();
    if (next.peek()) {
      std::push_heap(cursors.begin(), cursors.begin() + static_cast<std::ptrdiff_t>(count), later);
    } else {
      --count;
    }
  }
}

}  // namespace zelvor
