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
      index(bands.getBandCount(), bands.getCellsPerBand()) {}

SpriteDrawer::~SpriteDrawer() = default;

Rect SpriteDrawer::bandArea(std::uint32_t band) const {
  std::uint32_t const top = band * bandRows;
  std::uint32_t const bottom = std::min(static_cast<std::uint32_t>(height), top + bandRows);
  return {0, static_cast<std::int32_t>(top), width, static_cast<std::int32_t>(bottom)};
}

void SpriteDrawer::invalidate(const Rect& rect) {
  if (bands.getBandCount() == 0) return;
  Rect const clipped = overlap(rect, {0, 0, width, height});
  if (hasArea(clipped)) markInside(clipped);
}

void SpriteDrawer::markInside(const Rect& rect) {
  // Capped, so that it never wraps: a frame that large is shared anyway.
  std::uint64_t constexpr countedEnough = std::uint64_t{1} << 40;
  if (reportedPixels < countedEnough) {
    reportedPixels += std::uint64_t(rect.right - rect.left) * std::uint64_t(rect.bottom - rect.top);
  }
  if (!dirty && dirtySignal) {
    try {
      dirtySignal->set();
    } catch (...) {
      // Whoever sleeps on it looks again when its sleep's slice is over.
    }
  }
  std::uint32_t const firstBand = bands.bandOf(rect.top);
  std::uint32_t const lastBand = bands.bandOf(rect.bottom - 1);
  if (firstBand == lastBand) {
    bands.add(firstBand, rect);
  } else {
    for (std::uint32_t band = firstBand; band <= lastBand; ++band) bands.add(band, overlap(rect, bandArea(band)));
  }
  dirty = true;
}

DrawItem SpriteDrawer::makeItem(std::uint32_t slot, const SpriteState& state) {
  try {
    TransformedPicture* storage = nullptr;
    if (state.visible && state.isTransformed()) {
      if (!transforms[slot]) transforms[slot] = std::make_unique<TransformedPicture>();
      storage = transforms[slot].get();
    }
    return makeDrawItem(state.record(), state.visible, width, height, pixels::activeKernelTable(), storage);
  } catch (const std::exception&) {
    // A picture of the client's own class that cannot say its size, layout
    // or pixels, or no memory for a transform: the sprite draws nothing
    // until its next change.
    return nothing();
  }
}

SpriteDrawer::Filing SpriteDrawer::filingOf(const DrawItem& item, std::int32_t priority) const {
  if (!draws(item)) return {};
  // Item rectangles lie inside the screen and have area.
  return {true,
          priority,
          bands.bandOf(item.rect.top),
          bands.bandOf(item.rect.bottom - 1),
          DirtyBands::cellOf(item.rect.left),
          DirtyBands::cellOf(item.rect.right - 1)};
}

void SpriteDrawer::add(std::uint32_t slot, std::uint64_t sequence, const SpriteState& state) {
  if (slot >= items.size()) {
    std::size_t const size = std::size_t{slot} + 1;
    items.resize(size, nothing());
    transforms.resize(size);
    rects.resize(size);
    sequences.resize(size);
    filings.resize(size);
  }
  sequences[slot] = sequence;
  items[slot] = nothing();
  filings[slot] = {};
  replaceItem(slot, makeItem(slot, state), state.priority, true);
}

void SpriteDrawer::remove(std::uint32_t slot) noexcept {
  replaceItem(slot, nothing(), 0, true);
  transforms[slot].reset();
}

void SpriteDrawer::spriteChanged(std::uint32_t slot, const SpriteState& state, SpriteChange change) noexcept {
  const DrawItem& old = items[slot];
  switch (change) {
    case SpriteChange::Priority:
      // The same pixels in another order: redrawn where the sprite draws.
      replaceItem(slot, old, state.priority, true);
      break;
    case SpriteChange::Position:
      if (!moveWhole(slot, state)) replaceItem(slot, makeItem(slot, state), state.priority, true);
      break;
    case SpriteChange::Look: replaceItem(slot, makeItem(slot, state), state.priority, true); break;
  }
}

void SpriteDrawer::replaceItem(std::uint32_t slot, const DrawItem& item, std::int32_t priority, bool redraw) noexcept {
  DrawItem& old = items[slot];
  if (redraw) redrawBoth(old, item);
  old = item;
  // Nothing draws nothing: no run meets an empty rectangle.
  rects[slot] = draws(item) ? item.rect : Rect{};
  Filing const filing = filingOf(item, priority);
  if (filing != filings[slot]) refile(slot, filing);
}

