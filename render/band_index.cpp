// The per-band and per-group lists of items in drawing order; see
// band_index.h.
#include "render/band_index.h"

#include <cassert>

namespace zelvor {

namespace {

// A list is merged anew once its dead entries and its tail are more than an
// eighth of its live ones (and a few more, so that short lists do not merge
// at every change): a merge costs the list's length, spread over at least
// that many changes.
constexpr std::size_t settleSlack = 32;

bool inOrder(const IndexEntry& x, const IndexEntry& y) { return drawnBefore(x, y); }

}  // namespace

BandIndex::BandIndex(std::uint32_t bandCount, std::uint32_t cellsPerBand)
    : listsPerBand(1 + cellsPerBand), lists(std::size_t{bandCount} * listsPerBand), changed(bandCount, 0) {}

void BandIndex::insert(std::uint32_t band, const IndexEntry& entry) {
  changed[band] = 1;
  List* const first = &lists[band * listsPerBand];
  first->insert(entry);
  for (std::uint32_t cell = entry.firstCell; cell <= entry.lastCell; ++cell) first[1 + cell].insert(entry);
}

void BandIndex::erase(std::uint32_t band, const IndexEntry& entry) {
  List* const first = &lists[band * listsPerBand];
  first->erase(entry.priority, entry.sequence);
  for (std::uint32_t cell = entry.firstCell; cell <= entry.lastCell; ++cell) {
    first[1 + cell].erase(entry.priority, entry.sequence);
  }
}

void BandIndex::clear() {
  for (List& list : lists) list.clear();
}

void BandIndex::prepare(std::uint32_t band) {
  // Erasing keeps a tail's order: only insertions unsettle it.
  if (changed[band] == 0) return;
  for (std::uint32_t k = 0; k < listsPerBand; ++k) lists[band * listsPerBand + k].prepare();
  changed[band] = 0;
}

void BandIndex::List::insert(const IndexEntry& entry) {
  tail.push_back(entry);
  settle();
}

void BandIndex::List::erase(std::int32_t priority, std::uint64_t sequence) {
  IndexEntry const key{sequence, priority, 0, 0, 0};
  auto const found = std::lower_bound(sorted.begin(), sorted.end(), key, inOrder);
  // A dead entry of the same key may still lie in the sorted part while the
  // live one waits in the tail (the sprite left and came back).
  if (found != sorted.end() && found->sequence == sequence && found->priority == priority &&
      found->slot != IndexEntry::deadSlot) {
    found->slot = IndexEntry::deadSlot;
    ++dead;
    settle();
    return;
  }
  auto const inTail = std::find_if(
      tail.begin(), tail.end(), [&](const IndexEntry& e) { return e.sequence == sequence && e.priority == priority; });
  assert(inTail != tail.end());
  if (inTail == tail.end()) return;
  // In place, keeping the order: the tail is short.
  if (static_cast<std::size_t>(inTail - tail.begin()) < tailSorted) --tailSorted;
  tail.erase(inTail);
}

void BandIndex::List::sortTail() {
  auto const middle = tail.begin() + static_cast<std::ptrdiff_t>(tailSorted);
  std::sort(middle, tail.end(), inOrder);
  std::inplace_merge(tail.begin(), middle, tail.end(), inOrder);
  tailSorted = tail.size();
}

void BandIndex::List::clear() {
  sorted.clear();
  tail.clear();
  tailSorted = 0;
  dead = 0;
}

void BandIndex::List::settle() {
  std::size_t const pending = dead + tail.size();
  if (pending * 8 <= size() + settleSlack * 8) return;
  prepare();
  std::erase_if(sorted, [](const IndexEntry& e) { return e.slot == IndexEntry::deadSlot; });
  dead = 0;
  std::size_t const middle = sorted.size();
  sorted.insert(sorted.end(), tail.begin(), tail.end());
  tail.clear();
  tailSorted = 0;
  std::inplace_merge(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(middle), sorted.end(), inOrder);
}

}  // namespace zelvor
