// The share of the screen that a frame's changes cover: the union of
// rectangles (a moved sprite's old and new bounds), counted pixel by pixel
// over a bitmap of the screen, so that overlaps count once. Used by one
// thread at a time (the render thread, in a frame callback).
#pragma once

#include "pixels/rect.h"

#include <cstdint>
#include <vector>

namespace zelvor::bench {

class ChangedArea {
 public:
  ChangedArea(std::int32_t width, std::int32_t height);

  // Adds the part of the rectangle that lies on the screen.
  void add(const Rect& rect);
  // The share of the screen's pixels that the rectangles added since the
  // last call cover, 0 to 1; starts the next frame's union empty.
  double takeShare();

 private:
  std::int32_t width, height;
  std::vector<std::uint8_t> covered;  // one byte per pixel, row after row
  std::vector<Rect> added;            // clipped, to clear only what was set
  std::int64_t coveredPixels = 0;
};

}  // namespace zelvor::bench
