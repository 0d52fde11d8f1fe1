// Geometry and self-description of a sprite's state; see sprite_state.h.
#include "sprites/sprite_state.h"

#include <utility>

namespace zelvor {

void SpriteState::setPicture(std::shared_ptr<IImage> picture) {
  // The sizes are read before the move, which leaves picture empty.
  pictureWidth = picture->getWidth();
  pictureHeight = picture->getHeight();
  image = std::move(picture);
}

bool SpriteState::isTransformed() const {
  if (kind != SpriteKind::Image) return false;
  // Only the low 24 bits of toPixel's value count, so a tint with all of them set is no transform.
  if (flip != 0 || turns != 0 || (tint && (toPixel(*tint) & 0xFFFFFFu) != 0xFFFFFFu)) return true;
  if (!size) return false;
  Rect const shown = sourceRect();
  // Turns are already ruled out here, so the natural size is the part's own extent: a size of 32 ×
  // 16 over a 32 × 16 part is no stretch.
  return size->first != std::int64_t{shown.right} - shown.left ||
         size->second != std::int64_t{shown.bottom} - shown.top;
}

DrawRecord SpriteState::record() const {
  DrawRecord record{};
  record.blendMode = blendMode;
  record.opacity = opacity;
  record.rect = bounds();
  record.clipped = clip.has_value();
  if (clip) record.clip = *clip;
  if (kind == SpriteKind::FillRect) {
    record.kind = DrawKind::FillRect;
    record.colour = colour;
    record.image = nullptr;
    return record;
  }
  Rect const shown = sourceRect();
  record.kind = DrawKind::Image;
  record.origin = {shown.left, shown.top};
  record.image = image.get();
  // An untransformed picture is drawn as the part copied from origin; when transformed, an unset
  // tint goes out as white, which changes nothing.
  if (isTransformed()) {
    record.transformed = true;
    record.transform.part = shown;
    record.transform.flip = flip;
    record.transform.turns = turns;
    record.transform.linear = linear;
    record.transform.tinted = tint.has_value();
    record.transform.tint = tint ? toPixel(*tint) & 0xFFFFFFu : 0xFFFFFFu;
  }
  return record;
}

}  // namespace zelvor
