// The AVX-512 kernel table (F, BW and VL): 16-pixel groups in one 64-byte
// register, and whatever a row leaves after them, 1 to 15 pixels, in one step
// whose opmask reads and writes exactly those pixels: 8 or fewer in a
// 32-byte register, more in a 64-byte one. A row of a small sprite is one
// step, clipped or not, with no pixel-by-pixel tail. Every pixel gets the
// result the other tables give it: the same rule, only wider, and the lanes a
// mask leaves out are computed on zeros and never stored.
//
// Compiled with -mavx512f -mavx512bw -mavx512vl, as only this file is, and
// nothing in it may run before avx512Supported() says so: as in
// kernels_avx2.cpp, everything here has internal linkage, the table is a
// constant-initialised object and its accessor lives in kernel_dispatch.cpp.
// Immutable: any thread.

// GCC 12's AVX-512 intrinsics start many results from an undefined register,
// which its flow analysis, once they are inlined, reports as a read of an
// uninitialised value (GCC bug 105593); the reports point into its headers.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include "pixels/avx2_lanes.h"
#include "pixels/gather_lanes.h"
#include "pixels/kernel_templates.h"
#include "pixels/vector_blend.h"

#include <immintrin.h>

#include <cstdint>

namespace zelvor::pixels {
namespace {

// Sixteen pixels as stored: four 16-byte quarters of four pixels each.
struct Packed512 {
  __m512i v;
};

// Eight pixels in thirty-two 16-bit lanes. As with AVX2, unpacks and packs
// work within each 128-bit quarter: low() holds pixels 0, 1, 4, 5, 8, 9, 12,
// 13 and high() the others; pack() puts every pixel back where it came from.
struct Lanes512 {
  __m512i v;
};

Packed512 addSaturate(Packed512 d, Packed512 c) { return {_mm512_adds_epu8(d.v, c.v)}; }
Packed512 subtractSaturate(Packed512 d, Packed512 c) { return {_mm512_subs_epu8(d.v, c.v)}; }

Lanes512 complement(Lanes512 x) { return {_mm512_xor_si512(x.v, _mm512_set1_epi16(0xFF))}; }
Lanes512 mulShift8(Lanes512 a, Lanes512 b) { return {_mm512_srli_epi16(_mm512_mullo_epi16(a.v, b.v), 8)}; }
// (x + 1) >> 8 is 1 exactly for 255, so this adds 1 there and nowhere else.
Lanes512 scale256(Lanes512 x) {
  __m512i const carry = _mm512_srli_epi16(_mm512_add_epi16(x.v, _mm512_set1_epi16(1)), 8);
  return {_mm512_add_epi16(x.v, carry)};
}

Lanes512 low(Packed512 p) { return {_mm512_unpacklo_epi8(p.v, _mm512_setzero_si512())}; }
Lanes512 high(Packed512 p) { return {_mm512_unpackhi_epi8(p.v, _mm512_setzero_si512())}; }
Packed512 pack(Lanes512 lo, Lanes512 hi) { return {_mm512_packus_epi16(lo.v, hi.v)}; }

// (d × 256 + (b − d) × w) >> 8, exact in wrapping lanes as in sse2_lanes.h.
Lanes512 weigh(Lanes512 b, Lanes512 d, Lanes512 w) {
  __m512i const difference = _mm512_mullo_epi16(_mm512_sub_epi16(b.v, d.v), w.v);
  return {_mm512_srli_epi16(_mm512_add_epi16(_mm512_slli_epi16(d.v, 8), difference), 8)};
}

// The two register widths a step may use, with their masks: bit k of a pixel
// mask stands for pixel k, of a byte mask for byte k of the source.
struct Ymm {
  static constexpr std::int32_t pixels = 8;
  static Lanes256 splat(std::uint32_t x) { return splat256(x); }
};

struct Zmm {
  static constexpr std::int32_t pixels = 16;
  static Lanes512 splat(std::uint32_t x) { return {_mm512_set1_epi16(static_cast<short>(x))}; }
};

// The low `count` bits; count is at most 48 (16 pixels of 3 bytes).
std::uint64_t lowBits(std::int32_t count) { return (std::uint64_t{1} << count) - 1; }

// A byte shuffle's control: 16 bytes, repeated in each 16-byte quarter of a
// register of any width (the shuffles work within quarters).
struct Control {
  char bytes[64];
};

constexpr Control repeated(const char (&quarter)[16]) {
  Control control{};
  for (int i = 0; i < 64; ++i) control.bytes[i] = quarter[i % 16];
  return control;
}

__m256i control256(const Control& control) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(control.bytes));
}
__m512i control512(const Control& control) { return _mm512_loadu_si512(control.bytes); }

