// The seventy pixel kernels, the image kernels again for rows exactly 8 and
// 16 pixels wide, and the two hundred transform kernels and two hundred
// sample kernels of transformed pictures, gathered per instruction set
// into one table each: the narrow-only table (pixel by pixel, plain integer
// code), built for every processor; on x86-64 the SSE2 table (128-bit vector
// steps, and the same pixel code for the last 0 to 3), the AVX2 table (256-bit
// steps of up to 16 pixels) and the AVX-512 table (512-bit steps of 16 pixels,
// and a row's last 1 to 15 in one step under an opmask); on AArch64 the NEON
// table (128-bit steps, as SSE2's). fillRect and drawImage index the table
// chosen once for the process; tests reach every table through the functions
// below to compare them. Tables are immutable and built at compile time: any
// thread may read them.
#pragma once

#include "image/image.h"
#include "pixels/blend.h"
#include "pixels/colour.h"
#include "pixels/rect.h"

#include <cstddef>
#include <cstdint>

namespace zelvor::pixels {

inline constexpr std::int32_t pixelFormatCount = 5;

// What a fill kernel is given besides the destination and the rectangle:
// the colour's pixel value, its alpha (1..254, kernels with alpha only) and
// scale256 of the opacity (1..254, partial kernels only).
struct FillColour {
  std::uint32_t value;
  std::uint32_t alpha;
  std::uint32_t opacityWeight;
};

// The pixels a kernel draws over: width × height 4-byte pixels, both at
// least 1, the first at `first`, rows `pitch` bytes apart. The caller has
// clipped the area to its destination, and settled that there is something
// to draw: a kernel neither clips nor checks.
struct DestinationArea {
  std::uint8_t* first;
  std::ptrdiff_t pitch;
  std::int32_t width;
  std::int32_t height;
};

// The source pixel that belongs at the area's first pixel, and the source's
// pitch. The source is an Image's buffer, or one with as many bytes after
// its last row (imageTailBytes): some kernels read a few bytes past the last
// pixel of a row.
struct SourceRows {
  const std::uint8_t* first;
  std::ptrdiff_t pitch;
};

using FillKernel = void (*)(const DestinationArea& area, const FillColour& colour);

using ImageKernel = void (*)(const DestinationArea& area, SourceRows source, std::uint32_t opacityWeight);

// Test access to a table's own channel arithmetic: out[i] =
// (B(d[i], c[i]) × weight + d[i] × (256 − weight)) >> 8 for weight 0..256,
// computed by one step of the code the table's kernels run (256 takes the
// opaque path): the pixel step for stepPixels 1, a vector step of 4, 8 or 16
// pixels otherwise. Returns false, writing nothing, when the table has no
// step of that width. count is a multiple of channelRuleStep.
// An image kernel of a transformed picture: as ImageKernel, with the source
// read right to left for a mirrored kernel (source.first is the rightmost
// pixel of the first row), and its blue, green and red tinted by tint
// (0x00RRGGBB) for a tinted one.
using TransformKernel = void (*)(const DestinationArea& area, SourceRows source, std::uint32_t opacityWeight,
                                 std::uint32_t tint);

// The picture pixels a sample kernel draws: width × height of them (at most
// sampleGridPixels), each at base + columns[x] + rows[y] (bytes), or for the
// linear filter weighed between base + columns[x] or farColumns[x] and
// rows[y] or farRows[y], the far one of each pair weighing columnWeights[x]
// and rowWeights[y] out of 256. The offsets are the caller's: every one of
// them points into the picture.
struct FetchGrid {
  const std::uint8_t* base;
  const std::int32_t* columns;
  const std::int32_t* rows;
  const std::int32_t* farColumns;
  const std::int32_t* farRows;
  const std::uint8_t* columnWeights;
  const std::uint8_t* rowWeights;
  std::int32_t width;
  std::int32_t height;
};

inline constexpr std::int32_t sampleGridPixels = 4096;

// Draws the grid's samples, one per pixel of area (of the grid's size),
// tinted by tint (0x00RRGGBB) for a tinted kernel, under the kernel's mode
// and opacity class, each pixel weighed as a pixel of the picture's format.
using SampleKernel = void (*)(const DestinationArea& area, const FetchGrid& grid, std::uint32_t opacityWeight,
                              std::uint32_t tint);

inline constexpr std::int32_t filterCount = 2;

using ChannelRule = bool (*)(const std::uint8_t* d, const std::uint8_t* c, std::uint32_t weight, std::uint8_t* out,
                             std::size_t count, std::int32_t stepPixels);
inline constexpr std::size_t channelRuleStep = 48;

// The row widths that image kernels are built for besides rows of any width
// (class 0): those of the small sprites that make up most calls of a busy
// frame, each of whose rows is then one or two vector steps with nothing
// around them. A kernel of class k draws only rows exactly
// fittedRowWidths[k] pixels wide.
inline constexpr std::int32_t rowWidthClassCount = 3;
inline constexpr std::int32_t fittedRowWidths[rowWidthClassCount] = {0, 8, 16};

// The class of kernels that draws rows of the given width (at least 1).
constexpr std::int32_t rowWidthClass(std::int32_t width) {
  for (std::int32_t k = 1; k < rowWidthClassCount; ++k) {
    if (width == fittedRowWidths[k]) return k;
  }
  return 0;
}

struct KernelTable {
  const char* name;
  // [mode][partial opacity][colour has alpha]
  FillKernel fill[blendModeCount][2][2];
  // [row width class][mode][partial opacity][source format]
  ImageKernel image[rowWidthClassCount][blendModeCount][2][pixelFormatCount];
  ChannelRule channels[blendModeCount];
  // [mode][partial opacity][source format][mirrored][tinted]
  TransformKernel transformed[blendModeCount][2][pixelFormatCount][2][2];
  // [filter: nearest, linear][mode][partial opacity][source format][tinted]
  SampleKernel sampled[filterCount][blendModeCount][2][pixelFormatCount][2];
};

const KernelTable& narrowKernelTable();

// Defined only where the compiler targets x86-64.
const KernelTable& sse2KernelTable();

// The AVX2 table. Reading it is safe anywhere; running its kernels is safe
// only where avx2Supported() is true. Defined only on x86-64.
const KernelTable& avx2KernelTable();

// Whether the processor has AVX2 and the operating system saves its 256-bit
// registers. Defined only on x86-64.
bool avx2Supported();

// The AVX-512 table. Reading it is safe anywhere; running its kernels is safe
// only where avx512Supported() is true. Defined only on x86-64.
const KernelTable& avx512KernelTable();

// Whether the processor has AVX-512 F, BW and VL and the operating system
// saves the opmask and 512-bit registers. Defined only on x86-64.
bool avx512Supported();

// Defined only where the compiler targets AArch64, where NEON is part of the
// architecture.
const KernelTable& neonKernelTable();

// The table fillRect and drawImage use, chosen on first use from what the
// processor offers: on x86-64 AVX-512 where supported, else AVX2 where
// supported, else SSE2; on AArch64 NEON; the narrow table on every other
// processor.
const KernelTable& activeKernelTable();

// A drawing operation's case, settled once for any number of areas: the
// kernel and what it is given. The kernel is null when the operation would
// draw nothing (opacity 0, a fully transparent colour, a blend mode or
// format out of range).
struct FillOperation {
  FillKernel kernel;
  FillColour colour;
};
FillOperation settleFill(const KernelTable& kernels, const Colour& colour, BlendMode mode, std::uint8_t opacity);

// kernel draws rows of any width; fitted, rows of the width given to
// settleImage only (the same kernel unless one is built for that width).
struct ImageOperation {
  ImageKernel kernel;
  ImageKernel fitted;
  std::uint32_t opacityWeight;
};
ImageOperation settleImage(const KernelTable& kernels, PixelFormat format, BlendMode mode, std::uint8_t opacity,
                           std::int32_t width);

// fillRect and drawImage with a given table.
void fillRectWith(const KernelTable& kernels, const Colour& colour, const ClipWindow* clip, IImage& destination,
                  BlendMode mode, const Rect& rect, std::uint8_t opacity);
void drawImageWith(const KernelTable& kernels, SourceOrigin origin, const ClipWindow* clip, const IImage& source,
                   IImage& destination, BlendMode mode, const Rect& rect, std::uint8_t opacity);

}  // namespace zelvor::pixels
