// Colours, blend modes and the scale of the weights every drawn pixel goes
// through: result = (B(d, c) × W + d × (256 − W)) >> 8, truncating, with a
// weight W from 0 to 256. Each mode's rule B lives with the kernels
// (blend_modes.h), the weight of a pixel with its row (narrow_row.h). Values
// and pure functions: any thread.
#pragma once

#include <cstdint>

namespace zelvor {

enum ColourType : std::int32_t {
  Grey = 0,       // byte 0 level
  Rgb = 1,        // bytes 0..2 red, green, blue
  GreyAlpha = 2,  // byte 0 level, byte 1 alpha
  Rgba = 3,       // bytes 0..3 red, green, blue, alpha
};

// Eight bytes: a type, then four bytes whose meaning the type gives. Stored
// red first; pixel values hold blue in their lowest byte.
struct Colour {
  std::int32_t type;
  std::uint8_t bytes[4];
};
static_assert(sizeof(Colour) == 8);

enum BlendMode : std::int32_t {
  Normal = 0,           // c
  Add = 1,              // min(255, d + c)
  Subtract = 2,         // max(0, d − c)
  Multiply = 3,         // (d × scale256(c)) >> 8
  InverseMultiply = 4,  // ((255 − d) × scale256(255 − c)) >> 8
};

inline constexpr std::int32_t blendModeCount = 5;

// A byte as a weight in which full strength is exactly 256: x for 0..254,
// 256 for 255.
constexpr std::uint32_t scale256(std::uint32_t x) { return (x * 65794u) >> 16; }

// The colour as a pixel value 0xAARRGGBB (0 for an unknown type).
constexpr std::uint32_t toPixel(const Colour& colour) {
  auto const* b = colour.bytes;
  switch (colour.type) {
    case Grey: return b[0] * 0x10101u;
    case Rgb: return std::uint32_t{b[0]} << 16 | std::uint32_t{b[1]} << 8 | b[2];
    case GreyAlpha: return std::uint32_t{b[1]} << 24 | b[0] * 0x10101u;
    case Rgba: return std::uint32_t{b[3]} << 24 | std::uint32_t{b[0]} << 16 | std::uint32_t{b[1]} << 8 | b[2];
    default: return 0;
  }
}

// The colour's alpha: 255 for types without one.
constexpr std::uint8_t alphaOf(const Colour& colour) {
  switch (colour.type) {
    case GreyAlpha: return colour.bytes[1];
    case Rgba: return colour.bytes[3];
    default: return 255;
  }
}

}  // namespace zelvor
