// The nearest fetch of transformed pictures with AVX2's gathers: eight
// picture pixels at eight offsets in one instruction, each read as four bytes
// and turned into the pixel word FormatSource gives (so every byte matches
// the generic fetch's), the row's last 0 to 7 pixels through FormatSource
// itself. A four-byte read at a pixel of fewer bytes reaches at most three
// bytes past it, which the 15 bytes after a picture's last row cover.
// Used by the AVX2 table and, compiled with EVEX encodings, the AVX-512
// table; private to each table's file like every kernel header. Pure
// functions over caller-owned memory: any thread.
#pragma once

#include "pixels/kernel_tables.h"
#include "pixels/pixel_sources.h"

#include <immintrin.h>

#include <cstdint>

namespace zelvor::pixels {
namespace {  // per table file, as in blend_modes.h

// Four bytes read at each of eight pixels, as the format's pixel words; -1
// in a shuffle control clears the byte.
inline __m256i asPixels(FormatSource<Gray8>, __m256i v) {
  return _mm256_shuffle_epi8(v, _mm256_setr_epi8(0, 0, 0, -1, 4, 4, 4, -1, 8, 8, 8, -1, 12, 12, 12, -1,  //
                                                 0, 0, 0, -1, 4, 4, 4, -1, 8, 8, 8, -1, 12, 12, 12, -1));
}
inline __m256i asPixels(FormatSource<GrayAlpha16>, __m256i v) {
  return _mm256_shuffle_epi8(v, _mm256_setr_epi8(0, 0, 0, 1, 4, 4, 4, 5, 8, 8, 8, 9, 12, 12, 12, 13,  //
                                                 0, 0, 0, 1, 4, 4, 4, 5, 8, 8, 8, 9, 12, 12, 12, 13));
}
inline __m256i asPixels(FormatSource<Bgr24>, __m256i v) { return _mm256_and_si256(v, _mm256_set1_epi32(0xFFFFFF)); }
inline __m256i asPixels(FormatSource<Bgra32>, __m256i v) { return v; }
inline __m256i asPixels(FormatSource<Bgrx32>, __m256i v) { return v; }

template <class Path, PixelFormat format>
requires(Path::gathers) void fetchNearestRows(Path, FormatSource<format> source, const FetchGrid& g,
                                              std::uint8_t* out) {
  for (std::int32_t y = 0; y < g.height; ++y) {
    const std::uint8_t* const row = g.base + g.rows[y];
    std::int32_t x = 0;
    for (; x + 8 <= g.width; x += 8, out += 32) {
      __m256i const offsets = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(g.columns + x));
      __m256i const words = _mm256_i32gather_epi32(reinterpret_cast<const int*>(row), offsets, 1);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), asPixels(source, words));
    }
    for (; x < g.width; ++x, out += 4) storePixel(out, source.read(row + g.columns[x]));
  }
}

}  // namespace
}  // namespace zelvor::pixels
