// SpriteDrawer: dirty cells, the items kept per sprite, their filing in the
// band index, and band drawing; see sprite_drawer.h for which thread calls
// what.
#include "render/sprite_drawer.h"

#include "image/pixel_lock.h"
#include "sprites/sprite_state.h"

#include <algorithm>
#include <exception>

namespace zelvor {

namespace {

bool hasPixels(std::int32_t width, std::int32_t height) { return width > 0 && height > 0; }

std::uint32_t chooseBandRows(std::int32_t height, std::uint32_t limit) {
  // At least one row, so that the band arithmetic never divides by zero
  // (a limit of 0 comes from a screen wider than the band budget).
  return std::max(1u, std::min(limit, static_cast<std::uint32_t>(std::max(height, 1))));
}

bool draws(const DrawItem& item) { return item.kind != DrawItem::Kind::Nothing; }

DrawItem nothing() {
  DrawItem item{};
  item.kind = DrawItem::Kind::Nothing;
  return item;
}

}  // namespace

SpriteDrawer::SpriteDrawer(std::int32_t width, std::int32_t height, std::uint32_t bandRowsLimit)
    : width(width),
      height(height),
      bandRows(chooseBandRows(height, bandRowsLimit)),
      bands(hasPixels(width, height) ? width : 0, hasPixels(width, height) ? height : 0, bandRows),
      index(bands.getBandCount()) {}

SpriteDrawer::~SpriteDrawer() = default;

Rect SpriteDrawer::bandArea(std::uint32_t band) const {
  std::uint32_t const top = band * bandRows;
  std::uint32_t const bottom = std::min(static_cast<std::uint32_t>(height), top + bandRows);
  return {0, static_cast<std::int32_t>(top), width, static_cast<std::int32_t>(bottom)};
}

void SpriteDrawer::invalidate(const Rect& rect) {
  if (bands.getBandCount() == 0) return;
  Rect const clipped = overlap(rect, {0, 0, width, height});
  if (!hasArea(clipped)) return;
  // Inside the screen and with area, so the unsigned band arithmetic is
  // exact.
  std::uint32_t const firstBand = static_cast<std::uint32_t>(clipped.top) / bandRows;
  std::uint32_t const lastBand = static_cast<std::uint32_t>(clipped.bottom - 1) / bandRows;
  for (std::uint32_t band = firstBand; band <= lastBand; ++band) bands.add(band, overlap(clipped, bandArea(band)));
  dirty = true;
}

DrawItem SpriteDrawer::makeItem(const SpriteState& state) const {
  try {
    return makeDrawItem(state.record(), state.visible, width, height, pixels::activeKernelTable());
  } catch (const std::exception&) {
    // Only a picture of the client's own class can fail to say its size or
    // layout; such a sprite draws nothing until its next change.
    return nothing();
  }
}

SpriteDrawer::Filing SpriteDrawer::filingOf(const DrawItem& item, std::int32_t priority) const {
  if (!draws(item)) return {};
  // Item rectangles lie inside the screen and have area.
  return {true,
          priority,
          static_cast<std::uint32_t>(item.rect.top) / bandRows,
          static_cast<std::uint32_t>(item.rect.bottom - 1) / bandRows,
          DirtyBands::cellOf(item.rect.left),
          DirtyBands::cellOf(item.rect.right - 1)};
}

void SpriteDrawer::add(std::uint32_t slot, std::uint64_t sequence, const SpriteState& state) {
  if (slot >= items.size()) {
    std::size_t const size = std::size_t{slot} + 1;
    items.resize(size, nothing());
    sequences.resize(size);
    filings.resize(size);
  }
  sequences[slot] = sequence;
  items[slot] = nothing();
  filings[slot] = {};
  replaceItem(slot, makeItem(state), state.priority, true);
}

void SpriteDrawer::remove(std::uint32_t slot) noexcept { replaceItem(slot, nothing(), 0, true); }

void SpriteDrawer::spriteChanged(std::uint32_t slot, const SpriteState& state, SpriteChange change) noexcept {
  const DrawItem& old = items[slot];
  switch (change) {
    case SpriteChange::Priority:
      // The same pixels in another order: redrawn where the sprite draws.
      replaceItem(slot, old, state.priority, true);
      break;
    case SpriteChange::Position: {
      // A whole item that stays on the screen is the same item moved.
      Rect const bounds = state.bounds();
      if (old.whole && bounds.left >= 0 && bounds.top >= 0 && bounds.right <= width && bounds.bottom <= height) {
        DrawItem moved = old;
        moved.rect = bounds;
        replaceItem(slot, moved, state.priority, true);
        break;
      }
      replaceItem(slot, makeItem(state), state.priority, true);
      break;
    }
    case SpriteChange::Look: replaceItem(slot, makeItem(state), state.priority, true); break;
  }
}

void SpriteDrawer::replaceItem(std::uint32_t slot, const DrawItem& item, std::int32_t priority, bool redraw) noexcept {
  DrawItem& old = items[slot];
  if (redraw) {
    // What the sprite drew, and what it draws now: nothing else can change.
    if (draws(old)) invalidate(old.rect);
    if (draws(item) && (!draws(old) || item.rect != old.rect)) invalidate(item.rect);
  }
  old = item;
  Filing const filing = filingOf(item, priority);
  if (filing != filings[slot]) refile(slot, filing);
}

void SpriteDrawer::refile(std::uint32_t slot, const Filing& filing) {
  Filing& filed = filings[slot];
  if (!indexBroken) {
    try {
      std::uint64_t const sequence = sequences[slot];
      if (filed.filed) {
        for (std::uint32_t band = filed.firstBand; band <= filed.lastBand; ++band) {
          index.erase(band, filed.priority, sequence);
        }
      }
      if (filing.filed) {
        IndexEntry const entry{sequence, filing.priority, slot, filing.firstCell, filing.lastCell};
        for (std::uint32_t band = filing.firstBand; band <= filing.lastBand; ++band) index.insert(band, entry);
      }
    } catch (const std::exception&) {
      // Out of memory halfway: the next frame files everything anew.
      indexBroken = true;
    }
  }
  filed = filing;
}

void SpriteDrawer::rebuildIndex() {
  index.clear();
  for (std::uint32_t slot = 0; slot < filings.size(); ++slot) {
    const Filing& filing = filings[slot];
    if (!filing.filed) continue;
    IndexEntry const entry{sequences[slot], filing.priority, slot, filing.firstCell, filing.lastCell};
    for (std::uint32_t band = filing.firstBand; band <= filing.lastBand; ++band) index.insert(band, entry);
  }
  indexBroken = false;
  // Frames drawn while it was broken may have missed what it held.
  invalidate({0, 0, width, height});
}

void SpriteDrawer::collectRuns() {
  std::uint32_t const bandCount = bands.getBandCount();
  runStart.resize(std::size_t{bandCount} + 1);
  for (std::uint32_t band = 0; band < bandCount; ++band) {
    runStart[band] = static_cast<std::uint32_t>(runs.size());
    bands.forEachRun(band, [&](const Rect& run) { runs.push_back(run); });
  }
  runStart[bandCount] = static_cast<std::uint32_t>(runs.size());
}

void SpriteDrawer::beginFrame() {
  // Outside a frame there are no runs; forgetting again keeps a frame whose
  // beginFrame failed halfway from drawing them twice next time.
  runs.clear();
  runStart.clear();
  if (!dirty) return;
  if (indexBroken) rebuildIndex();
  collectRuns();
}

std::span<const Rect> SpriteDrawer::getRuns(std::int32_t index) const {
  if (!inFrameRange(index)) return {};
  auto const band = static_cast<std::size_t>(index);
  return {runs.data() + runStart[band], runs.data() + runStart[band + 1]};
}

std::vector<Rect> SpriteDrawer::dirtyRuns(std::int32_t index) const {
  std::vector<Rect> result;
  if (index >= 0 && index < getBandCount()) {
    bands.forEachRun(static_cast<std::uint32_t>(index), [&](const Rect& run) { result.push_back(run); });
  }
  return result;
}

Rect SpriteDrawer::getDirtyBounds(std::int32_t index) const {
  Rect bounds{0, 0, 0, 0};
  for (const Rect& run : dirtyRuns(index)) bounds = unionRect(run, bounds);
  return bounds;
}

void SpriteDrawer::drawBand(std::int32_t index, std::uint8_t* rows, std::ptrdiff_t pitch, std::int32_t columns,
                            std::int32_t rowCount, std::vector<IndexEntry>& scratch) const {
  std::span<const Rect> const bandRuns = getRuns(index);
  if (!dirty || bandRuns.empty()) return;
  auto const band = static_cast<std::uint32_t>(index);
  std::int32_t const bandTop = static_cast<std::int32_t>(band * bandRows);
  // Runs lie inside the band; the rows given may be fewer.
  Rect const limit{0, bandTop, columns, bandTop + rowCount};
  this->index.forEach(band, scratch, [&](const IndexEntry& entry) {
    if (!bands.touchesCells(band, entry.firstCell, entry.lastCell)) return;
    const DrawItem& item = items[entry.slot];
    // Runs are disjoint and ordered left to right: skip those left of the
    // item, draw into those it reaches.
    auto run = bandRuns.begin();
    if (bandRuns.size() > 4) {
      run = std::partition_point(bandRuns.begin(), bandRuns.end(),
                                 [&](const Rect& r) { return r.right <= item.rect.left; });
    }
    for (; run != bandRuns.end() && run->left < item.rect.right; ++run) {
      Rect const clip = overlap(*run, limit);
      if (hasArea(clip)) drawItemPart(item, clip, rows, pitch, bandTop);
    }
  });
}

void SpriteDrawer::drawBand(std::int32_t index, IImage& bandImage) const {
  PixelLock const pixels(&bandImage);
  std::vector<IndexEntry> scratch;
  drawBand(index, pixels.get(), bandImage.getPitch(), bandImage.getWidth(), bandImage.getHeight(), scratch);
}

void SpriteDrawer::endFrame() {
  if (!dirty) return;
  runs.clear();
  runStart.clear();
  bands.clear();
  dirty = false;
}

}  // namespace zelvor
