// The wide step's arithmetic, written once for vectors of any width: a block
// of packed destination pixels meets a block of colours in the same byte
// layout (blue, green, red, fourth byte), is widened to 16-bit lanes where the
// rule needs room, computes (B × W + d × (256 − W)) >> 8 and is packed back.
// B ≤ 255 and W ≤ 256, so the result is 0..255 and the final pack saturates
// but never has to. Each vector file supplies its Packed and Lanes types with
// the primitives used here (low, high, pack, spreadAlpha, weigh, and those of
// the modes), found by argument-dependent lookup. Included only by the vector table files; pure functions, any
// thread.
#pragma once

#include "pixels/blend_modes.h"
#include "pixels/narrow_row.h"

namespace zelvor::pixels {
namespace {  // per table file, as in blend_modes.h

// W on lanes, from the rule and, for the rules with alpha, from the fourth
// lane of each pixel of c. parameter holds the call's weight parameter in
// every lane: W itself for the rules with one weight, the opacity weight for
// OpacityAlpha.
template <WeightRule rule, class Lanes>
Lanes weightLanes(Lanes c, Lanes parameter) {
  if constexpr (rule == WeightRule::Alpha) {
    return scale256(spreadAlpha(c));
  } else if constexpr (rule == WeightRule::OpacityAlpha) {
    return mulShift8(parameter, spreadAlpha(c));
  } else {
    return parameter;
  }
}

// (b × W + d × (256 − W)) >> 8 on lanes.
template <WeightRule rule, class Lanes>
Lanes mixLanes(Lanes b, Lanes d, Lanes c, Lanes parameter) {
  return weigh(b, d, weightLanes<rule>(c, parameter));
}

// Whether the mode names its rise: B − d as bytes, for a mode whose B never
// lies below d.
template <class Mode, class Packed>
concept Rising = requires(Packed d, Packed c) {
  Mode::rise(d, c);
};

template <class Mode, class Lanes>
Lanes blendLanes(Lanes d, Lanes c) {
  return Mode::blend(d, Mode::operand(c));
}

// The pixels d become after meeting colours c. The bytewise modes compute B
// on the packed bytes and widen only to weigh; the others widen first.
template <class Mode, WeightRule rule, class Packed, class Lanes>
Packed blendPacked(Packed d, Packed c, Lanes parameter) {
  if constexpr (rule == WeightRule::Opaque && Mode::bytewise) {
    return Mode::blend(d, c);
  } else if constexpr (rule == WeightRule::Opaque) {
    return pack(blendLanes<Mode>(low(d), low(c)), blendLanes<Mode>(high(d), high(c)));
  } else if constexpr (Rising<Mode, Packed>) {
    // (b × W + d × (256 − W)) >> 8 = d + ((b − d) × W) >> 8 exactly, as
    // 256 × d leaves the floor whole: only the rise is widened and weighed,
    // one product per lane, and adding it back cannot pass 255.
    Packed const rise = Mode::rise(d, c);
    return addSaturate(d, pack(mulShift8(low(rise), weightLanes<rule>(low(c), parameter)),
                               mulShift8(high(rise), weightLanes<rule>(high(c), parameter))));
  } else if constexpr (Mode::bytewise) {
    Packed const b = Mode::blend(d, c);
    return pack(mixLanes<rule>(low(b), low(d), low(c), parameter),
                mixLanes<rule>(high(b), high(d), high(c), parameter));
  } else {
    Lanes const dl = low(d);
    Lanes const dh = high(d);
    Lanes const cl = low(c);
    Lanes const ch = high(c);
    return pack(mixLanes<rule>(blendLanes<Mode>(dl, cl), dl, cl, parameter),
                mixLanes<rule>(blendLanes<Mode>(dh, ch), dh, ch, parameter));
  }
}

}  // namespace
}  // namespace zelvor::pixels