// The path most calls take, kept short: a whole item that stays on the
// screen is the same item moved, and stays filed where it was unless it
// left the bands or cells it is filed under. An item filed under more bands
// and cells than it meets is still found wherever it draws (a band looks at
// the item's own rectangle before it draws): a sprite that steps back and
// forth across a cell's edge is filed anew once, not at every step, and one
// that moves on is filed under at most a band and a cell more than it meets
// on each side.
bool SpriteDrawer::moveWhole(std::uint32_t slot, const SpriteState& state) {
  DrawItem& item = items[slot];
  if (!item.whole) return false;
  Rect const to = state.bounds();
  if (to.left < 0 || to.top < 0 || to.right > width || to.bottom > height) return false;
  Rect const from = item.rect;
  item.rect = to;
  rects[slot] = to;
  // Moved whole, so both have the same size: one area to weigh the union
  // against.
  Rect const both{std::min(from.left, to.left), std::min(from.top, to.top), std::max(from.right, to.right),
                  std::max(from.bottom, to.bottom)};
  std::int64_t const area = std::int64_t{to.right - to.left} * (to.bottom - to.top);
  if (std::int64_t{both.right - both.left} * (both.bottom - both.top) <= 2 * area) {
    markInside(both);
  } else {
    markInside(from);
    markInside(to);
  }
  const Filing& filed = filings[slot];
  if (bands.bandOf(to.top) < filed.firstBand || bands.bandOf(to.bottom - 1) > filed.lastBand ||
      DirtyBands::cellOf(to.left) < filed.firstCell || DirtyBands::cellOf(to.right - 1) > filed.lastCell) {
    refile(slot, filingOf(item, state.priority));
  }
  return true;
}

// What the sprite drew, and what it draws now: nothing else can change. Two
// areas that overlap or nearly (a sprite moved a step) are marked as one.
void SpriteDrawer::redrawBoth(const DrawItem& old, const DrawItem& item) {
  if (!draws(old)) {
    if (draws(item)) markInside(item.rect);
    return;
  }
  if (!draws(item)) {
    markInside(old.rect);
    return;
  }
  redrawMoved(old.rect, item.rect);
}

// Both rectangles lie inside the screen and have area.
void SpriteDrawer::redrawMoved(const Rect& from, const Rect& to) {
  if (from == to) {
    markInside(from);
    return;
  }
  auto const area = [](const Rect& r) { return std::int64_t{r.right - r.left} * (r.bottom - r.top); };
  Rect const both = unionRect(from, to);
  if (area(both) <= area(from) + area(to)) {
    markInside(both);
  } else {
    markInside(from);
    markInside(to);
  }
}

void SpriteDrawer::refile(std::uint32_t slot, const Filing& filing) {
  Filing& filed = filings[slot];
  if (!indexBroken) {
    try {
      std::uint64_t const sequence = sequences[slot];
      if (filed.filed) {
        IndexEntry const entry{sequence, filed.priority, slot, filed.firstCell, filed.lastCell};
        for (std::uint32_t band = filed.firstBand; band <= filed.lastBand; ++band) index.erase(band, entry);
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

// Only the dirty bands are looked at: a frame that changed little costs
// little, however many bands the screen has.
void SpriteDrawer::collectRuns() {
  std::uint32_t const bandCount = bands.getBandCount();
  runStart.assign(std::size_t{bandCount} + 1, 0);
  widestRun.assign(bandCount, 0);
  bands.sortDirtyBands();
  std::uint32_t next = 0;  // the first band whose start is not yet set
  for (std::uint32_t const band : bands.getDirtyBands()) {
    for (; next <= band; ++next) runStart[next] = static_cast<std::uint32_t>(runs.size());
    widestRun[band] = bands.appendRuns(band, runs);
    index.prepare(band);
  }
  for (; next <= bandCount; ++next) runStart[next] = static_cast<std::uint32_t>(runs.size());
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
  if (index >= 0 && index < getBandCount()) bands.appendRuns(static_cast<std::uint32_t>(index), result);
  return result;
}

Rect SpriteDrawer::getDirtyBounds(std::int32_t index) const {
  Rect bounds{0, 0, 0, 0};
  for (const Rect& run : dirtyRuns(index)) bounds = unionRect(run, bounds);
  return bounds;
}

void SpriteDrawer::drawBand(std::int32_t index, std::uint8_t* rows, std::ptrdiff_t pitch, std::int32_t columns,
                            std::int32_t rowCount) const {
  std::span<const Rect> const bandRuns = getRuns(index);
  if (!dirty || bandRuns.empty()) return;
  auto const band = static_cast<std::uint32_t>(index);
  std::int32_t const bandTop = static_cast<std::int32_t>(band * bandRows);
  // Runs lie inside the band; the rows given may be fewer.
  Rect const limit{0, bandTop, columns, bandTop + rowCount};
  // Runs come by ascending left edge, none wider than this: those that
  // start a run's width or more left of an item end before it.
  std::int32_t const widest = widestRun[band];
  walkBand(band, [&](std::uint32_t slot) {
    Rect const drawn = overlap(rects[slot], limit);
    auto run = bandRuns.begin();
    if (bandRuns.size() > 4) {
      run = std::partition_point(bandRuns.begin(), bandRuns.end(),
                                 [&](const Rect& r) { return r.left <= drawn.left - widest; });
    }
    for (; run != bandRuns.end() && run->left < drawn.right; ++run) {
      Rect const part = overlap(*run, drawn);
      if (hasArea(part)) drawItemPart(items[slot], part, rows, pitch, bandTop);
    }
  });
}

void SpriteDrawer::drawBand(std::int32_t index, IImage& bandImage) const {
  PixelLock const pixels(&bandImage);
  drawBand(index, pixels.get(), bandImage.getPitch(), bandImage.getWidth(), bandImage.getHeight());
}

void SpriteDrawer::endFrame() {
  if (!dirty) return;
  runs.clear();
  runStart.clear();
  bands.clear();
  dirty = false;
  reportedPixels = 0;
}

}  // namespace zelvor
