// The bitmap of changed pixels (one thread at a time; see changed_area.h).
#include "bench/changed_area.h"

#include <algorithm>
#include <cstddef>

namespace zelvor::bench {

ChangedArea::ChangedArea(std::int32_t width, std::int32_t height)
    : width(width), height(height), covered(static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {}

void ChangedArea::add(const Rect& rect) {
  // Clipping keeps the loops inside the bitmap: a rectangle from x = -5 to 10 on a 640-wide screen
  // becomes 0 to 10, and one lying wholly off screen has no area left and is dropped.
  Rect const clipped{std::max(rect.left, 0), std::max(rect.top, 0), std::min(rect.right, width),
                     std::min(rect.bottom, height)};
  if (!hasArea(clipped)) return;
  added.push_back(clipped);
  for (std::int32_t y = clipped.top; y < clipped.bottom; ++y) {
    std::uint8_t* row = covered.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
    for (std::int32_t x = clipped.left; x < clipped.right; ++x) {
      // Adds 1 only for a pixel not yet set, so overlaps count once: two 10 × 10 rectangles
      // sharing a 5 × 5 corner give 175, not 200.
      coveredPixels += 1 - row[x];
      row[x] = 1;
    }
  }
}

double ChangedArea::takeShare() {
  double const share = static_cast<double>(coveredPixels) / (static_cast<double>(width) * height);
  // Clears only the rectangles that were added, so the cost follows what changed rather than the
  // screen's size.
  for (const Rect& r : added) {
    for (std::int32_t y = r.top; y < r.bottom; ++y) {
      std::uint8_t* row = covered.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
      std::fill(row + r.left, row + r.right, std::uint8_t{0});
    }
  }
  added.clear();
  coveredPixels = 0;
  return share;
}

}  // namespace zelvor::bench
