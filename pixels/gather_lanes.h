// Gathered samples with AVX2's gathers: four or eight picture pixels at as
// many offsets in one instruction, each read as four bytes and turned into
// the pixel word FormatSource gives, so that every byte matches the narrow
// read. A four-byte read at a pixel of fewer bytes reaches at most three
// bytes past it, which the 15 bytes after a picture's last row cover.
// Used by the AVX2 table and, compiled with EVEX encodings, the AVX-512
// table (whose 512-bit and masked forms live in its own file); private to
// each table's file like every kernel header. Pure functions over
// caller-owned memory: any thread.
#pragma once

#include "pixels/pixel_sources.h"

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

}  // namespace
}  // namespace zelvor::pixels
