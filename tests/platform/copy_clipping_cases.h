// The rectangles on which both copies to a window, StretchDIBits and BitBlt,
// are checked against a per-pixel model: a 24 × 16 source on a 40 × 30
// client, whole, inside, past each edge of the client and of the source, and
// wholly outside either. Test-only; constant.
#pragma once

namespace zelvor::testing {

inline constexpr int copyClientWidth = 40;
inline constexpr int copyClientHeight = 30;
inline constexpr int copySourceWidth = 24;
inline constexpr int copySourceRows = 16;

struct CopyCase {
  const char* what;
  int xDest, yDest, width, height, xSrc, ySrc;
};

inline constexpr CopyCase copyClippingCases[] = {
    {"whole source", 0, 0, 24, 16, 0, 0},
    {"inner rectangle elsewhere on the client", 5, 7, 10, 6, 3, 4},
    {"a band narrower than the source", 13, 8, 7, 4, 13, 8},
    {"past the client's left and top", -4, -3, 12, 10, 2, 2},
    {"past the client's right and bottom", 30, 25, 10, 8, 0, 0},
    {"source running off the source's last row and right", 0, 0, 10, 10, 18, 12},
    {"source before the first row and left of the source", 0, 0, 10, 10, -5, -4},
    {"one pixel", 39, 29, 1, 1, 23, 15},
    {"wholly outside the client", 50, 0, 10, 10, 0, 0},
    {"wholly outside the source", 0, 0, 10, 10, 30, 0},
};

}  // namespace zelvor::testing
