// Geometry and self-description of a sprite's state; see sprite_state.h.
#include "sprites/sprite_state.h"

#include <utility>

namespace zelvor {

void SpriteState::setPicture(std::shared_ptr<IImage> picture) {
  pictureWidth = picture->getWidth();
  pictureHeight = picture->getHeight();
  image = std::move(picture);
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
