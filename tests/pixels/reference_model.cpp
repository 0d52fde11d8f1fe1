// The reference model: see reference_model.h. Every rule is spelt out the way
// it is stated, with no tricks, so that a disagreement points at the kernels.
#include "reference_model.h"

#include <algorithm>

namespace model {

// Only 255 is raised, so a full weight of 256 makes mix return b exactly: (b×256 + d×0)/256 = b;
// every other value passes unchanged.
int scale(int x) { return x == 255 ? 256 : x; }

// Mode numbers follow modeNames: Normal, Add, Subtract, Multiply, InverseMultiply; for example,
// InverseMultiply with d 200 and c 100 gives 55×155/256 = 33.
int channelRule(int mode, int d, int c) {
  switch (mode) {
    case 0: return c;
    case 1: return std::min(255, d + c);
    case 2: return std::max(0, d - c);
    case 3: return d * scale(c) / 256;
    case 4: return (255 - d) * scale(255 - c) / 256;
  }
  // fill and draw return before reaching here with a mode outside 0..4.
  return -1;
}

// Truncation is part of the rule: b 0, d 255 and w 128 give 127, not 128.
int mix(int b, int d, int w) { return (b * w + d * (256 - w)) / 256; }

// Colour bytes hold red first, the reverse of the frame; an alpha of 255 counts as no alpha, so
// such a colour takes the opaque path.
ColourInfo describe(const zelvor::Colour& colour) {
  auto const* b = colour.bytes;
  switch (colour.type) {
    case 0: return {b[0], b[0], b[0], 0, false, 255};
    case 1: return {b[2], b[1], b[0], 0, false, 255};
    case 2: return {b[0], b[0], b[0], b[1], b[1] != 255, b[1]};
    case 3: return {b[2], b[1], b[0], b[3], b[3] != 255, b[3]};
  }
  return {0, 0, 0, 0, false, 255};
}

// Source pixels are stored blue first; only format 4 reports its fourth byte, and never as alpha.
SourcePixel convert(int format, const std::uint8_t* p) {
  switch (format) {
    case 0: return {p[0], p[0], p[0], false, 255, -1};
    case 1: return {p[0], p[1], p[2], false, 255, -1};
    case 2: return {p[0], p[0], p[0], true, p[1], -1};
    case 3: return {p[0], p[1], p[2], true, p[3], -1};
    case 4: return {p[0], p[1], p[2], false, 255, p[3]};
  }
  return {0, 0, 0, false, 255, -1};
}

// Format 0 and unknown formats fall through to 1 byte.
int bytesPerPixel(int format) {
  switch (format) {
    case 1: return 3;
    case 2: return 2;
    case 3:
    case 4: return 4;
  }
  return 1;
}

namespace {

// Edges are half-open, so an empty or inverted rectangle contains no pixel.
bool inside(int x, int y, const zelvor::Rect& r) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

// Only the drawn rectangle moves by the clip offset; the clip's own rect stays in destination
// coordinates.
zelvor::Rect moved(const zelvor::Rect& r, const zelvor::ClipWindow* clip) {
  if (!clip) return r;
  return {r.left + clip->offsetX, r.top + clip->offsetY, r.right + clip->offsetX, r.bottom + clip->offsetY};
}

}  // namespace

// With alpha and partial opacity neither value is scaled: opacity 128 with alpha 255 gives 127.
int weight(int opacity, bool hasAlpha, int alpha) {
  if (!hasAlpha) return scale(opacity);
  if (opacity == 255) return scale(alpha);
  return opacity * alpha / 256;
}

void blendPixel(std::uint8_t* p, int mode, int blue, int green, int red, int w) {
  int const colour[3] = {blue, green, red};
  for (int k = 0; k < 3; ++k) p[k] = static_cast<std::uint8_t>(mix(channelRule(mode, p[k], colour[k]), p[k], w));
}

void fill(Frame& frame, const zelvor::Colour& colour, const zelvor::ClipWindow* clip, int mode,
          const zelvor::Rect& rect, int opacity) {
  ColourInfo const c = describe(colour);
  // Nothing is drawn, so the bytes and every fourthSignificant flag stay as they were.
  if (opacity == 0 || mode < 0 || mode > 4 || (c.hasAlpha && c.alpha == 0)) return;
  zelvor::Rect const r = moved(rect, clip);
  int const w = weight(opacity, c.hasAlpha, c.alpha);
  // Only an opaque Normal fill without alpha defines the fourth byte; every other drawn pixel's
  // fourth byte stops mattering.
  bool const storesWhole = mode == 0 && opacity == 255 && !c.hasAlpha;
  for (int y = 0; y < frame.height; ++y) {
    for (int x = 0; x < frame.width; ++x) {
      if (!inside(x, y, r) || (clip && !inside(x, y, clip->rect))) continue;
      std::uint8_t* p = &frame.bytes[y * frame.pitch + x * 4];
      blendPixel(p, mode, c.blue, c.green, c.red, w);
      if (storesWhole) p[3] = static_cast<std::uint8_t>(c.fourth);
      frame.fourthSignificant[y * frame.width + x] = storesWhole;
    }
  }
}

void draw(Frame& frame, zelvor::SourceOrigin origin, const zelvor::ClipWindow* clip, const SourceFrame& source,
          int mode, const zelvor::Rect& rect, int opacity) {
  if (opacity == 0 || mode < 0 || mode > 4 || source.format < 0 || source.format > 4) return;
  zelvor::Rect const r = moved(rect, clip);
  int const size = bytesPerPixel(source.format);
  for (int y = 0; y < frame.height; ++y) {
    for (int x = 0; x < frame.width; ++x) {
      if (!inside(x, y, r) || (clip && !inside(x, y, clip->rect))) continue;
      // The rectangle's left edge maps to origin.x: left 5, origin 2 and x 7 give column 4.
      int const sx = x - r.left + origin.x;
      int const sy = y - r.top + origin.y;
      // Pixels beyond the source are skipped and keep their significance.
      if (sx < 0 || sy < 0 || sx >= source.width || sy >= source.height) continue;
      SourcePixel const s = convert(source.format, &source.bytes[sy * source.pitch + sx * size]);
      std::uint8_t* p = &frame.bytes[y * frame.pitch + x * 4];
      blendPixel(p, mode, s.blue, s.green, s.red, weight(opacity, s.hasAlpha, s.alpha));
      bool const copiesWhole = mode == 0 && opacity == 255 && source.format == 4;
      if (copiesWhole) p[3] = static_cast<std::uint8_t>(s.fourth);
      frame.fourthSignificant[y * frame.width + x] = copiesWhole;
    }
  }
}

}  // namespace model
