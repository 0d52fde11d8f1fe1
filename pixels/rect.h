// Rectangles (right and bottom exclusive), their intersection, and the clip
// window through which a caller restricts a drawing operation. Values and
// pure functions: any thread.
//
// Calls are written (std::min)(...) so that the min and max macros of a client
// that includes windows.h first cannot expand them.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>

namespace zelvor {

struct Rect {
  std::int32_t left;
  std::int32_t top;
  std::int32_t right;
  std::int32_t bottom;

  friend constexpr bool operator==(const Rect&, const Rect&) = default;
};

// Only equality counts: a rectangle with left > right is not empty.
constexpr bool isEmpty(const Rect& r) { return r.left == r.right || r.top == r.bottom; }

// Stricter than isEmpty: a rectangle with left > right or top > bottom covers
// no pixel either.
constexpr bool hasArea(const Rect& r) { return r.left < r.right && r.top < r.bottom; }

// value + offset, held at the ends of the 32-bit range instead of wrapping
// round to the far side of the plane.
constexpr std::int32_t clampedOffset(std::int32_t value, std::int64_t offset) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(std::int64_t{value} + offset,
                                                            (std::numeric_limits<std::int32_t>::min)(),
                                                            (std::numeric_limits<std::int32_t>::max)()));
}

// The rectangle of the given size (negative for an inverted one) whose
// top-left corner is (x, y); its far edges stop at the ends of the range.
constexpr Rect rectAt(std::int32_t x, std::int32_t y, std::int64_t width, std::int64_t height) {
  return {x, y, clampedOffset(x, width), clampedOffset(y, height)};
}

// An empty operand yields the other one; disjoint operands yield {0, 0, 0, 0}.
constexpr Rect intersectRect(const Rect& a, const Rect& b) {
  if (isEmpty(a)) return b;
  if (isEmpty(b)) return a;
  if (a.left > b.right || b.left > a.right || a.top > b.bottom || b.top > a.bottom) return {0, 0, 0, 0};
  return {(std::max)(a.left, b.left), (std::max)(a.top, b.top), (std::min)(a.right, b.right),
          (std::min)(a.bottom, b.bottom)};
}

// The pixels both rectangles cover: without area (hasArea false) when they
// share none. Unlike intersectRect, an empty operand lets nothing through.
constexpr Rect overlap(const Rect& a, const Rect& b) {
  return {(std::max)(a.left, b.left), (std::max)(a.top, b.top), (std::min)(a.right, b.right),
          (std::min)(a.bottom, b.bottom)};
}

// Bounding box of two rectangles; an empty operand yields the other one.
constexpr Rect unionRect(const Rect& a, const Rect& b) {
  if (isEmpty(a)) return b;
  if (isEmpty(b)) return a;
  return {(std::min)(a.left, b.left), (std::min)(a.top, b.top), (std::max)(a.right, b.right),
          (std::max)(a.bottom, b.bottom)};
}

// The area of the destination that may change, and an offset added to the
// drawing rectangle first (the caller's coordinates to the destination's).
struct ClipWindow {
  Rect rect;
  std::int32_t offsetX;
  std::int32_t offsetY;
};

}  // namespace zelvor
