// Gathered samples with AVX2's gathers: four or eight picture pixels at as many
// offsets in one instruction, each read as four bytes and turned into the pixel
// word FormatSource gives, so that every byte matches the narrow read; and the
// linear filter's fetch eight pixels at a time on them. A four-byte read at a
// pixel of fewer bytes reaches at most three bytes past it, which the 15 bytes
// after a picture's last row cover. Used by the AVX2 table and, compiled with
// EVEX encodings, the AVX-512 table (whose 512-bit and masked forms live in its
// own file); private to each table's file like every kernel header. Pure
// functions over caller-owned memory: any thread.
#pragma once

#include "pixels/kernel_tables.h"
#include "pixels/pixel_sources.h"
#include "pixels/transform_fetch.h"

#include <immintrin.h>

#include <cstdint>

namespace zelvor::pixels {
namespace {  // per table file, as in blend_modes.h

// Byte shuffles, the same in every 16-byte quarter: -1 clears a byte.
inline __m128i levelWords() { return _mm_setr_epi8(0, 0, 0, -1, 4, 4, 4, -1, 8, 8, 8, -1, 12, 12, 12, -1); }
inline __m128i levelAlphaWords() { return _mm_setr_epi8(0, 0, 0, 1, 4, 4, 4, 5, 8, 8, 8, 9, 12, 12, 12, 13); }

// Four bytes read at each pixel, as the format's pixel words.
inline __m128i asPixels(FormatSource<Gray8>, __m128i v) { return _mm_shuffle_epi8(v, levelWords()); }
inline __m128i asPixels(FormatSource<GrayAlpha16>, __m128i v) { return _mm_shuffle_epi8(v, levelAlphaWords()); }
inline __m128i asPixels(FormatSource<Bgr24>, __m128i v) { return _mm_and_si128(v, _mm_set1_epi32(0xFFFFFF)); }
inline __m128i asPixels(FormatSource<Bgra32>, __m128i v) { return v; }
inline __m128i asPixels(FormatSource<Bgrx32>, __m128i v) { return v; }

inline __m256i asPixels(FormatSource<Gray8>, __m256i v) {
  return _mm256_shuffle_epi8(v, _mm256_broadcastsi128_si256(levelWords()));
}
inline __m256i asPixels(FormatSource<GrayAlpha16>, __m256i v) {
  return _mm256_shuffle_epi8(v, _mm256_broadcastsi128_si256(levelAlphaWords()));
}
inline __m256i asPixels(FormatSource<Bgr24>, __m256i v) { return _mm256_and_si256(v, _mm256_set1_epi32(0xFFFFFF)); }
inline __m256i asPixels(FormatSource<Bgra32>, __m256i v) { return v; }
inline __m256i asPixels(FormatSource<Bgrx32>, __m256i v) { return v; }

// Eight samples of a row: the format's words at base + offsets[0..7].
template <PixelFormat format>
__m256i gatherOctet(FormatSource<format> source, const std::uint8_t* base, const std::int32_t* offsets) {
  __m256i const at = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(offsets));
  return asPixels(source, _mm256_i32gather_epi32(reinterpret_cast<const int*>(base), at, 1));
}

// The linear filter's pixel (Σ byte × wx × wy + 2^15) >> 16, on the 16-bit
// lanes of one half of eight pixels, exactly, without leaving 16 bits: first
// each column's two rows, vN = cN0 × (256 − fy) + cN1 × fy ≤ 65280 (the same
// for vF); then, with vN = 256 hN + lN, the sum is 256 A + B + 2^15 for
// A = hN wN + hF wF and B = lN wN + lF wF, each ≤ 65280, and
// (256 A + B + 2^15) >> 16 = (A + (B >> 8) + 128) >> 8, whose sum stays
// below 65409.
inline __m256i weighLanes(__m256i near0, __m256i near1, __m256i far0, __m256i far1, __m256i nearRow, __m256i farRow,
                          __m256i farColumn) {
  __m256i const nearColumn = _mm256_sub_epi16(_mm256_set1_epi16(256), farColumn);
  __m256i const vN = _mm256_add_epi16(_mm256_mullo_epi16(near0, nearRow), _mm256_mullo_epi16(near1, farRow));
  __m256i const vF = _mm256_add_epi16(_mm256_mullo_epi16(far0, nearRow), _mm256_mullo_epi16(far1, farRow));
  __m256i const bytes = _mm256_set1_epi16(0xFF);
  __m256i const a = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_srli_epi16(vN, 8), nearColumn),
                                     _mm256_mullo_epi16(_mm256_srli_epi16(vF, 8), farColumn));
  __m256i const b = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_and_si256(vN, bytes), nearColumn),
                                     _mm256_mullo_epi16(_mm256_and_si256(vF, bytes), farColumn));
  __m256i const sum = _mm256_add_epi16(_mm256_add_epi16(a, _mm256_srli_epi16(b, 8)), _mm256_set1_epi16(128));
  return _mm256_srli_epi16(sum, 8);
}

// The linear fetch eight pixels at a time: four gathers, each column's
// weight copied over its pixel's four bytes, both halves weighed; the row's
// last 0 to 7 pixels by the generic fetch's own arithmetic.
template <class Path, PixelFormat format>
requires(Path::gathers) void fetchLinear(Path, FormatSource<format> source, const FetchGrid& g, std::uint8_t* out) {
  __m256i const spread = _mm256_setr_epi8(0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3,  //
                                          4, 4, 4, 4, 5, 5, 5, 5, 6, 6, 6, 6, 7, 7, 7, 7);
  __m256i const zero = _mm256_setzero_si256();
  for (std::int32_t y = 0; y < g.height; ++y) {
    const std::uint8_t* const near = g.base + g.rows[y];
    const std::uint8_t* const far = g.base + g.farRows[y];
    __m256i const farRow = _mm256_set1_epi16(static_cast<short>(g.rowWeights[y]));
    __m256i const nearRow = _mm256_set1_epi16(static_cast<short>(256 - g.rowWeights[y]));
    std::int32_t x = 0;
    for (; x + 8 <= g.width; x += 8, out += 32) {
      __m256i const c00 = gatherOctet(source, near, g.columns + x);
      __m256i const c10 = gatherOctet(source, near, g.farColumns + x);
      __m256i const c01 = gatherOctet(source, far, g.columns + x);
      __m256i const c11 = gatherOctet(source, far, g.farColumns + x);
      __m256i const weights = _mm256_shuffle_epi8(
          _mm256_broadcastq_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(g.columnWeights + x))), spread);
      __m256i const low =
          weighLanes(_mm256_unpacklo_epi8(c00, zero), _mm256_unpacklo_epi8(c01, zero), _mm256_unpacklo_epi8(c10, zero),
                     _mm256_unpacklo_epi8(c11, zero), nearRow, farRow, _mm256_unpacklo_epi8(weights, zero));
      __m256i const high =
          weighLanes(_mm256_unpackhi_epi8(c00, zero), _mm256_unpackhi_epi8(c01, zero), _mm256_unpackhi_epi8(c10, zero),
                     _mm256_unpackhi_epi8(c11, zero), nearRow, farRow, _mm256_unpackhi_epi8(weights, zero));
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_packus_epi16(low, high));
    }
    for (; x < g.width; ++x, out += 4) {
      std::int32_t const left = g.columns[x];
      std::int32_t const right = g.farColumns[x];
      storePixel(out, interpolate(source.read(near + left), source.read(near + right), source.read(far + left),
                                  source.read(far + right), g.columnWeights[x], g.rowWeights[y]));
    }
  }
}

}  // namespace
}  // namespace zelvor::pixels
