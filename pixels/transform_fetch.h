// The linear filter's fetch: a grid of picture pixels (see FetchGrid) read
// through the format's own FormatSource and weighed between four neighbours
// into a buffer of 4-byte pixels, which a sample kernel then draws as a Bgra32
// or Bgrx32 row. Every table file compiles its own copy with its own
// instruction set, and a path with gathers a faster fetch of its own
// (gather_lanes.h). The sample positions are the caller's
// (transform_sampling.h); this only reads and weighs. Included only by the
// files that build a table; pure functions over caller-owned memory, any
// thread.
#pragma once

#include "pixels/blend_modes.h"
#include "pixels/kernel_tables.h"
#include "pixels/pixel_sources.h"

#include <cstddef>
#include <cstdint>
#include <utility>

namespace zelvor::pixels {
namespace {  // per table file, as in blend_modes.h

// Each byte of the four neighbours weighed by the product of its axis
// weights, summed and rounded once: (Σ byte × wx × wy + 2^15) >> 16. Two
// bytes at a time, 16 bits apart: each byte's sum stays below 2^24, so the
// pair's products share one 64-bit word without touching.
inline std::uint32_t interpolate(std::uint32_t c00, std::uint32_t c10, std::uint32_t c01, std::uint32_t c11,
                                 std::uint32_t fx, std::uint32_t fy) {
  std::uint64_t const w00 = (256 - fx) * (256 - fy);
  std::uint64_t const w10 = fx * (256 - fy);
  std::uint64_t const w01 = (256 - fx) * fy;
  std::uint64_t const w11 = fx * fy;
  constexpr std::uint64_t evenBytes = 0x00FF00FFu;
  constexpr std::uint64_t halves = (std::uint64_t{1} << 15) | (std::uint64_t{1} << 47);
  auto const spread = [](std::uint32_t c) {
    // Bytes 0 and 2 to bits 0 and 32, bytes 1 and 3 to bits 16 and 48.
    std::uint64_t const even = c & evenBytes;
    std::uint64_t const odd = (c >> 8) & evenBytes;
    return std::pair<std::uint64_t, std::uint64_t>{(even & 0xFFu) | (even >> 16) << 32, (odd & 0xFFu) | (odd >> 16)
                                                                                                            << 32};
  };
  auto const [e00, o00] = spread(c00);
  auto const [e10, o10] = spread(c10);
  auto const [e01, o01] = spread(c01);
  auto const [e11, o11] = spread(c11);
  std::uint64_t const even = (e00 * w00 + e10 * w10 + e01 * w01 + e11 * w11 + halves) >> 16;
  std::uint64_t const odd = (o00 * w00 + o10 * w10 + o01 * w01 + o11 * w11 + halves) >> 16;
  // Each sum is at most 255 × 2^16 + 2^15: the byte sits in bits 0..7 and 32..39.
  auto const join = [](std::uint64_t v) { return std::uint32_t(v & 0xFFu) | std::uint32_t((v >> 32) & 0xFFu) << 16; };
  return join(even) | join(odd) << 8;
}

// The linear filter's samples of a grid, written as 4-byte pixels width
// apart per row to out.
template <class Path, PixelFormat format>
void fetchLinear(Path, FormatSource<format> source, const FetchGrid& g, std::uint8_t* out) {
  for (std::int32_t y = 0; y < g.height; ++y) {
    const std::uint8_t* const near = g.base + g.rows[y];
    const std::uint8_t* const far = g.base + g.farRows[y];
    std::uint32_t const fy = g.rowWeights[y];
    for (std::int32_t x = 0; x < g.width; ++x, out += 4) {
      std::int32_t const left = g.columns[x];
      std::int32_t const right = g.farColumns[x];
      storePixel(out, interpolate(source.read(near + left), source.read(near + right), source.read(far + left),
                                  source.read(far + right), g.columnWeights[x], fy));
    }
  }
}

}  // namespace
}  // namespace zelvor::pixels
