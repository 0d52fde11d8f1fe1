// Where the kernels' colour comes from, read one pixel at a time: the fill
// colour, or a source pixel of one of the five formats turned into a word
// 0xAARRGGBB (alpha in the top byte for the two formats that have one,
// meaningless there for the others), read left to right, mirrored right to
// left, or gathered at given offsets, and tinted or not. Also the unaligned
// pixel loads and stores every narrow path uses. Pure functions over
// caller-owned memory: any thread.
#pragma once

#include "image/image.h"
#include "pixels/blend_modes.h"
#include "pixels/colour.h"

#include <cstdint>
#include <cstring>

namespace zelvor::pixels {
namespace {  // per table file, as in blend_modes.h

// Pixel rows have no alignment beyond a byte (source pitches are width ×
// bytes per pixel, band buffers come from anywhere), so words go through
// memcpy, which compiles to a plain load or store.
inline std::uint32_t loadPixel(const std::uint8_t* p) {
  std::uint32_t value;
  std::memcpy(&value, p, sizeof value);
  return value;
}

inline void storePixel(std::uint8_t* p, std::uint32_t value) { std::memcpy(p, &value, sizeof value); }

// A fill's colour: the same word for every pixel; no memory is read.
struct SolidColour {
  static constexpr std::int32_t bytes = 0;
  static constexpr bool hasAlpha = false;
  std::uint32_t value;
  std::uint32_t read(const std::uint8_t*) const { return value; }
};

template <PixelFormat format>
struct FormatSource;

template <>
struct FormatSource<Gray8> {
  static constexpr std::int32_t bytes = 1;
  static constexpr bool hasAlpha = false;
  static std::uint32_t read(const std::uint8_t* s) { return s[0] * 0x010101u; }
};

template <>
struct FormatSource<Bgr24> {
  static constexpr std::int32_t bytes = 3;
  static constexpr bool hasAlpha = false;
  // Three single bytes: a word load at the image's last pixel would leave it.
  static std::uint32_t read(const std::uint8_t* s) {
    return s[0] | std::uint32_t{s[1]} << 8 | std::uint32_t{s[2]} << 16;
  }
};

template <>
struct FormatSource<GrayAlpha16> {
  static constexpr std::int32_t bytes = 2;
  static constexpr bool hasAlpha = true;
  static std::uint32_t read(const std::uint8_t* s) { return s[0] * 0x010101u | std::uint32_t{s[1]} << 24; }
};

template <>
struct FormatSource<Bgra32> {
  static constexpr std::int32_t bytes = 4;
  static constexpr bool hasAlpha = true;
  static std::uint32_t read(const std::uint8_t* s) { return loadPixel(s); }
};

template <>
struct FormatSource<Bgrx32> {
  static constexpr std::int32_t bytes = 4;
  static constexpr bool hasAlpha = false;
  static std::uint32_t read(const std::uint8_t* s) { return loadPixel(s); }
};

// A source read right to left: each next pixel lies bytes before the last.
// The wide paths load a block from its leftmost pixel, as the source itself
// would, and reverse the pixels' order.
template <class Source>
struct Mirrored {
  static constexpr std::int32_t bytes = -Source::bytes;
  static constexpr bool hasAlpha = Source::hasAlpha;
  static std::uint32_t read(const std::uint8_t* s) { return Source::read(s); }
};

// The tint's weights: scale256 of the tint's blue, green and red as four
// 16-bit lanes (blue lowest), the fourth 256, which keeps alpha.
constexpr std::uint64_t tintLanes(std::uint32_t tint) {
  return std::uint64_t{scale256(tint & 0xFFu)} | std::uint64_t{scale256((tint >> 8) & 0xFFu)} << 16 |
         std::uint64_t{scale256((tint >> 16) & 0xFFu)} << 32 | std::uint64_t{256} << 48;
}

// A source whose blue, green and red are tinted, after sampling and before
// blending, by the Multiply rule (c × scale256(t)) >> 8, so that a white tint
// keeps every pixel; alpha is kept. tint is 0x00RRGGBB.
template <class Source>
struct Tinted {
  static constexpr std::int32_t bytes = Source::bytes;
  static constexpr bool hasAlpha = Source::hasAlpha;
  Tinted(Source inner, std::uint32_t tint) : inner(inner), tint(tint), lanes(tintLanes(tint)) {}
  std::uint32_t read(const std::uint8_t* s) const {
    std::uint32_t const c = inner.read(s);
    return (c & 0xFF000000u) | blendPixel<MultiplyMode>(c, tint);
  }
  Source inner;
  std::uint32_t tint;
  std::uint64_t lanes;
};

inline std::int32_t loadOffset(const std::uint8_t* p) {
  std::int32_t value;
  std::memcpy(&value, p, sizeof value);
  return value;
}

// A source sampled at given places: the row walk steps through a row of
// byte offsets (four bytes each, as the pixels of a Bgra32 row), and each
// pixel is the source's at base plus its offset.
template <class Source>
struct Gathered {
  static constexpr std::int32_t bytes = 4;
  static constexpr bool hasAlpha = Source::hasAlpha;
  const std::uint8_t* base;
  std::uint32_t read(const std::uint8_t* s) const { return Source::read(base + loadOffset(s)); }
};

}  // namespace
}  // namespace zelvor::pixels
