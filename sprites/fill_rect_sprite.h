// FillRectSprite: a rectangle of the screen covered with one colour, blended
// with the sprite's mode and opacity (the demo's background and squares).
// Threads: as every sprite (sprite.h), any.
#pragma once

#include "../pixels/colour.h"
#include "../pixels/rect.h"
#include "../runtime/api.h"
#include "sprite.h"

#include <cstdint>
#include <memory>

namespace zelvor {

class ZELVOR_API FillRectSprite : public ISprite {
 public:
  // Made only by the library (Screen::createFillRectSprite).
  explicit FillRectSprite(std::unique_ptr<Core> core);

  // Another colour, kept byte for byte (an unknown type draws nothing).
  void setColour(const Colour& colour);
  Colour getColour() const;

  // Another size, the top-left corner staying where it is. A negative size
  // stores the rect inverted: it covers nothing, and keeps its shape as it
  // moves.
  void setSize(std::int32_t width, std::int32_t height);
  // Right minus left and bottom minus top, as made or last sized; 64 bits,
  // since a rect may span more than half the 32-bit range.
  std::int64_t getWidth() const;
  std::int64_t getHeight() const;
};

}  // namespace zelvor
