// DrawRecord: what a sprite draws, in the terms of the two drawing
// operations (fillRect, drawImage). The render side makes a sprite's draw
// item from it each time the sprite changes (render/draw_item.h); the tests'
// full-frame compositor draws it as it stands.
#pragma once

#include "image/image.h"
#include "pixels/blend.h"
#include "pixels/colour.h"
#include "pixels/rect.h"

#include <cstdint>

namespace zelvor {

// Which drawing operation a record feeds; any other value draws nothing.
enum class DrawKind : std::int32_t {
  FillRect = 0,  // fillRect with the record's colour
  Image = 1,     // drawImage of the record's picture from its origin
};

struct DrawRecord {
  DrawKind kind;
  BlendMode blendMode;
  std::uint8_t opacity;
  Rect rect;  // in screen coordinates, unclipped
  // Eight bytes whose meaning the kind gives: the fill colour, or the source
  // pixel of the picture that belongs at the rectangle's top-left corner.
  // Each kind writes and reads only its member.
  union {
    Colour colour;
    SourceOrigin origin;
  };
  // Not owned: valid while the sprite that made the record keeps that
  // picture.
  const IImage* image;
  // A picture drawn mirrored, turned, stretched over rect or tinted: the
  // part of the picture shown, then the rest as image_sprite.h says. Not
  // transformed, the picture is drawn from origin, unstretched.
  bool transformed;
  struct {
    Rect part;
    std::uint8_t flip;   // bit 0 horizontal, bit 1 vertical
    std::uint8_t turns;  // clockwise, 0 to 3
    bool linear;
    bool tinted;
    std::uint32_t tint;  // 0x00RRGGBB
  } transform;
  // Whether the sprite draws only inside clip (screen coordinates).
  bool clipped;
  Rect clip;
};
static_assert(sizeof(Colour) == sizeof(SourceOrigin));

}  // namespace zelvor
