// Geometry and self-description of a sprite's state; see sprite_state.h.
#include "sprites/sprite_state.h"

namespace zelvor {

Rect SpriteState::sourceRect() const { return part.value_or(Rect{0, 0, image->getWidth(), image->getHeight()}); }

Rect SpriteState::bounds() const {
  if (kind == SpriteKind::FillRect) return rectAt(x, y, width, height);
  Rect const shown = sourceRect();
  return rectAt(x, y, std::int64_t{shown.right} - shown.left, std::int64_t{shown.bottom} - shown.top);
}

DrawRecord SpriteState::record() const {
  DrawRecord record{};
  record.blendMode = blendMode;
  record.opacity = opacity;
  record.rect = bounds();
  if (kind == SpriteKind::FillRect) {
    record.kind = DrawKind::FillRect;
    record.colour = colour;
    record.image = nullptr;
  } else {
    Rect const shown = sourceRect();
    record.kind = DrawKind::Image;
    record.origin = {shown.left, shown.top};
    record.image = image.get();
  }
  return record;
}

}  // namespace zelvor
