// SpriteDrawer: decides what to redraw and draws it band by band.
//
// The screen is cut into horizontal bands of bandRows rows, and each band
// into cells of a few dozen columns (dirty_bands.h): every area reported
// dirty since the last frame marks the cells it covers, and the cells of a
// band join into runs, which the frame redraws and presents one by one.
//
// Every registered sprite has a draw item, what it draws made ready to draw
// (draw_item.h), kept from frame to frame in the sprite's slot and made
// again only when that sprite changes: the drawer hears of each change
// (SpriteListener), reports the area the sprite drew and the area it draws
// now, and files the item in the band index (band_index.h) under the bands
// and cells it meets. A frame then walks, for each dirty band, the items
// filed there in drawing order, skips those that meet none of the band's
// dirty cells, and draws the others into each run they meet. A frame's cost
// follows what changed: the bands it redraws, not the sprites there are.
//
// Threads: the sprite reports, add, remove, invalidate, beginFrame and
// endFrame run under the Screen's frame lock. drawBand runs on several
// drawing threads at once without a lock: while the render thread holds the
// frame lock and waits for them, nobody changes the items, the index or the
// dirty cells, and each thread writes only its own band's rows.
#pragma once

#include "image/image.h"
#include "pixels/rect.h"
#include "render/band_index.h"
#include "render/dirty_bands.h"
#include "render/draw_item.h"
#include "render/prefetch.h"
#include "runtime/event.h"
#include "sprites/sprite_link.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace zelvor {

class SpriteDrawer final : public SpriteListener {
 public:
  // bandRows = the smaller of the limit and the height, and at least 1. A
  // screen without pixels (width or height below 1) has no bands and never
  // becomes dirty.
  SpriteDrawer(std::int32_t width, std::int32_t height, std::uint32_t bandRowsLimit);
  ~SpriteDrawer();
  SpriteDrawer(const SpriteDrawer&) = delete;
  SpriteDrawer& operator=(const SpriteDrawer&) = delete;

  // Adds the part of an area (screen coordinates) that lies on the screen;
  // an area without pixels there adds nothing.
  void invalidate(const Rect& rect);

  // A sprite registered under slot, with the sequence number that orders it
  // among equal priorities: makes its item and reports what it draws.
  void add(std::uint32_t slot, std::uint64_t sequence, const SpriteState& state);
  // The sprite in slot goes: its area is redrawn without it, and it costs no
  // frame anything from now on. Never throws.
  void remove(std::uint32_t slot) noexcept;
  void spriteChanged(std::uint32_t slot, const SpriteState& state, SpriteChange change) noexcept override;

  // When anything is dirty: makes good what could not be recorded earlier
  // (an index that ran out of memory is made again), finds the runs of
  // every dirty band and makes their index ready to walk.
  void beginFrame();
  // Draws every item that meets a run of the band into it, in drawing
  // order. rows is the band's first row (screen row index × bandRows),
  // column 0: `columns` pixels by `rowCount` rows, `pitch` bytes apart, and
  // nothing is drawn outside them. Pixels of a run that no item covers keep
  // what the rows held.
  void drawBand(std::int32_t index, std::uint8_t* rows, std::ptrdiff_t pitch, std::int32_t columns,
                std::int32_t rowCount) const;
  // The same into an image whose row 0 is the band's first row.
  void drawBand(std::int32_t index, IImage& bandImage) const;
  // Forgets the frame's runs (keeping their room) and cleans every band.
  void endFrame();

  // The bands the frame in progress draws, in ascending order; empty outside
  // a frame.
  std::span<const std::uint32_t> getFrameBands() const {
    return runStart.empty() ? std::span<const std::uint32_t>{} : bands.getDirtyBands();
  }
  // The runs of a band, by ascending left edge, as the frame in progress
  // draws and presents them; empty outside a frame and for a clean band.
  std::span<const Rect> getRuns(std::int32_t index) const;
  // The runs of a band as the next frame will find them; outside a frame.
  std::vector<Rect> dirtyRuns(std::int32_t index) const;
  // The smallest rectangle that holds everything reported in the band since
  // the last frame; {0, 0, 0, 0} when the band is clean.
  Rect getDirtyBounds(std::int32_t index) const;
  // Calls visit(item) for every item drawBand(index) draws, in drawing
  // order; nothing outside a frame.
  template <class Visitor>
  void forEachItemInBand(std::int32_t index, Visitor&& visit) const;

  // The item of the sprite in slot, as its last change made it.
  const DrawItem& getItem(std::uint32_t slot) const { return items[slot]; }

  bool isDirty() const { return dirty; }
  // The pixels reported dirty since the last frame, counted as often as
  // they were reported (so at least the pixels the frame redraws); far
  // beyond the screen's count it stops counting.
  std::uint64_t getReportedPixels() const { return reportedPixels; }
  // Set whenever the drawer goes from clean to dirty (under the scene lock),
  // so that a render thread with nothing to do can sleep until then. Null
  // (the start): nobody is told.
  void setDirtySignal(Event* signal) { dirtySignal = signal; }
  std::int32_t getWidth() const { return width; }
  std::int32_t getHeight() const { return height; }
  std::uint32_t getBandRows() const { return bandRows; }
  std::int32_t getBandCount() const { return static_cast<std::int32_t>(bands.getBandCount()); }

