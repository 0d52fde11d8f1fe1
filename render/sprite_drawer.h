// SpriteDrawer: decides what to redraw and draws it band by band.
//
// The screen is cut into horizontal bands of bandRows rows, and each band
// into cells of a few dozen columns (dirty_bands.h): every area reported
// dirty since the last frame marks the cells it covers, and the cells of a
// band join into runs, which the frame redraws and presents one by one.
//
// Every sprite has a draw item, its record made ready to draw
// (draw_item.h), kept from frame to frame: a sprite that changes has its
// item made again at once (refreshItem), and beginFrame reads only the
// records of sprites added since the last frame (or all of them after a
// change of order), then lists for every dirty band the items that reach a
// dirty cell of it, in drawing order. A band then draws each of its items
// into each run it meets.
//
// invalidate, refreshItem, beginFrame and endFrame run only under the
// Screen's frame lock (sprite reports, invalidateAll, the render thread). drawBand runs on several
// drawing threads at once without a lock: while the render thread holds the
// frame lock and waits for them, nobody changes the items, the band lists or
// the dirty cells, and each thread writes only its own band's rows.
#pragma once

#include "image/image.h"
#include "pixels/rect.h"
#include "render/dirty_bands.h"
#include "render/draw_item.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace zelvor {

class ISprite;
class SpriteManager;

class SpriteDrawer {
 public:
  // bandRows = the smaller of the limit and the height, and at least 1. A
  // screen without pixels (width or height below 1) has no bands and never
  // becomes dirty.
  SpriteDrawer(std::int32_t width, std::int32_t height, std::uint32_t bandRowsLimit,
               std::weak_ptr<SpriteManager> manager);
  virtual ~SpriteDrawer();
  SpriteDrawer(const SpriteDrawer&) = delete;
  SpriteDrawer& operator=(const SpriteDrawer&) = delete;

  // Adds an area in screen coordinates. It is clipped to the screen with
  // intersectRect, whose empty-operand rule makes an empty rect mark the
  // whole screen.
  void invalidate(const Rect& rect);

  // The sprite at that position of the manager changed: makes its item
  // again. Does not throw: when it cannot, the next frame reads every
  // record.
  void refreshItem(std::uint32_t position, const ISprite& sprite) noexcept;
  // Takes a sprite of its manager out: its area is redrawn without it by the
  // next frame, and its item draws nothing. False, changing nothing, when
  // the sprite is not one of the manager's.
  bool removeSprite(const ISprite& sprite);

  // When anything is dirty: reads the records of the sprites added since the
  // last frame (every record after a change of order) and finds the runs of
  // every dirty band. Then the items are listed for each band that they
  // reach a dirty cell of: here when slices is 1, else by binSlice for each
  // of the slices, which the drawing threads share out.
  void beginFrame(std::uint32_t slices = 1);
  // Lists the items of one of the frame's slices (a consecutive share of
  // them) for the bands they reach; each slice once, before any band is
  // drawn. Slices may be listed at the same time on several threads.
  void binSlice(std::uint32_t slice);
  std::uint32_t getSlices() const { return slices; }
  // Draws every item listed for the band into each of its runs. rows is the
  // band's first row (screen row index × bandRows), column 0: `columns`
  // pixels by `rowCount` rows, `pitch` bytes apart, and nothing is drawn
  // outside them. Pixels of a run that no item covers keep what the rows
  // held.
  void drawBand(std::int32_t index, std::uint8_t* rows, std::ptrdiff_t pitch, std::int32_t columns,
                std::int32_t rowCount) const;
  // The same into an image whose row 0 is the band's first row.
  void drawBand(std::int32_t index, IImage& bandImage) const;
  // Forgets the frame's band lists and runs (keeping their capacity) and
  // cleans every band.
  void endFrame();

  // The runs of a band, left to right, as the frame in progress draws and
  // presents them; empty outside a frame and for a clean band.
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

  // One per sprite of the manager, in drawing order, as the last frame made
  // them.
  const std::vector<DrawItem>& getItems() const { return items; }

  bool isDirty() const { return dirty; }
  std::int32_t getWidth() const { return width; }
  std::int32_t getHeight() const { return height; }
  std::uint32_t getBandRows() const { return bandRows; }
  std::int32_t getBandCount() const { return static_cast<std::int32_t>(bands.getBandCount()); }

 private:
  Rect bandArea(std::uint32_t band) const;
  void refreshItems(SpriteManager& manager);
  void collectRuns();
  void forgetFrame();
  bool inFrameRange(std::int32_t index) const {
    return index >= 0 && static_cast<std::size_t>(index) + 1 < runStart.size();
  }

  std::weak_ptr<SpriteManager> manager;
  std::int32_t width;
  std::int32_t height;
  std::uint32_t bandRows;
  DirtyBands bands;
  bool dirty = false;
  // Whether the items may not match the sprites (a refresh failed), and
  // the manager's layout they were made for.
  bool refreshAll = true;
  std::uint64_t itemsLayout = 0;
  // One per entry of the manager, in its order.
  std::vector<DrawItem> items;
  // In a frame: the runs of band b are runs[runStart[b], runStart[b + 1]),
  // and its items, as positions in items, ascending, the lists
  // bins[s × bandCount + b] of the slices s in turn.
  std::vector<Rect> runs;
  std::vector<std::uint32_t> runStart;
  std::uint32_t slices = 1;
  std::vector<std::vector<std::uint32_t>> bins;
};

template <class Visitor>
void SpriteDrawer::forEachItemInBand(std::int32_t index, Visitor&& visit) const {
  if (!inFrameRange(index)) return;
  std::size_t const bandCount = bands.getBandCount();
  for (std::size_t bin = static_cast<std::size_t>(index); bin < bins.size(); bin += bandCount) {
    for (std::uint32_t const position : bins[bin]) visit(items[position]);
  }
}

}  // namespace zelvor
