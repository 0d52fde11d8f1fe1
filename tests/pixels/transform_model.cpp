// The transformed-picture model: see transform_model.h. Everything is
// computed per destination pixel from its indices, the way the rules are
// stated.
#include "transform_model.h"

#include <algorithm>
#include <cstdint>

namespace model {
namespace {

// Rounds the quotient toward negative infinity, where C++ `/` truncates toward zero; centres and
// neighbours left of or above the part are negative. Example: floorDivide(-3, 2) gives q = -1, the
// remainder -1 is nonzero and the signs differ, so it returns -2. b must be nonzero.
std::int64_t floorDivide(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

// The centre of destination pixel i in the turned picture, times 2^16,
// rounded down: (i + 1/2) × size / count.
std::int64_t centre(int i, int size, int count) { return floorDivide((2 * std::int64_t{i} + 1) * size * 32768, count); }

// Turned (x, y) back to the flipped part (u, v), then to the part itself.
void untransform(const Transform& t, std::int64_t x, std::int64_t y, std::int64_t& px, std::int64_t& py) {
  // The part's own size, before the turn; the flipped coordinates u, v run over 0..sw-1 and
  // 0..sh-1.
  std::int64_t const sw = t.part.right - t.part.left;
  std::int64_t const sh = t.part.bottom - t.part.top;
  std::int64_t u = 0;
  std::int64_t v = 0;
  // Undoes the quarter turns, taking turned coordinates back to flipped-part ones. Example with
  // turns 1 and sh = 4: turned (0, 0) becomes u = 0, v = 3. A turn count outside 0..3 leaves u and
  // v at 0.
  switch (t.turns) {
    case 0: u = x, v = y; break;
    case 1: u = y, v = sh - 1 - x; break;
    case 2: u = sw - 1 - x, v = sh - 1 - y; break;
    case 3: u = sw - 1 - y, v = x; break;
  }
  // The flip is undone after the turn, so a picture is flipped first and turned second; bit 0
  // mirrors columns and bit 1 mirrors rows.
  if (t.flip & 1) u = sw - 1 - u;
  if (t.flip & 2) v = sh - 1 - v;
  px = t.part.left + u;
  py = t.part.top + v;
}

// Blue, green, red and the fourth byte, kept as ints so the weighted sums and tints need no casts.
struct Channels {
  int byte[4];
};

Channels read(const SourceFrame& s, std::int64_t x, std::int64_t y) {
  // x and y must lie inside the picture; each caller checks or clamps them first.
  const std::uint8_t* p = &s.bytes[std::size_t(y * s.pitch + x * bytesPerPixel(s.format))];
  SourcePixel const c = convert(s.format, p);
  int fourth = 0;
  // The fourth channel is alpha for formats 2 and 3, the spare byte for format 4, and 0 for any
  // other format.
  if (s.format == 2 || s.format == 3) fourth = c.alpha;
  if (s.format == 4) fourth = c.fourth;
  return {{c.blue, c.green, c.red, fourth}};
}

}  // namespace

bool sample(const SourceFrame& source, const Transform& t, int i, int j, Sample& out) {
  // An odd number of quarter turns swaps the part's width and height, so tw and th are the size of
  // the turned picture.
  bool const turned = t.turns % 2 == 1;
  int const tw = turned ? t.part.bottom - t.part.top : t.part.right - t.part.left;
  int const th = turned ? t.part.right - t.part.left : t.part.bottom - t.part.top;
  int const dw = t.destination.right - t.destination.left;
  int const dh = t.destination.bottom - t.destination.top;
  // Centres in 16.16 fixed point. Example: i = 0, tw = 4, dw = 8 gives 1 × 4 × 32768 / 8 = 16384,
  // a quarter of a pixel.
  std::int64_t const cx = centre(i, tw, dw);
  std::int64_t const cy = centre(j, th, dh);
  // Inside: both the part (always, by the formula) and the picture.
  int const left = std::max(t.part.left, 0);
  int const top = std::max(t.part.top, 0);
  int const right = std::min(t.part.right, source.width);
  int const bottom = std::min(t.part.bottom, source.height);
  std::int64_t px = 0;
  std::int64_t py = 0;
  // The same pixel test serves both filters: it uses the turned pixel that holds the centre, so
  // linear filtering draws exactly where nearest would.
  untransform(t, floorDivide(cx, 65536), floorDivide(cy, 65536), px, py);
  if (px < left || px >= right || py < top || py >= bottom) return false;

  Channels result{};
  if (!t.linear) {
    result = read(source, px, py);
  } else {
    // Moving back half a pixel makes x0 the pixel whose centre lies at or left of the sample
    // point. fx is that distance in 1/256 pixel steps, 0..255, because the remainder is 0..65535.
    std::int64_t const sx = cx - 32768;
    std::int64_t const sy = cy - 32768;
    std::int64_t const x0 = floorDivide(sx, 65536);
    std::int64_t const y0 = floorDivide(sy, 65536);
    std::int64_t const fx = (sx - x0 * 65536) / 256;
    std::int64_t const fy = (sy - y0 * 65536) / 256;
    std::int64_t sums[4] = {0, 0, 0, 0};
    for (int b = 0; b < 2; ++b) {
      for (int a = 0; a < 2; ++a) {
        // The four weights always add up to 256 × 256 = 65536. Example: fx = 64 and fy = 0 give
        // 192 × 256 to the left pair and 64 × 256 to the right pair.
        std::int64_t const weight = (a ? fx : 256 - fx) * (b ? fy : 256 - fy);
        std::int64_t nx = 0;
        std::int64_t ny = 0;
        // Each neighbour is untransformed on its own and then clamped, so at the part's or the
        // picture's edge the nearest edge pixel is repeated.
        untransform(t, x0 + a, y0 + b, nx, ny);
        nx = std::clamp<std::int64_t>(nx, left, right - 1);
        ny = std::clamp<std::int64_t>(ny, top, bottom - 1);
        Channels const c = read(source, nx, ny);
        for (int k = 0; k < 4; ++k) sums[k] += c.byte[k] * weight;
      }
    }
    // Adding 32768 rounds the sum, which is weighted by 65536, to the nearest byte; the sums are
    // never negative.
    for (int k = 0; k < 4; ++k) result.byte[k] = int((sums[k] + 32768) / 65536);
  }
  // Only the three colours are tinted, each by scale(...)/256; the fourth channel is kept as
  // sampled.
  if (t.tinted) {
    result.byte[0] = result.byte[0] * scale(t.tintBlue) / 256;
    result.byte[1] = result.byte[1] * scale(t.tintGreen) / 256;
    result.byte[2] = result.byte[2] * scale(t.tintRed) / 256;
  }
  out = {result.byte[0], result.byte[1], result.byte[2], result.byte[3]};
  return true;
}

void drawTransformed(Frame& frame, int frameTop, const SourceFrame& source, const Transform& t,
                     const zelvor::Rect& clip) {
  // Opacity 0, or a mode outside 0..4, draws nothing and leaves every fourthSignificant flag
  // unchanged.
  if (t.opacity == 0 || t.mode < 0 || t.mode > 4) return;
  bool const hasAlpha = source.format == 2 || source.format == 3;
  // Only Normal mode at full opacity from a format-4 source writes the fourth byte; in every other
  // case that byte is left as it was.
  bool const copiesWhole = t.mode == 0 && t.opacity == 255 && source.format == 4;
  // Only screen pixels that lie in both the clip and the destination are visited.
  for (int y = std::max(clip.top, t.destination.top); y < std::min(clip.bottom, t.destination.bottom); ++y) {
    for (int x = std::max(clip.left, t.destination.left); x < std::min(clip.right, t.destination.right); ++x) {
      Sample s{};
      if (!sample(source, t, x - t.destination.left, y - t.destination.top, s)) continue;
      // Frame rows count from frameTop, and columns count from screen column 0, at 4 bytes a
      // pixel.
      std::uint8_t* p = &frame.bytes[std::size_t((y - frameTop) * frame.pitch + x * 4)];
      blendPixel(p, t.mode, s.blue, s.green, s.red, weight(t.opacity, hasAlpha, s.fourth));
      if (copiesWhole) p[3] = static_cast<std::uint8_t>(s.fourth);
      // Records for the comparison whether this pixel's fourth byte is defined; undrawn pixels
      // keep the flag they had.
      frame.fourthSignificant[std::size_t((y - frameTop) * frame.width + x)] = copiesWhole;
    }
  }
}

}  // namespace model