 private:
  // Where a slot's item is filed: its key, and bands and cells that hold
  // every one it meets (after a move, perhaps one more on a side).
  struct Filing {
    bool filed = false;
    std::int32_t priority = 0;
    std::uint32_t firstBand = 0;
    std::uint32_t lastBand = 0;
    std::uint16_t firstCell = 0;
    std::uint16_t lastCell = 0;

    friend bool operator==(const Filing&, const Filing&) = default;
  };

  Rect bandArea(std::uint32_t band) const;
  template <class Visitor>
  void walkBand(std::uint32_t band, Visitor&& visit) const;
  Filing filingOf(const DrawItem& item, std::int32_t priority) const;
  DrawItem makeItem(std::uint32_t slot, const SpriteState& state);
  // Records slot's new item: reports the old and the new area drawn when
  // `redraw` is set, and files the item anew.
  void replaceItem(std::uint32_t slot, const DrawItem& item, std::int32_t priority, bool redraw) noexcept;
  void markInside(const Rect& rect);
  bool moveWhole(std::uint32_t slot, const SpriteState& state);
  void redrawBoth(const DrawItem& old, const DrawItem& item);
  void redrawMoved(const Rect& from, const Rect& to);
  void refile(std::uint32_t slot, const Filing& filing);
  void rebuildIndex();
  void collectRuns();
  bool inFrameRange(std::int32_t index) const {
    return index >= 0 && static_cast<std::size_t>(index) + 1 < runStart.size();
  }

  std::int32_t width;
  std::int32_t height;
  std::uint32_t bandRows;
  DirtyBands bands;
  bool dirty = false;
  std::uint64_t reportedPixels = 0;
  Event* dirtySignal = nullptr;
  // Per slot: the item, its rectangle again (a frame looks at the
  // rectangles of many items near a change and draws few of them: kept
  // apart, four times as many fit in the cache), its sequence number and
  // where it is filed.
  std::vector<DrawItem> items;
  std::vector<std::unique_ptr<TransformedPicture>> transforms;  // what a Transformed item points at
  std::vector<Rect> rects;
  std::vector<std::uint64_t> sequences;
  std::vector<Filing> filings;
  BandIndex index;
  // The index could not take a change: the next frame files every item
  // anew first.
  bool indexBroken = false;
  // In a frame: the runs of band b are runs[runStart[b], runStart[b + 1]),
  // by ascending left edge, none wider than widestRun[b].
  std::vector<Rect> runs;
  std::vector<std::uint32_t> runStart;
  std::vector<std::int32_t> widestRun;
};

template <class Visitor>
void SpriteDrawer::forEachItemInBand(std::int32_t index, Visitor&& visit) const {
  if (!inFrameRange(index) || getRuns(index).empty()) return;
  walkBand(static_cast<std::uint32_t>(index), [&](std::uint32_t slot) { visit(items[slot]); });
}

// A band whose dirty cells hold few items walks the lists of those cells,
// merged; any other its own, testing each item's cells. Either way
// visit(slot) sees only the items filed under a dirty cell, in drawing
// order. The slots come in small batches whose rectangles are asked for
// together (the slots of a band lie anywhere among the items).
template <class Visitor>
void SpriteDrawer::walkBand(std::uint32_t band, Visitor&& visit) const {
  constexpr std::size_t batchSize = 8;
  std::uint32_t batch[batchSize];
  std::size_t held = 0;
  auto const flush = [&] {
    for (std::size_t k = 0; k < held; ++k) visit(batch[k]);
    held = 0;
  };
  auto const take = [&](std::uint32_t slot) {
    prefetchForRead(&rects[slot]);
    prefetchForRead(&items[slot]);
    batch[held++] = slot;
    if (held == batchSize) flush();
  };
  std::array<std::uint32_t, BandIndex::maxMergedCells> cells;
  std::size_t const count = bands.dirtyCells(band, cells);
  std::size_t inCells = 0;
  if (count <= cells.size()) {
    for (std::size_t k = 0; k < count; ++k) inCells += index.sizeInCell(band, cells[k]);
  }
  // A merge costs a few comparisons an entry more than a walk: worth it
  // where it passes over most of the band.
  if (count > 0 && count <= cells.size() && 3 * inCells < index.size(band)) {
    index.forEachInCells(band, std::span(cells.data(), count), [&](const IndexEntry& entry) { take(entry.slot); });
  } else {
    index.forEach(band, [&](const IndexEntry& entry) {
      if (bands.touchesCells(band, entry.firstCell, entry.lastCell)) take(entry.slot);
    });
  }
  flush();
}

}  // namespace zelvor