// Each 4-byte slot: its first byte copied over all four; its first byte three
// times, then its second (a level and alpha widened from two bytes).
inline constexpr Control spreadLevelControl = repeated({0, 0, 0, 0, 4, 4, 4, 4, 8, 8, 8, 8, 12, 12, 12, 12});
inline constexpr Control spreadPairControl = repeated({0, 0, 0, 1, 4, 4, 4, 5, 8, 8, 8, 9, 12, 12, 12, 13});
// Four 3-byte pixels at the start of each quarter moved into 4-byte slots
// whose fourth byte becomes 0.
inline constexpr Control spreadBgrControl = repeated({0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1});

// Each pixel's fourth lane (bytes 6 and 7 of its 8) copied over its four
// lanes.
Lanes512 spreadAlpha(Lanes512 x) {
  static constexpr Control alphaLanes = repeated({6, 7, 6, 7, 6, 7, 6, 7, 14, 15, 14, 15, 14, 15, 14, 15});
  return {_mm512_shuffle_epi8(x.v, control512(alphaLanes))};
}

// Channels × 256 of one half of a block: each byte moved up into the high
// byte of its lane.
__m512i times256(LowHalf, Packed512 p) { return _mm512_unpacklo_epi8(_mm512_setzero_si512(), p.v); }
__m512i times256(HighHalf, Packed512 p) { return _mm512_unpackhi_epi8(_mm512_setzero_si512(), p.v); }

// (channel × w) >> 8 on one half, w ≤ 256: exactly (channel × 256 × w) >> 16,
// the high half of one unsigned product.
template <class Half>
Lanes512 scaled(Half half, Packed512 x, Lanes512 w) {
  return {_mm512_mulhi_epu16(times256(half, x), w.v)};
}

// Each pixel's fourth byte × 256 in its four lanes of one half, straight from
// the packed block by one byte shuffle (-1 clears a byte).
__m512i alphaTimes256(LowHalf, Packed512 c) {
  static constexpr Control lowAlphas = repeated({-1, 3, -1, 3, -1, 3, -1, 3, -1, 7, -1, 7, -1, 7, -1, 7});
  return _mm512_shuffle_epi8(c.v, control512(lowAlphas));
}
__m512i alphaTimes256(HighHalf, Packed512 c) {
  static constexpr Control highAlphas = repeated({-1, 11, -1, 11, -1, 11, -1, 11, -1, 15, -1, 15, -1, 15, -1, 15});
  return _mm512_shuffle_epi8(c.v, control512(highAlphas));
}

