// Rectangles: the emptiness test counts only equality, an empty operand of
// intersectRect and unionRect yields the other one, and a rectangle placed
// near the ends of the 32-bit range stops there instead of wrapping.
#include "pixels/rect.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace {

using zelvor::Rect;

constexpr std::int32_t maxCoordinate = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t minCoordinate = std::numeric_limits<std::int32_t>::min();

TEST(IsEmpty, OnlyEqualEdgesCountButInvertedRectsHaveNoArea) {
  struct Case {
    Rect r;
    bool empty;
    bool area;
  };
  Case const cases[] = {
      {{0, 0, 0, 0}, true, false},  {{3, 1, 3, 9}, true, false},  {{1, 4, 9, 4}, true, false},
      {{0, 0, 1, 1}, false, true},  {{5, 1, 3, 4}, false, false},  // left > right is not empty by this test
      {{1, 5, 3, 4}, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(zelvor::isEmpty(c.r), c.empty) << c.r.left << " " << c.r.top << " " << c.r.right << " " << c.r.bottom;
    EXPECT_EQ(zelvor::hasArea(c.r), c.area) << c.r.left << " " << c.r.top << " " << c.r.right << " " << c.r.bottom;
  }
}

TEST(IntersectRect, Cases) {
  struct Case {
    Rect a;
    Rect b;
    Rect result;
  };
  Case const cases[] = {
      {{0, 0, 0, 5}, {1, 1, 4, 4}, {1, 1, 4, 4}},       // empty a yields b
      {{1, 1, 4, 4}, {2, 2, 2, 7}, {1, 1, 4, 4}},       // empty b yields a
      {{1, 1, 4, 4}, {5, 0, 9, 9}, {0, 0, 0, 0}},       // disjoint
      {{1, 1, 4, 4}, {4, 0, 9, 9}, {4, 1, 4, 4}},       // touching: zero width
      {{1, 1, 4, 4}, {0, 4, 9, 9}, {1, 4, 4, 4}},       // touching: zero height
      {{2, 3, 10, 8}, {0, 0, 800, 10}, {2, 3, 10, 8}},  // inside
      {{0, 0, 800, 10}, {2, 3, 10, 8}, {2, 3, 10, 8}},  // the other order
      {{-5, -5, 5, 5}, {0, 0, 10, 10}, {0, 0, 5, 5}},   // negative coordinates
      {{-10, 0, -5, 5}, {0, 0, 10, 10}, {0, 0, 0, 0}},  // wholly to the left
      {{0, 20, 10, 30}, {0, 0, 10, 10}, {0, 0, 0, 0}},  // wholly below
  };
  for (const Case& c : cases) {
    EXPECT_EQ(zelvor::intersectRect(c.a, c.b), c.result)
        << "{" << c.a.left << ", " << c.a.top << ", " << c.a.right << ", " << c.a.bottom << "} and {" << c.b.left
        << ", " << c.b.top << ", " << c.b.right << ", " << c.b.bottom << "}";
  }
}

TEST(UnionRect, EmptyOperandYieldsTheOtherElseTheBoundingBox) {
  EXPECT_EQ(zelvor::unionRect({0, 0, 0, 0}, {1, 2, 3, 4}), (Rect{1, 2, 3, 4}));
  EXPECT_EQ(zelvor::unionRect({1, 2, 3, 4}, {5, 5, 5, 9}), (Rect{1, 2, 3, 4}));
  EXPECT_EQ(zelvor::unionRect({5, 12, 25, 20}, {100, 12, 110, 13}), (Rect{5, 12, 110, 20}));
  EXPECT_EQ(zelvor::unionRect({-4, 3, 2, 8}, {0, -1, 1, 2}), (Rect{-4, -1, 2, 8}));
}

TEST(RectAt, FarEdgesStopAtTheEndsOfTheRange) {
  struct Case {
    std::int32_t x, y;
    std::int64_t width, height;
    Rect rect;
  };
  Case const cases[] = {
      {75, 75, 32, 16, {75, 75, 107, 91}},
      {-10, 500, -20, 0, {-10, 500, -30, 500}},  // inverted and flat shapes keep their sign
      {maxCoordinate - 5, maxCoordinate, 32, 1, {maxCoordinate - 5, maxCoordinate, maxCoordinate, maxCoordinate}},
      {minCoordinate + 3, 0, -10, 4, {minCoordinate + 3, 0, minCoordinate, 4}},
      {minCoordinate,
       minCoordinate,
       std::int64_t{maxCoordinate} * 2 + 1,
       1,
       {minCoordinate, minCoordinate, maxCoordinate, minCoordinate + 1}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(zelvor::rectAt(c.x, c.y, c.width, c.height), c.rect) << c.x << ", " << c.y;
  }
}

}  // namespace
