// 256-bit vectors for the wide steps: eight pixels packed in 32 bytes, their
// channels widened to 16-bit lanes four pixels at a time, and the primitives
// the modes and vector_blend.h need on them. The AVX2 table is built from
// them, and the AVX-512 table for its 8-pixel steps (compiled there with EVEX
// encodings, which is why, like every kernel header, this is private to each
// table's file). Pure functions over values: any thread.
#pragma once

#include "pixels/vector_blend.h"

#include <immintrin.h>

#include <cstdint>

namespace zelvor::pixels {
namespace {  // per table file, as in blend_modes.h

// Eight pixels as stored: two 16-byte halves of four pixels each.
struct Packed256 {
  __m256i v;
};

// Four pixels in sixteen 16-bit lanes. The unpacks and packs of AVX2 work
// within each 128-bit half, so low() holds pixels 0, 1, 4, 5 and high() 2, 3,
// 6, 7; pack() puts every pixel back where it came from.
struct Lanes256 {
  __m256i v;
};

inline Packed256 addSaturate(Packed256 d, Packed256 c) { return {_mm256_adds_epu8(d.v, c.v)}; }
inline Packed256 subtractSaturate(Packed256 d, Packed256 c) { return {_mm256_subs_epu8(d.v, c.v)}; }

inline Lanes256 complement(Lanes256 x) { return {_mm256_xor_si256(x.v, _mm256_set1_epi16(0xFF))}; }
inline Lanes256 mulShift8(Lanes256 a, Lanes256 b) { return {_mm256_srli_epi16(_mm256_mullo_epi16(a.v, b.v), 8)}; }
// (x + 1) >> 8 is 1 exactly for 255, so this adds 1 there and nowhere else.
inline Lanes256 scale256(Lanes256 x) {
  __m256i const carry = _mm256_srli_epi16(_mm256_add_epi16(x.v, _mm256_set1_epi16(1)), 8);
  return {_mm256_add_epi16(x.v, carry)};
}

inline Lanes256 low(Packed256 p) { return {_mm256_unpacklo_epi8(p.v, _mm256_setzero_si256())}; }
inline Lanes256 high(Packed256 p) { return {_mm256_unpackhi_epi8(p.v, _mm256_setzero_si256())}; }
inline Packed256 pack(Lanes256 lo, Lanes256 hi) { return {_mm256_packus_epi16(lo.v, hi.v)}; }

// Each pixel's fourth lane (bytes 6 and 7 of its 8) copied over its four
// lanes: one byte shuffle where SSE2 needs two word shuffles.
inline Lanes256 spreadAlpha(Lanes256 x) {
  __m256i const control = _mm256_setr_epi8(6, 7, 6, 7, 6, 7, 6, 7, 14, 15, 14, 15, 14, 15, 14, 15,  //
                                           6, 7, 6, 7, 6, 7, 6, 7, 14, 15, 14, 15, 14, 15, 14, 15);
  return {_mm256_shuffle_epi8(x.v, control)};
}

// (d × 256 + (b − d) × w) >> 8, exact in wrapping lanes as in sse2_lanes.h.
inline Lanes256 weigh(Lanes256 b, Lanes256 d, Lanes256 w) {
  __m256i const difference = _mm256_mullo_epi16(_mm256_sub_epi16(b.v, d.v), w.v);
  return {_mm256_srli_epi16(_mm256_add_epi16(_mm256_slli_epi16(d.v, 8), difference), 8)};
}

// Channels × 256 of one half of a block: each byte moved up into the high
// byte of its lane.
inline __m256i times256(LowHalf, Packed256 p) { return _mm256_unpacklo_epi8(_mm256_setzero_si256(), p.v); }
inline __m256i times256(HighHalf, Packed256 p) { return _mm256_unpackhi_epi8(_mm256_setzero_si256(), p.v); }

// (channel × w) >> 8 on one half, w ≤ 256: exactly (channel × 256 × w) >> 16,
// the high half of one unsigned product.
template <class Half>
Lanes256 scaled(Half half, Packed256 x, Lanes256 w) {
  return {_mm256_mulhi_epu16(times256(half, x), w.v)};
}

// Each pixel's fourth byte × 256 in its four lanes of one half, straight from
// the packed block by one byte shuffle (-1 clears a byte).
inline __m256i alphaTimes256(LowHalf, Packed256 c) {
  __m256i const control = _mm256_setr_epi8(-1, 3, -1, 3, -1, 3, -1, 3, -1, 7, -1, 7, -1, 7, -1, 7,  //
                                           -1, 3, -1, 3, -1, 3, -1, 3, -1, 7, -1, 7, -1, 7, -1, 7);
  return _mm256_shuffle_epi8(c.v, control);
}
inline __m256i alphaTimes256(HighHalf, Packed256 c) {
  __m256i const control = _mm256_setr_epi8(-1, 11, -1, 11, -1, 11, -1, 11, -1, 15, -1, 15, -1, 15, -1, 15,  //
                                           -1, 11, -1, 11, -1, 11, -1, 11, -1, 15, -1, 15, -1, 15, -1, 15);
  return _mm256_shuffle_epi8(c.v, control);
}

// (opacity × A) >> 8 in every lane of each pixel of one half, the same way.
template <class Half>
Lanes256 opacityAlpha(Half half, Packed256 c, Lanes256 opacity) {
  return {_mm256_mulhi_epu16(alphaTimes256(half, c), opacity.v)};
}

inline Lanes256 splat256(std::uint32_t x) { return {_mm256_set1_epi16(static_cast<short>(x))}; }

// The packed pixels as 16-bit words, two per pixel, and back: the same bits.
inline Lanes256 words(Packed256 p) { return {p.v}; }
inline Packed256 bytes(Lanes256 x) { return {x.v}; }
inline Lanes256 shiftedUp8(Lanes256 x) { return {_mm256_slli_epi16(x.v, 8)}; }
inline Lanes256 shiftedDown8(Lanes256 x) { return {_mm256_srli_epi16(x.v, 8)}; }
inline Lanes256 productLow(Lanes256 a, Lanes256 b) { return {_mm256_mullo_epi16(a.v, b.v)}; }
inline Lanes256 productHigh(Lanes256 a, Lanes256 b) { return {_mm256_mulhi_epu16(a.v, b.v)}; }
inline Lanes256 lowBytes(Lanes256 x) { return {_mm256_and_si256(x.v, _mm256_set1_epi16(0xFF))}; }
inline Lanes256 sum(Lanes256 a, Lanes256 b) { return {_mm256_add_epi16(a.v, b.v)}; }
// 256 − w: the weight the destination keeps.
inline Lanes256 weightLeft(Lanes256 w) { return {_mm256_sub_epi16(_mm256_set1_epi16(256), w.v)}; }
// The high byte of each word of high, the low byte of low.
inline Lanes256 highBytesOver(Lanes256 high, Lanes256 low) {
  return {_mm256_or_si256(_mm256_and_si256(high.v, _mm256_set1_epi16(static_cast<short>(0xFF00))), low.v)};
}
// Each pixel's fourth byte × 256 in both of its words, by one byte shuffle
// (-1 clears a byte).
inline Lanes256 alphaTimes256Words(Packed256 c) {
  __m256i const control = _mm256_setr_epi8(-1, 3, -1, 3, -1, 7, -1, 7, -1, 11, -1, 11, -1, 15, -1, 15,  //
                                           -1, 3, -1, 3, -1, 7, -1, 7, -1, 11, -1, 11, -1, 15, -1, 15);
  return {_mm256_shuffle_epi8(c.v, control)};
}

// Blue, green and red times the tint's weights, then >> 8, as in
// sse2_lanes.h: each 64-bit group of lanes is one pixel.
inline Packed256 tinted(Packed256 c, std::uint64_t lanes) {
  __m256i const w = _mm256_set1_epi64x(static_cast<long long>(lanes));
  return pack(Lanes256{_mm256_mulhi_epu16(times256(LowHalf{}, c), w)},
              Lanes256{_mm256_mulhi_epu16(times256(HighHalf{}, c), w)});
}

}  // namespace
}  // namespace zelvor::pixels