// The packed pixels as 16-bit words, two per pixel, and back: the same bits.
// Only a rise is weighed this way here (PackedWords, not WeighedWords): the
// four products and three shifts a mix takes as words all wait for one port
// on 512-bit vectors, and the widened mix measured faster.
Lanes512 words(Packed512 p) { return {p.v}; }
Packed512 bytes(Lanes512 x) { return {x.v}; }
Lanes512 shiftedUp8(Lanes512 x) { return {_mm512_slli_epi16(x.v, 8)}; }
Lanes512 shiftedDown8(Lanes512 x) { return {_mm512_srli_epi16(x.v, 8)}; }
Lanes512 productLow(Lanes512 a, Lanes512 b) { return {_mm512_mullo_epi16(a.v, b.v)}; }
Lanes512 productHigh(Lanes512 a, Lanes512 b) { return {_mm512_mulhi_epu16(a.v, b.v)}; }
// The high byte of each word of high, the low byte of low: one bitwise
// select, (high & 0xFF00) | low.
Lanes512 highBytesOver(Lanes512 high, Lanes512 low) {
  return {_mm512_ternarylogic_epi32(high.v, low.v, _mm512_set1_epi16(static_cast<short>(0xFF00)), 0xEC)};
}
// Each pixel's fourth byte × 256 in both of its words, by one byte shuffle.
Lanes512 alphaTimes256Words(Packed512 c) {
  static constexpr Control alphaWords = repeated({-1, 3, -1, 3, -1, 7, -1, 7, -1, 11, -1, 11, -1, 15, -1, 15});
  return {_mm512_shuffle_epi8(c.v, control512(alphaWords))};
}

// Blue, green and red times the tint's weights, then >> 8, as in
// avx2_lanes.h.
Packed512 tinted(Packed512 c, std::uint64_t lanes) {
  __m512i const w = _mm512_set1_epi64(static_cast<long long>(lanes));
  return pack(Lanes512{_mm512_mulhi_epu16(times256(LowHalf{}, c), w)},
              Lanes512{_mm512_mulhi_epu16(times256(HighHalf{}, c), w)});
}

// (opacity × A) >> 8 in every lane of each pixel of one half, the same way.
template <class Half>
Lanes512 opacityAlpha(Half half, Packed512 c, Lanes512 opacity) {
  return {_mm512_mulhi_epu16(alphaTimes256(half, c), opacity.v)};
}

// Pixel k takes pixel n − 1 − k, for k < n.
Packed256 reversed(Packed256 x, std::int32_t n) {
  __m256i const order = _mm256_sub_epi32(_mm256_set1_epi32(n - 1), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
  return {_mm256_permutexvar_epi32(order, x.v)};
}
Packed512 reversed(Packed512 x, std::int32_t n) {
  __m512i const order = _mm512_sub_epi32(_mm512_set1_epi32(n - 1),
                                         _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15));
  return {_mm512_permutexvar_epi32(order, x.v)};
}

// The first n source pixels (1 ≤ n ≤ the width's pixels) in the layout of
// destination pixels; the masked loads read exactly their bytes and nothing
// after them, and the pixels past n come out 0.
Packed256 readPixels(Ymm, const SolidColour& colour, const std::uint8_t*, std::int32_t) {
  return {_mm256_set1_epi32(static_cast<int>(colour.value))};
}
Packed512 readPixels(Zmm, const SolidColour& colour, const std::uint8_t*, std::int32_t) {
  return {_mm512_set1_epi32(static_cast<int>(colour.value))};
}

Packed256 readPixels(Ymm, FormatSource<Gray8>, const std::uint8_t* s, std::int32_t n) {
  __m128i const levels = _mm_maskz_loadu_epi8(static_cast<__mmask16>(lowBits(n)), s);
  return {_mm256_shuffle_epi8(_mm256_cvtepu8_epi32(levels), control256(spreadLevelControl))};
}
Packed512 readPixels(Zmm, FormatSource<Gray8>, const std::uint8_t* s, std::int32_t n) {
  __m128i const levels = _mm_maskz_loadu_epi8(static_cast<__mmask16>(lowBits(n)), s);
  return {_mm512_shuffle_epi8(_mm512_cvtepu8_epi32(levels), control512(spreadLevelControl))};
}

