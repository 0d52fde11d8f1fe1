// SpriteDrawer: dirty cells, the items kept from frame to frame, band lists
// and band drawing; see sprite_drawer.h for which thread calls what.
#include "render/sprite_drawer.h"

#include "image/pixel_lock.h"
#include "render/sprite_manager.h"

#include <algorithm>
#include <exception>
#include <utility>

namespace zelvor {

namespace {

bool hasPixels(std::int32_t width, std::int32_t height) { return width > 0 && height > 0; }

std::uint32_t chooseBandRows(std::int32_t height, std::uint32_t limit) {
  // At least one row, so that the band arithmetic never divides by zero
  // (a limit of 0 comes from a screen wider than 8192 pixels).
  return std::max(1u, std::min(limit, static_cast<std::uint32_t>(std::max(height, 1))));
}

}  // namespace

SpriteDrawer::SpriteDrawer(std::int32_t width, std::int32_t height, std::uint32_t bandRowsLimit,
                           std::weak_ptr<SpriteManager> manager)
    : manager(std::move(manager)),
      width(width),
      height(height),
      bandRows(chooseBandRows(height, bandRowsLimit)),
      bands(hasPixels(width, height) ? width : 0, hasPixels(width, height) ? height : 0, bandRows),
      bins(bands.getBandCount()) {}

SpriteDrawer::~SpriteDrawer() = default;

Rect SpriteDrawer::bandArea(std::uint32_t band) const {
  std::uint32_t const top = band * bandRows;
  std::uint32_t const bottom = std::min(static_cast<std::uint32_t>(height), top + bandRows);
  return {0, static_cast<std::int32_t>(top), width, static_cast<std::int32_t>(bottom)};
}

void SpriteDrawer::invalidate(const Rect& rect) {
  // Without bands the screen rectangle is empty, and intersectRect would
  // return rect unclipped.
  if (bands.getBandCount() == 0) return;
  Rect const clipped = intersectRect(rect, {0, 0, width, height});
  // Neither edge of clipped is negative: intersectRect gives {0, 0, 0, 0}
  // for anything wholly above the screen, so the unsigned band arithmetic is
  // exact.
  std::uint32_t const firstBand = static_cast<std::uint32_t>(clipped.top) / bandRows;
  std::uint32_t const endBand =
      std::min(bands.getBandCount(), (static_cast<std::uint32_t>(clipped.bottom) + bandRows - 1) / bandRows);
  for (std::uint32_t band = firstBand; band < endBand; ++band) {
    // An empty clipped area yields the band's whole area here, as the
    // intersection of an empty rectangle with another does.
    Rect const part = intersectRect(clipped, bandArea(band));
    if (hasArea(part)) bands.add(band, part);
  }
  if (!isEmpty(clipped)) dirty = true;
}

void SpriteDrawer::refreshItem(std::uint32_t position, const ISprite& sprite) noexcept {
  try {
    if (position >= items.size()) items.resize(std::size_t{position} + 1);
    items[position] =
        makeDrawItem(sprite.getDrawRecord(), sprite.isVisible(), width, height, pixels::activeKernelTable());
  } catch (const std::exception&) {
    refreshAll = true;
  }
}

bool SpriteDrawer::removeSprite(const ISprite& sprite) {
  auto const strongManager = manager.lock();
  if (!strongManager || !strongManager->holds(sprite)) return false;
  // A hidden or transparent sprite changed no pixel.
  if (sprite.isVisible() && sprite.getOpacity() != 0) invalidate(sprite.getDrawRecord().rect);
  std::optional<std::uint32_t> const position = strongManager->remove(sprite);
  if (*position < items.size()) items[*position] = DrawItem{};
  return true;
}

void SpriteDrawer::refreshItems(SpriteManager& manager) {
  bool const all = refreshAll || manager.getLayout() != itemsLayout;
  std::span<const std::uint32_t> const unread = manager.takeUnread();
  // Whatever fails from here on, the next frame reads every record again.
  refreshAll = true;
  const auto& entries = manager.getEntries();
  items.resize(entries.size());
  const pixels::KernelTable& kernels = pixels::activeKernelTable();
  auto const refresh = [&](std::size_t position) {
    const ISprite* const sprite = entries[position].sprite.get();
    items[position] =
        sprite ? makeDrawItem(sprite->getDrawRecord(), sprite->isVisible(), width, height, kernels) : DrawItem{};
  };
  if (all) {
    for (std::size_t position = 0; position < entries.size(); ++position) refresh(position);
  } else {
    for (std::uint32_t const position : unread) refresh(position);
  }
  itemsLayout = manager.getLayout();
  refreshAll = false;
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

// One pass over the slice's items, in drawing order, so that every band list
// keeps that order; the slices' lists of a band, one after the other, keep it
// too. Item rectangles lie inside the screen and have area, so the unsigned
// band arithmetic is exact.
void SpriteDrawer::binSlice(std::uint32_t slice) {
  std::uint32_t const bandCount = bands.getBandCount();
  std::vector<std::uint32_t>* const sliceBins = &bins[std::size_t{slice} * bandCount];
  std::size_t const count = items.size();
  auto const first = static_cast<std::uint32_t>(count * slice / slices);
  auto const end = static_cast<std::uint32_t>(count * (slice + 1) / slices);
  for (std::uint32_t position = first; position < end; ++position) {
    const DrawItem& item = items[position];
    if (item.kind == DrawItem::Kind::Nothing) continue;
    std::uint32_t const top = static_cast<std::uint32_t>(item.rect.top) / bandRows;
    std::uint32_t const last = static_cast<std::uint32_t>(item.rect.bottom - 1) / bandRows;
    for (std::uint32_t band = top; band <= last; ++band) {
      if (bands.touches(band, item.rect.left, item.rect.right)) sliceBins[band].push_back(position);
    }
  }
}

void SpriteDrawer::forgetFrame() {
  for (auto& bin : bins) bin.clear();
  runs.clear();
  runStart.clear();
}

void SpriteDrawer::beginFrame(std::uint32_t sliceCount) {
  // Outside a frame the lists are empty; forgetting again keeps a frame
  // whose beginFrame failed halfway from drawing its items twice next time.
  forgetFrame();
  auto const strongManager = manager.lock();
  if (!strongManager || !dirty) return;
  strongManager->sortIfNeeded();
  refreshItems(*strongManager);
  collectRuns();
  slices = std::max(sliceCount, 1u);
  // Allocates only when the number of slices changes.
  bins.resize(std::size_t{slices} * bands.getBandCount());
  if (slices == 1) binSlice(0);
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
                            std::int32_t rowCount) const {
  std::span<const Rect> const bandRuns = getRuns(index);
  if (!dirty || bandRuns.empty()) return;
  std::int32_t const bandTop = static_cast<std::int32_t>(static_cast<std::uint32_t>(index) * bandRows);
  // Runs lie inside the band; the rows given may be fewer.
  Rect const limit{0, bandTop, columns, bandTop + rowCount};
  forEachItemInBand(index, [&](const DrawItem& item) {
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
  drawBand(index, pixels.get(), bandImage.getPitch(), bandImage.getWidth(), bandImage.getHeight());
}

void SpriteDrawer::endFrame() {
  if (!dirty) return;
  forgetFrame();
  bands.clear();
  dirty = false;
}

}  // namespace zelvor
