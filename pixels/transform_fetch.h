// The fetch kernels of transformed pictures: a grid of picture pixels (see
// FetchGrid) read through the format's own FormatSource, for the linear
// filter weighed between four neighbours, into a buffer of 4-byte pixels.
// One template per filter over the format; every table
// file compiles its own copy with its own instruction set, and a path may
// put a faster fetch of its own in place of the template's (found by
// overload resolution on the path's tag). The sample positions are the
// caller's (transform_sampling.h); these only read and weigh.
// Included only by the files that build a table; pure functions over
// caller-owned memory, any thread.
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

// The generic fetches, for any path.
template <class Path, PixelFormat format>
void fetchNearestRows(Path, FormatSource<format> source, const FetchGrid& g, std::uint8_t* out) {
  for (std::int32_t y = 0; y < g.height; ++y) {
    const std::uint8_t* const row = g.base + g.rows[y];
    for (std::int32_t x = 0; x < g.width; ++x, out += 4) {
      storePixel(out, source.read(row + g.columns[x]));
    }
  }
}

template <class Path, PixelFormat format>
void fetchLinearRows(Path, FormatSource<format> source, const FetchGrid& g, std::uint8_t* out) {
  for (std::int32_t y = 0; y < g.height; ++y) {
    const std::uint8_t* const near = g.base + g.rows[2 * y];
    const std::uint8_t* const far = g.base + g.rows[2 * y + 1];
    std::uint32_t const fy = g.rowWeights[y];
    for (std::int32_t x = 0; x < g.width; ++x, out += 4) {
      std::int32_t const left = g.columns[2 * x];
      std::int32_t const right = g.columns[2 * x + 1];
      storePixel(out, interpolate(source.read(near + left), source.read(near + right), source.read(far + left),
                                  source.read(far + right), g.columnWeights[x], fy));
    }
  }
}

template <class Path, PixelFormat format>
void fetchNearest(const FetchGrid& grid, std::uint8_t* out) {
  fetchNearestRows(Path{}, FormatSource<format>{}, grid, out);
}

template <class Path, PixelFormat format>
void fetchLinear(const FetchGrid& grid, std::uint8_t* out) {
  fetchLinearRows(Path{}, FormatSource<format>{}, grid, out);
}

template <class Path, std::size_t... format>
constexpr void addFetchKernels(KernelTable& table, std::index_sequence<format...>) {
  ((table.fetch[0][format] = &fetchNearest<Path, static_cast<PixelFormat>(format)>), ...);
  ((table.fetch[1][format] = &fetchLinear<Path, static_cast<PixelFormat>(format)>), ...);
}

}  // namespace
}  // namespace zelvor::pixels
