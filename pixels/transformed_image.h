// A picture drawn flipped, turned by quarter turns, stretched over a
// destination rectangle of any size (nearest or linear) and tinted, under a
// blend mode and an opacity: settled once per change of the sprite into a
// plain TransformedImage, then drawn in any number of parts (bands, runs),
// each part exactly the pixels drawing the whole would give it. The transform
// order and the sample formula are stated once, in transform_sampling.h.
// Settling is pure; drawing reads the operation and the picture and writes
// only the part's pixels, so any number of drawing threads may draw parts of
// one operation at once.
#pragma once

#include "image/image.h"
#include "pixels/blend.h"
#include "pixels/colour.h"
#include "pixels/kernel_tables.h"
#include "pixels/rect.h"

#include <cstddef>
#include <cstdint>
#include <optional>

namespace zelvor::pixels {

enum class Flip : std::uint8_t { Neither = 0, Horizontal = 1, Vertical = 2, Both = 3 };

// Clockwise.
enum class QuarterTurns : std::uint8_t { Zero = 0, Quarter = 1, Half = 2, ThreeQuarters = 3 };

enum class Filter : std::uint8_t { Nearest = 0, Linear = 1 };

struct Tint {
  std::uint8_t red;
  std::uint8_t green;
  std::uint8_t blue;
};

// The picture's pixels as the operation reads them: rows pitch bytes apart
// (positive), an Image's 15 tail bytes after the last row.
struct PictureRows {
  const std::uint8_t* pixels;
  std::int32_t pitch;
  PixelFormat format;
  std::int32_t width;
  std::int32_t height;
};

struct TransformSettings {
  PictureRows picture;
  Rect part;         // in picture coordinates; may reach beyond the picture
  Rect destination;  // screen coordinates; its size is the drawn size
  Flip flip = Flip::Neither;
  QuarterTurns turns = QuarterTurns::Zero;
  Filter filter = Filter::Nearest;
  std::optional<Tint> tint;
  BlendMode mode = Normal;
  std::uint8_t opacity = 255;
};

// One axis of the destination: where it starts on the screen, its size D,
// the turned part's size T along it, and the turned indices [low, high] that
// lie inside the part and the picture.
struct TransformAxis {
  std::int32_t destinationStart;
  std::int32_t destinationSize;
  std::int32_t sourceSize;
  std::int32_t low;
  std::int32_t high;
};

// A settled operation: plain data, copied freely. It draws nothing when both
// kernels are null. A picture that is neither scaled nor turned a quarter is
// drawn by composite straight from its rows: the image kernels' rows, read
// right to left for a horizontal flip, with a negative row stride for a
// vertical one, tinted or not. Any other is drawn by sampled, from the
// sample offsets of each part.
struct TransformedImage {
  TransformKernel composite;
  SampleKernel sampled;
  const std::uint8_t* base;  // the picture pixel at turned (x.low, y.low)
  std::int32_t strideX;      // bytes from one turned column to the next
  std::int32_t strideY;      // bytes from one turned row to the next
  TransformAxis x;
  TransformAxis y;
  std::uint16_t opacityWeight;
  bool linear;         // sampled weighs two neighbours per axis
  std::uint32_t tint;  // 0x00RRGGBB
};

struct SettledTransform {
  TransformedImage operation;
  Rect covered;  // the screen pixels it draws; without area when it draws nothing
};

SettledTransform settleTransformedImage(const KernelTable& kernels, const TransformSettings& settings);

// Draws the pixels of clip (screen coordinates, inside the screen) that lie
// in the destination rectangle into rows whose first is screen row rowsTop,
// column 0, pitch bytes apart (negative for rows stored bottom up).
void drawTransformedPart(const TransformedImage& operation, const Rect& clip, std::uint8_t* rows, std::ptrdiff_t pitch,
                         std::int32_t rowsTop);

}  // namespace zelvor::pixels
