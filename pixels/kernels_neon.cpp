// The NEON kernel table, the one every AArch64 processor runs: 8-pixel groups
// (two 16-byte blocks), one more single block where 4 to 7 pixels are left,
// and the narrow step for the last 0 to 3, as in the SSE2 table. The modes'
// rules (blend_modes.h) and the weighing (vector_blend.h) are the ones every
// table uses; this file only supplies them with NEON's 128-bit vectors.
// NEON (Advanced SIMD) is part of AArch64, so this file needs no extra
// compiler flags. Immutable: any thread.
#include "pixels/kernel_templates.h"
#include "pixels/vector_blend.h"

#include <arm_neon.h>

#include <array>
#include <cstdint>

namespace zelvor::pixels {
namespace {

// Four pixels as stored: sixteen bytes.
struct PackedNeon {
  uint8x16_t v;
};

// Two pixels in eight 16-bit lanes: blue, green, red, fourth byte, each 0..256.
struct LanesNeon {
  uint16x8_t v;
};

// The rules of the bytewise modes on four packed pixels.
PackedNeon addSaturate(PackedNeon d, PackedNeon c) { return {vqaddq_u8(d.v, c.v)}; }
PackedNeon subtractSaturate(PackedNeon d, PackedNeon c) { return {vqsubq_u8(d.v, c.v)}; }

// The primitives of the per-channel modes on lanes.
LanesNeon complement(LanesNeon x) { return {veorq_u16(x.v, vdupq_n_u16(0xFF))}; }
LanesNeon mulShift8(LanesNeon a, LanesNeon b) { return {vshrq_n_u16(vmulq_u16(a.v, b.v), 8)}; }
// (x + 1) >> 8 is 1 exactly for 255, so this adds 1 there and nowhere else.
LanesNeon scale256(LanesNeon x) { return {vsraq_n_u16(x.v, vaddq_u16(x.v, vdupq_n_u16(1)), 8)}; }

LanesNeon low(PackedNeon p) { return {vmovl_u8(vget_low_u8(p.v))}; }
LanesNeon high(PackedNeon p) { return {vmovl_high_u8(p.v)}; }
// Saturating, as SSE2's pack is; every lane is 0..255 by then anyway.
PackedNeon pack(LanesNeon lo, LanesNeon hi) { return {vqmovn_high_u16(vqmovn_u16(lo.v), hi.v)}; }

// Byte k of the result is byte control[k] of x; an index past 15 gives 0.
using ByteControl = std::array<std::uint8_t, 16>;
uint8x16_t shuffleBytes(uint8x16_t x, const ByteControl& control) { return vqtbl1q_u8(x, vld1q_u8(control.data())); }

// Each pixel's fourth lane (bytes 6 and 7 of its 8) copied over its four
// lanes.
constexpr ByteControl alphaLanes = {6, 7, 6, 7, 6, 7, 6, 7, 14, 15, 14, 15, 14, 15, 14, 15};
LanesNeon spreadAlpha(LanesNeon x) {
  return {vreinterpretq_u16_u8(shuffleBytes(vreinterpretq_u8_u16(x.v), alphaLanes))};
}

// (d × 256 + (b − d) × w) >> 8 in one multiply-accumulate, exact in wrapping
// lanes as explained in sse2_lanes.h: the true sum lies in 0..65280.
LanesNeon weigh(LanesNeon b, LanesNeon d, LanesNeon w) {
  return {vshrq_n_u16(vmlaq_u16(vshlq_n_u16(d.v, 8), vsubq_u16(b.v, d.v), w.v), 8)};
}

// (channel × w) >> 8 on one half, and (opacity × A) >> 8 in every lane of
// each pixel of one half: NEON has no high half of a 16-bit product, so both
// multiply the widened lanes and shift.
template <class Half>
LanesNeon scaled(Half half, PackedNeon x, LanesNeon w) {
  return mulShift8(widen(half, x), w);
}
template <class Half>
LanesNeon opacityAlpha(Half half, PackedNeon c, LanesNeon opacity) {
  return mulShift8(opacity, spreadAlpha(widen(half, c)));
}

LanesNeon splatNeon(std::uint32_t x) { return {vdupq_n_u16(static_cast<std::uint16_t>(x))}; }

constexpr std::uint8_t zeroByte = 0xFF;  // a control index past 15
constexpr ByteControl levelSlots = {0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3};
constexpr ByteControl bgrSlots = {0, 1, 2, zeroByte, 3, 4, 5, zeroByte, 6, 7, 8, zeroByte, 9, 10, 11, zeroByte};
constexpr ByteControl levelAlphaSlots = {0, 0, 0, 1, 2, 2, 2, 3, 4, 4, 4, 5, 6, 6, 6, 7};

// Four source pixels in the layout of four destination pixels. Each reads
// exactly their bytes, except Bgr24, whose 16-byte load reaches 4 bytes past
// the fourth pixel: the 15 bytes an Image keeps after its last row always
// cover that.
PackedNeon loadQuad(const SolidColour& colour, const std::uint8_t*) {
  return {vreinterpretq_u8_u32(vdupq_n_u32(colour.value))};
}
PackedNeon loadQuad(FormatSource<Gray8>, const std::uint8_t* s) {
  return {shuffleBytes(vreinterpretq_u8_u32(vdupq_n_u32(loadPixel(s))), levelSlots)};
}
PackedNeon loadQuad(FormatSource<Bgr24>, const std::uint8_t* s) { return {shuffleBytes(vld1q_u8(s), bgrSlots)}; }
PackedNeon loadQuad(FormatSource<GrayAlpha16>, const std::uint8_t* s) {
  return {shuffleBytes(vcombine_u8(vld1_u8(s), vdup_n_u8(0)), levelAlphaSlots)};
}
PackedNeon loadQuad(FormatSource<Bgra32>, const std::uint8_t* s) { return {vld1q_u8(s)}; }
PackedNeon loadQuad(FormatSource<Bgrx32>, const std::uint8_t* s) { return {vld1q_u8(s)}; }

// Four pixels right to left: the source's own load from the leftmost of
// them, reversed.
template <class Source>
PackedNeon loadQuad(Mirrored<Source>, const std::uint8_t* s) {
  uint32x4_t const pixels = vreinterpretq_u32_u8(loadQuad(Source{}, s + 3 * Mirrored<Source>::bytes).v);
  uint32x4_t const swapped = vrev64q_u32(pixels);
  return {vreinterpretq_u8_u32(vextq_u32(swapped, swapped, 2))};
}

// Blue, green and red times the tint's weights, then >> 8: each product is
// at most 255 × 256, exact in 16 bits; the fourth lane's weight 256 keeps it.
// Four samples, one at a time.
template <class Source>
PackedNeon loadQuad(const Gathered<Source>& source, const std::uint8_t* s) {
  std::uint32_t const words[4] = {source.read(s), source.read(s + 4), source.read(s + 8), source.read(s + 12)};
  return {vreinterpretq_u8_u32(vld1q_u32(words))};
}

template <class Source>
PackedNeon loadQuad(const Tinted<Source>& source, const std::uint8_t* s) {
  PackedNeon const c = loadQuad(source.inner, s);
  uint16x8_t const w = vreinterpretq_u16_u64(vdupq_n_u64(source.lanes));
  return pack(LanesNeon{vshrq_n_u16(vmulq_u16(low(c).v, w), 8)}, LanesNeon{vshrq_n_u16(vmulq_u16(high(c).v, w), 8)});
}

template <class Mode, class Source, WeightRule rule>
class NeonRow : public NarrowRow<Mode, Source, rule> {
 public:
  static constexpr bool wide = true;
  static constexpr std::int32_t widestStep = 8;