// Quarter k takes the 16 bytes from pixel 4k on (dwords 3k to 3k + 3).
Packed256 readPixels(Ymm, FormatSource<Bgr24>, const std::uint8_t* s, std::int32_t n) {
  __m256i const bytes = _mm256_maskz_loadu_epi8(static_cast<__mmask32>(lowBits(3 * n)), s);
  __m256i const quarters = _mm256_permutexvar_epi32(_mm256_setr_epi32(0, 1, 2, 3, 3, 4, 5, 6), bytes);
  return {_mm256_shuffle_epi8(quarters, control256(spreadBgrControl))};
}
Packed512 readPixels(Zmm, FormatSource<Bgr24>, const std::uint8_t* s, std::int32_t n) {
  __m512i const bytes = _mm512_maskz_loadu_epi8(lowBits(3 * n), s);
  __m512i const quarters =
      _mm512_permutexvar_epi32(_mm512_setr_epi32(0, 1, 2, 3, 3, 4, 5, 6, 6, 7, 8, 9, 9, 10, 11, 12), bytes);
  return {_mm512_shuffle_epi8(quarters, control512(spreadBgrControl))};
}

Packed256 readPixels(Ymm, FormatSource<GrayAlpha16>, const std::uint8_t* s, std::int32_t n) {
  __m128i const pairs = _mm_maskz_loadu_epi8(static_cast<__mmask16>(lowBits(2 * n)), s);
  return {_mm256_shuffle_epi8(_mm256_cvtepu16_epi32(pairs), control256(spreadPairControl))};
}
Packed512 readPixels(Zmm, FormatSource<GrayAlpha16>, const std::uint8_t* s, std::int32_t n) {
  __m256i const pairs = _mm256_maskz_loadu_epi8(static_cast<__mmask32>(lowBits(2 * n)), s);
  return {_mm512_shuffle_epi8(_mm512_cvtepu16_epi32(pairs), control512(spreadPairControl))};
}

template <PixelFormat format>
requires(format == Bgra32 || format == Bgrx32) Packed256
    readPixels(Ymm, FormatSource<format>, const std::uint8_t* s, std::int32_t n) {
  return {_mm256_maskz_loadu_epi32(static_cast<__mmask8>(lowBits(n)), s)};
}
template <PixelFormat format>
requires(format == Bgra32 || format == Bgrx32) Packed512
    readPixels(Zmm, FormatSource<format>, const std::uint8_t* s, std::int32_t n) {
  return {_mm512_maskz_loadu_epi32(static_cast<__mmask16>(lowBits(n)), s)};
}

// The first n pixels right to left: the source's own read from the leftmost
// of them, its first n pixels reversed (those past n are never stored).
template <class Width, class Source>
auto readPixels(Width width, Mirrored<Source>, const std::uint8_t* s, std::int32_t n) {
  return reversed(readPixels(width, Source{}, s + (n - 1) * Mirrored<Source>::bytes, n), n);
}

// Four bytes read at each of sixteen pixels, as the format's pixel words.
__m512i asPixels(FormatSource<Gray8>, __m512i v) {
  return _mm512_shuffle_epi8(v, _mm512_broadcast_i32x4(levelWords()));
}
__m512i asPixels(FormatSource<GrayAlpha16>, __m512i v) {
  return _mm512_shuffle_epi8(v, _mm512_broadcast_i32x4(levelAlphaWords()));
}
__m512i asPixels(FormatSource<Bgr24>, __m512i v) { return _mm512_and_si512(v, _mm512_set1_epi32(0xFFFFFF)); }
__m512i asPixels(FormatSource<Bgra32>, __m512i v) { return v; }
__m512i asPixels(FormatSource<Bgrx32>, __m512i v) { return v; }

// The first n samples, gathered under a mask: lanes past n read nothing.
template <class Source>
Packed256 readPixels(Ymm, const Gathered<Source>& source, const std::uint8_t* s, std::int32_t n) {
  auto const mask = static_cast<__mmask8>(lowBits(n));
  __m256i const offsets = _mm256_maskz_loadu_epi32(mask, s);
  __m256i const words = _mm256_mmask_i32gather_epi32(_mm256_setzero_si256(), mask, offsets, source.base, 1);
  return {asPixels(Source{}, words)};
}
template <class Source>
Packed512 readPixels(Zmm, const Gathered<Source>& source, const std::uint8_t* s, std::int32_t n) {
  auto const mask = static_cast<__mmask16>(lowBits(n));
  __m512i const offsets = _mm512_maskz_loadu_epi32(mask, s);
  __m512i const words = _mm512_mask_i32gather_epi32(_mm512_setzero_si512(), mask, offsets, source.base, 1);
  return {asPixels(Source{}, words)};
}

