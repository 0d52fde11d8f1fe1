// Where a transformed picture's destination pixels take their colour from: the
// one statement of the sample formula, used by settleTransformedImage and
// drawTransformedPart and by nothing else. Pure integer functions over
// values: any thread.
//
// The order of the transform: source part → flip → quarter turn → scaled to
// the destination size.
//  1. The part P is a rectangle of the picture, Sw × Sh pixels (it may reach
//     beyond the picture).
//  2. Flip mirrors it within itself: horizontally u → Sw − 1 − u, vertically
//     v → Sh − 1 − v.
//  3. k quarter turns clockwise give the turned picture R, Tw × Th pixels
//     (Sw × Sh for k even, Sh × Sw for k odd), R(x, y) = F(u, v) with
//     k = 0: (x, y);  k = 1: (y, Sh − 1 − x);  k = 2: (Sw − 1 − x, Sh − 1 − y);
//     k = 3: (Sw − 1 − y, x).
//  4. R is stretched over the destination rectangle, D pixels along an axis
//     where R has T. Each axis is sampled on its own, through the centre of
//     the destination pixel i (0 ≤ i < D), in 16.16 fixed point:
//        q(i) = floor((2i + 1) × T × 2^15 / D)       (= (i + ½) × T / D × 2^16)
//     Nearest: the turned index t = q(i) >> 16, that is
//        t = floor((i + ½) × T / D).
//     Linear: s = q(i) − 2^15, the position relative to pixel centres; the
//     two neighbours t0 = floor(s / 2^16) and t0 + 1, and the weight of the
//     far one f = (s mod 2^16) >> 8, 0..255 (the near one weighs 256 − f).
//     A pixel is the four neighbours' bytes, each weighed by the product of
//     its two axis weights, summed and rounded once, half up:
//        (Σ byte × wx × wy + 2^15) >> 16
//     byte by byte, alpha (or the fourth byte) included, straight, not
//     premultiplied.
// Coverage, the same for both filters: destination pixel i is drawn iff its
// nearest index t lies in [low, high], the turned indices of the part that
// lie inside the picture. Linear neighbours are clamped to [low, high], so
// nothing outside the part (a sprite sheet's neighbouring frame) or the
// picture is ever read.
// A tint then multiplies blue, green and red (not alpha) by the tint's
// channels with the Multiply rule, (c × scale256(t)) >> 8: white leaves every
// pixel as it was.
#pragma once

#include <algorithm>
#include <cstdint>

namespace zelvor::pixels {

// q(i) for consecutive i, one pixel at a time: q and the remainder of the
// division advance by the exact quotient and remainder of the step
// 2 × T × 2^15 / D, so every q equals the formula's, never a rounded sum.
class AxisSampler {
 public:
  // First sample at i, 0 ≤ i < D; 1 ≤ T, D < 2^31.
  AxisSampler(std::int32_t sourceSize, std::int32_t destinationSize, std::int32_t i) : divisor(destinationSize) {
    if (sourceSize == destinationSize) {
      // q(i) = i × 2^16 + 2^15: no division for an axis that is not scaled.
      q = (std::uint64_t(std::uint32_t(i)) << 16) + half;
      stepQuotient = one;
      return;
    }
    // (2i + 1) × T < 2^63; × 2^15 split so that no product leaves 64 bits.
    std::uint64_t const a = (2 * std::uint64_t(std::uint32_t(i)) + 1) * std::uint64_t(std::uint32_t(sourceSize));
    std::uint64_t const d = std::uint64_t(std::uint32_t(destinationSize));
    std::uint64_t const low = (a % d) << 15;
    q = ((a / d) << 15) + low / d;
    remainder = low % d;
    std::uint64_t const step = std::uint64_t(std::uint32_t(sourceSize)) << 16;
    stepQuotient = step / d;
    stepRemainder = step % d;
  }

  void next() {
    q += stepQuotient;
    remainder += stepRemainder;
    if (remainder >= std::uint64_t(std::uint32_t(divisor))) {
      remainder -= std::uint64_t(std::uint32_t(divisor));
      ++q;
    }
  }

  // The nearest turned index, floor((i + ½) × T / D).
  std::int32_t nearest() const { return static_cast<std::int32_t>(q >> 16); }

  // The linear filter's near neighbour floor(s / 2^16) (−1 left of the first
  // centre) and the far one's weight.
  std::int32_t linearNear() const { return static_cast<std::int32_t>((std::int64_t(q) - std::int64_t{half}) >> 16); }
  std::uint32_t linearWeight() const { return std::uint32_t((q - half) >> 8) & 0xFFu; }

 private:
  static constexpr std::uint64_t half = std::uint64_t{1} << 15;
  static constexpr std::uint64_t one = std::uint64_t{1} << 16;

  std::int32_t divisor;
  std::uint64_t q = 0;
  std::uint64_t remainder = 0;
  std::uint64_t stepQuotient = 0;
  std::uint64_t stepRemainder = 0;
};

constexpr std::int32_t clampIndex(std::int32_t t, std::int32_t low, std::int32_t high) {
  return (std::min)((std::max)(t, low), high);
}

}  // namespace zelvor::pixels
