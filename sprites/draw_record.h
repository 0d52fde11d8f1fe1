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
};
static_assert(sizeof(Colour) == sizeof(SourceOrigin));

}  // namespace zelvor