template <class Width, class Source>
auto readPixels(Width width, const Tinted<Source>& source, const std::uint8_t* s, std::int32_t n) {
  return tinted(readPixels(width, source.inner, s, n), source.lanes);
}

// The destination side: the first n pixels at d, and the same pixels stored
// back; those past n are neither read nor written.
Packed256 readDestination(Ymm, const std::uint8_t* d, std::int32_t n) {
  return {_mm256_maskz_loadu_epi32(static_cast<__mmask8>(lowBits(n)), d)};
}
Packed512 readDestination(Zmm, const std::uint8_t* d, std::int32_t n) {
  return {_mm512_maskz_loadu_epi32(static_cast<__mmask16>(lowBits(n)), d)};
}
void writeDestination(std::uint8_t* d, Packed256 pixels, std::int32_t n) {
  _mm256_mask_storeu_epi32(d, static_cast<__mmask8>(lowBits(n)), pixels.v);
}
void writeDestination(std::uint8_t* d, Packed512 pixels, std::int32_t n) {
  _mm512_mask_storeu_epi32(d, static_cast<__mmask16>(lowBits(n)), pixels.v);
}

template <class Mode, class Source, WeightRule rule>
class Avx512Row : public NarrowRow<Mode, Source, rule> {
 public:
  static constexpr bool wide = true;
  static constexpr bool maskedTail = true;
  static constexpr std::int32_t widestStep = Zmm::pixels;

  Avx512Row(Source source, std::uint32_t weightParameter)
      : NarrowRow<Mode, Source, rule>(source, weightParameter),
        parameter256(Ymm::splat(weightParameter)),
        parameter512(Zmm::splat(weightParameter)) {}

  // Whole steps of 4 to widest pixels: the channel tests run each width.
  template <std::int32_t pixels>
  void step(std::uint8_t* d, const std::uint8_t* s) const {
    static_assert(pixels >= 4 && pixels <= widestStep);
    if constexpr (pixels > Ymm::pixels) {
      blend(Zmm{}, d, s, pixels);
    } else {
      blend(Ymm{}, d, s, pixels);
    }
  }

  // The last 1 to 15 pixels of a row: 8 or fewer in a 256-bit step, which
  // runs more of its instructions at a time than a 512-bit one.
  void tail(std::uint8_t* d, const std::uint8_t* s, std::int32_t n) const {
    if (n > Ymm::pixels) {
      blend(Zmm{}, d, s, n);
    } else {
      blend(Ymm{}, d, s, n);
    }
  }

 private:
  template <class Width>
  void blend(Width width, std::uint8_t* d, const std::uint8_t* s, std::int32_t n) const {
    auto const colours = readPixels(width, this->source, s, n);
    auto const pixels = readDestination(width, d, n);
    writeDestination(d, blendPacked<Mode, rule>(pixels, colours, parameterOf(width)), n);
  }

  Lanes256 parameterOf(Ymm) const { return parameter256; }
  Lanes512 parameterOf(Zmm) const { return parameter512; }

  Lanes256 parameter256;
  Lanes512 parameter512;
};

struct Avx512Path {
  static constexpr bool gathers = true;
  template <class Mode, class Source, WeightRule rule>
  using Row = Avx512Row<Mode, Source, rule>;
};

}  // namespace

// Declared again in kernel_dispatch.cpp, whose accessor hands it out.
extern const KernelTable avx512Kernels;
constinit const KernelTable avx512Kernels = makeKernelTable<Avx512Path>("avx512");

}  // namespace zelvor::pixels
