// The wide step's arithmetic, written once for vectors of any width: a block
// of packed destination pixels meets a block of colours in the same byte
// layout (blue, green, red, fourth byte), is widened to 16-bit lanes where the
// rule needs room, computes (B × W + d × (256 − W)) >> 8 and is packed back.
// B ≤ 255 and W ≤ 256, so the result is 0..255 and the final pack saturates
// but never has to. Each vector file supplies its Packed and Lanes types with
// the primitives used here (low, high, pack, spreadAlpha, weigh, scaled,
// opacityAlpha, and those of the modes), found by argument-dependent lookup;
// the x86 files also the words view of packed pixels (PackedWords,
// WeighedWords), with which a rising mode weighs its rise, and a bytewise
// mode mixes, without widening.
// Included only by the vector table files; pure functions, any thread.
#pragma once

#include "pixels/blend_modes.h"
#include "pixels/narrow_row.h"

#include <concepts>

namespace zelvor::pixels {
namespace {  // per table file, as in blend_modes.h

// The two halves of a block, as low() and high() widen them: the tags by
// which the primitives that work on one half of a packed block take it.
struct LowHalf {};
struct HighHalf {};

template <class Packed>
auto widen(LowHalf, Packed p) {
  return low(p);
}
template <class Packed>
auto widen(HighHalf, Packed p) {
  return high(p);
}

// W on the lanes of one half of the block, from the rule and, for the rules
// with alpha, from the fourth byte of each pixel of c. parameter holds the
// call's weight parameter in every lane: W itself for the rules with one
// weight, the opacity weight for OpacityAlpha (whose (opacity × A) >> 8 each
// vector file computes its own best way, opacityAlpha()).
template <WeightRule rule, class Half, class Packed, class Lanes>
Lanes weightLanes(Half half, Packed c, Lanes parameter) {
  if constexpr (rule == WeightRule::Alpha) {
    return scale256(spreadAlpha(widen(half, c)));
  } else if constexpr (rule == WeightRule::OpacityAlpha) {
    return opacityAlpha(half, c, parameter);
  } else {
    return parameter;
  }
}

// (b × W + d × (256 − W)) >> 8 on the lanes of one half.
template <WeightRule rule, class Half, class Packed, class Lanes>
Lanes mixLanes(Half half, Lanes b, Lanes d, Packed c, Lanes parameter) {
  return weigh(b, d, weightLanes<rule>(half, c, parameter));
}

// Whether the mode names its rise: B − d as bytes, for a mode whose B never
// lies below d.
template <class Mode, class Packed>
concept Rising = requires(Packed d, Packed c) {
  Mode::rise(d, c);
};

// Whether a vector file offers its packed pixels as 16-bit words (two per
// pixel, low byte the even one) with the products and shifts on them that the
// rise below is weighed with. Where it does not (NEON), the rise is widened.
template <class Packed, class Lanes>
concept PackedWords = requires(Packed p, Lanes l) {
  { words(p) } -> std::same_as<Lanes>;
  { bytes(l) } -> std::same_as<Packed>;
  { shiftedUp8(l) } -> std::same_as<Lanes>;
  { shiftedDown8(l) } -> std::same_as<Lanes>;
  { productLow(l, l) } -> std::same_as<Lanes>;
  { productHigh(l, l) } -> std::same_as<Lanes>;
  { highBytesOver(l, l) } -> std::same_as<Lanes>;
  { alphaTimes256Words(p) } -> std::same_as<Lanes>;
};

// Whether it also mixes packed pixels as words, the sums of products as
// wide as a word holds.
template <class Packed, class Lanes>
concept WeighedWords = PackedWords<Packed, Lanes> && requires(Lanes l) {
  { lowBytes(l) } -> std::same_as<Lanes>;
  { sum(l, l) } -> std::same_as<Lanes>;
  { weightLeft(l) } -> std::same_as<Lanes>;
};

// W of each pixel of c in both of its words: from the fourth byte (times 256,
// as one shuffle moves it) for the rules with alpha, the call's one W
// otherwise.
template <WeightRule rule, class Packed, class Lanes>
Lanes pixelWeights(Packed c, Lanes parameter) {
  if constexpr (rule == WeightRule::Alpha) {
    return scale256(shiftedDown8(alphaTimes256Words(c)));
  } else if constexpr (rule == WeightRule::OpacityAlpha) {
    // (A × 256 × opacity) >> 16 = (opacity × A) >> 8.
    return productHigh(alphaTimes256Words(c), parameter);
  } else {
    return parameter;
  }
}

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
  } else if constexpr (Rising<Mode, Packed> && PackedWords<Packed, Lanes>) {
    // As below, without widening: each word of the rise holds an even byte
    // e and an odd byte o. (e × 256 × W) >> 16 is (e × W) >> 8, already in
    // the low byte; o × W fits the word (W ≤ 256), and its high byte is
    // (o × W) >> 8. W is the same in both words of a pixel, so one product
    // of each kind weighs every byte, with no unpacking and packing.
    Packed const rise = Mode::rise(d, c);
    Lanes const w = pixelWeights<rule>(c, parameter);
    Lanes const r = words(rise);
    Lanes const even = productHigh(shiftedUp8(r), w);
    Lanes const odd = productLow(shiftedDown8(r), w);
    return addSaturate(d, bytes(highBytesOver(odd, even)));
  } else if constexpr (Rising<Mode, Packed>) {
    // (b × W + d × (256 − W)) >> 8 = d + ((b − d) × W) >> 8 exactly, as
    // 256 × d leaves the floor whole: only the rise is widened and weighed,
    // one product per lane, and adding it back cannot pass 255.
    Packed const rise = Mode::rise(d, c);
    return addSaturate(d, pack(scaled(LowHalf{}, rise, weightLanes<rule>(LowHalf{}, c, parameter)),
                               scaled(HighHalf{}, rise, weightLanes<rule>(HighHalf{}, c, parameter))));
  } else if constexpr (Mode::bytewise && WeighedWords<Packed, Lanes>) {
    // b × W + d × (256 − W) of a byte fits a 16-bit word: the even bytes'
    // sums taken apart from the odd ones' in the words that hold them, the
    // even ones shifted down into their byte, the odd ones already in theirs.
    Packed const b = Mode::blend(d, c);
    Lanes const w = pixelWeights<rule>(c, parameter);
    Lanes const kept = weightLeft(w);
    Lanes const dw = words(d);
    Lanes const bw = words(b);
    Lanes const even = shiftedDown8(sum(productLow(lowBytes(bw), w), productLow(lowBytes(dw), kept)));
    Lanes const odd = sum(productLow(shiftedDown8(bw), w), productLow(shiftedDown8(dw), kept));
    return bytes(highBytesOver(odd, even));
  } else if constexpr (Mode::bytewise) {
    Packed const b = Mode::blend(d, c);
    return pack(mixLanes<rule>(LowHalf{}, low(b), low(d), c, parameter),
                mixLanes<rule>(HighHalf{}, high(b), high(d), c, parameter));
  } else {
    Lanes const dl = low(d);
    Lanes const dh = high(d);
    return pack(mixLanes<rule>(LowHalf{}, blendLanes<Mode>(dl, low(c)), dl, c, parameter),
                mixLanes<rule>(HighHalf{}, blendLanes<Mode>(dh, high(c)), dh, c, parameter));
  }
}

}  // namespace
}  // namespace zelvor::pixels
