// FillRectSprite: a rectangle of the screen covered with one colour, blended
// with the sprite's mode and opacity (the demo's background and squares).
// Threads as for every sprite: one at a time, under the Screen's frame lock.
#pragma once

#include "../pixels/colour.h"
#include "../pixels/rect.h"
#include "../runtime/api.h"
#include "sprite_base.h"

#include <cstdint>
#include <memory>

namespace zelvor {

class ZELVOR_API FillRectSprite : public SpriteBase {
 public:
  // Hidden, Normal, opaque. The rect is kept as given (not normalised) and
  // keeps its size wherever the sprite moves; the colour is kept byte for byte.
  FillRectSprite(std::weak_ptr<SpriteManager> manager, std::weak_ptr<SpriteDrawer> drawer, std::int32_t id,
                 const Rect& rect, std::int32_t priority, const Colour& colour);

  // Another colour, kept byte for byte; reports the bounds when it differs.
  void setColour(const Colour& colour);
  Colour getColour() const { return colour; }
  // Another size, the top-left corner staying where it is (negative sizes
  // give a rect stored inverted, which covers nothing). Reports the old and
  // the new bounds, as setPosition does.
  void setSize(std::int32_t width, std::int32_t height);

  DrawRecord getDrawRecord() const override;

 protected:
  Rect bounds() const override;

 private:
  // Right minus left and bottom minus top as created, negative for a rect
  // stored inverted. 64-bit: a rect may span more than half the 32-bit range.
  std::int64_t width;
  std::int64_t height;
  Colour colour;
};

}  // namespace zelvor
