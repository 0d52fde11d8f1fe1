// Transformed pictures: settling the case once, drawing parts of it. See
// transformed_image.h; the geometry follows transform_sampling.h, whose
// AxisSampler is the only place a sample position is computed.
//
// A picture that is neither scaled nor turned a quarter is drawn by a
// transform kernel straight from its rows. Any other is drawn in chunks of at
// most maxChunkSide columns and rows and sampleGridPixels pixels: each chunk's
// columns and rows are sampled here, once, and the sample kernel draws the
// grid of their offsets. Every kernel weighs a pixel by its format's rule
// (its alpha, or the opacity alone) exactly as drawing the format itself
// would, so a transformed picture blends as an untransformed one does.
#include "pixels/transformed_image.h"

#include "pixels/transform_sampling.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>

namespace zelvor::pixels {
namespace {

constexpr std::int32_t maxChunkSide = 512;

bool isBlendMode(BlendMode mode) { return static_cast<std::uint32_t>(mode) < std::uint32_t{blendModeCount}; }

// One picture axis (x or y): the part's extent on it, the part of that inside
// the picture, and the bytes from one pixel to the next.
struct PictureAxis {
  std::int64_t partStart;
  std::int64_t partEnd;
  std::int64_t validStart;
  std::int64_t validEnd;
  std::int32_t stride;
};

// A turned axis as the picture axis it runs along, and whether it runs
// against it.
struct Feed {
  int pictureAxis;
  bool reversed;
};

// Which picture axis the turned x and y axes run along, before flipping:
// R(x, y) = F(y, Sh − 1 − x) for one quarter turn, and so on.
constexpr Feed turnedX[4] = {{0, false}, {1, true}, {0, true}, {1, false}};
constexpr Feed turnedY[4] = {{1, false}, {0, false}, {1, true}, {0, true}};

struct SettledAxis {
  TransformAxis axis;
  std::int64_t lowCoordinate;  // the picture coordinate of turned index low
  int pictureAxis;
  std::int32_t stride;
};

// Sizes up to 2^31 − 1 keep every product of the sampler within 64 bits.
constexpr std::int64_t largestSize = std::numeric_limits<std::int32_t>::max();

bool settleAxis(Feed feed, bool flipped, const PictureAxis (&picture)[2], std::int64_t destinationStart,
                std::int64_t destinationSize, SettledAxis& out) {
  PictureAxis const& p = picture[feed.pictureAxis];
  bool const reversed = feed.reversed != flipped;
  std::int64_t const size = p.partEnd - p.partStart;
  if (size > largestSize || destinationSize > largestSize) return false;
  std::int64_t const low = reversed ? p.partEnd - p.validEnd : p.validStart - p.partStart;
  std::int64_t const high = reversed ? p.partEnd - 1 - p.validStart : p.validEnd - 1 - p.partStart;
  out.axis = {static_cast<std::int32_t>(destinationStart), static_cast<std::int32_t>(destinationSize),
              static_cast<std::int32_t>(size), static_cast<std::int32_t>(low), static_cast<std::int32_t>(high)};
  out.lowCoordinate = reversed ? p.validEnd - 1 : p.validStart;
  out.pictureAxis = feed.pictureAxis;
  out.stride = reversed ? -p.stride : p.stride;
  return true;
}

// The destination indices whose nearest turned index lies in [low, high]:
// i ≥ ceil(2D × low / T) / 2 and i < ceil(2D × (high + 1) / T) / 2, which
// is floor((2i + 1) × T / 2D) ≥ low and ≤ high solved for i.
struct Range {
  std::int32_t begin;
  std::int32_t end;
};
Range coveredRange(const TransformAxis& a) {
  auto const ceilDivide = [](std::uint64_t n, std::uint64_t d) { return (n + d - 1) / d; };
  std::uint64_t const twiceD = 2 * std::uint64_t(std::uint32_t(a.destinationSize));
  std::uint64_t const t = std::uint32_t(a.sourceSize);
  std::uint64_t const begin = ceilDivide(twiceD * std::uint32_t(a.low), t) / 2;
  std::uint64_t const end = ceilDivide(twiceD * (std::uint64_t(std::uint32_t(a.high)) + 1), t) / 2;
  auto const size = std::uint64_t(std::uint32_t(a.destinationSize));
  return {static_cast<std::int32_t>((std::min)(begin, size)), static_cast<std::int32_t>((std::min)(end, size))};
}

// Samples destination indices [from, to) of an axis: for each covered index,
// its byte offset from the axis's low index (nearest), or the offsets of both
// neighbours and the far one's weight (linear). Returns the first covered
// index written and how many were.
struct Sampled {
  std::int32_t first;
  std::int32_t count;
};
struct AxisSamples {
  std::int32_t near[maxChunkSide];
  std::int32_t far[maxChunkSide];
  std::uint8_t weights[maxChunkSide];
};
template <bool linear>
Sampled sampleAxis(const TransformAxis& a, std::int32_t stride, std::int32_t from, std::int32_t to, AxisSamples& out) {
  AxisSampler sampler(a.sourceSize, a.destinationSize, from);
  std::int32_t i = from;
  for (; i < to && sampler.nearest() < a.low; ++i) sampler.next();
  Sampled result{i, 0};
  for (; i < to && sampler.nearest() <= a.high; ++i, sampler.next()) {
    if constexpr (linear) {
      std::int32_t const near = sampler.linearNear();
      out.near[result.count] = (clampIndex(near, a.low, a.high) - a.low) * stride;
      out.far[result.count] = (clampIndex(near + 1, a.low, a.high) - a.low) * stride;
      out.weights[result.count] = static_cast<std::uint8_t>(sampler.linearWeight());
    } else {
      out.near[result.count] = (sampler.nearest() - a.low) * stride;
    }
    ++result.count;
  }
  return result;
}

template <bool linear>
void drawSampled(const TransformedImage& op, std::int32_t i0, std::int32_t i1, std::int32_t j0, std::int32_t j1,
                 std::uint8_t* rows, std::ptrdiff_t pitch, std::int32_t rowsTop) {
  AxisSamples columnSamples;
  AxisSamples rowSamples;
  for (std::int32_t columnsFrom = i0; columnsFrom < i1; columnsFrom += maxChunkSide) {
    std::int32_t const columnsTo = (std::min)(i1, columnsFrom + maxChunkSide);
    Sampled const columns = sampleAxis<linear>(op.x, op.strideX, columnsFrom, columnsTo, columnSamples);
    if (columns.count == 0) continue;
    std::int32_t const rowsPerChunk = (std::min)(maxChunkSide, sampleGridPixels / columns.count);
    for (std::int32_t rowsFrom = j0; rowsFrom < j1; rowsFrom += rowsPerChunk) {
      std::int32_t const rowsTo = (std::min)(j1, rowsFrom + rowsPerChunk);
      Sampled const sampledRows = sampleAxis<linear>(op.y, op.strideY, rowsFrom, rowsTo, rowSamples);
      if (sampledRows.count == 0) continue;
      std::int32_t const screenX = op.x.destinationStart + columns.first;
      std::int32_t const screenY = op.y.destinationStart + sampledRows.first;
      op.sampled(
          {rows + (screenY - rowsTop) * pitch + std::ptrdiff_t{screenX} * 4, pitch, columns.count, sampledRows.count},
          {op.base, columnSamples.near, rowSamples.near, columnSamples.far, rowSamples.far, columnSamples.weights,
           rowSamples.weights, columns.count, sampledRows.count},
          op.opacityWeight, op.tint);
    }
  }
}

}  // namespace

SettledTransform settleTransformedImage(const KernelTable& kernels, const TransformSettings& s) {
  SettledTransform const nothing{{}, {0, 0, 0, 0}};
  PictureRows const& picture = s.picture;
  auto const format = static_cast<std::uint32_t>(picture.format);
  if (!picture.pixels || picture.width <= 0 || picture.height <= 0 || picture.pitch <= 0) return nothing;
  if (!hasArea(s.part) || !hasArea(s.destination) || s.opacity == 0 || !isBlendMode(s.mode) ||
      format >= std::uint32_t{pixelFormatCount}) {
    return nothing;
  }
  std::int32_t const bytes = bytesPerPixel(picture.format);
  PictureAxis const axes[2] = {
      {s.part.left, s.part.right, (std::max)(s.part.left, 0), (std::min)(s.part.right, picture.width), bytes},
      {s.part.top, s.part.bottom, (std::max)(s.part.top, 0), (std::min)(s.part.bottom, picture.height), picture.pitch}};
  if (axes[0].validStart >= axes[0].validEnd || axes[1].validStart >= axes[1].validEnd) return nothing;

  auto const turns = static_cast<std::uint32_t>(s.turns) & 3u;
  auto const flip = static_cast<std::uint32_t>(s.flip);
  bool const flipped[2] = {(flip & 1u) != 0, (flip & 2u) != 0};
  Feed const fx = turnedX[turns];
  Feed const fy = turnedY[turns];
  std::int64_t const width = std::int64_t{s.destination.right} - s.destination.left;
  std::int64_t const height = std::int64_t{s.destination.bottom} - s.destination.top;
  SettledAxis x{};
  SettledAxis y{};
  if (!settleAxis(fx, flipped[fx.pictureAxis], axes, s.destination.left, width, x) ||
      !settleAxis(fy, flipped[fy.pictureAxis], axes, s.destination.top, height, y)) {
    return nothing;
  }
  Range const columns = coveredRange(x.axis);
  Range const rows = coveredRange(y.axis);
  if (columns.begin >= columns.end || rows.begin >= rows.end) return nothing;

  std::int64_t const pictureX = x.pictureAxis == 0 ? x.lowCoordinate : y.lowCoordinate;
  std::int64_t const pictureY = x.pictureAxis == 0 ? y.lowCoordinate : x.lowCoordinate;
  TransformedImage op{};
  op.base = picture.pixels + pictureY * picture.pitch + pictureX * bytes;
  op.strideX = x.stride;
  op.strideY = y.stride;
  op.x = x.axis;
  op.y = y.axis;
  op.opacityWeight = static_cast<std::uint16_t>(scale256(s.opacity));
  // A white tint changes nothing: the untinted kernels draw it.
  bool const tinted = s.tint && (s.tint->red & s.tint->green & s.tint->blue) != 255;
  op.tint = tinted ? std::uint32_t{s.tint->red} << 16 | std::uint32_t{s.tint->green} << 8 | s.tint->blue : 0xFFFFFFu;
  bool const partial = s.opacity != 255;
  bool const scaled = x.axis.sourceSize != x.axis.destinationSize || y.axis.sourceSize != y.axis.destinationSize;
  if (!scaled && (op.strideX == bytes || op.strideX == -bytes)) {
    // Turned rows of the picture are its rows, right to left for a mirrored
    // kernel; a negative row stride takes them bottom up. Untinted and
    // unmirrored, the kernel is the image kernel's own code.
    op.composite = kernels.transformed[s.mode][partial][format][op.strideX < 0][tinted];
  } else {
    // Unscaled, the linear filter's far neighbours weigh 0 everywhere.
    op.linear = scaled && s.filter == Filter::Linear;
    op.sampled = kernels.sampled[op.linear][s.mode][partial][format][tinted];
  }
  return {op,
          {s.destination.left + columns.begin, s.destination.top + rows.begin, s.destination.left + columns.end,
           s.destination.top + rows.end}};
}

void drawTransformedPart(const TransformedImage& op, const Rect& clip, std::uint8_t* rows, std::ptrdiff_t pitch,
                         std::int32_t rowsTop) {
  if ((!op.composite && !op.sampled) || !hasArea(clip)) return;
  // Destination indices, held to the destination: a clip that reaches past
  // it draws the part inside.
  auto const index = [](std::int32_t at, const TransformAxis& a) {
    return static_cast<std::int32_t>(
        std::clamp<std::int64_t>(std::int64_t{at} - a.destinationStart, 0, a.destinationSize));
  };
  std::int32_t const i0 = index(clip.left, op.x);
  std::int32_t const i1 = index(clip.right, op.x);
  std::int32_t const j0 = index(clip.top, op.y);
  std::int32_t const j1 = index(clip.bottom, op.y);
  if (op.composite) {
    // Unscaled: destination index i shows turned index i.
    std::int32_t const left = (std::max)(i0, op.x.low);
    std::int32_t const right = (std::min)(i1, op.x.high + 1);
    std::int32_t const top = (std::max)(j0, op.y.low);
    std::int32_t const bottom = (std::min)(j1, op.y.high + 1);
    if (left >= right || top >= bottom) return;
    std::int32_t const screenX = op.x.destinationStart + left;
    std::int32_t const screenY = op.y.destinationStart + top;
    op.composite({rows + (screenY - rowsTop) * pitch + std::ptrdiff_t{screenX} * 4, pitch, right - left, bottom - top},
                 {op.base + std::ptrdiff_t{left - op.x.low} * op.strideX + std::ptrdiff_t{top - op.y.low} * op.strideY,
                  op.strideY},
                 op.opacityWeight, op.tint);
  } else if (op.linear) {
    drawSampled<true>(op, i0, i1, j0, j1, rows, pitch, rowsTop);
  } else {
    drawSampled<false>(op, i0, i1, j0, j1, rows, pitch, rowsTop);
  }
}

}  // namespace zelvor::pixels