  NeonRow(Source source, std::uint32_t weightParameter)
      : NarrowRow<Mode, Source, rule>(source, weightParameter), parameter(splatNeon(weightParameter)) {}

  // A group reads both of its quads before it stores anything: source and
  // destination may be the same memory as far as the compiler knows, so
  // loads after the first store could not be moved ahead of it.
  template <std::int32_t pixels>
  void step(std::uint8_t* d, const std::uint8_t* s) const {
    static_assert(pixels == 4 || pixels == 8);
    PackedNeon const first = loadQuad(this->source, s);
    if constexpr (pixels == 4) {
      blendBlock(d, first);
    } else {
      PackedNeon const second = loadQuad(this->source, s + 4 * Source::bytes);
      blendBlock(d, first);
      blendBlock(d + 16, second);
    }
  }

 private:
  // One 16-byte destination block of four pixels, at any address.
  void blendBlock(std::uint8_t* d, PackedNeon colours) const {
    vst1q_u8(d, blendPacked<Mode, rule>(PackedNeon{vld1q_u8(d)}, colours, parameter).v);
  }

  LanesNeon parameter;
};

struct NeonPath {
  template <class Mode, class Source, WeightRule rule>
  using Row = NeonRow<Mode, Source, rule>;
};

}  // namespace

const KernelTable& neonKernelTable() {
  static constexpr KernelTable table = makeKernelTable<NeonPath>("neon");
  return table;
}

}  // namespace zelvor::pixels
